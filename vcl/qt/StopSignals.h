#pragma once

// A program stopped by its session, by kill or by Ctrl+C ends as one closed
// by its user: the event loop ends, the input method it switched is put
// back, and only then does the signal end the process. Library-internal.

namespace Vcl {

// While the event loop runs: SIGTERM, SIGINT and SIGHUP end it instead of
// the process. A signal ignored at start (nohup) stays ignored, and a
// second one ends the process at once, should the way out hang.
void CatchStopSignals();

// The signal that ended the event loop, or 0.
int CaughtStopSignal();

// Ends the process by Signal with its default action, so that whoever sent
// it sees the program ended by it.
[[noreturn]] void RaiseStopSignal(int Signal);

} // namespace Vcl
