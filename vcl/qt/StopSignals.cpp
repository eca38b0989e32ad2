#include "vcl/qt/StopSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int StopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler only writes the signal's number here; the event loop reads it.
int SignalPipe[2] = {-1, -1};
int Caught = 0;

extern "C" void OnStopSignal(int Signal)
{
    const int savedErrno = errno;
    const char number = static_cast<char>(Signal);
    // A full pipe already wakes the event loop, so a lost byte loses nothing.
    [[maybe_unused]] const ssize_t written = write(SignalPipe[1], &number, 1);
    errno = savedErrno;
}

void EndEventLoop()
{
    char number = 0;
    if (read(SignalPipe[0], &number, 1) == 1 && Caught == 0) {
        Caught = number;
        // exit, not quit: a message box's loop ends too, and no window can
        // refuse.
        QCoreApplication::exit(0);
    }
}

bool OpenSignalPipe()
{
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) == 0)
        return true;
    std::fprintf(stderr, "%s: cannot catch stop signals, so a stop by kill leaves the input method as it is: %s\n",
                 qPrintable(QCoreApplication::applicationName()), std::strerror(errno));
    return false;
}

} // namespace

namespace Vcl {

void CatchStopSignals()
{
    if (SignalPipe[0] >= 0 || !QCoreApplication::instance() || !OpenSignalPipe())
        return;
    auto *notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { EndEventLoop(); });
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : StopSignals) {
        struct sigaction before = {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

int CaughtStopSignal()
{
    return Caught;
}

void RaiseStopSignal(int Signal)
{
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
    _exit(128 + Signal);
}

} // namespace Vcl
