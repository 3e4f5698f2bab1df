// Special folders of the shell.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "kernel_internal.h"
#include "win/com.h"
#include "win/kernel32.h"
#include "win/shell32.h"

namespace win {
namespace {

std::mutex g_mutex;
std::map<int, std::string>& Overrides() {
  static std::map<int, std::string> m;
  return m;
}

// A variable that is set but empty counts as unset.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

// The default folder, and whether the stand-in makes it when it is missing (the folders that
// every Windows account has).
std::string DefaultFolder(int csidl, bool& always) {
  std::string home = detail::HomeFolder();
  std::string root = detail::StandInRoot();
  always = true;
  switch (csidl) {
    case CSIDL_APPDATA: return EnvOr("XDG_CONFIG_HOME", home + "/.config");
    case CSIDL_LOCAL_APPDATA: return EnvOr("XDG_DATA_HOME", home + "/.local/share");
    case CSIDL_PROFILE: return home;
    case CSIDL_WINDOWS: return settings::WindowsDirectory();
    case CSIDL_SYSTEM: return settings::SystemDirectory();
    case CSIDL_FONTS: return settings::WindowsDirectory() + "/Fonts";
    case CSIDL_COMMON_APPDATA: return root + "/ProgramData";
    case CSIDL_PROGRAM_FILES: return root + "/Program Files";
    case CSIDL_PROGRAM_FILES_COMMON: return root + "/Program Files/Common Files";
    case CSIDL_COMMON_DOCUMENTS: return root + "/Public/Documents";
    case CSIDL_COMMON_TEMPLATES: return root + "/ProgramData/Templates";
    case CSIDL_COMMON_DESKTOPDIRECTORY: return root + "/Public/Desktop";
    case CSIDL_COMMON_STARTMENU: return root + "/ProgramData/Start Menu";
    case CSIDL_COMMON_PROGRAMS: return root + "/ProgramData/Start Menu/Programs";
    default: break;
  }
  // Reached when the first switch had no match. These folders are made only on request, and an
  // unknown id ends with an empty path.
  always = false;
  switch (csidl) {
    case CSIDL_PERSONAL: return home + "/Documents";
    case CSIDL_DESKTOP: case CSIDL_DESKTOPDIRECTORY: return home + "/Desktop";
    case CSIDL_MYMUSIC: return home + "/Music";
    case CSIDL_MYPICTURES: return home + "/Pictures";
    case CSIDL_TEMPLATES: return home + "/Templates";
    case CSIDL_FAVORITES: return root + "/Favorites";
    case CSIDL_RECENT: return root + "/Recent";
    case CSIDL_SENDTO: return root + "/SendTo";
    case CSIDL_STARTMENU: return root + "/Start Menu";
    case CSIDL_PROGRAMS: return root + "/Start Menu/Programs";
    case CSIDL_STARTUP: return root + "/Start Menu/Programs/Startup";
    default: return "";
  }
}

// Path of a folder; false for an unknown CSIDL or a missing folder that was not made.
bool Folder(int csidl, bool create, std::string& path) {
  int id = csidl & ~CSIDL_FLAG_MASK;
  create = create || (csidl & CSIDL_FLAG_CREATE);
  bool always = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Overrides().find(id);
    // An override leaves always false, so its folder is made only when the caller asks, even for
    // an id the default table would make unasked.
    if (it != Overrides().end()) path = it->second;
  }
  if (path.empty()) {
    path = DefaultFolder(id, always);
    if (path.empty()) return false;
  }
  if (detail::IsFolder(path)) return true;
  if ((create || always) && detail::MakeFolders(path)) return true;
  // path keeps its text on this failure, which lets SHGetFolderPathA tell a missing folder from an
  // unknown CSIDL.
  return false;
}

}  // namespace

BOOL SHGetSpecialFolderPathA(HWND, LPSTR pszPath, int csidl, BOOL fCreate) {
  if (!pszPath) return FALSE;
  std::string path;
  // MAX_PATH counts the terminating NUL: with 260, a path of 259 characters still fits.
  if (!Folder(csidl, fCreate != FALSE, path) || path.size() >= MAX_PATH) {
    pszPath[0] = 0;
    return FALSE;
  }
  std::memcpy(pszPath, path.c_str(), path.size() + 1);
  return TRUE;
}

HRESULT SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR pszPath) {
  if (!pszPath) return E_INVALIDARG;
  pszPath[0] = 0;
  std::string path;
  // Passing false does not rule out creation, since Folder also honours CSIDL_FLAG_CREATE inside
  // csidl.
  if (!Folder(csidl, false, path)) {
    bool always = false;
    // E_INVALIDARG means that neither an override nor a default exists. A known folder that is
    // missing gives S_FALSE, with the buffer left empty.
    return DefaultFolder(csidl & ~CSIDL_FLAG_MASK, always).empty() && path.empty() ? E_INVALIDARG : S_FALSE;
  }
  if (path.size() >= MAX_PATH) return E_FAIL;
  std::memcpy(pszPath, path.c_str(), path.size() + 1);
  return S_OK;
}

namespace settings {

void SetSpecialFolder(int csidl, const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  int id = csidl & ~CSIDL_FLAG_MASK;
  if (path.empty()) Overrides().erase(id);
  else Overrides()[id] = path;
}

// Reports the configured path without checking or making the folder; empty for an unknown CSIDL.
std::string SpecialFolder(int csidl) {
  int id = csidl & ~CSIDL_FLAG_MASK;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Overrides().find(id);
    if (it != Overrides().end()) return it->second;
  }
  bool always = false;
  return DefaultFolder(id, always);
}

}  // namespace settings

namespace detail {
void ResetShell() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Overrides().clear();
}
}  // namespace detail

}  // namespace win
