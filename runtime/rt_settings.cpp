/*
 * Works out where the host's settings and files live, and shows message boxes for the rest of the
 * runtime. Program folders are built by appending names to the executable's upper-cased folder,
 * while the settings registry key and the user's preference folder both hang from one location
 * string, read from the registry or an ini file. That location and the language map share one
 * cache, filled on first use and kept until ResetSettingsCaches. Dialogs meet in
 * ShowDialogWithCaption, which ends the process in test mode and otherwise calls the installed
 * procedure, if there is one.
 */
#include "common/relative_path.h"
#include "rt_settings.h"

#include <vcl/sysutils.h>
#include <win/windows.h>
#include <win/user32.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>

#include "rt_client_api.h"

namespace rt {

namespace {

const char* const kDefaultLocation = "Tarvex2004";

struct SettingsCache {
  std::optional<std::string> location;
  // Set before the first attempt, so a missing or unreadable map file is not looked for again
  // until the cache is reset.
  bool mapTried = false;
  std::optional<std::map<uint32_t, uint32_t>> languageMap;
};
SettingsCache& Cache() {
  static SettingsCache c;
  return c;
}

MessageDialogProc& DialogProc() {
  static MessageDialogProc proc;
  return proc;
}

std::string Upper(const std::string& s) { return vcl::AnsiUpperCase(s); }

bool ReadRegistryString(win::HKEY root, const std::string& path, const std::string& name, std::string& value) {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyExA(root, path.c_str(), 0, win::KEY_READ, &key) != win::ERROR_SUCCESS) return false;
  char buf[1024];
  // One byte is held back because registry strings need not be stored with a terminator; longer
  // data makes the query fail.
  win::DWORD type = 0, size = sizeof buf - 1;
  bool ok = win::RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<win::BYTE*>(buf), &size) ==
                win::ERROR_SUCCESS &&
            (type == win::REG_SZ || type == win::REG_EXPAND_SZ);
  win::RegCloseKey(key);
  if (!ok) return false;
  buf[size < sizeof buf ? size : sizeof buf - 1] = 0;
  value = buf;
  return true;
}

}  // namespace

std::string ReadPreferenceLocationFromIni(const std::string& key) {
  std::string file = GetSystemFolder() + "PrefFolder.ini";
  char buf[1024] = "";
  win::GetPrivateProfileStringA("Preference Location", key.c_str(), "", buf, sizeof buf, file.c_str());
  return buf;
}

std::string GetPreferenceLocation(const std::string& key) {
  std::string value;
  // The registry value must both be read and pass StaysInside; otherwise the ini value replaces it
  // and faces the same check. If that fails too, the default location is returned.
  if ((ReadRegistryString(win::HKEY_CURRENT_USER, std::string("Software\\") + kDefaultLocation + "\\Preference Location",
                          key, value) &&
       cb::StaysInside(value)) ||
      cb::StaysInside(value = ReadPreferenceLocationFromIni(key)))
    return vcl::PathDelim + value;
  return vcl::PathDelim + std::string(kDefaultLocation);
}

std::string GetApplicationPreferenceLocation() {
  SettingsCache& c = Cache();
  if (!c.location) c.location = GetPreferenceLocation("Application");
  return *c.location;
}

// Registry keys are always '\\'-separated; the location starts with the path delimiter.
std::string GetProductRegistryRoot() { return "Software\\" + GetApplicationPreferenceLocation().substr(1); }

// With the default location the key is Software\Tarvex2004\Ormvale.
std::string GetSettingsRegistryKey() { return GetProductRegistryRoot() + "\\Ormvale"; }

std::string GetExeFolder() {
  char buf[4096] = "";
  win::DWORD n = win::GetModuleFileNameA(nullptr, buf, sizeof buf);
  // A return equal to the buffer size means a truncated name, so that case gives an empty path
  // just as failure (0) does.
  std::string path(buf, n < sizeof buf ? n : 0);
  return Upper(vcl::ExtractFilePath(path));
}

std::string GetSystemFolder() { return GetExeFolder() + "System" + vcl::PathDelim; }

std::string GetResourcesFolder() { return GetSystemFolder() + "Resources" + vcl::PathDelim; }

std::string GetLanguageResourcesFolder() {
  if (!GetUseSystemLocaleLanguage()) return GetSystemFolder();
  std::string folder = GetResourcesFolder() + std::to_string(GetResourceLanguageId()) + vcl::PathDelim;
  // The fallback to the primary language's folder is returned without checking that it exists.
  if (vcl::DirectoryExists(folder)) return folder;
  return GetResourcesFolder() + std::to_string(GetPrimaryLanguageLcid()) + vcl::PathDelim;
}

std::string GetLanguageHelpFolder() { return GetLanguageResourcesFolder() + "Help" + vcl::PathDelim; }

std::string GetHelpFolder() { return GetExeFolder() + "Help" + vcl::PathDelim; }

std::string GetSpecialFolderPath(int csidl) {
  char buf[4096] = "";
  if (!win::SHGetSpecialFolderPathA(nullptr, buf, csidl, win::FALSE)) return {};
  return buf;
}

std::string GetAppDataFolder() { return GetSpecialFolderPath(26); }

std::string GetUserPreferenceFolder() {
  // The location brings its own leading delimiter, so the parts join without adding one.
  std::string folder = GetAppDataFolder() + GetApplicationPreferenceLocation();
  if (!vcl::DirectoryExists(folder)) win::CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

std::string GetSettingsFolder() { return GetUserPreferenceFolder(); }

// The forms key cached in rt_utils.cpp derives from the same location and needs
// ClearFormsRegistryKey as well.
void ResetSettingsCaches() {
  Cache() = SettingsCache{};
}

// A name with a folder part is taken as it stands, without checking the file. On false, path holds
// the last place tried.
bool LocateHelpFile(const std::string& fileName, std::string& path) {
  if (!vcl::ExtractFilePath(fileName).empty()) {
    path = fileName;
    return true;
  }
  path = GetLanguageHelpFolder() + fileName;
  if (vcl::FileExists(path)) return true;
  path = GetHelpFolder() + fileName;
  return vcl::FileExists(path);
}

bool LoadLanguageMappings() {
  SettingsCache& c = Cache();
  if (c.mapTried) return c.languageMap.has_value();
  c.mapTried = true;
  std::string file = GetResourcesFolder() + "LanguageMappings.dat";
  if (!vcl::FileExists(file)) return false;
  try {
    std::ifstream in(win::ResolvePathCase(file));
    if (!in) return false;
    std::map<uint32_t, uint32_t> map;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      int lcid, lang;
      if (!vcl::TryStrToInt(vcl::Trim(line.substr(0, eq)), lcid) ||
          !vcl::TryStrToInt(vcl::Trim(line.substr(eq + 1)), lang))
        continue;
      // A line such as 3079=1031 maps the first identifier to the second; a repeated left side
      // overwrites the earlier entry.
      map[static_cast<uint32_t>(lcid)] = static_cast<uint32_t>(lang);
    }
    // The loop also stops on a read error, and a partly read map must not be kept.
    if (in.bad()) return false;
    c.languageMap = std::move(map);
  } catch (...) {
    c.languageMap.reset();
  }
  return c.languageMap.has_value();
}

uint32_t GetSystemLcid() { return win::GetSystemDefaultLCID(); }

// Clears bits 10 to 15, the sublanguage part of the identifier: 1031 (0x0407) becomes 7.
uint32_t GetPrimaryLanguageLcid() { return GetSystemLcid() & ~uint32_t(0xFC00); }

uint32_t GetResourceLanguageId() {
  uint32_t lcid = GetSystemLcid();
  if (!LoadLanguageMappings()) return lcid;
  auto it = Cache().languageMap->find(lcid);
  return it == Cache().languageMap->end() ? lcid : it->second;
}

void SetMessageDialogProc(MessageDialogProc proc) { DialogProc() = std::move(proc); }

int ShowDialogWithCaption(const std::string& caption, const std::string& message, TMsgDlgType type,
                          TMsgDlgButtons buttons) {
  if (IsTestMode()) {
    std::printf("ShowDialogWithCaption with%s %s\n", caption.c_str(), message.c_str());
    TerminateWithExitCode(1);
  }
  if (DialogProc()) return DialogProc()(caption, message, type, buttons);
  // Without a dialog layer the message goes to standard error and the first button answers.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
  return FirstButtonResult(buttons);
}

int FirstButtonResult(TMsgDlgButtons buttons) {
  if (buttons.Contains(mbOK)) return mrOk;
  if (buttons.Contains(mbYes)) return mrYes;
  return mrCancel;
}

void ShowErrorDialog(const std::string& message, const std::string& caption) {
  ShowDialogWithCaption(caption.empty() ? "Error" : caption, message, mtError, {mbOK});
}

void ShowInformationDialog(const std::string& message, const std::string& caption) {
  ShowDialogWithCaption(caption.empty() ? "Information" : caption, message, mtInformation, {mbOK});
}

bool IsTestMode() {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, "Software\\Tarvex\\TestMode", 0, win::KEY_ALL_ACCESS, &key) !=
      win::ERROR_SUCCESS)
    return false;
  win::RegCloseKey(key);
  return true;
}

void TerminateWithExitCode(uint32_t code) {
  // TerminateProcess does not flush stdio buffers, so without this a test-mode message could be
  // lost. Neither it nor _Exit runs atexit handlers.
  std::fflush(stdout);
  win::TerminateProcess(win::GetCurrentProcess(), code);
  std::_Exit(static_cast<int>(code));
}

// GetKeyState sets the high bit of its 16-bit result while a key is down, which makes the value
// negative.
bool IsCtrlDown() { return win::GetKeyState(win::VK_CONTROL) < 0; }
bool IsShiftDown() { return win::GetKeyState(win::VK_SHIFT) < 0; }
bool IsAltDown() { return win::GetKeyState(win::VK_MENU) < 0; }

namespace {
win::OSVERSIONINFOA Version() {
  win::OSVERSIONINFOA v{};
  // GetVersionExA needs the structure size filled in first; if it fails, the zeroed version makes
  // both checks below false.
  v.dwOSVersionInfoSize = sizeof v;
  win::GetVersionExA(&v);
  return v;
}
}  // namespace

bool IsWindows2000() {
  auto v = Version();
  return v.dwMajorVersion == 5 && v.dwMinorVersion == 0;
}

bool IsWindowsVistaOrLater() { return Version().dwMajorVersion > 5; }

std::string GetEnvironmentString(const std::string& name) {
  char buf[255];
  win::DWORD n = win::GetEnvironmentVariableA(name.c_str(), buf, sizeof buf);
  // When the buffer is too small the call returns the size needed, so a value over 254 characters
  // gives an empty string, not a cut one.
  if (n == 0 || n >= sizeof buf) return {};
  return std::string(buf, n);
}

win::HMODULE GetHostModuleHandle() { return win::GetModuleHandleA(nullptr); }

bool IsSameText(const std::string& a, const std::string& b) { return vcl::SameText(a, b); }

}  // namespace rt
