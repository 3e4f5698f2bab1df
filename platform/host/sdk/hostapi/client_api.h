// The plain functions the host exports for plug-ins: their names, in binding order, and their
// types. A plug-in looks them up by name in the host executable; any of them may be missing.
#pragma once
#include <cstdint>

#include "hostapi/interfaces.h"

namespace win {
// Declared only by name because ClientAPI_UpdateFont_t needs no more than a pointer to it, and a
// pointer to an incomplete type is enough for a function type. The header therefore doesn't force
// the Windows font definitions on whoever includes it. Code that fills in a font or reads its
// fields before or after the call needs the full definition, and that definition must be a struct
// of this name inside namespace win. A struct of the same name in the global namespace would be a
// different type, and its pointer would not convert.
struct LOGFONTA;
}

namespace hostapi {

// Capacity of the text buffers passed to the exports that fill one (terminating 0 included).
inline constexpr int32_t kClientApiBufferSize = 4096;

// ClientAPI_ family.
using ClientAPI_GetClientInterface_t = void (*)(hostapi::IClient** client);
using ClientAPI_GetPrefAnimatedPanels_t = bool (*)();
using ClientAPI_SetPrefAnimatedPanels_t = void (*)(bool value);
using ClientAPI_GetPrefSaveToolsLayout_t = bool (*)();
using ClientAPI_SetPrefSaveToolsLayout_t = void (*)(bool value);
using ClientAPI_GetPrefAutoTransparency_t = bool (*)();
using ClientAPI_SetPrefAutoTransparency_t = void (*)(bool value);
using ClientAPI_GetPrefDynamicTransparency_t = bool (*)();
using ClientAPI_SetPrefDynamicTransparency_t = void (*)(bool value);
using ClientAPI_GetPrefHighestTransparency_t = int32_t (*)();
using ClientAPI_SetPrefHighestTransparency_t = void (*)(int32_t value);
using ClientAPI_GetPrefLowestTransparency_t = int32_t (*)();
using ClientAPI_SetPrefLowestTransparency_t = void (*)(int32_t value);
using ClientAPI_GetPrefForceTransparency_t = bool (*)();
using ClientAPI_SetPrefForceTransparency_t = void (*)(bool value);
using ClientAPI_GetPrefSuppressStartupScreen_t = bool (*)();
using ClientAPI_SetPrefSuppressStartupScreen_t = void (*)(bool value);
using ClientAPI_GetPrefShowPathInTitleBar_t = bool (*)();
using ClientAPI_SetPrefShowPathInTitleBar_t = void (*)(bool value);
using ClientAPI_GetPrefUseShadows_t = bool (*)();
using ClientAPI_SetPrefUseShadows_t = void (*)(bool value);
using ClientAPI_GetPrefUseLuna_t = bool (*)();
using ClientAPI_SetPrefUseLuna_t = void (*)(bool value);
using ClientAPI_GetPrefHideFloatingPanels_t = bool (*)();
using ClientAPI_SetPrefHideFloatingPanels_t = void (*)(bool value);
using ClientAPI_GetPrefPopupDelay_t = int32_t (*)();
using ClientAPI_SetPrefPopupDelay_t = void (*)(int32_t value);
using ClientAPI_GetPrefHideDelay_t = int32_t (*)();
using ClientAPI_SetPrefHideDelay_t = void (*)(int32_t value);
using ClientAPI_GetPrefAnimationSpeed_t = int32_t (*)();
using ClientAPI_SetPrefAnimationSpeed_t = void (*)(int32_t value);
using ClientAPI_GetPrefRestoreOpenDocuments_t = bool (*)();
using ClientAPI_SetPrefRestoreOpenDocuments_t = void (*)(bool value);
using ClientAPI_GetPrefRestoreExcludedDocumentKinds_t = void (*)(char* buffer, int32_t bufferSize);
using ClientAPI_SetPrefRestoreExcludedDocumentKinds_t = void (*)(const char* value);
using ClientAPI_GetPrefOpenTasksWhenNothingOpen_t = bool (*)();
using ClientAPI_SetPrefOpenTasksWhenNothingOpen_t = void (*)(bool value);
using ClientAPI_GetPrefShowViewTabs_t = bool (*)();
using ClientAPI_SetPrefShowViewTabs_t = void (*)(bool value);
using ClientAPI_GetPrefRememberFormsPerDocumentKind_t = bool (*)();
using ClientAPI_SetPrefRememberFormsPerDocumentKind_t = void (*)(bool value);
using ClientAPI_GetPrefShowComponentSymbols_t = bool (*)();
using ClientAPI_SetPrefShowComponentSymbols_t = void (*)(bool value);
using ClientAPI_GetUseExternalWebBrowser_t = bool (*)();
using ClientAPI_SetUseExternalWebBrowser_t = void (*)(bool value);
using ClientAPI_GetPrefHoverInformation_t = bool (*)();
using ClientAPI_SetPrefHoverInformation_t = void (*)(bool value);
using ClientAPI_GetPrefHoverInformationDelay_t = int32_t (*)();
using ClientAPI_SetPrefHoverInformationDelay_t = void (*)(int32_t value);
using ClientAPI_GetPrefClickInformation_t = bool (*)();
using ClientAPI_SetPrefClickInformation_t = void (*)(bool value);
using ClientAPI_GetPrefClickInformationDelay_t = int32_t (*)();
using ClientAPI_SetPrefClickInformationDelay_t = void (*)(int32_t value);
using ClientAPI_GetPrefShowNavigationBar_t = bool (*)();
using ClientAPI_SetPrefShowNavigationBar_t = void (*)(bool value);
using ClientAPI_GetPrefFavoritesThumbnailSize_t = int32_t (*)();
using ClientAPI_SetPrefFavoritesThumbnailSize_t = void (*)(int32_t value);
using ClientAPI_GetPrefShowDocumentsBar_t = bool (*)();
using ClientAPI_SetPrefShowDocumentsBar_t = void (*)(bool value);
using ClientAPI_GetPrefDocumentsBarGrouping_t = int32_t (*)();
using ClientAPI_SetPrefDocumentsBarGrouping_t = void (*)(int32_t value);
using ClientAPI_GetPrefDocumentsBarEqualButtons_t = bool (*)();
using ClientAPI_SetPrefDocumentsBarEqualButtons_t = void (*)(bool value);
using ClientAPI_GetPrefDocumentsBarAutoHide_t = bool (*)();
using ClientAPI_SetPrefDocumentsBarAutoHide_t = void (*)(bool value);
using ClientAPI_GetPrefDocumentsBarMultiLine_t = bool (*)();
using ClientAPI_SetPrefDocumentsBarMultiLine_t = void (*)(bool value);
using ClientAPI_GetPrefDocumentsBarMiddleClickClose_t = bool (*)();
using ClientAPI_SetPrefDocumentsBarMiddleClickClose_t = void (*)(bool value);
using ClientAPI_GetPrefCtrlTabActivatesRecent_t = bool (*)();
using ClientAPI_SetPrefCtrlTabActivatesRecent_t = void (*)(bool value);
using ClientAPI_GetPrefActivateLastActiveOnClose_t = bool (*)();
using ClientAPI_SetPrefActivateLastActiveOnClose_t = void (*)(bool value);
using ClientAPI_GetPrefCurrentOutputGenerator_t = void (*)(char* buffer, int32_t bufferSize);
using ClientAPI_SetPrefCurrentOutputGenerator_t = void (*)(const char* value);
using ClientAPI_GetPrefShowStatusBar_t = bool (*)();
using ClientAPI_SetPrefShowStatusBar_t = void (*)(bool value);
using ClientAPI_GetPrefPanelDockingHints_t = bool (*)();
using ClientAPI_SetPrefPanelDockingHints_t = void (*)(bool value);
using ClientAPI_GetPrefMenuAnimation_t = bool (*)();
using ClientAPI_SetPrefMenuAnimation_t = void (*)(bool value);
using ClientAPI_GetPrefHoverPreviewSize_t = int32_t (*)();
using ClientAPI_SetPrefHoverPreviewSize_t = void (*)(int32_t value);
using ClientAPI_GetPrefRestoreWorkspace_t = bool (*)();
using ClientAPI_SetPrefRestoreWorkspace_t = void (*)(bool value);
using ClientAPI_GetPrefShowTasksAtStartup_t = bool (*)();
using ClientAPI_SetPrefShowTasksAtStartup_t = void (*)(bool value);
using ClientAPI_GetPrefRestoreFormsPosition_t = bool (*)();
using ClientAPI_SetPrefRestoreFormsPosition_t = void (*)(bool value);
using ClientAPI_GetIntegratedHelpSystem_t = bool (*)();
using ClientAPI_SetIntegratedHelpSystem_t = void (*)(bool value);
using ClientAPI_GetUseSystemLocaleLanguage_t = bool (*)();
using ClientAPI_SetUseSystemLocaleLanguage_t = void (*)(bool value);
using ClientAPI_GetUseLocalizedDialogs_t = bool (*)();
using ClientAPI_SetUseLocalizedDialogs_t = void (*)(bool value);
using ClientAPI_GetUseLocalizedResources_t = bool (*)();
using ClientAPI_SetUseLocalizedResources_t = void (*)(bool value);
using ClientAPI_ShowProductStartup_t = void (*)();
using ClientAPI_HideProductStartup_t = void (*)();
using ClientAPI_AddStartupMessage_t = void (*)(const char* message);
using ClientAPI_AddShutdownMessage_t = void (*)(const char* message);
using ClientAPI_Synchronize_t = void (*)(hostapi::ISynchronizeObject* object);
using ClientAPI_RemoveSynchronize_t = void (*)(hostapi::ISynchronizeObject* object);
using ClientAPI_CheckSynchronize_t = bool (*)();
using ClientAPI_ExistSpecific_t = bool (*)(const char* fileName);
using ClientAPI_ExtractWholeFileNameFromPath_t = void (*)(const char* path, char* buffer, int32_t bufferSize);
using ClientAPI_ConvertFileNameToExeFileName_t = void (*)(const char* fileName, char* buffer, int32_t bufferSize);
using ClientAPI_ConvertFileNameToWildCard_t = void (*)(const char* fileName, char* buffer, int32_t bufferSize);
using ClientAPI_EraseFile_t = bool (*)(const char* fileName);
using ClientAPI_ExtractFileDirFromPath_t = void (*)(const char* path, char* buffer, int32_t bufferSize);
using ClientAPI_ExtractFileExtFromPath_t = void (*)(const char* path, char* buffer, int32_t bufferSize);
using ClientAPI_ExtractFileNameFromPath_t = void (*)(const char* path, char* buffer, int32_t bufferSize);
using ClientAPI_FilePathInShort_t = void (*)(const char* path, int32_t maxLength, char* buffer, int32_t bufferSize);
using ClientAPI_GetPCharFromFile_t = int32_t (*)(const char* fileName, char* buffer, int32_t bufferSize);
using ClientAPI_ForceFileNameExtension_t = void (*)(const char* fileName, const char* extension, char* buffer, int32_t bufferSize);
using ClientAPI_GetFileSize_t = int64_t (*)(const char* fileName);
using ClientAPI_IsFileReadOnly_t = bool (*)(const char* fileName);
using ClientAPI_MakeNewBackUp_t = bool (*)(const char* fileName, int32_t maxBackups);
using ClientAPI_RemoveModuleFromMemory_t = bool (*)(const char* moduleName);
using ClientAPI_SameFileName_t = bool (*)(const char* a, const char* b);
using ClientAPI_SetFileFromPChar_t = bool (*)(const char* fileName, const char* text);
using ClientAPI_GetLocalAppDataFolder_t = void (*)(char* buffer, int32_t bufferSize);
using ClientAPI_GetCommonAppDataFolder_t = void (*)(char* buffer, int32_t bufferSize);
using ClientAPI_GetUserAppDataFolder_t = void (*)(char* buffer, int32_t bufferSize);
using ClientAPI_GetHelpFileAndTopic_t = bool (*)(const char* reference, char* helpFile, int32_t helpFileSize, char* topic, int32_t topicSize);
using ClientAPI_GetTranslationManager_t = void (*)(hostapi::ITranslationManager** manager);
using ClientAPI_GetOptionsManager_t = void (*)(hostapi::IOptionsManager** manager);
using ClientAPI_UpdateFont_t = int32_t (*)(win::LOGFONTA* font);
using ClientAPI_SetErrorInfo_t = void (*)(const char16_t* message, const char16_t* report, void* address);
using ClientAPI_ClearErrorInfo_t = void (*)();
using ClientAPI_HandleException_t = void (*)(int32_t code);
using ClientAPI_QueryUpdatesInfo_t = bool (*)(char* buffer, int32_t bufferSize);
using ClientAPI_SetUpdatesInfo_t = void (*)(const char* info);
using ClientAPI_BeginCursor_t = void (*)();
using ClientAPI_EndCursor_t = void (*)();

// VFSAPI_ family: the host's virtual file system.
using VFSAPI_VFS_MapVirtualDrive_t = bool (*)(const char* driveName, const char* path);
using VFSAPI_VFS_UnMapVirtualDrive_t = bool (*)(const char* driveName);
using VFSAPI_VFS_RenameVirtualDrive_t = bool (*)(const char* oldName, const char* newName);
using VFSAPI_VFS_GetMappedDriveCount_t = int32_t (*)();
using VFSAPI_VFS_GetMappedDriveName_t = void (*)(int32_t index, char* buffer, int32_t bufferSize);
using VFSAPI_VFSAssign_t = int32_t (*)(const char* path);
using VFSAPI_VFSAssignFile_t = int32_t (*)(const char* path, int32_t mode);
using VFSAPI_VFSCloseFile_t = void (*)(int32_t file);
using VFSAPI_VFS_Reset_t = bool (*)(int32_t file);
using VFSAPI_VFS_Rewrite_t = bool (*)(int32_t file);
using VFSAPI_VFS_Truncate_t = bool (*)(int32_t file);
using VFSAPI_VFS_Seek_t = bool (*)(int32_t file, int64_t position);
using VFSAPI_VFSBlockRead_t = int32_t (*)(int32_t file, void* data, int32_t count);
using VFSAPI_VFSBlockWrite_t = int32_t (*)(int32_t file, const void* data, int32_t count);
using VFSAPI_VFS_EOF_t = bool (*)(int32_t file);
using VFSAPI_VFS_FilePos_t = int64_t (*)(int32_t file);
using VFSAPI_VFS_FileSize_t = int64_t (*)(int32_t file);
using VFSAPI_VFS_IOResult_t = int32_t (*)();
using VFSAPI_VFS_CreateDir_t = bool (*)(const char* path);
using VFSAPI_VFSCreateFile_t = int32_t (*)(const char* path);
using VFSAPI_VFS_DeleteDir_t = bool (*)(const char* path);
using VFSAPI_VFS_DeleteFile_t = bool (*)(const char* path);
using VFSAPI_VFS_RenameFile_t = bool (*)(const char* from, const char* to);
using VFSAPI_CopyFileToVFSFile_t = bool (*)(const char* from, const char* to);
using VFSAPI_CopyVFSFileToFile_t = bool (*)(const char* from, const char* to);
using VFSAPI_VFS_ExportToFile_t = bool (*)(const char* from, const char* to);
using VFSAPI_VFS_ImportFile_t = bool (*)(const char* from, const char* to);
using VFSAPI_VFS_ChangeFileName_t = bool (*)(const char* from, const char* to);
using VFSAPI_VFS_MakeShortCut_t = bool (*)(const char* target, const char* shortcut);
using VFSAPI_VFS_CopyFile_t = bool (*)(const char* from, const char* to);
using VFSAPI_VFS_CopyLink_t = bool (*)(const char* from, const char* to);
using VFSAPI_VFS_MoveFile_t = bool (*)(const char* from, const char* to);
using VFSAPI_VFS_MakePath_t = bool (*)(const char* path);
using VFSAPI_VFS_DirectoryExists_t = bool (*)(const char* path);
using VFSAPI_VFS_IsValidPath_t = bool (*)(const char* path);
using VFSAPI_VFS_FileExists_t = bool (*)(const char* fileName);
using VFSAPI_VFS_IsVFSFileName_t = bool (*)(const char* path);
using VFSAPI_VFS_IsNullAddress_t = bool (*)(const char* path);
using VFSAPI_VFS_FileSizeByName_t = int64_t (*)(const char* path);
using VFSAPI_VFS_GetExternalPathForDrive_t = void (*)(const char* driveName, char* buffer, int32_t bufferSize);
using VFSAPI_VFS_GetExternalPathForFile_t = void (*)(const char* path, char* buffer, int32_t bufferSize);
using VFSAPI_VFS_GetFullPathForFile_t = void (*)(const char* path, char* buffer, int32_t bufferSize);
using VFSAPI_VFS_GetFullPathDisplay_t = void (*)(const char* path, char* buffer, int32_t bufferSize);
using VFSAPI_VFS_ExpandRelativePath_t = void (*)(const char* base, const char* path, char* buffer, int32_t bufferSize);
using VFSAPI_VFS_ExtractFileDir_t = void (*)(const char* path, char* buffer, int32_t bufferSize);
using VFSAPI_VFS_ExtractFilePath_t = void (*)(const char* path, char* buffer, int32_t bufferSize);
using VFSAPI_VFS_ExtractFileDrive_t = void (*)(const char* path, char* buffer, int32_t bufferSize);
using VFSAPI_VFS_ExtractFileOffset_t = int32_t (*)(const char* path);
using VFSAPI_VFS_ExtractFileExt_t = void (*)(const char* path, char* buffer, int32_t bufferSize);
using VFSAPI_VFS_ExtractFileName_t = void (*)(const char* path, char* buffer, int32_t bufferSize);
using VFSAPI_VFS_ExtractRelativePath_t = void (*)(const char* base, const char* path, char* buffer, int32_t bufferSize);
using VFSAPI_VFS_PreviousFolder_t = void (*)(const char* path, char* buffer, int32_t bufferSize);
using VFSAPI_VFS_ProcessPath_t = void (*)(const char* path, char* buffer, int32_t bufferSize);
using VFSAPI_VFS_ResolveShortCut_t = void (*)(const char* path, char* buffer, int32_t bufferSize);
using VFSAPI_VFS_FindClose_t = void (*)(void* search);
using VFSAPI_VFS_FindNext_t = int32_t (*)(void* search);
using VFSAPI_VFS_FindFirst_t = int32_t (*)(const char* pattern, int32_t attributes, void* search);
using VFSAPI_VFS_StreamCreate_t = void* (*)();
using VFSAPI_VFS_StreamDestroy_t = void (*)(void* stream);
using VFSAPI_VFS_StreamLoadFromFile_t = bool (*)(void* stream, const char* fileName);
using VFSAPI_VFS_StreamRead_t = int32_t (*)(void* stream, void* data, int32_t count);
using VFSAPI_VFS_StreamSaveToFile_t = bool (*)(void* stream, const char* fileName);
using VFSAPI_VFS_StreamSeek_t = int64_t (*)(void* stream, int64_t offset, int32_t origin);
using VFSAPI_VFS_StreamSetSize_t = void (*)(void* stream, int64_t size);
using VFSAPI_VFS_StreamWrite_t = int32_t (*)(void* stream, const void* data, int32_t count);
using VFSAPI_VFS_GetFileAttributesByName_t = int32_t (*)(const char* path);
using VFSAPI_VFS_GetFileAttributesByNameNew_t = int32_t (*)(const char* path);
using VFSAPI_VFS_GetFileEditorName_t = void (*)(const char* path, char* buffer, int32_t bufferSize);
using VFSAPI_VFS_RestoreFromRecycleBin_t = bool (*)(const char* path);
using VFSAPI_VFS_SetFileAttributesByName_t = bool (*)(const char* path, int32_t attributes);
using VFSAPI_VFS_SetFileEditorName_t = bool (*)(const char* path, const char* editorName);
using VFSAPI_VFS_ExportToFileEx_t = bool (*)(const char* from, const char* to, int32_t flags);
using VFSAPI_VFS_ImportFileEx_t = bool (*)(const char* from, const char* to, int32_t flags);
using VFSAPI_VFS_CopyFileEx_t = bool (*)(const char* from, const char* to, int32_t flags);
using VFSAPI_VFS_CopyLinkEx_t = bool (*)(const char* from, const char* to, int32_t flags);
using VFSAPI_VFS_MoveFileEx_t = bool (*)(const char* from, const char* to, int32_t flags);
using VFSAPI_VFS_GetShortcutInfo_t = bool (*)(const char* path, char* buffer, int32_t bufferSize);
using VFSAPI_VFS_UpdateShortCut_t = bool (*)(const char* shortcut, const char* target);
using VFSAPI_VFS_CreateStorageDevice_t = bool (*)(const char* path);

// Number of entries in kClientApiNames, and so the bound for a loop over it or for a table of
// resolved addresses kept alongside. The first entry is a single getter, then come 48 Get/Set
// pairs, then 38 single functions: 1 + 96 + 38 = 135. Change it together with the list. One name
// too many for the count doesn't compile, but a count that is too high does: the array is then
// padded with null pointers at its end, and a lookup loop would pass null as a name.
inline constexpr int kClientApiCount = 135;
// Position is the contract here: the entries follow the order of the ClientAPI_ function types
// above, and each type is the entry's text plus "_t". Index 0 is ClientAPI_GetClientInterface, the
// getter of pair n sits at 2n - 1 and its setter at 2n, so the eleventh pair, UseLuna, has 21 and
// 22. Index 97 is ClientAPI_ShowProductStartup, the first entry after the pairs. Swapping two
// entries still compiles, yet code that picks a function by index would then call an address
// through the wrong type, with the wrong arguments.
inline constexpr const char* kClientApiNames[kClientApiCount] = {
    "ClientAPI_GetClientInterface",
    "ClientAPI_GetPrefAnimatedPanels",
    "ClientAPI_SetPrefAnimatedPanels",
    "ClientAPI_GetPrefSaveToolsLayout",
    "ClientAPI_SetPrefSaveToolsLayout",
    "ClientAPI_GetPrefAutoTransparency",
    "ClientAPI_SetPrefAutoTransparency",
    "ClientAPI_GetPrefDynamicTransparency",
    "ClientAPI_SetPrefDynamicTransparency",
    "ClientAPI_GetPrefHighestTransparency",
    "ClientAPI_SetPrefHighestTransparency",
    "ClientAPI_GetPrefLowestTransparency",
    "ClientAPI_SetPrefLowestTransparency",
    "ClientAPI_GetPrefForceTransparency",
    "ClientAPI_SetPrefForceTransparency",
    "ClientAPI_GetPrefSuppressStartupScreen",
    "ClientAPI_SetPrefSuppressStartupScreen",
    "ClientAPI_GetPrefShowPathInTitleBar",
    "ClientAPI_SetPrefShowPathInTitleBar",
    "ClientAPI_GetPrefUseShadows",
    "ClientAPI_SetPrefUseShadows",
    "ClientAPI_GetPrefUseLuna",
    "ClientAPI_SetPrefUseLuna",
    "ClientAPI_GetPrefHideFloatingPanels",
    "ClientAPI_SetPrefHideFloatingPanels",
    "ClientAPI_GetPrefPopupDelay",
    "ClientAPI_SetPrefPopupDelay",
    "ClientAPI_GetPrefHideDelay",
    "ClientAPI_SetPrefHideDelay",
    "ClientAPI_GetPrefAnimationSpeed",
    "ClientAPI_SetPrefAnimationSpeed",
    "ClientAPI_GetPrefRestoreOpenDocuments",
    "ClientAPI_SetPrefRestoreOpenDocuments",
    "ClientAPI_GetPrefRestoreExcludedDocumentKinds",
    "ClientAPI_SetPrefRestoreExcludedDocumentKinds",
    "ClientAPI_GetPrefOpenTasksWhenNothingOpen",
    "ClientAPI_SetPrefOpenTasksWhenNothingOpen",
    "ClientAPI_GetPrefShowViewTabs",
    "ClientAPI_SetPrefShowViewTabs",
    "ClientAPI_GetPrefRememberFormsPerDocumentKind",
    "ClientAPI_SetPrefRememberFormsPerDocumentKind",
    "ClientAPI_GetPrefShowComponentSymbols",
    "ClientAPI_SetPrefShowComponentSymbols",
    "ClientAPI_GetUseExternalWebBrowser",
    "ClientAPI_SetUseExternalWebBrowser",
    "ClientAPI_GetPrefHoverInformation",
    "ClientAPI_SetPrefHoverInformation",
    "ClientAPI_GetPrefHoverInformationDelay",
    "ClientAPI_SetPrefHoverInformationDelay",
    "ClientAPI_GetPrefClickInformation",
    "ClientAPI_SetPrefClickInformation",
    "ClientAPI_GetPrefClickInformationDelay",
    "ClientAPI_SetPrefClickInformationDelay",
    "ClientAPI_GetPrefShowNavigationBar",
    "ClientAPI_SetPrefShowNavigationBar",
    "ClientAPI_GetPrefFavoritesThumbnailSize",
    "ClientAPI_SetPrefFavoritesThumbnailSize",
    "ClientAPI_GetPrefShowDocumentsBar",
    "ClientAPI_SetPrefShowDocumentsBar",
    "ClientAPI_GetPrefDocumentsBarGrouping",
    "ClientAPI_SetPrefDocumentsBarGrouping",
    "ClientAPI_GetPrefDocumentsBarEqualButtons",
    "ClientAPI_SetPrefDocumentsBarEqualButtons",
    "ClientAPI_GetPrefDocumentsBarAutoHide",
    "ClientAPI_SetPrefDocumentsBarAutoHide",
    "ClientAPI_GetPrefDocumentsBarMultiLine",
    "ClientAPI_SetPrefDocumentsBarMultiLine",
    "ClientAPI_GetPrefDocumentsBarMiddleClickClose",
    "ClientAPI_SetPrefDocumentsBarMiddleClickClose",
    "ClientAPI_GetPrefCtrlTabActivatesRecent",
    "ClientAPI_SetPrefCtrlTabActivatesRecent",
    "ClientAPI_GetPrefActivateLastActiveOnClose",
    "ClientAPI_SetPrefActivateLastActiveOnClose",
    "ClientAPI_GetPrefCurrentOutputGenerator",
    "ClientAPI_SetPrefCurrentOutputGenerator",
    "ClientAPI_GetPrefShowStatusBar",
    "ClientAPI_SetPrefShowStatusBar",
    "ClientAPI_GetPrefPanelDockingHints",
    "ClientAPI_SetPrefPanelDockingHints",
    "ClientAPI_GetPrefMenuAnimation",
    "ClientAPI_SetPrefMenuAnimation",
    "ClientAPI_GetPrefHoverPreviewSize",
    "ClientAPI_SetPrefHoverPreviewSize",
    "ClientAPI_GetPrefRestoreWorkspace",
    "ClientAPI_SetPrefRestoreWorkspace",
    "ClientAPI_GetPrefShowTasksAtStartup",
    "ClientAPI_SetPrefShowTasksAtStartup",
    "ClientAPI_GetPrefRestoreFormsPosition",
    "ClientAPI_SetPrefRestoreFormsPosition",
    "ClientAPI_GetIntegratedHelpSystem",
    "ClientAPI_SetIntegratedHelpSystem",
    "ClientAPI_GetUseSystemLocaleLanguage",
    "ClientAPI_SetUseSystemLocaleLanguage",
    "ClientAPI_GetUseLocalizedDialogs",
    "ClientAPI_SetUseLocalizedDialogs",
    "ClientAPI_GetUseLocalizedResources",
    "ClientAPI_SetUseLocalizedResources",
    "ClientAPI_ShowProductStartup",
    "ClientAPI_HideProductStartup",
    "ClientAPI_AddStartupMessage",
    "ClientAPI_AddShutdownMessage",
    "ClientAPI_Synchronize",
    "ClientAPI_RemoveSynchronize",
    "ClientAPI_CheckSynchronize",
    "ClientAPI_ExistSpecific",
    "ClientAPI_ExtractWholeFileNameFromPath",
    "ClientAPI_ConvertFileNameToExeFileName",
    "ClientAPI_ConvertFileNameToWildCard",
    "ClientAPI_EraseFile",
    "ClientAPI_ExtractFileDirFromPath",
    "ClientAPI_ExtractFileExtFromPath",
    "ClientAPI_ExtractFileNameFromPath",
    "ClientAPI_FilePathInShort",
    "ClientAPI_GetPCharFromFile",
    "ClientAPI_ForceFileNameExtension",
    "ClientAPI_GetFileSize",
    "ClientAPI_IsFileReadOnly",
    "ClientAPI_MakeNewBackUp",
    "ClientAPI_RemoveModuleFromMemory",
    "ClientAPI_SameFileName",
    "ClientAPI_SetFileFromPChar",
    "ClientAPI_GetLocalAppDataFolder",
    "ClientAPI_GetCommonAppDataFolder",
    "ClientAPI_GetUserAppDataFolder",
    "ClientAPI_GetHelpFileAndTopic",
    "ClientAPI_GetTranslationManager",
    "ClientAPI_GetOptionsManager",
    "ClientAPI_UpdateFont",
    "ClientAPI_SetErrorInfo",
    "ClientAPI_ClearErrorInfo",
    "ClientAPI_HandleException",
    "ClientAPI_QueryUpdatesInfo",
    "ClientAPI_SetUpdatesInfo",
    "ClientAPI_BeginCursor",
    "ClientAPI_EndCursor",
};
// Number of entries in kVfsApiNames, counted apart from the ClientAPI_ names, so indexes start
// again at 0 for this family. Code that keeps both families in one table has to add
// kClientApiCount: the first name here would land at 135 and the last, index 78, at 213, for 214
// slots in total. As with the other count, raising it without adding a name leaves a null pointer
// at the end of the array.
inline constexpr int kVfsApiCount = 79;
// Same order as the VFSAPI_ types above, even where that isn't the order of use: VFS_FindClose has
// index 54, VFS_FindNext 55 and VFS_FindFirst 56. The spelling isn't uniform either, since
// VFSAPI_VFSAssign, VFSAPI_VFSBlockRead and VFSAPI_CopyFileToVFSFile lack the "VFS_" part that
// most entries have, and an export is found only by its exact, case-sensitive name. An export that
// isn't found must keep its slot, for instance as a null address tested before the call; closing
// the gap would shift each later function to a wrong type.
inline constexpr const char* kVfsApiNames[kVfsApiCount] = {
    "VFSAPI_VFS_MapVirtualDrive",
    "VFSAPI_VFS_UnMapVirtualDrive",
    "VFSAPI_VFS_RenameVirtualDrive",
    "VFSAPI_VFS_GetMappedDriveCount",
    "VFSAPI_VFS_GetMappedDriveName",
    "VFSAPI_VFSAssign",
    "VFSAPI_VFSAssignFile",
    "VFSAPI_VFSCloseFile",
    "VFSAPI_VFS_Reset",
    "VFSAPI_VFS_Rewrite",
    "VFSAPI_VFS_Truncate",
    "VFSAPI_VFS_Seek",
    "VFSAPI_VFSBlockRead",
    "VFSAPI_VFSBlockWrite",
    "VFSAPI_VFS_EOF",
    "VFSAPI_VFS_FilePos",
    "VFSAPI_VFS_FileSize",
    "VFSAPI_VFS_IOResult",
    "VFSAPI_VFS_CreateDir",
    "VFSAPI_VFSCreateFile",
    "VFSAPI_VFS_DeleteDir",
    "VFSAPI_VFS_DeleteFile",
    "VFSAPI_VFS_RenameFile",
    "VFSAPI_CopyFileToVFSFile",
    "VFSAPI_CopyVFSFileToFile",
    "VFSAPI_VFS_ExportToFile",
    "VFSAPI_VFS_ImportFile",
    "VFSAPI_VFS_ChangeFileName",
    "VFSAPI_VFS_MakeShortCut",
    "VFSAPI_VFS_CopyFile",
    "VFSAPI_VFS_CopyLink",
    "VFSAPI_VFS_MoveFile",
    "VFSAPI_VFS_MakePath",
    "VFSAPI_VFS_DirectoryExists",
    "VFSAPI_VFS_IsValidPath",
    "VFSAPI_VFS_FileExists",
    "VFSAPI_VFS_IsVFSFileName",
    "VFSAPI_VFS_IsNullAddress",
    "VFSAPI_VFS_FileSizeByName",
    "VFSAPI_VFS_GetExternalPathForDrive",
    "VFSAPI_VFS_GetExternalPathForFile",
    "VFSAPI_VFS_GetFullPathForFile",
    "VFSAPI_VFS_GetFullPathDisplay",
    "VFSAPI_VFS_ExpandRelativePath",
    "VFSAPI_VFS_ExtractFileDir",
    "VFSAPI_VFS_ExtractFilePath",
    "VFSAPI_VFS_ExtractFileDrive",
    "VFSAPI_VFS_ExtractFileOffset",
    "VFSAPI_VFS_ExtractFileExt",
    "VFSAPI_VFS_ExtractFileName",
    "VFSAPI_VFS_ExtractRelativePath",
    "VFSAPI_VFS_PreviousFolder",
    "VFSAPI_VFS_ProcessPath",
    "VFSAPI_VFS_ResolveShortCut",
    "VFSAPI_VFS_FindClose",
    "VFSAPI_VFS_FindNext",
    "VFSAPI_VFS_FindFirst",
    "VFSAPI_VFS_StreamCreate",
    "VFSAPI_VFS_StreamDestroy",
    "VFSAPI_VFS_StreamLoadFromFile",
    "VFSAPI_VFS_StreamRead",
    "VFSAPI_VFS_StreamSaveToFile",
    "VFSAPI_VFS_StreamSeek",
    "VFSAPI_VFS_StreamSetSize",
    "VFSAPI_VFS_StreamWrite",
    "VFSAPI_VFS_GetFileAttributesByName",
    "VFSAPI_VFS_GetFileAttributesByNameNew",
    "VFSAPI_VFS_GetFileEditorName",
    "VFSAPI_VFS_RestoreFromRecycleBin",
    "VFSAPI_VFS_SetFileAttributesByName",
    "VFSAPI_VFS_SetFileEditorName",
    "VFSAPI_VFS_ExportToFileEx",
    "VFSAPI_VFS_ImportFileEx",
    "VFSAPI_VFS_CopyFileEx",
    "VFSAPI_VFS_CopyLinkEx",
    "VFSAPI_VFS_MoveFileEx",
    "VFSAPI_VFS_GetShortcutInfo",
    "VFSAPI_VFS_UpdateShortCut",
    "VFSAPI_VFS_CreateStorageDevice",
};

}  // namespace hostapi
