#include "vcl/qt/KeyHold.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <unordered_set>
#include <vector>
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
//
// Here the input method's frontend has seen each key before the hold, and
// it can take a press and give it back later, through the window system's
// queue (fcitx5 5.0 gives back a key that came while it had something of
// its own to send, to keep it behind that), behind keys it let through
// after it: the press's release then comes first, without its press. Such
// a release, and every key after it, waits until the events already posted
// to the program have been handled and the window system's queue has come
// round, since the frontend heard of the press before it answered for the
// release; a press given back meanwhile goes back to its place, before its
// release.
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
        const auto *key = static_cast<const QKeyEvent *>(Event);
        if (Receiver->inherits("QWidgetWindow")) {
            Typed(*key);
            return false;
        }
        if (FPosted.erase(Event) > 0) {
            if (FPosted.empty())
                AllBack();
            return false; // one of ours, handed on
        }
        const bool orphan = Event == FOrphan;
        const bool givenBack = Event == FGivenBack;
        FOrphan = FGivenBack = nullptr; // the window's event ends here
        if (!Receiver->isWidgetType() || (!Stopped() && !orphan && FWaiting.empty() && FPosted.empty()))
            return false;
        if (givenBack && PutBack(Receiver, *key))
            return true;
        if (orphan)
            Await(key->key());
        FWaiting.push_back({Receiver, std::unique_ptr<QEvent>(Event->clone())});
        Waits();
        return true;
    }

protected:
    void HandOn() override
    {
        if (!FPosted.empty() || !FAwaited.empty())
            return; // those on their way, and presses that may be given back, come first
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

    // A release whose press has not come, waiting at At in FWaiting.
    struct TAwaited
    {
        int Key;
        size_t At;
    };

    bool Stopped() const { return Holding() || !FAwaited.empty(); }

    // The release of Key that waits for its press, or the end.
    std::vector<TAwaited>::iterator AwaitedRelease(int Key)
    {
        return std::find_if(FAwaited.begin(), FAwaited.end(),
                            [Key](const TAwaited &Release) { return Release.Key == Key; });
    }

    // A key as the window system brings it to a window, before the window
    // hands it to a widget.
    void Typed(const QKeyEvent &Key)
    {
        FOrphan = FGivenBack = nullptr;
        if (Key.type() == QEvent::KeyPress) {
            if (AwaitedRelease(Key.key()) != FAwaited.end())
                FGivenBack = &Key;
            else
                FDown.insert(Key.key());
        } else if (FDown.erase(Key.key()) == 0) {
            FOrphan = &Key;
        }
    }

    // The release of Key, whose press has not come, waits now; so do the
    // keys after it, until the event loop has come round.
    void Await(int Key)
    {
        FAwaited.push_back({Key, FWaiting.size()});
        AwaitTurns(++FAwaiting, AwaitedTurns);
    }

    // Posted events are handled in order, each turn of the loop taking
    // those posted before it began, and the window system's queue is
    // emptied between two turns.
    static constexpr int AwaitedTurns = 3;

    void AwaitTurns(unsigned Awaiting, int Turns)
    {
        QMetaObject::invokeMethod(
            this,
            [this, Awaiting, Turns] {
                if (Awaiting != FAwaiting)
                    return; // a later release waits for turns of its own
                if (Turns > 1) {
                    AwaitTurns(Awaiting, Turns - 1);
                    return;
                }
                FAwaited.clear(); // the input method kept those presses
                if (!Holding())
                    HandOn();
            },
            Qt::QueuedConnection);
    }

    // A press given back goes before the release that waits for it.
    bool PutBack(QObject *Receiver, const QKeyEvent &Press)
    {
        const auto release = AwaitedRelease(Press.key());
        if (release == FAwaited.end())
            return false;
        const size_t at = release->At;
        FWaiting.insert(FWaiting.begin() + std::ptrdiff_t(at), {Receiver, std::unique_ptr<QEvent>(Press.clone())});
        FAwaited.erase(release);
        for (TAwaited &later : FAwaited)
            if (later.At >= at)
                ++later.At;
        if (FAwaited.empty() && !Holding())
            HandOn();
        return true;
    }

    std::deque<TWaiting> FWaiting;
    std::unordered_set<const QEvent *> FPosted;
    // The keys pressed in the program's windows and not yet released.
    std::unordered_set<int> FDown;
    std::vector<TAwaited> FAwaited;
    unsigned FAwaiting = 0;
    // The window's event on its way to a widget: a release without its
    // press, or a press such a release waits for.
    const QEvent *FOrphan = nullptr;
    const QEvent *FGivenBack = nullptr;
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
