// The host's translation files (the format is described in platform/host/translations.md).
#include <cstdio>
#include <fstream>
#include <map>
#include <vector>
#include <sstream>

#include "host/client.h"
#include "host/text.h"
#include "win/gdi.h"

namespace host {

namespace {

// Text of nothing but blanks has no first non-blank, so a is npos and the result is empty. A
// carriage return is not stripped here; LoadFile removes it.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Whole, shortest-form UTF-8 without surrogates.
bool ValidUtf8(const std::string& s) {
  // The smallest code point that needs n continuation bytes. Anything below it was written too
  // long: C0 AF decodes to 0x2F, under least[1] = 0x80, and is refused.
  static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // For n > 0 this demands that the last continuation byte, at i + n, lies inside the string.
    // For n == 0 the limit is raised by one, so a final ASCII byte passes.
    if (n < 0 || i + size_t(n) >= s.size() + (n == 0)) return false;
    // The mask shrinks with the length: 0x1F for n = 1, 0x0F for 2, 0x07 for 3.
    uint32_t cp = n == 0 ? c : c & (0x3Fu >> n);
    for (int k = 1; k <= n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((d >> 6) != 2) return false;
      cp = (cp << 6) | (d & 0x3Fu);
    }
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += size_t(n) + 1;
  }
  return true;
}

// An empty result is also a legal translation, so the caller has to look at error, not at the
// returned text, to notice a failure.
std::string Unescape(const std::string& s, std::string& error) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i == s.size()) {
      error = "a backslash ends the line";
      return {};
    }
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 's': out += ' '; break;
      case '\\': out += '\\'; break;
      default: error = std::string("unknown escape \\") + s[i]; return {};
    }
  }
  return out;
}

// "NAME.'TEXT'" up to its closing quote (a doubled quote stands for one); the key as the
// plug-in asks for it, and where the rest of the line starts.
bool ReadKey(const std::string& line, std::string& key, size_t& rest, std::string& error) {
  // Example: for Btn.'Don''t' = X the dot is at 3, the scan starts at 5, passes the doubled quote
  // at 8 and stops at 11. The key is Btn.'Don''t' and rest is 12. The key keeps its quotes, with
  // the inner one still doubled.
  size_t dot = line.find(".'");
  if (dot == std::string::npos || dot == 0) {
    error = "an entry is NAME.'TEXT' = TRANSLATION";
    return false;
  }
  size_t i = dot + 2;
  while (true) {
    if (i >= line.size()) {
      error = "the quoted text has no closing quote";
      return false;
    }
    if (line[i] == '\'') {
      if (i + 1 < line.size() && line[i + 1] == '\'') {
        i += 2;
        continue;
      }
      break;
    }
    ++i;
  }
  key = Trim(line.substr(0, i + 1));
  rest = i + 1;
  return true;
}

// May leave language half changed when it fails; LoadFile passes a local Language and throws it
// away in that case. Example: "Tahoma, 8, bold" gives size 8 and style 1.
bool ParseFont(const std::string& value, TranslationManager::Language& language, std::string& error) {
  std::vector<std::string> parts;
  std::stringstream in(value);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(Trim(part));
  if (parts.size() < 2 || parts[0].empty()) {
    error = "DialogFont is FACE, SIZE[, bold][, italic]";
    return false;
  }
  try {
    size_t used = 0;
    int size = std::stoi(parts[1], &used);
    // stoi stops quietly at the first non-digit, so used is compared with the full length to
    // refuse "8pt". The throw joins this case to stoi's own exceptions, and one handler reports
    // them all.
    if (used != parts[1].size() || size < 4 || size > 72) throw std::invalid_argument("size");
    language.fontSize = size;
  } catch (const std::exception&) {
    error = "the DialogFont size '" + parts[1] + "' is not a whole number of points from 4 to 72";
    return false;
  }
  // Starts from plain, so a second DialogFont line replaces the earlier style instead of adding to
  // it.
  language.fontStyle = 0;
  for (size_t k = 2; k < parts.size(); ++k) {
    if (SameTextA(parts[k], "bold"))
      language.fontStyle |= 1;
    else if (SameTextA(parts[k], "italic"))
      language.fontStyle |= 2;
    else {
      error = "unknown DialogFont style '" + parts[k] + "'";
      return false;
    }
  }
  language.fontFace = Utf8ToWide(parts[0]);
  return true;
}

}  // namespace

// Everything is parsed into locals and moved into the members only after the last line has passed,
// so a failed load leaves the previous translation in force. The first bad line ends the load.
bool TranslationManager::LoadFile(const std::string& path, std::string* error) {
  auto fail = [&](int line, const std::string& why) {
    if (error) *error = line > 0 ? path + ":" + std::to_string(line) + ": " + why : path + ": " + why;
    return false;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(0, "cannot be read");
  Language language;
  std::map<std::pair<std::u16string, std::u16string>, std::u16string> entries;
  std::map<std::pair<std::u16string, std::u16string>, int> where;
  std::string section;
  // Kept apart from section because "[]" is accepted as a header and gives an empty name.
  bool inSection = false;
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    // The byte order mark has to go before the line is examined, or a header on the first line
    // would not begin with '['.
    if (number == 1 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // Checked before any Utf8ToWide call, which would replace bad bytes with U+FFFD instead of
    // reporting them.
    if (!ValidUtf8(raw)) return fail(number, "the line is not UTF-8");
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      // A lone "[" fails here too, so the line has at least two characters when size() - 2 is
      // taken below.
      if (line.back() != ']') return fail(number, "a section header is [CONTEXT]");
      section = Trim(line.substr(1, line.size() - 2));
      inSection = true;
      continue;
    }
    if (!inSection) return fail(number, "an entry comes before the first [CONTEXT]");
    // This section name is reserved, matched with exact case, and holds settings instead of
    // entries.
    if (section == "Language") {
      size_t eq = line.find('=');
      if (eq == std::string::npos) return fail(number, "a language setting is KEY = VALUE");
      std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
      std::string why;
      if (SameTextA(key, "Name"))
        language.name = Utf8ToWide(value);
      else if (SameTextA(key, "DialogFont")) {
        if (!ParseFont(value, language, why)) return fail(number, why);
      } else
        return fail(number, "unknown language setting '" + key + "' (Name, DialogFont)");
      continue;
    }
    std::string key, why;
    size_t rest = 0;
    if (!ReadKey(line, key, rest, why)) return fail(number, why);
    std::string after = Trim(line.substr(rest));
    if (after.empty() || after[0] != '=') return fail(number, "'=' must follow the quoted text");
    // Trimmed before unescaping, so a translation can keep an outer blank by writing it as \s or
    // \t.
    std::string text = Unescape(Trim(after.substr(1)), why);
    if (!why.empty()) return fail(number, why);
    std::pair<std::u16string, std::u16string> id{Utf8ToWide(section), Utf8ToWide(key)};
    // The same text may appear under different sections, since the section is part of the id.
    // Within one section a repeat is an error, and where supplies the line of the first.
    if (auto seen = where.find(id); seen != where.end())
      return fail(number, key + " in [" + section + "] is given twice (also on line " + std::to_string(seen->second) + ")");
    where[id] = number;
    entries[id] = Utf8ToWide(text);
  }
  // getline ends the loop both at the end of the file and on a read error; without this test a
  // partly read file would be taken as complete.
  if (in.bad()) return fail(0, "cannot be read");
  entries_ = std::move(entries);
  language_ = std::move(language);
  active_ = true;
  return true;
}

// Returns 1 only when it has replaced the face name. The comparison ignores ASCII case, and the
// size and style in font are left alone.
int32_t TranslationManager::UpdateFont(win::LOGFONTA& font) const {
  if (!active_ || language_.fontFace.empty()) return 0;
  const std::string face = WideToAnsi(language_.fontFace);
  if (SameTextA(font.lfFaceName, face)) return 0;
  // Bounded by the size of the field: a longer name is cut and still ends in a zero.
  std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", face.c_str());
  return 1;
}

}  // namespace host
