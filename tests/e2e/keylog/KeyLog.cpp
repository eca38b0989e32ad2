/*
 * Appends each character typed into the edit box to the window's title as a hex code, so the title
 * keeps the order of the keys.
 */
#include "KeyLog.h"

#include <cstdio>

TKeyLogForm *KeyLogForm = nullptr;

void TKeyLogForm::Publish(TPublisher &p)
{
    p.Field("Edit1", Edit1);
    p.Field("Memo1", Memo1);
    p.Handler("Edit1KeyPress", &TKeyLogForm::Edit1KeyPress);
}

void TKeyLogForm::Edit1KeyPress(TObject *, char &Key)
{
    // Ctrl+E fails, so that the tests can see the default exception box.
    if (Key == 5)
        throw Exception("keylog fails on Ctrl+E, as asked");
    // Enter adds " 0d": a space, two digits and the terminator fill the four bytes. The unsigned
    // char cast keeps a negative char from widening to eight digits.
    char code[4];
    std::snprintf(code, sizeof code, " %02x", unsigned(static_cast<unsigned char>(Key)));
    Caption = Caption() + code;
}

int main(int argc, char *argv[])
{
    Application->Initialize(argc, argv);
    Application->CreateForm(KeyLogForm);
    return Application->Run();
}
