#pragma once

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// A form for testing the library under a real X server: the codes of the
// characters typed into Edit1 are written into the window's title, and
// Ctrl+E there fails, which shows the default exception handler's box.
class TKeyLogForm : public TForm
{
public:
    explicit TKeyLogForm(TComponent *Owner) : TForm(Owner, "TKeyLogForm") {}

    TEdit *Edit1 = nullptr;
    TMemo *Memo1 = nullptr;

    void Edit1KeyPress(TObject *Sender, char &Key);

protected:
    void Publish(TPublisher &p) override;
};

extern TKeyLogForm *KeyLogForm;
