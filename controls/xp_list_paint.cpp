// Item text and check boxes of the lists. The skinned check box is drawn flat in the classic way
// until the check-box skin image is there.
#include "xp_list_paint.h"

#include "win/gdi_user.h"
#include "xp_graphics.h"

namespace ctl {

void DrawListItemText(vcl::TCanvas* Canvas, const std::u16string& Text, const vcl::TRect& R, vcl::TColor Color,
                      vcl::TFont* Font) {
  XPDrawTextDC(Canvas->Handle(), R, Text, 0, XPTF_NOPREFIX, 1, 0, Color, Font);
}

void DrawSkinCheckBox(win::HDC DC, int X, int Y, int Cell) {
  vcl::TRect r = vcl::Bounds(X, Y, 13, 13);
  win::UINT flags = win::DFCS_BUTTONCHECK | win::DFCS_FLAT;
  if ((Cell & 3) == 3 || Cell >= 8) flags |= win::DFCS_INACTIVE;  // disabled or grayed
  if (Cell >= 4) flags |= win::DFCS_CHECKED;
  win::DrawFrameControl(DC, &r, win::DFC_BUTTON, flags);
}

}  // namespace ctl
