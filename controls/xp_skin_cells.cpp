#include "xp_skin_cells.h"

#include "xp_control_utils.h"

namespace ctl {

void DrawSkinCell(win::HDC DC, const char* /*Skin*/, const vcl::TRect& Dest, const vcl::TRect& /*Source*/,
                  const vcl::TRect& /*Inner*/, bool /*Alpha*/) {
  win::RECT r = Dest;
  win::HBRUSH b = win::CreateSolidBrush(vcl::ColorToRGB(XPColorFace));
  win::FillRect(DC, &r, b);
  win::DeleteObject(b);
}

}  // namespace ctl
