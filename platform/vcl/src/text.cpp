// Text routines of SysUtils: case, comparison, quoting, 1-based helpers, code page 1252.
#include <algorithm>
#include <cstring>

#include "vcl/sysutils.h"
#include "win_link.h"

namespace vcl {

namespace {

// Unicode of the bytes 0x80..0x9F in Windows-1252 (the five unassigned bytes map to themselves).
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only 0x80 to 0x9F differ from Unicode in this code page, so every other byte is its own code
// point. The euro byte 0x80 reads entry 0 and gives 0x20AC.
char16_t AnsiCharToWide(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80];
  return c;
}

// Reverse of AnsiCharToWide: the byte, or -1 when the code page has no such character. The result
// is an int so that -1 stays distinct from byte 0xFF.
int WideCharToAnsi(char32_t w) {
  if (w < 0x80 || (w >= 0xA0 && w <= 0xFF)) return static_cast<int>(w);
  // The table index is the distance from 0x80: 0x2122 sits at index 25 and gives 0x99.
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == w) return 0x80 + i;
  return -1;
}

// Control characters and NUL count as blank too. Without the unsigned cast, bytes from 0x80 up
// would be negative where char is signed, and accented letters would be trimmed.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// Narrows the half-open range [b, e) from both ends. For an all-blank text b reaches e, the second
// loop does not run and the result is empty.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string TrimLeft(const std::string& s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return s.substr(b);
}

std::string TrimRight(const std::string& s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return s.substr(0, e);
}

// Changes ASCII letters only; bytes from 0x80 up pass through. AnsiUpperCase also covers the
// accented letters.
std::string UpperCase(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string LowerCase(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

char AnsiUpperChar(char ch) {
  auto c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  // Accented small letters lie 32 above their capitals. 0xF7 is the division sign, not a letter,
  // and the capital of 0xFF is at 0x9F, so both are kept out of the subtraction.
  if (c >= 0xE0 && c != 0xF7 && c != 0xFF) return static_cast<char>(c - 32);
  // These pairs lie outside the regular block: three are 16 apart, and 0xFF goes to 0x9F. Any
  // other byte, such as 0xDF (sharp s), comes back unchanged.
  switch (c) {
    case 0x9A: return static_cast<char>(0x8A);
    case 0x9C: return static_cast<char>(0x8C);
    case 0x9E: return static_cast<char>(0x8E);
    case 0xFF: return static_cast<char>(0x9F);
    default: return ch;
  }
}

char AnsiLowerChar(char ch) {
  auto c = static_cast<unsigned char>(ch);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  // Mirror of the range in AnsiUpperChar: 0xD7 is the multiplication sign, and 0xDF has no capital
  // to come from.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 32);
  switch (c) {
    case 0x8A: return static_cast<char>(0x9A);
    case 0x8C: return static_cast<char>(0x9C);
    case 0x8E: return static_cast<char>(0x9E);
    case 0x9F: return static_cast<char>(0xFF);
    default: return ch;
  }
}

std::string AnsiUpperCase(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = AnsiUpperChar(c);
  return r;
}

std::string AnsiLowerCase(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = AnsiLowerChar(c);
  return r;
}

// Orders by unsigned byte value, and by length when one text is the start of the other. Only the
// sign of the result has meaning, since memcmp promises no particular size.
int CompareStr(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  int d = std::memcmp(a.data(), b.data(), n);
  if (d) return d;
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

int CompareText(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    // Folding goes to upper case, which decides where the characters between Z and a sort: '_'
    // (95) comes after 'B' (66), so "a_" is greater than "ab".
    if (ca >= 'a' && ca <= 'z') ca -= 32;
    if (cb >= 'a' && cb <= 'z') cb -= 32;
    if (ca != cb) return ca - cb;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

bool SameStr(const std::string& a, const std::string& b) { return a == b; }
// Texts of different length can't match here, so the size test spares the character loop.
bool SameText(const std::string& a, const std::string& b) { return a.size() == b.size() && CompareText(a, b) == 0; }
// The user locale's word sort, as CompareString gives it.
int AnsiCompareStr(const std::string& a, const std::string& b) {
  // CompareString answers 1, 2 or 3 for less, equal or greater; taking 2 away gives the usual -1,
  // 0 or 1. Lengths are passed, so the comparison does not stop at a NUL.
  return win::CompareStringA(win::LOCALE_USER_DEFAULT, 0, a.data(), static_cast<int>(a.size()), b.data(),
                             static_cast<int>(b.size())) -
         2;
}

int AnsiCompareText(const std::string& a, const std::string& b) {
  return win::CompareStringA(win::LOCALE_USER_DEFAULT, win::NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                             b.data(), static_cast<int>(b.size())) -
         2;
}
// Plain byte equality without asking the locale, whereas AnsiSameText goes through the locale's
// comparison.
bool AnsiSameStr(const std::string& a, const std::string& b) { return a == b; }
bool AnsiSameText(const std::string& a, const std::string& b) { return AnsiCompareText(a, b) == 0; }

std::string QuotedStr(const std::string& s) { return AnsiQuotedStr(s, '\''); }

std::string AnsiQuotedStr(const std::string& s, char quote) {
  std::string r;
  r.reserve(s.size() + 2);
  r += quote;
  for (char c : s) {
    r += c;
    // A quote inside the text is doubled so that AnsiExtractQuotedStr can tell it from the closing
    // one: it's becomes 'it''s'.
    if (c == quote) r += quote;
  }
  r += quote;
  return r;
}

// Reads one quoted text starting at pos, which is 0-based, unlike the index arguments of Pos or
// Copy. Afterwards pos stands just past the closing quote, or at the end of s if none was met. If
// no quote stands at pos, the result is empty and pos does not move, which is how a caller tells
// this from an empty quoted text.
std::string AnsiExtractQuotedStr(const std::string& s, size_t& pos, char quote) {
  std::string r;
  if (pos >= s.size() || s[pos] != quote) return r;
  ++pos;
  while (pos < s.size()) {
    if (s[pos] == quote) {
      // Two quotes in a row stand for one literal quote; a single one ends the text.
      if (pos + 1 < s.size() && s[pos + 1] == quote) {
        r += quote;
        pos += 2;
        continue;
      }
      ++pos;
      break;
    }
    r += s[pos++];
  }
  return r;
}

std::string AnsiDequotedStr(const std::string& s, char quote) {
  size_t pos = 0;
  std::string r = AnsiExtractQuotedStr(s, pos, quote);
  // pos is still 0 when there was no opening quote, and short of the end when something follows
  // the closing one: for 'a'b it stops at 3 of 4, and s is returned as it was.
  if (pos == 0 || pos != s.size()) return s;  // not one complete quoted text
  return r;
}

std::string StringReplace(const std::string& s, const std::string& oldPattern, const std::string& newPattern,
                          TReplaceFlags flags) {
  // An empty pattern would be found at every position without moving from forward, so the loop
  // below would not end.
  if (oldPattern.empty()) return s;
  const bool ignoreCase = flags & rfIgnoreCase;
  // The search runs on folded copies while the output is cut from s. This works because
  // AnsiUpperCase changes byte for byte, so an offset in hay is the same offset in s.
  const std::string hay = ignoreCase ? AnsiUpperCase(s) : s;
  const std::string needle = ignoreCase ? AnsiUpperCase(oldPattern) : oldPattern;
  std::string r;
  size_t from = 0;
  while (true) {
    size_t at = hay.find(needle, from);
    if (at == std::string::npos) break;
    r.append(s, from, at - from);
    r += newPattern;
    // Continues after the match in the source, so inserted text is not searched again: replacing
    // "a" by "aa" ends normally.
    from = at + needle.size();
    if (!(flags & rfReplaceAll)) break;
  }
  r.append(s, from, std::string::npos);
  return r;
}

// Returns a 1-based position, with 0 for not found, an empty sub or an offset outside s. Pos("b",
// "abc", 1) searches from 0, finds 1 and returns 2.
int Pos(const std::string& sub, const std::string& s, int offset) {
  if (sub.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
  size_t at = s.find(sub, static_cast<size_t>(offset - 1));
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

int AnsiPos(const std::string& sub, const std::string& s) { return Pos(sub, s); }

std::string Copy(const std::string& s, int index, int count) {
  // A low index is raised to 1 without shortening count: Copy("hello", -2, 3) gives "hel". A count
  // past the end is cut by substr.
  if (index < 1) index = 1;
  if (count <= 0 || static_cast<size_t>(index) > s.size()) return {};
  return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

std::u16string Copy(const std::u16string& s, int index, int count) {
  if (index < 1) index = 1;
  if (count <= 0 || static_cast<size_t>(index) > s.size()) return {};
  return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

void Delete(std::string& s, int index, int count) {
  // Unlike Copy, an index below 1 is not raised; the text is left alone.
  if (index < 1 || count <= 0 || static_cast<size_t>(index) > s.size()) return;
  s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

void Insert(const std::string& sub, std::string& s, int index) {
  if (index < 1) index = 1;
  // An index past the end appends, since insert would throw for a position beyond the size.
  size_t at = std::min(static_cast<size_t>(index - 1), s.size());
  s.insert(at, sub);
}

// Scans backwards with i as the 1-based position, so i can be returned as it is and 0 is left to
// mean none.
int LastDelimiter(const std::string& delimiters, const std::string& s) {
  for (size_t i = s.size(); i > 0; --i)
    if (delimiters.find(s[i - 1]) != std::string::npos) return static_cast<int>(i);
  return 0;
}

bool IsDelimiter(const std::string& delimiters, const std::string& s, int index) {
  if (index < 1 || static_cast<size_t>(index) > s.size()) return false;
  return delimiters.find(s[static_cast<size_t>(index - 1)]) != std::string::npos;
}

std::string StringOfChar(char c, int count) { return count > 0 ? std::string(static_cast<size_t>(count), c) : ""; }

// ASCII letters, digits and underscore only, whatever the locale, with no digit in front. A dotted
// name is refused.
bool IsValidIdent(const std::string& ident) {
  if (ident.empty()) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(ident[0])) return false;
  for (char c : ident)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

std::string AdjustLineBreaks(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      r += "\r\n";
      // Skips the second half of a pair so that it counts as one break. CR LF and LF CR each give
      // one CR LF, while two CRs give two.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (s[i] == '\n') {
      r += "\r\n";
      if (i + 1 < s.size() && s[i + 1] == '\r') ++i;
    } else {
      r += s[i];
    }
  }
  return r;
}

// Keeps at most 255 bytes, the longest text whose length fits in one byte.
std::string ShortString(const std::string& s) { return s.size() > 255 ? s.substr(0, 255) : s; }

std::string WideToAnsi(const std::u16string& s) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t w = s[i];
    // The low half is skipped, but w keeps the high half, so a whole pair turns into one '?'
    // below. An unpaired half also gives one '?'.
    if (w >= 0xD800 && w < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) ++i;  // pair
    int a = (w >= 0xD800 && w < 0xE000) ? -1 : WideCharToAnsi(w);
    r += a < 0 ? '?' : static_cast<char>(a);
  }
  return r;
}

std::u16string AnsiToWide(const std::string& s) {
  std::u16string r;
  r.reserve(s.size());
  for (char c : s) r += AnsiCharToWide(static_cast<unsigned char>(c));
  return r;
}

// Each byte becomes one to three UTF-8 bytes; no character of the code page lies above 0xFFFF, so
// four are not needed. The euro byte 0x80 becomes 0x20AC and then E2 82 AC.
std::string AnsiToUtf8(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (char ch : s) {
    char16_t w = AnsiCharToWide(static_cast<unsigned char>(ch));
    if (w < 0x80) {
      r += static_cast<char>(w);
    } else if (w < 0x800) {
      r += static_cast<char>(0xC0 | (w >> 6));
      r += static_cast<char>(0x80 | (w & 0x3F));
    } else {
      r += static_cast<char>(0xE0 | (w >> 12));
      r += static_cast<char>(0x80 | ((w >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (w & 0x3F));
    }
  }
  return r;
}

std::string Utf8ToAnsi(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    char32_t w;
    size_t len;
    // The lead byte gives the sequence length and the top bits of the code point. A stray
    // continuation byte, or one from 0xF8 up, becomes '?' by itself.
    if (c < 0x80) {
      w = c, len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      w = c & 0x1F, len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      w = c & 0x0F, len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      w = c & 0x07, len = 4;
    } else {
      r += '?';
      ++i;
      continue;
    }
    // Checked before the loop, so a sequence cut off by the end of s is not read past it.
    bool ok = i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC, which
      // WideCharToAnsi turns into 0x80.
      w = (w << 6) | (cc & 0x3F);
    }
    if (!ok) {
      r += '?';
      ++i;
      continue;
    }
    int a = WideCharToAnsi(w);
    r += a < 0 ? '?' : static_cast<char>(a);
    i += len;
  }
  return r;
}

}  // namespace vcl
