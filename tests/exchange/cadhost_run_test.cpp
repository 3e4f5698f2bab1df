/*
 * Runs the cadhost program as a child process and judges it from outside, by its exit code, its
 * output, its call log and the options file it leaves behind. Each test works in a settings folder
 * of its own, so runs share state only within one test. Whatever a run should find there has to be
 * written before the launch, and results on disk are read after the process has ended.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int exitCode;
  std::string output;
};

// The command goes through a shell, so a quoted empty string in args reaches cadhost as an empty
// argument. Standard error is merged into the output, which lets failed expectations print both.
RunResult Cadhost(const std::string& args) {
  std::string cmd = std::string(CB_BIN_DIR) + "/cadhost " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The pipe is read to its end first, so the child cannot stall on a full one. A child ended by a
  // signal yields -1, which never equals the expected 0.
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Process id and test name keep parallel runs apart; the folder is also emptied first in case an
// earlier run left it behind.
struct CadhostRun : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("cb_cadhost_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Settings() const { return "--settings " + dir.string() + " "; }
};

// The settings folder sits one level below dir, so a path that followed the dots upwards would put
// the file in dir, where the last check looks.
TEST_F(CadhostRun, APreferenceLocationOfDotDotKeepsTheOptionsInTheSettingsFolder) {
  fs::path settings = dir / "settings";
  fs::create_directories(settings);
  // REG_SZ "..\0" as the registry file writes it
  std::ofstream(settings / "cadhost-registry.txt")
      << "CADREG 1\nK HKEY_CURRENT_USER\\Software\\Tarvex2004\\Preference Location\nV Application\t1\t2E2E00\n";
  RunResult r = Cadhost("--settings " + settings.string() + " run Setup \"\"");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(fs::exists(settings / "Tarvex2004" / "CadBridgeK4LX.ini"));
  EXPECT_FALSE(fs::exists(dir / "CadBridgeK4LX.ini"));
}

TEST_F(CadhostRun, AnOversizedOptionsFileIsNeitherReadNorOverwritten) {
  fs::create_directories(dir / "Tarvex2004");
  const fs::path ini = dir / "Tarvex2004" / "CadBridgeK4LX.ini";
  // The text grows past 2 MB, twice the limit of 1024 KB. It starts with a valid option, so a run
  // that loaded and saved it would change the bytes compared at the end.
  std::string text = "[ImportOptions]\r\nScale=5\r\n";
  while (text.size() <= 2 * 1024 * 1024) text += "; padding padding padding padding padding padding padding\r\n";
  std::ofstream(ini, std::ios::binary) << text;
  RunResult r = Cadhost(Settings() + "run Setup \"\"");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("is larger than 1024 KB; the default options are used"), std::string::npos) << r.output;
  EXPECT_EQ(ReadAll(ini), text);
}

// The first run creates the options file; the later ones must leave exactly the same bytes.
TEST_F(CadhostRun, SetupInAnyCaseSucceedsAndChangesNothing) {
  RunResult first = Cadhost(Settings() + "run Setup \"\"");
  EXPECT_EQ(first.exitCode, 0) << first.output;
  fs::path ini = dir / "Tarvex2004" / "CadBridgeK4LX.ini";
  std::string before = ReadAll(ini);
  EXPECT_FALSE(before.empty());  // written at unload
  for (const char* name : {"SETUP", "setup"}) {
    RunResult r = Cadhost(Settings() + "run " + name + " \"\"");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(ReadAll(ini), before);
  }
}

TEST_F(CadhostRun, AfterACommandWithoutAViewTheStatusBarGetsThreeEmptyTexts) {
  fs::path log = dir / "calls.log";
  RunResult r = Cadhost(Settings() + "--log " + log.string() + " run Setup \"\"");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::string calls = ReadAll(log);
  size_t a = calls.find("IGUIManager.SetStatusBarState(1, \"\")");
  size_t b = calls.find("IGUIManager.SetStatusBarState(2, \"\")");
  size_t c = calls.find("IGUIManager.SetStatusBarState(3, \"\")");
  ASSERT_NE(a, std::string::npos) << calls;
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

// The status bar calls that follow a known command serve as the sign that something ran, so the
// log must not contain them.
TEST_F(CadhostRun, UnknownCommandsSucceedAndDoNothing) {
  fs::path log = dir / "calls.log";
  RunResult r = Cadhost(Settings() + "--log " + log.string() + " run NoSuchCommand \"\"");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(ReadAll(log).find("SetStatusBarState"), std::string::npos);
}

// The fallback works per key: the unreadable Scale is saved as its default 1, while
// ImportMedium=31 from the same file survives.
TEST_F(CadhostRun, ABadOptionsValueDoesNotStopTheLibrary) {
  fs::create_directories(dir / "Tarvex2004");
  std::ofstream(dir / "Tarvex2004" / "CadBridgeK4LX.ini", std::ios::binary)
      << "[ImportOptions]\r\nScale=not a number\r\nImportMedium=31\r\n";
  RunResult r = Cadhost(Settings() + "run Setup \"\"");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::string saved = ReadAll(dir / "Tarvex2004" / "CadBridgeK4LX.ini");
  EXPECT_NE(saved.find("ImportMedium=31\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Scale=1\r\n"), std::string::npos) << saved;
}

}  // namespace
