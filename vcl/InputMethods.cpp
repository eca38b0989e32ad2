#include "vcl/InputMethods.h"

#include "vcl/SysUtils.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTimer>

namespace Vcl {
namespace {

// A framework that does not answer within this is treated as gone: the
// calls are made while the focus moves.
constexpr int CallTimeout = 500;
// fcitx5 learns of the focus from Qt's plugin, in messages of its own; a
// switch sent before them lands on the input context that had the focus
// before, another program's. So a switch waits this long, and is checked
// and made again up to this many times.
constexpr int FocusSettleTime = 100;
constexpr int SwitchTries = 10;

QDBusMessage MethodCall(const QString &Service, const QString &Path, const QString &Interface, const QString &Method,
                        const QVariantList &Arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, Method);
    call.setArguments(Arguments);
    return call;
}

QDBusMessage Call(const QDBusConnection &Bus, const QString &Service, const QString &Path, const QString &Interface,
                  const QString &Method, const QVariantList &Arguments = {})
{
    return Bus.call(MethodCall(Service, Path, Interface, Method, Arguments), QDBus::Block, CallTimeout);
}

bool Answered(const QDBusMessage &Reply)
{
    return Reply.type() == QDBusMessage::ReplyMessage && !Reply.arguments().isEmpty();
}

// fcitx5's controller. Its input methods form a group: the first is the
// keyboard layout, which an input context uses while inactive; an active
// context uses the group's default input method, which is shared by every
// program. SetCurrentIM makes a later method that default and activates the
// focused context, or, given the first, deactivates it.
class TFcitx5 : public TInputMethodFramework
{
public:
    static constexpr const char *Service = "org.fcitx.Fcitx5";

    explicit TFcitx5(const QDBusConnection &Bus) : FBus(Bus) {}

    QString Current() override
    {
        const QDBusMessage reply = Controller(QStringLiteral("CurrentInputMethod"));
        return Answered(reply) ? reply.arguments().constFirst().toString() : QString();
    }

    // a(ssssssb): unique name, name, native name, icon, label, language,
    // configurable.
    QList<TInputMethod> Available() override
    {
        QList<TInputMethod> methods;
        const QDBusMessage reply = Controller(QStringLiteral("AvailableInputMethods"));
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

    // The group's default method is only visible through an active context,
    // so an inactive one (this program's own) is activated for a moment.
    bool Remember() override
    {
        FStartup = Current();
        if (FStartup.isEmpty())
            return false;
        FStartupActive = State() == Active;
        if (FStartupActive) {
            FDefault = FStartup;
            return true;
        }
        Controller(QStringLiteral("Activate"));
        FDefault = Current();
        Controller(QStringLiteral("Deactivate"));
        // Still the keyboard: the daemon had not activated the context yet.
        return !FDefault.isEmpty() && FDefault != FStartup;
    }

    QString Startup() const override { return FStartup; }

    void Select(const QString &Id) override { Controller(QStringLiteral("SetCurrentIM"), {Id}); }

    void Restore(bool OtherProgram) override
    {
        if (OtherProgram) {
            // The shared default back, the other program's context as it was.
            if (FDefault.isEmpty())
                return;
            const bool wasActive = State() == Active;
            Select(FDefault);
            if (!wasActive)
                Controller(QStringLiteral("Deactivate"));
            return;
        }
        if (!FDefault.isEmpty())
            Select(FDefault);
        if (!FStartupActive)
            Select(FStartup);
    }

    bool PerInputContext() const override { return true; }

private:
    // State: 0 no input context, 1 inactive, 2 active.
    static constexpr int Active = 2;

    int State()
    {
        const QDBusMessage reply = Controller(QStringLiteral("State"));
        return Answered(reply) ? reply.arguments().constFirst().toInt() : 0;
    }

    QDBusMessage Controller(const QString &Method, const QVariantList &Arguments = {})
    {
        return Call(FBus, QString::fromLatin1(Service), QStringLiteral("/controller"),
                    QStringLiteral("org.fcitx.Fcitx.Controller1"), Method, Arguments);
    }

    QDBusConnection FBus;
    QString FStartup;
    QString FDefault;
    bool FStartupActive = false;
};

class TIBus : public TInputMethodFramework
{
public:
    static constexpr const char *Service = "org.freedesktop.IBus";

    explicit TIBus(const QDBusConnection &Bus) : FBus(Bus) {}

    QString Current() override
    {
        const QDBusMessage reply = Property(QStringLiteral("GlobalEngine"));
        return Answered(reply) ? Describe(Unwrap(reply.arguments().constFirst())).Id : QString();
    }

    QList<TInputMethod> Available() override
    {
        QList<TInputMethod> engines;
        const QDBusMessage reply = Property(QStringLiteral("Engines"));
        if (!Answered(reply))
            return engines;
        const QDBusArgument list = Unwrap(reply.arguments().constFirst()).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QDBusVariant engine;
            list >> engine;
            engines.append(Describe(engine.variant()));
        }
        list.endArray();
        return engines;
    }

    bool Remember() override
    {
        FStartup = Current();
        return !FStartup.isEmpty();
    }

    QString Startup() const override { return FStartup; }

    // Not waited for: the daemon answers once it has started the engine's
    // program, which takes longer than the focus should wait.
    void Select(const QString &Id) override { FBus.asyncCall(SetGlobalEngine(Id)); }

    // Waited for: the start-up engine runs already, and the program may be
    // about to end.
    void Restore(bool) override
    {
        if (!FStartup.isEmpty())
            FBus.call(SetGlobalEngine(FStartup), QDBus::Block, CallTimeout);
    }

    bool PerInputContext() const override { return false; }

private:
    static QDBusMessage SetGlobalEngine(const QString &Id)
    {
        return MethodCall(QString::fromLatin1(Service), QStringLiteral("/org/freedesktop/IBus"),
                          QString::fromLatin1(Service), QStringLiteral("SetGlobalEngine"), {Id});
    }

    QDBusMessage Property(const QString &Name)
    {
        return Call(FBus, QString::fromLatin1(Service), QStringLiteral("/org/freedesktop/IBus"),
                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                    {QString::fromLatin1(Service), Name});
    }

    // Properties come wrapped in a variant, and an engine's description in
    // another one.
    static QVariant Unwrap(QVariant Value)
    {
        while (Value.canConvert<QDBusVariant>())
            Value = Value.value<QDBusVariant>().variant();
        if (Value.canConvert<QDBusArgument>()) {
            const QDBusArgument argument = Value.value<QDBusArgument>();
            if (argument.currentType() == QDBusArgument::VariantType)
                return Unwrap(qdbus_cast<QDBusVariant>(argument).variant());
        }
        return Value;
    }

    // An IBusEngineDesc: type name, attachments, name, long name, then
    // fields that are not needed here.
    static TInputMethod Describe(const QVariant &Value)
    {
        TInputMethod engine;
        if (!Value.canConvert<QDBusArgument>())
            return engine;
        const QDBusArgument description = Value.value<QDBusArgument>();
        QString typeName;
        QVariantMap attachments;
        description.beginStructure();
        description >> typeName >> attachments >> engine.Id >> engine.Name;
        description.endStructure();
        return engine;
    }

    QDBusConnection FBus;
    QString FStartup;
};

bool Offers(const QDBusConnection &Bus, const char *Service)
{
    return Bus.isConnected() && Bus.interface() &&
           Bus.interface()->isServiceRegistered(QString::fromLatin1(Service)).value();
}

// Whether Service answers on Bus. IBus's own bus is the daemon itself, which
// does not answer the bus's questions about names.
bool Pings(const QDBusConnection &Bus, const char *Service)
{
    return Call(Bus, QString::fromLatin1(Service), QStringLiteral("/org/freedesktop/IBus"),
                QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"))
               .type() == QDBusMessage::ReplyMessage;
}

} // namespace

QString IBusAddress()
{
    QString address = qEnvironmentVariable("IBUS_ADDRESS");
    if (address.isEmpty()) {
        QString display = qEnvironmentVariable("DISPLAY", QStringLiteral(":0"));
        display = display.mid(display.indexOf(QLatin1Char(':')) + 1).section(QLatin1Char('.'), 0, 0);
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
        QFile file(config + QStringLiteral("/ibus/bus/") + QString::fromLatin1(QSysInfo::machineUniqueId()) +
                   QStringLiteral("-unix-") + display);
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &line : file.readAll().split('\n'))
                if (line.startsWith("IBUS_ADDRESS="))
                    address = QString::fromUtf8(line.mid(13));
    }
    return address;
}

namespace {

QDBusConnection IBusOwnBus()
{
    const QString address = IBusAddress();
    if (address.isEmpty())
        return QDBusConnection(QString());
    return QDBusConnection::connectToBus(address, QStringLiteral("vcl-ibus"));
}

} // namespace

std::unique_ptr<TInputMethodFramework> TInputMethodFramework::Find(const QDBusConnection &Bus)
{
    if (Offers(Bus, TFcitx5::Service))
        return std::make_unique<TFcitx5>(Bus);
    // IBus serves input methods on a bus of its own; the name it also holds
    // on the session bus may answer nothing of that.
    if (const QDBusConnection own = IBusOwnBus(); own.isConnected() && Pings(own, TIBus::Service))
        return std::make_unique<TIBus>(own);
    if (Offers(Bus, TIBus::Service)) {
        auto ibus = std::make_unique<TIBus>(Bus);
        if (!ibus->Available().isEmpty())
            return ibus;
    }
    return nullptr;
}

TInputMethodSwitch::TInputMethodSwitch(bool DoubleByteCodePage, std::unique_ptr<TInputMethodFramework> Framework)
    : FDoubleByte(DoubleByteCodePage), FFramework(std::move(Framework))
{}

void TInputMethodSwitch::Entered(const QString &Name, std::function<bool()> StillFocused)
{
    if (Name.isEmpty() || !FDoubleByte || !FFramework)
        return;
    ++FArrival;
    if (!FFramework->PerInputContext()) {
        Switch(Name, StillFocused, 1);
        return;
    }
    WhenSettled(StillFocused, [=, this] { Switch(Name, StillFocused, SwitchTries); });
}

void TInputMethodSwitch::WhenSettled(const std::function<bool()> &StillFocused, std::function<void()> Then)
{
    const unsigned arrival = FArrival;
    QTimer::singleShot(FocusSettleTime, QCoreApplication::instance(), [=, this] {
        if (arrival == FArrival && StillFocused())
            Then();
    });
}

void TInputMethodSwitch::Switch(const QString &Name, const std::function<bool()> &StillFocused, int TriesLeft)
{
    if (!FStarted) {
        // What was current at start is only known once the framework
        // answers and has an input context in focus: a new program's may
        // not exist yet, and a busy daemon may answer too late.
        if (!FFramework->Remember()) {
            if (TriesLeft > 1)
                WhenSettled(StillFocused, [=, this] { Switch(Name, StillFocused, TriesLeft - 1); });
            return;
        }
        FStarted = true;
    }
    const QList<TInputMethod> available = FFramework->Available();
    if (available.isEmpty())
        return;
    QString target = FFramework->Startup();
    for (const TInputMethod &method : available) {
        if (method.Name.compare(Name, Qt::CaseInsensitive) != 0)
            continue;
        if (method.Id == FFramework->Startup())
            return; // the one that was active at start already
        target = method.Id;
        break;
    }
    FSwitched = true;
    Apply(target, StillFocused, FFramework->PerInputContext() ? SwitchTries : 1);
}

void TInputMethodSwitch::Apply(const QString &Target, const std::function<bool()> &StillFocused, int TriesLeft)
{
    FFramework->Select(Target);
    if (TriesLeft <= 1 || FFramework->Current() == Target)
        return;
    // Left(), which ends the switch, also counts as a new arrival.
    WhenSettled(StillFocused, [=, this] { Apply(Target, StillFocused, TriesLeft - 1); });
}

void TInputMethodSwitch::Left(bool WindowLeft)
{
    ++FArrival; // a switch still waiting for this focus is not wanted now
    if (!FSwitched)
        return;
    FSwitched = false;
    FFramework->Restore(WindowLeft);
}

namespace {

TInputMethodSwitch *TheSwitch = nullptr;

} // namespace

void RestoreInputMethod()
{
    if (TheSwitch)
        TheSwitch->Left(true);
}

TInputMethodSwitch &InputMethodSwitch()
{
    static TInputMethodSwitch instance = [] {
        const bool doubleByte = AnsiCodePageIsDoubleByte();
        return TInputMethodSwitch(doubleByte,
                                  doubleByte ? TInputMethodFramework::Find(QDBusConnection::sessionBus()) : nullptr);
    }();
    TheSwitch = &instance;
    return instance;
}

} // namespace Vcl
