/*
 * Looks up what a control code is called, in two tables of 32 entries that share one index: the
 * code itself. Both lookups handle 0x7F apart, since it lies far beyond the tables, and give null
 * for codes that are not control characters. The strings are literals, so callers may keep the
 * pointers and must not free them.
 */
#include "vcl/ControlNames.h"

namespace Vcl {

namespace {

// The position is the code, so the order must not change: counting from 0, entry 0x0D is "CR" and
// entry 0x1B is "ESC".
const char *const Abbreviations[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
                                       "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                       "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// As a listener knows them.
const char *const Names[32] = {"null",
                               "start of heading",
                               "start of text",
                               "end of text",
                               "end of transmission",
                               "enquiry",
                               "acknowledge",
                               "bell",
                               "backspace",
                               "tab",
                               "line feed",
                               "vertical tab",
                               "form feed",
                               "carriage return",
                               "shift out",
                               "shift in",
                               "data link escape",
                               "device control one",
                               "device control two",
                               "device control three",
                               "device control four",
                               "negative acknowledge",
                               "synchronous idle",
                               "end of transmission block",
                               "cancel",
                               "end of medium",
                               "substitute",
                               "escape",
                               "file separator",
                               "group separator",
                               "record separator",
                               "unit separator"};

} // namespace

const char *ControlAbbreviation(unsigned Code)
{
    if (Code == 0x7F)
        return "DEL";
    // Code is unsigned, so one comparison keeps the index within 0..31; a negative char passed in
    // becomes a huge value and gives null.
    return Code < 0x20 ? Abbreviations[Code] : nullptr;
}

const char *ControlName(unsigned Code)
{
    if (Code == 0x7F)
        return "delete";
    // The bound must match ControlAbbreviation's, so that a code has both names or neither.
    return Code < 0x20 ? Names[Code] : nullptr;
}

} // namespace Vcl
