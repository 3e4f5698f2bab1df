/*
 * Registers the embedded skin table as RCDATA of the library's own module; finding the first entry
 * there counts as finding them all.
 */
#include "xp_skins.h"

#include "win/kernel32.h"
#include "xp_utils.h"

namespace ctl {

void RegisterXPSkins() {
  win::HMODULE own = XPLibraryModule();
  if (!own || kSkinResourceCount == 0) return;
  if (win::FindResourceA(own, kSkinResources[0].Name, win::RT_RCDATA)) return;
  for (int i = 0; i < kSkinResourceCount; ++i)
    win::RegisterResource(own, win::RT_RCDATA, kSkinResources[i].Name, kSkinResources[i].Data, kSkinResources[i].Size);
}

}  // namespace ctl
