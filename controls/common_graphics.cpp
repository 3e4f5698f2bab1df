/*
 * Brackets drawing with a temporary clip; the region filled by BeginClipRect must go to
 * EndClipRect.
 */
#include "common_graphics.h"

using namespace win;

namespace ctl {

void BeginClipRect(HDC dc, const RECT& r, HRGN& saved, bool exclude) {
  saved = CreateRectRgn(0, 0, 0, 0);
  if (GetClipRgn(dc, saved) != 1) {
    DeleteObject(saved);
    saved = nullptr;
  }
  if (exclude)
    ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
  else
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
}

void EndClipRect(HDC dc, HRGN& saved) {
  // SelectClipRgn copies the region, so the handle can be deleted afterwards.
  SelectClipRgn(dc, saved);
  if (saved) DeleteObject(saved);
  saved = nullptr;
}

}  // namespace ctl
