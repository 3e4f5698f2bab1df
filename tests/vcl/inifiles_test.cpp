/*
 * Exercises TIniFile and TMemIniFile against real files in a scratch directory, comparing raw
 * bytes as well as the values read back. Each test declares its TempDir first, so the directory
 * outlives the ini objects and is removed after them. Put plants hand-made text, the ini object
 * reads or edits it, and Bytes shows what reached the disk. The two classes differ in timing:
 * TIniFile edits appear in the file while the object is still alive, whereas TMemIniFile edits
 * wait for UpdateFile.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "vcl/inifiles.h"

using namespace vcl;
namespace fs = std::filesystem;

namespace {

struct TempDir {
  // The process id keeps test processes running at the same time out of each other's directory.
  fs::path path = fs::temp_directory_path() / ("vcl_ini_" + std::to_string(::getpid()));
  TempDir() {
    // A directory left by an earlier run with the same id would otherwise bring old files into
    // this test.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string File(const char* name) const { return (path / name).string(); }
};

std::string Bytes(const std::string& file) {
  // Binary mode keeps \r\n as two bytes, which the byte-for-byte comparisons depend on.
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of the statement, so the bytes are on disk before an ini
// object opens the file.
void Put(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

std::vector<std::string> Items(TStrings& s) {
  std::vector<std::string> r;
  for (int i = 0; i < s.Count(); ++i) r.push_back(s[i]);
  return r;
}

// DecimalSeparator is a global, so the destructor puts the old value back even when a test leaves
// early.
struct DecimalComma {
  char old = DecimalSeparator;
  DecimalComma() { DecimalSeparator = ','; }
  ~DecimalComma() { DecimalSeparator = old; }
};

}  // namespace

TEST(IniFile, WritesTheOptionsFileByteForByte) {
  TempDir dir;
  const std::string file = dir.File("Options.ini");
  {
    TIniFile ini(file);
    ini.WriteInteger("ExportOptions", "AcadVersion", 6);
    ini.WriteFloat("ExportOptions", "WidthSmallest", 0.0039);
    ini.WriteBool("ExportOptions", "ExportTemplate", true);
    ini.WriteBool("ExportOptions", "IgnoreSolid", false);
    ini.WriteString("ImportOptions", "Scale", FloatToStr(2.5));
    ini.WriteInteger("ExportOptions", "AcadVersion", 7);  // rewritten in place
  }
  EXPECT_EQ(Bytes(file),
            "[ExportOptions]\r\nAcadVersion=7\r\nWidthSmallest=0.0039\r\nExportTemplate=1\r\nIgnoreSolid=0\r\n"
            "[ImportOptions]\r\nScale=2.5\r\n");

  TIniFile ini(file);
  // Section and key names match without regard to case.
  EXPECT_EQ(ini.ReadInteger("exportoptions", "acadversion", 0), 7);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("ExportOptions", "WidthSmallest", 1), 0.0039);
  EXPECT_TRUE(ini.ReadBool("ExportOptions", "ExportTemplate", false));
  EXPECT_FALSE(ini.ReadBool("ExportOptions", "IgnoreSolid", true));
  EXPECT_EQ(ini.ReadString("ImportOptions", "Missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadInteger("Nothing", "Here", 42), 42);
}

TEST(IniFile, ReadsBadTextAsTheDefault) {
  TempDir dir;
  const std::string file = dir.File("bad.ini");
  // Int=2x must fail as a whole instead of yielding its leading 2, while 0x1F (16 + 15 = 31) and
  // $10 (16) are both accepted as hexadecimal.
  Put(file, "[S]\r\nInt=2x\r\nHex=0x1F\r\nDollar=$10\r\nTwo=2\r\nLetter=a\r\nReal=abc\r\nComma=2,5\r\n");
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("S", "Int", -1), -1);
  EXPECT_EQ(ini.ReadInteger("S", "Hex", -1), 31);
  EXPECT_EQ(ini.ReadInteger("S", "Dollar", -1), 16);
  // A boolean is read as a number and any non-zero value counts as true; text that is no number,
  // such as "a", gives back whichever default was passed.
  EXPECT_TRUE(ini.ReadBool("S", "Two", false));
  EXPECT_FALSE(ini.ReadBool("S", "Letter", false));
  EXPECT_TRUE(ini.ReadBool("S", "Letter", true));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Real", 1.25), 1.25);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Comma", 1.25), 1.25);
  // From here to the end of the test "2,5" parses as 2.5; the same text fell back to 1.25 one line
  // earlier.
  DecimalComma comma;
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Comma", 1.25), 2.5);
}

TEST(IniFile, SectionsKeysAndErasing) {
  TempDir dir;
  const std::string file = dir.File("sections.ini");
  Put(file, "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
  TIniFile ini(file);
  TStringList l;
  ini.ReadSections(&l);
  EXPECT_EQ(Items(l), (std::vector<std::string>{"A", "B"}));
  ini.ReadSection("A", &l);
  EXPECT_EQ(Items(l), (std::vector<std::string>{"x", "y"}));
  ini.ReadSectionValues("A", &l);
  EXPECT_EQ(Items(l), (std::vector<std::string>{"x=1", "y=2"}));
  EXPECT_TRUE(ini.SectionExists("b"));
  EXPECT_TRUE(ini.ValueExists("A", "Y"));
  EXPECT_FALSE(ini.ValueExists("A", "q"));
  ini.DeleteKey("A", "x");
  ini.EraseSection("B");
  EXPECT_FALSE(ini.SectionExists("B"));
  // The ini object is still open here, so the deletions have already been written through.
  EXPECT_EQ(Bytes(file), "[A]\r\ny=2\r\n");
}

TEST(IniFile, AFailedWriteRaisesAndNamesTheFile) {
  TempDir dir;
  // The parent folders are not created, which makes the write fail.
  const std::string file = dir.File("missing/folder/x.ini");
  TIniFile ini(file);
  try {
    ini.WriteString("S", "K", "V");
    FAIL();
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message, "Unable to write to " + file);
  }
  EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
}

TEST(MemIniFile, ParsesWritesAndReplacesTheFileWhole) {
  TempDir dir;
  const std::string file = dir.File("mem.ini");
  // Bare \n breaks, padding around the key and value, and a comment line: the reads below trim the
  // padding, and saving normalises the rest.
  Put(file, "; comment\n[Main]\n  Key = Value  \nOther=1\n\n[second]\nk=v\n");
  TMemIniFile ini(file);
  EXPECT_EQ(ini.ReadString("MAIN", "key", ""), "Value");
  EXPECT_EQ(ini.ReadInteger("Main", "Other", 0), 1);
  EXPECT_EQ(ini.ReadString("second", "k", ""), "v");
  ini.WriteString("Main", "Key", "New");
  ini.WriteBool("Third", "Flag", true);
  ini.DeleteKey("Main", "Other");
  EXPECT_EQ(Bytes(file), "; comment\n[Main]\n  Key = Value  \nOther=1\n\n[second]\nk=v\n");  // until UpdateFile
  ini.UpdateFile();
  // Saving rebuilds the file from memory: the comment and padding are gone, breaks become \r\n,
  // and a blank line follows each section.
  EXPECT_EQ(Bytes(file), "[Main]\r\nKey=New\r\n\r\n[second]\r\nk=v\r\n\r\n[Third]\r\nFlag=1\r\n\r\n");
  EXPECT_FALSE(fs::exists(file + ".tmp~"));
  TMemIniFile again(file);
  TStringList l;
  again.ReadSections(&l);
  EXPECT_EQ(Items(l), (std::vector<std::string>{"Main", "second", "Third"}));
}
