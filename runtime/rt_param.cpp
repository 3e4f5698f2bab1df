/*
 * Turns parameter text into a list of trimmed entries and back again. GetParameterValue reads
 * through one shared cached list, parsed anew when the text differs from the last one.
 * SetParameterValue works on a list of its own, changes or adds the entry and writes the whole
 * text back. Both look names up with FindParameter, so of duplicate names the first one counts.
 */
#include "rt_param.h"

#include <cstring>

namespace rt {

namespace {

bool IsTrimmed(unsigned char c) { return c <= ' '; }

std::string TrimSpacesAndControls(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsTrimmed(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && IsTrimmed(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string TrimControls(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) < ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) < ' ') --e;
  return s.substr(b, e - b);
}

struct ParameterCache {
  std::string text;
  std::unique_ptr<TParameterList> list;
};
ParameterCache& Cache() {
  static ParameterCache cache;
  return cache;
}

}  // namespace

// Splits an entry at its first "=", so a value may hold more of them, and drops an entry without
// one: "A = 1|B=x=y|C" gives A with "1" and B with "x=y", and C is lost. The terminator closes the
// last entry just as "|" does.
void TParameterList::ParseParameters(const char* text) {
  ClearParameters();
  if (!text) return;
  const char* start = text;
  const char* p = text;
  bool readingValue = false;
  std::string name;
  for (;; ++p) {
    char c = *p;
    if (c == '=' && !readingValue) {
      name.assign(start, p);
      readingValue = true;
      start = p + 1;
    } else if (c == '|' || c == '\0') {
      if (readingValue) AddParameter(name, std::string(start, p));
      if (c == '\0') break;
      start = p + 1;
      readingValue = false;
    }
  }
}

void TParameterList::AddParameter(const std::string& name, const std::string& value) {
  std::string n = TrimSpacesAndControls(name);
  if (n.empty()) return;
  items_.push_back(std::make_unique<TParameter>(TParameter{n, TrimSpacesAndControls(value)}));
}

TParameter* TParameterList::FindParameter(const std::string& name) {
  for (auto& p : items_)
    if (SameParameterName(p->Name, name)) return p.get();
  return nullptr;
}

std::string TParameterList::BuildText() const {
  std::string out;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i) out += '|';
    out += items_[i]->Name;
    out += '=';
    // Parsing trims this space away again, so an empty value survives the round trip.
    out += items_[i]->Value.empty() ? std::string(" ") : items_[i]->Value;
  }
  return out;
}

bool TParameterList::BuildParameters(char* buffer, size_t capacity) const {
  if (!buffer || capacity == 0) return false;
  std::string text = BuildText();
  if (text.size() + 1 > capacity) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

int SameTextLen(const char* a, const char* b, size_t length) {
  // Folds a to z only; bytes above 127 compare by their unsigned value.
  auto up = [](unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; };
  for (size_t i = 0; i < length; ++i) {
    unsigned char x = up(static_cast<unsigned char>(a[i])), y = up(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool SameParameterName(const std::string& a, const std::string& b) {
  // Blanks are not trimmed here, so "A " does not match a stored "A".
  std::string x = TrimControls(a), y = TrimControls(b);
  return x.size() == y.size() && SameTextLen(x.data(), y.data(), x.size()) == 0;
}

bool GetParameterValue(const char* parameters, const std::string& name, std::string& value) {
  value.clear();
  if (!parameters || !*parameters) return false;
  ParameterCache& cache = Cache();
  // Compares the content, not the pointer, so a buffer changed in place is parsed again.
  if (!cache.list || cache.text != parameters) {
    cache.text = parameters;
    if (!cache.list) cache.list = std::make_unique<TParameterList>();
    cache.list->ParseParameters(cache.text.c_str());
  }
  if (TParameter* p = cache.list->FindParameter(name)) {
    value = p->Value;
    return true;
  }
  return false;
}

bool GetParameterValueShort(const char* parameters, const std::string& name, std::string& value) {
  bool found = GetParameterValue(parameters, name, value);
  if (value.size() > 255) value.resize(255);
  return found;
}

bool SetParameterValue(char* buffer, size_t capacity, const std::string& name, const std::string& value) {
  TParameterList list;
  list.ParseParameters(buffer);
  if (TParameter* p = list.FindParameter(name)) {
    p->Value = TrimSpacesAndControls(value);
  } else {
    list.AddParameter(name, value);
  }
  // The list holds copies, so the buffer it was parsed from can be overwritten.
  return list.BuildParameters(buffer, capacity);
}

void FreeParameterCache() {
  Cache().list.reset();
  Cache().text.clear();
}

}  // namespace rt
