#include "vcl/qt/InputMethods.h"

#include "vcl/SysUtils.h"
#include "vcl/qt/DBusCalls.h"
#include "vcl/qt/Fcitx5.h"
#include "vcl/qt/KeyHold.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

namespace Vcl {
namespace {

// fcitx5 learns of the focus from Qt's plugin, in messages of its own; a
// switch sent before them would find another program's input context in
// focus. Keys typed meanwhile wait, so a switch looks again this often
// while its time lasts; a restore that cannot be made safely yet is asked
// again every FocusSettleTime, as many times as given.
constexpr int SwitchPoll = 20;
constexpr int SwitchTime = 3000;
constexpr int FocusSettleTime = 100;
constexpr int RestoreTries = 50;
constexpr int FinishTries = 5;

class TIBus : public TInputMethodFramework
{
public:
    static constexpr const char *Service = "org.freedesktop.IBus";

    explicit TIBus(const QDBusConnection &Bus) : FBus(Bus) {}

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
        const QDBusMessage reply = Property(QStringLiteral("GlobalEngine"));
        FStartup = Answered(reply) ? Describe(Unwrap(reply.arguments().constFirst())).Id : QString();
        return !FStartup.isEmpty();
    }

    QString Startup() const override { return FStartup; }

    // Not waited for here: the daemon answers once it has started the
    // engine's program, which takes longer than the focus should wait; the
    // keys wait for the answer instead (WhenSelected).
    TSelection Select(const QString &Id) override
    {
        FSelecting = std::make_unique<QDBusPendingCallWatcher>(FBus.asyncCall(SetGlobalEngine(Id)));
        return TSelection::Done;
    }

    void WhenSelected(std::function<void()> Then) override
    {
        if (!FSelecting || FSelecting->isFinished()) {
            Then();
            return;
        }
        QObject::connect(FSelecting.get(), &QDBusPendingCallWatcher::finished, FSelecting.get(),
                         [Then = std::move(Then)] { Then(); });
    }

    // Waited for: the start-up engine runs already, and the program may be
    // about to end. The engine is one for every program, which the daemon
    // gives each context as it takes the focus, and the calls arrive in
    // the order they were made: whichever program has the focus by then
    // ends on the start-up engine.
    bool Restore(bool) override
    {
        if (!FStartup.isEmpty())
            Call(FBus, SetGlobalEngine(FStartup));
        return true;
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
        return Call(FBus, MethodCall(QString::fromLatin1(Service), QStringLiteral("/org/freedesktop/IBus"),
                                     QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                     {QString::fromLatin1(Service), Name}));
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
    std::unique_ptr<QDBusPendingCallWatcher> FSelecting;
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
    return Call(Bus, MethodCall(QString::fromLatin1(Service), QStringLiteral("/org/freedesktop/IBus"),
                                QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")))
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
    if (Offers(Bus, Fcitx5Service))
        return MakeFcitx5(Bus, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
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

TInputMethodSwitch::~TInputMethodSwitch() = default;

void TInputMethodSwitch::Entered(const QString &Name, std::function<bool()> StillFocused,
                                 std::function<bool()> Composing)
{
    if (Name.isEmpty() || !FDoubleByte || !FFramework)
        return;
    ++FArrival;
    FFramework->Arrived();
    FSince.start();
    HoldKeys();
    if (!FFramework->PerInputContext()) {
        Switch(Name, StillFocused, Composing);
        return;
    }
    WhenSettled(SwitchPoll, StillFocused, [=, this] { Switch(Name, StillFocused, Composing); });
}

void TInputMethodSwitch::HoldKeys()
{
    if (!FHold)
        FHold = TKeyHold::Make();
    const unsigned arrival = FArrival;
    FHold->Hold(KeyHoldBound, [this, arrival] {
        // A key has waited long enough: the switch is given up, so that it
        // cannot land under keys typed after these.
        if (arrival == FArrival)
            ++FArrival;
        SwitchEnded();
    });
}

void TInputMethodSwitch::SwitchEnded()
{
    if (FHold)
        FHold->Release();
}

void TInputMethodSwitch::WhenSettled(int Delay, const std::function<bool()> &StillWanted, std::function<void()> Then)
{
    const unsigned arrival = FArrival;
    QTimer::singleShot(Delay, FTimers.get(), [=, this] {
        if (arrival == FArrival && StillWanted())
            Then();
    });
}

void TInputMethodSwitch::Again(const std::function<bool()> &StillFocused, std::function<void()> Try)
{
    // IBus's switch is tried once, at once: its engine is every program's.
    if (!FFramework->PerInputContext() || FSince.elapsed() >= SwitchTime) {
        SwitchEnded();
        return;
    }
    WhenSettled(SwitchPoll, StillFocused, std::move(Try));
}

void TInputMethodSwitch::Switch(const QString &Name, const std::function<bool()> &StillFocused,
                                const std::function<bool()> &Composing)
{
    if (!FStarted) {
        // What was current at start is only known once the framework
        // answers and has an input context in focus: a new program's may
        // not exist yet, and a busy daemon may answer too late.
        if (!FFramework->Remember()) {
            Again(StillFocused, [=, this] { Switch(Name, StillFocused, Composing); });
            return;
        }
        FStarted = true;
    }
    const QList<TInputMethod> available = FFramework->Available();
    if (available.isEmpty()) {
        SwitchEnded();
        return;
    }
    QString target = FFramework->Startup();
    for (const TInputMethod &method : available) {
        if (method.Name.compare(Name, Qt::CaseInsensitive) != 0)
            continue;
        if (method.Id == FFramework->Startup()) {
            SwitchEnded(); // the one that was active at start already
            return;
        }
        target = method.Id;
        break;
    }
    FSwitched = true;
    Apply(target, StillFocused, Composing);
}

void TInputMethodSwitch::Apply(const QString &Target, const std::function<bool()> &StillFocused,
                               const std::function<bool()> &Composing)
{
    // Never in the middle of what the input method is composing.
    if (Composing()) {
        SwitchEnded();
        return;
    }
    switch (FFramework->Select(Target)) {
    case TSelection::Done: {
        const unsigned arrival = FArrival;
        FFramework->WhenSelected([this, arrival] {
            if (arrival == FArrival)
                SwitchEnded();
        });
        return;
    }
    case TSelection::Dropped:
        SwitchEnded();
        return;
    case TSelection::Later:
        // Left(), which ends the switch, also counts as a new arrival.
        Again(StillFocused, [=, this] { Apply(Target, StillFocused, Composing); });
        return;
    }
}

void TInputMethodSwitch::Left(bool WindowLeft)
{
    ++FArrival; // a switch still waiting for this focus is not wanted now
    SwitchEnded();
    if (FSwitched)
        Restore(!WindowLeft, RestoreTries);
}

void TInputMethodSwitch::Restore(bool WindowActive, int TriesLeft)
{
    if (FFramework->Restore(WindowActive)) {
        FSwitched = false;
        return;
    }
    if (TriesLeft > 1)
        WhenSettled(
            FocusSettleTime, [this] { return FSwitched; }, [=, this] { Restore(WindowActive, TriesLeft - 1); });
}

void TInputMethodSwitch::Finish(bool WindowActive)
{
    ++FArrival;
    SwitchEnded();
    FHold.reset();
    for (int tries = FinishTries; FSwitched && tries > 0; --tries) {
        if (FFramework->Restore(WindowActive))
            FSwitched = false;
        else if (tries > 1)
            QThread::msleep(FocusSettleTime);
    }
}

namespace {

TInputMethodSwitch *TheSwitch = nullptr;

} // namespace

void RestoreInputMethod()
{
    if (TheSwitch)
        TheSwitch->Finish(QGuiApplication::focusWindow() != nullptr);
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
