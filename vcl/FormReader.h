#pragma once

// Building forms from their text form descriptions: components created by
// class name, properties set through each class's property table,
// references and handlers wired by name through the form's published table.
// Any name that does not resolve, a published field left unfilled, or a
// malformed description is an EFormError naming the form, file and line.

#include "vcl/Forms.h"

#include <cstddef>
#include <string>

class EFormError : public Exception
{
public:
    using Exception::Exception;
};

// Made by the source that vcl_add_form() compiles into a program: registers
// a form description under its form class's name.
class TFormDescriptionRegistration
{
public:
    TFormDescriptionRegistration(const char *FormClassName, const char *FileName, const unsigned char *Data,
                                 std::size_t Size);
};

namespace Vcl {

// Builds Form from the description registered under its class name.
void ReadForm(TForm &Form, TPublisher &Publisher);

// Builds Form from Text; SourceName names it in errors.
void ReadForm(TForm &Form, TPublisher &Publisher, const std::string &Text, const std::string &SourceName);

} // namespace Vcl
