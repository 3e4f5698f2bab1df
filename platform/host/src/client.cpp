/*
 * Implements the client object that plug-ins call, and the host's own work behind it: loading
 * plug-in libraries, finding and opening documents, following the current view and owning a main
 * window. Interface methods other than QueryInterface go through Record and stop with its result
 * when that is non-zero. Documents belong to the modules in modules_, so a search for one walks
 * that list in order and looks into entries that cast to ServerModule; other modules are reached
 * through IServerModule alone. Reset takes the single process-wide instance back to an empty state
 * without destroying it.
 */
#include "host/client.h"

#include <algorithm>

#include "host/record.h"
#include "host/text.h"
#include "hostapi/server_factory.h"
#include "win/kernel32.h"
#include "win/user32.h"

namespace host {

using win::HRESULT;
using win::S_OK;

namespace {

// The workspace module's export.
HRESULT WorkspaceExport(hostapi::IWorkspace** workspace) {
  // Cleared before Record, so an early return leaves the caller with null and not with a stale
  // pointer. The other getters with an interface out-parameter keep the same order.
  if (workspace) *workspace = nullptr;
  // The test is for non-zero, not for failure: a success code other than S_OK from Record would
  // end the call here as well.
  if (HRESULT hr = Record("GetWorkspace")) return hr;
  SetOut(workspace, static_cast<hostapi::IWorkspace*>(&TheClient().TheWorkspace()));
  return S_OK;
}

// The result keeps its dot: "lib/a.sch" gives ".sch". A dot before the last separator belongs to a
// folder, so "v1.2/readme" gives an empty string.
std::u16string ExtensionOf(const std::u16string& path) {
  size_t dot = path.find_last_of(u'.');
  size_t slash = path.find_last_of(u"/\\");
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return {};
  return path.substr(dot);
}

}  // namespace

Client::Client()
    : gui_(new GUIManager),
      navigation_(new NavigationManager),
      options_(new OptionsManager),
      translations_(new TranslationManager),
      workspace_(new Workspace) {}

Client::~Client() = default;

Client& TheClient() {
  // The static is a pointer, so no destructor of the client runs at process exit, when other
  // statics it uses may already be gone.
  static Client* client = [] {
    auto* c = new Client;
    c->AddRef();  // the process keeps its host for good
    // Registering must not call the export at once: WorkspaceExport calls TheClient, and entering
    // a static's initialiser again while it runs is undefined.
    win::RegisterModule(hostapi::kWorkspaceModuleName,
                        {{hostapi::kGetWorkspaceName, reinterpret_cast<void*>(&WorkspaceExport)}});
    return c;
  }();
  return *client;
}

HRESULT Client::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  // IUnknown and IClient are answered through the same base, so a caller comparing IUnknown
  // pointers sees one identity although the class has several interface bases.
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<hostapi::IClient>)
    return HandOut(static_cast<hostapi::IClient*>(this), out);
  if (iid == win::IID_of<hostapi::IProcessLauncher>) {
    // A non-zero result here refuses the launcher alone: out stays null and IClient can still be
    // queried.
    if (HRESULT hr = FailureFor("IClient.QueryInterface(IProcessLauncher)")) return hr;
    return HandOut(static_cast<hostapi::IProcessLauncher*>(this), out);
  }
  return win::E_NOINTERFACE;
}

HRESULT Client::GetApplicationHandle(win::HWND& handle) {
  if (HRESULT hr = Record("IClient.GetApplicationHandle")) return hr;
  handle = appWindow_;
  return S_OK;
}

HRESULT Client::GetMainWindowHandle(win::HWND& handle) {
  if (HRESULT hr = Record("IClient.GetMainWindowHandle")) return hr;
  handle = mainWindow_;
  return S_OK;
}

HRESULT Client::GetCurrentView(hostapi::IServerDocumentView** view) {
  if (view) *view = nullptr;
  if (HRESULT hr = Record("IClient.GetCurrentView")) return hr;
  // With no current view the call still returns S_OK, so callers have to test the view and not
  // just the result.
  SetOut(view, static_cast<hostapi::IServerDocumentView*>(current_.get()));
  return S_OK;
}

HRESULT Client::GetGUIManager(hostapi::IGUIManager** manager) {
  if (manager) *manager = nullptr;
  if (HRESULT hr = Record("IClient.GetGUIManager")) return hr;
  SetOut(manager, static_cast<hostapi::IGUIManager*>(gui_.get()));
  return S_OK;
}

HRESULT Client::GetNavigationManager(hostapi::INavigationManager** manager) {
  if (manager) *manager = nullptr;
  if (HRESULT hr = Record("IClient.GetNavigationManager")) return hr;
  SetOut(manager, static_cast<hostapi::INavigationManager*>(navigation_.get()));
  return S_OK;
}

HRESULT Client::GetOptionsManager(hostapi::IOptionsManager** manager) {
  if (manager) *manager = nullptr;
  if (HRESULT hr = Record("IClient.GetOptionsManager")) return hr;
  SetOut(manager, static_cast<hostapi::IOptionsManager*>(options_.get()));
  return S_OK;
}

HRESULT Client::GetServerModuleCount(int32_t& count) {
  if (HRESULT hr = Record("IClient.GetServerModuleCount")) return hr;
  count = static_cast<int32_t>(modules_.size());
  return S_OK;
}

HRESULT Client::GetServerModule(int32_t index, hostapi::IServerModule** module) {
  if (module) *module = nullptr;
  if (HRESULT hr = Record("IClient.GetServerModule", index)) return hr;
  // Valid indices run from 0 to the count less one: with two modules, 2 gives E_INVALIDARG. The
  // bad index has already gone to Record by then.
  if (index < 0 || index >= static_cast<int32_t>(modules_.size())) return win::E_INVALIDARG;
  SetOut(module, modules_[index].second.get());
  return S_OK;
}

// An unknown name is not an error: the result is S_OK with a null module.
HRESULT Client::GetServerModuleByName(const std::u16string& name, hostapi::IServerModule** module) {
  if (module) *module = nullptr;
  if (HRESULT hr = Record("IClient.GetServerModuleByName", name)) return hr;
  auto m = FindServerModule(name);
  SetOut(module, m.get());
  return S_OK;
}

HRESULT Client::GetDocumentByPath(const std::u16string& path, hostapi::IServerDocument** document) {
  if (document) *document = nullptr;
  if (HRESULT hr = Record("IClient.GetDocumentByPath", path)) return hr;
  SetOut(document, static_cast<hostapi::IServerDocument*>(FindDocument(path)));
  return S_OK;
}

HRESULT Client::GetDocumentKind(const std::u16string& path, std::u16string& kind) {
  if (HRESULT hr = Record("IClient.GetDocumentKind", path)) return hr;
  kind.clear();
  // An open document's own kind wins over what modules would derive from the path, since a
  // document can be opened under a kind given by the caller.
  if (Document* d = FindDocument(path)) {
    kind = d->Kind();
    return S_OK;
  }
  // Modules are asked in registration order and the first non-empty answer counts. If none knows
  // the path, kind stays empty and the result is S_OK.
  for (auto& [name, module] : modules_)
    if (auto* m = dynamic_cast<ServerModule*>(module.get())) {
      kind = m->KindOfPath(path);
      if (!kind.empty()) break;
    }
  return S_OK;
}

HRESULT Client::OpenDocument(const std::u16string& kind, const std::u16string& path,
                             hostapi::IServerDocument** document) {
  if (document) *document = nullptr;
  if (HRESULT hr = Record("IClient.OpenDocument", kind, path)) return hr;
  // The reason for a failed open ends in this local; the caller sees S_OK with a null document.
  std::string error;
  auto doc = OpenDocumentFile(path, kind, &error);
  SetOut(document, static_cast<hostapi::IServerDocument*>(doc.get()));
  return S_OK;
}

HRESULT Client::ShowDocument(hostapi::IServerDocument* document) {
  if (HRESULT hr = Record("IClient.ShowDocument", document)) return hr;
  // The pointer is only compared with the open documents and never followed, so a stale or foreign
  // one is refused with E_INVALIDARG. The cast puts both sides on the same base before they are
  // compared.
  for (Document* d : OpenDocuments())
    if (static_cast<hostapi::IServerDocument*>(d) == document) {
      // Logged here and not in Show, so documents made current by CloseDocument or other host code
      // do not appear in shown_.
      shown_.push_back(d->FileName());
      Show(d);
      return S_OK;
    }
  // Null asks for nothing to be shown and succeeds without changing the current view.
  return document ? win::E_INVALIDARG : S_OK;
}

HRESULT Client::GetShuttingDown(bool& shuttingDown) {
  if (HRESULT hr = Record("IClient.GetShuttingDown")) return hr;
  shuttingDown = shuttingDown_;
  return S_OK;
}

HRESULT Client::GetDialogFont(int32_t which, bool& valid, std::u16string& name, int32_t& size, int32_t& style,
                              win::COLORREF& colour, int32_t& charset) {
  if (HRESULT hr = Record("IClient.GetDialogFont", which)) return hr;
  valid = dialogFont_.valid;
  name = dialogFont_.name;
  size = dialogFont_.size;
  style = dialogFont_.style;
  colour = dialogFont_.colour;
  charset = dialogFont_.charset;
  return S_OK;
}

// Loading comes first, so a file that fails to load leaves the preference and the dialog font as
// they were. A language without a font face also leaves the font alone.
bool Client::UseLanguage(const std::string& path, bool hintsOnly, std::string* error) {
  if (!translations_->LoadFile(path, error)) return false;
  SetPrefBool("UseLocalizedDialogs", !hintsOnly);
  const TranslationManager::Language& language = translations_->CurrentLanguage();
  if (!language.fontFace.empty()) {
    dialogFont_.valid = true;
    dialogFont_.name = language.fontFace;
    dialogFont_.size = language.fontSize;
    dialogFont_.style = language.fontStyle;
  }
  return true;
}

HRESULT Client::GetHelpFileForTopic(const std::u16string& reference, std::u16string& helpFile) {
  if (HRESULT hr = Record("IClient.GetHelpFileForTopic", reference)) return hr;
  helpFile.clear();
  // A scan with SameTextW instead of a key lookup. It does not stop at a match, so if several keys
  // compare equal, the last in the container's order decides.
  for (auto& [ref, file] : helpFiles_)
    if (SameTextW(ref, reference)) helpFile = file;
  return S_OK;
}

void Client::SetHelpFileForTopic(const std::u16string& reference, const std::u16string& helpFile) {
  helpFiles_[reference] = helpFile;
}

HRESULT Client::LaunchProcess(const char* process, char* parameters, int32_t size, win::IUnknown* context) {
  // Copied before the handler runs, because the handler gets the raw buffer and may write its
  // answer into it; the log keeps what was passed in.
  std::string params = BoundedText(parameters, size);
  if (HRESULT hr = Record("IProcessLauncher.LaunchProcess", process, params, size, context)) return hr;
  LaunchedProcess p;
  p.name = process ? process : "";
  p.parameters = params;
  p.withContext = context != nullptr;
  // Only the first matching handler runs. Without one, the result is the value a new
  // LaunchedProcess starts with.
  for (auto& [name, handler] : handlers_)
    if (SameTextA(name, p.name)) {
      p.result = handler(parameters, size, context);
      break;
    }
  // Added after the handler returns, so a launch made from inside a handler is listed before the
  // launch that caused it.
  processes_.push_back(p);
  return p.result;
}

// A second registration under the same name replaces the handler in place, unlike
// CommandLauncher::RegisterCommand, where the first one stays.
void Client::RegisterProcessHandler(const std::string& name, ProcessHandler handler) {
  for (auto& h : handlers_)
    if (SameTextA(h.first, name)) {
      h.second = std::move(handler);
      return;
    }
  handlers_.emplace_back(name, std::move(handler));
}

// Replacing in place keeps the module's position, which matters because document lookup and kind
// matching take the first module that answers.
void Client::RegisterServerModule(const std::u16string& name, win::ComPtr<hostapi::IServerModule> module) {
  for (auto& m : modules_)
    if (SameTextW(m.first, name)) {
      m.second = std::move(module);
      return;
    }
  modules_.emplace_back(name, std::move(module));
}

void Client::UnregisterServerModule(const std::u16string& name) {
  for (auto it = modules_.begin(); it != modules_.end(); ++it)
    if (SameTextW(it->first, name)) {
      auto keep = std::move(it->second);
      modules_.erase(it);
      if (current_ && !current_->Owner()) current_ = nullptr;
      return;  // keep is released here, after the list no longer names it
    }
}

// The caller gets its own reference, so the module stays alive even if it is unregistered
// meanwhile.
win::ComPtr<hostapi::IServerModule> Client::FindServerModule(const std::u16string& name) const {
  for (auto& m : modules_)
    if (SameTextW(m.first, name)) return m.second;
  return nullptr;
}

HRESULT Client::LoadPlugin(const std::string& path, win::ComPtr<hostapi::IServerModule>* module,
                           std::string* error) {
  if (module) *module = nullptr;
  win::HMODULE lib = win::LoadLibraryA(path.c_str());
  if (!lib) {
    if (error) *error = "cannot load " + path;
    return win::E_FAIL;
  }
  auto factory = reinterpret_cast<hostapi::ServerFactory_t>(win::GetProcAddress(lib, hostapi::kServerFactoryName));
  if (!factory) {
    if (error) *error = path + " has no ServerFactory";
    // The library is not in plugins_ yet, so UnloadPlugins would not free it; it has to be freed
    // here.
    win::FreeLibrary(lib);
    return win::E_FAIL;
  }
  // Listed before the factory runs, so a library whose factory fails stays loaded until
  // UnloadPlugins.
  plugins_.push_back(lib);
  win::ComPtr<hostapi::IServerModule> m;
  HRESULT hr = factory(this, m.put());
  if (win::FAILED(hr) || !m) {
    if (error) *error = "ServerFactory failed";
    // A factory that reports success but hands over no module is turned into E_FAIL, so callers
    // never see success without a module.
    return win::FAILED(hr) ? hr : win::E_FAIL;
  }
  std::u16string name;
  // A module without a usable name is registered under its path. The name matters:
  // RegisterServerModule replaces an entry that has the same one.
  if (win::FAILED(m->GetModuleName(name)) || name.empty()) name = Utf8ToWide(path);
  RegisterServerModule(name, m);
  if (module) *module = m;
  return S_OK;
}

void Client::UnloadPlugins() {
  // A plug-in's module goes before its library; host-side modules stay.
  for (auto it = modules_.begin(); it != modules_.end();) {
    if (!dynamic_cast<ServerModule*>(it->second.get())) {
      // Moved out first, so the module is released at the end of the iteration, when modules_ is
      // already consistent again.
      auto keep = std::move(it->second);
      it = modules_.erase(it);
    } else {
      ++it;
    }
  }
  // Libraries go in reverse order of loading. This has to follow the loop above, since releasing a
  // module runs code that lives in its library.
  for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it) win::FreeLibrary(*it);
  plugins_.clear();
}

win::ComPtr<Document> Client::OpenDocumentFile(const std::u16string& path, const std::u16string& kind,
                                               std::string* error) {
  // An open document is returned as it is, even when the caller asks for a different kind.
  if (Document* open = FindDocument(path)) return win::ComPtr<Document>(open);
  std::u16string k = kind;
  ServerModule* server = nullptr;
  for (auto& [name, module] : modules_) {
    auto* m = dynamic_cast<ServerModule*>(module.get());
    if (!m) continue;
    // Without a kind, the first module that recognises the path settles both kind and server. If
    // the first module answers "" and the second "PCB", k becomes "PCB" and the second one loads
    // the file. With a kind given, the path plays no part in the choice.
    if (k.empty()) {
      std::u16string found = m->KindOfPath(path);
      if (!found.empty()) {
        k = found;
        server = m;
        break;
      }
    } else if (m->ServesKind(k)) {
      server = m;
      break;
    }
  }
  if (!server) {
    if (error) *error = "no server opens " + WideToUtf8(path) + (ExtensionOf(path).empty() ? "" : " (" + WideToUtf8(ExtensionOf(path)) + ")");
    return nullptr;
  }
  auto doc = server->LoadDocument(k, path, error);
  if (!doc) return nullptr;
  // Added before the first view is made, so the document already knows its module when CreateView
  // runs.
  server->AddDocument(doc);
  if (doc->Views().empty()) doc->AddView();
  return doc;
}

// Each module tries its exact and looser matches before the next is asked, so a loose match in an
// earlier module beats an exact one in a later module.
Document* Client::FindDocument(const std::u16string& path) const {
  for (auto& [name, module] : modules_)
    if (auto* m = dynamic_cast<ServerModule*>(module.get()))
      if (Document* d = m->FindDocument(path)) return d;
  return nullptr;
}

// The pointers are borrowed from the modules' lists; code that closes a document must hold its own
// reference while it still uses it.
std::vector<Document*> Client::OpenDocuments() const {
  std::vector<Document*> out;
  for (auto& [name, module] : modules_)
    if (auto* m = dynamic_cast<ServerModule*>(module.get()))
      for (auto& d : m->Documents()) out.push_back(d.get());
  return out;
}

void Client::CloseDocument(Document* document) {
  if (!document) return;
  // RemoveDocument may drop the last other reference, and the document is still in use here.
  win::ComPtr<Document> keep(document);
  // Must be read before CloseViews, which cuts the views off from their document.
  bool wasCurrent = current_ && current_->Owner() == document;
  document->CloseViews();
  if (document->Module()) document->Module()->RemoveDocument(document);
  if (wasCurrent) {
    current_ = nullptr;
    auto docs = OpenDocuments();
    // The successor is the last document of the last module that has one, not the one shown
    // before.
    if (!docs.empty()) Show(docs.back());
  }
}

void Client::Show(Document* document) {
  if (!document) return;
  if (document->Views().empty()) document->AddView();
  current_ = document->Views().front();
}

win::HWND Client::CreateMainWindow() {
  // The handle alone is not enough: the window may have been destroyed by someone else, and then a
  // new one is made.
  if (ownWindow_ && win::IsWindow(ownWindow_)) return ownWindow_;
  static const char* kClass = "CadHostMainWindow";
  win::WNDCLASSA wc;
  wc.lpfnWndProc = win::DefWindowProcA;
  wc.lpszClassName = kClass;
  win::WNDCLASSA existing;
  // The window class outlives DestroyMainWindow, so a second creation finds it registered and must
  // not register it again.
  if (!win::GetClassInfoA(nullptr, kClass, &existing)) win::RegisterClassA(&wc);
  ownWindow_ = win::CreateWindowExA(0, kClass, "CadHost", win::WS_OVERLAPPEDWINDOW, 0, 0, 1024, 768, nullptr, nullptr,
                                    nullptr, nullptr);
  appWindow_ = mainWindow_ = ownWindow_;
  return ownWindow_;
}

void Client::DestroyMainWindow() {
  if (!ownWindow_) return;
  if (win::IsWindow(ownWindow_)) win::DestroyWindow(ownWindow_);
  // Handles that were pointed at another window are kept. ownWindow_ is cleared last because both
  // comparisons need it.
  if (appWindow_ == ownWindow_) appWindow_ = nullptr;
  if (mainWindow_ == ownWindow_) mainWindow_ = nullptr;
  ownWindow_ = nullptr;
}

void Client::SetCurrentView(DocumentView* view) { current_ = win::ComPtr<DocumentView>(view); }

namespace {
// Built on first use, so AddBuiltInServer also works from static initialisers that run before this
// file's own, and never destroyed.
std::vector<std::pair<std::u16string, std::function<win::ComPtr<hostapi::IServerModule>()>>>& BuiltIns() {
  static auto* list =
      new std::vector<std::pair<std::u16string, std::function<win::ComPtr<hostapi::IServerModule>()>>>;
  return *list;
}
}  // namespace

void AddBuiltInServer(const std::u16string& name, std::function<win::ComPtr<hostapi::IServerModule>()> make) {
  for (auto& b : BuiltIns())
    if (SameTextW(b.first, name)) {
      b.second = std::move(make);
      return;
    }
  BuiltIns().emplace_back(name, std::move(make));
}

void StartBuiltInServers() {
  Client& c = TheClient();
  // Names already registered are skipped, so repeated calls are harmless, and a maker that returns
  // null adds nothing.
  for (auto& [name, make] : BuiltIns())
    if (!c.FindServerModule(name))
      if (auto m = make()) c.RegisterServerModule(name, m);
}

void Client::Reset() {
  current_ = nullptr;
  // Views are closed while the modules still hold the documents, so a view kept alive elsewhere
  // has no link to a document that is about to go.
  for (Document* d : OpenDocuments()) d->CloseViews();
  // Plug-in modules and their libraries go before the host-side modules. The BuiltIns list is left
  // alone, so StartBuiltInServers can fill modules_ again afterwards.
  UnloadPlugins();
  modules_.clear();
  shown_.clear();
  handlers_.clear();
  processes_.clear();
  gui_->Reset();
  navigation_->Reset();
  options_->Reset();
  translations_->Reset();
  workspace_->Reset();
  DestroyMainWindow();
  // DestroyMainWindow clears only handles equal to the host's own window; these two lines also
  // drop ones set to another window.
  appWindow_ = nullptr;
  mainWindow_ = nullptr;
  shuttingDown_ = false;
  dialogFont_ = DialogFont();
  helpFiles_.clear();
}

}  // namespace host
