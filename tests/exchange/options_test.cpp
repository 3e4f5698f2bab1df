/*
 * Saves and loads the options object through its ini file and checks both the values in memory and
 * the exact bytes on disk. The fixture points the settings folder at a new, empty directory, so a
 * load finds no file until the test calls Write or SaveToIni. Loading works on top of what the
 * object already holds: a key that is absent or unreadable leaves its field alone, and a new
 * object therefore shows its defaults. The decimal separator is process-wide state that affects
 * how reals are written and read.
 */
#include <gtest/gtest.h>

#include <win/shell32.h>
#include <vcl/sysutils.h>
#include <win/winnls.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cad_options.h"
#include "rt_settings.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the \r\n line ends that the tests compare. A file that cannot be opened gives
// an empty string.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct OptionsFile : ::testing::Test {
  fs::path appData;
  void SetUp() override {
    appData = fs::temp_directory_path() / ("cb_options_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(appData);
    fs::create_directories(appData);
    win::settings::SetSpecialFolder(26, appData.string());
    rt::ResetSettingsCaches();
  }
  void TearDown() override {
    win::settings::SetSpecialFolder(26, "");
    // Undoes the comma set by the locale test. GetFormatSettings has to follow, because the
    // library keeps its own copy of the separator.
    win::settings::SetDecimalSeparator('.');
    vcl::GetFormatSettings();
    rt::ResetSettingsCaches();
    fs::remove_all(appData);
  }
  // The path is spelled out here instead of being taken from the options code, so a change of the
  // file's place or name makes these tests fail.
  fs::path File() const { return appData / "Tarvex2004" / "CadBridgeK4LX.ini"; }
  void Write(const std::string& text) {
    // In a new settings folder the subfolder does not exist yet, and opening the stream would not
    // create it.
    fs::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary) << text;
  }
};

TEST_F(OptionsFile, DefaultsAndTheFileTheyWrite) {
  ex::TOptions o;
  o.LoadFromIni();
  EXPECT_EQ(o.AcadVersion, 6);
  EXPECT_EQ(o.Format, 0);
  EXPECT_EQ(o.Units, 0);
  EXPECT_DOUBLE_EQ(o.WidthSmallest, 0.0039);
  EXPECT_DOUBLE_EQ(o.WidthLarge, 0.04);
  EXPECT_TRUE(o.ExportTemplate);
  EXPECT_TRUE(o.IgnoreSolid);
  EXPECT_EQ(o.ImportSmallest, 10);
  EXPECT_EQ(o.ImportSmall, 12);
  EXPECT_EQ(o.ImportMedium, 30);
  EXPECT_DOUBLE_EQ(o.Scale, 1.0);
  EXPECT_TRUE(o.ExplodeBlocks);
  o.SaveToIni();
  // Pins the order of sections and keys, the line ends, the absence of blank lines, booleans as 1
  // and reals without padding, such as Scale=1.
  EXPECT_EQ(ReadAll(File()),
            "[ExportOptions]\r\nAcadVersion=6\r\nFormat=0\r\nUnits=0\r\nWidthSmallest=0.0039\r\n"
            "WidthSmall=0.0118\r\nWidthMedium=0.0295\r\nWidthLarge=0.04\r\nExportTemplate=1\r\n"
            "IgnoreSolid=1\r\n[ImportOptions]\r\nImportSmallest=10\r\nImportSmall=12\r\n"
            "ImportMedium=30\r\nScale=1\r\nExplodeBlocks=1\r\n");
}

TEST_F(OptionsFile, RoundTripsByteForByte) {
  ex::TOptions o;
  // Each value set here differs from its default, so a key that was not saved or not loaded shows
  // up.
  o.AcadVersion = 7;
  o.Format = 1;
  o.Units = 1;
  o.WidthSmall = 0.3;
  o.Scale = 2.54;
  o.ExplodeBlocks = false;
  o.ImportMedium = 42;
  o.SaveToIni();
  std::string first = ReadAll(File());
  ex::TOptions back;
  back.LoadFromIni();
  EXPECT_EQ(back.AcadVersion, 7);
  EXPECT_EQ(back.Format, 1);
  EXPECT_DOUBLE_EQ(back.WidthSmall, 0.3);
  EXPECT_DOUBLE_EQ(back.Scale, 2.54);
  EXPECT_FALSE(back.ExplodeBlocks);
  EXPECT_EQ(back.ImportMedium, 42);
  back.SaveToIni();
  // Saving what was loaded must give the same bytes, so reals such as 2.54 do not drift from one
  // session to the next.
  EXPECT_EQ(ReadAll(File()), first);
}

TEST_F(OptionsFile, OnlyScaleGiven) {
  Write("[ImportOptions]\r\nScale=2.5\r\n");
  ex::TOptions o;
  o.LoadFromIni();
  EXPECT_DOUBLE_EQ(o.Scale, 2.5);
  EXPECT_EQ(o.AcadVersion, 6);
  EXPECT_TRUE(o.ExplodeBlocks);
}

TEST_F(OptionsFile, BadValuesKeepTheirDefaultsAndLoseNothingElse) {
  // Good and bad keys are mixed, so that one failure cannot end the reading: Units and
  // ImportMedium follow bad lines and still load. With '.' as the separator, 0,5 is not a number.
  // An ExplodeBlocks of 2 still gives true.
  Write("[ExportOptions]\r\nAcadVersion=abc\r\nUnits=1\r\nWidthSmallest=0,5\r\nWidthSmall=0.25\r\n"
        "[ImportOptions]\r\nExplodeBlocks=2\r\nImportSmall=x\r\nScale=oops\r\nImportMedium=31\r\n");
  ex::TOptions o;
  o.LoadFromIni();
  EXPECT_EQ(o.AcadVersion, 6);
  EXPECT_EQ(o.Units, 1);
  EXPECT_DOUBLE_EQ(o.WidthSmallest, 0.0039);
  EXPECT_DOUBLE_EQ(o.WidthSmall, 0.25);
  EXPECT_TRUE(o.ExplodeBlocks);
  EXPECT_EQ(o.ImportSmall, 12);
  EXPECT_DOUBLE_EQ(o.Scale, 1.0);
  EXPECT_EQ(o.ImportMedium, 31);

  Write("[ImportOptions]\r\nExplodeBlocks=q\r\n");
  // False is not the default, so this tells keeping the current value apart from going back to the
  // default.
  o.ExplodeBlocks = false;
  o.LoadFromIni();
  EXPECT_FALSE(o.ExplodeBlocks);
}

TEST_F(OptionsFile, RealsFollowTheLocaleSeparator) {
  win::settings::SetDecimalSeparator(',');
  vcl::GetFormatSettings();
  ex::TOptions o;
  o.Scale = 1.5;
  o.SaveToIni();
  // The file follows the locale too, so 1.5 is stored as 1,5 and loads again under the same
  // separator.
  EXPECT_NE(ReadAll(File()).find("Scale=1,5\r\n"), std::string::npos);
  ex::TOptions back;
  back.LoadFromIni();
  EXPECT_DOUBLE_EQ(back.Scale, 1.5);
}

}  // namespace
