/*
 * Collects the characters of key presses handled by the form itself in a global, and shows them in
 * a message box once a carriage return completes the entry.
 */
#include "TestKeyPressed.h"

#include "vcl/Dialogs.h"

TForm1 *Form1 = nullptr;
AnsiString PendingEntry;

TForm1::TForm1(TComponent *Owner) : TForm(Owner, "TForm1") {}

void TForm1::Publish(TPublisher &p)
{
    p.Field("Label1", Label1);
    p.Field("Label2", Label2);
    p.Field("Label4", Label4);
    p.Field("Label3", Label3);
    p.Field("Label5", Label5);
    p.Field("Label6", Label6);
    p.Field("Label7", Label7);
    p.Field("Label8", Label8);
    p.Handler("FormKeyPress", &TForm1::FormKeyPress);
    p.Handler("FormCreate", &TForm1::FormCreate);
}

void TForm1::FormKeyPress(TObject * /*Sender*/, char &Key)
{
    PendingEntry += Key;
    if (Key != '\r')
        return;
    ShowMessage("Input: " + PendingEntry);
    // Cleared only after the message has used it, so that the next entry starts empty.
    PendingEntry = "";
}

void TForm1::FormCreate(TObject * /*Sender*/) {}
