#include "vcl/qt/InputMethodWatch.h"

#include "vcl/qt/InputMethods.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <memory>

namespace Vcl {
namespace {

// How often the daemon is asked whether it is there, and how long it may
// take to say so.
constexpr int WatchInterval = 250;
constexpr int AnswerTimeout = 500;

std::atomic<bool> Stalled{false};

// The daemon to watch: its service and an object of it, and its bus (the
// session bus, or IBus's own).
struct TDaemon
{
    QString Service;
    QString Path;
    QString Address; // empty: the session bus
};

// Lives in the watch thread: pings the daemon, and sets Stalled while it
// does not answer.
class TWatch : public QObject
{
public:
    explicit TWatch(const TDaemon &Daemon)
        : FDaemon(Daemon),
          FBus(Daemon.Address.isEmpty()
                   ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vcl-watch"))
                   : QDBusConnection::connectToBus(Daemon.Address, QStringLiteral("vcl-watch")))
    {}

    void Start()
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &TWatch::Ping);
        timer->start(WatchInterval);
    }

private:
    void Ping()
    {
        if (FPending)
            return;
        FPending = true;
        QDBusMessage ping = QDBusMessage::createMethodCall(
            FDaemon.Service, FDaemon.Path, QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        auto *watcher = new QDBusPendingCallWatcher(FBus.asyncCall(ping, AnswerTimeout), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *Call) {
            FPending = false;
            Report(Call->isError());
            Call->deleteLater();
        });
    }

    void Report(bool Silent)
    {
        if (Stalled.exchange(Silent) == Silent)
            return;
        // The GUI thread follows as soon as it is free.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { FollowInputMethodWatch(); }, Qt::QueuedConnection);
    }

    TDaemon FDaemon;
    QDBusConnection FBus;
    bool FPending = false;
};

class TWatchThread : public QThread
{
public:
    explicit TWatchThread(TDaemon Daemon) : FDaemon(std::move(Daemon)) {}

protected:
    void run() override
    {
        TWatch watch(FDaemon);
        watch.Start();
        exec();
    }

private:
    TDaemon FDaemon;
};

std::unique_ptr<TWatchThread> &WatchThread()
{
    static std::unique_ptr<TWatchThread> thread;
    return thread;
}

// Sends the keys that reach a popup window of the toolkit's own that is
// not a widget's (an input method's) on to the window with the focus, or
// the one the popup stands over.
class TPopupKeys : public QObject
{
protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress && Event->type() != QEvent::KeyRelease)
            return false;
        auto *popup = qobject_cast<QWindow *>(Watched);
        if (!popup || popup->type() != Qt::Popup || popup->inherits("QWidgetWindow"))
            return false;
        QWindow *target = QGuiApplication::focusWindow();
        if (!target || target == popup)
            target = popup->transientParent();
        if (!target || target == popup)
            return false;
        QCoreApplication::sendEvent(target, Event);
        return true;
    }
};

} // namespace

void PrepareInputMethodFrontend()
{
    if (!qEnvironmentVariableIsSet("FCITX_QT_USE_SYNC"))
        qputenv("FCITX_QT_USE_SYNC", "1");
    if (!qEnvironmentVariableIsSet("IBUS_ENABLE_SYNC_MODE"))
        qputenv("IBUS_ENABLE_SYNC_MODE", "1");
}

void StartInputMethodWatch()
{
    if (WatchThread())
        return;
    const QString module = qEnvironmentVariable("QT_IM_MODULE");
    TDaemon daemon;
    if (module.startsWith(QLatin1String("fcitx")) && qEnvironmentVariable("FCITX_QT_USE_SYNC") == QLatin1String("1")) {
        daemon = {QStringLiteral("org.fcitx.Fcitx5"), QStringLiteral("/controller"), {}};
    } else if (module == QLatin1String("ibus")) {
        // IBus without an address has no daemon to watch.
        if (const QString address = IBusAddress(); !address.isEmpty())
            daemon = {QStringLiteral("org.freedesktop.IBus"), QStringLiteral("/org/freedesktop/IBus"), address};
    }
    if (daemon.Service.isEmpty())
        return;
    WatchThread() = std::make_unique<TWatchThread>(daemon);
    WatchThread()->start();
    // The thread ends before the toolkit does.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        WatchThread()->quit();
        WatchThread()->wait();
        WatchThread().reset();
    });
}

bool InputMethodStalled()
{
    return Stalled.load();
}

void KeepKeysFromInputMethodPopups()
{
    static QPointer<TPopupKeys> filter;
    if (filter || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    filter = new TPopupKeys;
    filter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

void FollowInputMethodWatch()
{
    static bool followed = false;
    const bool stalled = Stalled.load();
    if (stalled == followed || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    followed = stalled;
    QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

} // namespace Vcl
