#pragma once

// What the in-process tests share: forms built from description text, key
// events shaped as a real X server sends them, and modal boxes answered
// from a timer while the code under test waits in them.

#include "vcl/Dialogs.h"
#include "vcl/FormReader.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/qt/Handles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

// How QCOMPARE prints an AnsiString: quoted, control characters escaped.
inline char *toString(const AnsiString &Text)
{
    return QTest::toPrettyCString(Text.c_str(), qsizetype(Text.Length()));
}

// A form whose published table the test supplies.
class TTestForm : public TForm
{
public:
    explicit TTestForm(std::function<void(TPublisher &)> PublishTable = {})
        : TForm(nullptr, "TTestForm"), FPublish(std::move(PublishTable))
    {}

protected:
    void Publish(TPublisher &p) override
    {
        if (FPublish)
            FPublish(p);
    }

private:
    std::function<void(TPublisher &)> FPublish;
};

// Builds a TTestForm from Text (read as "test.dfm").
std::unique_ptr<TTestForm> BuildForm(const std::string &Text, std::function<void(TPublisher &)> PublishTable = {});

// Shows Form and waits until it is the active window.
void ShowAndActivate(TForm &Form);

// Starts a program's form as its main does: the title from the program's
// name, the form built from its compiled-in description into Global, shown
// and active. The caller resets the form unit's module state first.
template <class TFormClass> std::unique_ptr<TFormClass> OpenProgramForm(const char *ProgramName, TFormClass *&Global)
{
    Application->SetTitle(ProgramName);
    std::unique_ptr<TFormClass> form(CreateFormFromDescription<TFormClass>(nullptr));
    Global = form.get();
    ShowAndActivate(*form);
    return form;
}

// The widget that the next key goes to: the focus widget, or the active
// window; waits for a window that a closed box gave the focus back to.
QWidget *KeyTarget();

// Sends a key press and release to the focus widget (or the active window),
// with the key, modifiers and text that X11 gives for that key.
void PressKey(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, const QString &Text = {});
// Presses one key for each character of Text, as typed on a US keyboard.
void TypeText(const QString &Text);
// Enter, as X11 gives it: Key_Return with the text "\r".
void PressEnter();
// Whether Qt asks the focus object to override shortcuts before a key.
enum class TShortcutQuestion { Asked, NotAsked };
// Sends Text's keys, as TypeText does ("\r" is Enter), to Window itself,
// as a Wayland compositor sends them to the window it gave the keyboard,
// whether or not Qt has made it active yet.
void SendKeysTo(QWidget *Window, const QString &Text, TShortcutQuestion Question = TShortcutQuestion::Asked);
// Lets the event loop come round once, up to where it would wait for the
// window system: what waits for that (characters for the ID box) is taken.
void TurnEventLoop();

// Answers every modal box that opens while it lives: calls OnShown (if set)
// while the box is open, reads the box's texts with Ctrl+C (unless told not
// to, for speed), then closes it with Enter.
class TBoxWatcher
{
public:
    enum TReading { ReadTexts, CloseOnly };
    explicit TBoxWatcher(TReading Reading = ReadTexts);
    ~TBoxWatcher();

    std::function<void(QWidget *Box)> OnShown;
    QStringList Copied;       // each box's clipboard text (empty if OnShown closed it)
    std::vector<QSize> Sizes; // each box's size
    int Count() const { return int(Copied.size()); }

private:
    void Poll();
    void Answer(QWidget *Box, const QString &Text);
    QTimer FTimer;
    TReading FReading;
    // The box whose copy was asked for, and since when: a key sent while
    // keys are held for the input method waits behind them, as a typed one
    // does, so its copy can come a few polls later.
    QPointer<QWidget> FCopying;
    QElapsedTimer FCopyAsked;
};

// The clipboard block of a message box with this caption and text, as the
// tests of every language know it (tests/facts.json).
QString BoxText(const QString &Caption, const QString &Message);
// The caption of a program's form, as its form description gives it.
QString FormCaption(const QString &Program);
