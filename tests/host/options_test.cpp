/*
 * Tests the options manager, which stores values by module, section and key, and can keep them in
 * a backing file. The tests reach one store in two ways: through the writer and reader interfaces,
 * and directly through SetValue and Value. With a file attached, a direct change is on disk when
 * the call returns, while a writer's changes wait until it is released. The last two tests plant
 * failures with FailOn before making the calls that should meet them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/client.h"
#include "host/record.h"

namespace fs = std::filesystem;

namespace {

// The host is one object shared by the tests of a process, so it is reset before and after each
// test. The process id in the folder name keeps parallel runs apart, and a folder left by an
// earlier run is removed first.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::ResetHost();
    dir_ = fs::temp_directory_path() / ("host_options_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    host::ResetHost();
    fs::remove_all(dir_);
  }
  hostapi::IOptionsManager* Manager() { return &host::TheClient().Options(); }
  fs::path dir_;
};

TEST_F(OptionsTest, WriterAndReaderShareTheModuleStorage) {
  // Starts as true, so the check below also proves that the call wrote its answer.
  bool exists = true;
  Manager()->OptionsExist(u"CadBridge", u"", exists);
  EXPECT_FALSE(exists);

  win::ComPtr<hostapi::IOptionsWriter> w;
  ASSERT_EQ(Manager()->GetOptionsWriter(u"CadBridge", w.put()), win::S_OK);
  w->WriteString(u"Recent CadBridge Filter Expressions", u"NewFileFormat", u"True");
  w->WriteInteger(u"Recent CadBridge Filter Expressions", u"RecentExpressionCount", 3);
  w->WriteString(u"Other", u"Key", u"x");
  Manager()->OptionsExist(u"cadbridge", u"", exists);
  EXPECT_TRUE(exists);

  win::ComPtr<hostapi::IOptionsReader> r;
  ASSERT_EQ(Manager()->GetOptionsReader(u"CadBridge", u"", r.put()), win::S_OK);
  std::u16string s;
  int32_t n = 0;
  r->ReadString(u"recent cadbridge filter expressions", u"newfileformat", u"", s);
  EXPECT_EQ(s, u"True");
  r->ReadInteger(u"Recent CadBridge Filter Expressions", u"RecentExpressionCount", 0, n);
  EXPECT_EQ(n, 3);
  // The stored text here is "True". The default is -4 rather than 0, so that a failed conversion
  // to 0 could not pass for it.
  r->ReadInteger(u"Recent CadBridge Filter Expressions", u"NewFileFormat", -4, n);
  EXPECT_EQ(n, -4);  // not a number: the default
  r->ReadString(u"Recent CadBridge Filter Expressions", u"Missing", u"dflt", s);
  EXPECT_EQ(s, u"dflt");

  // The reader was made before this call and still sees the section go, so it reads the live store
  // and not a snapshot. The section "Other" must stay.
  w->ClearSection(u"Recent CadBridge Filter Expressions");
  r->ReadInteger(u"Recent CadBridge Filter Expressions", u"RecentExpressionCount", 0, n);
  EXPECT_EQ(n, 0);
  r->ReadString(u"Other", u"Key", u"", s);
  EXPECT_EQ(s, u"x");

  // Another module sees none of it.
  win::ComPtr<hostapi::IOptionsReader> other;
  Manager()->GetOptionsReader(u"SCH", u"", other.put());
  other->ReadString(u"Other", u"Key", u"none", s);
  EXPECT_EQ(s, u"none");
}

TEST_F(OptionsTest, LegacyFileCountsAsStoredOptions) {
  fs::path legacy = dir_ / "CadBridgeRecentFilters.Txt";
  std::ofstream(legacy) << "a\n";
  bool exists = false;
  // No option has been stored in this test, so the answer can come from the older file alone.
  Manager()->OptionsExist(u"CadBridge", std::u16string(legacy.u16string()), exists);
  EXPECT_TRUE(exists);
}

TEST_F(OptionsTest, BackingFileKeepsValuesAcrossSessions) {
  std::string file = (dir_ / "options.json").string();
  auto& options = host::TheClient().Options();
  ASSERT_TRUE(options.SetBackingFile(file));
  options.SetValue(u"CadBridge", u"Sec", u"Key", u"caf\u00e9");
  options.SetBackingFile("");
  options.Reset();
  // The value is gone from memory here, so what is found after attaching the file again was read
  // from the file.
  EXPECT_FALSE(options.Value(u"CadBridge", u"Sec", u"Key"));
  ASSERT_TRUE(options.SetBackingFile(file));
  EXPECT_EQ(options.Value(u"CadBridge", u"SEC", u"key"), std::u16string(u"caf\u00e9"));
}

// A writer's changes reach the file together once it is released (never a section cleared and
// half written again), and a save that would write what the file holds writes nothing.
TEST_F(OptionsTest, WritersSaveOnceWhenReleasedAndOnlyWhatChanged) {
  std::string file = (dir_ / "options.json").string();
  // Reads the file anew at each call, so the checks see what is on disk and not what the manager
  // holds.
  auto text = [&] {
    std::ifstream in(file);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  };
  auto& options = host::TheClient().Options();
  ASSERT_TRUE(options.SetBackingFile(file));
  options.SetValue(u"M", u"S", u"K", u"1");
  ASSERT_NE(text().find("\"K\": \"1\""), std::string::npos);

  // The writer is released when w leaves the scope, and that is when the file is saved. The check
  // between must therefore run inside, while w is still held.
  auto write = [&](const char16_t* k, const char16_t* l, bool checkBetween) {
    win::ComPtr<hostapi::IOptionsWriter> w;
    ASSERT_EQ(Manager()->GetOptionsWriter(u"M", w.put()), win::S_OK);
    const std::string before = text();
    w->ClearSection(u"S");
    w->WriteString(u"S", u"K", k);
    w->WriteString(u"S", u"L", l);
    if (checkBetween) EXPECT_EQ(text(), before);
  };
  write(u"2", u"3", true);
  EXPECT_NE(text().find("\"K\": \"2\""), std::string::npos);
  EXPECT_NE(text().find("\"L\": \"3\""), std::string::npos);

  // The same values again write nothing: a mark added to the file by hand stays.
  const std::string marked = text() + " ";
  // The added space leaves the content the same but would be lost in a rewrite. The stream is a
  // temporary and closes at the end of the statement, before the next write.
  std::ofstream(file, std::ios::binary) << marked;
  write(u"2", u"3", false);
  options.SetValue(u"M", u"S", u"K", u"2");
  EXPECT_EQ(text(), marked);
  options.SetValue(u"M", u"S", u"K", u"4");
  EXPECT_NE(text().find("\"K\": \"4\""), std::string::npos);
}

TEST_F(OptionsTest, DamagedFileIsReportedAndNeverOverwritten) {
  std::string file = (dir_ / "options.json").string();
  std::ofstream(file) << "{ not json";
  auto& options = host::TheClient().Options();
  std::string error;
  EXPECT_FALSE(options.SetBackingFile(file, &error));
  EXPECT_NE(error.find("options.json"), std::string::npos);
  options.SetValue(u"M", u"S", u"K", u"V");  // kept in memory only
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "{ not json");
  EXPECT_EQ(options.Value(u"M", u"S", u"K"), std::u16string(u"V"));
}

TEST_F(OptionsTest, ReaderFailureIsInjected) {
  // Named without arguments, the failure meets a call with whatever arguments it has. The failed
  // call is logged all the same, as the list below shows.
  host::FailOn("IOptionsManager.GetOptionsReader", win::E_OUTOFMEMORY);
  win::ComPtr<hostapi::IOptionsReader> r;
  EXPECT_EQ(Manager()->GetOptionsReader(u"CadBridge", u"x", r.put()), win::E_OUTOFMEMORY);
  EXPECT_FALSE(r);
  EXPECT_EQ(host::CallsTo("IOptionsManager."),
            std::vector<std::string>{"IOptionsManager.GetOptionsReader(\"CadBridge\", \"x\")"});
}

// A failure set for one call line hits only the calls with those arguments.
TEST_F(OptionsTest, FailureForOneCallLine) {
  host::FailOn("IOptionsWriter.ClearSection(\"A\")", win::E_ACCESSDENIED);
  win::ComPtr<hostapi::IOptionsWriter> w;
  ASSERT_EQ(Manager()->GetOptionsWriter(u"M", w.put()), win::S_OK);
  EXPECT_EQ(w->ClearSection(u"A"), win::E_ACCESSDENIED);
  EXPECT_EQ(w->ClearSection(u"B"), win::S_OK);
  EXPECT_EQ(w->WriteString(u"A", u"K", u"V"), win::S_OK);
}

}  // namespace
