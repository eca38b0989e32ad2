/*
 * Gathers what is typed into the ID box until a carriage return, then shows the entry in a message
 * box and logs it in the memo under a running number. The entry in progress and the count are
 * globals, not part of the form. Publish pairs names with members and handlers, so that the form's
 * description can refer to them.
 */
#include "TestKeyPressed.h"

#include "vcl/Dialogs.h"

#include <limits>

TForm1 *Form1 = nullptr;
AnsiString PendingEntry;
int EntryCount = 0;

TForm1::TForm1(TComponent *Owner) : TForm(Owner, "TForm1") {}

void TForm1::Publish(TPublisher &p)
{
    p.Field("Label1", Label1);
    p.Field("Label2", Label2);
    p.Field("Label3", Label3);
    p.Field("Edit_Input_ID", Edit_Input_ID);
    p.Field("Memo1", Memo1);
    p.Field("Label4", Label4);
    p.Field("Label5", Label5);
    p.Field("Label6", Label6);
    p.Field("Label7", Label7);
    p.Field("Label8", Label8);
    p.Field("Label9", Label9);
    p.Field("Label10", Label10);
    p.Handler("FormKeyPress", &TForm1::FormKeyPress);
    p.Handler("FormCreate", &TForm1::FormCreate);
    p.Handler("Edit_Input_IDKeyPress", &TForm1::Edit_Input_IDKeyPress);
}

void TForm1::FormKeyPress(TObject * /*Sender*/, char & /*Key*/) {}

void TForm1::FormCreate(TObject * /*Sender*/) {}

void TForm1::Edit_Input_IDKeyPress(TObject * /*Sender*/, char &Key)
{
    PendingEntry += Key;
    if (Key != '\r')
        return;
    Edit_Input_ID->Text = PendingEntry;
    // The count saturates rather than wrap to a negative number.
    if (EntryCount < std::numeric_limits<int>::max())
        ++EntryCount;
    ShowMessage("UID: " + PendingEntry);
    Edit_Input_ID->Text = "";
    // A first entry of 0123 is logged as "1#: 0123" with the carriage return still at its end;
    // Enter alone also counts as an entry.
    Memo1->Lines->Add(IntToStr(EntryCount) + "#: " + PendingEntry);
    PendingEntry = "";
}
