#include "vcl/qt/Platform.h"

#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVersionNumber>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace Vcl {
namespace {

// An unset variable and one set to nothing come out the same, as an empty string.
std::string Environment(const char *Name)
{
    const char *value = std::getenv(Name);
    return value ? value : "";
}

bool X11Answers(const std::string &Display)
{
    if (Display.empty())
        return false;
    // xcb_connect reports failure through the connection's error state, not by a null result, and
    // even a failed connection has to be disconnected to free it.
    xcb_connection_t *connection = xcb_connect(Display.c_str(), nullptr);
    const bool answers = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return answers;
}

// Where a Wayland client looks for its compositor: WAYLAND_DISPLAY itself
// when it is a path, else that name in XDG_RUNTIME_DIR.
std::string WaylandSocket(const std::string &Display)
{
    if (Display.empty() || Display.front() == '/')
        return Display;
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    return runtime.empty() ? std::string() : runtime + "/" + Display;
}

bool SocketAccepts(const std::string &Path)
{
    sockaddr_un address{};
    // A path as long as sun_path is refused too, since one byte must stay for the closing zero,
    // which the zeroed address supplies.
    if (Path.empty() || Path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, Path.c_str(), Path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Only the connection is tried, with no Wayland message sent: a socket file left by a
    // compositor that has ended refuses it.
    const bool accepts = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return accepts;
}

// Whether Folder holds a plugin whose file name starts with Prefix. Read
// with the C library: Qt's listing sorts and describes every file.
bool FolderHasPlugin(const std::string &Folder, const std::string &Prefix)
{
    DIR *directory = opendir(Folder.c_str());
    if (!directory)
        return false;
    bool found = false;
    for (const dirent *entry = readdir(directory); entry && !found; entry = readdir(directory)) {
        const std::string_view name = entry->d_name;
        // The prefix lets one name cover several variants: "libqwayland" matches both
        // libqwayland-egl.so and libqwayland-generic.so.
        found = name.starts_with(Prefix) && name.ends_with(".so");
    }
    closedir(directory);
    return found;
}

// Whether a platform plugin whose file name starts with Prefix is where Qt
// looks for them.
bool PluginInstalled(const std::string &Prefix)
{
    std::vector<std::string> folders{QFile::encodeName(QLibraryInfo::path(QLibraryInfo::PluginsPath)).toStdString() +
                                     "/platforms"};
    const std::string pluginPath = Environment("QT_PLUGIN_PATH");
    std::string_view rest = pluginPath;
    // With "/a::/b", the first pass adds /a/platforms and leaves ":/b"; the second finds an empty
    // entry and skips it; the third finds no colon, so end is the size, 2, and /b/platforms is
    // added. Capping the removal at the size keeps remove_prefix within the text on that last
    // pass.
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(':'), rest.size());
        if (end > 0)
            folders.push_back(std::string(rest.substr(0, end)) + "/platforms");
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    // This variable names the folder of the platform plugins itself, so no "/platforms" is
    // appended.
    if (const std::string own = Environment("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.empty())
        folders.push_back(own);
    return std::any_of(folders.begin(), folders.end(),
                       [&Prefix](const std::string &Folder) { return FolderHasPlugin(Folder, Prefix); });
}

bool StartsWith(const std::string &Text, const char *Prefix)
{
    return Text.rfind(Prefix, 0) == 0;
}

// Why X11 cannot be used, or empty when it can.
std::string X11Problem(const TSession &Session)
{
    // The order matters: ProbeSession leaves XcbPlugin false when the display does not answer, so
    // a missing plugin may be reported only after the display has passed.
    if (Session.X11Display.empty())
        return "no X display is set (DISPLAY)";
    if (!Session.X11Answers)
        return "the X display " + Session.X11Display + " cannot be opened";
    if (!Session.XcbPlugin)
        return "Qt's X11 plugin is not installed (package libqt6gui6)";
    return {};
}

// Why Wayland cannot be used, or empty when it can.
std::string WaylandProblem(const TSession &Session)
{
    if (Session.WaylandDisplay.empty())
        return "no Wayland compositor is set (WAYLAND_DISPLAY)";
    // With a display name present, the socket path is empty only when the name is relative and
    // there is no runtime folder.
    if (Session.WaylandSocket.empty())
        return "XDG_RUNTIME_DIR is not set, so the Wayland compositor " + Session.WaylandDisplay + " cannot be found";
    if (!Session.WaylandAnswers)
        return "no Wayland compositor answers at " + Session.WaylandSocket;
    if (!Session.WaylandPlugin)
        return "Qt's Wayland plugin is not installed (package qt6-wayland)";
    return {};
}

std::string ProblemWith(const std::string &Platform, const TSession &Session)
{
    if (StartsWith(Platform, "xcb"))
        return X11Problem(Session);
    if (StartsWith(Platform, "wayland"))
        return WaylandProblem(Session);
    return {}; // offscreen, vnc and the like: Qt's to judge
}

// The items of a list such as "ubuntu:GNOME" or "wayland;xcb", in order,
// the empty ones left out.
std::vector<std::string> ItemsOf(const std::string &List, char Separator)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= List.size()) {
        const std::size_t end = std::min(List.find(Separator, start), List.size());
        if (end > start)
            items.push_back(List.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// XDG_CURRENT_DESKTOP names Desktop among its desktops ("ubuntu:GNOME").
bool SessionOf(const TSession &Session, const char *Desktop)
{
    const std::vector<std::string> desktops = ItemsOf(Session.Desktop, ':');
    return std::find(desktops.begin(), desktops.end(), Desktop) != desktops.end();
}

// The desktops whose XWayland loses the keys typed as a window takes the
// focus, where Qt's Wayland client can take its place.
bool NativeIsSafer(const TSession &Session)
{
    return (SessionOf(Session, "GNOME") && Session.QtVersion >= 608) || SessionOf(Session, "KDE");
}

const char *const NativeWaylandNote = "running as a Wayland client, so the window opens where the compositor puts "
                                      "it and messages are not centred on the screen";

// QT_QPA_PLATFORM may list several platforms, separated by ';', to be
// tried in order.
TPlatformChoice ChooseForced(const TSession &Session)
{
    std::string problems;
    for (const std::string &platform : ItemsOf(Session.Forced, ';')) {
        const std::string problem = ProblemWith(platform, Session);
        if (problem.empty())
            return {platform == Session.Forced ? std::string() : platform, {}, {}};
        problems += (problems.empty() ? "" : "; ") + problem;
    }
    return {{}, {}, "QT_QPA_PLATFORM=" + Session.Forced + " cannot start: " + problems};
}

} // namespace

TSession ProbeSession()
{
    TSession session;
    session.Forced = Environment("QT_QPA_PLATFORM");
    session.X11Display = Environment("DISPLAY");
    session.WaylandDisplay = Environment("WAYLAND_DISPLAY");
    session.WaylandSocket = WaylandSocket(session.WaylandDisplay);
    session.Desktop = Environment("XDG_CURRENT_DESKTOP");
    const QVersionNumber qt = QLibraryInfo::version();
    session.QtVersion = qt.majorVersion() * 100 + qt.minorVersion();
    const bool wantsX11 = session.Forced.empty() || session.Forced.find("xcb") != std::string::npos;
    const bool wantsWayland = session.Forced.empty() || session.Forced.find("wayland") != std::string::npos;
    // A plugin matters only where its display answers; looking for one
    // lists a folder.
    if (wantsX11) {
        session.X11Answers = X11Answers(session.X11Display);
        session.XcbPlugin = session.X11Answers && PluginInstalled("libqxcb");
    }
    if (wantsWayland) {
        session.WaylandAnswers = SocketAccepts(session.WaylandSocket);
        session.WaylandPlugin = session.WaylandAnswers && PluginInstalled("libqwayland");
    }
    return session;
}

TPlatformChoice ChoosePlatform(const TSession &Session)
{
    if (!Session.Forced.empty())
        return ChooseForced(Session);
    if (Session.X11Display.empty() && Session.WaylandDisplay.empty())
        return {{}, {}, "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
    const std::string x11 = X11Problem(Session);
    const std::string wayland = WaylandProblem(Session);
    if (wayland.empty() && NativeIsSafer(Session))
        return {"wayland", {}, {}};
    if (x11.empty())
        return {Session.WaylandDisplay.empty() ? std::string() : "xcb", {}, {}};
    if (wayland.empty()) {
        const std::string why = Session.X11Display.empty() ? "no XWayland in this session" : x11;
        return {"wayland", why + ": " + NativeWaylandNote, {}};
    }
    if (Session.WaylandDisplay.empty())
        return {{}, {}, "cannot open a window: " + x11};
    if (Session.X11Display.empty())
        return {{}, {}, "cannot open a window: " + wayland};
    return {{}, {}, "cannot open a window: " + x11 + ", and " + wayland};
}

namespace {

// Returned by reference, so the one static serves for reading and for setting; null means that
// nothing has been installed yet.
QtMessageHandler &FormerMessageHandler()
{
    static QtMessageHandler former = nullptr;
    return former;
}

void MessageWithoutSelfChecks(QtMsgType Type, const QMessageLogContext &Context, const QString &Message)
{
    if (Type == QtWarningMsg && Message.startsWith(QLatin1String("The cached device pixel ratio value was stale")))
        return;
    if (QtMessageHandler former = FormerMessageHandler())
        former(Type, Context, Message);
}

} // namespace

void HushQtSelfChecks()
{
    // A second installation would get MessageWithoutSelfChecks back as its own predecessor, and
    // each message passed on would then recurse without end.
    if (FormerMessageHandler())
        return;
    FormerMessageHandler() = qInstallMessageHandler(MessageWithoutSelfChecks);
}

namespace {

xcb_connection_t *X11Connection()
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Other platforms (offscreen among them) may answer for X11 with no
    // connection behind it.
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t *Connection, const char *Name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        Connection, xcb_intern_atom(Connection, 1, std::uint16_t(std::strlen(Name)), Name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Whether Window is unmapped and no window manager has taken it (it has no
// WM_STATE, which a window manager sets on each window it manages).
bool Unmanaged(xcb_connection_t *Connection, xcb_window_t Window)
{
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(Connection, xcb_get_window_attributes(Connection, Window), nullptr);
    const bool unmapped = attributes && attributes->map_state == XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    if (!unmapped)
        return false;
    const xcb_atom_t wmState = Atom(Connection, "WM_STATE");
    if (wmState == XCB_ATOM_NONE)
        return true;
    xcb_get_property_reply_t *state = xcb_get_property_reply(
        Connection, xcb_get_property(Connection, 0, Window, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    const bool managed = state && state->type != XCB_ATOM_NONE;
    std::free(state);
    return !managed;
}

// Whether the window manager names no window active (_NET_ACTIVE_WINDOW
// is None or missing), as after it took windows mapped while it started.
bool NoWindowActive(xcb_connection_t *Connection, xcb_window_t Root)
{
    const xcb_atom_t active = Atom(Connection, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        Connection, xcb_get_property(Connection, 0, Root, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool none = reply && (xcb_get_property_value_length(reply) < 4 ||
                                *static_cast<const xcb_window_t *>(xcb_get_property_value(reply)) == XCB_WINDOW_NONE);
    std::free(reply);
    return none;
}

xcb_window_t RootOf(xcb_connection_t *Connection)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data;
    return screen ? screen->root : xcb_window_t{XCB_WINDOW_NONE};
}

} // namespace

void MapAgainWhileUnmanaged(QWidget *Window)
{
    if (!X11Connection())
        return;
    const QPointer<QWidget> window(Window);
    for (const int delay : {250, 500, 1000, 2000, 4000})
        QTimer::singleShot(delay, Window, [window] {
            xcb_connection_t *connection = X11Connection();
            if (!window || !connection || !window->isVisible() || window->isMinimized())
                return;
            const auto id = xcb_window_t(window->winId());
            if (Unmanaged(connection, id)) {
                xcb_map_window(connection, id);
                xcb_flush(connection);
            } else if (!window->isActiveWindow() && NoWindowActive(connection, RootOf(connection))) {
                // Taken as it started, the window was not given the focus.
                window->activateWindow();
            }
        });
}

void SetIconName(QWidget *Window, const QString &Name)
{
    Window->setWindowIconText(Name); // Qt sets _NET_WM_ICON_NAME from it
    xcb_connection_t *connection = X11Connection();
    if (!connection)
        return;
    // WM_ICON_NAME is a STRING property, which holds Latin-1.
    const QByteArray latin1 = Name.toLatin1();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(Window->winId()), XCB_ATOM_WM_ICON_NAME,
                        XCB_ATOM_STRING, 8, std::uint32_t(latin1.size()), latin1.constData());
    xcb_flush(connection);
}

} // namespace Vcl
