/*
 * Implements four host managers over in-memory state: status bar and keys, addresses and document
 * opening, module options, and translations. Interface methods other than QueryInterface pass
 * their name and arguments to Record first and return its result at once when it is nonzero, so
 * such a call leaves the manager's state alone. Options reach callers through OptionsAccess
 * objects, which read and write the shared modules_ tree of their OptionsManager. A change there
 * goes through Changed to Save, but waits while a writer object is alive.
 */
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "common/save_file.h"
#include "host/client.h"
#include "host/record.h"
#include "host/text.h"

namespace host {

using win::HRESULT;
using win::S_OK;

template <class I, class T>
static HRESULT QueryOne(T* self, const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<I>) return HandOut(static_cast<I*>(self), out);
  return win::E_NOINTERFACE;
}

// ---- GUIManager ------------------------------------------------------------------------------

HRESULT GUIManager::QueryInterface(const win::GUID& iid, void** out) {
  return QueryOne<hostapi::IGUIManager>(this, iid, out);
}

// A recorded call leaves a history_ entry in call order, the latest text and a count per code in
// codes_, and for a few codes a step of progress_. For example -3, then -5 with "Load", then -7
// twice, then -6 leaves progress_ inactive with caption "Load" and percent 2.
HRESULT GUIManager::SetStatusBarState(int32_t code, const std::u16string& text) {
  if (HRESULT hr = Record("IGUIManager.SetStatusBarState", code, text)) return hr;
  history_.emplace_back(code, text);
  auto& c = codes_[code];
  c.first = text;
  ++c.second;
  switch (code) {
    case -3:
      // Starts afresh: caption and percent of an earlier run are dropped.
      progress_ = Progress{true, u"", 0};
      break;
    case -5:
      // Leaves percent as it is, and activates progress even when no -3 came first.
      progress_.active = true;
      progress_.caption = text;
      break;
    case -7:
      // One step per call, whatever the text says. It stops at 100 and is ignored while progress
      // is inactive.
      if (progress_.active && progress_.percent < 100) ++progress_.percent;
      break;
    case -6:
    case -4:
      // Both codes end the run but keep caption and percent, so the final values can still be
      // read.
      progress_.active = false;
      break;
    default:
      break;
  }
  // Called last, so a listener that looks at this manager finds the new text, count and progress.
  if (listener_) listener_(code, text);
  return S_OK;
}

// The keys are only recorded; the answer is the preset keyHandled_, whatever was pressed. When
// Record fails, handled keeps the caller's value.
HRESULT GUIManager::ProcessKey(int32_t key, int32_t alt, int32_t shift, int32_t ctrl, bool& handled) {
  if (HRESULT hr = Record("IGUIManager.ProcessKey", key, alt, shift, ctrl)) return hr;
  handled = keyHandled_;
  return S_OK;
}

HRESULT GUIManager::UpdateInterfaceState() {
  if (HRESULT hr = Record("IGUIManager.UpdateInterfaceState")) return hr;
  ++interfaceUpdates_;
  return S_OK;
}

// Uses find rather than [] so that asking about a code adds no entry. An unseen code and one last
// set to empty text both give an empty string; StatusCount tells them apart.
std::u16string GUIManager::StatusText(int32_t code) const {
  auto it = codes_.find(code);
  return it == codes_.end() ? std::u16string() : it->second.first;
}

int GUIManager::StatusCount(int32_t code) const {
  auto it = codes_.find(code);
  return it == codes_.end() ? 0 : it->second.second;
}

// The listener goes too, so it has to be set again before later status calls reach it.
void GUIManager::Reset() {
  history_.clear();
  codes_.clear();
  progress_ = Progress();
  listener_ = nullptr;
  keyHandled_ = false;
  interfaceUpdates_ = 0;
}

// ---- NavigationManager -----------------------------------------------------------------------

HRESULT NavigationManager::QueryInterface(const win::GUID& iid, void** out) {
  return QueryOne<hostapi::INavigationManager>(this, iid, out);
}

// Strips every character up to and including the space, so tabs and line breaks go too. "  a\t"
// ends with b = 2 and e = 3 and gives "a"; blank text ends with b == e and gives an empty string.
static std::u16string Trim(const std::u16string& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}

// Normalizing means trimming only: case, slashes and scheme stay as given.
HRESULT NavigationManager::NormalizeAddress(const std::u16string& address, std::u16string& normalized) {
  if (HRESULT hr = Record("INavigationManager.NormalizeAddress", address)) return hr;
  normalized = Trim(address);
  return S_OK;
}

HRESULT NavigationManager::SplitAddress(const std::u16string& address, std::u16string& scheme,
                                        std::u16string& path, std::u16string& rest) {
  if (HRESULT hr = Record("INavigationManager.SplitAddress", address)) return hr;
  scheme.clear();
  path.clear();
  rest.clear();
  std::u16string a = address;
  // "x:" of one letter is a drive, not a scheme.
  size_t colon = a.find(u':');
  // A colon at 0 has no name before it, so it stays in the path as a drive does.
  if (colon != std::u16string::npos && colon > 1) {
    bool word = true;
    // One character outside this set means there is no scheme: in "dir/a:b" the slash leaves the
    // whole text as the path.
    for (size_t i = 0; i < colon; ++i) {
      char16_t c = a[i];
      if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
            c == u'-' || c == u'.'))
        word = false;
    }
    if (word) {
      scheme = a.substr(0, colon);
      a = a.substr(colon + 1);
      if (a.compare(0, 2, u"//") == 0) a = a.substr(2);
    }
  }
  // Only the first ? or # cuts, so "a?b#c" gives path "a" and rest "b#c".
  size_t cut = a.find_first_of(u"?#");
  if (cut == std::u16string::npos) {
    path = a;
  } else {
    path = a.substr(0, cut);
    rest = a.substr(cut + 1);
  }
  return S_OK;
}

// The result of the call and that of the opening are separate: S_OK is returned even when no
// document opens, and opened carries the outcome.
HRESULT NavigationManager::OpenLocation(int32_t flags, const std::u16string& address, win::IUnknown** object,
                                        bool& opened) {
  // Cleared before Record, so the caller gets null when the call is refused or nothing opens.
  if (object) *object = nullptr;
  if (HRESULT hr = Record("INavigationManager.OpenLocation", flags, address)) return hr;
  // Kept as given and before the attempt, so addresses that fail to open are listed too.
  opened_.push_back(address);
  std::u16string scheme, path, rest;
  // SplitAddress goes through Record as well, so one OpenLocation passes two calls to it. Of the
  // three parts only path is used to open the document.
  SplitAddress(address, scheme, path, rest);
  std::string error;
  auto doc = TheClient().OpenDocumentFile(path, u"", &error);
  opened = static_cast<bool>(doc);
  if (doc) {
    TheClient().Show(doc.get());
    SetOut(object, static_cast<hostapi::IServerDocument*>(doc.get()));
  }
  return S_OK;
}

// ---- OptionsManager --------------------------------------------------------------------------

namespace {

// Handle on the options of one module. It holds no values itself: reads and writes go straight to
// manager_, so handles on the same module see each other's changes at once. writer_ decides only
// whether saves are held back; either kind of handle answers for both interfaces.
class OptionsAccess : public RefCounted, public hostapi::IOptionsReader, public hostapi::IOptionsWriter {
 public:
  OptionsAccess(OptionsManager* manager, std::u16string module, bool writer)
      : manager_(manager), module_(std::move(module)), writer_(writer) {
    // manager_ is a raw pointer, so this reference keeps the manager alive as long as the handle.
    manager_->AddRef();
    if (writer_) manager_->HoldSaves();
  }
  ~OptionsAccess() override {
    // Must come before Release: it may still save through the manager, and Release may drop the
    // last reference.
    if (writer_) manager_->ReleaseSaves();
    manager_->Release();
  }

  HRESULT QueryInterface(const win::GUID& iid, void** out) override {
    if (!out) return win::E_POINTER;
    *out = nullptr;
    // Both bases lead to IUnknown, so one has to be picked. Taking the reader each time keeps the
    // object's identity the same whichever interface is asked.
    if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<hostapi::IOptionsReader>)
      return HandOut(static_cast<hostapi::IOptionsReader*>(this), out);
    if (iid == win::IID_of<hostapi::IOptionsWriter>) return HandOut(static_cast<hostapi::IOptionsWriter*>(this), out);
    return win::E_NOINTERFACE;
  }
  win::ULONG AddRef() override { return Retain(); }
  win::ULONG Release() override { return Drop(); }

  HRESULT ReadInteger(const std::u16string& section, const std::u16string& key, int32_t fallback,
                      int32_t& value) override {
    if (HRESULT hr = Record("IOptionsReader.ReadInteger", section, key, fallback)) return hr;
    value = fallback;
    if (auto v = manager_->Value(module_, section, key)) {
      std::string s = WideToAnsi(*v);
      char* end = nullptr;
      long n = std::strtol(s.c_str(), &end, 10);
      // The whole text must be a number: "12" gives 12, while "12px" stops at "p" and leaves the
      // fallback, as does an empty string.
      if (!s.empty() && end && *end == 0) value = static_cast<int32_t>(n);
    }
    return S_OK;
  }
  HRESULT ReadString(const std::u16string& section, const std::u16string& key, const std::u16string& fallback,
                     std::u16string& value) override {
    if (HRESULT hr = Record("IOptionsReader.ReadString", section, key, fallback)) return hr;
    auto v = manager_->Value(module_, section, key);
    value = v ? *v : fallback;
    return S_OK;
  }
  HRESULT ReadBoolean(const std::u16string& section, const std::u16string& key, bool fallback,
                      bool& value) override {
    if (HRESULT hr = Record("IOptionsReader.ReadBoolean", section, key, fallback)) return hr;
    value = fallback;
    if (auto v = manager_->Value(module_, section, key)) {
      // Text in none of the accepted forms, such as "yes", leaves the fallback in value.
      if (SameTextW(*v, u"True") || *v == u"1") value = true;
      if (SameTextW(*v, u"False") || *v == u"0") value = false;
    }
    return S_OK;
  }
  HRESULT SectionExists(const std::u16string& section, bool& exists) override {
    if (HRESULT hr = Record("IOptionsReader.SectionExists", section)) return hr;
    exists = manager_->HasSection(module_, section);
    return S_OK;
  }
  HRESULT ValueExists(const std::u16string& section, const std::u16string& key, bool& exists) override {
    if (HRESULT hr = Record("IOptionsReader.ValueExists", section, key)) return hr;
    exists = manager_->Value(module_, section, key).has_value();
    return S_OK;
  }

  HRESULT ClearSection(const std::u16string& section) override {
    if (HRESULT hr = Record("IOptionsWriter.ClearSection", section)) return hr;
    manager_->ClearSection(module_, section);
    return S_OK;
  }
  HRESULT WriteInteger(const std::u16string& section, const std::u16string& key, int32_t value) override {
    if (HRESULT hr = Record("IOptionsWriter.WriteInteger", section, key, value)) return hr;
    // Numbers are stored as text, so ReadString can read back 12 as "12".
    manager_->SetValue(module_, section, key, AnsiToWide(std::to_string(value)));
    return S_OK;
  }
  HRESULT WriteString(const std::u16string& section, const std::u16string& key,
                      const std::u16string& value) override {
    if (HRESULT hr = Record("IOptionsWriter.WriteString", section, key, value)) return hr;
    manager_->SetValue(module_, section, key, value);
    return S_OK;
  }
  HRESULT WriteBoolean(const std::u16string& section, const std::u16string& key, bool value) override {
    if (HRESULT hr = Record("IOptionsWriter.WriteBoolean", section, key, value)) return hr;
    // These words must stay among those ReadBoolean accepts.
    manager_->SetValue(module_, section, key, value ? u"True" : u"False");
    return S_OK;
  }

 private:
  OptionsManager* manager_;
  std::u16string module_;
  bool writer_;
};

// A file that cannot be opened for reading counts as absent.
bool FileExists8(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

HRESULT OptionsManager::QueryInterface(const win::GUID& iid, void** out) {
  return QueryOne<hostapi::IOptionsManager>(this, iid, out);
}

HRESULT OptionsManager::OptionsExist(const std::u16string& module, const std::u16string& fileName, bool& exists) {
  if (HRESULT hr = Record("IOptionsManager.OptionsExist", module, fileName)) return hr;
  // Stored options, or the older file they replace.
  exists = HasModule(module) || (!fileName.empty() && FileExists8(WideToAnsi(fileName)));
  return S_OK;
}

// fileName is only recorded: the reader serves what modules_ holds and does not load that file.
HRESULT OptionsManager::GetOptionsReader(const std::u16string& module, const std::u16string& fileName,
                                         hostapi::IOptionsReader** reader) {
  if (reader) *reader = nullptr;
  if (HRESULT hr = Record("IOptionsManager.GetOptionsReader", module, fileName)) return hr;
  SetOut(reader, static_cast<hostapi::IOptionsReader*>(new OptionsAccess(this, module, false)));
  return S_OK;
}

// The writer holds saves back until it is destroyed, so a batch of writes costs one save.
HRESULT OptionsManager::GetOptionsWriter(const std::u16string& module, hostapi::IOptionsWriter** writer) {
  if (writer) *writer = nullptr;
  if (HRESULT hr = Record("IOptionsManager.GetOptionsWriter", module)) return hr;
  SetOut(writer, static_cast<hostapi::IOptionsWriter*>(new OptionsAccess(this, module, true)));
  return S_OK;
}

// Each level maps an UpperAscii name to a pair: the name as first written, and the contents below
// it. A gap at any level gives nullopt, which leaves the fallback to the caller.
std::optional<std::u16string> OptionsManager::Value(const std::u16string& module, const std::u16string& section,
                                                    const std::u16string& key) const {
  auto m = modules_.find(UpperAscii(module));
  if (m == modules_.end()) return std::nullopt;
  auto s = m->second.second.find(UpperAscii(section));
  if (s == m->second.second.end()) return std::nullopt;
  auto k = s->second.second.find(UpperAscii(key));
  if (k == s->second.second.end()) return std::nullopt;
  return k->second.second;
}

// Creates missing levels on the way. The first spelling is kept: after "Size", setting "SIZE"
// changes the same value and the file still shows "Size".
void OptionsManager::SetValue(const std::u16string& module, const std::u16string& section,
                              const std::u16string& key, const std::u16string& value) {
  auto& m = modules_[UpperAscii(module)];
  if (m.first.empty()) m.first = module;
  auto& s = m.second[UpperAscii(section)];
  if (s.first.empty()) s.first = section;
  auto& k = s.second[UpperAscii(key)];
  if (k.first.empty()) k.first = key;
  k.second = value;
  Changed();
}

void OptionsManager::ClearSection(const std::u16string& module, const std::u16string& section) {
  auto m = modules_.find(UpperAscii(module));
  if (m == modules_.end()) return;
  // The module entry stays even when this was its last section.
  m->second.second.erase(UpperAscii(section));
  Changed();
}

// An entry left without sections by ClearSection does not count as stored options.
bool OptionsManager::HasModule(const std::u16string& module) const {
  auto m = modules_.find(UpperAscii(module));
  return m != modules_.end() && !m->second.second.empty();
}

bool OptionsManager::HasSection(const std::u16string& module, const std::u16string& section) const {
  auto m = modules_.find(UpperAscii(module));
  return m != modules_.end() && m->second.second.count(UpperAscii(section)) > 0;
}

// Gives a three-level object such as {"App": {"View": {"Size": "12"}}}, the shape that
// SetBackingFile reads back.
std::string OptionsManager::Text() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (auto& [mu, m] : modules_) {
    auto& jm = j[WideToUtf8(m.first)];
    // A new element starts as null, so without this a module that has no sections would be written
    // as null instead of {}.
    jm = nlohmann::ordered_json::object();
    for (auto& [su, s] : m.second) {
      auto& js = jm[WideToUtf8(s.first)];
      js = nlohmann::ordered_json::object();
      for (auto& [ku, k] : s.second) js[WideToUtf8(k.first)] = WideToUtf8(k.second);
    }
  }
  return j.dump(2) + '\n';
}

// Leaves file_, fileText_ and pending_ alone, so saving to the backing file goes on as before.
bool OptionsManager::SaveTo(const std::string& path, std::string* error) const {
  if (int e = cb::SaveFileBytes(path, Text())) {
    if (error) *error = "cannot write " + path + ": " + cb::SaveErrorText(e);
    return false;
  }
  return true;
}

// Switches files and replaces the values in memory by those of the new file. An empty path only
// detaches: the values stay but are no longer saved. A missing file is accepted, and a later save
// creates it.
bool OptionsManager::SetBackingFile(const std::string& path, std::string* error) {
  // Held-back changes belong to the old file, so they are written before file_ is cleared.
  if (pending_) Save();
  file_.clear();
  fileText_.clear();
  if (path.empty()) return true;
  modules_.clear();
  std::ifstream f(path, std::ios::binary);
  std::string text;
  if (f) {
    text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    // With exceptions turned off, bad input comes back as a discarded value. An existing but empty
    // file is refused here too.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      if (error) *error = path + " is not a valid options file";
      return false;  // left as it is: nothing is written over it
    }
    for (auto& [module, sections] : j.items()) {
      if (!sections.is_object()) continue;
      for (auto& [section, keys] : sections.items()) {
        if (!keys.is_object()) continue;
        // SetValue calls Changed, but file_ is still empty at this point, so loading triggers no
        // save. That is why file_ is set only after the loop.
        for (auto& [key, value] : keys.items())
          if (value.is_string())
            SetValue(Utf8ToWide(module), Utf8ToWide(section), Utf8ToWide(key), Utf8ToWide(value.get<std::string>()));
      }
    }
  }
  file_ = path;
  // The raw text is kept, not Text(), so a file laid out differently is rewritten by the next save
  // even if its values are the same.
  fileText_ = std::move(text);
  return true;
}

// Follows each edit of modules_. While a writer is alive it only notes that a save is due, and
// ReleaseSaves makes it.
void OptionsManager::Changed() {
  if (file_.empty()) return;
  if (writers_ > 0) {
    pending_ = true;
    return;
  }
  Save();
}

// Written only when the text differs from what the file holds: a value set again as it was writes
// nothing.
void OptionsManager::Save() {
  pending_ = false;
  if (file_.empty()) return;
  std::string text = Text();
  if (text == fileText_) return;
  // fileText_ follows only a successful write, so after a failure the texts still differ and the
  // next change tries again.
  if (cb::SaveFileBytes(file_, text) == 0) fileText_ = std::move(text);
}

// With two writers alive, the first release takes writers_ from 2 to 1 and saves nothing; the
// second reaches 0 and writes the changes of both at once.
void OptionsManager::ReleaseSaves() {
  if (--writers_ == 0 && pending_) Save();
}

// Pending changes are dropped, not written. writers_ is kept, because writers still alive will
// each call ReleaseSaves later.
void OptionsManager::Reset() {
  file_.clear();
  fileText_.clear();
  pending_ = false;
  modules_.clear();
}

// ---- TranslationManager ----------------------------------------------------------------------

HRESULT TranslationManager::QueryInterface(const win::GUID& iid, void** out) {
  return QueryOne<hostapi::ITranslationManager>(this, iid, out);
}

// Looks up by the context passed in, not by the context_ that SetContext stores. A missing entry
// gives the key itself as text, with found false.
HRESULT TranslationManager::Translate(const std::u16string& context, const std::u16string& key,
                                      std::u16string& text, bool& found) {
  if (HRESULT hr = Record("ITranslationManager.Translate", context, key)) return hr;
  auto it = entries_.find({context, key});
  found = it != entries_.end();
  text = found ? it->second : key;
  return S_OK;
}

HRESULT TranslationManager::SetContext(const std::u16string& context) {
  if (HRESULT hr = Record("ITranslationManager.SetContext", context)) return hr;
  context_ = context;
  return S_OK;
}

HRESULT TranslationManager::GetActive(bool& active) {
  if (HRESULT hr = Record("ITranslationManager.GetActive")) return hr;
  active = active_;
  return S_OK;
}

// A second call for the same context and key replaces the text.
void TranslationManager::AddTranslation(const std::u16string& context, const std::u16string& key,
                                        const std::u16string& text) {
  entries_[{context, key}] = text;
}

void TranslationManager::Reset() {
  language_ = Language();
  active_ = false;
  context_.clear();
  entries_.clear();
}

}  // namespace host
