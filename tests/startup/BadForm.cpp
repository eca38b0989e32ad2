// A program whose form description names a handler that its form class does
// not publish: start-up must stop and say which.

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TBadForm : public TForm
{
public:
    explicit TBadForm(TComponent *Owner) : TForm(Owner, "TBadForm") {}

    TEdit *Edit1 = nullptr;
    void Edit1KeyPress(TObject *, char &) {}

protected:
    void Publish(TPublisher &p) override
    {
        p.Field("Edit1", Edit1);
        p.Handler("Edit1KeyPress", &TBadForm::Edit1KeyPress);
    }
};

TBadForm *BadForm = nullptr;

int main(int argc, char *argv[])
{
    Application->Initialize(argc, argv);
    Application->CreateForm(BadForm);
    return Application->Run();
}
