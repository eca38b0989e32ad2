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
    TLabel *Label4 = nullptr;
    TLabel *Label3 = nullptr;
    TLabel *Label5 = nullptr;
    TLabel *Label6 = nullptr;
    TLabel *Label7 = nullptr;
    TLabel *Label8 = nullptr;

    void FormKeyPress(TObject *Sender, char &Key);
    void FormCreate(TObject *Sender);

protected:
    void Publish(TPublisher &p) override;
};

extern TForm1 *Form1;

// The characters received since the last completed entry, its carriage
// return included once it has arrived.
extern AnsiString PendingEntry;
