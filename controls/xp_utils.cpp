/*
 * Chooses the look of the controls from the theme state, the host's preference and the system
 * version, and finds the module that holds a named resource.
 */
#include "xp_utils.h"

#include "vcl/themes.h"
#include "xp_skins.h"

namespace ctl {

bool UseLunaLook = true;

bool IsWindowsXPOrLater() {
  win::OSVERSIONINFOA v;
  if (!win::GetVersionExA(&v)) return false;
  // Version 5.0 fails; 5.1 and every later one pass.
  return v.dwMajorVersion > 5 || (v.dwMajorVersion == 5 && v.dwMinorVersion > 0);
}

TXPLookMode GetXPLookMode() {
  if (vcl::ThemeServices()->ThemesEnabled()) return xlmThemed;
  if (!UseLunaLook || IsWindowsXPOrLater()) return xlmClassic;
  return xlmLuna;
}

win::HMODULE XPLibraryModule() {
  win::HMODULE m = nullptr;
  // The address of a function in this library identifies its module; the reference count stays as
  // it is, so nothing has to be freed.
  win::GetModuleHandleExA(win::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | win::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<const char*>(&XPLibraryModule), &m);
  return m;
}

std::vector<win::HMODULE> ResourceModules() {
  std::vector<win::HMODULE> v;
  if (win::HMODULE own = XPLibraryModule()) v.push_back(own);
  win::HMODULE exe = win::GetModuleHandleA(nullptr);
  // When the library is linked into the program both handles are equal, and the module is listed
  // once.
  if (exe && (v.empty() || v[0] != exe)) v.push_back(exe);
  return v;
}

win::HMODULE FindResourceModule(const std::string& Name, const char* ResType) {
  RegisterXPSkins();
  for (win::HMODULE m : ResourceModules())
    if (win::FindResourceA(m, Name.c_str(), ResType)) return m;
  return nullptr;
}

}  // namespace ctl
