/*
 * Opens addresses on behalf of the plug-in and ties its exceptions to the host's COM error
 * reporting. OpenAddress normalizes an address, then offers it to one handler after another, from
 * the external browser down to a workspace task page, and stops at the first that takes it. The
 * lookup of open views walks the host's modules and documents and compares each view's address
 * with the wanted one. Host calls go through OleCheck, so a failed call leaves as an exception,
 * while a missing client mostly ends in an empty result. Two pieces of state outlive a call: the
 * cached workspace entry and the saved raise procedure, both cleared by the unit's closing lambda.
 */
#include "rt_address.h"

#include <dlfcn.h>

#include <hostapi/server_factory.h>
#include <vcl/comobj.h>
#include <vcl/exceptions.h>
#include <vcl/sysutils.h>
#include <win/kernel32.h>
#include <win/oleauto.h>
#include <win/shell32.h>
#include <win/user32.h>

#include "rt_client_api.h"
#include "rt_pdf_help.h"
#include "rt_server_implementation.h"
#include "rt_settings.h"
#include "rt_strings.h"
#include "rt_units.h"

namespace rt {

using hostapi::IServerDocument;
using hostapi::IServerDocumentView;
using vcl::OleCheck;
using win::ComPtr;

namespace {

// Null stands for both a null object and an interface the object lacks, since the result code is
// dropped. Callers use it to probe for optional abilities and must test the pointer.
template <class I>
ComPtr<I> QueryAs(win::IUnknown* object) {
  ComPtr<I> out;
  if (object) object->QueryInterface(win::IID_of<I>, reinterpret_cast<void**>(out.put()));
  return out;
}

ComPtr<hostapi::INavigationManager> NavigationManager(hostapi::IClient* client) {
  ComPtr<hostapi::INavigationManager> manager;
  OleCheck(client->GetNavigationManager(manager.put()));
  return manager;
}

struct SplitParts {
  std::u16string scheme, path, rest;
};

SplitParts Split(hostapi::INavigationManager* manager, const std::u16string& address) {
  SplitParts p;
  OleCheck(manager->SplitAddress(address, p.scheme, p.path, p.rest));
  return p;
}

// The workspace module and its entry, from the first successful lookup on.
struct WorkspaceBinding {
  win::HMODULE module = nullptr;
  hostapi::GetWorkspace_t entry = nullptr;
};
WorkspaceBinding& Binding() {
  static WorkspaceBinding b;
  return b;
}

// The procedure that was in place before the hook; it may be null, so the hook tests it before
// passing an exception on.
vcl::TRaiseExceptionProc gPreviousRaise = nullptr;
bool gRaiseHookInstalled = false;

}  // namespace

bool IsWebScheme(const std::u16string& scheme) {
  return WideSameText(scheme, u"http") || WideSameText(scheme, u"ftp") || WideSameText(scheme, u"https");
}

// The result of the shell call is not read, so a caller learns only that the address was handed
// over.
void ShellOpenAddress(const std::u16string& address) {
  win::ShellExecuteA(GetApplicationHandle(), "open", WideToAnsi(address).c_str(), "", "", win::SW_SHOWNORMAL);
}

// True means the address was given to the shell and the caller should stop. False covers the
// setting being off, no client or manager, and a scheme other than http, https or ftp, so the
// caller goes on with its next way of opening it.
bool OpenInExternalBrowser(const std::u16string& address) {
  if (!GetUseExternalWebBrowser()) return false;
  ComPtr<hostapi::IClient> client = GetClient();
  if (!client) return false;
  ComPtr<hostapi::INavigationManager> manager = NavigationManager(client.get());
  if (!manager) return false;
  if (!IsWebScheme(Split(manager.get(), address).scheme)) return false;
  ShellOpenAddress(address);
  return true;
}

// The browser comes first here too, for callers that do not arrive through OpenAddress. Otherwise
// the result is the task document's own answer, or false if there is no such document or it cannot
// navigate.
bool OpenInTaskPage(const std::u16string& address) {
  if (OpenInExternalBrowser(address)) return true;
  ComPtr<IServerDocument> document = GetWorkspaceTaskDocument(u"PickATask");
  auto navigable = QueryAs<hostapi::INavigableDocument>(document.get());
  if (!navigable) return false;
  bool navigated = false;
  OleCheck(navigable->NavigateTo(address, navigated));
  return navigated;
}

// Changes address and page only on success, so a caller may go on using its address after false.
// For "guide.pdf#page=12" the mark is found at index 9, the number is read from index 15 as 12,
// and the part before the first '#' must end in .PDF. The search runs on an upper-case copy, which
// makes the mark match in either case.
bool ExtractPdfPage(std::u16string& address, int& page) {
  const std::u16string upper = WideUpperCase(address);
  const std::u16string mark = u"#PAGE=";
  const size_t at = upper.find(mark);
  if (at == std::u16string::npos) return false;
  // A page that is no integer, or none above 0, names no page: the address is not a page address.
  int number = 0;
  if (!vcl::TryStrToInt(WideToAnsi(upper.substr(at + mark.size())), number) || number < 1) return false;
  const std::u16string file = upper.substr(0, upper.find(u'#'));
  if (!vcl::SameText(vcl::ExtractFileExt(WideToAnsi(file)), ".PDF")) return false;
  std::string located;
  LocateHelpFile(WideToAnsi(file), located);
  address = AnsiToWide(located);
  page = number;
  return true;
}

// A document that knows its own address has the last word. Otherwise one is built from file name,
// view name and view state: file "a.x" with two views, name "Main" and state "p=1|q=2" gives
// "a.x?ViewName=Main;p=1;q=2", and with a single view "a.x?p=1;q=2".
std::u16string GetViewAddress(IServerDocumentView* view) {
  if (!view) return {};
  ComPtr<IServerDocument> document;
  OleCheck(view->GetDocument(document.put()));
  if (!document) return {};
  std::u16string address;
  if (auto addressable = QueryAs<hostapi::IAddressableDocument>(document.get())) {
    OleCheck(addressable->GetAddress(address));
    return address;
  }
  OleCheck(document->GetFileName(address));
  int32_t views = 0;
  OleCheck(document->GetViewCount(views));
  if (views > 1) {
    std::u16string name;
    OleCheck(view->GetViewName(name));
    address += u"?ViewName=" + name;
  }
  std::u16string state;
  OleCheck(view->GetViewState(true, state));
  for (char16_t& c : state)
    if (c == u'|') c = u';';
  // The first parameter follows '?', later ones ';'. The view name has already used the '?' when
  // there is more than one view.
  if (!state.empty()) address += (views > 1 ? u";" : u"?") + state;
  return address;
}

// An addressable document decides for itself what counts as a match; for others the built address
// must be equal apart from case, view state included.
bool ViewMatchesAddress(IServerDocumentView* view, const std::u16string& address) {
  if (!view) return false;
  ComPtr<IServerDocument> document;
  OleCheck(view->GetDocument(document.put()));
  if (auto addressable = QueryAs<hostapi::IAddressableDocument>(document.get())) {
    bool matches = false;
    OleCheck(addressable->MatchesAddress(address, matches));
    return matches;
  }
  return WideSameText(GetViewAddress(view), address);
}

// The visitor returns false to end the whole walk, not just the current module. The pointer it
// gets is held only for that call, so it must take its own reference to keep the document. Counts
// are read before each loop, so a visitor should not open or close documents.
void ForEachLoadedDocument(const std::function<bool(IServerDocument*)>& visit) {
  ComPtr<hostapi::IClient> client = GetClient();
  if (!client) return;
  int32_t modules = 0;
  OleCheck(client->GetServerModuleCount(modules));
  for (int32_t m = 0; m < modules; ++m) {
    ComPtr<hostapi::IServerModule> module;
    OleCheck(client->GetServerModule(m, module.put()));
    if (!module) continue;
    int32_t documents = 0;
    OleCheck(module->GetDocumentCount(documents));
    for (int32_t d = 0; d < documents; ++d) {
      ComPtr<IServerDocument> document;
      OleCheck(module->GetDocument(d, document.put()));
      if (document && !visit(document.get())) return;
    }
  }
}

ComPtr<IServerDocumentView> FindOpenViewByAddress(const std::u16string& address) {
  ComPtr<IServerDocumentView> found;
  // Here false means the view was found and the walk can stop.
  ForEachLoadedDocument([&](IServerDocument* document) {
    int32_t views = 0;
    OleCheck(document->GetViewCount(views));
    for (int32_t v = 0; v < views; ++v) {
      ComPtr<IServerDocumentView> view;
      OleCheck(document->GetView(v, view.put()));
      if (ViewMatchesAddress(view.get(), address)) {
        found = view;
        return false;
      }
    }
    return true;
  });
  return found;
}

void OpenAddress(const std::u16string& address) {
  ComPtr<hostapi::IClient> client = GetClient();
  if (!client) return;
  ComPtr<hostapi::INavigationManager> manager = NavigationManager(client.get());
  if (!manager) return;
  std::u16string normalized;
  OleCheck(manager->NormalizeAddress(address, normalized));
  const SplitParts parts = Split(manager.get(), normalized);

  // Tried before the PDF test, so a web address ending in a PDF page mark goes to the browser when
  // that setting is on.
  if (OpenInExternalBrowser(normalized)) return;

  std::u16string pdf = normalized;
  int page = 0;
  if (ExtractPdfPage(pdf, page)) {
    OpenPdfAtPage(WideToAnsi(pdf), page);
    return;
  }

  // A current document that can navigate takes the address, and the search below is not reached.
  // If it already shows that address, nothing is done, which avoids a needless reload.
  ComPtr<IServerDocumentView> current;
  OleCheck(client->GetCurrentView(current.put()));
  if (current) {
    ComPtr<IServerDocument> document;
    OleCheck(current->GetDocument(document.put()));
    if (auto navigable = QueryAs<hostapi::INavigableDocument>(document.get())) {
      if (auto addressable = QueryAs<hostapi::IAddressableDocument>(document.get())) {
        std::u16string here;
        OleCheck(addressable->GetAddress(here));
        if (WideSameText(here, normalized)) return;
      }
      bool navigated = false;
      OleCheck(navigable->NavigateTo(normalized, navigated));
      return;
    }
  }

  // Showing the document does not pick one of its views, so the matching view is activated
  // afterwards if it supports that.
  if (ComPtr<IServerDocumentView> view = FindOpenViewByAddress(normalized)) {
    ComPtr<IServerDocument> document;
    OleCheck(view->GetDocument(document.put()));
    OleCheck(client->ShowDocument(document.get()));
    if (auto activatable = QueryAs<hostapi::IActivatableView>(view.get())) OleCheck(activatable->Activate());
    return;
  }

  // The test uses the path part alone, because the full address may carry view parameters that are
  // no part of a file name.
  if (VFS_FileExists(WideToAnsi(parts.path))) {
    ComPtr<win::IUnknown> object;
    bool opened = false;
    OleCheck(manager->OpenLocation(0, normalized, object.put(), opened));
    return;
  }

  OpenInTaskPage(normalized);
}

// Turns exceptions into result codes, leaving workspace null on failure. S_OK can also come with a
// null workspace, when the module or its entry is not found, so callers must check both. A failed
// lookup is not cached; the next call tries again.
win::HRESULT GetWorkspaceFromHost(ComPtr<hostapi::IWorkspace>& workspace) {
  workspace = nullptr;
  try {
    WorkspaceBinding& b = Binding();
    if (!b.entry) {
      // Only a module the host has loaded already; the plug-in never loads it.
      win::HMODULE module = win::GetModuleHandleA(hostapi::kWorkspaceModuleName);
      if (module) {
        auto entry = reinterpret_cast<hostapi::GetWorkspace_t>(win::GetProcAddress(module, hostapi::kGetWorkspaceName));
        if (entry) b = {module, entry};
      }
    }
    if (b.entry) OleCheck(b.entry(workspace.put()));
    return win::S_OK;
  } catch (const vcl::EOleSysError& e) {
    workspace = nullptr;
    return e.ErrorCode;
  } catch (...) {
    workspace = nullptr;
    return win::E_UNEXPECTED;
  }
}

// The next request for the workspace looks up module and entry afresh instead of calling through
// the old pointer.
void ResetWorkspaceBinding() { Binding() = {}; }

// Null if there is no workspace, no address for the task, or no client; failed host calls raise.
ComPtr<IServerDocument> GetWorkspaceTaskDocument(const std::u16string& task) {
  ComPtr<hostapi::IWorkspace> workspace;
  OleCheck(GetWorkspaceFromHost(workspace));
  if (!workspace) return nullptr;
  std::u16string address;
  OleCheck(workspace->GetTaskPageAddress(task, address));
  if (address.empty()) return nullptr;
  ComPtr<hostapi::IClient> client = GetClient();
  if (!client) return nullptr;
  ComPtr<IServerDocument> document;
  OleCheck(client->GetDocumentByPath(address, document.put()));
  return document;
}

void RunHostProcess(const std::string& process, char* parameters, int32_t size, win::IUnknown* context) {
  ComPtr<hostapi::IClient> client = GetClient();
  if (!client) return;
  ComPtr<hostapi::IProcessLauncher> launcher;
  // Checked with OleCheck rather than probed through QueryAs, so a client without a launcher
  // raises instead of giving a null pointer to the call below.
  OleCheck(client->QueryInterface(win::IID_of<hostapi::IProcessLauncher>, reinterpret_cast<void**>(launcher.put())));
  OleCheck(launcher->LaunchProcess(process.c_str(), parameters, size, context));
}

win::HWND GetHostMainWindow() {
  ComPtr<hostapi::IClient> client = GetClient();
  if (!client) return nullptr;
  win::HWND handle = nullptr;
  OleCheck(client->GetMainWindowHandle(handle));
  return handle;
}

std::string GetLibraryFileName() {
  if (win::HINSTANCE instance = PluginInstance()) {
    char buffer[261] = {};
    win::DWORD n = win::GetModuleFileNameA(instance, buffer, sizeof buffer);
    // A full buffer means the name was cut, so the last byte is left out: at most 260 characters
    // are used of the 261.
    if (n > 0) return vcl::ExtractFileName(std::string(buffer, n < sizeof buffer ? n : sizeof buffer - 1));
  }
  // Code the stand-in does not know as a module (linked into a program): its file as the loader has it.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&GetLibraryFileName), &info) && info.dli_fname)
    return vcl::ExtractFileName(info.dli_fname);
  return {};
}

// Runs while an exception is being raised, so results are compared here rather than given to
// OleCheck, which would raise another. For Delphi exceptions it leaves source and message in the
// thread's COM error info; every code is then passed to the previous procedure with its arguments
// unchanged.
void RaiseExceptionHook(uint32_t code, uint32_t flags, uint32_t argCount, const uintptr_t* args) {
  if (code == vcl::cDelphiException) {
    ComPtr<win::ICreateErrorInfo> create;
    if (win::CreateErrorInfo(create.put()) == win::S_OK && create) {
      create->SetSource(AnsiToWide(GetLibraryFileName()));
      // The exception object is the second argument, so it is read only if at least two were
      // passed.
      const auto* exception = argCount >= 2 ? reinterpret_cast<const vcl::Exception*>(args[1]) : nullptr;
      if (exception) create->SetDescription(AnsiToWide(exception->Message));
      ComPtr<win::IErrorInfo> info;
      if (create->QueryInterface(win::IID_of<win::IErrorInfo>, reinterpret_cast<void**>(info.put())) == win::S_OK)
        win::SetErrorInfo(0, info.get());
    }
  }
  if (gPreviousRaise) gPreviousRaise(code, flags, argCount, args);
}

// The flag makes a second call harmless. Without it the hook would be saved as its own predecessor
// and call itself without end.
void InstallRaiseHook() {
  if (gRaiseHookInstalled) return;
  gPreviousRaise = vcl::RaiseExceptionProc;
  vcl::RaiseExceptionProc = &RaiseExceptionHook;
  gRaiseHookInstalled = true;
  win::DisableThreadLibraryCalls(PluginInstance());
}

void RemoveRaiseHook() {
  if (!gRaiseHookInstalled) return;
  vcl::RaiseExceptionProc = gPreviousRaise;
  gPreviousRaise = nullptr;
  gRaiseHookInstalled = false;
}

namespace {
const UnitRegistration addressUnit(
    UnitOrder::Runtime, "RtAddress", [] { InstallRaiseHook(); },
    [] {
      RemoveRaiseHook();
      ResetWorkspaceBinding();
    });
}  // namespace

}  // namespace rt
