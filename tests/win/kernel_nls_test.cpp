/*
 * Checks text conversion between code pages and Unicode, letter case, sorting and locale data of
 * the win layer. Expected results are written as bytes or code units, so they do not depend on the
 * encoding of the source or on the machine's locale. The conversion tests go from a full round
 * trip through known characters to replacement and error handling. The locale test changes shared
 * settings and resets them itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win/kernel32.h"
#include "win/winnls.h"

using namespace win;

namespace {

// Byte 0 comes first, so the string has to be passed on with its length; a search for the zero
// would end at once.
std::string AllBytes() {
  std::string s(256, '\0');
  for (int i = 0; i < 256; ++i) s[size_t(i)] = char(i);
  return s;
}

TEST(CodePages, EveryByteRoundTripsThroughUnicode) {
  const std::string bytes = AllBytes();
  // CP_ACP and CP_OEMCP are aliases, so the defaults are tested as well as the numbered pages.
  // Bytes that 1252 leaves undefined must survive the round trip too.
  for (UINT cp : {UINT(CP_ACP), UINT(1252), UINT(CP_OEMCP), UINT(437)}) {
    std::vector<WCHAR> wide(256);
    ASSERT_EQ(MultiByteToWideChar(cp, 0, bytes.data(), 256, wide.data(), 256), 256) << cp;
    std::string back(256, '\0');
    // Starts as TRUE, so that FALSE afterwards shows that the call stored it.
    BOOL used = TRUE;
    ASSERT_EQ(WideCharToMultiByte(cp, 0, wide.data(), 256, back.data(), 256, nullptr, &used), 256) << cp;
    EXPECT_FALSE(used) << cp;
    EXPECT_EQ(back, bytes) << cp;
    // Every byte maps to its own character.
    std::sort(wide.begin(), wide.end());
    // After sorting, equal characters would be neighbours, so finding no such pair proves that all
    // 256 differ.
    EXPECT_EQ(std::adjacent_find(wide.begin(), wide.end()), wide.end()) << cp;
  }
  EXPECT_EQ(AnsiToWide(bytes).size(), 256u);
  EXPECT_EQ(WideToAnsi(AnsiToWide(bytes)), bytes);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(bytes)), bytes);
}

TEST(CodePages, KnownCharacters) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
  EXPECT_EQ(AnsiToWide("\x80\x9F\xE9"), u"\u20AC\u0178\u00E9");
  EXPECT_EQ(AnsiToUtf8("\x80 caf\xE9"), "\xE2\x82\xAC caf\xC3\xA9");
  WCHAR w[4];
  // With an explicit length no zero is added, so the result is read as exactly three characters.
  ASSERT_EQ(MultiByteToWideChar(437, 0, "\x82\xC4\xE3", 3, w, 4), 3);
  EXPECT_EQ(std::u16string(w, 3), u"\u00E9\u2500\u03C0");
  char oem[8];
  ASSERT_TRUE(CharToOemA("\xE9\xC0\x80", oem));
  EXPECT_STREQ(oem, "\x82" "A?");  // 437 has no capital A grave: its base letter; no euro sign
  char ansi[8];
  // 0xC4 is a line-drawing character in 437 that 1252 lacks, hence the question mark.
  ASSERT_TRUE(OemToCharA("\x82\xC4", ansi));
  EXPECT_STREQ(ansi, "\xE9?");
}

TEST(CodePages, DefaultCharacterAndErrors) {
  const std::u16string text = u"a\u0100\u4E2D";  // A with macron, a CJK character
  char out[8] = {};
  BOOL used = FALSE;
  // By default a character that is not in the page becomes its closest letter, here "A", or else
  // "?". Either way used is set.
  ASSERT_EQ(WideCharToMultiByte(1252, 0, text.data(), 3, out, 8, nullptr, &used), 3);
  EXPECT_EQ(std::string(out, 3), "aA?");
  EXPECT_TRUE(used);
  // Without best fit the macron letter is replaced as well, and both replacements use the given
  // "*".
  ASSERT_EQ(WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, text.data(), 3, out, 8, "*", &used), 3);
  EXPECT_EQ(std::string(out, 3), "a**");
  // The size needed, a short buffer, and the terminating zero with -1.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.data(), 3, nullptr, 0, nullptr, nullptr), 6);
  // Two bytes cannot hold the 6 needed (1 + 2 + 3), so the call returns 0 and not a partial count.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.data(), 3, out, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // UTF-8 can express every character, so a default character is refused as an invalid argument.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.data(), 3, out, 8, "?", nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A length of -1 means up to and including the zero, so "abc" needs 4.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  // Invalid UTF-8 becomes U+FFFD, or fails when asked to.
  WCHAR w[8];
  // 0xC3 starts a two-byte sequence, but "(" cannot continue it. Only 0xC3 is replaced and "(" is
  // kept. The last four bytes become a surrogate pair, which makes 5 units.
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xC3(\xF0\x9F\x98\x80", 7, w, 8), 5);
  EXPECT_EQ(std::u16string(w, 5), u"a\uFFFD(\U0001F600");
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3(", 3, w, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  // Code page 1250 is not supported here, so the conversion fails with 0.
  EXPECT_EQ(MultiByteToWideChar(1250, 0, "a", 1, w, 8), 0);
}

TEST(Characters, CaseAndClassesOf1252) {
  // The division sign 0xF7 and the sharp s 0xDF have no capital in 1252 and must stay as they are,
  // although the bytes around them change.
  char s[] = "abc\xE0\xFF\x9A\xF7\xDF xyz";
  CharUpperA(s);
  EXPECT_STREQ(s, "ABC\xC0\x9F\x8A\xF7\xDF XYZ");
  CharLowerA(s);
  EXPECT_STREQ(s, "abc\xE0\xFF\x9A\xF7\xDF xyz");
  // One character carried in the pointer itself.
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(CharUpperA(reinterpret_cast<LPSTR>(ULONG_PTR(0xE9)))), 0xC9u);
  char buf[] = "aBc";
  // Only the first two characters are converted, so the "c" stays small.
  EXPECT_EQ(CharUpperBuffA(buf, 2), 2u);
  EXPECT_STREQ(buf, "ABc");
  for (int c : {int('A'), int('z'), 0xC0, 0xFF, 0x8A, 0xAA}) EXPECT_TRUE(IsCharAlphaA(char(c))) << c;
  // 0xD7 and 0xF7, the multiplication and division signs, lie among the accented letters, so a
  // simple range check would wrongly accept them.
  for (int c : {int('1'), int(' '), 0xD7, 0xF7, 0x80, int('_')}) EXPECT_FALSE(IsCharAlphaA(char(c))) << c;
}

TEST(Comparison, WordSortWithoutCase) {
  EXPECT_EQ(lstrcmpiA("Schematic", "SCHEMATIC"), 0);
  // CompareStringA reports equality as CSTR_EQUAL, which is 2 and not 0 as with lstrcmpiA.
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "\xC9t\xE9", -1, "\xE9T\xC9", -1), CSTR_EQUAL);
  // This and several pairs below would come out the other way round by byte value, for example "B"
  // (0x42) before "a" (0x61).
  EXPECT_LT(lstrcmpiA("apple", "Banana"), 0);
  EXPECT_LT(lstrcmpA("a", "A"), 0);  // lower case first
  EXPECT_LT(lstrcmpA("e", "\xE9"), 0);
  EXPECT_LT(lstrcmpA("\xE9", "f"), 0);  // marks sort with their letter
  EXPECT_LT(lstrcmpA("_x", "1"), 0);  // symbols before digits
  EXPECT_LT(lstrcmpA("9", "a"), 0);   // digits before letters
  EXPECT_LT(lstrcmpA("coop", "co-op"), 0);  // the hyphen counts only on a tie
  // Without the hyphen this is "coop" against "cop", decided at the third letter, where "o" comes
  // before "p".
  EXPECT_LT(lstrcmpA("co-op", "cop"), 0);
  // Only the first two characters are compared, so the different third one does not matter.
  EXPECT_EQ(CompareStringA(0, 0, "abc", 2, "abd", 2), CSTR_EQUAL);
}

TEST(Locale, SeparatorsAndIdentifiers) {
  char buf[64];
  // The count includes the zero, so one character gives 2. In the same way the 23 characters of
  // the language name below give 24.
  ASSERT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, sizeof buf), 2);
  EXPECT_STREQ(buf, ".");
  settings::SetDecimalSeparator(',');
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, sizeof buf);
  EXPECT_STREQ(buf, ",");
  // The thousands separator changes along with the decimal one, so the two do not become the same
  // character.
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buf, sizeof buf);
  EXPECT_STREQ(buf, ".");
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLANGUAGE, nullptr, 0), 24);
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLANGUAGE, buf, sizeof buf);
  EXPECT_STREQ(buf, "English (United States)");
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLANGUAGE, buf, 5), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  GetLocaleInfoA(1031, LOCALE_SLANGUAGE, buf, sizeof buf);
  EXPECT_STREQ(buf, "German (Germany)");
  GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, buf, sizeof buf);
  EXPECT_STREQ(buf, "1252");
  DWORD number = 0;
  // With LOCALE_RETURN_NUMBER the buffer receives a DWORD instead of text, and the result is its
  // size of 4 bytes.
  ASSERT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPSTR>(&number), sizeof number),
            4);
  EXPECT_EQ(number, 1252u);

  settings::SetSystemDefaultLCID(1031);
  EXPECT_EQ(GetSystemDefaultLCID(), 1031u);
  // The system and user locales are separate, so changing the first leaves the second at 1033.
  EXPECT_EQ(GetUserDefaultLCID(), 1033u);
  // No fixture cleans up for this test, so it resets here and then checks that the locale and the
  // decimal separator are back.
  settings::Reset();
  EXPECT_EQ(GetSystemDefaultLCID(), 1033u);
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, sizeof buf);
  EXPECT_STREQ(buf, ".");
}

}  // namespace
