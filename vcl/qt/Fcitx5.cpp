#include "vcl/qt/Fcitx5.h"

#include "vcl/qt/DBusCalls.h"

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
// behind a second look at the focus and the state of the context in front,
// with a third look right behind it: should another program's have taken
// the focus before the calls, it is put back as it was at once; should it
// have taken it among them, fcitx5 cannot tell which of them reached it,
// nor how it was before, and a call that may have turned it on is undone,
// leaving it off, as a program's context mostly is when it takes the focus.
// The group's default is put back after the window has gone only through
// another program's context that is active, which setting it leaves as it
// is.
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

    // Read only: the context's state and input method, and the group's
    // layout (its first input method) and default (5.1 tells it; 5.0 only
    // through an active context, and it is learnt when it is needed).
    bool Remember() override
    {
        const TBatch batch = Act(
            {Controller(QStringLiteral("CurrentInputMethod")), Controller(QStringLiteral("CurrentInputMethodGroup"))});
        if (!batch.OwnThroughout())
            return false;
        const QString current = Text(batch.Replies[0]);
        const TGroup group = GroupOf(Text(batch.Replies[1]));
        if (current.isEmpty() || group.Layout.isEmpty())
            return false;
        FStartupActive = batch.WasActive;
        FLayout = group.Layout;
        FDefault = !group.Default.isEmpty() ? group.Default : FStartupActive ? current : QString();
        if (FArrivalMethod.isEmpty())
            FArrivalMethod = current;
        // A group of the layout alone has nothing to switch to.
        return FDefault != FLayout;
    }

    QString Startup() const override { return FStartupActive ? FDefault : FLayout; }

    void Arrived() override { FArrivalMethod.clear(); }

    // Nothing is sent when this program's context shows Id already, as it
    // does when the focus comes back to it: a call not made cannot reach
    // another program's context. Nothing is sent, or what was is undone,
    // when the context shows another input method than it did as the focus
    // arrived: the person chose it.
    TSelection Select(const QString &Id) override
    {
        const QList<QDBusMessage> look = CallAll(FBus, {DebugInfo(), Controller(QStringLiteral("CurrentInputMethod"))});
        if (!Own(look[0]).OwnOnly())
            return TSelection::Later;
        const QString shown = Text(look[1]);
        if (shown.isEmpty())
            return TSelection::Later; // no answer in time
        if (FArrivalMethod.isEmpty())
            FArrivalMethod = shown;
        else if (shown != FArrivalMethod)
            return TSelection::Dropped;
        if (shown == Id) {
            FSelected = Id;
            return TSelection::Done;
        }
        // Another method than the layout becomes the group's default, which
        // must be known to be put back.
        if (Id != FLayout && FDefault.isEmpty() && !LearnDefault())
            return TSelection::Later;
        const TBatch batch = Act({Controller(QStringLiteral("CurrentInputMethod")), SetCurrentIM(Id),
                                  Controller(QStringLiteral("CurrentInputMethod"))});
        const QString before = Text(batch.Replies[0]);
        // The layout only turns a context off; another method turns it on
        // and becomes the group's default.
        const QString changedDefault = Id == FLayout ? QString() : FDefault;
        if (!batch.Before.OwnOnly() || before != FArrivalMethod) {
            Undo(batch, changedDefault);
            const bool chosen = batch.Before.OwnOnly() && !before.isEmpty();
            return chosen ? TSelection::Dropped : TSelection::Later;
        }
        // Made here or not, the switch is put back as the focus leaves.
        FSelected = Id;
        if (!batch.After.OwnOnly()) {
            // Another program's context took the focus among the calls.
            if (Id != FLayout)
                TurnOffStray(batch, changedDefault);
            return TSelection::Later;
        }
        return Text(batch.Replies[2]) == Id ? TSelection::Done : TSelection::Later;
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
    struct TGroup
    {
        QString Layout;
        QString Default; // empty where fcitx5 does not tell it (5.0)
    };

    // The group's first input method, its layout, and its default, from
    // FullInputMethodGroupInfo (5.1) or InputMethodGroupInfo (5.0).
    TGroup GroupOf(const QString &Name)
    {
        TGroup group;
        const QDBusMessage full = Call(FBus, Controller(QStringLiteral("FullInputMethodGroupInfo"), {Name}));
        if (full.type() == QDBusMessage::ReplyMessage && full.arguments().size() >= 5) {
            group.Default = full.arguments().at(1).toString();
            group.Layout = FirstOf(full.arguments().at(4));
            return group;
        }
        const QDBusMessage items = Call(FBus, Controller(QStringLiteral("InputMethodGroupInfo"), {Name}));
        if (items.type() == QDBusMessage::ReplyMessage && items.arguments().size() >= 2)
            group.Layout = FirstOf(items.arguments().at(1));
        return group;
    }

    // The first string of the first structure of an array.
    static QString FirstOf(const QVariant &Array)
    {
        QString first;
        if (Array.userType() != qMetaTypeId<QDBusArgument>())
            return first;
        const QDBusArgument list = Array.value<QDBusArgument>();
        list.beginArray();
        if (!list.atEnd()) {
            list.beginStructure();
            list >> first;
            list.endStructure();
        }
        list.endArray();
        return first;
    }

    // fcitx5 5.0 shows the group's default only through an active
    // context, so this program's, when off, is turned on and off again: a
    // pair that can turn a context off but never on, should another
    // program's take the focus among them, where two toggles would leave it
    // on. It is made only while a switch is due, when the keys typed wait.
    bool LearnDefault()
    {
        const TBatch look = Act({Controller(QStringLiteral("CurrentInputMethod"))});
        if (!look.OwnThroughout())
            return false;
        if (look.WasActive) {
            FDefault = Text(look.Replies[0]);
        } else {
            const TBatch pair =
                Act({Controller(QStringLiteral("Activate")), Controller(QStringLiteral("CurrentInputMethod")),
                     Controller(QStringLiteral("Deactivate"))});
            if (!pair.OwnThroughout())
                return false;
            FDefault = Text(pair.Replies[1]);
        }
        return !FDefault.isEmpty() && FDefault != FLayout;
    }

    // What a batch of calls that act on the context in focus found just
    // before them: which contexts had the focus, and whether the one in
    // front was active; and which had it right after them.
    struct TBatch
    {
        TFocusedContexts Before;
        bool WasActive = false;
        QList<QDBusMessage> Replies;
        TFocusedContexts After;

        bool OwnThroughout() const { return Before.OwnOnly() && After.OwnOnly(); }
    };

    // Calls sent right behind a look at the focus and at the state of the
    // context in front, so that they are known to have reached that one,
    // and right before another look, which tells whether the focus moved
    // among them.
    TBatch Act(const QList<QDBusMessage> &Calls)
    {
        const QList<QDBusMessage> replies =
            CallAll(FBus, QList<QDBusMessage>{DebugInfo(), Controller(QStringLiteral("State"))} + Calls +
                              QList<QDBusMessage>{DebugInfo()});
        return {Own(replies[0]), Active(replies[1]), replies.mid(2, Calls.size()), Own(replies.constLast())};
    }

    // Batch, which could turn a context on, may have reached the context
    // that took the focus among its calls: if that one is on now, it is
    // turned off, and the group's default put back to Default if given.
    void TurnOffStray(const TBatch &Batch, const QString &Default)
    {
        const QString other = Batch.After.OtherOnly();
        if (other.isEmpty())
            return;
        const TBatch look = Act({});
        if (look.Before.OtherOnly() == other && look.WasActive)
            Undo({look.Before, false, {}, look.After}, Default);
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
        if (undone.Before.Own != Batch.Before.Own || undone.Before.Others != Batch.Before.Others ||
            undone.After.Others != undone.Before.Others)
            WarnFocusMoved();
    }

    bool ChangedDefault() const { return FSelected != FDefault && FSelected != FLayout; }

    bool RestoreOwn()
    {
        if (!Own(Call(FBus, DebugInfo())).OwnOnly())
            return false;
        QList<QDBusMessage> calls;
        if (!FDefault.isEmpty())
            calls.append(SetCurrentIM(FDefault));
        if (!FStartupActive)
            calls.append(Controller(QStringLiteral("Deactivate")));
        const TBatch batch = Act(calls);
        if (!batch.Before.OwnOnly()) {
            Undo(batch, ChangedDefault() ? FSelected : QString());
            return false;
        }
        // Calls that end by turning the context off leave off any context
        // they reached; else one that took the focus among them may be on.
        if (FStartupActive && !batch.After.OwnOnly())
            TurnOffStray(batch, QString());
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
    // What this program's context showed as the focus last arrived.
    QString FArrivalMethod;
};

} // namespace

std::unique_ptr<TInputMethodFramework> MakeFcitx5(const QDBusConnection &Bus, const QString &Program)
{
    return std::make_unique<TFcitx5>(Bus, Program);
}

} // namespace Vcl
