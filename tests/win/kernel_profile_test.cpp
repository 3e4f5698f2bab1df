/*
 * Pins down how the private profile calls read and edit INI files, byte for byte. Most tests lay
 * down a file in a fresh temporary folder, call the API and compare either the value read or the
 * whole file afterwards. Get and List wrap the string read so that the returned count, not the
 * terminator, decides what is compared. Overrides, the Windows folder and parsed files are state
 * kept between calls, so tests that change the first two put them back, and the last test checks
 * that a changed file is noticed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string>

#include "win/kernel32.h"
#include "win_test_support.h"

using namespace win;

namespace {

// The buffer starts full of 'x', so a count larger than what was copied shows up as extra letters
// in the result. The size passed may be smaller than the real buffer to test truncation, but must
// not exceed 512.
std::string Get(const char* app, const char* key, const char* def, const std::string& file, DWORD size = 256) {
  char buf[512];
  std::memset(buf, 'x', sizeof buf);
  DWORD n = GetPrivateProfileStringA(app, key, def, buf, size, file.c_str());
  return std::string(buf, n);
}

// A double-zero list as "a,b,c".
std::string List(const char* app, const char* key, const std::string& file, DWORD size, DWORD* ret = nullptr) {
  char buf[512];
  std::memset(buf, 'x', sizeof buf);
  DWORD n = GetPrivateProfileStringA(app, key, nullptr, buf, size, file.c_str());
  if (ret) *ret = n;
  EXPECT_EQ(buf[n], 0);
  if (n) {
    // A complete list counts the zero after its last name, so buf[n - 1] is zero and buf[n] closes
    // the list. A cut list returns size - 2 and has its two zeros at n and n + 1.
    EXPECT_TRUE(buf[n - 1] == 0 || buf[n + 1] == 0) << "list not ended by two zeros";
  }
  std::string s(buf, n);
  for (char& c : s)
    if (!c) c = ',';
  // A complete list ends in a counted zero, which has become a comma here; a cut one ends in a
  // letter and keeps it.
  if (!s.empty() && s.back() == ',') s.pop_back();
  return s;
}

TEST(PrivateProfile, WritesFilesAsWindowsDoes) {
  wintest::TempDir dir;
  std::string f = dir / "CadBridgeK4LX.ini";
  EXPECT_TRUE(WritePrivateProfileStringA("App1", "key1", "string1", f.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("App1", "key2", "string2", f.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("App1", "key3", "string3", f.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("App2", "key4", "string4", f.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("App3", "key5", "string5", f.c_str()));
  EXPECT_EQ(wintest::ReadAll(f),
            "[App1]\r\nkey1=string1\r\nkey2=string2\r\nkey3=string3\r\n[App2]\r\nkey4=string4\r\n"
            "[App3]\r\nkey5=string5\r\n");

  EXPECT_TRUE(WritePrivateProfileStringA("app1", "KEY2", nullptr, f.c_str()));  // delete a key
  EXPECT_TRUE(WritePrivateProfileStringA("App1", "key2", nullptr, f.c_str()));  // again: no-op
  EXPECT_TRUE(WritePrivateProfileStringA("APP1", "Key3", "changed", f.c_str()));  // the file keeps its spelling
  EXPECT_EQ(wintest::ReadAll(f),
            "[App1]\r\nkey1=string1\r\nkey3=changed\r\n[App2]\r\nkey4=string4\r\n[App3]\r\nkey5=string5\r\n");

  // A null key removes the section whatever the value says, header included. Removing the last key
  // of App3 below leaves its header in place.
  EXPECT_TRUE(WritePrivateProfileStringA("App1", nullptr, "ignored", f.c_str()));  // delete a section
  EXPECT_TRUE(WritePrivateProfileStringA("App2", nullptr, nullptr, f.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("App3", "key5", nullptr, f.c_str()));
  EXPECT_EQ(wintest::ReadAll(f), "[App3]\r\n");
}

TEST(PrivateProfile, EditsKeepUntouchedLinesAndLineEnds) {
  wintest::TempDir dir;
  std::string f = dir / "opts.ini";
  // The text mixes bare LF with CRLF, has a blank line between sections and no line end after its
  // last line. An edit that rewrote the file in one style would change bytes the comparison below
  // covers.
  wintest::WriteAll(f, "; settings\n[ExportOptions]\nAcadVersion=6\n\n[ImportOptions]\r\n  Scale = 2.5  \r\nlast=1");
  EXPECT_TRUE(WritePrivateProfileStringA("ExportOptions", "Format", "1", f.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("ImportOptions", "ExplodeBlocks", "0", f.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("New", "k", "v", f.c_str()));
  // Format goes after the last key of its section, ahead of the blank line, and brings its own
  // CRLF. The unfinished "last=1" is given a line end before ExplodeBlocks follows it; without
  // that the two would run together.
  EXPECT_EQ(wintest::ReadAll(f),
            "; settings\n[ExportOptions]\nAcadVersion=6\nFormat=1\r\n\n[ImportOptions]\r\n  Scale = 2.5  \r\n"
            "last=1\r\nExplodeBlocks=0\r\n[New]\r\nk=v\r\n");
  // Section and key match in any case, and the blanks around name and value in the file are not
  // part of them.
  EXPECT_EQ(Get("importoptions", "SCALE", "", f), "2.5");
}

TEST(PrivateProfile, Utf16FilesStayUtf16AndKeepWhatAnsiCannotHold) {
  wintest::TempDir dir;
  std::string f = dir / "u.ini";
  // Builds the file bytes by hand: the FF FE mark, then each unit with its low byte first, so
  // U+4E2D becomes 2D 4E.
  auto utf16 = [](const std::u16string& w) {
    std::string b = "\xFF\xFE";
    for (char16_t c : w) {
      b.push_back(char(c & 0xFF));
      b.push_back(char(c >> 8));
    }
    return b;
  };
  // The two characters in the comment have no ANSI code, so they would be lost if the edit passed
  // the file through ANSI text. The accented letter does have one and is read as the single byte
  // E9.
  wintest::WriteAll(f, utf16(u"; \u4E2D\u6587\r\n[ImportOptions]\r\nScale=2.5\r\nName=caf\u00E9\r\n"));
  EXPECT_EQ(Get("ImportOptions", "Scale", "", f), "2.5");
  EXPECT_EQ(Get("ImportOptions", "Name", "", f), "caf\xE9");
  EXPECT_TRUE(WritePrivateProfileStringA("ImportOptions", "ExplodeBlocks", "1", f.c_str()));
  EXPECT_EQ(wintest::ReadAll(f),
            utf16(u"; \u4E2D\u6587\r\n[ImportOptions]\r\nScale=2.5\r\nName=caf\u00E9\r\nExplodeBlocks=1\r\n"));
}

TEST(PrivateProfile, OverridesAreReadButNeverWritten) {
  wintest::TempDir dir;
  std::string f = dir / "options.ini";
  const std::string text = "[Import]\r\nScale=1\r\n";
  wintest::WriteAll(f, text);
  // Overrides are tied to the file's path and match section and key in any case. The first hides a
  // value that is in the file, the second supplies a section the file lacks.
  profile_overrides::Set(f, "import", "SCALE", "2,5");
  profile_overrides::Set(f, "Export", "Version", "4");
  EXPECT_EQ(Get("Import", "Scale", "", f), "2,5");
  EXPECT_EQ(Get("Export", "Version", "", f), "4");
  // Sections known from overrides are listed after those of the file.
  EXPECT_EQ(List(nullptr, nullptr, f, 256), "Import,Export");
  // repeating the values leaves the file alone
  EXPECT_TRUE(WritePrivateProfileStringA("Import", "Scale", "2,5", f.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("Export", "Version", "4", f.c_str()));
  EXPECT_EQ(wintest::ReadAll(f), text);
  // another value reaches the file and ends the override
  EXPECT_TRUE(WritePrivateProfileStringA("Import", "Scale", "3", f.c_str()));
  EXPECT_EQ(wintest::ReadAll(f), "[Import]\r\nScale=3\r\n");
  // The write to Scale ended that one override; the others stay until Clear.
  EXPECT_EQ(Get("Export", "Version", "", f), "4");
  profile_overrides::Clear();
  EXPECT_EQ(Get("Export", "Version", "none", f), "none");
  EXPECT_EQ(Get("Import", "Scale", "", f), "3");
}

TEST(PrivateProfile, ReadingValuesDefaultsAndQuotes) {
  wintest::TempDir dir;
  std::string f = dir / "r.ini";
  // A lone CR ends each line here. The quote cases cover a matching pair, which is stripped, and a
  // mismatched pair and a single quote, which are kept. An empty name in brackets is a section of
  // its own.
  wintest::WriteAll(f, "before=1\r[section1]\rname1=val1\rname2=\"val2\"\rname3\rname4=a\r"
                       "q1='x'\rq2=\"x'\rq3=\"\r[ section2 ]\r[]\rkey=in empty\r");
  EXPECT_EQ(Get("section1", "NaMe1", "default", f), "val1");
  EXPECT_EQ(Get("section1", "name2", "default", f), "val2");
  EXPECT_EQ(Get("section1", "q1", "", f), "x");
  EXPECT_EQ(Get("section1", "q2", "", f), "\"x'");
  EXPECT_EQ(Get("section1", "q3", "", f), "\"");
  EXPECT_EQ(Get("section1", "name3", "default", f), "default");  // a line without '=' is no key
  EXPECT_EQ(Get("section1", "missing", "one two  ", f), "one two");  // trailing blanks of the default go
  EXPECT_EQ(Get("section1", "missing", nullptr, f), "");
  EXPECT_EQ(Get("nosection", "name1", "default", f), "default");
  EXPECT_EQ(Get("", "before", "default", f), "default");  // lines before the first section belong to none
  EXPECT_EQ(Get("", "key", "default", f), "in empty");
  EXPECT_EQ(Get("section1", "name1", "default", dir / "nonexistent.ini"), "default");
  // Short buffers: the value is cut and the count says how much was copied.
  EXPECT_EQ(Get("section1", "name1", "default", f, 4), "val");
  // One byte has room for the terminator alone, while the four bytes above took three characters
  // and a zero. With size 0 not even a terminator is written, as the next check shows.
  EXPECT_EQ(Get("section1", "name4", "default", f, 1), "");
  char untouched[4] = "abc";
  EXPECT_EQ(GetPrivateProfileStringA("section1", "name1", "d", untouched, 0, f.c_str()), 0u);
  EXPECT_STREQ(untouched, "abc");
}

TEST(PrivateProfile, SectionAndKeyListsWithWindowsTruncation) {
  wintest::TempDir dir;
  std::string f = dir / "l.ini";
  wintest::WriteAll(f, "[section1]\r\nname1=val1\r\nname2=\r\nname3\r\n;comment=1\r\nname4=a\r\n[section2]\r\n"
                       "[section3]\r\n=val5\r\n");
  DWORD ret = 0;
  EXPECT_EQ(List(nullptr, nullptr, f, 256, &ret), "section1,section2,section3");
  // Three names of 8 characters with a zero each make 27; the closing zero is not counted.
  EXPECT_EQ(ret, 27u);
  EXPECT_EQ(List(nullptr, nullptr, f, 28, &ret), "section1,section2,section3");  // exactly fitting counts as short
  // The list needs 27 bytes and a closing zero, 28 in all, yet the call answers size - 2 = 26 as
  // if it had been cut.
  EXPECT_EQ(ret, 26u);
  EXPECT_EQ(List("SECTION1", nullptr, f, 256, &ret), "name1,name2,name4");
  // name3 has no '=' and the comment is skipped, which leaves three names of 5 characters and a
  // zero, 18 in all.
  EXPECT_EQ(ret, 18u);
  EXPECT_EQ(List("section1", nullptr, f, 16, &ret), "name1,name2,na");
  // 16 - 2 = 14 bytes remain for text: two names with their zeros take 12, and two letters of
  // name4 fit.
  EXPECT_EQ(ret, 14u);
  EXPECT_EQ(List("section2", nullptr, f, 256), "");

  char buf[100];
  DWORD n = GetPrivateProfileSectionA("section1", buf, sizeof buf, f.c_str());
  // Unlike the key list, the section read returns name3 though it has no '='; the comment is still
  // left out. The lines take 11 + 7 + 6 + 8 = 32 bytes with their zeros, and n + 1 brings in the
  // closing one.
  EXPECT_EQ(std::string(buf, n + 1), std::string("name1=val1\0name2=\0name3\0name4=a\0\0", 33));
  EXPECT_EQ(n, 32u);
  n = GetPrivateProfileSectionA("section1", buf, 24, f.c_str());
  // In 24 bytes two are kept for the closing zeros. The first two lines use 18 of the other 22, so
  // four letters of name3 remain.
  EXPECT_EQ(std::string(buf, n + 2), std::string("name1=val1\0name2=\0name\0\0", 24));
  n = GetPrivateProfileSectionA("section3", buf, sizeof buf, f.c_str());
  EXPECT_EQ(std::string(buf, n), std::string("=val5\0", 6));
  EXPECT_EQ(GetPrivateProfileSectionA(nullptr, buf, sizeof buf, f.c_str()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(PrivateProfile, IntegersParseAsWindowsDoes) {
  wintest::TempDir dir;
  std::string f = dir / "i.ini";
  // Values wrap modulo 2^32, so 4294967297 gives 1 and -1 gives 4294967295. Parsing stops at the
  // first character that is no digit: 42A9 gives 42, and B42 gives 0, not the default. An empty
  // value does give the default.
  struct Case {
    const char* text;
    int def;
    UINT expected;
  };
  const Case cases[] = {
      {"-1", 1, 4294967295U}, {"+1", -1, 1},          {"4294967296", 1, 0},  {"4294967297", -1, 1},
      {"-4294967297", 1, 4294967295U}, {"42A9", 1, 42}, {"B42", 1, 0},       {"  12 ", 5, 12},
      {"", 5, 5},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WritePrivateProfileStringA("Test", "ProfileInt", c.text, f.c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("Test", "ProfileInt", c.def, f.c_str()), c.expected) << c.text;
  }
  EXPECT_EQ(GetPrivateProfileIntA("Test", "missing", -7, f.c_str()), UINT(-7));
}

TEST(PrivateProfile, WholeSections) {
  wintest::TempDir dir;
  std::string f = dir / "s.ini";
  wintest::WriteAll(f, "[A]\r\nold1=1\r\n; note\r\nold2=2\r\nold3=3\r\n[B]\r\nb=1\r\n");
  EXPECT_TRUE(WritePrivateProfileSectionA("a", "n1=x\0n2=y\0", f.c_str()));
  // New entries take the lines of the old ones in order: n1 replaces old1, n2 replaces old2, and
  // old3, left without a partner, goes. The comment between them keeps its place.
  EXPECT_EQ(wintest::ReadAll(f), "[A]\r\nn1=x\r\n; note\r\nn2=y\r\n[B]\r\nb=1\r\n");
  EXPECT_TRUE(WritePrivateProfileSectionA("B", "b1=1\0b2=2\0b3=3\0", f.c_str()));
  EXPECT_TRUE(WritePrivateProfileSectionA("C", "c=1\0", f.c_str()));
  EXPECT_EQ(wintest::ReadAll(f), "[A]\r\nn1=x\r\n; note\r\nn2=y\r\n[B]\r\nb1=1\r\nb2=2\r\nb3=3\r\n[C]\r\nc=1\r\n");
  EXPECT_TRUE(WritePrivateProfileSectionA("A", nullptr, f.c_str()));
  EXPECT_EQ(Get("A", "n1", "gone", f), "gone");
}

// The Windows folder is shared by the whole process, so it is reset even when a test fails;
// otherwise later bare file names would resolve into a deleted temporary folder.
class PrivateProfileFolders : public ::testing::Test {
 protected:
  void TearDown() override { settings::Reset(); }
};

TEST_F(PrivateProfileFolders, FileNamesAndFailures) {
  wintest::TempDir dir;
  settings::SetWindowsDirectory(dir.path());
  EXPECT_TRUE(WritePrivateProfileStringA("App", "key", "string", "win1.tmp"));  // bare name: Windows folder
  EXPECT_EQ(wintest::ReadAll(dir / "win1.tmp"), "[App]\r\nkey=string\r\n");
  EXPECT_EQ(Get("app", "key", "", "WIN1.TMP"), "string");
  // Upper-cased folders of a path still find the file.
  std::filesystem::create_directories(dir / "Settings/Tarvex2004");
  EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v", (dir / "SETTINGS/TARVEX2004/opts.ini").c_str()));
  EXPECT_EQ(wintest::ReadAll(dir / "Settings/Tarvex2004/opts.ini"), "[S]\r\nk=v\r\n");

  EXPECT_FALSE(WritePrivateProfileStringA("App", "key", "string", ""));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "key", "string", (dir / "n.ini").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir / "n.ini"));
  // A write creates the file but not the folders leading to it.
  EXPECT_FALSE(WritePrivateProfileStringA("App", "key", "v", (dir / "no/such/folder.ini").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Deleting from a file that does not exist creates nothing.
  EXPECT_TRUE(WritePrivateProfileStringA("App", nullptr, nullptr, (dir / "d.ini").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir / "d.ini"));
  // No temporary file is left behind.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  // The count covers the top folder alone, where win1.tmp is the one file expected; opts.ini lies
  // deeper and is not visited.
  EXPECT_EQ(files, 1);
}

}  // namespace

namespace {

// Sets access and modification time to a whole second in the past, so a test can tell two versions
// of a file apart without sleeping.
void SetAge(const std::string& path, int seconds) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - seconds;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The stale-copy cases go from easy to hard: an outside rewrite of equal size with a different
// time, a write through the API, and an outside rewrite of equal size right after it, with no time
// set by hand.
TEST(PrivateProfile, AFileParsedOnceIsReadAgainWhenItChanges) {
  wintest::TempDir dir;
  const std::string file = dir / "opts.ini";
  wintest::WriteAll(file, "[A]\r\nk=1\r\n");
  SetAge(file, 10);
  EXPECT_EQ(Get("A", "k", "", file), "1");
  EXPECT_EQ(Get("A", "k", "", file), "1");
  // another program rewrites it in place, same size
  wintest::WriteAll(file, "[A]\r\nk=2\r\n");
  SetAge(file, 5);
  EXPECT_EQ(Get("A", "k", "", file), "2");
  // and a write of ours is seen at once
  ASSERT_TRUE(WritePrivateProfileStringA("A", "k", "3", file.c_str()));
  EXPECT_EQ(Get("A", "k", "", file), "3");
  wintest::WriteAll(file, "[A]\r\nk=4\r\n");
  EXPECT_EQ(Get("A", "k", "", file), "4");
}

}  // namespace
