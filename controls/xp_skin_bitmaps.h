// Skin bitmaps of the library: device-independent bitmaps kept as RT_BITMAP resources of the
// library's own module (drawn at build time by tools/skins).
#pragma once
#include <string>

#include "win/gdi.h"
#include "win/kernel32.h"

namespace ctl {

// The named RT_BITMAP resource of the first resource module holding it, as a bitmap
// (the caller deletes it); nullptr when no module holds it (damaged data raises).
win::HBITMAP LoadSkinBitmap(const std::string& Name);

// Puts the scroll bar's bitmaps among the resources of the module (generated).
void RegisterScrollSkins(win::HMODULE Module);

}  // namespace ctl
