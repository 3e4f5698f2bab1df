// Where the host keeps its settings and files; message boxes; test mode; small system queries.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include <vcl/dialogs.h>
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

// Message dialog types, buttons and modal results are the class library's.
using vcl::TMsgDlgButtons;
using vcl::TMsgDlgType;
using vcl::mtConfirmation, vcl::mtCustom, vcl::mtError, vcl::mtInformation, vcl::mtWarning;
using vcl::mbAbort, vcl::mbAll, vcl::mbCancel, vcl::mbHelp, vcl::mbIgnore, vcl::mbNo, vcl::mbNoToAll, vcl::mbOK,
    vcl::mbRetry, vcl::mbYes, vcl::mbYesToAll;
using vcl::mrAbort, vcl::mrCancel, vcl::mrIgnore, vcl::mrNo, vcl::mrNone, vcl::mrOk, vcl::mrRetry, vcl::mrYes;

// Shows a message dialog (in test mode: prints one line and ends the process with exit code 1).
int ShowDialogWithCaption(const std::string& caption, const std::string& message, TMsgDlgType type,
                          TMsgDlgButtons buttons);
void ShowErrorDialog(const std::string& message, const std::string& caption = {});
void ShowInformationDialog(const std::string& message, const std::string& caption = {});

// How a message dialog is shown outside test mode: the dialog layer installs the real one.
using MessageDialogProc =
    std::function<int(const std::string& caption, const std::string& message, TMsgDlgType, TMsgDlgButtons)>;
void SetMessageDialogProc(MessageDialogProc proc);
// The answer of a dialog that nobody can see: its first button (OK, else Yes, else Cancel).
int FirstButtonResult(TMsgDlgButtons buttons);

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
