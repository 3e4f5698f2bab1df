// The glyph bitmaps of the button edits ("XPCOMBO", "STDCOMBO", "XPELLIPSIS", "XPDIR",
// "XPFILENAME") and the classic spin arrows ("STDARROWS"), bitmap resources of the library.
#pragma once
#include "win/types.h"

namespace ctl {

void RegisterXPGlyphs(win::HMODULE Module);
// Registers them with the library's module unless they are there.
void EnsureXPGlyphs();

}  // namespace ctl
