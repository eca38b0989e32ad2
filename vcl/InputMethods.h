#pragma once

// Input-method switching for ImeName: a control that names an input method
// asks for it while it has the focus, on systems whose ANSI code page is a
// double-byte one. The frameworks are fcitx5 and IBus, reached over D-Bus.
// Library-internal.

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <memory>

namespace Vcl {

struct TInputMethod
{
    QString Id;   // what the framework selects it by
    QString Name; // its registered (display) name
};

// One input-method framework on one bus.
class TInputMethodFramework
{
public:
    virtual ~TInputMethodFramework() = default;
    virtual QString Current() = 0;
    virtual QList<TInputMethod> Available() = 0;
    virtual void Select(const QString &Id) = 0;

    // fcitx5 when it answers on Bus, else IBus; null when neither does.
    static std::unique_ptr<TInputMethodFramework> Find(const QDBusConnection &Bus);
};

class TInputMethodSwitch
{
public:
    // DoubleByteCodePage: whether switching applies at all. Framework: the
    // framework found, or null.
    TInputMethodSwitch(bool DoubleByteCodePage, std::unique_ptr<TInputMethodFramework> Framework);

    // A control whose ImeName is Name received the focus: select the input
    // method registered under Name (letter case ignored), else the one that
    // was current at start; nothing when Name is that one already.
    void Entered(const QString &Name);
    // That control lost the focus: the input method current at start again.
    void Left();

private:
    bool Start();

    bool FDoubleByte;
    std::unique_ptr<TInputMethodFramework> FFramework;
    bool FStarted = false;
    QString FStartup;
    bool FSwitched = false;
};

// The switch the controls use: the ANSI code page and the session bus (or
// IBus's own bus), looked at on first use.
TInputMethodSwitch &InputMethodSwitch();

} // namespace Vcl
