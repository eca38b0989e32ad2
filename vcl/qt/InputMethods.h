#pragma once

// Input-method switching for ImeName: a control that names an input method
// asks for it while it has the focus, on systems whose ANSI code page is a
// double-byte one. The frameworks are fcitx5 and IBus, reached over D-Bus.
// Library-internal.

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace Vcl {

struct TInputMethod
{
    QString Id;   // what the framework selects it by
    QString Name; // its registered (display) name
};

// What a try at a switch came to.
enum class TSelection {
    Done,   // made, or nothing was needed
    Later,  // not safely now: asked again later
    Dropped // the person chose the input method meanwhile: not made
};

// One input-method framework on one bus.
class TInputMethodFramework
{
public:
    virtual ~TInputMethodFramework() = default;
    virtual QList<TInputMethod> Available() = 0;
    // Notes what is current now, for Startup() and Restore(), when this
    // program has the focus, with calls that only read. False when the
    // framework did not tell (no context of this program in focus yet, or
    // no answer in time): then nothing may be switched, since it could not
    // be put back.
    virtual bool Remember() = 0;
    virtual QString Startup() const = 0;
    // The focus has just come to a control that switches: what the
    // framework shows next is what the person has, and a change of it
    // before the switch is theirs.
    virtual void Arrived() {}
    // Makes Id this program's input method, unless the person changed it
    // since the focus arrived.
    virtual TSelection Select(const QString &Id) = 0;
    // Runs Then once a switch that was sent has taken effect.
    virtual void WhenSelected(std::function<void()> Then) { Then(); }
    // Puts back what Remember() noted. WindowActive: this program's window
    // still has the focus; else another program's state must stay as it
    // is. False when that could not be done safely now: asked again later.
    virtual bool Restore(bool WindowActive) = 0;
    // Whether the framework keeps a state per input context, as fcitx5
    // does, rather than one for the desktop, as IBus's global engine: then
    // a switch must wait until the framework has seen the focus come to
    // this program, or it lands on the program that had it before.
    virtual bool PerInputContext() const = 0;

    // fcitx5 when it answers on Bus, else IBus; null when neither does.
    static std::unique_ptr<TInputMethodFramework> Find(const QDBusConnection &Bus);
};

class TKeyHold;

class TInputMethodSwitch
{
public:
    // DoubleByteCodePage: whether switching applies at all. Framework: the
    // framework found, or null.
    TInputMethodSwitch(bool DoubleByteCodePage, std::unique_ptr<TInputMethodFramework> Framework);
    ~TInputMethodSwitch();

    // A control whose ImeName is Name received the focus: select the input
    // method registered under Name (letter case ignored), else the one that
    // was current at start; nothing when Name is that one already. The
    // keys typed meanwhile wait until the switch is made or given up, and
    // then go on in their order; the first waits at most KeyHoldBound. With
    // a framework that keeps a state per input context, the switch is made
    // once the framework shows the focus arrived, tried again while
    // StillFocused says the control has it, and given up once a key has
    // waited its bound, or when Composing says the control holds text the
    // input method is composing, or the person chose an input method.
    void Entered(
        const QString &Name, std::function<bool()> StillFocused = [] { return true; },
        std::function<bool()> Composing = [] { return false; });
    // That control lost the focus, WindowLeft when its window stopped being
    // the active one: keys that wait go on; the input method current at
    // start again, now or, if that cannot be done safely yet, a little
    // later.
    void Left(bool WindowLeft = false);
    // The program ends: the input method current at start again, if a
    // control had switched it, waiting a moment for a safe time if need be.
    void Finish(bool WindowActive);

    // How long the first key typed after the focus arrived may wait for
    // the switch, in milliseconds.
    static constexpr int KeyHoldBound = 400;

private:
    // Runs Then after Delay, unless the focus moved meanwhile (a focus
    // arrived or left) or StillWanted says Then is not wanted any more.
    void WhenSettled(int Delay, const std::function<bool()> &StillWanted, std::function<void()> Then);
    void Switch(const QString &Name, const std::function<bool()> &StillFocused, const std::function<bool()> &Composing);
    void Apply(const QString &Target, const std::function<bool()> &StillFocused,
               const std::function<bool()> &Composing);
    // Try again shortly, unless the switch has had its time.
    void Again(const std::function<bool()> &StillFocused, std::function<void()> Try);
    void Restore(bool WindowActive, int TriesLeft);
    void HoldKeys();
    // The switch is made or given up: the keys go on.
    void SwitchEnded();

    bool FDoubleByte;
    std::unique_ptr<TInputMethodFramework> FFramework;
    // The deferred switches and restores: they go with the switch.
    std::unique_ptr<QObject> FTimers = std::make_unique<QObject>();
    std::unique_ptr<TKeyHold> FHold;
    QElapsedTimer FSince;
    bool FStarted = false;
    bool FSwitched = false;
    // Counts focus arrivals and departures, so that a deferred switch or
    // restore for an earlier one does nothing.
    unsigned FArrival = 0;
};

// IBus's own bus: the address in IBUS_ADDRESS, or in the file the daemon
// writes for this machine and display; empty when there is none.
QString IBusAddress();

// The switch the controls use: the ANSI code page and the session bus (or
// IBus's own bus), looked at on first use.
TInputMethodSwitch &InputMethodSwitch();

// The program ends: the input method current at start again, if a control
// had switched it.
void RestoreInputMethod();

} // namespace Vcl
