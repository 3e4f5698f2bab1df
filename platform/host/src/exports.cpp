// Exports with behaviour of their own.
#include <filesystem>
#include <system_error>
#include <vector>

#include "exports.h"
#include "host/record.h"
#include "host/text.h"
#include "host_internal.h"
#include "win/kernel32.h"
#include "win/shell32.h"

namespace fs = std::filesystem;

namespace {

// Building a std::string from a null pointer is undefined, so the exports pass their C strings
// through here and treat null as empty.
std::string Str(const char* s) { return s ? s : ""; }

// The file as it is on disk: the exact path, else each component matched without letter case.
fs::path OnDisk(const std::string& path) { return fs::path(win::ResolvePathCase(path)); }

bool IsFile(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  // The error_code form turns a missing or unreadable path into false; the other form would throw
  // through the C interface.
  return fs::is_regular_file(OnDisk(path), ec);
}

bool IsDir(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return fs::is_directory(OnDisk(path), ec);
}

// Index of the first character after the last separator of either style: 4 for "lib/a.sch", 0 for
// "a.sch". For "lib/" it equals the length, so the name is empty.
size_t NameStart(const std::string& path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? 0 : p + 1;
}

// Without an extension this returns the length, so substr from here is empty and a cut up to here
// keeps the whole path. In "v1.2/readme" the dot at 2 lies before the name at 5, so the result is
// 11. The result is never below NameStart.
size_t ExtStart(const std::string& path) {
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < NameStart(path)) return path.size();
  return dot;
}

std::string ExeFolder() {
  char buf[win::MAX_PATH * 4] = {};
  win::DWORD n = win::GetModuleFileNameA(nullptr, buf, sizeof buf);
  std::string exe(buf, n);
  // The trailing separator is kept, so a file name can be appended directly.
  return exe.substr(0, NameStart(exe));
}

}  // namespace

extern "C" {

void ClientAPI_GetClientInterface(hostapi::IClient** client) {
  // The result of Record is not used here or in the exports below, so unlike in the interface
  // methods it cannot stop the call.
  host::Record("ClientAPI_GetClientInterface");
  host::SetOut(client, static_cast<hostapi::IClient*>(&host::TheClient()));
}

// The object runs at once on the calling thread, before this returns. Nothing is queued, which is
// why RemoveSynchronize has nothing to take out and CheckSynchronize reports false.
void ClientAPI_Synchronize(hostapi::ISynchronizeObject* object) {
  host::Record("ClientAPI_Synchronize", object);
  if (object) object->Synchronize();
}

void ClientAPI_RemoveSynchronize(hostapi::ISynchronizeObject* object) {
  host::Record("ClientAPI_RemoveSynchronize", object);
}

bool ClientAPI_CheckSynchronize() {
  host::Record("ClientAPI_CheckSynchronize");
  return false;
}

bool ClientAPI_ExistSpecific(const char* fileName) {
  host::Record("ClientAPI_ExistSpecific", fileName);
  return IsFile(Str(fileName));
}

void ClientAPI_ExtractWholeFileNameFromPath(const char* path, char* buffer, int32_t bufferSize) {
  host::Record("ClientAPI_ExtractWholeFileNameFromPath", path);
  std::string p = Str(path);
  host::CopyOut(p.substr(NameStart(p)), buffer, bufferSize);
}

void ClientAPI_ConvertFileNameToExeFileName(const char* fileName, char* buffer, int32_t bufferSize) {
  host::Record("ClientAPI_ConvertFileNameToExeFileName", fileName);
  std::string f = Str(fileName);
  // Any folder in the argument is replaced: "x/a.ini" becomes "a.ini" in the folder of the
  // executable. An empty name stays empty, so the caller does not get the bare folder.
  host::CopyOut(f.empty() ? std::string() : ExeFolder() + f.substr(NameStart(f)), buffer, bufferSize);
}

void ClientAPI_ExtractFileDirFromPath(const char* path, char* buffer, int32_t bufferSize) {
  host::Record("ClientAPI_ExtractFileDirFromPath", path);
  std::string p = Str(path);
  size_t n = NameStart(p);
  // The separator is dropped: "lib/a.sch" has n = 4 and gives "lib". For n = 0 the subtraction
  // would wrap round and return the whole path, hence the test.
  host::CopyOut(n ? p.substr(0, n - 1) : std::string(), buffer, bufferSize);
}

void ClientAPI_ExtractFileExtFromPath(const char* path, char* buffer, int32_t bufferSize) {
  host::Record("ClientAPI_ExtractFileExtFromPath", path);
  std::string p = Str(path);
  host::CopyOut(p.substr(ExtStart(p)), buffer, bufferSize);
}

void ClientAPI_ExtractFileNameFromPath(const char* path, char* buffer, int32_t bufferSize) {
  host::Record("ClientAPI_ExtractFileNameFromPath", path);
  std::string p = Str(path);
  size_t s = NameStart(p);
  // For "lib/a.sch" s is 4 and the extension starts at 5, so one character, "a", is copied. The
  // subtraction cannot wrap because ExtStart never lies before the name.
  host::CopyOut(p.substr(s, ExtStart(p) - s), buffer, bufferSize);
}

void ClientAPI_ForceFileNameExtension(const char* fileName, const char* extension, char* buffer,
                                      int32_t bufferSize) {
  host::Record("ClientAPI_ForceFileNameExtension", fileName, extension);
  std::string f = Str(fileName), e = Str(extension);
  // The extension may come with or without its dot: "a.sch" with "pcb" or ".pcb" gives "a.pcb". An
  // empty one is left empty, which strips the old extension.
  if (!e.empty() && e[0] != '.') e = "." + e;
  host::CopyOut(f.substr(0, ExtStart(f)) + e, buffer, bufferSize);
}

int64_t ClientAPI_GetFileSize(const char* fileName) {
  host::Record("ClientAPI_GetFileSize", fileName);
  std::error_code ec;
  auto n = fs::file_size(OnDisk(Str(fileName)), ec);
  // Any error, such as a missing file, gives -1, so 0 always means an existing empty file.
  return ec ? -1 : static_cast<int64_t>(n);
}

bool ClientAPI_IsFileReadOnly(const char* fileName) {
  host::Record("ClientAPI_IsFileReadOnly", fileName);
  std::error_code ec;
  auto st = fs::status(OnDisk(Str(fileName)), ec);
  // A missing file counts as not read-only, so false does not prove that the file exists.
  if (ec || !fs::exists(st)) return false;
  // Looks at the owner's write bit alone, not at whether the current user could really write.
  return (st.permissions() & fs::perms::owner_write) == fs::perms::none;
}

bool ClientAPI_SameFileName(const char* a, const char* b) {
  host::Record("ClientAPI_SameFileName", a, b);
  // The names are compared as text without resolving them, so a relative and a full path to one
  // file count as different.
  return host::SameTextA(Str(a), Str(b));
}

bool ClientAPI_EraseFile(const char* fileName) {
  host::Record("ClientAPI_EraseFile", fileName);
  // Needed because fs::remove also deletes an empty directory.
  if (!IsFile(Str(fileName))) return false;
  std::error_code ec;
  return fs::remove(OnDisk(Str(fileName)), ec);
}

void ClientAPI_GetUserAppDataFolder(char* buffer, int32_t bufferSize) {
  host::Record("ClientAPI_GetUserAppDataFolder");
  char path[win::MAX_PATH * 4] = {};
  // On failure the buffer is emptied, so the caller receives an empty string and not leftover
  // content.
  if (!win::SHGetSpecialFolderPathA(nullptr, path, win::CSIDL_APPDATA, win::FALSE)) path[0] = 0;
  host::CopyOut(path, buffer, bufferSize);
}

void ClientAPI_GetTranslationManager(hostapi::ITranslationManager** manager) {
  host::Record("ClientAPI_GetTranslationManager");
  host::SetOut(manager, static_cast<hostapi::ITranslationManager*>(&host::TheClient().Translations()));
}

void ClientAPI_GetOptionsManager(hostapi::IOptionsManager** manager) {
  host::Record("ClientAPI_GetOptionsManager");
  host::SetOut(manager, static_cast<hostapi::IOptionsManager*>(&host::TheClient().Options()));
}

int32_t ClientAPI_UpdateFont(win::LOGFONTA* font) {
  host::Record("ClientAPI_UpdateFont", static_cast<const void*>(font));
  return font ? host::TheClient().Translations().UpdateFont(*font) : 0;
}

void ClientAPI_SetErrorInfo(const char16_t* message, const char16_t* report, void* address) {
  host::Record("ClientAPI_SetErrorInfo", message, report, static_cast<const void*>(address));
  // Null texts are stored as empty strings, since a std::u16string cannot be built from null; the
  // address is passed on unchanged.
  host::detail::SetErrorInfo({message ? message : u"", report ? report : u"", address});
}

void ClientAPI_ClearErrorInfo() {
  host::Record("ClientAPI_ClearErrorInfo");
  host::detail::ClearErrorInfo();
}

void ClientAPI_HandleException(int32_t code) {
  host::Record("ClientAPI_HandleException", code);
  host::detail::HandleException(code);
}

// The VFSAPI functions use the same helpers and the same disk as the ClientAPI ones; no separate
// file store stands behind them.
bool VFSAPI_VFS_FileExists(const char* fileName) {
  host::Record("VFSAPI_VFS_FileExists", fileName);
  return IsFile(Str(fileName));
}

void VFSAPI_VFS_ExtractFileName(const char* path, char* buffer, int32_t bufferSize) {
  host::Record("VFSAPI_VFS_ExtractFileName", path);
  std::string p = Str(path);
  host::CopyOut(p.substr(NameStart(p)), buffer, bufferSize);
}

bool VFSAPI_VFS_DirectoryExists(const char* path) {
  host::Record("VFSAPI_VFS_DirectoryExists", path);
  return IsDir(Str(path));
}

void VFSAPI_VFS_ExtractFileDir(const char* path, char* buffer, int32_t bufferSize) {
  host::Record("VFSAPI_VFS_ExtractFileDir", path);
  std::string p = Str(path);
  size_t n = NameStart(p);
  host::CopyOut(n ? p.substr(0, n - 1) : std::string(), buffer, bufferSize);
}

void VFSAPI_VFS_ExtractFilePath(const char* path, char* buffer, int32_t bufferSize) {
  host::Record("VFSAPI_VFS_ExtractFilePath", path);
  std::string p = Str(path);
  // Keeps the trailing separator, unlike ExtractFileDir: "lib/a.sch" gives "lib/" here and "lib"
  // there.
  host::CopyOut(p.substr(0, NameStart(p)), buffer, bufferSize);
}

void VFSAPI_VFS_ExtractFileExt(const char* path, char* buffer, int32_t bufferSize) {
  host::Record("VFSAPI_VFS_ExtractFileExt", path);
  std::string p = Str(path);
  host::CopyOut(p.substr(ExtStart(p)), buffer, bufferSize);
}

bool VFSAPI_VFS_DeleteFile(const char* path) {
  host::Record("VFSAPI_VFS_DeleteFile", path);
  // As in ClientAPI_EraseFile, this keeps fs::remove from deleting an empty directory.
  if (!IsFile(Str(path))) return false;
  std::error_code ec;
  return fs::remove(OnDisk(Str(path)), ec);
}

int64_t VFSAPI_VFS_FileSizeByName(const char* path) {
  host::Record("VFSAPI_VFS_FileSizeByName", path);
  std::error_code ec;
  auto n = fs::file_size(OnDisk(Str(path)), ec);
  return ec ? -1 : static_cast<int64_t>(n);
}

bool VFSAPI_VFS_CreateDir(const char* path) {
  host::Record("VFSAPI_VFS_CreateDir", path);
  if (Str(path).empty()) return false;
  std::error_code ec;
  // Makes one level only. The result is false when the parent is missing and also when the
  // directory already exists, so false does not mean it is absent.
  return fs::create_directory(OnDisk(Str(path)), ec);
}

}  // extern "C"
