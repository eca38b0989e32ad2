"""What the agent reads of an X server, through libX11 in the process:
the active window, the keyboard's focus, windows' titles and places.
Asking a tool such as xdotool costs a process each time, which an
emulated guest feels while a program draws its box."""

import ctypes
from ctypes import POINTER, byref, c_char_p, c_int, c_long, c_uint, c_ulong, c_void_p

_x = ctypes.cdll.LoadLibrary("libX11.so.6")
_x.XOpenDisplay.restype = c_void_p
_x.XOpenDisplay.argtypes = [c_char_p]
_x.XDefaultRootWindow.restype = c_ulong
_x.XDefaultRootWindow.argtypes = [c_void_p]
_x.XInternAtom.restype = c_ulong
_x.XInternAtom.argtypes = [c_void_p, c_char_p, c_int]
_x.XGetWindowProperty.restype = c_int
_x.XGetWindowProperty.argtypes = [c_void_p, c_ulong, c_ulong, c_long, c_long, c_int, c_ulong, POINTER(c_ulong),
                                  POINTER(c_int), POINTER(c_ulong), POINTER(c_ulong), POINTER(c_void_p)]
_x.XFree.argtypes = [c_void_p]
_x.XGetInputFocus.argtypes = [c_void_p, POINTER(c_ulong), POINTER(c_int)]
_x.XQueryTree.restype = c_int
_x.XQueryTree.argtypes = [c_void_p, c_ulong, POINTER(c_ulong), POINTER(c_ulong), POINTER(c_void_p), POINTER(c_uint)]
_x.XGetGeometry.restype = c_int
_x.XGetGeometry.argtypes = [c_void_p, c_ulong, POINTER(c_ulong), POINTER(c_int), POINTER(c_int), POINTER(c_uint),
                            POINTER(c_uint), POINTER(c_uint), POINTER(c_uint)]
_x.XTranslateCoordinates.restype = c_int
_x.XTranslateCoordinates.argtypes = [c_void_p, c_ulong, c_ulong, c_int, c_int, POINTER(c_int), POINTER(c_int),
                                     POINTER(c_ulong)]
_x.XSync.argtypes = [c_void_p, c_int]
_x.XFlush.argtypes = [c_void_p]
_x.XCreateSimpleWindow.restype = c_ulong
_x.XCreateSimpleWindow.argtypes = [c_void_p, c_ulong, c_int, c_int, c_uint, c_uint, c_uint, c_ulong, c_ulong]
_x.XSetSelectionOwner.argtypes = [c_void_p, c_ulong, c_ulong, c_ulong]
_x.XGetSelectionOwner.restype = c_ulong
_x.XGetSelectionOwner.argtypes = [c_void_p, c_ulong]
_x.XConvertSelection.argtypes = [c_void_p, c_ulong, c_ulong, c_ulong, c_ulong, c_ulong]
_x.XCheckTypedWindowEvent.restype = c_int
_x.XCheckTypedWindowEvent.argtypes = [c_void_p, c_ulong, c_int, c_void_p]
_x.XDeleteProperty.argtypes = [c_void_p, c_ulong, c_ulong]

# A window may go between two requests (a box closing): its errors are
# answered with nothing rather than end the process.
_ERROR_HANDLER = ctypes.CFUNCTYPE(c_int, c_void_p, c_void_p)(lambda display, event: 0)
_x.XSetErrorHandler(_ERROR_HANDLER)


class SelectionEvent(ctypes.Structure):
    """XSelectionEvent, as libX11 lays it out (padded to an XEvent)."""

    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int), ("display", c_void_p),
                ("requestor", c_ulong), ("selection", c_ulong), ("target", c_ulong), ("property", c_ulong),
                ("time", c_ulong), ("pad", c_long * 16)]


ANY_PROPERTY_TYPE = 0
CURRENT_TIME = 0
SELECTION_NOTIFY = 31


class Display:
    def __init__(self, name):
        self.handle = _x.XOpenDisplay(name.encode())
        if not self.handle:
            raise OSError("cannot open the X display %s" % name)
        self.root = _x.XDefaultRootWindow(self.handle)
        self.atoms = {}

    def atom(self, name):
        if name not in self.atoms:
            self.atoms[name] = _x.XInternAtom(self.handle, name.encode(), 0)
        return self.atoms[name]

    def property(self, window, name):
        """The property's items: bytes for 8-bit ones, integers else; None
        where the window or the property is missing."""
        kind, form, count, after = c_ulong(), c_int(), c_ulong(), c_ulong()
        data = c_void_p()
        status = _x.XGetWindowProperty(self.handle, window, self.atom(name), 0, 1 << 16, 0, ANY_PROPERTY_TYPE,
                                       byref(kind), byref(form), byref(count), byref(after), byref(data))
        if status != 0 or not data.value:
            return None
        try:
            if form.value == 8:
                return ctypes.string_at(data.value, count.value)
            item = {16: ctypes.c_short, 32: c_long}[form.value]
            return list((item * count.value).from_address(data.value))
        finally:
            _x.XFree(data)

    def active(self):
        items = self.property(self.root, "_NET_ACTIVE_WINDOW")
        return items[0] if items else 0

    def focus(self):
        window, revert = c_ulong(), c_int()
        _x.XGetInputFocus(self.handle, byref(window), byref(revert))
        return window.value

    def parent(self, window):
        root, parent, children, count = c_ulong(), c_ulong(), c_void_p(), c_uint()
        if not _x.XQueryTree(self.handle, window, byref(root), byref(parent), byref(children), byref(count)):
            return 0
        if children.value:
            _x.XFree(children)
        return parent.value

    def within(self, window, ancestor):
        """Whether Window is Ancestor or lies inside it."""
        for _ in range(32):
            if window == ancestor:
                return True
            if window in (0, self.root):
                return False
            window = self.parent(window)
        return False

    def title(self, window):
        name = self.property(window, "_NET_WM_NAME") or self.property(window, "WM_NAME")
        return name.decode("utf-8", "replace") if isinstance(name, bytes) else None

    def geometry(self, window):
        """The window's client area on the screen and the frame the window
        manager gives it, as [left, top, width, height] of each."""
        root, x, y, width, height, border, depth = c_ulong(), c_int(), c_int(), c_uint(), c_uint(), c_uint(), c_uint()
        if not _x.XGetGeometry(self.handle, window, byref(root), byref(x), byref(y), byref(width), byref(height),
                               byref(border), byref(depth)):
            return None
        left, top, child = c_int(), c_int(), c_ulong()
        _x.XTranslateCoordinates(self.handle, window, self.root, 0, 0, byref(left), byref(top), byref(child))
        extents = self.property(window, "_NET_FRAME_EXTENTS") or [0, 0, 0, 0]
        client = [left.value, top.value, width.value, height.value]
        outer = [client[0] - extents[0], client[1] - extents[2], client[2] + extents[0] + extents[1],
                 client[3] + extents[2] + extents[3]]
        return client, outer

    # The clipboard's text, asked for by a window of the agent's own.
    def clipboard_window(self):
        if not getattr(self, "own", 0):
            self.own = _x.XCreateSimpleWindow(self.handle, self.root, 0, 0, 1, 1, 0, 0, 0)
        return self.own

    def clipboard_owner(self):
        return _x.XGetSelectionOwner(self.handle, self.atom("CLIPBOARD"))

    def clipboard_text(self, timeout=5.0):
        """The clipboard's text as its owner gives it (UTF8_STRING); None
        where there is no owner or it does not answer."""
        import time

        window = self.clipboard_window()
        if not _x.XGetSelectionOwner(self.handle, self.atom("CLIPBOARD")):
            return None
        # Each request names a property of its own: an answer that came
        # after its request gave up is told from this one's, rather than
        # taken for it (Wine, slow once, was then read one answer behind).
        self.requests = getattr(self, "requests", 0) % 1000 + 1
        name = "CARDBOX_CLIPBOARD_%d" % self.requests
        target = self.atom(name)
        _x.XDeleteProperty(self.handle, window, target)
        _x.XConvertSelection(self.handle, self.atom("CLIPBOARD"), self.atom("UTF8_STRING"), target, window,
                             CURRENT_TIME)
        _x.XFlush(self.handle)
        event = SelectionEvent()
        deadline = time.monotonic() + timeout
        while not (_x.XCheckTypedWindowEvent(self.handle, window, SELECTION_NOTIFY, byref(event)) and
                   event.property == target):
            if time.monotonic() > deadline:
                return None
            time.sleep(0.005)
        data = self.property(window, name)
        _x.XDeleteProperty(self.handle, window, target)
        return data.decode("utf-8", "replace") if isinstance(data, bytes) else None

    def clients(self):
        return self.property(self.root, "_NET_CLIENT_LIST") or []

    def sync(self):
        _x.XSync(self.handle, 0)
