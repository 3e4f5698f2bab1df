// The skin images embedded in the library, registered as RCDATA resources of its own module.
#pragma once

namespace ctl {

struct TSkinResource {
  const char* Name;
  const unsigned char* Data;
  unsigned Size;
};
extern const TSkinResource kSkinResources[];
extern const int kSkinResourceCount;

// Registers the skins with the library's own module (once; again after the module lost them).
void RegisterXPSkins();

}  // namespace ctl
