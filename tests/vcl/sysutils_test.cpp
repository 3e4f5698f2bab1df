/*
 * Checks the conversion, text and file helpers against literal results: real and integer numbers,
 * format strings, letter case and ordering, code page 1252, file names and OS errors. Number
 * formatting reads the global DecimalSeparator and ThousandSeparator, so tests that need fixed
 * ones hold a Separators object, which restores the old values even when an assertion leaves
 * early. Error cases often go through Message, which turns an exception into one string of class
 * name and text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <win/winnls.h>

#include "vcl/sysutils.h"

using namespace vcl;

namespace {

// Sets the decimal and thousands separators for one test and puts them back.
struct Separators {
  // Member initialisers run before the constructor body, so these hold the old separators by the
  // time the globals are overwritten.
  char d = DecimalSeparator, t = ThousandSeparator;
  Separators(char dec, char thou) {
    DecimalSeparator = dec;
    ThousandSeparator = thou;
  }
  ~Separators() {
    DecimalSeparator = d;
    ThousandSeparator = t;
  }
};

// Catches Exception and its descendants; a different type passes through and fails the test. The
// fixed text for the quiet case lets callers check with EXPECT_NE that something was raised.
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.ClassName() + ": " + e.Message;
  }
  return "no exception";
}

}  // namespace

// Values are rounded to 15 significant digits and lose trailing zeros, so 0.1 + 0.2 gives 0.3. A
// whole number of 15 digits is written out while 1e15, with 16, takes an exponent; on the small
// side 0.0001 is still plain and 1e-5 is not.
TEST(FloatToStr, WritesRealsAsTheClassLibraryDoes) {
  Separators s('.', ',');
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0, "0"},
      {1.5, "1.5"},
      {-2.5, "-2.5"},
      {100, "100"},
      {0.0039, "0.0039"},
      {0.0001, "0.0001"},
      {-1e-5, "-1E-5"},
      {1.5e20, "1.5E20"},
      {1e15, "1E15"},
      {123456789012345.0, "123456789012345"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {1234567.891, "1234567.891"},
      {1.7976931348623157e308, "1.79769313486232E308"},
      {4.9406564584124654e-324, "4.94065645841247E-324"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.text) << c.v;
}

TEST(FloatToStr, UsesTheLocaleSeparatorBothWays) {
  Separators s(',', '.');
  EXPECT_EQ(FloatToStr(2.5), "2,5");
  EXPECT_EQ(FloatToStr(-1.25e-7), "-1,25E-7");
  EXPECT_DOUBLE_EQ(StrToFloat("2,5"), 2.5);
  // With a comma as the decimal separator the point is refused, not taken as a second spelling.
  EXPECT_EQ(Message([] { StrToFloat("2.5"); }), "EConvertError: '2.5' is not a valid floating point value");
  double v = 0;
  EXPECT_TRUE(TryStrToFloat(FloatToStr(0.0295), v));
  EXPECT_DOUBLE_EQ(v, 0.0295);
}

TEST(FormatSettings, SeparatorsComeFromTheUserLocale) {
  const char oldDecimal = win::settings::DecimalSeparator(), oldThousand = win::settings::ThousandSeparator();
  win::settings::SetDecimalSeparator(',');
  win::settings::SetThousandSeparator('.');
  GetFormatSettings();
  EXPECT_EQ(DecimalSeparator, ',');
  EXPECT_EQ(ThousandSeparator, '.');
  EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 15, 2), "1.234,50");
  win::settings::SetDecimalSeparator(oldDecimal);
  win::settings::SetThousandSeparator(oldThousand);
  // Setting the locale back is not enough for later tests: the globals have to be loaded from it
  // again.
  GetFormatSettings();
  EXPECT_EQ(DecimalSeparator, oldDecimal);
}

// Spaces around the number and a missing digit on one side of the point are accepted. 1e-400 is
// too small for a double and reads as 0, whereas 1e400 overflows and is refused.
TEST(StrToFloat, AcceptsOnlyPlainNumbers) {
  Separators s('.', ',');
  struct Case {
    const char* text;
    double value;
  } good[] = {{" 1.5 ", 1.5}, {"1.", 1}, {".5", 0.5}, {"-1e3", -1000}, {"+2E-2", 0.02}, {"1e-400", 0}};
  for (const auto& c : good) {
    double v = -1;
    EXPECT_TRUE(TryStrToFloat(c.text, v)) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  // Hexadecimal, inf and nan are refused although the C function strtod reads them, and the
  // thousands separator is not skipped either.
  for (const char* bad : {"", " ", "1e", "1.5x", "1,5", "0x10", "inf", "nan", "1 000", "-", ".", "1e400"}) {
    // The start value 7 shows that a failed try leaves the output alone.
    double v = 7;
    EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    EXPECT_EQ(v, 7) << bad;
  }
  EXPECT_EQ(StrToFloatDef("x", 3.5), 3.5);
}

TEST(FloatToStrF, FormatsEachKind) {
  Separators s('.', ',');
  EXPECT_EQ(FloatToStrF(1234.5, ffFixed, 15, 2), "1234.50");
  EXPECT_EQ(FloatToStrF(1234567.5, ffNumber, 15, 1), "1,234,567.5");
  // In this format the third argument counts significant digits and the fourth is the least number
  // of exponent digits: 0.000123 gives 1.23 and E-04.
  EXPECT_EQ(FloatToStrF(0.000123, ffExponent, 3, 2), "1.23E-04");
  // Two significant digits of 12.5 round the half away from zero, giving 13.
  EXPECT_EQ(FloatToStrF(12.5, ffGeneral, 2, 0), "13");
  EXPECT_EQ(FloatToStrF(0.125, ffFixed, 15, 0), "0");
  EXPECT_EQ(FloatToStrF(2.675, ffFixed, 15, 1), "2.7");
}

// A 0 forces a digit and a # shows one only where needed, so 2.5 under 0.### has no trailing
// zeros. Sections split by semicolons serve positive, negative and zero values. The negative
// section gets the magnitude, so -1.5 prints as (1.50) with no minus, while a single section adds
// the sign itself, as in -3.
TEST(FormatFloat, PicturesWithPlaceholdersAndSections) {
  Separators s('.', ',');
  struct Case {
    const char* format;
    double v;
    const char* text;
  } cases[] = {
      {"0.00", 3.14159, "3.14"},       {"#,##0.00", 1234567.5, "1,234,567.50"},
      {"0.###", 2.5, "2.5"},           {"000", 7, "007"},
      {"0.00;(0.00)", -1.5, "(1.50)"}, {"0.0E+00", 12345, "1.2E+04"},
      {"\"Total: \"0", 5, "Total: 5"}, {"0.00;-0.00;\"zero\"", 0, "zero"},
      {"0", -3.4, "-3"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.format, c.v), c.text) << c.format;
}

// Hexadecimal text fills the 32 bits as a pattern, so $FFFFFFFF is -1, but $1FFFFFFFF needs a 33rd
// bit and is refused. Decimal text must lie within the signed range. A leading space is allowed
// and a trailing one is not.
TEST(StrToInt, ReadsDecimalAndHexadecimalWithRangeChecks) {
  struct Case {
    const char* text;
    int value;
  } good[] = {{"12", 12}, {" 12", 12}, {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX},
              {"$FF", 255}, {"0x10", 16}, {"$FFFFFFFF", -1}, {"+7", 7}};
  for (const auto& c : good) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  for (const char* bad : {"12 ", "2147483648", "-2147483649", "", "1.0", "abc", "$", "$1FFFFFFFF"}) {
    int v = 9;
    EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
    EXPECT_EQ(v, 9);
  }
  EXPECT_EQ(Message([] { StrToInt("abc"); }), "EConvertError: 'abc' is not a valid integer value");
  EXPECT_EQ(StrToIntDef("x", -4), -4);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
}

// The second argument is a minimum width. A negative value shows all the digits of its type: 8 for
// int and 16 for int64_t, even when 2 are asked for.
TEST(IntToHex, PadsAndKeepsTheWidthOfTheType) {
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(0xABCu, 0), "ABC");
}

TEST(Format, SpecifiersWidthsPrecisionsAndIndexes) {
  Separators s('.', ',');
  EXPECT_EQ(Format("%d", 42), "42");
  EXPECT_EQ(Format("[%5d]", 42), "[   42]");
  EXPECT_EQ(Format("[%-5d]", 42), "[42   ]");
  // Precision counts digits without the sign, so -5 becomes -005.
  EXPECT_EQ(Format("%.3d", -5), "-005");
  EXPECT_EQ(Format("%x", 255), "FF");
  EXPECT_EQ(Format("%.4x", 255), "00FF");
  EXPECT_EQ(Format("%x", -1), "FFFFFFFF");
  // A 32-bit argument is reinterpreted in its own width: -1 gives 4294967295, not a 64-bit value.
  EXPECT_EQ(Format("%u", -1), "4294967295");
  EXPECT_EQ(Format("%d", int64_t{1} << 40), "1099511627776");
  EXPECT_EQ(Format("%s and %s", "abc", std::string("def")), "abc and def");
  EXPECT_EQ(Format("%.2s", "abc"), "ab");
  EXPECT_EQ(Format("%s", std::u16string(u"wide")), "wide");
  EXPECT_EQ(Format("%f", 2.5), "2.50");
  // -0.25 is exact in binary, so this is a true half, rounded away from zero.
  EXPECT_EQ(Format("%.1f", -0.25), "-0.3");
  // Without a precision %e writes 15 significant digits, and the exponent has at least three.
  EXPECT_EQ(Format("%e", 1.5), "1.50000000000000E+000");
  EXPECT_EQ(Format("%g", 1.5), "1.5");
  EXPECT_EQ(Format("%n", 1234567.891), "1,234,567.89");
  // An explicit index also moves the running position. %1:s takes b, %0:s takes a, and the plain
  // %s goes on with argument 1, which is b again.
  EXPECT_EQ(Format("%1:s %0:s %s", "a", "b"), "b a b");
  // Each star takes its width from the argument before the value. The pairs are 4 and 7, 3 and 1,
  // -3 and 2; a negative width aligns left, like the minus flag.
  EXPECT_EQ(Format("%*d|%-*d|%*d|", 4, 7, 3, 1, -3, 2), "   7|1  |2  |");
  EXPECT_EQ(Format("100%%"), "100%");
  EXPECT_EQ(Format("'%s' does not exist", {"x.dwg"}), "'x.dwg' does not exist");
  // A pointer is padded to two hexadecimal digits per byte, so the expected length follows the
  // platform.
  EXPECT_EQ(Format("%p", static_cast<const void*>(nullptr)), std::string(sizeof(void*) * 2, '0'));
}

TEST(Format, BadFormatOrArgumentRaises) {
  const std::string invalid = "EConvertError: Format '%d' invalid or incompatible with argument";
  EXPECT_EQ(Message([] { Format("%d", "x"); }), invalid);
  EXPECT_EQ(Message([] { Format("%d"); }), invalid);
  // There is no implicit conversion: an integer fits neither %f nor %s. An unknown letter and a
  // lone percent sign at the end are errors as well.
  EXPECT_NE(Message([] { Format("%f", 1); }), "no exception");
  EXPECT_NE(Message([] { Format("%q", 1); }), "no exception");
  EXPECT_NE(Message([] { Format("%s", 1); }), "no exception");
  EXPECT_NE(Message([] { Format("abc %", 1); }), "no exception");
}

TEST(TextRoutines, TrimCaseQuoteReplace) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  // Trimming removes control characters too, not just spaces.
  EXPECT_EQ(TrimRight("  a \x01"), "  a");
  // UpperCase changes ASCII letters only; the Ansi variants below also map the accented letters of
  // code page 1252. Byte DF has no single capital there and stays as it is.
  EXPECT_EQ(UpperCase("abc\xE4"), "ABC\xE4");
  EXPECT_EQ(AnsiUpperCase("abc\xE4\xF6\xFC\xE9\x9A\xFF\xDF"), "ABC\xC4\xD6\xDC\xC9\x8A\x9F\xDF");
  EXPECT_EQ(AnsiLowerCase("\xC4\x8A\x9FZ"), "\xE4\x9A\xFFz");
  EXPECT_TRUE(SameText("ImportFromDwg", "IMPORTFROMDWG"));
  EXPECT_FALSE(SameText("\xE4", "\xC4"));
  EXPECT_TRUE(AnsiSameText("\xE4", "\xC4"));
  EXPECT_LT(CompareText("a", "B"), 0);
  // CompareStr goes by character code, where a (97) comes after B (66). CompareText above ignores
  // case, so a comes first.
  EXPECT_GT(CompareStr("a", "B"), 0);
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
  EXPECT_EQ(StringReplace("a|b|c", "|", ";", rfReplaceAll), "a;b;c");
  EXPECT_EQ(StringReplace("a|b|c", "|", ";", 0), "a;b|c");
  EXPECT_EQ(StringReplace("Foo fOO", "foo", "x", rfReplaceAll | rfIgnoreCase), "x x");
  // An empty pattern matches nothing; treating it as a match everywhere would never advance.
  EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
  // Positions count from 1, so 0 is free to mean not found, and an empty pattern gives 0 too.
  EXPECT_EQ(Pos("b", "abcb"), 2);
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("x", "abc"), 0);
  EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
  // A start below 1 is raised to 1 without shortening the count, so two characters still come
  // back.
  EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
  EXPECT_EQ(Copy("abc", 5, 1), "");
  EXPECT_EQ(Copy("abc", 2), "bc");
  EXPECT_EQ(ShortString(std::string(300, 'x')).size(), 255u);
  EXPECT_TRUE(IsValidIdent("_Button1"));
  EXPECT_FALSE(IsValidIdent("1Button"));
}

TEST(TextRoutines, LocaleComparisonOrdersLettersBeforeAccentsBeforeCase) {
  EXPECT_LT(AnsiCompareText("\xE9t\xE9", "f"), 0);  // accented e sorts with e, not after z
  EXPECT_EQ(AnsiCompareText("Abc", "aBC"), 0);
  // Case decides only when the letters are equal, lower case first. In the next line the letters
  // differ, so A comes before b.
  EXPECT_LT(AnsiCompareStr("a", "A"), 0);
  EXPECT_LT(AnsiCompareStr("A", "b"), 0);
  EXPECT_LT(AnsiCompareText("e", "\xE9"), 0);
  // Punctuation sorts before digits, and digits before letters.
  EXPECT_LT(AnsiCompareText("-", "0"), 0);
  EXPECT_LT(AnsiCompareText("9", "a"), 0);
  EXPECT_LT(AnsiCompareText("ab", "abc"), 0);
}

TEST(TextRoutines, CodePage1252AndUtf16) {
  const std::string ansi = "A\x80\x8A\x9F\xE9\xFF";
  const std::u16string wide = u"A\u20AC\u0160\u0178\u00E9\u00FF";
  EXPECT_EQ(AnsiToWide(ansi), wide);
  EXPECT_EQ(WideToAnsi(wide), ansi);
  // One question mark stands for one character, not one UTF-16 unit: the surrogate pair of the
  // second character gives a single mark.
  EXPECT_EQ(WideToAnsi(u"\u4E2D\U0001F600x"), "??x");
  EXPECT_EQ(AnsiToUtf8("\xE9\x80"), "\xC3\xA9\xE2\x82\xAC");
  // A byte that is not valid UTF-8 becomes a question mark and does not end the conversion.
  EXPECT_EQ(Utf8ToAnsi("\xC3\xA9\xE2\x82\xAC\xFF"), "\xE9\x80?");
}

TEST(FileNames, SplitAndJoin) {
  EXPECT_EQ(ExtractFileName("/a/b.txt"), "b.txt");
  EXPECT_EQ(ExtractFilePath("/a/b.txt"), "/a/");
  EXPECT_EQ(ExtractFileDir("/a/b.txt"), "/a");
  // The root keeps its slash, since removing it would leave an empty path.
  EXPECT_EQ(ExtractFileDir("/a"), "/");
  EXPECT_EQ(ExtractFileExt("/x/y.DWG"), ".DWG");
  // A dot counts only after the last slash, so a dotted folder name is not taken for an extension.
  EXPECT_EQ(ExtractFileExt("a.b/c"), "");
  EXPECT_EQ(ChangeFileExt("x.dwg", ".dxf"), "x.dxf");
  EXPECT_EQ(ChangeFileExt("dir.v/x", ".dxf"), "dir.v/x.dxf");
  EXPECT_EQ(ExtractFileDrive("/a/b"), "");
  EXPECT_EQ(ExtractFileDrive("//srv/share/x"), "//srv/share");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
  // Doubled slashes collapse, but the trailing one is kept.
  EXPECT_EQ(ExpandFileName("/a//b/"), "/a/b/");
  EXPECT_EQ(ExpandFileName("x"), IncludeTrailingPathDelimiter(GetCurrentDir()) + "x");
}

TEST(Files, LookupIgnoresLetterCaseOfEachComponent) {
  namespace fs = std::filesystem;
  // The process id keeps parallel runs out of each other's folders.
  fs::path root = fs::temp_directory_path() / ("vcl_case_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "Sub");
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // looked up.
  std::ofstream(root / "Sub" / "File.TXT") << "x";
  const std::string r = root.string();

  EXPECT_TRUE(FileExists(r + "/SUB/file.txt"));
  EXPECT_EQ(ResolveFileCase(r + "/SUB/file.txt"), r + "/Sub/File.TXT");
  // Existing components take their spelling from the disk; the missing last one keeps the spelling
  // it was given, ready for creation.
  EXPECT_EQ(ResolveFileCase(r + "/sub/New.txt"), r + "/Sub/New.txt");
  EXPECT_TRUE(DirectoryExists(r + "/sub"));
  EXPECT_FALSE(FileExists(r + "/sub"));
  EXPECT_FALSE(DirectoryExists(r + "/sub/file.txt"));
  EXPECT_FALSE(FileExists(r + "/other/file.txt"));

  // New folders go inside the existing "Sub", not beside it.
  EXPECT_TRUE(ForceDirectories(r + "/SUB/new/deeper"));
  EXPECT_TRUE(fs::is_directory(root / "Sub" / "new" / "deeper"));
  EXPECT_FALSE(fs::exists(root / "SUB"));

  EXPECT_TRUE(RenameFile(r + "/sub/FILE.txt", r + "/Sub/Moved.txt"));
  EXPECT_TRUE(fs::exists(root / "Sub" / "Moved.txt"));
  EXPECT_TRUE(DeleteFile(r + "/SUB/moved.TXT"));
  // The file is gone after the first call, so the second one fails and leaves error 2, file not
  // found.
  EXPECT_FALSE(DeleteFile(r + "/SUB/moved.TXT"));
  EXPECT_EQ(GetLastOSError(), 2u);
  fs::remove_all(root);
}

TEST(Errors, OSErrorsAbortAndAssertions) {
  try {
    RaiseLastOSError(5);
    FAIL();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 5u);
    EXPECT_EQ(e.Message.rfind("System Error.  Code: 5.\r\n", 0), 0u) << e.Message;
    // The system's own description must follow the prefix, but its wording is not fixed here.
    EXPECT_GT(e.Message.size(), std::string("System Error.  Code: 5.\r\n").size());
  }
  EXPECT_EQ(Message([] { Abort(); }), "EAbort: Operation aborted");
  try {
    Assert(false, "boom");
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message.rfind("boom (", 0), 0u);
    // The place in the message is that of the calling test, not of the library.
    EXPECT_NE(e.Message.find("sysutils_test.cpp, line "), std::string::npos);
  }
  EXPECT_NO_THROW(Assert(true, "fine"));
}
