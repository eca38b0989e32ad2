#pragma once

#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TForm1 : public TForm
{
public:
    explicit TForm1(TComponent *Owner);

    TLabel *Label1 = nullptr;
    TLabel *Label2 = nullptr;
    TLabel *Label3 = nullptr;
    TEdit *Edit_Input_ID = nullptr;
    TMemo *Memo1 = nullptr;
    TLabel *Label4 = nullptr;
    TLabel *Label5 = nullptr;
    TLabel *Label6 = nullptr;
    TLabel *Label7 = nullptr;
    TLabel *Label8 = nullptr;
    TLabel *Label9 = nullptr;
    TLabel *Label10 = nullptr;

    void FormKeyPress(TObject *Sender, char &Key);
    void FormCreate(TObject *Sender);
    void Edit_Input_IDKeyPress(TObject *Sender, char &Key);

protected:
    void Publish(TPublisher &p) override;
};

extern TForm1 *Form1;

// The characters received since the last completed entry, its carriage
// return included once it has arrived.
extern AnsiString PendingEntry;
// The entries completed since the program started; it only rises.
extern int EntryCount;
