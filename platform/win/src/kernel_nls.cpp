// Code pages 1252 and 437, UTF-8, character classes, comparison and locale data.
#include <algorithm>
#include <array>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <mutex>
#include <string>
#include <vector>

#include "kernel_internal.h"
#include "win/kernel32.h"
#include "win/winnls.h"

namespace win {
namespace {

// Converts text between single-byte pages, UTF-8 and UTF-16, classifies and orders 1252
// characters, and answers locale queries. Single-byte conversions go through UTF-16: FromByte
// reads one page's table and ToByte the reverse table of the other. Comparison turns each string
// into a key of weights and compares the keys level by level. Locale queries combine a fixed table
// of names with one shared LocaleSettings object, which the settings functions change and
// ResetLocale restores. The lookup tables are built on first use and not changed afterwards.
bool IsIntResource(const void* p) { return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0; }

// 0x80..0x9F of 1252; the five bytes Windows leaves unassigned map to the C1 controls.
constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// 0x80..0xFF of 437.
constexpr char16_t k437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Base letters of U+00C0..U+017F ('.' where there is none), for best-fit conversion.
constexpr char kBaseLetters[] =
    "AAAAAA.CEEEEIIII.NOOOOO..UUUUY..aaaaaa.ceeeeiiii.nooooo..uuuuy.yAaAaAaCcCcCcCcDd..EeEeEeEeEeGgGgGgGgHh..IiIi"
    "IiIiI...JjKk.LlLlLl....NnNnNn...OoOoOo..RrRrRrSsSsSsSsTtTt..UuUuUuUuUuUuWwYyYZzZzZz.";

// Tries the table first, then the switch for letters the table marks with a dot, such as the
// stroked O. The result 0 means there is no plain letter. U+0101 has index 0x101 - 0xC0 = 65,
// which holds 'a'.
char BaseLetter(char16_t w) {
  if (w >= 0xC0 && w < 0x180) {
    char c = kBaseLetters[w - 0xC0];
    if (c != '.') return c;
  }
  switch (w) {
    case 0x00D0: case 0x0110: return 'D';
    case 0x00F0: case 0x0111: return 'd';
    case 0x00D8: return 'O';
    case 0x00F8: return 'o';
    case 0x0126: return 'H';
    case 0x0127: return 'h';
    case 0x0131: return 'i';
    case 0x0141: return 'L';
    case 0x0142: return 'l';
    case 0x0166: return 'T';
    case 0x0167: return 't';
    case 0x0192: return 'f';
    default: return 0;
  }
}

// The reverse direction has an entry for each possible UTF-16 unit, so a lookup needs no range
// check. Its size is why the two tables are static objects and not locals.
struct Table {
  const char16_t* toWide;  // 256 entries
  std::array<int16_t, 65536> fromWide;  // -1 where the page has no byte
};

// Builds both pages together on the first call; call_once makes other threads wait until they are
// complete. Byte 0x80 of 1252 becomes U+20AC, and fromWide[0x20AC] then leads back to 0x80.
const Table& TableFor(UINT cp) {
  static Table t1252, t437;
  static char16_t w1252[256], w437[256];
  static std::once_flag once;
  std::call_once(once, [] {
    for (int b = 0; b < 256; ++b) {
      w1252[b] = b >= 0x80 && b < 0xA0 ? k1252High[b - 0x80] : char16_t(b);
      w437[b] = b >= 0x80 ? k437High[b - 0x80] : char16_t(b);
    }
    t1252.toWide = w1252;
    t437.toWide = w437;
    t1252.fromWide.fill(-1);
    t437.fromWide.fill(-1);
    // Runs downwards so that the lowest byte would win if a page gave one character twice.
    for (int b = 255; b >= 0; --b) {
      t1252.fromWide[w1252[b]] = int16_t(b);
      t437.fromWide[w437[b]] = int16_t(b);
    }
  });
  // Anything but 437 gets the 1252 table; callers pick the page through PageOf beforehand.
  return cp == 437 ? t437 : t1252;
}

enum class Page { Ansi, Oem, Utf8, Latin1, Ascii, Bad };

// Folds the symbolic and numeric ids of a page into one value. Bad lets the public functions
// refuse an unknown page before they convert anything.
Page PageOf(UINT cp) {
  switch (cp) {
    case CP_ACP: case CP_THREAD_ACP: case 1252: return Page::Ansi;
    case CP_OEMCP: case 437: return Page::Oem;
    case CP_UTF8: return Page::Utf8;
    case 28591: return Page::Latin1;
    case 20127: return Page::Ascii;
    default: return Page::Bad;
  }
}

// Decodes UTF-8; invalid sequences give U+FFFD and set `bad`.
std::u16string DecodeUtf8(const unsigned char* s, size_t n, bool& bad) {
  std::u16string out;
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    unsigned c = s[i];
    if (c < 0x80) {
      out.push_back(char16_t(c));
      ++i;
      continue;
    }
    // The lead byte sets the length. 0xC0 and 0xC1 could only start overlong forms, so they get 0
    // like a stray continuation byte.
    int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    uint32_t cp = len == 4 ? c & 0x07 : len == 3 ? c & 0x0F : c & 0x1F;
    int k = 1;
    if (len) {
      // Each continuation byte adds six bits. E2 82 AC starts with 2, becomes 0x82 and then
      // 0x20AC. The loop stops at the end of the input or at the first byte that does not
      // continue.
      for (; k < len; ++k) {
        if (i + k >= n || (s[i + k] & 0xC0) != 0x80) break;
        cp = (cp << 6) | (s[i + k] & 0x3F);
      }
    }
    // Besides cut-off sequences this refuses overlong forms, values above U+10FFFF and encoded
    // surrogates.
    if (!len || k < len || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      bad = true;
      out.push_back(u'\uFFFD');
      // Skips the bytes that were taken, at least one so that the loop advances. E2 82 41 gives
      // one U+FFFD for two bytes, and the 'A' is then decoded normally.
      i += std::max(1, k);
      continue;
    }
    // Values beyond 16 bits become a surrogate pair: 0x1F600 - 0x10000 is 0xF600, which splits
    // into D83D and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += len;
  }
  return out;
}

// Joins surrogate pairs before encoding, so D83D DE00 becomes U+1F600 and then F0 9F 98 80. A
// surrogate without its partner is written as U+FFFD and sets `bad`; the caller decides whether
// that is an error.
std::string EncodeUtf8(const char16_t* w, size_t n, bool& bad) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = w[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      // The low half was used up with the high one and must not be encoded again.
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      bad = true;
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// One UTF-16 unit to a single-byte page; -1 when it has none.
int ToByte(Page page, char16_t w, bool bestFit) {
  int b = -1;
  switch (page) {
    case Page::Ansi: b = TableFor(1252).fromWide[w]; break;
    case Page::Oem: b = TableFor(437).fromWide[w]; break;
    case Page::Latin1: b = w < 0x100 ? int(w) : -1; break;
    case Page::Ascii: b = w < 0x80 ? int(w) : -1; break;
    default: break;
  }
  // Best fit is tried only after the exact lookup fails. U+0101 is not in 1252, so it becomes 'a';
  // without best fit the result stays -1.
  if (b < 0 && bestFit) {
    char base = BaseLetter(w);
    if (base) b = static_cast<unsigned char>(base);
  }
  return b;
}

// Latin1 bytes equal their code points. For Ascii the caller has to deal with bytes from 0x80 up
// before coming here.
char16_t FromByte(Page page, unsigned char c) {
  switch (page) {
    case Page::Ansi: return TableFor(1252).toWide[c];
    case Page::Oem: return TableFor(437).toWide[c];
    case Page::Latin1: return c;
    default: return c;
  }
}

struct LocaleSettings {
  char decimal = '.';
  char thousand = ',';
  LCID user = 1033;
  LCID system = 1033;
  LCID thread = 0;  // 0: follows the user locale
};
// One object for the whole process, created on first use. Changes through the settings functions
// show in the next locale query.
LocaleSettings& Locale() {
  static LocaleSettings s;
  return s;
}

// The count includes the terminator, so "," needs 2. A cch of 0 asks for that size and writes
// nothing; a buffer that is too small is left untouched.
int CopyOut(const std::string& s, LPSTR buf, int cch) {
  int need = int(s.size()) + 1;
  if (cch == 0) return need;
  if (!buf || cch < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buf, s.c_str(), size_t(need));
  return need;
}

}  // namespace

char16_t AnsiCharToWide(unsigned char c) { return TableFor(1252).toWide[c]; }

// Exact matches only, without best fit. `out` keeps its value when the result is false.
bool WideCharToAnsi(char16_t w, unsigned char& out) {
  int b = TableFor(1252).fromWide[w];
  if (b < 0) return false;
  out = static_cast<unsigned char>(b);
  return true;
}

// Most 1252 letters differ from their capital by 32. The bytes in the switch do not follow that
// rule: 0xFF has its capital at 0x9F. 0xF7 is the division sign, and 0xDF has no capital in the
// page, so both stay as they are.
unsigned char AnsiUpper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

// Mirror of AnsiUpper: each pair there is reversed here. 0xD7 is the multiplication sign and lies
// among the capitals, so it is left out of the shift.
unsigned char AnsiLower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

// Works on 1252 bytes, independent of the C locale. From 0xC0 up all but the multiplication and
// division signs are letters; the scattered ones below are listed.
static bool IsAnsiAlpha(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case 0x83: case 0x88: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
    case 0xAA: case 0xB5: case 0xBA:
      return true;
    default:
      return c >= 0xC0 && c != 0xD7 && c != 0xF7;
  }
}

UINT GetACP() { return 1252; }
UINT GetOEMCP() { return 437; }
BOOL IsDBCSLeadByte(BYTE) { return FALSE; }
BOOL IsDBCSLeadByteEx(UINT, BYTE) { return FALSE; }  // every page of the stand-in is single-byte
// 0 and 1 are placeholders for the current pages, not page numbers, so they are refused here
// although the conversions accept them.
BOOL IsValidCodePage(UINT cp) { return cp != CP_ACP && cp != CP_OEMCP && PageOf(cp) != Page::Bad; }

// Converts into a temporary string first, so dst stays untouched when the input is refused or the
// buffer is too small.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR src, int cb, LPWSTR dst, int cch) {
  Page page = PageOf(CodePage);
  if (page == Page::Bad) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!src || cb == 0 || cch < 0 || (cch > 0 && !dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative length means a terminated string, and its terminator is converted and counted as
  // well. With an explicit length no terminator is added.
  size_t n = cb < 0 ? std::strlen(src) + 1 : size_t(cb);
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  std::u16string out;
  if (page == Page::Utf8) {
    bool bad = false;
    out = DecodeUtf8(s, n, bad);
    if (bad && (dwFlags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
      if (page == Page::Ascii && s[i] >= 0x80) {
        if (dwFlags & MB_ERR_INVALID_CHARS) {
          SetLastError(ERROR_NO_UNICODE_TRANSLATION);
          return 0;
        }
        // Without the strict flag the high bit is dropped: 0xC1 becomes 0x41, 'A'.
        out[i] = char16_t(s[i] & 0x7F);
      } else {
        out[i] = FromByte(page, s[i]);
      }
    }
  }
  // A size query returns the number of UTF-16 units. The UTF-8 bytes C3 A9 give 1, and four bytes
  // beyond U+FFFF give 2.
  if (cch == 0) return int(out.size());
  if (size_t(cch) < out.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(out.begin(), out.end(), dst);
  return int(out.size());
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR src, int cch, LPSTR dst, int cb,
                        LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar) {
  Page page = PageOf(CodePage);
  if (page == Page::Bad || !src || cch == 0 || cb < 0 || (cb > 0 && !dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // UTF-8 can express any character, so a default character has no meaning; Windows refuses these
  // arguments too.
  if (page == Page::Utf8 && (lpDefaultChar || lpUsedDefaultChar)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = 0;
  // As in the other direction, a negative length takes the terminator along.
  if (cch < 0) {
    while (src[n]) ++n;
    ++n;
  } else {
    n = size_t(cch);
  }
  std::string out;
  if (page == Page::Utf8) {
    bool bad = false;
    out = EncodeUtf8(src, n, bad);
    if (bad && (dwFlags & WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    char def = lpDefaultChar ? *lpDefaultChar : '?';
    bool used = false;
    bool bestFit = !(dwFlags & WC_NO_BEST_FIT_CHARS);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      char16_t w = src[i];
      // A pair is one character that the single-byte pages lack. Skipping its second half yields
      // one default character, not two; w still holds the first half and so gives -1 below.
      if (w >= 0xD800 && w <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) ++i;
      int b = (w >= 0xD800 && w <= 0xDFFF) ? -1 : ToByte(page, w, bestFit);
      if (b < 0) {
        // Set only when the default character is written. A best-fit letter, such as 'a' for
        // U+0101, does not count as a default.
        used = true;
        out.push_back(def);
      } else {
        out.push_back(char(b));
      }
    }
    if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
  }
  // This comes after the conversion, so a size query also reports whether the default character
  // would be used.
  if (cb == 0) return int(out.size());
  if (size_t(cb) < out.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size());
  return int(out.size());
}

// Goes byte by byte through UTF-16 with best fit: 0xE9 in 1252 is U+00E9, which is 0x82 in 437.
// Each byte is read before its result is stored and the length does not change, so src and dst may
// be the same buffer.
static void Recode(Page from, Page to, LPCSTR src, LPSTR dst, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char16_t w = FromByte(from, static_cast<unsigned char>(src[i]));
    int b = ToByte(to, w, true);
    dst[i] = b < 0 ? '?' : char(b);
  }
}

BOOL CharToOemA(LPCSTR pSrc, LPSTR pDst) {
  if (!pSrc || !pDst) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The added 1 sends the terminator through as well; 0 maps to 0 in both pages.
  Recode(Page::Ansi, Page::Oem, pSrc, pDst, std::strlen(pSrc) + 1);
  return TRUE;
}

BOOL OemToCharA(LPCSTR pSrc, LPSTR pDst) {
  if (!pSrc || !pDst) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Recode(Page::Oem, Page::Ansi, pSrc, pDst, std::strlen(pSrc) + 1);
  return TRUE;
}

// Takes a count instead of a terminator, so zeros inside the text are converted like other bytes
// and none is added at the end.
BOOL CharToOemBuffA(LPCSTR src, LPSTR dst, DWORD n) {
  if (!src || !dst) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Recode(Page::Ansi, Page::Oem, src, dst, n);
  return TRUE;
}

BOOL OemToCharBuffA(LPCSTR src, LPSTR dst, DWORD n) {
  if (!src || !dst) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Recode(Page::Oem, Page::Ansi, src, dst, n);
  return TRUE;
}

// A value below 0x10000 is a single character passed in place of a pointer, and its capital comes
// back the same way: 0x61 gives 0x41. Otherwise the string is changed in place up to its
// terminator.
LPSTR CharUpperA(LPSTR s) {
  if (IsIntResource(s)) {
    auto c = static_cast<unsigned char>(reinterpret_cast<ULONG_PTR>(s) & 0xFF);
    return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(AnsiUpper(c)));
  }
  for (char* p = s; *p; ++p) *p = char(AnsiUpper(static_cast<unsigned char>(*p)));
  return s;
}

LPSTR CharLowerA(LPSTR s) {
  if (IsIntResource(s)) {
    auto c = static_cast<unsigned char>(reinterpret_cast<ULONG_PTR>(s) & 0xFF);
    return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(AnsiLower(c)));
  }
  for (char* p = s; *p; ++p) *p = char(AnsiLower(static_cast<unsigned char>(*p)));
  return s;
}

// The length rules here, not a terminator: bytes after a zero are converted too. Null gives 0.
DWORD CharUpperBuffA(LPSTR s, DWORD n) {
  if (!s) return 0;
  for (DWORD i = 0; i < n; ++i) s[i] = char(AnsiUpper(static_cast<unsigned char>(s[i])));
  return n;
}

DWORD CharLowerBuffA(LPSTR s, DWORD n) {
  if (!s) return 0;
  for (DWORD i = 0; i < n; ++i) s[i] = char(AnsiLower(static_cast<unsigned char>(s[i])));
  return n;
}

// Writes one set of flags per UTF-16 unit. A negative count includes the terminator, so lpCharType
// then needs room for one entry more than the text has.
BOOL GetStringTypeW(DWORD dwInfoType, LPCWSTR lpSrcStr, int cchSrc, WORD* lpCharType) {
  if (dwInfoType != CT_CTYPE1 || !lpSrcStr || !lpCharType) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A separate locale object, made once, keeps the classes beyond ASCII independent of the
  // program's current locale. If it cannot be created it is null, and `is` then answers false.
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  int n = cchSrc;
  if (n < 0)
    for (n = 0; lpSrcStr[n];) ++n;
  if (cchSrc < 0) ++n;
  for (int i = 0; i < n; ++i) {
    wint_t c = lpSrcStr[i];
    WORD t = 0;
    bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    // Half of a surrogate pair is not a character by itself, so it is not passed to the class
    // functions.
    auto is = [&](int (*f)(wint_t, locale_t)) { return !surrogate && utf8 && f(c, utf8); };
    if (c < 0x80 ? std::iswupper(c) != 0 : is(iswupper_l)) t |= C1_UPPER;
    if (c < 0x80 ? std::iswlower(c) != 0 : is(iswlower_l)) t |= C1_LOWER;
    if (c >= '0' && c <= '9') t |= C1_DIGIT;
    if (c < 0x80 ? std::iswspace(c) != 0 : is(iswspace_l)) t |= C1_SPACE;
    if (c < 0x80 ? std::iswpunct(c) != 0 : is(iswpunct_l)) t |= C1_PUNCT;
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) t |= C1_CNTRL;
    if (c == ' ' || c == '\t' || c == 0xA0) t |= C1_BLANK;
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) t |= C1_XDIGIT;
    if (c < 0x80 ? std::iswalpha(c) != 0 : is(iswalpha_l)) t |= C1_ALPHA;
    lpCharType[i] = t;
  }
  return TRUE;
}

BOOL IsCharAlphaA(CHAR ch) { return IsAnsiAlpha(static_cast<unsigned char>(ch)) ? TRUE : FALSE; }
BOOL IsCharAlphaNumericA(CHAR ch) {
  auto c = static_cast<unsigned char>(ch);
  return (IsAnsiAlpha(c) || (c >= '0' && c <= '9')) ? TRUE : FALSE;
}
// A letter is a capital when it has a different lower-case form. Letters without a partner, such
// as 0xDF, therefore do not count.
BOOL IsCharUpperA(CHAR ch) {
  auto c = static_cast<unsigned char>(ch);
  return IsAnsiAlpha(c) && AnsiLower(c) != c ? TRUE : FALSE;
}
BOOL IsCharLowerA(CHAR ch) {
  auto c = static_cast<unsigned char>(ch);
  // These letters have no capital in 1252, so comparing with AnsiUpper would miss them.
  if (c == 0xDF || c == 0xAA || c == 0xBA || c == 0xB5 || c == 0x83) return TRUE;
  return IsAnsiAlpha(c) && AnsiUpper(c) != c ? TRUE : FALSE;
}
// Steps one byte, as the pages are single-byte, and stays on the terminator so that a loop cannot
// run past the end.
LPSTR CharNextA(LPCSTR s) { return const_cast<LPSTR>(s && *s ? s + 1 : s); }
LPSTR CharPrevA(LPCSTR start, LPCSTR cur) { return const_cast<LPSTR>(cur > start ? cur - 1 : start); }

// ---- comparison --------------------------------------------------------------------------------
namespace {

// The three levels are compared one after the other over the whole string, so a difference in the
// letters outweighs marks, and marks outweigh case.
struct Weight {
  uint16_t primary;    // 0: ignorable in word sort
  uint16_t secondary;  // marks
  uint8_t tertiary;    // 1 for capitals
};

// The gaps keep the groups apart: symbols reach at most 10 + 0x1FF = 521, digits take 600 to 609
// and letters start at 700.
enum : uint16_t { kSymbolBase = 10, kDigitBase = 600, kLetterBase = 700 };

// Weights of one 1252 character (a ligature gives two).
int Weigh(unsigned char c, Weight out[2], bool& special) {
  // These are the hyphen, the apostrophe and the soft hyphen. They get a weight like other
  // symbols, and MakeKey decides whether to set them aside.
  special = (c == '-' || c == '\'' || c == 0xAD);
  char16_t w = AnsiCharToWide(c);
  uint8_t upper = IsCharUpperA(char(c)) ? 1 : 0;
  // `base | 0x20` makes the letter lower case, so both cases share a primary weight: 'b' and 'B'
  // give 704 and differ only in the tertiary one.
  auto letter = [&](char base, uint16_t mark) {
    int idx = (base | 0x20) - 'a';
    return Weight{uint16_t(kLetterBase + idx * 4), mark, upper};
  };
  if (c >= '0' && c <= '9') {
    out[0] = {uint16_t(kDigitBase + (c - '0')), 0, 0};
    return 1;
  }
  // Superscript digits sort with their plain digit but after it: 0xB2 gives 602 with mark 1, '2'
  // gives 602 with mark 0.
  if (c == 0xB9 || c == 0xB2 || c == 0xB3) {
    int d = c == 0xB9 ? 1 : c == 0xB2 ? 2 : 3;
    out[0] = {uint16_t(kDigitBase + d), 1, 0};
    return 1;
  }
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
    out[0] = letter(char(c), 0);
    return 1;
  }
  switch (c) {
    // Ligatures expand to two letters without a mark, so 0xE6 gets the same weights as "ae".
    case 0xC6: case 0xE6: out[0] = letter('a', 0); out[1] = letter('e', 0); return 2;
    case 0x8C: case 0x9C: out[0] = letter('o', 0); out[1] = letter('e', 0); return 2;
    case 0xDF: out[0] = letter('s', 0); out[1] = letter('s', 0); return 2;
    case 0xAA: out[0] = letter('a', 1); return 1;
    case 0xBA: out[0] = letter('o', 1); return 1;
    // The thorn has no base letter and gets the place after 'z': 700 + 26 * 4 = 804, against 800
    // for 'z'. The next entry follows at 808.
    case 0xDE: case 0xFE: out[0] = {uint16_t(kLetterBase + 26 * 4), 0, upper}; return 1;
    case 0xB5: out[0] = {uint16_t(kLetterBase + 27 * 4), 0, 0}; return 1;
    default: break;
  }
  // The mark is the code of the lower-case form, so 0xC9 and 0xE9 both give primary 716 and mark
  // 0xE9 and differ only in case. A letter without a base falls through to the symbols.
  if (IsAnsiAlpha(c)) {
    char base = BaseLetter(w);
    if (base) {
      out[0] = letter(base, uint16_t(AnsiCharToWide(AnsiLower(c))));
      return 1;
    }
  }
  // Symbols and controls, ordered by their code point below the digits.
  out[0] = {uint16_t(kSymbolBase + (w < 0x100 ? w : 0x100 + (w & 0xFF))), 0, 0};
  return 1;
}

struct Key {
  std::vector<Weight> main;
  std::vector<uint16_t> specials;  // word sort: hyphens and apostrophes, with their positions
};

// Weights of every byte, worked out once.
struct Weighed {
  Weight w[2];
  uint8_t count;
  bool special;
};
// Weigh depends on nothing but the byte, so its results are stored once and shared by later
// comparisons.
const std::array<Weighed, 256>& Weights() {
  static const std::array<Weighed, 256> table = [] {
    std::array<Weighed, 256> t{};
    for (int c = 0; c < 256; ++c) t[c].count = uint8_t(Weigh(uint8_t(c), t[c].w, t[c].special));
    return t;
  }();
  return table;
}

// Turns the text into weights and, unless a string sort is asked for, moves hyphens and
// apostrophes into a separate list. With a string sort they stay in place as ordinary symbols.
Key MakeKey(const unsigned char* s, size_t n, DWORD flags) {
  Key k;
  k.main.reserve(n);
  bool wordSort = !(flags & SORT_STRINGSORT);
  const auto& table = Weights();
  for (size_t i = 0; i < n; ++i) {
    const Weight* w = table[s[i]].w;
    const bool special = table[s[i]].special;
    const int cnt = table[s[i]].count;
    // The position is the count of weights so far: "co-op" has the main weights of "coop" and the
    // specials {2, 55}, since the hyphen weighs 10 + 0x2D.
    if (special && wordSort) {
      k.specials.push_back(uint16_t(k.main.size()));
      k.specials.push_back(w[0].primary);
      continue;
    }
    // Symbols lie below the digits, so one comparison is enough to drop them.
    if ((flags & NORM_IGNORESYMBOLS) && w[0].primary < kDigitBase) continue;
    for (int j = 0; j < cnt; ++j) k.main.push_back(w[j]);
  }
  return k;
}

// Returns -1, 0 or 1. The primary weights of the whole string come first, which puts "a" (700)
// before "B" (704) although its byte value is higher.
int Compare(const Key& a, const Key& b, DWORD flags) {
  size_t n = std::min(a.main.size(), b.main.size());
  for (size_t i = 0; i < n; ++i)
    if (a.main[i].primary != b.main[i].primary) return a.main[i].primary < b.main[i].primary ? -1 : 1;
  // With equal beginnings the shorter string comes first, before marks or case are looked at. The
  // loops below rely on both lengths being n.
  if (a.main.size() != b.main.size()) return a.main.size() < b.main.size() ? -1 : 1;
  // A plain letter has mark 0, so among otherwise equal words the unaccented one comes first.
  if (!(flags & NORM_IGNORENONSPACE))
    for (size_t i = 0; i < n; ++i)
      if (a.main[i].secondary != b.main[i].secondary) return a.main[i].secondary < b.main[i].secondary ? -1 : 1;
  if (!(flags & NORM_IGNORECASE))
    for (size_t i = 0; i < n; ++i)
      if (a.main[i].tertiary != b.main[i].tertiary) return a.main[i].tertiary < b.main[i].tertiary ? -1 : 1;
  // The last tie-break: "coop" has no specials and so comes before "co-op".
  if (a.specials != b.specials) return a.specials < b.specials ? -1 : 1;
  return 0;
}

}  // namespace

int CompareStringA(LCID, DWORD flags, LPCSTR s1, int n1, LPCSTR s2, int n2) {
  if (!s1 || !s2 || n1 < -1 || n2 < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // -1 means a terminated string. Unlike in the conversions, the terminator is not part of the
  // compared text.
  size_t l1 = n1 < 0 ? std::strlen(s1) : size_t(n1);
  size_t l2 = n2 < 0 ? std::strlen(s2) : size_t(n2);
  // Identical bytes are equal under any flags, so the keys need not be built.
  if (l1 == l2 && std::memcmp(s1, s2, l1) == 0) return CSTR_EQUAL;
  Key a = MakeKey(reinterpret_cast<const unsigned char*>(s1), l1, flags);
  Key b = MakeKey(reinterpret_cast<const unsigned char*>(s2), l2, flags);
  int r = Compare(a, b, flags);
  return r < 0 ? CSTR_LESS_THAN : r > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

// A null string sorts before any other, and two nulls are equal. The results 1, 2 and 3 of
// CompareStringA become -1, 0 and 1.
int lstrcmpA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : a ? 1 : -1;
  return CompareStringA(LOCALE_USER_DEFAULT, 0, a, -1, b, -1) - 2;
}
int lstrcmpiA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : a ? 1 : -1;
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) - 2;
}
int lstrlenA(LPCSTR s) { return s ? int(std::strlen(s)) : 0; }
LPSTR lstrcpyA(LPSTR d, LPCSTR s) { return d && s ? std::strcpy(d, s) : nullptr; }
// n counts the terminator: with n = 4, "abcdef" becomes "abc". A count of 0 or less writes
// nothing, not even a terminator.
LPSTR lstrcpynA(LPSTR d, LPCSTR s, int n) {
  if (!d || !s || n <= 0) return d;
  int i = 0;
  for (; i < n - 1 && s[i]; ++i) d[i] = s[i];
  d[i] = 0;
  return d;
}
LPSTR lstrcatA(LPSTR d, LPCSTR s) { return d && s ? std::strcat(d, s) : nullptr; }

// ---- locale ------------------------------------------------------------------------------------
namespace {

struct LocaleNames {
  LCID id;
  const char* language;    // LOCALE_SLANGUAGE
  const char* english;     // LOCALE_SENGLANGUAGE
  const char* native;
  const char* abbrev;      // LOCALE_SABBREVLANGNAME
  const char* country;
  const char* nativeCountry;
  const char* abbrevCountry;
  const char* countryCode;
  const char* iso639;
  const char* iso3166;
  const char* oemCp;
  const char* ansiCp;
  const char* macCp;
};

// The texts are in 1252. Some literals are split after a hex escape because the next letter, an
// 'a', would otherwise be read as part of it. The first entry is the fallback for unknown locales.
constexpr LocaleNames kLocales[] = {
    {1033, "English (United States)", "English", "English", "ENU", "United States", "United States", "USA", "1",
     "en", "US", "437", "1252", "10000"},
    {2057, "English (United Kingdom)", "English", "English", "ENG", "United Kingdom", "United Kingdom", "GBR", "44",
     "en", "GB", "850", "1252", "10000"},
    {1031, "German (Germany)", "German", "Deutsch", "DEU", "Germany", "Deutschland", "DEU", "49", "de", "DE", "850",
     "1252", "10000"},
    {1036, "French (France)", "French", "fran\xE7" "ais", "FRA", "France", "France", "FRA", "33", "fr", "FR", "850",
     "1252", "10000"},
    {1040, "Italian (Italy)", "Italian", "italiano", "ITA", "Italy", "Italia", "ITA", "39", "it", "IT", "850", "1252",
     "10000"},
    {1034, "Spanish (Spain)", "Spanish", "espa\xF1ol", "ESP", "Spain", "Espa\xF1" "a", "ESP", "34", "es", "ES", "850",
     "1252", "10000"},
    {1043, "Dutch (Netherlands)", "Dutch", "Nederlands", "NLD", "Netherlands", "Nederland", "NLD", "31", "nl", "NL",
     "850", "1252", "10000"},
    {1041, "Japanese (Japan)", "Japanese", "Japanese", "JPN", "Japan", "Japan", "JPN", "81", "ja", "JP", "932", "932",
     "10001"},
    {2052, "Chinese (PRC)", "Chinese", "Chinese", "CHS", "People's Republic of China", "People's Republic of China",
     "CHN", "86", "zh", "CN", "936", "936", "10008"},
    {1049, "Russian (Russia)", "Russian", "Russian", "RUS", "Russia", "Russia", "RUS", "7", "ru", "RU", "866", "1251",
     "10007"},
};

// Looks for the exact id, then for the same primary language in the low ten bits: 3079 (0x0C07) is
// not listed but shares 7 with 1031, so it gets the German names.
const LocaleNames& NamesOf(LCID lcid) {
  for (const auto& l : kLocales)
    if (l.id == (lcid & 0xFFFF)) return l;
  for (const auto& l : kLocales)  // same primary language
    if ((l.id & 0x3FF) == (lcid & 0x3FF)) return l;
  return kLocales[0];
}

// Turns the symbolic ids into real ones before a lookup. Other ids pass through, even when the
// table does not list them.
LCID Resolve(LCID lcid) {
  if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_NEUTRAL) return Locale().user;
  if (lcid == LOCALE_SYSTEM_DEFAULT) return Locale().system;
  if (lcid == LOCALE_INVARIANT) return 1033;
  return lcid;
}

const char* kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                         "July",    "August",   "September", "October", "November", "December"};

// Names come from the table entry and separators from the shared settings. Currency, date and time
// formats are the same for all locales. False means the type is not known.
bool LocaleText(LCID lcid, LCTYPE type, std::string& out) {
  const LocaleNames& n = NamesOf(lcid);
  const LocaleSettings& s = Locale();
  char buf[16];
  switch (type) {
    // This gives the id asked for, while the next case gives the table entry's own id. For 3079
    // they are "0c07" and "0407".
    case LOCALE_ILANGUAGE: std::snprintf(buf, sizeof buf, "%04x", unsigned(lcid & 0xFFFF)); out = buf; return true;
    case LOCALE_IDEFAULTLANGUAGE: std::snprintf(buf, sizeof buf, "%04x", unsigned(n.id)); out = buf; return true;
    case LOCALE_SLANGUAGE: out = n.language; return true;
    case LOCALE_SENGLANGUAGE: out = n.english; return true;
    case LOCALE_SNATIVELANGNAME: out = n.native; return true;
    case LOCALE_SABBREVLANGNAME: out = n.abbrev; return true;
    case LOCALE_ICOUNTRY: case LOCALE_IDEFAULTCOUNTRY: out = n.countryCode; return true;
    case LOCALE_SCOUNTRY: case LOCALE_SENGCOUNTRY: out = n.country; return true;
    case LOCALE_SNATIVECTRYNAME: out = n.nativeCountry; return true;
    case LOCALE_SABBREVCTRYNAME: out = n.abbrevCountry; return true;
    case LOCALE_SISO639LANGNAME: out = n.iso639; return true;
    case LOCALE_SISO3166CTRYNAME: out = n.iso3166; return true;
    case LOCALE_IDEFAULTCODEPAGE: out = n.oemCp; return true;
    case LOCALE_IDEFAULTANSICODEPAGE: out = n.ansiCp; return true;
    case LOCALE_IDEFAULTMACCODEPAGE: out = n.macCp; return true;
    // The list separator must differ from the decimal sign, or "1,5,2" could not be split again.
    case LOCALE_SLIST: out = s.decimal == ',' ? ";" : ","; return true;
    case LOCALE_IMEASURE: out = n.id == 1033 ? "1" : "0"; return true;
    case LOCALE_SDECIMAL: case LOCALE_SMONDECIMALSEP: out = std::string(1, s.decimal); return true;
    case LOCALE_STHOUSAND: case LOCALE_SMONTHOUSANDSEP: out = std::string(1, s.thousand); return true;
    case LOCALE_SGROUPING: case LOCALE_SMONGROUPING: out = "3;0"; return true;
    case LOCALE_IDIGITS: case LOCALE_ICURRDIGITS: case LOCALE_IINTLCURRDIGITS: out = "2"; return true;
    case LOCALE_ILZERO: out = "1"; return true;
    case LOCALE_INEGNUMBER: out = "1"; return true;
    case LOCALE_SNATIVEDIGITS: out = "0123456789"; return true;
    case LOCALE_SCURRENCY: out = "$"; return true;
    case LOCALE_SINTLSYMBOL: out = "USD"; return true;
    case LOCALE_ICURRENCY: case LOCALE_INEGCURR: out = "0"; return true;
    case LOCALE_SDATE: out = "/"; return true;
    case LOCALE_STIME: out = ":"; return true;
    case LOCALE_SSHORTDATE: out = "M/d/yyyy"; return true;
    case LOCALE_SLONGDATE: out = "dddd, MMMM dd, yyyy"; return true;
    case LOCALE_STIMEFORMAT: out = "h:mm:ss tt"; return true;
    case LOCALE_IDATE: case LOCALE_ILDATE: case LOCALE_ITIME: case LOCALE_ITIMEMARKPOSN: out = "0"; return true;
    case LOCALE_ICENTURY: out = "1"; return true;
    case LOCALE_ITLZERO: case LOCALE_IDAYLZERO: case LOCALE_IMONLZERO: out = "0"; return true;
    case LOCALE_S1159: out = "AM"; return true;
    case LOCALE_S2359: out = "PM"; return true;
    case LOCALE_ICALENDARTYPE: out = "1"; return true;
    case LOCALE_IFIRSTDAYOFWEEK: out = "6"; return true;
    case LOCALE_IFIRSTWEEKOFYEAR: out = "0"; return true;
    case LOCALE_SPOSITIVESIGN: out = ""; return true;
    case LOCALE_SNEGATIVESIGN: out = "-"; return true;
    default: break;
  }
  // The range checks rely on the day and month constants being consecutive, so the difference is
  // the array index. Day 1 is Monday.
  if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7) {
    out = kDays[type - LOCALE_SDAYNAME1];
    return true;
  }
  if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7) {
    // The short forms are the first three letters: "Mon" from "Monday".
    out = std::string(kDays[type - LOCALE_SABBREVDAYNAME1], 3);
    return true;
  }
  if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12) {
    out = kMonths[type - LOCALE_SMONTHNAME1];
    return true;
  }
  if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12) {
    out = std::string(kMonths[type - LOCALE_SABBREVMONTHNAME1], 3);
    return true;
  }
  return false;
}

}  // namespace

int GetLocaleInfoA(LCID lcid, LCTYPE type, LPSTR buf, int cch) {
  if (cch < 0 || (cch > 0 && !buf)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool number = (type & LOCALE_RETURN_NUMBER) != 0;
  // The option bits are removed so that the switch in LocaleText sees the bare type.
  LCTYPE base = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  std::string text;
  if (!LocaleText(Resolve(lcid), base, text)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (number) {
    // The language ids are hexadecimal text: "0409" has to become 0x409, which is 1033, and not
    // 409.
    bool hex = base == LOCALE_ILANGUAGE || base == LOCALE_IDEFAULTLANGUAGE;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, hex ? 16 : 10);
    // Refuses text that is not one whole number. The grouping "3;0" stops at the semicolon and
    // fails here.
    if (text.empty() || *end) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    // In this mode the result is a binary DWORD without a terminator, and cch counts bytes.
    constexpr int need = int(sizeof(DWORD));
    if (cch == 0) return need;
    if (cch < need) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    DWORD d = DWORD(v);
    std::memcpy(buf, &d, sizeof d);
    return need;
  }
  return CopyOut(text, buf, cch);
}

LCID GetUserDefaultLCID() { return Locale().user; }
LCID GetSystemDefaultLCID() { return Locale().system; }
LCID GetThreadLocale() { return Locale().thread ? Locale().thread : Locale().user; }
BOOL SetThreadLocale(LCID lcid) {
  // The resolved id is stored, so after setting LOCALE_USER_DEFAULT a later change of the user
  // locale no longer shows in GetThreadLocale.
  Locale().thread = Resolve(lcid);
  return TRUE;
}
LANGID GetUserDefaultLangID() { return LANGIDFROMLCID(Locale().user); }
LANGID GetSystemDefaultLangID() { return LANGIDFROMLCID(Locale().system); }
LANGID GetUserDefaultUILanguage() { return LANGIDFROMLCID(Locale().user); }
LANGID GetSystemDefaultUILanguage() { return LANGIDFROMLCID(Locale().system); }

// ---- helpers -----------------------------------------------------------------------------------
std::u16string AnsiToWide(const std::string& ansi) {
  // Each 1252 byte gives exactly one UTF-16 unit, so the length is known beforehand.
  std::u16string out(ansi.size(), u'\0');
  for (size_t i = 0; i < ansi.size(); ++i) out[i] = AnsiCharToWide(static_cast<unsigned char>(ansi[i]));
  return out;
}

// Unlike WideCharToMultiByte by default, this uses no best fit: a character outside 1252 becomes
// '?', so U+0101 does not turn into 'a'.
std::string WideToAnsi(const std::u16string& wide) {
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char16_t w = wide[i];
    if (w >= 0xD800 && w <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      // The pair counts as one character and gives a single '?'.
      ++i;
      out.push_back('?');
      continue;
    }
    int b = ToByte(Page::Ansi, w, false);
    out.push_back(b < 0 ? '?' : char(b));
  }
  return out;
}

// Broken surrogates are replaced by U+FFFD and not reported, because `bad` is dropped here.
std::string Utf8FromWide(const std::u16string& wide) {
  bool bad = false;
  return EncodeUtf8(wide.data(), wide.size(), bad);
}

std::u16string WideFromUtf8(const std::string& utf8) {
  bool bad = false;
  return DecodeUtf8(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), bad);
}

std::string AnsiToUtf8(const std::string& ansi) { return Utf8FromWide(AnsiToWide(ansi)); }
// An invalid sequence first becomes U+FFFD, which 1252 lacks, and so ends up as '?'.
std::string Utf8ToAnsi(const std::string& utf8) { return WideToAnsi(WideFromUtf8(utf8)); }

namespace settings {
// Keeps the two separators different: with '.' and ',' in place, choosing ',' as decimal sign
// makes '.' the thousand separator. LOCALE_SLIST then changes to ";" as well.
void SetDecimalSeparator(char c) {
  Locale().decimal = c;
  if (Locale().thousand == c) Locale().thousand = c == '.' ? ',' : '.';
}
void SetThousandSeparator(char c) { Locale().thousand = c; }
char DecimalSeparator() { return Locale().decimal; }
char ThousandSeparator() { return Locale().thousand; }
void SetUserDefaultLCID(LCID lcid) { Locale().user = lcid; }
void SetSystemDefaultLCID(LCID lcid) { Locale().system = lcid; }
}  // namespace settings

namespace detail {
// Puts back '.' and ',', locale 1033 for user and system, and a thread locale that follows the
// user's.
void ResetLocale() { Locale() = LocaleSettings{}; }
}  // namespace detail

}  // namespace win
