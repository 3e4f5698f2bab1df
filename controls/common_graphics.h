// Saving and restoring a DC's clip region around a rectangle.
#pragma once
#include "win/gdi.h"

namespace ctl {

// Saves a copy of the clip region in saved (nullptr when the DC has none), then excludes the
// rectangle from the clip (exclude) or intersects the clip with it.
void BeginClipRect(win::HDC dc, const win::RECT& r, win::HRGN& saved, bool exclude);
// Selects the saved region back (nullptr removes clipping) and deletes it.
void EndClipRect(win::HDC dc, win::HRGN& saved);

}  // namespace ctl
