// The "SCH" server module: schematic documents and views in the host, the editor's commands and
// the zoom processes.
#include "host/sch_module.h"

#include <algorithm>

#include "host/client.h"
#include "host/record.h"
#include "host/sch_draw.h"
#include "host/text.h"

namespace host {

namespace {

// The value of a name in a parameter string ("A=1|B=2"), names without letter case; "" when absent.
std::string ParameterValue(const std::string& params, const std::string& name) {
  // Walks the entries between bars and returns the value of the first one whose name matches. For
  // "Action=All|X=1" and "action", end is 10, the entry is "Action=All", eq is 6 and the result is
  // "All". The split is at the first '=', so a value may itself contain '='; entries without one
  // are skipped and blanks are not trimmed.
  size_t start = 0;
  while (start <= params.size()) {
    size_t end = params.find('|', start);
    if (end == std::string::npos) end = params.size();
    const std::string entry = params.substr(start, end - start);
    const size_t eq = entry.find('=');
    if (eq != std::string::npos && SameTextA(entry.substr(0, eq), name)) return entry.substr(eq + 1);
    // After the last entry end equals params.size(), so this step puts start past the size and
    // ends the loop.
    start = end + 1;
  }
  return {};
}

// Clears the flag at every depth below o but leaves o's own flag as it is.
void Deselect(SchObject& o) {
  for (auto& c : o.children) {
    c->selected = false;
    Deselect(*c);
  }
}

// A null context means the current view. A context that is given but is no schematic view yields
// null, with no fallback to the current view, so a process never zooms a view it was not called
// for. The pointer is borrowed: the reference held by v is gone on return.
SchView* ViewOf(win::IUnknown* context) {
  if (context) {
    win::ComPtr<hostapi::IServerDocumentView> v;
    if (context->QueryInterface(win::IID_of<hostapi::IServerDocumentView>, v.put_void()) == win::S_OK)
      return dynamic_cast<SchView*>(v.get());
    return nullptr;
  }
  return dynamic_cast<SchView*>(TheClient().CurrentView());
}

// A recognised kind name wins over the path; otherwise the extension decides, and anything unknown
// becomes a sheet. Kind "OTHER" with "x.SchLib" gives eSchLib, with "x.txt" eSheet. Since only
// these two values come out, NewDocument does not reject the kind.
int32_t KindOf(const std::u16string& kind, const std::u16string& path) {
  if (SameTextW(kind, u"SCHLIB")) return eSchLib;
  if (SameTextW(kind, u"SCH") || SameTextW(kind, u"SCHDOC")) return eSheet;
  return SchKindOfPath(WideToUtf8(path)) == eSchLib ? eSchLib : eSheet;
}

// The module that answers for the server's current document.
SchServerModule* g_active = nullptr;

// The constant exists for its initializer, which adds the server to the built-in ones during
// static initialization.
const bool registered = [] {
  AddBuiltInServer(u"SCH", [] { return win::ComPtr<hostapi::IServerModule>(new SchServerModule); });
  return true;
}();

}  // namespace

// ---- views ------------------------------------------------------------------------------------

void SchView::ZoomDocument() {
  // Only notes the request; the rectangle is worked out in CurrentZoom. A later request replaces
  // one that has not been read yet.
  ++zooms_;
  pending_ = Pending::Document;
}

void SchView::ZoomAll() {
  ++zooms_;
  pending_ = Pending::All;
}

// Computes lazily: the first read after a request measures the document as it is then, and further
// reads return the stored rectangle until the next request. The members written here therefore
// have to be mutable.
const SchView::Zoom& SchView::CurrentZoom() const {
  const Pending pending = pending_;
  pending_ = Pending::None;
  if (pending == Pending::None) return zoom_;
  auto* s = dynamic_cast<SchDocument*>(Owner());
  if (!s) return zoom_;
  SchObject& sch = s->Sch();
  // A library has no sheet to frame, so both kinds of request use its picture area.
  if (sch.kind != eSheet) {
    SchPictureArea(sch, zoom_.left, zoom_.bottom, zoom_.right, zoom_.top);
    return zoom_;
  }
  zoom_ = {0, 0, sch.SheetWidth(), sch.SheetHeight()};
  int32_t l, b, r, t;
  // With a sheet of 1000 by 800 and objects spanning -50..1200 across and 100..700 up, the result
  // is left -50, bottom 0, right 1200, top 800. Without any bounds the plain sheet stays.
  if (pending == Pending::All && SchObjectBounds(sch, l, b, r, t)) {
    // The sheet and whatever lies outside it.
    zoom_.left = std::min(zoom_.left, l);
    zoom_.bottom = std::min(zoom_.bottom, b);
    zoom_.right = std::max(zoom_.right, r);
    zoom_.top = std::max(zoom_.top, t);
  }
  return zoom_;
}

// ---- documents --------------------------------------------------------------------------------

SchDocument::SchDocument(SchServer& server, SchPtr document)
    : Document(document->more().path, document->kind == eSchLib ? u"SCHLIB" : u"SCH"), server_(server), sch_(document) {}

// The host document's lifetime decides how long the server lists the schematic. After a server
// reset it is no longer listed, and the close does nothing.
SchDocument::~SchDocument() { server_.CloseDocument(*sch_); }

win::HRESULT SchDocument::SetFileName(const std::u16string& fileName, std::u16string& result) {
  if (win::HRESULT hr = Document::SetFileName(fileName, result)) return hr;
  // The server finds documents by this path, so it must follow the host's name, but only once the
  // base class has accepted it.
  sch_->more().path = fileName;
  return win::S_OK;
}

win::HRESULT SchDocument::IsChanged(bool& changed) {
  if (win::HRESULT hr = Document::IsChanged(changed)) return hr;
  // Edits made through the schematic objects set only their own flag, so either flag counts as
  // changed.
  changed = changed || sch_->more().changed;
  return win::S_OK;
}

win::HRESULT SchDocument::MarkChanged(bool changed) {
  if (win::HRESULT hr = Document::MarkChanged(changed)) return hr;
  // Both flags are written; clearing just the host's would leave IsChanged answering true.
  sch_->more().changed = changed;
  return win::S_OK;
}

bool SchDocument::SaveToFile(const std::u16string&, std::string* error) {
  try {
    server_.SaveDocument(*sch_, WideToUtf8(FileName()));
    return true;
  } catch (const SchFileError& e) {
    // File errors stop here and become a false result with a message; other exception types pass
    // through.
    if (error) *error = e.what();
    return false;
  }
}

win::ComPtr<DocumentView> SchDocument::CreateView(std::u16string name) {
  return win::ComPtr<DocumentView>(new SchView(this, std::move(name)));
}

// Matches by object identity, not by path; null when no open host document wraps this schematic.
SchDocument* HostDocumentOf(const SchObject& document) {
  for (Document* d : TheClient().OpenDocuments())
    if (auto* s = dynamic_cast<SchDocument*>(d))
      if (&s->Sch() == &document) return s;
  return nullptr;
}

// ---- module -----------------------------------------------------------------------------------

SchServerModule::SchServerModule() : ServerModule(u"SCH"), server_(SchServer::Instance()) {
  g_active = this;
  server_.Reset();  // a server that starts has no documents and its default preferences
  // When the host has a current view, that view alone decides, and the answer is null if it shows
  // no schematic. The server's own current document counts only when there is no view. The lambda
  // captures this, so the destructor has to remove it.
  server_.currentProvider = [this]() -> SchObject* {
    if (TheClient().CurrentView()) return TargetDocument(nullptr);
    return server_.CurrentDocument();
  };
  Commands().RegisterCommand("Select", [](hostapi::IServerDocumentView* context, char* parameters, int32_t size) {
    SchObject* doc = TargetDocument(context);
    // Marks direct children only; any other Action changes nothing and still succeeds.
    if (doc && SameTextA(ParameterValue(BoundedText(parameters, size), "Action"), "All"))
      for (auto& c : doc->children) c->selected = true;
    return win::S_OK;
  });
  Commands().RegisterCommand("DeSelect", [](hostapi::IServerDocumentView* context, char*, int32_t) {
    if (SchObject* doc = TargetDocument(context)) Deselect(*doc);
    return win::S_OK;
  });
  // The selection to the clipboard as an enhanced metafile.
  Commands().RegisterCommand("Copy", [this](hostapi::IServerDocumentView* context, char*, int32_t) {
    SchObject* doc = TargetDocument(context);
    // Having nothing to copy is not an error; only a failed copy returns E_FAIL.
    if (!doc) return win::S_OK;
    std::string error;
    return SchCopyToClipboard(*doc, server_.Fonts(), server_.Preferences(), &error) ? win::S_OK : win::E_FAIL;
  });

  Client& client = TheClient();
  client.RegisterProcessHandler("SCH:ZoomDocument", [](char*, int32_t, win::IUnknown* context) {
    if (SchView* v = ViewOf(context)) v->ZoomDocument();
    return win::S_OK;
  });
  client.RegisterProcessHandler("Sch:Zoom", [](char* parameters, int32_t size, win::IUnknown* context) {
    if (SchView* v = ViewOf(context)) {
      // Any Action other than "All", or none, zooms to the document.
      if (SameTextA(ParameterValue(BoundedText(parameters, size), "Action"), "All"))
        v->ZoomAll();
      else
        v->ZoomDocument();
    }
    return win::S_OK;
  });
}

SchServerModule::~SchServerModule() {
  // A module constructed later has taken over g_active and the provider, so an older one must
  // leave both alone when it goes.
  if (g_active != this) return;
  g_active = nullptr;
  server_.currentProvider = nullptr;
}

std::u16string SchServerModule::KindOfPath(const std::u16string& path) const {
  switch (SchKindOfPath(WideToUtf8(path))) {
    case eSheet: return u"SCH";
    case eSchLib: return u"SCHLIB";
    default: return {};
  }
}

bool SchServerModule::ServesKind(const std::u16string& kind) const {
  return SameTextW(kind, u"SCH") || SameTextW(kind, u"SCHLIB") || SameTextW(kind, u"SCHDOC");
}

win::ComPtr<Document> SchServerModule::LoadDocument(const std::u16string& kind, const std::u16string& path,
                                                     std::string* error) {
  try {
    // An open document or an existing file is used before a new one is created, so the kind
    // matters only for a path that has neither.
    SchPtr d = server_.OpenOrCreateDocument(KindOf(kind, path), WideToUtf8(path));
    return win::ComPtr<Document>(new SchDocument(server_, d));
  } catch (const SchFileError& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

SchObject* SchServerModule::TargetDocument(hostapi::IServerDocumentView* context) {
  // A context that is not a DocumentView gives null here rather than the current view.
  DocumentView* view = context ? dynamic_cast<DocumentView*>(context) : TheClient().CurrentView();
  if (!view || !view->Owner()) return nullptr;
  auto* s = dynamic_cast<SchDocument*>(view->Owner());
  return s ? &s->Sch() : nullptr;
}

win::HRESULT SchServerModule::QueryExtra(const win::GUID& iid, void** out) {
  // The module itself does not implement this interface; the shared server object answers for it.
  if (iid == win::IID_of<ISch_ServerInterface>) return HandOut(static_cast<ISch_ServerInterface*>(&server_), out);
  *out = nullptr;
  return win::E_NOINTERFACE;
}

}  // namespace host
