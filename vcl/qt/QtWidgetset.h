/*
 * Implements the library's widgetset interface on Qt, creating the counterparts of labels, edits,
 * memos and forms and carrying the application from Start through Run to Stop.
 */
#pragma once

// The Qt widgetset: the window system of the Linux build, with the Linux
// desktop behind it. Library-internal.

#include "vcl/Widgetset.h"

#include <memory>

// Declared only, so the constructor and destructor are defined in the source file, where the type
// is complete.
class QApplication;

namespace Vcl {

class TQtWidgetset : public TWidgetset
{
public:
    TQtWidgetset();
    ~TQtWidgetset() override;

    std::unique_ptr<TWSLabel> CreateLabel(TLabel &Label) override;
    std::unique_ptr<TWSEdit> CreateEdit(TEdit &Edit) override;
    std::unique_ptr<TWSMemo> CreateMemo(TMemo &Memo) override;
    std::unique_ptr<TWSForm> CreateForm(TForm &Form) override;

    AnsiString ProgramName(int argc, char **argv) override;
    bool Start(int &argc, char **argv, const AnsiString &Title) override;
    bool Started() const override;
    int Run(TForm &MainForm) override;
    void Terminate() override;
    void Stop() override;
    bool AbandonAtExit() override;
    void SetApplicationIcon(const char *FileName, const unsigned char *Data, std::size_t Size) override;

    void ShowMessageBox(const AnsiString &Msg, bool StopIcon) override;

    int ScreenPixelsPerInch() const override;
    int TextHeight(const TFont &Font) const override;

private:
    // Set only when Start created the application; empty again after Stop or AbandonAtExit.
    std::unique_ptr<QApplication> FApplication;
};

} // namespace Vcl
