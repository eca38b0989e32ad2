/*
 * Turns the text of a form description into a tree of TFormObject values, or throws
 * TFormSyntaxError with a line number at the first thing it cannot accept. TLexer walks the
 * characters and holds one current token; TParser descends recursively, looking at that token to
 * choose a branch and calling Next() once it is used up. Next() overwrites the token's text, so
 * the parser copies what it wants to keep before moving on. Each parsing method starts on the
 * first token of its construct and returns with the current token just past the last one.
 */
#include "vcl/FormParser.h"

namespace Vcl {
namespace {

// Deeper nesting than this is surely not a form, and would only risk the stack.
constexpr int MaxDepth = 64;

// Keywords have no kind of their own: "object" and "end" arrive as Identifier and are told apart
// by IsKeyword, so ExpectIdentifier takes them as names too.
enum class TToken { End, Identifier, Integer, String, Symbol };

// ASCII only, whatever the locale says about other bytes.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsIdentifierStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentifierPart(char c)
{
    return IsIdentifierStart(c) || IsDigit(c);
}

// Code must be at most 0x10FFFF and not a surrogate; ReadCode checks both before it calls. The
// first byte carries the top bits and each later one six more. #36755 is 0x8F93, so it takes the
// three-byte branch and gives E8 BE 93.
void AppendUtf8(std::string &Out, unsigned long Code)
{
    if (Code < 0x80) {
        Out += char(Code);
    } else if (Code < 0x800) {
        Out += char(0xC0 | (Code >> 6));
        Out += char(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
        Out += char(0xE0 | (Code >> 12));
        Out += char(0x80 | ((Code >> 6) & 0x3F));
        Out += char(0x80 | (Code & 0x3F));
    } else {
        Out += char(0xF0 | (Code >> 18));
        Out += char(0x80 | ((Code >> 12) & 0x3F));
        Out += char(0x80 | ((Code >> 6) & 0x3F));
        Out += char(0x80 | (Code & 0x3F));
    }
}

// Holds a reference to the text, not a copy, so the string must outlive the lexer. The constructor
// already reads the first token, so Kind() can be asked at once.
class TLexer
{
public:
    explicit TLexer(const std::string &Text) : FText(Text) { Next(); }

    TToken Kind() const { return FKind; }
    const std::string &Text() const { return FValue; }
    // Set by Integer tokens only; after a token of another kind it still gives the last number
    // read.
    long long Number() const { return FNumber; }
    int Line() const { return FTokenLine; }
    // The kind is compared first, so that the string '(' does not pass for a bracket.
    bool IsSymbol(char Symbol) const { return FKind == TToken::Symbol && FValue[0] == Symbol; }
    bool IsKeyword(const char *Keyword) const;

    void Next()
    {
        SkipBlanks();
        // Taken after the blanks, so an error names the line where the token starts and not the
        // one where the previous token ended.
        FTokenLine = FLine;
        FValue.clear();
        // Further calls at the end of the text come back here and yield End again, so the parser
        // needs no bounds check of its own.
        if (FPos >= FText.size()) {
            FKind = TToken::End;
            return;
        }
        const char c = FText[FPos];
        if (IsIdentifierStart(c))
            ReadIdentifier();
        else if (IsDigit(c) || c == '$' || c == '-' || c == '+')
            ReadNumberOrPlus();
        else if (c == '\'' || c == '#')
            ReadString();
        else
            ReadSymbol();
    }

    [[noreturn]] void Fail(const std::string &Message) const { throw TFormSyntaxError(FTokenLine, Message); }

private:
    void SkipBlanks()
    {
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            // Only '\n' counts a line, so a CR LF ending counts once.
            if (c == '\n')
                ++FLine;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
            ++FPos;
        }
    }

    void ReadIdentifier()
    {
        FKind = TToken::Identifier;
        while (FPos < FText.size() && IsIdentifierPart(FText[FPos]))
            FValue += FText[FPos++];
    }

    // A '+' is a sign only if a digit or '$' follows directly: +5 is the number 5, while + 5
    // begins with the symbol that joins strings. A lone '-' goes to ReadSymbol as well, which
    // refuses it.
    void ReadNumberOrPlus()
    {
        const char first = FText[FPos];
        const bool signedNumber = (first == '-' || first == '+') && FPos + 1 < FText.size() &&
                                  (IsDigit(FText[FPos + 1]) || FText[FPos + 1] == '$');
        if ((first == '-' || first == '+') && !signedNumber) {
            ReadSymbol();
            return;
        }
        bool negative = false;
        if (first == '-' || first == '+') {
            negative = first == '-';
            ++FPos;
        }
        FKind = TToken::Integer;
        const bool hex = FText[FPos] == '$';
        if (hex)
            ++FPos;
        const unsigned base = hex ? 16 : 10;
        unsigned long long value = 0;
        std::size_t digits = 0;
        while (FPos < FText.size()) {
            const int digit = DigitValue(FText[FPos], base);
            if (digit < 0)
                break;
            value = value * base + unsigned(digit);
            // Tested after each digit, so value never exceeds 0xFFFFFFFF * 16 + 15 and cannot
            // overflow its 64 bits, however many digits follow.
            if (value > 0xFFFFFFFFull)
                Fail("number out of range");
            ++digits;
            ++FPos;
        }
        if (digits == 0)
            Fail("a number needs digits");
        // Without this test 1.5 would be read as 1 with ".5" left over, and 12px would fall apart
        // into a number and a name.
        if (FPos < FText.size() && (FText[FPos] == '.' || IsIdentifierPart(FText[FPos])))
            Fail("only whole numbers are supported");
        // Hex numbers of up to 32 bits stand for their bit pattern, as
        // colours such as $FF00000F are written.
        long long number = hex && value > 0x7FFFFFFFull ? (long long)value - 0x100000000ll : (long long)value;
        // The decimal range is lopsided, as in two's complement: -2147483648 passes and 2147483648
        // does not. Hex values skip this test; $FF00000F has already become -16777201 above.
        if (!hex && value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
            Fail("number out of range");
        FNumber = negative ? -number : number;
    }

    // Returns -1 for a character that is no digit in Base, which ends the callers' loops. In 1f
    // the 'f' gives -1 for base 10, and ReadNumberOrPlus then refuses the number.
    static int DigitValue(char c, unsigned Base)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (Base == 16 && c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (Base == 16 && c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // A string is quoted parts and #codes written side by side.
    void ReadString()
    {
        FKind = TToken::String;
        // The parts must touch. 'Demo '#36755' one' is one token, but 'a' 'b' with a blank between
        // is two, which a list takes as two items.
        while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
            if (FText[FPos] == '\'')
                ReadQuoted();
            else
                ReadCode();
        }
    }

    void ReadQuoted()
    {
        ++FPos;
        while (true) {
            // Stopping at a line break reports a forgotten quote on its own line instead of
            // swallowing the lines after it.
            if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
                Fail("unterminated string");
            if (FText[FPos] == '\'') {
                // A doubled quote stands for one, so 'it''s' gives it's. The opening quote is
                // already skipped here, so '' alone is the empty string.
                if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
                    FValue += '\'';
                    FPos += 2;
                    continue;
                }
                ++FPos;
                return;
            }
            FValue += FText[FPos++];
        }
    }

    void ReadCode()
    {
        ++FPos;
        const bool hex = FPos < FText.size() && FText[FPos] == '$';
        if (hex)
            ++FPos;
        unsigned long code = 0;
        std::size_t digits = 0;
        while (FPos < FText.size()) {
            const int digit = DigitValue(FText[FPos], hex ? 16 : 10);
            if (digit < 0)
                break;
            code = code * (hex ? 16 : 10) + unsigned(digit);
            if (code > 0x10FFFF)
                Fail("character code out of range");
            ++digits;
            ++FPos;
        }
        if (digits == 0)
            Fail("# needs a character code");
        // Codes are encoded one by one and surrogates are not joined into pairs: a character above
        // 0xFFFF is written as one code, #$1F600, not as #$D83D#$DE00.
        if (code >= 0xD800 && code <= 0xDFFF)
            Fail("character code " + std::to_string(code) + " is half of a surrogate pair");
        AppendUtf8(FValue, code);
    }

    void ReadSymbol()
    {
        // Braces and angle brackets count as symbols although no value may begin with them, which
        // lets ParseBracketed say what is unsupported.
        static const std::string symbols = "=:.,[]()+<>{}";
        const char c = FText[FPos];
        if (symbols.find(c) == std::string::npos) {
            // The cast matters where char is signed: byte 0xE4 is to be reported as 228, not as a
            // negative number wrapped around.
            const unsigned code = static_cast<unsigned char>(c);
            Fail(code >= 0x20 && code < 0x7F ? std::string("unexpected character '") + c + "'"
                                             : "unexpected character code " + std::to_string(code));
        }
        FKind = TToken::Symbol;
        FValue = c;
        ++FPos;
    }

    const std::string &FText;
    std::size_t FPos = 0;
    int FLine = 1;
    int FTokenLine = 1;
    TToken FKind = TToken::End;
    std::string FValue;
    long long FNumber = 0;
};

// Keyword must be given in lower case, as only the token's letters are lowered. Both ends are
// checked after the loop, so neither "en" nor "ending" matches "end".
bool TLexer::IsKeyword(const char *Keyword) const
{
    if (FKind != TToken::Identifier)
        return false;
    std::size_t i = 0;
    for (; Keyword[i] && i < FValue.size(); ++i)
        if ((FValue[i] >= 'A' && FValue[i] <= 'Z' ? char(FValue[i] - 'A' + 'a') : FValue[i]) != Keyword[i])
            return false;
    return Keyword[i] == '\0' && i == FValue.size();
}

class TParser
{
public:
    explicit TParser(const std::string &Text) : FLex(Text) {}

    TFormObject ParseDocument()
    {
        if (FLex.Kind() == TToken::End)
            FLex.Fail("the description is empty");
        TFormObject root = ParseObject(1);
        if (FLex.Kind() != TToken::End)
            FLex.Fail("text after the final 'end'");
        return root;
    }

private:
    // Calls itself for each child with Depth one higher. The root has depth 1, so 64 levels pass
    // and the 65th is refused.
    TFormObject ParseObject(int Depth)
    {
        if (Depth > MaxDepth)
            FLex.Fail("components nested deeper than " + std::to_string(MaxDepth) + " levels");
        if (FLex.IsKeyword("inherited") || FLex.IsKeyword("inline"))
            FLex.Fail("'" + FLex.Text() + "' forms are not supported; write 'object'");
        if (!FLex.IsKeyword("object"))
            FLex.Fail("expected 'object'");
        TFormObject object;
        object.Line = FLex.Line();
        FLex.Next();
        object.Name = ExpectIdentifier("a component name");
        if (!FLex.IsSymbol(':'))
            FLex.Fail("expected ':' and a class name after " + object.Name);
        FLex.Next();
        object.ClassName = ExpectIdentifier("a class name");
        while (!FLex.IsKeyword("end") && !FLex.IsKeyword("object")) {
            if (FLex.Kind() == TToken::End)
                FailMissingEnd(object);
            object.Properties.push_back(ParseProperty());
        }
        // After the first child only more children or 'end' may follow; a property here leads to
        // the message about order below.
        while (FLex.IsKeyword("object"))
            object.Children.push_back(ParseObject(Depth + 1));
        if (!FLex.IsKeyword("end")) {
            if (FLex.Kind() == TToken::End)
                FailMissingEnd(object);
            FLex.Fail("properties of " + object.Name + " must come before its components");
        }
        FLex.Next();
        return object;
    }

    // A forgotten inner 'end' makes the inner object take the outer one's, so the object named
    // here can be one that encloses the real gap.
    [[noreturn]] void FailMissingEnd(const TFormObject &Object) const
    {
        FLex.Fail("missing 'end' of " + Object.Name + " (begun on line " + std::to_string(Object.Line) + ")");
    }

    TFormProperty ParseProperty()
    {
        TFormProperty property;
        property.Line = FLex.Line();
        property.Name = ExpectIdentifier("a property name");
        // The lexer splits Font.Style at the dot. Joining the parts again drops blanks around it
        // and gives the single name that FormReader looks up.
        while (FLex.IsSymbol('.')) {
            FLex.Next();
            property.Name += '.' + ExpectIdentifier("a property name after '.'");
        }
        if (!FLex.IsSymbol('='))
            FLex.Fail("expected '=' after " + property.Name);
        FLex.Next();
        property.Value = ParseValue(1);
        return property;
    }

    // Depth counts nested lists only; it starts at 1 for each property, however deep its object
    // lies.
    TFormValue ParseValue(int Depth)
    {
        if (Depth > MaxDepth)
            FLex.Fail("values nested deeper than " + std::to_string(MaxDepth) + " levels");
        TFormValue value;
        value.Line = FLex.Line();
        switch (FLex.Kind()) {
        case TToken::Integer:
            value.Kind = TFormValue::Integer;
            value.Number = FLex.Number();
            FLex.Next();
            return value;
        case TToken::String:
            value.Kind = TFormValue::String;
            value.Text = ParseJoinedString();
            return value;
        case TToken::Identifier:
            value.Kind = TFormValue::Identifier;
            value.Text = FLex.Text();
            FLex.Next();
            return value;
        case TToken::Symbol:
            return ParseBracketed(value, Depth);
        case TToken::End:
            break;
        }
        FLex.Fail("expected a value");
    }

    // Value arrives with its line set and is filled in place; the caller keeps the returned copy.
    TFormValue ParseBracketed(TFormValue &Value, int Depth)
    {
        if (FLex.IsSymbol('['))
            return ParseSet(Value);
        if (FLex.IsSymbol('(')) {
            Value.Kind = TFormValue::List;
            FLex.Next();
            // Items are separated by blanks alone: a comma reaches ParseValue and is refused. ()
            // gives an empty list.
            while (!FLex.IsSymbol(')')) {
                if (FLex.Kind() == TToken::End)
                    FLex.Fail("missing ')'");
                Value.Items.push_back(ParseValue(Depth + 1));
            }
            FLex.Next();
            return Value;
        }
        if (FLex.IsSymbol('{'))
            FLex.Fail("binary property data is not supported");
        if (FLex.IsSymbol('<'))
            FLex.Fail("collections are not supported");
        FLex.Fail("expected a value, not '" + FLex.Text() + "'");
    }

    TFormValue ParseSet(TFormValue &Value)
    {
        Value.Kind = TFormValue::Set;
        FLex.Next();
        // The loop below demands an element first, so [] needs this branch. For the same reason a
        // trailing comma, as in [akLeft,], is an error.
        if (FLex.IsSymbol(']')) {
            FLex.Next();
            return Value;
        }
        while (true) {
            Value.Elements.push_back(ExpectIdentifier("a set element"));
            if (FLex.IsSymbol(']'))
                break;
            if (!FLex.IsSymbol(','))
                FLex.Fail("expected ',' or ']' in a set");
            FLex.Next();
        }
        FLex.Next();
        return Value;
    }

    // Joins pieces across '+' and line breaks, so 'a' + 'b' inside a list is one item.
    std::string ParseJoinedString()
    {
        std::string text = FLex.Text();
        FLex.Next();
        while (FLex.IsSymbol('+')) {
            FLex.Next();
            if (FLex.Kind() != TToken::String)
                FLex.Fail("expected a string after '+'");
            text += FLex.Text();
            FLex.Next();
        }
        return text;
    }

    std::string ExpectIdentifier(const char *What)
    {
        if (FLex.Kind() != TToken::Identifier)
            FLex.Fail(std::string("expected ") + What);
        std::string name = FLex.Text();
        FLex.Next();
        return name;
    }

    TLexer FLex;
};

} // namespace

// The phrases are worded to fit after "not" in messages such as "expects a number, not a string".
const char *TFormValue::KindName(TKind Kind)
{
    switch (Kind) {
    case Integer:
        return "a number";
    case String:
        return "a string";
    case Identifier:
        return "a name";
    case Set:
        return "a set";
    case List:
        return "a list";
    }
    return "a value";
}

// The tree owns its strings, so Text is needed only during the call.
TFormObject ParseFormDescription(const std::string &Text)
{
    return TParser(Text).ParseDocument();
}

} // namespace Vcl
