/*
 * Converts text between Windows-1252, UTF-8 and UTF-16, and compares or uppercases it by ASCII
 * letters alone. UTF-16 is the middle form: AnsiToUtf8 and Utf8ToAnsi each chain two conversions
 * through it. No conversion reports an error; what cannot be decoded becomes U+FFFD, and what the
 * code page lacks becomes '?'.
 */
#include "host/text.h"

#include <cstdint>

namespace host {
namespace {

// 0x80..0x9F of Windows-1252; 0 where the code page has no character.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A byte with no character in the table, such as 0x81, becomes the code point of the same value.
// ToAnsi turns that back into the same byte, so any byte string survives AnsiToWide followed by
// WideToAnsi.
char16_t AnsiChar(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80] ? kHigh[c - 0x80] : c;
  return c;
}

char ToAnsi(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c < 0x100)) return static_cast<char>(c);
  // The zero entries cannot match here, because c == 0 has already returned above. Example: U+20AC
  // is found at i = 0 and gives byte 0x80.
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return static_cast<char>(0x80 + i);
  if (c >= 0x80 && c < 0xA0) return static_cast<char>(c);
  return '?';
}

// The lead byte carries the length and the top bits, each following byte six more. Example: U+20AC
// gives 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, which is E2 82 AC.
void PutUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Code points of UTF-16 text; lone surrogates become U+FFFD.
template <class F>
void ForEachCodePoint(const std::u16string& s, F f) {
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      // Each half carries ten bits. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      // Steps over the low half, which would otherwise come round again as a lone surrogate.
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    f(c);
  }
}

}  // namespace

std::string WideToAnsi(const std::u16string& s) {
  std::string out;
  // Enough for the whole result: each code point gives one byte and uses at least one UTF-16 unit.
  out.reserve(s.size());
  ForEachCodePoint(s, [&](char32_t c) { out += ToAnsi(c); });
  return out;
}

std::u16string AnsiToWide(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  for (unsigned char c : s) out += AnsiChar(c);
  return out;
}

std::string WideToUtf8(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  ForEachCodePoint(s, [&](char32_t c) { PutUtf8(out, c); });
  return out;
}

// The lead byte decides n, the number of continuation bytes, and leaves its payload bits in c; the
// loop then shifts in six bits from each continuation byte.
std::u16string Utf8ToWide(const std::string& s) {
  std::u16string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = s[i];
    char32_t c;
    int n;
    if (b < 0x80) {
      c = b;
      n = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      n = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      n = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      n = 3;
    } else {
      out += char16_t(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= n; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    if (!ok) {
      out += char16_t(0xFFFD);
      // Only the lead byte is skipped, so the bytes after it are read afresh: E2 41 gives U+FFFD
      // and then 'A', and the letter is not lost.
      ++i;
      continue;
    }
    i += n + 1;
    if (c >= 0x10000) {
      // The reverse of the pairing in ForEachCodePoint: 0x1F600 becomes 0xF600, whose upper bits
      // 0x3D give D83D and lower bits 0x200 give DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string AnsiToUtf8(const std::string& s) { return WideToUtf8(AnsiToWide(s)); }
std::string Utf8ToAnsi(const std::string& s) { return WideToAnsi(Utf8ToWide(s)); }

std::u16string UpperAscii(std::u16string s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return s;
}

// Folding only a-z keeps one unit per unit, which is why unequal lengths can be rejected at once.
// Accented letters must match exactly.
bool SameTextW(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool SameTextA(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace host
