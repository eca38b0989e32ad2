#include "vcl/InputMethods.h"

#include "vcl/SysUtils.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QSysInfo>

namespace Vcl {
namespace {

// A framework that does not answer within this is treated as gone: the
// calls are made while the focus moves.
constexpr int CallTimeout = 500;

QDBusMessage Call(const QDBusConnection &Bus, const QString &Service, const QString &Path, const QString &Interface,
                  const QString &Method, const QVariantList &Arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, Method);
    call.setArguments(Arguments);
    return Bus.call(call, QDBus::Block, CallTimeout);
}

bool Answered(const QDBusMessage &Reply)
{
    return Reply.type() == QDBusMessage::ReplyMessage && !Reply.arguments().isEmpty();
}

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

    void Select(const QString &Id) override { Controller(QStringLiteral("SetCurrentIM"), {Id}); }

private:
    QDBusMessage Controller(const QString &Method, const QVariantList &Arguments = {})
    {
        return Call(FBus, QString::fromLatin1(Service), QStringLiteral("/controller"),
                    QStringLiteral("org.fcitx.Fcitx.Controller1"), Method, Arguments);
    }

    QDBusConnection FBus;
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

    void Select(const QString &Id) override
    {
        Call(FBus, QString::fromLatin1(Service), QStringLiteral("/org/freedesktop/IBus"), QString::fromLatin1(Service),
             QStringLiteral("SetGlobalEngine"), {Id});
    }

private:
    QDBusMessage Property(const QString &Name)
    {
        return Call(FBus, QString::fromLatin1(Service), QStringLiteral("/org/freedesktop/IBus"),
                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                    {QString::fromLatin1(Service), Name});
    }

    static QVariant Unwrap(const QVariant &Value)
    {
        return Value.canConvert<QDBusVariant>() ? Value.value<QDBusVariant>().variant() : Value;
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
};

bool Offers(const QDBusConnection &Bus, const char *Service)
{
    return Bus.isConnected() && Bus.interface() &&
           Bus.interface()->isServiceRegistered(QString::fromLatin1(Service)).value();
}

// IBus's own bus: the address in IBUS_ADDRESS, or in the file the daemon
// writes for this machine and display.
QDBusConnection IBusOwnBus()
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
    if (address.isEmpty())
        return QDBusConnection(QString());
    return QDBusConnection::connectToBus(address, QStringLiteral("vcl-ibus"));
}

} // namespace

std::unique_ptr<TInputMethodFramework> TInputMethodFramework::Find(const QDBusConnection &Bus)
{
    if (Offers(Bus, TFcitx5::Service))
        return std::make_unique<TFcitx5>(Bus);
    if (Offers(Bus, TIBus::Service))
        return std::make_unique<TIBus>(Bus);
    if (const QDBusConnection own = IBusOwnBus(); Offers(own, TIBus::Service))
        return std::make_unique<TIBus>(own);
    return nullptr;
}

TInputMethodSwitch::TInputMethodSwitch(bool DoubleByteCodePage, std::unique_ptr<TInputMethodFramework> Framework)
    : FDoubleByte(DoubleByteCodePage), FFramework(std::move(Framework))
{}

bool TInputMethodSwitch::Start()
{
    if (!FStarted && FDoubleByte && FFramework) {
        FStartup = FFramework->Current();
        FStarted = true;
    }
    return FStarted;
}

void TInputMethodSwitch::Entered(const QString &Name)
{
    if (Name.isEmpty() || !Start())
        return;
    const QList<TInputMethod> available = FFramework->Available();
    if (available.isEmpty())
        return;
    QString target = FStartup;
    for (const TInputMethod &method : available) {
        if (method.Name.compare(Name, Qt::CaseInsensitive) != 0)
            continue;
        if (method.Id == FStartup)
            return; // the one that was active at start already
        target = method.Id;
        break;
    }
    FFramework->Select(target);
    FSwitched = true;
}

void TInputMethodSwitch::Left()
{
    if (!FSwitched)
        return;
    FSwitched = false;
    FFramework->Select(FStartup);
}

TInputMethodSwitch &InputMethodSwitch()
{
    static TInputMethodSwitch instance = [] {
        const bool doubleByte = AnsiCodePageIsDoubleByte();
        return TInputMethodSwitch(doubleByte,
                                  doubleByte ? TInputMethodFramework::Find(QDBusConnection::sessionBus()) : nullptr);
    }();
    return instance;
}

} // namespace Vcl
