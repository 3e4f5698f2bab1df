/*
 * Looks up the host's exported functions by name, keeps their addresses in two tables and wraps
 * them in typed functions. A wrapper searches its table on each call and falls back to a fixed
 * answer, or does nothing, when the entry is null, which covers both an unbound table and a host
 * without that export. The two unit registrations carry the bind and clean-up steps.
 */
#include "rt_client_api.h"

#include <win/windows.h>

#include <array>
#include <vector>

#include "rt_settings.h"
#include "rt_units.h"

namespace rt {

namespace {

int ClientIndex(const char* name) {
  for (int i = 0; i < hostapi::kClientApiCount; ++i)
    if (std::string_view(hostapi::kClientApiNames[i]) == name) return i;
  return -1;
}

struct ClientTable {
  win::HMODULE module = nullptr;
  std::array<void*, hostapi::kClientApiCount> procs{};
  std::vector<win::ComPtr<hostapi::ISynchronizeObject>> synchronizers;
  bool bound = false;
};
// A local static is built on first use, so code running during the static initialisation of
// another file finds a constructed table.
ClientTable& Client() {
  static ClientTable t;
  return t;
}

struct VfsTable {
  win::HMODULE module = nullptr;
  std::array<void*, hostapi::kVfsApiCount> procs{};
};
VfsTable& Vfs() {
  static VfsTable t;
  return t;
}

// F has to be the export's true signature: the assertion checks only that it is a pointer. An
// unknown name gives null, as an unbound entry does.
template <class F>
F Proc(const char* name) {
  static_assert(std::is_pointer_v<F>);
  int i = ClientIndex(name);
  return i < 0 ? nullptr : reinterpret_cast<F>(Client().procs[i]);
}

template <class F>
F VfsProc(const char* name) {
  for (int i = 0; i < hostapi::kVfsApiCount; ++i)
    if (std::string_view(hostapi::kVfsApiNames[i]) == name) return reinterpret_cast<F>(Vfs().procs[i]);
  return nullptr;
}

// Type and export name come from one token, so they cannot drift apart: CLIENT_PROC(UpdateFont)
// looks up "ClientAPI_UpdateFont" as a hostapi::ClientAPI_UpdateFont_t.
#define CLIENT_PROC(name) Proc<hostapi::ClientAPI_##name##_t>("ClientAPI_" #name)

// Calls an export that fills a text buffer; the buffer lives only for the call.
template <class F>
std::string CallWithBuffer(F f, const std::string& input) {
  // Zero filling makes an export that writes nothing yield an empty text; the last byte is set to
  // zero again afterwards, so reading stops inside the buffer even when the export filled all of
  // it.
  std::vector<char> buffer(hostapi::kClientApiBufferSize, '\0');
  f(input.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()));
  buffer.back() = '\0';
  return buffer.data();
}

const UnitRegistration vfsUnit(UnitOrder::VfsBinding, "ClientVfsBinding", [] { BindVfsApi(); },
                               [] { ClearVfsApi(); });
const UnitRegistration clientUnit(UnitOrder::ClientBinding, "ClientApiBinding", [] { BindClientApi(); },
                                  [] { ReleaseClientSynchronizers(); });

}  // namespace

void* GetClientApiProc(const char* name) {
  win::HMODULE m = Client().module;
  return m ? reinterpret_cast<void*>(win::GetProcAddress(m, name)) : nullptr;
}

void* GetVfsApiProc(const char* name) {
  win::HMODULE m = Vfs().module;
  return m ? reinterpret_cast<void*>(win::GetProcAddress(m, name)) : nullptr;
}

void BindClientApi() {
  ClientTable& t = Client();
  if (t.bound) return;
  // The module must be stored before the loop, because GetClientApiProc reads it from the table.
  // Without a module every entry becomes null and the table still counts as bound, so another
  // attempt needs ResetClientApiBinding first.
  t.module = GetHostModuleHandle();
  for (int i = 0; i < hostapi::kClientApiCount; ++i) t.procs[i] = GetClientApiProc(hostapi::kClientApiNames[i]);
  t.synchronizers.clear();
  t.bound = true;
}

bool ClientApiBound() { return Client().bound; }

void BindVfsApi() {
  VfsTable& t = Vfs();
  t.module = GetHostModuleHandle();
  // Cleared before the module check, so that no address from an earlier binding survives when
  // there is no module now.
  t.procs.fill(nullptr);
  if (!t.module) return;
  for (int i = 0; i < hostapi::kVfsApiCount; ++i) t.procs[i] = GetVfsApiProc(hostapi::kVfsApiNames[i]);
}

void ClearVfsApi() { Vfs().procs.fill(nullptr); }

void ReleaseClientSynchronizers() {
  // The list is moved out first, so a call that comes back here during the loop finds nothing left
  // to unregister. The references are released when the local list ends, after RemoveSynchronize
  // has been called.
  auto list = std::move(Client().synchronizers);
  Client().synchronizers.clear();
  for (auto& s : list)
    if (auto sync = s.As<hostapi::ISynchronizeObject>()) RemoveSynchronize(sync.get());
}

void ResetClientApiBinding() {
  Client() = ClientTable{};
  Vfs() = VfsTable{};
}

// Without the export *client keeps its value, so a caller that tests it must set it to null
// beforehand; GetTranslationManager does that itself.
void GetClientInterface(hostapi::IClient** client) {
  if (auto f = CLIENT_PROC(GetClientInterface)) f(client);
}

bool GetPrefUseLuna() {
  auto f = CLIENT_PROC(GetPrefUseLuna);
  return f ? f() : false;
}
bool GetPrefHideFloatingPanels() {
  auto f = CLIENT_PROC(GetPrefHideFloatingPanels);
  return f ? f() : false;
}
void SetPrefHideFloatingPanels(bool value) {
  if (auto f = CLIENT_PROC(SetPrefHideFloatingPanels)) f(value);
}
bool GetUseExternalWebBrowser() {
  auto f = CLIENT_PROC(GetUseExternalWebBrowser);
  // True, where the other yes-or-no wrappers fall back to false: with no preference to read, the
  // external browser is chosen.
  return f ? f() : true;
}
void RemoveSynchronize(hostapi::ISynchronizeObject* object) {
  if (auto f = CLIENT_PROC(RemoveSynchronize)) f(object);
}
bool GetIntegratedHelpSystem() {
  auto f = CLIENT_PROC(GetIntegratedHelpSystem);
  return f ? f() : false;
}
bool GetUseSystemLocaleLanguage() {
  auto f = CLIENT_PROC(GetUseSystemLocaleLanguage);
  return f ? f() : false;
}
bool GetUseLocalizedDialogs() {
  auto f = CLIENT_PROC(GetUseLocalizedDialogs);
  return f ? f() : false;
}
bool ExistSpecific(const std::string& fileName) {
  auto f = CLIENT_PROC(ExistSpecific);
  return f ? f(fileName.c_str()) : false;
}
std::string ExtractWholeFileNameFromPath(const std::string& path) {
  auto f = CLIENT_PROC(ExtractWholeFileNameFromPath);
  return f ? CallWithBuffer(f, path) : std::string();
}
std::string ConvertFileNameToExeFileName(const std::string& fileName) {
  auto f = CLIENT_PROC(ConvertFileNameToExeFileName);
  return f ? CallWithBuffer(f, fileName) : std::string();
}
void GetTranslationManager(hostapi::ITranslationManager** manager) {
  if (manager) *manager = nullptr;
  if (auto f = CLIENT_PROC(GetTranslationManager)) f(manager);
}
int32_t ClientUpdateFont(win::LOGFONTA* font) {
  auto f = CLIENT_PROC(UpdateFont);
  return f ? f(font) : 0;
}
void ClientSetErrorInfo(const std::u16string& message, const std::u16string& report, const void* address) {
  if (auto f = CLIENT_PROC(SetErrorInfo)) f(message.c_str(), report.c_str(), const_cast<void*>(address));
}
void ClientClearErrorInfo() {
  if (auto f = CLIENT_PROC(ClearErrorInfo)) f();
}
void ClientHandleException(int32_t code) {
  if (auto f = CLIENT_PROC(HandleException)) f(code);
}
bool VFS_FileExists(const std::string& fileName) {
  auto f = VfsProc<hostapi::VFSAPI_VFS_FileExists_t>("VFSAPI_VFS_FileExists");
  return f ? f(fileName.c_str()) : false;
}
void VFS_ExtractFileName(const std::string& path, std::string& result) {
  auto f = VfsProc<hostapi::VFSAPI_VFS_ExtractFileName_t>("VFSAPI_VFS_ExtractFileName");
  if (f) result = CallWithBuffer(f, path);
}

}  // namespace rt
