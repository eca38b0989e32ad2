#pragma once

// What the control characters (C0 and DEL) are called: their ASCII
// abbreviations, which the blocks that show them carry, and their names in
// words, which screen readers speak. Library-internal.

namespace Vcl {

// Whether Code is a control character: C0 or DEL.
constexpr bool IsControlCharacter(unsigned Code)
{
    return Code < 0x20 || Code == 0x7F;
}

// "CR", "ESC", "DEL"...; null for any other code.
const char *ControlAbbreviation(unsigned Code);

// "carriage return", "escape", "delete"...; null for any other code.
const char *ControlName(unsigned Code);

} // namespace Vcl
