// The glyph bitmaps of the button edits ("XPCOMBO", "STDCOMBO", "XPELLIPSIS", "XPDIR",
// "XPFILENAME"), the classic spin arrows ("STDARROWS") and the faces of the edit's button
// ("XPCOMBOBUTTON", 4 cells of 15 x 16), bitmap resources of the library.
#pragma once
#include "win/types.h"

namespace ctl {

void RegisterXPGlyphs(win::HMODULE Module);
// Registers them with the library's module unless they are there.
void EnsureXPGlyphs();

}  // namespace ctl
