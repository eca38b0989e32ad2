// The input list of cardbox as it grows: the cost of one logged line when
// the list already holds many, and the memory that each line takes.

#include "BenchSupport.h"
#include "TestKeyPressed.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <chrono>
#include <malloc.h>

namespace {

const AnsiString Line = "123456#: 0123456789\r";

void Fill(TMemo &Memo, long Lines)
{
    for (long i = 0; i < Lines; ++i)
        Memo.Lines->Add(Line);
    QApplication::processEvents();
}

// Takes the last logged line off again, so that every append meets a list
// of the same length.
void RemoveLastLine(TMemo &Memo)
{
    QTextCursor cursor(static_cast<QPlainTextEdit *>(Vcl::WidgetOf(&Memo))->document());
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::PreviousBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void AppendToList(benchmark::State &State)
{
    auto form = ShowForm<TForm1>();
    TMemo &memo = *form->Memo1;
    Fill(memo, State.range(0) - memo.Lines->Count());
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        memo.Lines->Add(Line);
        const auto end = std::chrono::steady_clock::now();
        State.SetIterationTime(std::chrono::duration<double>(end - start).count());
        RemoveLastLine(memo);
    }
    State.counters["lines"] = double(memo.Lines->Count());
}
BENCHMARK(AppendToList)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime();

// Heap bytes in use: unlike the resident size, this does not depend on what
// earlier benchmarks freed and left for reuse.
double HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

void MemoryPerLine(benchmark::State &State)
{
    auto form = ShowForm<TForm1>();
    const long lines = State.range(0);
    for (auto _ : State) {
        const double before = HeapBytes();
        Fill(*form->Memo1, lines);
        State.counters["bytes_per_line"] = (HeapBytes() - before) / double(lines);
    }
}
BENCHMARK(MemoryPerLine)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

VCL_BENCHMARK_MAIN()
