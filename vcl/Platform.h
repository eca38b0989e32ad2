#pragma once

// What the library asks of the window system beyond Qt's own interface.
// Library-internal.

class QString;
class QWidget;

namespace Vcl {

// Which of Qt's platforms a program starts on, and what to tell the user.
struct TPlatformChoice
{
    const char *Platform = nullptr; // for QT_QPA_PLATFORM; null: Qt's own choice
    const char *Note = nullptr;     // one line for standard error, or null
};

// A Wayland client cannot place its own window or centre its message box,
// so in a Wayland session with XWayland the programs run on X11; without
// XWayland they run natively and say what that loses. A platform the user
// chose stands.
TPlatformChoice ChoosePlatform(bool QtPlatformSet, bool WaylandDisplay, bool X11Display);

// Sets the name that the desktop shows for the window's taskbar entry, on
// X11 both WM_ICON_NAME and _NET_WM_ICON_NAME; the window's title stays.
void SetIconName(QWidget *Window, const QString &Name);

} // namespace Vcl
