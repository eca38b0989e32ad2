#include "vcl/Platform.h"

#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

namespace Vcl {

TPlatformChoice ChoosePlatform(bool QtPlatformSet, bool WaylandDisplay, bool X11Display)
{
    if (QtPlatformSet || !WaylandDisplay)
        return {};
    if (X11Display)
        return {"xcb", nullptr};
    return {"wayland", "no XWayland in this session: running as a Wayland client, so the window opens where the "
                       "compositor puts it and messages are not centred on the screen"};
}

void SetIconName(QWidget *Window, const QString &Name)
{
    Window->setWindowIconText(Name); // Qt sets _NET_WM_ICON_NAME from it
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Other platforms (offscreen among them) may answer for X11 with no
    // connection behind it.
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    // WM_ICON_NAME is a STRING property, which holds Latin-1.
    const QByteArray latin1 = Name.toLatin1();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(Window->winId()), XCB_ATOM_WM_ICON_NAME,
                        XCB_ATOM_STRING, 8, std::uint32_t(latin1.size()), latin1.constData());
    xcb_flush(connection);
}

} // namespace Vcl
