#pragma once

// What the library asks of the window system beyond Qt's own interface.
// Library-internal.

class QString;
class QWidget;

namespace Vcl {

// Sets the name that the desktop shows for the window's taskbar entry, on
// X11 both WM_ICON_NAME and _NET_WM_ICON_NAME; the window's title stays.
void SetIconName(QWidget *Window, const QString &Name);

} // namespace Vcl
