#include "vcl/qt/KeyHold.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <deque>
#include <unordered_set>
#include <xcb/xcb.h>

namespace Vcl {
namespace {

// What the hold for either platform shares: the bound on the first key's
// wait, and the keys handed on, which are on their way back through the
// hold's filter: keys that come meanwhile wait behind them.
class TBoundedHold : public TKeyHold
{
public:
    TBoundedHold()
    {
        FBound.setSingleShot(true);
        QObject::connect(&FBound, &QTimer::timeout, [this] {
            // Expired may release, which stops the timer; a copy lives on.
            if (const std::function<void()> expired = FExpired)
                expired();
        });
        FOnTheWay.setSingleShot(true);
        // A window that went meanwhile takes its keys with it: the others
        // go on.
        QObject::connect(&FOnTheWay, &QTimer::timeout, [this] {
            ForgetOnTheWay();
            if (!Holding())
                HandOn();
        });
    }

    void Hold(int Bound, std::function<void()> Expired) override
    {
        FHolding = true;
        FBoundTime = Bound;
        FExpired = std::move(Expired);
        if (Waiting() > 0 && !FBound.isActive())
            FBound.start(FBoundTime);
    }

    void Release() override
    {
        FHolding = false;
        FBound.stop();
        FExpired = nullptr;
        if (Waiting() > 0)
            Note(Waiting(), FFirstWaits.elapsed());
        HandOn();
    }

    bool Holding() const override { return FHolding; }

protected:
    // A key now waits: the first one starts the clock.
    void Waits()
    {
        if (Waiting() == 1)
            FFirstWaits.start();
        if (FHolding && !FBound.isActive())
            FBound.start(FBoundTime);
    }

    // The keys that wait go on, in order.
    virtual void HandOn() = 0;

    // Keys were handed on: they are on their way.
    void HandedOn() { FOnTheWay.start(1000); }
    // The last of those on their way came back: the keys that waited
    // behind them go on, unless the hold holds them.
    void AllBack()
    {
        FOnTheWay.stop();
        if (!Holding())
            HandOn();
    }
    // Those on their way are given up.
    virtual void ForgetOnTheWay() = 0;

private:
    // VCL_KEY_HOLD_LOG names a file that is told how many keys waited, and
    // how long the first of them did, each time they go on: the tests
    // measure the wait with it.
    static void Note(int Keys, qint64 Milliseconds)
    {
        static const QByteArray log = qgetenv("VCL_KEY_HOLD_LOG");
        if (log.isEmpty())
            return;
        if (FILE *file = std::fopen(log.constData(), "a")) {
            std::fprintf(file, "%d keys waited %lld ms\n", Keys, static_cast<long long>(Milliseconds));
            std::fclose(file);
        }
    }

    bool FHolding = false;
    int FBoundTime = 0;
    QElapsedTimer FFirstWaits;
    std::function<void()> FExpired;
    QTimer FBound;
    QTimer FOnTheWay;
};

// X11: the key events as the X server sends them, held before Qt's X11
// plugin reads them and gives them to the input method. They go back
// through the server (SendEvent to the window they came to), so that Qt
// reads them as typed keys again; each comes back marked as sent, and
// passes. Keys typed while they are on their way wait behind them.
class TX11Hold : public TBoundedHold, public QAbstractNativeEventFilter
{
public:
    explicit TX11Hold(xcb_connection_t *Connection) : FConnection(Connection)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~TX11Hold() override
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }

    int Waiting() const override { return int(FWaiting.size() + FSent.size()); }

    bool nativeEventFilter(const QByteArray &Type, void *Message, qintptr *) override
    {
        if (Type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(Message);
        const uint8_t kind = event->response_type & 0x7F;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
        if ((event->response_type & 0x80) != 0 && !FSent.empty() && Same(*key, FSent.front())) {
            FSent.pop_front();
            if (FSent.empty())
                AllBack();
            return false; // one of ours, back: Qt takes it as typed
        }
        if (!Holding() && FWaiting.empty() && FSent.empty())
            return false;
        FWaiting.push_back(*key);
        Waits();
        return true;
    }

protected:
    void HandOn() override
    {
        if (!FSent.empty() || FWaiting.empty())
            return; // those on their way come back first
        while (!FWaiting.empty()) {
            xcb_key_press_event_t key = FWaiting.front();
            FWaiting.pop_front();
            key.response_type &= 0x7F;
            const uint32_t mask =
                key.response_type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
            char bytes[32];
            static_assert(sizeof(key) == sizeof(bytes), "an X event is 32 bytes");
            std::memcpy(bytes, &key, sizeof(bytes));
            xcb_send_event(FConnection, 0, key.event, mask, bytes);
            FSent.push_back(key);
        }
        xcb_flush(FConnection);
        HandedOn();
    }

    void ForgetOnTheWay() override { FSent.clear(); }

private:
    static bool Same(const xcb_key_press_event_t &A, const xcb_key_press_event_t &B)
    {
        return (A.response_type & 0x7F) == (B.response_type & 0x7F) && A.detail == B.detail && A.time == B.time &&
               A.event == B.event && A.state == B.state;
    }

    xcb_connection_t *FConnection;
    std::deque<xcb_key_press_event_t> FWaiting;
    std::deque<xcb_key_press_event_t> FSent;
};

// Elsewhere: Qt's key events, held before any widget sees them, and
// posted to the same widgets again in order. The window system's keys that
// come while those are on their way wait behind them: a posted event can
// be overtaken by one the window system had queued already.
class TEventHold : public TBoundedHold, public QObject
{
public:
    TEventHold() { QCoreApplication::instance()->installEventFilter(this); }

    ~TEventHold() override
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeEventFilter(this);
    }

    int Waiting() const override { return int(FWaiting.size() + FPosted.size()); }

    bool eventFilter(QObject *Receiver, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress && Event->type() != QEvent::KeyRelease)
            return false;
        if (FPosted.erase(Event) > 0) {
            if (FPosted.empty())
                AllBack();
            return false; // one of ours, handed on
        }
        if (!Receiver->isWidgetType() || (!Holding() && FWaiting.empty() && FPosted.empty()))
            return false;
        FWaiting.push_back({Receiver, std::unique_ptr<QEvent>(Event->clone())});
        Waits();
        return true;
    }

protected:
    void HandOn() override
    {
        if (!FPosted.empty())
            return; // those on their way come first
        while (!FWaiting.empty()) {
            TWaiting waiting = std::move(FWaiting.front());
            FWaiting.pop_front();
            if (!waiting.Receiver)
                continue;
            QEvent *event = waiting.Event.release();
            FPosted.insert(event);
            QCoreApplication::postEvent(waiting.Receiver, event);
        }
        if (!FPosted.empty())
            HandedOn();
    }

    void ForgetOnTheWay() override { FPosted.clear(); }

private:
    struct TWaiting
    {
        QPointer<QObject> Receiver;
        std::unique_ptr<QEvent> Event;
    };

    std::deque<TWaiting> FWaiting;
    std::unordered_set<const QEvent *> FPosted;
};

} // namespace

std::unique_ptr<TKeyHold> TKeyHold::Make()
{
    if (const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t *connection = x11->connection())
            return std::make_unique<TX11Hold>(connection);
    return std::make_unique<TEventHold>();
}

} // namespace Vcl
