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
// two calls. So a call that turns a context on or off is made only once
// DebugInfo shows this program's context alone in focus, and is sent right
// behind a second look at the focus and the state of the context in front:
// should another program's have taken the focus in between, it is put back
// as it was at once. The group's default is put back after the window has
// gone only through another program's context that is active, which
// setting it leaves as it is.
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
        const QList<QDBusMessage> replies = CallAll(
            FBus, {DebugInfo(), Controller(QStringLiteral("CurrentInputMethod")), Controller(QStringLiteral("State")),
                   Controller(QStringLiteral("Toggle")), Controller(QStringLiteral("CurrentInputMethod")),
                   Controller(QStringLiteral("Toggle")), DebugInfo()});
        if (!Own(replies[0]).OwnOnly() || !Own(replies[6]).OwnOnly())
            return false;
        const QString current = Text(replies[1]);
        const QString toggled = Text(replies[4]);
        FStartupActive = Active(replies[2]);
        FDefault = FStartupActive ? current : toggled;
        FLayout = FStartupActive ? toggled : current;
        // Toggling showed the layout still: a group of the layout alone.
        return !current.isEmpty() && !FDefault.isEmpty() && FDefault != FLayout;
    }

    QString Startup() const override { return FStartupActive ? FDefault : FLayout; }

    // Nothing is sent when this program's context shows Id already, as it
    // does when the focus comes back to it: a call not made cannot reach
    // another program's context.
    bool Select(const QString &Id) override
    {
        const QList<QDBusMessage> look = CallAll(FBus, {DebugInfo(), Controller(QStringLiteral("CurrentInputMethod"))});
        if (!Own(look[0]).OwnOnly())
            return false;
        if (Text(look[1]) == Id) {
            FSelected = Id;
            return true;
        }
        const TBatch batch = Act({SetCurrentIM(Id), Controller(QStringLiteral("CurrentInputMethod"))});
        if (!batch.Before.OwnOnly()) {
            Undo(batch, Id == FLayout ? QString() : FDefault);
            return false;
        }
        FSelected = Id;
        return Text(batch.Replies[1]) == Id;
    }

    bool Restore(bool WindowActive) override
    {
        if (FSelected.isEmpty())
            return true;
        if (WindowActive)
            return RestoreOwn();
        // This program's own context is left as it is: no other program
        // uses it, and the next switch sets it again.
        if (!ChangedDefault())
            return Done();
        return RestoreDefault();
    }

    bool PerInputContext() const override { return true; }

private:
    // What a batch of calls that act on the context in focus found just
    // before them: which contexts had the focus, and whether the one in
    // front was active.
    struct TBatch
    {
        TFocusedContexts Before;
        bool WasActive = false;
        QList<QDBusMessage> Replies;
    };

    // Calls sent right behind a look at the focus and at the state of the
    // context in front, so that they are known to have reached that one.
    TBatch Act(const QList<QDBusMessage> &Calls)
    {
        const QList<QDBusMessage> replies =
            CallAll(FBus, QList<QDBusMessage>{DebugInfo(), Controller(QStringLiteral("State"))} + Calls);
        return {Own(replies[0]), Active(replies[1]), replies.mid(2)};
    }

    // Batch reached a context it was not meant for, which took the focus
    // after the look before it (this program was kept from running between
    // the two): that context on or off again as it was, and the group's
    // default back to Default if the batch changed it.
    void Undo(const TBatch &Batch, const QString &Default)
    {
        QList<QDBusMessage> calls;
        if (!Default.isEmpty())
            calls.append(SetCurrentIM(Default));
        calls.append(Controller(Batch.WasActive ? QStringLiteral("Activate") : QStringLiteral("Deactivate")));
        const TBatch undone = Act(calls);
        if (undone.Before.Own != Batch.Before.Own || undone.Before.Others != Batch.Before.Others)
            WarnFocusMoved();
    }

    bool ChangedDefault() const { return FSelected != FDefault && FSelected != FLayout; }

    bool RestoreOwn()
    {
        if (!Own(Call(FBus, DebugInfo())).OwnOnly())
            return false;
        QList<QDBusMessage> calls{SetCurrentIM(FDefault)};
        if (!FStartupActive)
            calls.append(Controller(QStringLiteral("Deactivate")));
        const TBatch batch = Act(calls);
        if (!batch.Before.OwnOnly()) {
            Undo(batch, ChangedDefault() ? FSelected : QString());
            return false;
        }
        return Done();
    }

    // The group's default back through another program's active context,
    // where setting it changes nothing else.
    bool RestoreDefault()
    {
        const TBatch look = Act({});
        const QString other = look.Before.OtherOnly();
        if (other.isEmpty() || !look.WasActive)
            return false;
        const TBatch batch = Act({SetCurrentIM(FDefault)});
        if (batch.Before.OtherOnly() != other || !batch.WasActive) {
            Undo(batch, FSelected);
            return false;
        }
        return Done();
    }

    bool Done()
    {
        FSelected.clear();
        return true;
    }

    // The focus moved again while a stray switch was undone, so that
    // another program's input method may have changed: said, since nothing
    // more can be done about it.
    void WarnFocusMoved() const
    {
        std::fprintf(stderr,
                     "%s: fcitx5's focus moved between programs while this one switched its input method; "
                     "another program's input method may have changed\n",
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
