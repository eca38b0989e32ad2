#pragma once

// A private D-Bus daemon for a test, and a stand-in input-method framework
// (fake_inputmethods) served on it.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStringList>

class TPrivateBus
{
public:
    TPrivateBus()
    {
        FDaemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (FDaemon.waitForReadyRead(10000))
            Address = QString::fromUtf8(FDaemon.readLine()).trimmed();
        static int count = 0;
        FName = QStringLiteral("test-bus-%1").arg(++count);
    }

    ~TPrivateBus()
    {
        QDBusConnection::disconnectFromBus(FName);
        FFake.kill();
        FFake.waitForFinished();
        FDaemon.kill();
        FDaemon.waitForFinished();
    }

    bool Serve(const QStringList &Arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), Address);
        FFake.setProcessEnvironment(environment);
        FFake.start(QStringLiteral(FAKE_INPUTMETHODS), Arguments);
        return FFake.waitForReadyRead(10000) && FFake.readLine().trimmed() == "ready";
    }

    QDBusConnection Bus() const { return QDBusConnection::connectToBus(Address, FName); }

    // The switches the stand-in was asked to make.
    QStringList Calls() const { return FakeCall(QStringLiteral("Calls")).arguments().value(0).toStringList(); }

    // fcitx5's stand-in: each program's input context, "<program>
    // active|inactive", then "default <id>".
    QStringList Contexts() const { return FakeCall(QStringLiteral("Contexts")).arguments().value(0).toStringList(); }

    // fcitx5's stand-in: how often an input context was toggled.
    int Toggles() const { return FakeCall(QStringLiteral("Toggles")).arguments().value(0).toInt(); }

    // fcitx5's stand-in: the other program's input context takes the focus.
    void MoveFocus() const { FakeCall(QStringLiteral("MoveFocus")); }

    QString Address;

private:
    QDBusMessage FakeCall(const QString &Method) const
    {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            FFake.arguments().value(0) == QLatin1String("ibus") ? QStringLiteral("org.freedesktop.IBus")
                                                                : QStringLiteral("org.fcitx.Fcitx5"),
            QStringLiteral("/fake"), QStringLiteral("test.Fake"), Method);
        return Bus().call(call, QDBus::Block, 5000);
    }

    QProcess FDaemon;
    QProcess FFake;
    QString FName;
};
