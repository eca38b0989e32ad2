#pragma once

// The show-message routine and the boxes it shows.

#include "vcl/SysUtils.h"

#include <functional>

// Shows Msg in a modal box captioned with the application's title, with one
// OK button, and returns once the user has closed it. Control characters in
// Msg show as their pictures; Ctrl+C copies the box's texts.
void ShowMessage(const AnsiString &Msg);

// While set, ShowMessage hands Msg to Handler instead of showing its box:
// for programs that must not wait for a person, and for tests. A failure
// that Handler raises is ShowMessage's failure. Returns the previous one.
using TShowMessageHandler = std::function<void(const AnsiString &Msg)>;
TShowMessageHandler SetShowMessageHandler(TShowMessageHandler Handler);

// The same box with a stop icon and Msg as written (line breaks break lines);
// the application's default exception handler uses it.
void ShowStopMessage(const AnsiString &Msg);
