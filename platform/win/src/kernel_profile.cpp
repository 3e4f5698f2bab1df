// Private profile (INI file) calls. A file is parsed again whenever it changed on disk; a change
// rewrites it whole through a temporary file, keeping every line it does not touch byte for byte.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel_internal.h"
#include "win/kernel32.h"
#include "win/winnls.h"

namespace win {
namespace {

enum class Kind { Blank, Comment, Section, Entry };

struct Line {
  std::string text;  // without its line end
  std::string eol;   // "\r\n", "\n", "\r" or "" for the last line
  Kind kind = Kind::Blank;
  std::string name;   // section or key name, trimmed
  std::string value;  // entry value, trimmed
  bool hasValue = false;
  bool hasWide = false;  // a line of a UTF-16 file, kept as it was while untouched
  std::u16string wide;
};

// One profile call at a time in the process, as Windows serialises them.
std::recursive_mutex g_profileMutex;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\x1a'; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

void Classify(Line& l) {
  std::string t = Trim(l.text);
  l.hasValue = false;
  l.name.clear();
  l.value.clear();
  if (t.empty()) {
    l.kind = Kind::Blank;
  } else if (t[0] == '[' && t.find(']') != std::string::npos) {
    l.kind = Kind::Section;
    l.name = Trim(t.substr(1, t.rfind(']') - 1));
  } else if (t[0] == ';') {
    l.kind = Kind::Comment;
  } else {
    l.kind = Kind::Entry;
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
      l.name = t;
    } else {
      l.name = Trim(t.substr(0, eq));
      l.value = Trim(t.substr(eq + 1));
      l.hasValue = true;
    }
  }
}

struct Profile {
  std::string bom;
  bool utf16 = false;
  std::vector<Line> lines;
  bool exists = false;
};

// A UTF-16 file (as Windows reads when it starts with FF FE): lines are handled as 1252 text
// and written back unchanged unless edited.
Profile ParseUtf16(const std::string& bytes) {
  Profile p;
  p.exists = true;
  p.utf16 = true;
  p.bom = bytes.substr(0, 2);
  std::u16string w;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    w.push_back(char16_t(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  size_t i = 0;
  while (i < w.size()) {
    size_t e = i;
    while (e < w.size() && w[e] != u'\r' && w[e] != u'\n') ++e;
    Line l;
    l.wide = w.substr(i, e - i);
    l.hasWide = true;
    l.text = WideToAnsi(l.wide);
    if (e < w.size()) l.eol = w[e] == u'\r' && e + 1 < w.size() && w[e + 1] == u'\n' ? "\r\n" : w[e] == u'\r' ? "\r" : "\n";
    Classify(l);
    p.lines.push_back(std::move(l));
    i = e + p.lines.back().eol.size();
  }
  return p;
}

Profile Parse(const std::string& bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return ParseUtf16(bytes);
  Profile p;
  p.exists = true;
  size_t i = 0;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    p.bom = bytes.substr(0, 3);
    i = 3;
  }
  while (i < bytes.size()) {
    size_t e = i;
    while (e < bytes.size() && bytes[e] != '\r' && bytes[e] != '\n') ++e;
    Line l;
    l.text = bytes.substr(i, e - i);
    if (e < bytes.size()) {
      if (bytes[e] == '\r' && e + 1 < bytes.size() && bytes[e + 1] == '\n') l.eol = "\r\n";
      else l.eol = std::string(1, bytes[e]);
    }
    Classify(l);
    p.lines.push_back(std::move(l));
    i = e + p.lines.back().eol.size();
  }
  return p;
}

std::string Serialise(const Profile& p) {
  std::string out = p.bom;
  if (!p.utf16) {
    for (const auto& l : p.lines) out += l.text + l.eol;
    return out;
  }
  auto put = [&out](const std::u16string& w) {
    for (char16_t c : w) {
      out.push_back(char(c & 0xFF));
      out.push_back(char(c >> 8));
    }
  };
  for (const auto& l : p.lines) {
    put(l.hasWide ? l.wide : AnsiToWide(l.text));
    put(AnsiToWide(l.eol));
  }
  return out;
}

std::string ProfilePath(LPCSTR file) {
  std::string f = file ? file : "win.ini";
  if (f.find('/') == std::string::npos) f = settings::WindowsDirectory() + "/" + f;
  return ResolvePathCase(f);
}

// The last files parsed, each kept while the file on disk stays the same (size, time, inode),
// so that reading many keys of one file parses it once.
struct Parsed {
  std::string path;
  struct stat st {};
  std::shared_ptr<const Profile> profile;
};
std::vector<Parsed>& ParsedFiles() {
  static std::vector<Parsed> files;
  return files;
}
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_ino == b.st_ino && a.st_dev == b.st_dev &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::shared_ptr<const Profile> ReadShared(LPCSTR file) {
  static const auto none = std::make_shared<const Profile>();
  if (file && !*file) return none;
  std::string path = ProfilePath(file);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return none;
  auto& files = ParsedFiles();
  for (const Parsed& f : files)
    if (f.path == path && SameFile(f.st, st)) return f.profile;
  std::string bytes;
  DWORD saved = GetLastError();
  if (!detail::ReadWholeFile(path, bytes)) {
    SetLastError(saved);
    return none;
  }
  auto profile = std::make_shared<const Profile>(Parse(bytes));
  // Kept only when it last changed well before now: file times are coarse, and a file changed again
  // within the same tick could otherwise look the same. A file changing while it is read is not kept.
  struct stat after {};
  const bool settled = std::time(nullptr) - st.st_mtim.tv_sec > 2;
  if (settled && ::stat(path.c_str(), &after) == 0 && SameFile(st, after) && off_t(bytes.size()) == st.st_size) {
    std::erase_if(files, [&](const Parsed& f) { return f.path == path; });
    if (files.size() >= 4) files.erase(files.begin());
    files.push_back({path, st, profile});
  }
  return profile;
}

Profile Read(LPCSTR file) { return *ReadShared(file); }

// Index of the first header of a section, or -1.
int FindSection(const Profile& p, const char* name) {
  for (size_t i = 0; i < p.lines.size(); ++i)
    if (p.lines[i].kind == Kind::Section && detail::SameText(p.lines[i].name, name)) return int(i);
  return -1;
}

// One past the last line of the section that starts at `header`.
size_t SectionEnd(const Profile& p, int header) {
  size_t i = size_t(header) + 1;
  while (i < p.lines.size() && p.lines[i].kind != Kind::Section) ++i;
  return i;
}

int FindKey(const Profile& p, int header, const char* key) {
  size_t end = SectionEnd(p, header);
  for (size_t i = size_t(header) + 1; i < end; ++i)
    if (p.lines[i].kind == Kind::Entry && p.lines[i].hasValue && detail::SameText(p.lines[i].name, key))
      return int(i);
  return -1;
}

// A double-zero list into the buffer with Windows' truncation: size - 2 characters then two zeros.
DWORD CopyList(const std::string& list, LPSTR buf, DWORD size) {
  if (size < 2) {
    if (size == 1) buf[0] = 0;
    return 0;
  }
  if (list.empty()) {
    buf[0] = 0;
    buf[1] = 0;
    return 0;
  }
  if (list.size() <= size - 2) {
    std::memcpy(buf, list.data(), list.size());
    buf[list.size()] = 0;
    return DWORD(list.size());
  }
  std::memcpy(buf, list.data(), size - 2);
  buf[size - 2] = 0;
  buf[size - 1] = 0;
  return size - 2;
}

DWORD CopyValue(const std::string& v, LPSTR buf, DWORD size) {
  size_t n = std::min<size_t>(v.size(), size - 1);
  std::memcpy(buf, v.data(), n);
  buf[n] = 0;
  return DWORD(n);
}

std::string StripQuotes(const std::string& v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

Line MakeLine(const std::string& text) {
  Line l;
  l.text = text;
  l.eol = "\r\n";
  Classify(l);
  return l;
}

// Inserts lines at `at`, giving the line before a line end when it has none.
void Insert(Profile& p, size_t at, const std::vector<Line>& lines) {
  if (at > 0 && p.lines[at - 1].eol.empty()) p.lines[at - 1].eol = "\r\n";
  p.lines.insert(p.lines.begin() + long(at), lines.begin(), lines.end());
}

// Where a new entry of a section goes: after its last line that is not blank.
size_t EntryInsertPoint(const Profile& p, int header) {
  size_t end = SectionEnd(p, header);
  size_t at = size_t(header) + 1;
  for (size_t i = size_t(header) + 1; i < end; ++i)
    if (p.lines[i].kind != Kind::Blank) at = i + 1;
  return at;
}

void DeleteSections(Profile& p, const char* name) {
  int h;
  while ((h = FindSection(p, name)) >= 0) {
    size_t end = SectionEnd(p, h);
    p.lines.erase(p.lines.begin() + h, p.lines.begin() + long(end));
  }
}

bool Store(LPCSTR file, const Profile& p) {
  std::string path = ProfilePath(file);
  std::string dir = detail::FolderOf(path);
  if (!dir.empty() && !detail::IsFolder(dir)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (detail::IsReadOnly(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  std::erase_if(ParsedFiles(), [&](const Parsed& f) { return f.path == path; });
  return detail::WriteFileAtomically(path, Serialise(p));
}

// Values that stand in for a file's own for the life of the process (profile_overrides).
struct Override {
  std::string path, section, key, value;
};
std::vector<Override>& Overrides() {
  static std::vector<Override> list;
  return list;
}

bool SameOverride(const Override& o, const std::string& path, const char* section, const char* key) {
  return o.path == path && detail::SameText(o.section, section) && (!key || detail::SameText(o.key, key));
}

// The file as read, with the overriding values put in as if they were written.
std::shared_ptr<const Profile> ReadWithOverrides(LPCSTR file) {
  std::shared_ptr<const Profile> read = ReadShared(file);
  if (Overrides().empty() || (file && !*file)) return read;
  const std::string path = ProfilePath(file);
  if (std::none_of(Overrides().begin(), Overrides().end(), [&](const Override& o) { return o.path == path; }))
    return read;
  auto copy = std::make_shared<Profile>(*read);
  Profile& p = *copy;
  for (const Override& o : Overrides()) {
    if (o.path != path) continue;
    p.exists = true;
    int h = FindSection(p, o.section.c_str());
    if (h < 0) {
      Insert(p, p.lines.size(), {MakeLine("[" + o.section + "]"), MakeLine(o.key + "=" + o.value)});
      continue;
    }
    int k = FindKey(p, h, o.key.c_str());
    if (k >= 0)
      p.lines[size_t(k)] = MakeLine(p.lines[size_t(k)].name + "=" + o.value);
    else
      Insert(p, EntryInsertPoint(p, h), {MakeLine(o.key + "=" + o.value)});
  }
  return copy;
}

// A write of a key: false when it only repeats the overriding value (the file is left alone);
// otherwise the override of that key (or, without a key, of the section) ends.
bool WriteReachesFile(LPCSTR file, LPCSTR app, LPCSTR key, LPCSTR str) {
  auto& list = Overrides();
  if (list.empty() || !app) return true;
  const std::string path = ProfilePath(file);
  for (auto it = list.begin(); it != list.end();) {
    if (!SameOverride(*it, path, app, key)) {
      ++it;
      continue;
    }
    if (key && str && it->value == str) return false;
    it = list.erase(it);
  }
  return true;
}

bool BadFileName(LPCSTR file) {
  if (file && !*file) {
    SetLastError(ERROR_ACCESS_DENIED);
    return true;
  }
  return false;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size, LPCSTR file) {
  std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
  if (!buf || size == 0) return 0;
  std::string dflt = def ? def : "";
  while (!dflt.empty() && dflt.back() == ' ') dflt.pop_back();
  const std::shared_ptr<const Profile> held = ReadWithOverrides(file);
  const Profile& p = *held;
  if (!app) {
    if (!p.exists) {
      buf[0] = 0;
      return 0;
    }
    std::string list;
    for (const auto& l : p.lines)
      if (l.kind == Kind::Section) list += l.name + '\0';
    return CopyList(list, buf, size);
  }
  int h = FindSection(p, app);
  if (!key) {
    std::string list;
    if (h >= 0) {
      size_t end = SectionEnd(p, h);
      for (size_t i = size_t(h) + 1; i < end; ++i)
        if (p.lines[i].kind == Kind::Entry && p.lines[i].hasValue) list += p.lines[i].name + '\0';
    }
    return CopyList(list, buf, size);
  }
  int k = h >= 0 ? FindKey(p, h, key) : -1;
  return CopyValue(k >= 0 ? StripQuotes(p.lines[size_t(k)].value) : dflt, buf, size);
}

UINT GetPrivateProfileIntA(LPCSTR app, LPCSTR key, INT nDefault, LPCSTR file) {
  char buf[1024];
  DWORD n = GetPrivateProfileStringA(app, key, "", buf, sizeof buf, file);
  if (n == 0) return UINT(nDefault);
  const char* s = buf;
  while (*s && static_cast<unsigned char>(*s) <= ' ') ++s;
  bool neg = false;
  if (*s == '-' || *s == '+') neg = *s++ == '-';
  uint32_t v = 0;
  while (*s >= '0' && *s <= '9') v = v * 10 + uint32_t(*s++ - '0');
  return neg ? UINT(0u - v) : UINT(v);
}

BOOL WritePrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR str, LPCSTR file) {
  std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
  if (!app && !key && !str) return file ? TRUE : FALSE;  // flush: nothing is cached
  if (BadFileName(file)) return FALSE;
  if (!app) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!WriteReachesFile(file, app, key, str)) return TRUE;
  Profile p = Read(file);
  if (!key) {
    if (FindSection(p, app) < 0) return TRUE;
    DeleteSections(p, app);
    return Store(file, p) ? TRUE : FALSE;
  }
  int h = FindSection(p, app);
  if (!str) {
    int k = h >= 0 ? FindKey(p, h, key) : -1;
    if (k < 0) return TRUE;
    p.lines.erase(p.lines.begin() + k);
    return Store(file, p) ? TRUE : FALSE;
  }
  if (h < 0) {
    Insert(p, p.lines.size(), {MakeLine("[" + std::string(app) + "]"), MakeLine(std::string(key) + "=" + str)});
  } else {
    int k = FindKey(p, h, key);
    if (k >= 0) {
      Line& l = p.lines[size_t(k)];
      if (l.value == str) return TRUE;
      std::string eol = l.eol;
      l = MakeLine(l.name + "=" + str);
      l.eol = eol;
    } else {
      Insert(p, EntryInsertPoint(p, h), {MakeLine(std::string(key) + "=" + str)});
    }
  }
  return Store(file, p) ? TRUE : FALSE;
}

DWORD GetPrivateProfileSectionA(LPCSTR app, LPSTR buf, DWORD size, LPCSTR file) {
  std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
  if (!app || !buf || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::shared_ptr<const Profile> held = ReadWithOverrides(file);
  const Profile& p = *held;
  int h = FindSection(p, app);
  std::string list;
  if (h >= 0) {
    size_t end = SectionEnd(p, h);
    for (size_t i = size_t(h) + 1; i < end; ++i) {
      const Line& l = p.lines[i];
      if (l.kind != Kind::Entry) continue;
      list += l.hasValue ? l.name + "=" + l.value : l.name;
      list += '\0';
    }
  }
  SetLastError(ERROR_SUCCESS);
  return CopyList(list, buf, size);
}

BOOL WritePrivateProfileSectionA(LPCSTR app, LPCSTR str, LPCSTR file) {
  std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
  if (BadFileName(file)) return FALSE;
  if (!app) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  WriteReachesFile(file, app, nullptr, nullptr);
  Profile p = Read(file);
  if (!str) {
    if (FindSection(p, app) < 0) return TRUE;
    DeleteSections(p, app);
    return Store(file, p) ? TRUE : FALSE;
  }
  std::vector<Line> fresh;
  for (const char* s = str; *s; s += std::strlen(s) + 1) fresh.push_back(MakeLine(s));
  int h = FindSection(p, app);
  if (h < 0) {
    fresh.insert(fresh.begin(), MakeLine("[" + std::string(app) + "]"));
    Insert(p, p.lines.size(), fresh);
    return Store(file, p) ? TRUE : FALSE;
  }
  // The new entries take the places of the old ones, in order; comments stay where they are.
  size_t end = SectionEnd(p, h);
  std::vector<Line> section;
  size_t next = 0;
  size_t lastEntry = 0;
  for (size_t i = size_t(h) + 1; i < end; ++i) {
    if (p.lines[i].kind == Kind::Entry) {
      if (next < fresh.size()) {
        std::string eol = p.lines[i].eol.empty() ? "\r\n" : p.lines[i].eol;
        section.push_back(fresh[next++]);
        section.back().eol = eol;
        lastEntry = section.size();
      }
    } else {
      section.push_back(p.lines[i]);
      if (p.lines[i].kind != Kind::Blank) lastEntry = section.size();
    }
  }
  if (!section.empty() && lastEntry > 0 && section[lastEntry - 1].eol.empty()) section[lastEntry - 1].eol = "\r\n";
  section.insert(section.begin() + long(lastEntry), fresh.begin() + long(next), fresh.end());
  if (p.lines[size_t(h)].eol.empty() && !section.empty()) p.lines[size_t(h)].eol = "\r\n";
  p.lines.erase(p.lines.begin() + h + 1, p.lines.begin() + long(end));
  p.lines.insert(p.lines.begin() + h + 1, section.begin(), section.end());
  return Store(file, p) ? TRUE : FALSE;
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buf, DWORD size, LPCSTR file) {
  return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buf, size, file);
}

namespace profile_overrides {

void Set(const std::string& file, const std::string& section, const std::string& key, const std::string& value) {
  std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
  const std::string path = ProfilePath(file.c_str());
  auto& list = Overrides();
  for (Override& o : list)
    if (SameOverride(o, path, section.c_str(), key.c_str())) {
      o.value = value;
      return;
    }
  list.push_back({path, section, key, value});
}

void Clear() {
  std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
  Overrides().clear();
}

}  // namespace profile_overrides

}  // namespace win
