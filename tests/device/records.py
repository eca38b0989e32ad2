"""Check records: one kind of record for every observation the device
tests make, and the totals every reader of them prints.

A record says which program, in which scenario, observed what (its kind
and its name), whether it passed, and the evidence: the file or log line
that shows it. run.py writes them, one JSON object a line; summary.py and
the device benchmarks read them back. Totals are counted by kind, never by
the words of a name, so rewording a check changes no count.
"""

import json

# The kinds of record: a card that must arrive whole; a check of a
# program's state (its list, its box, its input method); a fault the rig
# knows of and counts apart, which names where it is reported.
CARD, CHECK, KNOWN = "card", "check", "known"
KINDS = (CARD, CHECK, KNOWN)


class Record:
    FIELDS = ("program", "scenario", "kind", "name", "passed", "evidence")

    def __init__(self, program, scenario, kind, name, passed, evidence=""):
        if kind not in KINDS:
            raise ValueError("no kind of record %r (one of %s)" % (kind, ", ".join(KINDS)))
        self.program = program
        self.scenario = scenario
        self.kind = kind
        self.name = name
        self.passed = bool(passed)
        self.evidence = evidence

    def as_dict(self):
        return {field: getattr(self, field) for field in self.FIELDS}

    @classmethod
    def from_dict(cls, fields):
        missing = [field for field in cls.FIELDS if field not in fields]
        if missing:
            raise ValueError("a check record lacks %s: %r" % (", ".join(missing), fields))
        return cls(**{field: fields[field] for field in cls.FIELDS})

    def __repr__(self):
        return "%s %s %s/%s: %s" % (self.program, self.kind, self.scenario, self.name,
                                    "passed" if self.passed else "FAILED")


class Records:
    """The records of one run, in the order they were made."""

    def __init__(self, records=()):
        self.all = list(records)

    def add(self, program, scenario, kind, name, passed, evidence=""):
        record = Record(program, scenario, kind, name, passed, evidence)
        self.all.append(record)
        return record

    def of(self, program=None, kind=None, scenario=None):
        return [record for record in self.all
                if (program is None or record.program == program) and (kind is None or record.kind == kind) and
                (scenario is None or record.scenario == scenario)]

    def programs(self):
        seen = []
        for record in self.all:
            if record.program not in seen:
                seen.append(record.program)
        return seen

    def totals(self, program=None, kind=None, scenario=None):
        """(passed, made) of the records that match."""
        chosen = self.of(program, kind, scenario)
        return sum(1 for record in chosen if record.passed), len(chosen)

    def failed(self, program=None):
        """The records that failed, known faults left out."""
        return [record for record in self.of(program) if not record.passed and record.kind != KNOWN]

    def passed(self):
        return not self.failed()

    def by_name(self, program, kind):
        """{name: [passed, made]} in the order names first came."""
        counts = {}
        for record in self.of(program, kind):
            entry = counts.setdefault(record.name, [0, 0])
            entry[0] += record.passed
            entry[1] += 1
        return counts

    def line(self, program):
        """One program's figures: its cards, each check, each known fault."""
        whole, sent = self.totals(program, CARD)
        parts = ["%s %d/%d cards whole" % (program, whole, sent)]
        for kind in (CHECK, KNOWN):
            for name, (passed, made) in self.by_name(program, kind).items():
                parts.append("%s%s %d/%d" % ("known: " if kind == KNOWN else "", name, passed, made))
        return ", ".join(parts)

    def write(self, path):
        with open(path, "w") as out:
            for record in self.all:
                out.write(json.dumps(record.as_dict(), ensure_ascii=False) + "\n")

    @classmethod
    def read(cls, path):
        records = []
        with open(path, encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                if not line.strip():
                    continue
                try:
                    records.append(Record.from_dict(json.loads(line)))
                except ValueError as error:
                    raise ValueError("%s:%d: %s" % (path, number, error))
        return cls(records)
