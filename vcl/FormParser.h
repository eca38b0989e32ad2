#pragma once

// The syntax of text form descriptions:
//
//   object Form1: TForm1
//     Caption = 'Demo '#36755' one' +
//       ' two'
//     Font.Style = [fsBold]
//     object Memo1: TMemo
//       Lines.Strings = (
//         'first')
//     end
//   end
//
// Parsing only builds a tree; FormReader gives it meaning.

#include <stdexcept>
#include <string>
#include <vector>

namespace Vcl {

struct TFormValue
{
    enum TKind { Integer, String, Identifier, Set, List };

    TKind Kind = Integer;
    long long Number = 0;              // Integer
    std::string Text;                  // String (UTF-8) or Identifier
    std::vector<std::string> Elements; // Set: its identifiers
    std::vector<TFormValue> Items;     // List: its values
    int Line = 0;

    static const char *KindName(TKind Kind);
};

struct TFormProperty
{
    std::string Name; // dotted, as Font.Name
    TFormValue Value;
    int Line = 0;
};

struct TFormObject
{
    std::string Name;
    std::string ClassName;
    std::vector<TFormProperty> Properties;
    std::vector<TFormObject> Children;
    int Line = 0;
};

class TFormSyntaxError : public std::runtime_error
{
public:
    TFormSyntaxError(int Line, const std::string &Message) : std::runtime_error(Message), Line(Line) {}
    int Line;
};

// Parses a whole description: one object and nothing after it but blanks.
TFormObject ParseFormDescription(const std::string &Text);

} // namespace Vcl
