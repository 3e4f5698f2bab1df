// Code pages, character classes, comparison and the locale of the Windows API stand-in.
// 8-bit text is Windows-1252 (the ANSI code page); the OEM code page is 437.
#pragma once
#include <string>

#include "win/types.h"

namespace win {

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_MACCP = 2;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_COMPOSITE = 0x00000002;
constexpr DWORD MB_USEGLYPHCHARS = 0x00000004;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
constexpr DWORD WC_DEFAULTCHAR = 0x00000040;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

UINT GetACP();     // 1252
// Whether the byte opens a double-byte character in the ANSI code page: never in code page 1252.
BOOL IsDBCSLeadByte(BYTE TestChar);
BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
UINT GetOEMCP();   // 437
BOOL IsValidCodePage(UINT CodePage);

// Code pages: CP_ACP, CP_OEMCP, CP_THREAD_ACP, CP_UTF8, 1252, 437, 28591 (ISO 8859-1), 20127
// (US-ASCII). cbMultiByte/cchWideChar of -1 include the terminating zero; an output size of 0
// asks for the size needed. A short buffer fails with ERROR_INSUFFICIENT_BUFFER.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
// Characters the code page lacks become the default character ("?" unless lpDefaultChar is given)
// and set *lpUsedDefaultChar; without WC_NO_BEST_FIT_CHARS, Latin letters with marks first fall
// back to their base letter. For CP_UTF8 both default arguments must be nullptr.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar);

BOOL CharToOemA(LPCSTR pSrc, LPSTR pDst);
BOOL OemToCharA(LPCSTR pSrc, LPSTR pDst);
BOOL CharToOemBuffA(LPCSTR lpszSrc, LPSTR lpszDst, DWORD cchDstLength);
BOOL OemToCharBuffA(LPCSTR lpszSrc, LPSTR lpszDst, DWORD cchDstLength);

// A pointer whose high word is zero carries one character in its low word, as on Windows.
LPSTR CharUpperA(LPSTR lpsz);
LPSTR CharLowerA(LPSTR lpsz);
DWORD CharUpperBuffA(LPSTR lpsz, DWORD cchLength);
DWORD CharLowerBuffA(LPSTR lpsz, DWORD cchLength);
BOOL IsCharAlphaA(CHAR ch);
BOOL IsCharAlphaNumericA(CHAR ch);
BOOL IsCharUpperA(CHAR ch);
BOOL IsCharLowerA(CHAR ch);
LPSTR CharNextA(LPCSTR lpsz);
LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);

// Character types (CT_CTYPE1 only): one WORD of C1_ flags per code unit.
constexpr DWORD CT_CTYPE1 = 0x00000001;
constexpr WORD C1_UPPER = 0x0001;
constexpr WORD C1_LOWER = 0x0002;
constexpr WORD C1_DIGIT = 0x0004;
constexpr WORD C1_SPACE = 0x0008;
constexpr WORD C1_PUNCT = 0x0010;
constexpr WORD C1_CNTRL = 0x0020;
constexpr WORD C1_BLANK = 0x0040;
constexpr WORD C1_XDIGIT = 0x0080;
constexpr WORD C1_ALPHA = 0x0100;
// cchSrc -1: up to the terminating zero (included).
BOOL GetStringTypeW(DWORD dwInfoType, LPCWSTR lpSrcStr, int cchSrc, WORD* lpCharType);

// ---- comparison --------------------------------------------------------------------------------
constexpr DWORD NORM_IGNORECASE = 0x00000001;
constexpr DWORD NORM_IGNORENONSPACE = 0x00000002;
constexpr DWORD NORM_IGNORESYMBOLS = 0x00000004;
constexpr DWORD NORM_IGNOREKANATYPE = 0x00010000;
constexpr DWORD NORM_IGNOREWIDTH = 0x00020000;
constexpr DWORD SORT_STRINGSORT = 0x00001000;
constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;

// Word sort of the user's locale: letters compare by their base letter first, then by marks,
// then by case (lower before upper); symbols sort before digits, digits before letters; without
// SORT_STRINGSORT, hyphens and apostrophes count only when everything else is equal.
int CompareStringA(LCID Locale, DWORD dwCmpFlags, LPCSTR lpString1, int cchCount1, LPCSTR lpString2,
                   int cchCount2);
int lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);
int lstrlenA(LPCSTR lpString);
LPSTR lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
LPSTR lstrcatA(LPSTR lpString1, LPCSTR lpString2);

// ---- locale ------------------------------------------------------------------------------------
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_INVARIANT = 0x007F;

using LCTYPE = DWORD;
constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;
constexpr LCTYPE LOCALE_USE_CP_ACP = 0x40000000;
constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;
constexpr LCTYPE LOCALE_ILANGUAGE = 0x00000001;
constexpr LCTYPE LOCALE_SLANGUAGE = 0x00000002;
constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x00001001;
constexpr LCTYPE LOCALE_SABBREVLANGNAME = 0x00000003;
constexpr LCTYPE LOCALE_SNATIVELANGNAME = 0x00000004;
constexpr LCTYPE LOCALE_ICOUNTRY = 0x00000005;
constexpr LCTYPE LOCALE_SCOUNTRY = 0x00000006;
constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x00001002;
constexpr LCTYPE LOCALE_SABBREVCTRYNAME = 0x00000007;
constexpr LCTYPE LOCALE_SNATIVECTRYNAME = 0x00000008;
constexpr LCTYPE LOCALE_IDEFAULTLANGUAGE = 0x00000009;
constexpr LCTYPE LOCALE_IDEFAULTCOUNTRY = 0x0000000A;
constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x0000000B;
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x00001004;
constexpr LCTYPE LOCALE_IDEFAULTMACCODEPAGE = 0x00001011;
constexpr LCTYPE LOCALE_SLIST = 0x0000000C;
constexpr LCTYPE LOCALE_IMEASURE = 0x0000000D;
constexpr LCTYPE LOCALE_SDECIMAL = 0x0000000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x0000000F;
constexpr LCTYPE LOCALE_SGROUPING = 0x00000010;
constexpr LCTYPE LOCALE_IDIGITS = 0x00000011;
constexpr LCTYPE LOCALE_ILZERO = 0x00000012;
constexpr LCTYPE LOCALE_INEGNUMBER = 0x00001010;
constexpr LCTYPE LOCALE_SNATIVEDIGITS = 0x00000013;
constexpr LCTYPE LOCALE_SCURRENCY = 0x00000014;
constexpr LCTYPE LOCALE_SINTLSYMBOL = 0x00000015;
constexpr LCTYPE LOCALE_SMONDECIMALSEP = 0x00000016;
constexpr LCTYPE LOCALE_SMONTHOUSANDSEP = 0x00000017;
constexpr LCTYPE LOCALE_SMONGROUPING = 0x00000018;
constexpr LCTYPE LOCALE_ICURRDIGITS = 0x00000019;
constexpr LCTYPE LOCALE_IINTLCURRDIGITS = 0x0000001A;
constexpr LCTYPE LOCALE_ICURRENCY = 0x0000001B;
constexpr LCTYPE LOCALE_INEGCURR = 0x0000001C;
constexpr LCTYPE LOCALE_SDATE = 0x0000001D;
constexpr LCTYPE LOCALE_STIME = 0x0000001E;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x0000001F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x00000020;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x00001003;
constexpr LCTYPE LOCALE_IDATE = 0x00000021;
constexpr LCTYPE LOCALE_ILDATE = 0x00000022;
constexpr LCTYPE LOCALE_ITIME = 0x00000023;
constexpr LCTYPE LOCALE_ITIMEMARKPOSN = 0x00001005;
constexpr LCTYPE LOCALE_ICENTURY = 0x00000024;
constexpr LCTYPE LOCALE_ITLZERO = 0x00000025;
constexpr LCTYPE LOCALE_IDAYLZERO = 0x00000026;
constexpr LCTYPE LOCALE_IMONLZERO = 0x00000027;
constexpr LCTYPE LOCALE_S1159 = 0x00000028;
constexpr LCTYPE LOCALE_S2359 = 0x00000029;
constexpr LCTYPE LOCALE_ICALENDARTYPE = 0x00001009;
constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x0000100C;
constexpr LCTYPE LOCALE_IFIRSTWEEKOFYEAR = 0x0000100D;
constexpr LCTYPE LOCALE_SDAYNAME1 = 0x0000002A;  // Monday; ...7 is Sunday
constexpr LCTYPE LOCALE_SDAYNAME7 = 0x00000030;
constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x00000031;
constexpr LCTYPE LOCALE_SABBREVDAYNAME7 = 0x00000037;
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x00000038;
constexpr LCTYPE LOCALE_SMONTHNAME12 = 0x00000043;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x00000044;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME12 = 0x0000004F;
constexpr LCTYPE LOCALE_SPOSITIVESIGN = 0x00000050;
constexpr LCTYPE LOCALE_SNEGATIVESIGN = 0x00000051;
constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x00000059;
constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x0000005A;

// Answers for the user's locale, whatever Locale names, except the language and country fields,
// which follow Locale for a few known identifiers (1033, 2057, 1031, 1036, 1040, 1034, 1043,
// 1041, 2052, 1049). Numbers and separators come from the settings below.
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LCID GetThreadLocale();
BOOL SetThreadLocale(LCID Locale);
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultUILanguage();
LANGID GetSystemDefaultUILanguage();

inline constexpr WORD MAKELANGID(WORD primary, WORD sub) { return static_cast<WORD>((sub << 10) | primary); }
inline constexpr WORD PRIMARYLANGID(WORD lang) { return static_cast<WORD>(lang & 0x3FF); }
inline constexpr WORD SUBLANGID(WORD lang) { return static_cast<WORD>(lang >> 10); }
inline constexpr LCID MAKELCID(WORD lang, WORD sort) { return (static_cast<DWORD>(sort) << 16) | lang; }
inline constexpr WORD LANGIDFROMLCID(LCID lcid) { return static_cast<WORD>(lcid & 0xFFFF); }

// ---- helpers for other code of the project -----------------------------------------------------
std::string AnsiToUtf8(const std::string& ansi);
std::string Utf8ToAnsi(const std::string& utf8);      // "?" for what 1252 lacks
std::u16string AnsiToWide(const std::string& ansi);
std::string WideToAnsi(const std::u16string& wide);   // "?" for what 1252 lacks
std::string Utf8FromWide(const std::u16string& wide);
std::u16string WideFromUtf8(const std::string& utf8);
// One character of 1252 as Unicode, and back (false when 1252 has no such character).
char16_t AnsiCharToWide(unsigned char c);
bool WideCharToAnsi(char16_t w, unsigned char& out);
unsigned char AnsiUpper(unsigned char c);
unsigned char AnsiLower(unsigned char c);

namespace settings {
// Default '.' and ','. A decimal separator equal to the thousands separator moves the latter to
// the other of '.' and ',' (so ',' as decimal gives '.' for thousands and ';' as list separator).
void SetDecimalSeparator(char c);
void SetThousandSeparator(char c);
char DecimalSeparator();
char ThousandSeparator();
// Default 1033 for both.
void SetUserDefaultLCID(LCID lcid);
void SetSystemDefaultLCID(LCID lcid);
}  // namespace settings

}  // namespace win
