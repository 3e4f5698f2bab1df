// Binding of the host's exported ClientAPI_ and VFSAPI_ functions, and their wrappers.
#pragma once
#include <cstdint>
#include <string>

#include <hostapi/client_api.h>
#include <win/types.h>

namespace win {
struct LOGFONTA;
}

namespace rt {

// Binds every ClientAPI_ export of the host executable once; later calls do nothing.
void BindClientApi();
// Binds the VFSAPI_ exports (left empty when there is no host module).
void BindVfsApi();
void ClearVfsApi();
// Unregisters and drops the synchronisation objects.
void ReleaseClientSynchronizers();
// Forgets every binding (tests loading another host).
void ResetClientApiBinding();
bool ClientApiBound();

void* GetClientApiProc(const char* name);
void* GetVfsApiProc(const char* name);

void GetClientInterface(hostapi::IClient** client);
bool GetPrefUseLuna();
bool GetPrefHideFloatingPanels();
void SetPrefHideFloatingPanels(bool value);
bool GetUseExternalWebBrowser();
void RemoveSynchronize(hostapi::ISynchronizeObject* object);
bool GetIntegratedHelpSystem();
bool GetUseSystemLocaleLanguage();
bool GetUseLocalizedDialogs();
bool ExistSpecific(const std::string& fileName);
std::string ExtractWholeFileNameFromPath(const std::string& path);
std::string ConvertFileNameToExeFileName(const std::string& fileName);
void GetTranslationManager(hostapi::ITranslationManager** manager);
int32_t ClientUpdateFont(win::LOGFONTA* font);
void ClientSetErrorInfo(const std::u16string& message, const std::u16string& report, const void* address);
void ClientClearErrorInfo();
void ClientHandleException(int32_t code);
bool VFS_FileExists(const std::string& fileName);
// Leaves `result` unchanged when the host lacks the export.
void VFS_ExtractFileName(const std::string& path, std::string& result);

}  // namespace rt
