#pragma once

// Where a form's window goes and how large its client area is, on any
// screen and under any window manager. Library-internal.

#include "vcl/Classes.h"

#include <optional>
#include <vector>

namespace Vcl {

// One screen of the desktop: all of it, and the part that windows may take
// (the screen less the desktop's panels).
struct TScreenArea
{
    TBounds Bounds;
    TBounds WorkArea;
};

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
    // The desktop's screens, the primary one first; none where unknown.
    std::vector<TScreenArea> Screens;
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
// leaves the designed outer size as it is. The designed position scales by
// the same ratio. The window is no larger than the work area of the screen
// that holds that position (else the primary one's), and where it would not
// lie whole in that area, frame included (the classic frame, scaled, where
// the frame is not known yet), it moves the least distance that puts it
// there; a window moved so and framed since stays at its Current place
// where it lies in that area there.
TPlacement PlaceForm(const TPlacementRequest &Request);

// The work area of the screen that holds Point, else of the primary one;
// empty where no screen is known.
TBounds WorkAreaAt(const std::vector<TScreenArea> &Screens, TPoint Point);

} // namespace Vcl
