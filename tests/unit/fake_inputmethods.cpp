// A stand-in for an input-method framework on a private D-Bus, for the
// ImeName tests: fcitx5's controller or IBus, with the input methods given
// on the command line. It answers what the library asks and records the
// switches it is told to make; its own method test.Fake.Calls returns them.
// As fcitx5, the first input method given is the keyboard layout and the
// current one is the group's default, shared by every input context. There
// are two contexts: the tested program's (--program, its file name), which
// has the focus, and another program's, keylog's; each starts inactive,
// showing the layout (--other-active: keylog's is active), and shows the
// default while active. The controller acts on the context in focus, as
// fcitx5's does, and DebugInfo says which that is.
// A busy daemon that answers too late is one that leaves a call unanswered:
// --unanswered=<method>@<n> does what the n-th call of that method (D-Bus
// member: Get for IBus's properties) asks but does not reply;
// --late=<method>@<n> replies to it LateAnswer milliseconds late, as IBus
// answers a switch once it has started the engine. A focus that moves
// between two calls is --focus-moves=<method>@<n>: keylog's context takes
// the focus right after the n-th call of that method; test.Fake.MoveFocus
// moves it at once. test.Fake.Contexts tells each context's state and the
// default, test.Fake.Toggles how often a context was toggled. As fcitx5 5.1
// it tells its group's layout and default (FullInputMethodGroupInfo);
// --fcitx5-5.0 answers only what 5.0 does (InputMethodGroupInfo, the items
// alone). A person who turns the tested program's input method on or off
// (from the tray) is --person-toggles=<method>@<n>, right after the n-th
// call of that method.
//
// Usage: fake_inputmethods fcitx5|ibus <current id> [<id>=<name>]...
//        [--unanswered=<method>@<n>]... [--late=<method>@<n>]...
//        [--focus-moves=<method>@<n>]...
//        [--person-toggles=<method>@<n>]... [--program=<name>]
//        [--other-active] [--fcitx5-5.0]
// It connects to DBUS_SESSION_BUS_ADDRESS and prints "ready" once it owns
// its name.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QStringList>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int LateAnswer = 200;

struct TMethod
{
    QString Id;
    QString Name;
};

// An item of fcitx5's group: its input method and layout.
struct TGroupItem
{
    QString Id;
};

// An entry of FullInputMethodGroupInfo.
struct TGroupEntry
{
    QString Id;
    QString Name;
};

} // namespace

Q_DECLARE_METATYPE(TMethod)
Q_DECLARE_METATYPE(TGroupItem)
Q_DECLARE_METATYPE(TGroupEntry)

namespace {

// fcitx5 lists its input methods as a(ssssssb): unique name, name, native
// name, icon, label, language, configurable.
QDBusArgument &operator<<(QDBusArgument &Argument, const TMethod &Method)
{
    Argument.beginStructure();
    Argument << Method.Id << Method.Name << Method.Name << QString() << QString() << QStringLiteral("zh_CN") << false;
    Argument.endStructure();
    return Argument;
}

const QDBusArgument &operator>>(const QDBusArgument &Argument, TMethod &Method)
{
    QString nativeName, icon, label, language;
    bool configurable = false;
    Argument.beginStructure();
    Argument >> Method.Id >> Method.Name >> nativeName >> icon >> label >> language >> configurable;
    Argument.endStructure();
    return Argument;
}

QDBusArgument &operator<<(QDBusArgument &Argument, const TGroupItem &Item)
{
    Argument.beginStructure();
    Argument << Item.Id << QString();
    Argument.endStructure();
    return Argument;
}

const QDBusArgument &operator>>(const QDBusArgument &Argument, TGroupItem &Item)
{
    QString layout;
    Argument.beginStructure();
    Argument >> Item.Id >> layout;
    Argument.endStructure();
    return Argument;
}

QDBusArgument &operator<<(QDBusArgument &Argument, const TGroupEntry &Entry)
{
    Argument.beginStructure();
    Argument << Entry.Id << Entry.Name << Entry.Name << QString() << QString() << QStringLiteral("zh_CN")
             << QStringLiteral("pinyin") << false << QString() << QVariantMap();
    Argument.endStructure();
    return Argument;
}

const QDBusArgument &operator>>(const QDBusArgument &Argument, TGroupEntry &Entry)
{
    QString nativeName, icon, label, language, addon, layout;
    bool configurable = false;
    QVariantMap properties;
    Argument.beginStructure();
    Argument >> Entry.Id >> Entry.Name >> nativeName >> icon >> label >> language >> addon >> configurable >> layout >>
        properties;
    Argument.endStructure();
    return Argument;
}

struct TContext
{
    QString Program;
    bool Active = false;
    bool Focused = false;
};

struct TOptions
{
    QStringList Unanswered;
    QStringList Late;
    QStringList FocusMoves;
    QStringList PersonToggles;
    QString Program = QStringLiteral("tst_inputmethods");
    bool OtherActive = false;
    bool Fcitx50 = false;
};

class TFake : public QDBusVirtualObject
{
public:
    TFake(bool IBus, QString Current, QList<TMethod> Methods, const TOptions &Options)
        : FIBus(IBus), FCurrent(std::move(Current)), FMethods(std::move(Methods)), FUnanswered(Options.Unanswered),
          FLate(Options.Late), FFocusMoves(Options.FocusMoves), FPersonToggles(Options.PersonToggles),
          FFcitx50(Options.Fcitx50), FContexts{{Options.Program, false, true},
                                               {QStringLiteral("keylog"), Options.OtherActive, false}}
    {}

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &Message, const QDBusConnection &Bus) override
    {
        const QString member = Message.member();
        const QString call = member + QLatin1Char('@') + QString::number(++FCallsOf[member]);
        // A busy daemon still does what it was asked, only too late.
        const bool handled = Answer(Message, Bus, !FUnanswered.contains(call), FLate.contains(call));
        if (FFocusMoves.contains(call))
            MoveFocus();
        if (FPersonToggles.contains(call))
            FContexts[0].Active = !FContexts[0].Active;
        return handled;
    }

private:
    bool Answer(const QDBusMessage &Message, const QDBusConnection &Bus, bool Reply, bool Late)
    {
        const QString member = Message.member();
        const QVariantList arguments = Message.arguments();
        TContext &focused = Focused();
        QVariantList reply;
        if (member == QLatin1String("Calls")) {
            reply << FCalls;
        } else if (member == QLatin1String("Contexts")) {
            reply << Contexts();
        } else if (member == QLatin1String("Toggles")) {
            reply << FToggles;
        } else if (member == QLatin1String("CurrentInputMethodGroup")) {
            reply << QStringLiteral("Default");
        } else if (member == QLatin1String("FullInputMethodGroupInfo") && !FFcitx50) {
            reply << QStringLiteral("Default") << FCurrent << QStringLiteral("us") << QVariantMap()
                  << QVariant::fromValue(FullGroupEntries());
        } else if (member == QLatin1String("InputMethodGroupInfo")) {
            reply << QStringLiteral("us") << QVariant::fromValue(GroupItems());
        } else if (member == QLatin1String("MoveFocus")) {
            MoveFocus();
        } else if (member == QLatin1String("DebugInfo")) {
            reply << DebugInfo();
        } else if (member == QLatin1String("CurrentInputMethod")) {
            reply << (focused.Active || FMethods.isEmpty() ? FCurrent : FMethods.constFirst().Id);
        } else if (member == QLatin1String("State")) {
            reply << (focused.Active ? 2 : 1);
        } else if (member == QLatin1String("Activate") || member == QLatin1String("Deactivate")) {
            focused.Active = member == QLatin1String("Activate");
        } else if (member == QLatin1String("Toggle")) {
            focused.Active = !focused.Active;
            ++FToggles;
        } else if (member == QLatin1String("AvailableInputMethods")) {
            reply << QVariant::fromValue(Fcitx5List());
        } else if (member == QLatin1String("SetCurrentIM") || member == QLatin1String("SetGlobalEngine")) {
            const QString id = arguments.value(0).toString();
            FCalls << member + QLatin1Char(' ') + id;
            // fcitx5: the layout deactivates the context, any other method
            // becomes the default and activates it.
            focused.Active = FMethods.isEmpty() || FMethods.constFirst().Id != id;
            if (focused.Active)
                FCurrent = id;
        } else if (member == QLatin1String("Get") && arguments.value(1) == QLatin1String("Engines")) {
            reply << QVariant::fromValue(QDBusVariant(QVariant::fromValue(IBusEngines())));
        } else if (member == QLatin1String("Get") && arguments.value(1) == QLatin1String("GlobalEngine")) {
            reply << QVariant::fromValue(QDBusVariant(QVariant::fromValue(IBusEngine({FCurrent, NameOf(FCurrent)}))));
        } else {
            return false;
        }
        if (Reply && Late)
            QTimer::singleShot(LateAnswer, [Bus, answer = Message.createReply(reply)] { Bus.send(answer); });
        else if (Reply)
            Bus.send(Message.createReply(reply));
        return true;
    }

    TContext &Focused() { return FContexts[FContexts[0].Focused ? 0 : 1]; }

    void MoveFocus()
    {
        FContexts[0].Focused = false;
        FContexts[1].Focused = true;
    }

    // As fcitx5 5.0 lists input contexts outside a focus group.
    QString DebugInfo() const
    {
        QString info = QStringLiteral("Input Context without group\n");
        for (const TContext &context : FContexts)
            info += QStringLiteral("  IC [00] program:%1 frontend:dbus focus:%2\n")
                        .arg(context.Program)
                        .arg(context.Focused ? 1 : 0);
        return info;
    }

    QStringList Contexts() const
    {
        QStringList contexts;
        for (const TContext &context : FContexts)
            contexts << context.Program + (context.Active ? QStringLiteral(" active") : QStringLiteral(" inactive"));
        return contexts << QStringLiteral("default ") + FCurrent;
    }

    QString NameOf(const QString &Id) const
    {
        for (const TMethod &method : FMethods)
            if (method.Id == Id)
                return method.Name;
        return {};
    }

    QList<TMethod> Fcitx5List() const { return FMethods; }

    // a(ss): each input method and its layout.
    QDBusArgument GroupItems() const
    {
        QDBusArgument list;
        list.beginArray(qMetaTypeId<TGroupItem>());
        for (const TMethod &method : FMethods)
            list << TGroupItem{method.Id};
        list.endArray();
        return list;
    }

    // a(sssssssbsa{sv}): each input method's unique name, name, native
    // name, icon, label, language, addon, configurable, layout, properties.
    QDBusArgument FullGroupEntries() const
    {
        QDBusArgument list;
        list.beginArray(qMetaTypeId<TGroupEntry>());
        for (const TMethod &method : FMethods)
            list << TGroupEntry{method.Id, method.Name};
        list.endArray();
        return list;
    }

    static QDBusArgument IBusEngine(const TMethod &Method)
    {
        QDBusArgument engine;
        engine.beginStructure();
        engine << QStringLiteral("IBusEngineDesc") << QVariantMap() << Method.Id << Method.Name
               << QStringLiteral("description") << QStringLiteral("zh_CN");
        engine.endStructure();
        return engine;
    }

    QDBusArgument IBusEngines() const
    {
        QDBusArgument engines;
        engines.beginArray(qMetaTypeId<QDBusVariant>());
        for (const TMethod &method : FMethods)
            engines << QDBusVariant(QVariant::fromValue(IBusEngine(method)));
        engines.endArray();
        return engines;
    }

    bool FIBus;
    QString FCurrent;
    QList<TMethod> FMethods;
    QStringList FUnanswered;
    QStringList FLate;
    QStringList FFocusMoves;
    QStringList FPersonToggles;
    bool FFcitx50;
    int FToggles = 0;
    QHash<QString, int> FCallsOf;
    TContext FContexts[2];
    QStringList FCalls;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    qDBusRegisterMetaType<TMethod>();
    qDBusRegisterMetaType<QList<TMethod>>();
    qDBusRegisterMetaType<TGroupItem>();
    qDBusRegisterMetaType<TGroupEntry>();
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: fake_inputmethods fcitx5|ibus <current id> [<id>=<name>]... "
                             "[--unanswered=<method>@<n>]... [--late=<method>@<n>]... [--focus-moves=<method>@<n>]... "
                             "[--program=<name>] [--other-active]\n");
        return 2;
    }
    const bool ibus = arguments[1] == QLatin1String("ibus");
    QList<TMethod> methods;
    TOptions options;
    for (const QString &argument : arguments.mid(3)) {
        const QString value = argument.section(QLatin1Char('='), 1);
        if (argument.startsWith(QLatin1String("--unanswered=")))
            options.Unanswered << value;
        else if (argument.startsWith(QLatin1String("--late=")))
            options.Late << value;
        else if (argument.startsWith(QLatin1String("--focus-moves=")))
            options.FocusMoves << value;
        else if (argument.startsWith(QLatin1String("--person-toggles=")))
            options.PersonToggles << value;
        else if (argument == QLatin1String("--fcitx5-5.0"))
            options.Fcitx50 = true;
        else if (argument.startsWith(QLatin1String("--program=")))
            options.Program = value;
        else if (argument == QLatin1String("--other-active"))
            options.OtherActive = true;
        else
            methods.append({argument.section(QLatin1Char('='), 0, 0), value});
    }

    TFake fake(ibus, arguments[2], methods, options);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString path = ibus ? QStringLiteral("/org/freedesktop/IBus") : QStringLiteral("/controller");
    const QString service = ibus ? QStringLiteral("org.freedesktop.IBus") : QStringLiteral("org.fcitx.Fcitx5");
    if (!bus.registerVirtualObject(path, &fake) || !bus.registerVirtualObject(QStringLiteral("/fake"), &fake) ||
        !bus.registerService(service)) {
        std::fprintf(stderr, "fake_inputmethods: cannot serve %s on the bus\n", qPrintable(service));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
