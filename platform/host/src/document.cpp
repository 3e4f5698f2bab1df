/*
 * Provides the base document, view, command launcher and server module that the host's own servers
 * build on. A module owns its documents and a document owns its views, while the links back,
 * module_ and document_, are plain pointers that the owner clears before letting go. Plug-ins may
 * hold references longer than the owner does, so these links can be null and the getters then hand
 * out null. Derived classes change behaviour through hooks such as QueryExtra, CreateView,
 * LoadDocument and SaveToFile, whose defaults here do little or refuse. Interface calls pass
 * through Record, and a non-zero result from it ends the call before any state changes.
 */
#include "host/document.h"

#include <algorithm>
#include <filesystem>

#include "host/client.h"
#include "host/record.h"
#include "host/text.h"

namespace host {

using win::HRESULT;
using win::S_OK;

// Purely a text comparison: neither the disk nor the working directory is consulted. FindDocument
// makes a path absolute itself before its last try.
bool SamePath(const std::u16string& a, const std::u16string& b) { return a == b || SameTextW(a, b); }

// ---- DocumentView ----------------------------------------------------------------------------

DocumentView::DocumentView(Document* document, std::u16string name)
    : document_(document), name_(std::move(name)) {}

HRESULT DocumentView::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<hostapi::IServerView> ||
      iid == win::IID_of<hostapi::IServerDocumentView>)
    return HandOut(static_cast<hostapi::IServerDocumentView*>(this), out);
  // Ids not known here go to the hook, so a derived view adds interfaces without repeating the
  // base ones and cannot change the answer for IUnknown.
  return QueryExtra(iid, out);
}

HRESULT DocumentView::QueryExtra(const win::GUID&, void** out) {
  *out = nullptr;
  return win::E_NOINTERFACE;
}

HRESULT DocumentView::GetViewName(std::u16string& name) {
  if (HRESULT hr = Record("IServerView.GetViewName")) return hr;
  name = name_;
  return S_OK;
}

HRESULT DocumentView::GetViewState(bool all, std::u16string& state) {
  // The flag is only recorded; the same state_ is returned for either value.
  if (HRESULT hr = Record("IServerView.GetViewState", all)) return hr;
  state = state_;
  return S_OK;
}

// Once CloseViews has cut the link, a view that is still referenced returns S_OK with a null
// document.
HRESULT DocumentView::GetDocument(hostapi::IServerDocument** document) {
  if (document) *document = nullptr;
  if (HRESULT hr = Record("IServerDocumentView.GetDocument")) return hr;
  SetOut(document, static_cast<hostapi::IServerDocument*>(document_));
  return S_OK;
}

HRESULT DocumentView::Refresh() {
  if (HRESULT hr = Record("IServerDocumentView.Refresh")) return hr;
  // Counted before the hook, so OnRefresh sees a count that includes the current call; Redraw
  // works the same way.
  ++refreshes_;
  OnRefresh();
  return S_OK;
}

HRESULT DocumentView::Redraw() {
  if (HRESULT hr = Record("IServerDocumentView.Redraw")) return hr;
  ++redraws_;
  OnRedraw();
  return S_OK;
}

// ---- Document --------------------------------------------------------------------------------

Document::Document(std::u16string fileName, std::u16string kind)
    : fileName_(std::move(fileName)), kind_(std::move(kind)) {}

// Views can outlive the document through references held elsewhere. Without this call they would
// keep a dangling document_.
Document::~Document() { CloseViews(); }

HRESULT Document::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<hostapi::IServerDocument>)
    return HandOut(static_cast<hostapi::IServerDocument*>(this), out);
  return QueryExtra(iid, out);
}

HRESULT Document::QueryExtra(const win::GUID&, void** out) {
  *out = nullptr;
  return win::E_NOINTERFACE;
}

HRESULT Document::GetFileName(std::u16string& fileName) {
  if (HRESULT hr = Record("IServerDocument.GetFileName")) return hr;
  fileName = fileName_;
  return S_OK;
}

// Only the name in memory changes and no file is moved. From then on ServerModule::FindDocument
// finds the document under the new name and no longer under the old one.
HRESULT Document::SetFileName(const std::u16string& fileName, std::u16string& result) {
  if (HRESULT hr = Record("IServerDocument.SetFileName", fileName)) return hr;
  fileName_ = fileName;
  result = fileName_;
  return S_OK;
}

HRESULT Document::GetKind(std::u16string& kind) {
  if (HRESULT hr = Record("IServerDocument.GetKind")) return hr;
  kind = kind_;
  return S_OK;
}

HRESULT Document::GetViewCount(int32_t& count) {
  if (HRESULT hr = Record("IServerDocument.GetViewCount")) return hr;
  count = static_cast<int32_t>(views_.size());
  return S_OK;
}

HRESULT Document::GetView(int32_t index, hostapi::IServerDocumentView** view) {
  if (view) *view = nullptr;
  if (HRESULT hr = Record("IServerDocument.GetView", index)) return hr;
  // Checked against the current list, so an index read before views were added or closed may be
  // refused or name another view.
  if (index < 0 || index >= static_cast<int32_t>(views_.size())) return win::E_INVALIDARG;
  SetOut(view, static_cast<hostapi::IServerDocumentView*>(views_[index].get()));
  return S_OK;
}

HRESULT Document::IsChanged(bool& changed) {
  if (HRESULT hr = Record("IServerDocument.IsChanged")) return hr;
  changed = changed_;
  return S_OK;
}

HRESULT Document::MarkChanged(bool changed) {
  // The flag is set as told, without comparing any content; a successful Save clears it again.
  if (HRESULT hr = Record("IServerDocument.MarkChanged", changed)) return hr;
  changed_ = changed;
  return S_OK;
}

// Only records the call. Views and module links stay until Client::CloseDocument or a destructor
// removes them.
HRESULT Document::NotifyDestroying() { return Record("IServerDocument.NotifyDestroying"); }

HRESULT Document::SaveWithKind(const std::u16string& kind, bool& saved) {
  if (HRESULT hr = Record("IServerDocument.SaveWithKind", kind)) return hr;
  // A failed save still returns S_OK; the outcome is in saved and the reason in lastSaveError_.
  saved = Save(kind);
  return S_OK;
}

HRESULT Document::GetServerModule(hostapi::IServerModule** module) {
  if (module) *module = nullptr;
  if (HRESULT hr = Record("IServerDocument.GetServerModule")) return hr;
  SetOut(module, static_cast<hostapi::IServerModule*>(module_));
  return S_OK;
}

// The returned pointer is borrowed: the list owns the view and CloseViews releases it. When
// CreateView gives null, nothing is added and null is returned.
DocumentView* Document::AddView(std::u16string name) {
  auto view = CreateView(std::move(name));
  if (!view) return nullptr;
  views_.push_back(view);
  return view.get();
}

win::ComPtr<DocumentView> Document::CreateView(std::u16string name) {
  return win::ComPtr<DocumentView>(new DocumentView(this, std::move(name)));
}

void Document::CloseViews() {
  // The links are cut before the list lets go, because a view that others still reference lives on
  // after clear().
  for (auto& v : views_) v->document_ = nullptr;
  views_.clear();
}

bool Document::Save(const std::u16string& format, std::string* error) {
  // Collected locally so that lastSaveError_ is filled even when the caller passes no error
  // string.
  std::string reason;
  if (!SaveToFile(format, &reason)) {
    lastSaveError_ = reason;
    if (error) *error = reason;
    return false;
  }
  // Reached only after a successful write, so a failed attempt leaves the change flag and the save
  // count as they were.
  lastSaveError_.clear();
  ++saves_;
  changed_ = false;
  return true;
}

// The default refuses, so a kind of document that can be saved has to bring its own SaveToFile.
bool Document::SaveToFile(const std::u16string&, std::string* error) {
  if (error) *error = "documents of kind " + WideToUtf8(kind_) + " cannot be saved";
  return false;
}

// ---- CommandLauncher -------------------------------------------------------------------------

HRESULT CommandLauncher::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<hostapi::ICommandLauncher>)
    return HandOut(static_cast<hostapi::ICommandLauncher*>(this), out);
  return win::E_NOINTERFACE;
}

// The first registration of a name stays and later ones are dropped silently, so the order in
// which commands are registered decides which handler runs.
void CommandLauncher::RegisterCommand(const std::string& name, Handler handler) {
  for (auto& c : commands_)
    if (SameTextA(c.first, name)) return;
  commands_.emplace_back(name, std::move(handler));
}

HRESULT CommandLauncher::LaunchCommand(const char* command, char* parameters, int32_t size,
                                       hostapi::IServerDocumentView* context) {
  // Taken before the handler runs, since the handler receives the raw buffer and may overwrite it.
  std::string params = BoundedText(parameters, size);
  if (HRESULT hr = Record("ICommandLauncher.LaunchCommand", command, params, size, context)) return hr;
  std::string name = command ? command : "";
  // Listed before the lookup, so unknown commands are logged too, and nested launches come after
  // the one that caused them.
  launches_.push_back({name, params});
  // An unknown command and a command registered without a handler both give S_OK; the launch list
  // shows what was asked for, but the result does not tell the cases apart.
  for (auto& c : commands_)
    if (SameTextA(c.first, name)) return c.second ? c.second(context, parameters, size) : S_OK;
  return S_OK;
}

HRESULT CommandLauncher::GetCommandState(const char* command, const char* parameters,
                                         hostapi::IServerDocumentView* context, int32_t& first, int32_t& second,
                                         int32_t& third, bool& fourth, bool& fifth) {
  if (HRESULT hr = Record("ICommandLauncher.GetCommandState", command, parameters, context)) return hr;
  // All five values are set before the lookup, so an unknown command gets the same answers as a
  // known one except for fourth, which stays false.
  first = -1;
  second = 0;
  third = -1;
  fourth = false;
  fifth = false;
  std::string name = command ? command : "";
  for (auto& c : commands_)
    if (SameTextA(c.first, name)) fourth = true;  // registered commands are enabled
  return S_OK;
}

// ---- ServerModule ----------------------------------------------------------------------------

ServerModule::ServerModule(std::u16string name)
    : name_(std::move(name)), launcher_(new CommandLauncher(name_)) {}

// Documents may be referenced from outside and outlive the module. Their module_ is cleared so
// that GetServerModule later gives null and not a pointer to a destroyed module.
ServerModule::~ServerModule() {
  for (auto& d : documents_) {
    d->CloseViews();
    d->module_ = nullptr;
  }
}

HRESULT ServerModule::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<hostapi::IServerModule>)
    return HandOut(static_cast<hostapi::IServerModule*>(this), out);
  return QueryExtra(iid, out);
}

HRESULT ServerModule::QueryExtra(const win::GUID&, void** out) {
  *out = nullptr;
  return win::E_NOINTERFACE;
}

HRESULT ServerModule::Idle() { return Record("IServerModule.Idle"); }

HRESULT ServerModule::ReceiveNotification(win::IUnknown* notification) {
  return Record("IServerModule.ReceiveNotification", notification);
}

HRESULT ServerModule::CreateServerDocument(const std::u16string& kind, const std::u16string& path,
                                           hostapi::IServerDocument** document) {
  if (document) *document = nullptr;
  if (HRESULT hr = Record("IServerModule.CreateServerDocument", kind, path)) return hr;
  // An open document is returned whatever kind is asked for, which keeps one document per file
  // within this module. Other modules are not searched here, unlike in Client::OpenDocumentFile.
  if (Document* open = FindDocument(path)) {
    SetOut(document, static_cast<hostapi::IServerDocument*>(open));
    return S_OK;
  }
  std::string error;
  auto doc = LoadDocument(kind, path, &error);
  if (!doc) return S_OK;  // none: the caller does nothing more with it
  // Adding sets module_ and makes the list an owner, so the document lives on after the local
  // reference ends. No view is created on this route.
  AddDocument(doc);
  SetOut(document, static_cast<hostapi::IServerDocument*>(doc.get()));
  return S_OK;
}

// Follows the same steps as CreateServerDocument; the flag is recorded and has no other effect.
HRESULT ServerModule::CreateServerDocumentEx(const std::u16string& kind, const std::u16string& path, bool flag,
                                             hostapi::IServerDocument** document) {
  if (document) *document = nullptr;
  if (HRESULT hr = Record("IServerModule.CreateServerDocumentEx", kind, path, flag)) return hr;
  if (Document* open = FindDocument(path)) {
    SetOut(document, static_cast<hostapi::IServerDocument*>(open));
    return S_OK;
  }
  std::string error;
  auto doc = LoadDocument(kind, path, &error);
  if (!doc) return S_OK;
  AddDocument(doc);
  SetOut(document, static_cast<hostapi::IServerDocument*>(doc.get()));
  return S_OK;
}

HRESULT ServerModule::DestroyServerDocument(hostapi::IServerDocument* document) {
  if (HRESULT hr = Record("IServerModule.DestroyServerDocument", document)) return hr;
  // The pointer is only compared, so an unknown or null document is ignored and the result is
  // still S_OK.
  for (auto& d : documents_)
    if (static_cast<hostapi::IServerDocument*>(d.get()) == document) {
      // Going through the client also moves the current view on. CloseDocument calls back into
      // RemoveDocument, which erases from the very list this loop walks, so the break must follow
      // at once.
      TheClient().CloseDocument(d.get());
      break;
    }
  return S_OK;
}

HRESULT ServerModule::GetClient(hostapi::IClient** client) {
  if (client) *client = nullptr;
  if (HRESULT hr = Record("IServerModule.GetClient")) return hr;
  SetOut(client, static_cast<hostapi::IClient*>(&TheClient()));
  return S_OK;
}

HRESULT ServerModule::GetCommandLauncher(hostapi::ICommandLauncher** launcher) {
  if (launcher) *launcher = nullptr;
  if (HRESULT hr = Record("IServerModule.GetCommandLauncher")) return hr;
  SetOut(launcher, static_cast<hostapi::ICommandLauncher*>(launcher_.get()));
  return S_OK;
}

HRESULT ServerModule::GetDocumentCount(int32_t& count) {
  if (HRESULT hr = Record("IServerModule.GetDocumentCount")) return hr;
  count = static_cast<int32_t>(documents_.size());
  return S_OK;
}

HRESULT ServerModule::GetDocument(int32_t index, hostapi::IServerDocument** document) {
  if (document) *document = nullptr;
  if (HRESULT hr = Record("IServerModule.GetDocument", index)) return hr;
  if (index < 0 || index >= static_cast<int32_t>(documents_.size())) return win::E_INVALIDARG;
  SetOut(document, static_cast<hostapi::IServerDocument*>(documents_[index].get()));
  return S_OK;
}

HRESULT ServerModule::GetModuleHandle(win::HINSTANCE& handle) {
  if (HRESULT hr = Record("IServerModule.GetModuleHandle")) return hr;
  // The handle is null although the call succeeds, so callers have to test it before using it as a
  // library handle.
  handle = nullptr;
  return S_OK;
}

HRESULT ServerModule::GetModuleName(std::u16string& name) {
  if (HRESULT hr = Record("IServerModule.GetModuleName")) return hr;
  name = name_;
  return S_OK;
}

HRESULT ServerModule::GetProcessControl(hostapi::IProcessControl** control) {
  // No control is ever supplied: the pointer stays null even when the result is S_OK.
  // CreateDocumentOptionsView, CreateOptionalObject and CreateOptionalObjectEx below answer in the
  // same way.
  if (control) *control = nullptr;
  return Record("IServerModule.GetProcessControl");
}

HRESULT ServerModule::GetHostObjectCount(int32_t& count) {
  if (HRESULT hr = Record("IServerModule.GetHostObjectCount")) return hr;
  count = static_cast<int32_t>(hostObjects_.size());
  return S_OK;
}

HRESULT ServerModule::GetHostObject(int32_t index, win::IUnknown** object) {
  if (object) *object = nullptr;
  if (HRESULT hr = Record("IServerModule.GetHostObject", index)) return hr;
  // An index is valid only until the next RemoveHostObject, which moves later objects down by one
  // place.
  if (index < 0 || index >= static_cast<int32_t>(hostObjects_.size())) return win::E_INVALIDARG;
  SetOut(object, hostObjects_[index].get());
  return S_OK;
}

HRESULT ServerModule::CreateDocumentOptionsView(const std::u16string& name, hostapi::IDocumentOptionsView** view) {
  if (view) *view = nullptr;
  return Record("IServerModule.CreateDocumentOptionsView", name);
}

HRESULT ServerModule::CreateOptionalObject(const win::GUID& kind, win::IUnknown** object) {
  if (object) *object = nullptr;
  return Record("IServerModule.CreateOptionalObject", kind);
}

HRESULT ServerModule::CreateOptionalObjectEx(const win::GUID& kind, const std::u16string& name,
                                             win::IUnknown** object) {
  if (object) *object = nullptr;
  return Record("IServerModule.CreateOptionalObjectEx", kind, name);
}

HRESULT ServerModule::RemoveHostObject(win::IUnknown* object) {
  if (HRESULT hr = Record("IServerModule.RemoveHostObject", object)) return hr;
  // Matched by pointer value, so an object has to be removed through the same interface pointer it
  // was added with. Only the first match goes: an object added twice needs two removals.
  auto it = std::find_if(hostObjects_.begin(), hostObjects_.end(), [&](auto& p) { return p.get() == object; });
  if (it != hostObjects_.end()) hostObjects_.erase(it);
  return S_OK;
}

HRESULT ServerModule::AddHostObject(win::IUnknown* object) {
  if (HRESULT hr = Record("IServerModule.AddHostObject", object)) return hr;
  // Null is ignored with S_OK, and duplicates are kept as separate entries.
  if (object) hostObjects_.emplace_back(object);
  return S_OK;
}

// By default no path is recognised and, in ServesKind, no kind is served. A module that overrides
// neither is passed over by Client::OpenDocumentFile but can still create documents through
// CreateServerDocument.
std::u16string ServerModule::KindOfPath(const std::u16string&) const { return {}; }

bool ServerModule::ServesKind(const std::u16string&) const { return false; }

// The default makes an empty document of the given kind without touching the disk, so it succeeds
// even for a path that does not exist.
win::ComPtr<Document> ServerModule::LoadDocument(const std::u16string& kind, const std::u16string& path,
                                                 std::string*) {
  return win::ComPtr<Document>(new Document(path, kind));
}

void ServerModule::AddDocument(const win::ComPtr<Document>& document) {
  if (!document) return;
  // Adding the same document twice has no effect. A document must leave its former module first,
  // because module_ can name only one.
  if (std::find(documents_.begin(), documents_.end(), document) != documents_.end()) return;
  document->module_ = this;
  documents_.push_back(document);
}

bool ServerModule::RemoveDocument(Document* document) {
  // The argument is only compared, so a document this module does not hold gives false and nothing
  // changes.
  auto it = std::find_if(documents_.begin(), documents_.end(), [&](auto& d) { return d.get() == document; });
  if (it == documents_.end()) return false;
  (*it)->module_ = nullptr;
  // This may release the last reference, so module_ has to be cleared before it.
  documents_.erase(it);
  return true;
}

Document* ServerModule::FindDocument(const std::u16string& path) const {
  // Exact names are tried over the whole list first, so a document earlier in the list that
  // matches only loosely cannot hide the exact one.
  for (auto& d : documents_)
    if (d->FileName() == path) return d.get();
  for (auto& d : documents_)
    if (SamePath(d->FileName(), path)) return d.get();
  // A relative or unnormalised path names the same file as its full form.
  if (path.empty()) return nullptr;
  std::error_code ec;
  // With "/work" as the working directory, "lib/../a.sch" becomes "/work/a.sch". The normalising
  // is textual and applies only to the argument; stored names are compared as they were given.
  auto full = std::filesystem::absolute(std::filesystem::path(WideToUtf8(path)), ec).lexically_normal();
  if (ec) return nullptr;
  std::u16string wide = Utf8ToWide(full.string());
  for (auto& d : documents_)
    if (SamePath(d->FileName(), wide)) return d.get();
  return nullptr;
}

}  // namespace host
