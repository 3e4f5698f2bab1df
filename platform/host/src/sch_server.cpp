// The schematic server: documents, factory, library components, fonts and preferences.
#include "host/sch_server.h"

#include <sys/stat.h>

#include <algorithm>

#include "sch_record.h"

namespace host {

using sch_detail::Rec;

namespace {

// Folds ASCII letters only; other characters compare exactly, independent of the locale.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool SameTextAscii(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

template <class I, class T>
HRESULT Hand(T* p, void** out) {
  *out = static_cast<I*>(p);
  p->AddRef();
  return win::S_OK;
}

bool FileExists(const std::string& path) {
  // Only regular files count, so a directory at the path is treated as no file.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Compares text only: nothing is resolved on disk, so two different spellings of one location,
// such as with "./", are different paths.
bool SchSamePath(const std::u16string& a, const std::u16string& b) { return a == b || SameTextAscii(a, b); }

int32_t SchKindOfPath(const std::string& path) {
  auto dot = path.find_last_of('.');
  auto slash = path.find_last_of('/');
  // A dot before the last slash belongs to a directory name. In "/lib.v2/parts" the dot is at 4
  // and the slash at 7, so the result is -1, the same as for an unknown extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return -1;
  std::u16string ext = FromUtf8(path.substr(dot));
  if (SameTextAscii(ext, u".schdoc")) return eSheet;
  if (SameTextAscii(ext, u".schlib")) return eSchLib;
  return -1;
}

// ---- fonts ------------------------------------------------------------------------------------

bool SchFontSpec::operator==(const SchFontSpec& o) const {
  return size == o.size && rotation == o.rotation && underline == o.underline && italic == o.italic &&
         bold == o.bold && strikeOut == o.strikeOut && SameTextAscii(name, o.name);
}

namespace {
// The index key of a font: its attributes, then its name with ASCII letters in capitals (as fonts compare).
std::u16string FontKey(const SchFontSpec& f) {
  // Has to treat fonts as equal exactly when operator== does; a new attribute must go into both,
  // or IdOf would merge different fonts or split equal ones.
  std::u16string key;
  key.reserve(f.name.size() + 5);
  // Each number takes two units, high half first: 10 becomes 0, 10 and 70000 becomes 1, 4464. With
  // the flags this makes a fixed prefix of five units, so the name cannot run into the attributes.
  for (int32_t v : {f.size, f.rotation}) key.push_back(char16_t(uint32_t(v) >> 16)), key.push_back(char16_t(v & 0xFFFF));
  // One bit per style: underline with bold gives 1 + 4 = 5.
  key.push_back(char16_t(f.underline | f.italic << 1 | f.bold << 2 | f.strikeOut << 3));
  for (char16_t c : f.name) key.push_back(c >= u'a' && c <= u'z' ? char16_t(c - 32) : c);
  return key;
}
}  // namespace

SchFontManager::SchFontManager() {
  // The default font takes id 1, so fonts_ is never empty and Spec has an entry to fall back on.
  fonts_.push_back(SchFontSpec{});
  index_.emplace(FontKey(fonts_[0]), 1);
}

HRESULT SchFontManager::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<ISch_FontManager>) return Hand<ISch_FontManager>(this, out);
  return win::E_NOINTERFACE;
}

win::ULONG SchFontManager::Release() {
  // The count is copied first because refs_ no longer exists after the delete.
  win::ULONG r = --refs_;
  if (r == 0) delete this;
  return r;
}

int32_t SchFontManager::IdOf(const SchFontSpec& spec) {
  // Ids are positions plus one. With one font stored, a new one is offered id 2 and lands at index
  // 1. If the key exists, emplace changes nothing and the old id comes back, along with the
  // spelling of the name that was stored first.
  auto [it, added] = index_.emplace(FontKey(spec), static_cast<int32_t>(fonts_.size() + 1));
  if (added) fonts_.push_back(spec);
  return it->second;
}

const SchFontSpec& SchFontManager::Spec(int32_t id) const {
  // Lenient on purpose of drawing no distinction: an id out of range yields the default font,
  // whereas GetFontSpec reports E_INVALIDARG for it.
  if (id < 1 || id > static_cast<int32_t>(fonts_.size())) return fonts_[0];
  return fonts_[id - 1];
}

int32_t SchFontManager::GetFontId(int32_t size, int32_t rotation, bool underline, bool italic, bool bold,
                                  bool strikeOut, const std::u16string& name) {
  // The result is an id, with no room for an error code, so an injected failure does not stop the
  // lookup.
  Rec("ISch_FontManager", "GetFontId", size, rotation, underline, italic, bold, strikeOut, name);
  SchFontSpec s;
  s.size = size;
  s.rotation = rotation;
  s.underline = underline;
  s.italic = italic;
  s.bold = bold;
  s.strikeOut = strikeOut;
  s.name = name;
  return IdOf(s);
}

HRESULT SchFontManager::GetFontCount(int32_t& count) {
  if (HRESULT hr = Rec("ISch_FontManager", "GetFontCount")) return hr;
  count = static_cast<int32_t>(fonts_.size());
  return win::S_OK;
}

HRESULT SchFontManager::GetFontSpec(int32_t id, int32_t& size, int32_t& rotation, bool& underline, bool& italic,
                                    bool& bold, bool& strikeOut, std::u16string& name) {
  if (HRESULT hr = Rec("ISch_FontManager", "GetFontSpec", id)) return hr;
  // Checked before any output is written, so the caller's variables stay untouched on failure.
  if (id < 1 || id > static_cast<int32_t>(fonts_.size())) return win::E_INVALIDARG;
  const SchFontSpec& s = fonts_[id - 1];
  size = s.size;
  rotation = s.rotation;
  underline = s.underline;
  italic = s.italic;
  bold = s.bold;
  strikeOut = s.strikeOut;
  name = s.name;
  return win::S_OK;
}

// ---- preferences ------------------------------------------------------------------------------

HRESULT SchPreferences::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<ISch_Preferences>)
    return Hand<ISch_Preferences>(this, out);
  return win::E_NOINTERFACE;
}

win::ULONG SchPreferences::Release() {
  win::ULONG r = --refs_;
  if (r == 0) delete this;
  return r;
}

// Generates a getter and setter pair for one flag. The call is recorded first, and an injected
// failure returns before the output or the field changes. #Get and #Set turn the method names into
// the recorded text.
#define SCH_PREF_BOOL(Get, Set, field) \
  HRESULT SchPreferences::Get(bool& on) { \
    if (HRESULT hr = Rec("ISch_Preferences", #Get)) return hr; \
    on = field;                           \
    return win::S_OK;                     \
  }                                       \
  HRESULT SchPreferences::Set(bool on) {  \
    if (HRESULT hr = Rec("ISch_Preferences", #Set, on)) return hr; \
    field = on;                           \
    return win::S_OK;                     \
  }
SCH_PREF_BOOL(GetPinTypeArrows, SetPinTypeArrows, pinTypeArrows)
SCH_PREF_BOOL(GetDisplayOptionA, SetDisplayOptionA, monochrome)
SCH_PREF_BOOL(GetDisplayOptionB, SetDisplayOptionB, highlightSelection)
SCH_PREF_BOOL(GetShowTemplate, SetShowTemplate, showTemplate)
#undef SCH_PREF_BOOL

HRESULT SchPreferences::GetJunctionSizeA(int32_t& size) {
  if (HRESULT hr = Rec("ISch_Preferences", "GetJunctionSizeA")) return hr;
  size = junctionSizeA;
  return win::S_OK;
}
HRESULT SchPreferences::SetJunctionSizeA(int32_t size) {
  if (HRESULT hr = Rec("ISch_Preferences", "SetJunctionSizeA", size)) return hr;
  // Both ends of the range are allowed; a rejected size leaves the old one in place.
  if (size < eSmallest || size > eLarge) return win::E_INVALIDARG;
  junctionSizeA = size;
  return win::S_OK;
}
HRESULT SchPreferences::GetJunctionSizeB(int32_t& size) {
  if (HRESULT hr = Rec("ISch_Preferences", "GetJunctionSizeB")) return hr;
  size = junctionSizeB;
  return win::S_OK;
}
HRESULT SchPreferences::SetJunctionSizeB(int32_t size) {
  if (HRESULT hr = Rec("ISch_Preferences", "SetJunctionSizeB", size)) return hr;
  if (size < eSmallest || size > eLarge) return win::E_INVALIDARG;
  junctionSizeB = size;
  return win::S_OK;
}

// ---- server -----------------------------------------------------------------------------------

SchServer::SchServer() : fonts_(new SchFontManager), preferences_(new SchPreferences) {}

SchServer::~SchServer() = default;

SchServer& SchServer::Instance() {
  // Created on first use. The extra reference is never given back, so clients that balance their
  // own AddRef and Release cannot bring the count to zero.
  static SchServer* server = [] {
    auto* s = new SchServer;
    s->AddRef();  // lives for the process
    return s;
  }();
  return *server;
}

HRESULT SchServer::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<ISch_ServerInterface>)
    return Hand<ISch_ServerInterface>(this, out);
  return win::E_NOINTERFACE;
}

win::ULONG SchServer::Release() {
  win::ULONG r = --refs_;
  if (r == 0) delete this;
  return r;
}

HRESULT SchServer::GetCurrentDocument(ISch_Document** document) {
  if (!document) return win::E_POINTER;
  *document = nullptr;
  if (HRESULT hr = Rec("ISch_ServerInterface", "GetCurrentDocument")) return hr;
  // An installed provider replaces current_ altogether: if it returns null, the caller gets S_OK
  // with a null document.
  SchObject* d = currentProvider ? currentProvider() : current_;
  if (d) {
    *document = d->As<ISch_Lib>();
    d->AddRef();
  }
  return win::S_OK;
}

HRESULT SchServer::GetDocumentByPath(const std::u16string& path, ISch_Document** document) {
  if (!document) return win::E_POINTER;
  *document = nullptr;
  if (HRESULT hr = Rec("ISch_ServerInterface", "GetDocumentByPath", path)) return hr;
  // An exact match is sought among all documents before letter case is ignored, so of two paths
  // that differ only in case the right one is found. A path that is not open gives S_OK and null.
  for (const auto& d : documents_)
    if (d->more().path == path) {
      *document = d->As<ISch_Lib>();
      d->AddRef();
      return win::S_OK;
    }
  for (const auto& d : documents_)
    if (SchSamePath(d->more().path, path)) {
      *document = d->As<ISch_Lib>();
      d->AddRef();
      return win::S_OK;
    }
  return win::S_OK;
}

HRESULT SchServer::CreateSchObject(int32_t kind, int32_t flags, ISch_BasicContainer** object) {
  if (!object) return win::E_POINTER;
  *object = nullptr;
  if (HRESULT hr = Rec("ISch_ServerInterface", "CreateSchObject", kind, flags)) return hr;
  // Sheets are refused here; they come into being as documents through NewDocument.
  if (!IsPlaceableKind(kind) || kind == eSheet) return win::E_INVALIDARG;
  // Detach passes the reference on to the caller, so none is added.
  SchPtr p = SchObject::Create(kind);
  *object = p.Detach()->Face();
  return win::S_OK;
}

HRESULT SchServer::LoadLibraryComponent(const std::u16string& name, const std::u16string& libraryPath,
                                        ISch_Component** component) {
  if (!component) return win::E_POINTER;
  *component = nullptr;
  if (HRESULT hr = Rec("ISch_ServerInterface", "LoadLibraryComponent", name, libraryPath)) return hr;
  // An open library is preferred to the file, so changes not yet saved are seen. One loaded from
  // disk is used for this call only and does not join documents_.
  SchPtr lib = FindDocument(libraryPath);
  if (!lib) {
    try {
      lib = LoadSchFile(ToUtf8(libraryPath), *fonts_);
    } catch (const SchFileError&) {
      return win::S_OK;  // no library there: no component
    }
  }
  if (lib->kind != eSchLib) return win::S_OK;
  for (const auto& c : lib->children)
    if (c->kind == eSchComponent && SameTextAscii(c->more().libraryName, name)) {
      // The caller gets a copy of its own, which can be changed without touching the library and
      // outlives a library loaded just for this call.
      SchPtr copy = c->Clone();
      copy->selected = false;
      *component = copy.Detach()->As<ISch_Component>();
      return win::S_OK;
    }
  return win::S_OK;
}

HRESULT SchServer::GetFontManager(ISch_FontManager** manager) {
  if (!manager) return win::E_POINTER;
  *manager = nullptr;
  if (HRESULT hr = Rec("ISch_ServerInterface", "GetFontManager")) return hr;
  *manager = fonts_.get();
  fonts_->AddRef();
  return win::S_OK;
}

HRESULT SchServer::GetPreferences(ISch_Preferences** preferences) {
  if (!preferences) return win::E_POINTER;
  *preferences = nullptr;
  if (HRESULT hr = Rec("ISch_ServerInterface", "GetPreferences")) return hr;
  *preferences = preferences_.get();
  preferences_->AddRef();
  return win::S_OK;
}

SchPtr SchServer::NewDocument(int32_t kind, const std::string& path) {
  if (kind != eSheet && kind != eSchLib) throw SchFileError("'" + path + "' is not a schematic document kind");
  // The lookup ignores ASCII case, so a path differing only in case from an open one is refused
  // too.
  if (FindDocument(path)) throw SchFileError("'" + path + "' is already open");
  SchPtr d = SchObject::Create(kind);
  d->more().path = FromUtf8(path);
  // A new library starts with one component, so it is not empty when first shown.
  if (kind == eSchLib) {
    SchPtr c = SchObject::Create(eSchComponent);
    c->more().libraryName = u"Component_1";
    if (SchObject* des = c->DesignatorChild()) des->text() = u"U?";
    d->Add(c.get());
  }
  // Cleared after the starting content is in place, so a new document counts as unchanged.
  d->more().changed = false;
  documents_.push_back(d);
  // Only the first document becomes current by itself; opening more does not switch. current_
  // holds no reference, so whatever removes a document must also correct it.
  if (!current_) current_ = d.get();
  return d;
}

SchPtr SchServer::OpenDocument(const std::string& path) {
  // Opening an open path returns the same object, with its unsaved changes, and does not read the
  // file again.
  if (SchPtr d = FindDocument(path)) return d;
  SchPtr d = LoadSchFile(path, *fonts_);
  d->more().path = FromUtf8(path);
  d->more().changed = false;
  documents_.push_back(d);
  if (!current_) current_ = d.get();
  return d;
}

SchPtr SchServer::OpenOrCreateDocument(int32_t kind, const std::string& path) {
  // The open documents come first because one that was created but never saved has no file to
  // find. The given kind is used only in the last step.
  if (SchPtr d = FindDocument(path)) return d;
  if (FileExists(path)) return OpenDocument(path);
  return NewDocument(kind, path);
}

SchPtr SchServer::FindDocument(const std::string& path) const { return FindDocument(FromUtf8(path)); }

SchPtr SchServer::FindDocument(const std::u16string& path) const {
  // a path with surrogates is looked up as its UTF-8 form reads back (a lone one does not stay)
  std::u16string read;
  // Stored paths set from UTF-8 have been through this conversion, so a path with a lone surrogate
  // must go through it too or it would not match. Others skip the cost.
  if (std::any_of(path.begin(), path.end(), [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }))
    read = FromUtf8(ToUtf8(path));
  const std::u16string& p = read.empty() ? path : read;
  // Two passes, as in GetDocumentByPath: the exact path wins over one that differs in case.
  for (const auto& d : documents_)
    if (d->more().path == p) return d;
  for (const auto& d : documents_)
    if (SchSamePath(d->more().path, p)) return d;
  return nullptr;
}

void SchServer::SaveDocument(SchObject& document, const std::string& path) {
  // An empty path means saving under the document's present path.
  const std::string target = path.empty() ? ToUtf8(document.more().path) : path;
  // Throws on failure before the next two lines, so the document then keeps its old path and its
  // changed flag.
  SaveSchFile(document, target, *fonts_);
  document.more().path = FromUtf8(target);
  document.more().changed = false;
}

void SchServer::CloseDocument(SchObject& document) {
  auto it = std::find_if(documents_.begin(), documents_.end(), [&](const SchPtr& d) { return d.get() == &document; });
  // Closing a document that is not listed is harmless, as happens when CloseAll ran before the
  // host's document went away.
  if (it == documents_.end()) return;
  // Erasing may drop the last reference; this one keeps the object alive until the function ends.
  SchPtr keep = *it;
  documents_.erase(it);
  // When the current document closes, the most recently added one left takes over, or none.
  if (current_ == &document) current_ = documents_.empty() ? nullptr : documents_.back().get();
}

void SchServer::CloseAll() {
  // Drops only the server's references; a document someone else still holds lives on, no longer
  // found by path.
  documents_.clear();
  current_ = nullptr;
}

void SchServer::Reset() {
  // Fonts are left alone, so ids handed out earlier keep their meaning. The preferences are set on
  // the fields directly, which records no calls.
  CloseAll();
  SchPreferences& p = *preferences_;
  p.pinTypeArrows = false;
  p.junctionSizeA = eSmall;
  p.junctionSizeB = eMedium;
  p.monochrome = false;
  p.highlightSelection = true;
  p.showTemplate = true;
}

// Stores the bare pointer without checking that the document is listed; the caller must keep it
// valid for as long as it is current.
void SchServer::SetCurrentDocument(SchObject* document) { current_ = document; }

}  // namespace host
