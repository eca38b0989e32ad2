#pragma once

// What the library asks of the window system beyond Qt's own interface.
// Library-internal.

#include <string>

class QString;
class QWidget;

namespace Vcl {

// What the session offers, found out before Qt starts: Qt aborts the
// program when the platform it is given cannot be used, so the library
// chooses one that can, or says what is missing.
struct TSession
{
    std::string Forced;     // QT_QPA_PLATFORM, as the user set it
    std::string X11Display; // DISPLAY
    bool X11Answers = false;
    std::string WaylandDisplay; // WAYLAND_DISPLAY
    std::string WaylandSocket;  // where its compositor listens
    bool WaylandAnswers = false;
    bool XcbPlugin = false;
    bool WaylandPlugin = false;
    std::string Desktop; // XDG_CURRENT_DESKTOP: the desktops' names, ':' between them
    int QtVersion = 0;   // the Qt the program runs on, as major * 100 + minor (608 for 6.8)
};

// Looks at this process's environment, the display servers and Qt's
// platform plugins.
TSession ProbeSession();

// Which of Qt's platforms a program starts on, what to tell the user, or,
// when no platform can be used, why not.
struct TPlatformChoice
{
    std::string Platform; // for QT_QPA_PLATFORM; empty: leave it as it is
    std::string Note;     // one line for standard error, or empty
    std::string Error;    // one line for standard error: no window can open
};

// A Wayland client cannot place its own window or centre its message box,
// so in a Wayland session with XWayland the programs run on X11; without
// it they run natively and say what that loses. Under GNOME Shell and KDE
// Plasma they run natively all the same: there XWayland loses the keys
// typed as a window takes the focus (the compositor hands XWayland's
// surface the keyboard a moment after the X focus, and XWayland makes the
// keys held at that hand-over into state, never into presses), which a
// reader types whenever a message opens or closes. Under GNOME Shell that
// takes Qt 6.8 or later: Qt 6.4's Wayland client crashed in its event
// thread there in the device tests, and cannot say the box is a modal
// dialog, so with an older Qt they stay on XWayland, which lost nothing
// under GNOME Shell 43; under KWin 5.27 Qt 6.4's client lost nothing.
// Whichever is chosen must answer, and its plugin be installed; else the
// other one, else an error. A platform the user chose stands, if it can
// start.
TPlatformChoice ChoosePlatform(const TSession &Session);

// Keeps off standard error what Qt says about itself rather than to the
// user: Qt 6.8's Wayland plugin, on an output of fractional scale, finds
// its own device pixel ratio stale as each window first paints ("The
// cached device pixel ratio value was stale on window update. Please file
// a QTBUG..."), in a plain Qt program as in ours, and draws correctly. Every
// other message goes where it went.
void HushQtSelfChecks();

// openbox, started with the session, can read a program's MapRequest while
// it starts up and then wait for its next event before it handles it: the
// window stays unmapped until a key is pressed, and that key is lost. A
// shown window that no window manager has taken a moment later asks again
// (X11 only); the second request wakes it, and it handles both. One that
// openbox took as it started is not given the focus: it asks for it while
// the window manager names no window active.
void MapAgainWhileUnmanaged(QWidget *Window);

// Sets the name that the desktop shows for the window's taskbar entry, on
// X11 both WM_ICON_NAME and _NET_WM_ICON_NAME; the window's title stays.
void SetIconName(QWidget *Window, const QString &Name);

} // namespace Vcl
