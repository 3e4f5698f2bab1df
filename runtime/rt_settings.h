// Where the host keeps its settings and files; message boxes; test mode; small system queries.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include <win/types.h>

namespace rt {

// Locations (folder texts end with PathDelim, except the settings folder).
std::string GetPreferenceLocation(const std::string& key);
std::string GetApplicationPreferenceLocation();
std::string GetProductRegistryRoot();
std::string GetSettingsRegistryKey();
std::string GetExeFolder();
std::string GetSystemFolder();
std::string GetResourcesFolder();
std::string GetLanguageResourcesFolder();
std::string GetLanguageHelpFolder();
std::string GetHelpFolder();
std::string GetAppDataFolder();
std::string GetUserPreferenceFolder();
std::string GetSettingsFolder();
std::string GetSpecialFolderPath(int csidl);
std::string ReadPreferenceLocationFromIni(const std::string& key);
// Forgets the cached preference location and language map (tests, unload).
void ResetSettingsCaches();

bool LocateHelpFile(const std::string& fileName, std::string& path);
uint32_t GetResourceLanguageId();
uint32_t GetPrimaryLanguageLcid();
uint32_t GetSystemLcid();
bool LoadLanguageMappings();

// Message dialog types and buttons of the class library.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint32_t {
  mbYes = 1 << 0,
  mbNo = 1 << 1,
  mbOK = 1 << 2,
  mbCancel = 1 << 3,
  mbAbort = 1 << 4,
  mbRetry = 1 << 5,
  mbIgnore = 1 << 6,
  mbAll = 1 << 7,
  mbNoToAll = 1 << 8,
  mbYesToAll = 1 << 9,
  mbHelp = 1 << 10
};
using TMsgDlgButtons = uint32_t;
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7;

// Shows a message dialog (in test mode: prints one line and ends the process with exit code 1).
int ShowDialogWithCaption(const std::string& caption, const std::string& message, TMsgDlgType type,
                          TMsgDlgButtons buttons);
void ShowErrorDialog(const std::string& message, const std::string& caption = {});
void ShowInformationDialog(const std::string& message, const std::string& caption = {});

// How a message dialog is shown outside test mode: the dialog layer installs the real one.
using MessageDialogProc =
    std::function<int(const std::string& caption, const std::string& message, TMsgDlgType, TMsgDlgButtons)>;
void SetMessageDialogProc(MessageDialogProc proc);

bool IsTestMode();
[[noreturn]] void TerminateWithExitCode(uint32_t code);
bool IsCtrlDown();
bool IsShiftDown();
bool IsAltDown();
bool IsWindows2000();
bool IsWindowsVistaOrLater();
std::string GetEnvironmentString(const std::string& name);
win::HMODULE GetHostModuleHandle();
bool IsSameText(const std::string& a, const std::string& b);

}  // namespace rt
