#pragma once

// Where a form's window goes and how large its client area is, on any
// screen and under any window manager. Library-internal.

#include "vcl/Classes.h"

#include <optional>

namespace Vcl {

struct TPlacementRequest
{
    // The outer rectangle that the form description gives, at the design
    // resolution, and the window frame it was designed around.
    TBounds Designed;
    TSize ClassicFrame;
    // The ratio by which the form's controls were scaled to this screen.
    int Numerator = 1;
    int Denominator = 1;
    // How far the controls reach, right and down, as scaled.
    TSize Extent;
    // The frame that the window system gives; empty until it has framed
    // the window.
    TMargins Frame;
    // The part of the screen that windows may take; empty where unknown.
    TBounds Available;
    // Where the framed window's outer top-left lies now, when it may stay
    // there: once framed, a window placed before its frame was known.
    std::optional<TPoint> Current;
};

struct TPlacement
{
    TPoint Position; // of the outer window, frame included
    TSize Client;
};

// The client area scales with the controls, so that each keeps its
// designed margin to the window's edges, and never ends short of them; a
// frame taller than the classic one adds to the outer size, a thinner one
// leaves the designed outer size as it is. The window is no larger than the
// available area; on a scaled screen its designed position scales by the
// same ratio and moves as far as it must to lie in that area, frame
// included, with the classic frame scaled where the frame is not known yet;
// a window placed so and framed since stays at its Current place where it
// lies in that area there.
TPlacement PlaceForm(const TPlacementRequest &Request);

} // namespace Vcl
