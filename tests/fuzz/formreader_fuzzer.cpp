// libFuzzer target: any text given as a form description must give a form
// or an EFormError, never a crash, a hang or another failure.

#include "vcl/FormReader.h"
#include "vcl/StdCtrls.h"

#include <QApplication>
#include <cstdint>
#include <memory>

namespace {

// Publishes the names that cardbox's form uses, so that its description,
// a seed, builds completely and mutations of it reach the wiring.
class TFuzzForm : public TForm
{
public:
    TFuzzForm() : TForm(nullptr, "TForm1") {}

    TLabel *Labels[10] = {};
    TEdit *Edit_Input_ID = nullptr;
    TMemo *Memo1 = nullptr;

protected:
    void Publish(TPublisher &p) override
    {
        static const char *const labelNames[] = {"Label1", "Label2", "Label3", "Label4", "Label5",
                                                 "Label6", "Label7", "Label8", "Label9", "Label10"};
        for (int i = 0; i < 10; ++i)
            p.Field(labelNames[i], Labels[i]);
        p.Field("Edit_Input_ID", Edit_Input_ID);
        p.Field("Memo1", Memo1);
        p.KeyPressHandler("FormKeyPress", [](TObject *, char &) {});
        p.KeyPressHandler("Edit_Input_IDKeyPress", [](TObject *, char &) {});
        p.NotifyHandler("FormCreate", [](TObject *) {});
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: among the exit handlers, a static application would
    // outlive the font cache that Qt creates later, and crash in its
    // destructor when it removes the application fonts.
    static QApplication *const application = new QApplication(*argc, *argv);
    (void)application;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const std::string text(reinterpret_cast<const char *>(Data), Size);
    auto form = std::make_unique<TFuzzForm>();
    try {
        form->ReadDescription(text, "fuzz.dfm");
    } catch (const EFormError &) {
        // a clean error: what bad input must give
    }
    return 0;
}
