// Item text and the skinned check boxes of the lists.
#include "xp_list_paint.h"

#include "win/gdi_user.h"
#include "alpha_image.h"
#include "winxp_buttons.h"
#include "xp_graphics.h"

namespace ctl {

void DrawListItemText(vcl::TCanvas* Canvas, const std::u16string& Text, const vcl::TRect& R, vcl::TColor Color,
                      vcl::TFont* Font) {
  XPDrawTextDC(Canvas->Handle(), R, Text, 0, XPTF_NOPREFIX, 1, 0, Color, Font);
}

void DrawSkinCheckBox(win::HDC DC, int X, int Y, int Cell) {
  LoadButtonSkins();
  if (TAlphaImage* skin = XPCheckBoxSkin()) skin->DrawCell(DC, vcl::Bounds(X, Y, 13, 13), Cell, 13, vcl::Rect(0, 0, 13, 13), true);
}

}  // namespace ctl
