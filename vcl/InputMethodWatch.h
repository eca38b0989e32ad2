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

} // namespace Vcl
