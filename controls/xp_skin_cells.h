// Drawing one cell of a named skin image with NineSliceBlit.
#pragma once
#include "vcl/graphics.h"
#include "win/gdi.h"

namespace ctl {

// Source is the cell inside the skin image, Inner the stretched part in the cell's coordinates.
void DrawSkinCell(win::HDC DC, const char* Skin, const vcl::TRect& Dest, const vcl::TRect& Source,
                  const vcl::TRect& Inner, bool Alpha);

// Cell Index (cells of CellHeight stacked from the top) of a skin image of the library's alpha
// images (RCDATA, loaded once per name and kept to unload) into Dest.
void DrawAlphaSkinCell(win::HDC DC, const char* Skin, const vcl::TRect& Dest, int Index, int CellHeight,
                       const vcl::TRect& Inner, bool Alpha);

}  // namespace ctl
