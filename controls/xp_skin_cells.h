// Drawing one cell of a named skin image with NineSliceBlit.
#pragma once
#include "vcl/graphics.h"
#include "win/gdi.h"

namespace ctl {

// Source is the cell inside the skin image, Inner the stretched part in the cell's coordinates.
void DrawSkinCell(win::HDC DC, const char* Skin, const vcl::TRect& Dest, const vcl::TRect& Source,
                  const vcl::TRect& Inner, bool Alpha);

}  // namespace ctl
