#pragma once

// Keeps a reader's keys in order through the Qt frontends of fcitx5 and
// IBus, and moving while their daemon hangs. Library-internal.
//
// A frontend hands each key to the daemon and, by default, carries on at
// once, putting the keys the daemon did not take back through the window
// system's queue when its answers come: under a burst from a reader that
// reorders characters. In its synchronous mode every key waits for the
// daemon's answer instead, which keeps the order, but a daemon that hangs
// then holds every key for D-Bus's 25 seconds. So the library asks for the
// synchronous mode and watches the daemon from a thread of its own: while
// the daemon does not answer, the controls take keys without the input
// method, and the first key typed after it stopped answering is the only
// one held.

namespace Vcl {

// Before the toolkit starts: asks for the synchronous mode, unless the user
// chose a mode with FCITX_QT_USE_SYNC or IBUS_ENABLE_SYNC_MODE.
void PrepareInputMethodFrontend();

// Once the toolkit runs: starts the watch when fcitx5's frontend (in its
// synchronous mode) or IBus's is the input method in use.
void StartInputMethodWatch();

// Whether the controls should take keys without the input method now.
bool InputMethodStalled();

// Tells the input method whether the focused control takes it, after the
// watch changed its mind; cheap when nothing changed.
void FollowInputMethodWatch();

// From Qt 6.8 on, a key goes to the application's open popup window, and
// fcitx5's frontend draws its candidate window and its input-method name
// as one (a Qt::Popup QWindow) that takes no key: a key that the daemon
// does not take, or that goes past a daemon that hangs while that window
// is open, would be lost there. Such keys go on to the window that has
// the focus. Call it once a form exists; calling it again does no harm.
void KeepKeysFromInputMethodPopups();

} // namespace Vcl
