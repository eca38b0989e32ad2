#include "vcl/Fcitx5.h"

#include "vcl/DBusCalls.h"

#include <QDBusArgument>
#include <QRegularExpression>
#include <cstdio>

namespace Vcl {
namespace {

// Which programs' input contexts fcitx5 has in focus, as its DebugInfo
// lists them (one line a context; 5.1 adds "cap:" before "focus:").
struct TFocusedContexts
{
    bool Answered = false;
    int Own = 0;
    QStringList Others;

    bool OwnOnly() const { return Answered && Own > 0 && Others.isEmpty(); }
    // The one other program in focus, and this one's context no longer.
    QString OtherOnly() const { return Answered && Own == 0 && Others.size() == 1 ? Others.constFirst() : QString(); }
};

TFocusedContexts FocusedContexts(const QDBusMessage &Reply, const QString &Program)
{
    static const QRegularExpression focused(QStringLiteral("program:(.*) frontend:\\S+(?: cap:\\S+)? focus:1$"),
                                            QRegularExpression::MultilineOption);
    TFocusedContexts contexts;
    if (!Answered(Reply))
        return contexts;
    contexts.Answered = true;
    const QString info = Reply.arguments().constFirst().toString();
    for (auto match = focused.globalMatch(info); match.hasNext();) {
        const QString program = match.next().captured(1);
        if (program == Program)
            ++contexts.Own;
        else
            contexts.Others.append(program);
    }
    return contexts;
}

QString Text(const QDBusMessage &Reply)
{
    return Answered(Reply) ? Reply.arguments().constFirst().toString() : QString();
}

// State: 0 no input context, 1 inactive, 2 active.
bool Active(const QDBusMessage &Reply)
{
    return Answered(Reply) && Reply.arguments().constFirst().toInt() == 2;
}

// fcitx5's controller. Its input methods form a group: the first is the
// keyboard layout, which an input context uses while inactive; an active
// context uses the group's default input method, which is shared by every
// program. SetCurrentIM makes a later method that default and activates the
// context, or, given the first, deactivates it.
//
// Every controller call acts on the input context that fcitx5 has in focus
// when the call arrives, and another program's can take the focus between
// two calls. So a call that turns a context on or off is made only while
// DebugInfo shows this program's context alone in focus, and sent with the
// check that it still is right behind it; the group's default is put back
// after the window has gone only through another program's context that
// is active, which setting it leaves as it is.
class TFcitx5 : public TInputMethodFramework
{
public:
    TFcitx5(const QDBusConnection &Bus, QString Program) : FBus(Bus), FProgram(std::move(Program)) {}

    // a(ssssssb): unique name, name, native name, icon, label, language,
    // configurable.
    QList<TInputMethod> Available() override
    {
        QList<TInputMethod> methods;
        const QDBusMessage reply = Call(FBus, Controller(QStringLiteral("AvailableInputMethods")));
        if (!Answered(reply))
            return methods;
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString uniqueName, name, nativeName, icon, label, language;
            bool configurable = false;
            list.beginStructure();
            list >> uniqueName >> name >> nativeName >> icon >> label >> language >> configurable;
            list.endStructure();
            methods.append({uniqueName, name});
        }
        list.endArray();
        return methods;
    }

    // The group's default is only seen through an active context, and the
    // layout through an inactive one, so the context is toggled twice: a
    // pair that leaves any context as it was, should the focus move between
    // the checks around it.
    bool Remember() override
    {
        const QList<QDBusMessage> replies =
            CallAll(FBus, {DebugInfo(), Controller(QStringLiteral("CurrentInputMethod")),
                           Controller(QStringLiteral("State")), Controller(QStringLiteral("Toggle")),
                           Controller(QStringLiteral("CurrentInputMethod")), Controller(QStringLiteral("Toggle")),
                           DebugInfo()});
        if (!Own(replies[0]).OwnOnly() || !Own(replies[6]).OwnOnly())
            return false;
        const QString current = Text(replies[1]);
        const QString toggled = Text(replies[4]);
        FStartupActive = Active(replies[2]);
        FDefault = FStartupActive ? current : toggled;
        FLayout = FStartupActive ? toggled : current;
        FStartup = current;
        // Still the keyboard: the daemon had not activated the context.
        return !current.isEmpty() && !FDefault.isEmpty() && FDefault != FLayout;
    }

    QString Startup() const override { return FStartup; }

    bool Select(const QString &Id) override
    {
        if (!Own(Call(FBus, DebugInfo())).OwnOnly())
            return false;
        const QList<QDBusMessage> replies =
            CallAll(FBus, {SetCurrentIM(Id), Controller(QStringLiteral("CurrentInputMethod")), DebugInfo()});
        FSelected = Id;
        if (!Own(replies[2]).OwnOnly()) {
            WarnFocusMoved();
            return false;
        }
        return Text(replies[1]) == Id;
    }

    bool Restore(bool WindowActive) override
    {
        if (FSelected.isEmpty())
            return true;
        if (WindowActive)
            return RestoreOwn();
        // This program's own context is left as it is: no other program
        // uses it, and the next switch sets it again.
        if (FSelected == FDefault || FSelected == FLayout)
            return Done();
        return RestoreDefault();
    }

    bool PerInputContext() const override { return true; }

private:
    bool RestoreOwn()
    {
        if (!Own(Call(FBus, DebugInfo())).OwnOnly())
            return false;
        QList<QDBusMessage> calls{SetCurrentIM(FDefault)};
        if (!FStartupActive)
            calls.append(Controller(QStringLiteral("Deactivate")));
        calls.append(DebugInfo());
        if (!Own(CallAll(FBus, calls).constLast()).OwnOnly())
            WarnFocusMoved();
        return Done();
    }

    bool RestoreDefault()
    {
        const QList<QDBusMessage> before = CallAll(FBus, {DebugInfo(), Controller(QStringLiteral("State"))});
        const QString other = Own(before[0]).OtherOnly();
        if (other.isEmpty() || !Active(before[1]))
            return false;
        const QList<QDBusMessage> after =
            CallAll(FBus, {SetCurrentIM(FDefault), DebugInfo(), Controller(QStringLiteral("State"))});
        if (Own(after[1]).OtherOnly() != other || !Active(after[2]))
            WarnFocusMoved();
        return Done();
    }

    bool Done()
    {
        FSelected.clear();
        return true;
    }

    // Found after the calls were made, so that another program's input
    // method may have been switched: said, since it cannot be undone.
    void WarnFocusMoved() const
    {
        std::fprintf(stderr,
                     "%s: fcitx5 gave the focus to another program while this one switched its input method; "
                     "that program's input method may have changed\n",
                     qPrintable(FProgram));
    }

    TFocusedContexts Own(const QDBusMessage &Reply) const { return FocusedContexts(Reply, FProgram); }

    QDBusMessage SetCurrentIM(const QString &Id) const { return Controller(QStringLiteral("SetCurrentIM"), {Id}); }

    QDBusMessage DebugInfo() const { return Controller(QStringLiteral("DebugInfo")); }

    static QDBusMessage Controller(const QString &Method, const QVariantList &Arguments = {})
    {
        return MethodCall(QString::fromLatin1(Fcitx5Service), QStringLiteral("/controller"),
                          QStringLiteral("org.fcitx.Fcitx.Controller1"), Method, Arguments);
    }

    QDBusConnection FBus;
    QString FProgram;
    QString FStartup;
    QString FDefault;
    QString FLayout;
    bool FStartupActive = false;
    // What the last switch asked for; empty once put back.
    QString FSelected;
};

} // namespace

std::unique_ptr<TInputMethodFramework> MakeFcitx5(const QDBusConnection &Bus, const QString &Program)
{
    return std::make_unique<TFcitx5>(Bus, Program);
}

} // namespace Vcl
