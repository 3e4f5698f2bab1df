// Drawing shared by the list box and the combo box: item text and the skinned check box.
#pragma once
#include <string>

#include "vcl/graphics.h"

namespace ctl {

// The text left aligned, vertically centred, single line, without prefix or ellipsis.
void DrawListItemText(vcl::TCanvas* Canvas, const std::u16string& Text, const vcl::TRect& R, vcl::TColor Color,
                      vcl::TFont* Font);

// Cell (state + 4 x check) of the 13 x 13 check-box skin at (X, Y).
void DrawSkinCheckBox(win::HDC DC, int X, int Y, int Cell);

}  // namespace ctl
