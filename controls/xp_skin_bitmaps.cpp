// Skin bitmaps from RT_BITMAP resources.
#include "xp_skin_bitmaps.h"

#include "vcl/graphics.h"
#include "xp_utils.h"

namespace ctl {

win::HBITMAP LoadSkinBitmap(const std::string& Name) {
  static bool registered = false;
  // The scroll bar bitmaps must be registered before the first lookup.
  if (!registered) {
    registered = true;
    if (win::HMODULE own = XPLibraryModule()) RegisterScrollSkins(own);
  }
  win::HMODULE m = FindResourceModule(Name, win::RT_BITMAP);
  if (!m) return nullptr;
  vcl::TBitmap b;
  b.LoadFromResourceName(m, Name);
  // ReleaseHandle detaches the bitmap, so b's destructor leaves it to the caller.
  return b.ReleaseHandle();
}

}  // namespace ctl
