// Handing work to the host: opening an address where it belongs (browser, PDF reader, an open
// view, the task page), the host's workspace, host processes by name, the host's main window, and
// the raise hook that tells COM callers which library raised.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include <hostapi/interfaces.h>
#include <win/com.h>

namespace rt {

// Opens the address; failures of host calls on the way raise.
void OpenAddress(const std::u16string& address);
bool IsWebScheme(const std::u16string& scheme);
bool OpenInExternalBrowser(const std::u16string& address);
bool OpenInTaskPage(const std::u16string& address);
// The shell's "open" verb on the address, owned by the application window.
void ShellOpenAddress(const std::u16string& address);
// "FILE.PDF#PAGE=N": the address becomes the located PDF file and page N. A page that is not a
// positive integer makes it no PDF page address.
bool ExtractPdfPage(std::u16string& address, int& page);

// Each document of each loaded server module, both from index 0 upward, until visit answers false.
void ForEachLoadedDocument(const std::function<bool(hostapi::IServerDocument* document)>& visit);
win::ComPtr<hostapi::IServerDocumentView> FindOpenViewByAddress(const std::u16string& address);
bool ViewMatchesAddress(hostapi::IServerDocumentView* view, const std::u16string& address);
std::u16string GetViewAddress(hostapi::IServerDocumentView* view);

// The workspace of the module "DovivizavUdiruzo.DLL" when the host has it loaded; S_OK with none
// otherwise. The module is looked up again on each call until it is found.
win::HRESULT GetWorkspaceFromHost(win::ComPtr<hostapi::IWorkspace>& workspace);
// Forgets the cached module and entry (library unload, tests).
void ResetWorkspaceBinding();
win::ComPtr<hostapi::IServerDocument> GetWorkspaceTaskDocument(const std::u16string& task);

// Runs a host process by name through the client's process launcher; nothing without a client.
void RunHostProcess(const std::string& process, char* parameters, int32_t size, win::IUnknown* context = nullptr);
// The host's main window; 0 without a client.
win::HWND GetHostMainWindow();

// The library's file name without folder.
std::string GetLibraryFileName();
// The class library's raise procedure of this library: publishes the exception as COM error
// information (source: the library's file name), then calls the procedure it replaced.
void RaiseExceptionHook(uint32_t code, uint32_t flags, uint32_t argCount, const uintptr_t* args);
void InstallRaiseHook();
void RemoveRaiseHook();

}  // namespace rt
