// Look mode of the owner-drawn controls, the version test and the search of resource modules.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win/kernel32.h"

namespace ctl {

enum TXPLookMode : uint8_t { xlmClassic = 0, xlmLuna = 1, xlmThemed = 2 };

// The host's look preference (the run-time's start-up may overwrite it); true when loaded.
extern bool UseLunaLook;

bool IsWindowsXPOrLater();
// 2 when themes are on; else 1 when UseLunaLook is set on a system older than XP; else 0.
// Asked afresh on every call.
TXPLookMode GetXPLookMode();

// The module that holds the control library's own code (the plug-in, or a program linking it).
win::HMODULE XPLibraryModule();
// The modules searched for resources, in order: the library's own module, then the executable.
std::vector<win::HMODULE> ResourceModules();
// The first module of ResourceModules() holding the resource; 0 when none does.
win::HMODULE FindResourceModule(const std::string& Name, const char* ResType);

}  // namespace ctl
