// The command-line host run as a separate program against the test plug-in.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct Result {
  int code = -1;
  std::string out, err;
};

class CadhostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("cadhost_test_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "settings");
    bin_ = CB_BIN_DIR;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }
  static std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // cadhost with the test plug-in and a settings folder of its own; stdin is empty.
  Result Cadhost(const std::vector<std::string>& args, bool withPlugin = true) {
    std::string cmd = Quote((bin_ / "cadhost").string());
    if (withPlugin) cmd += " --plugin " + Quote((bin_ / "libFakePlugin.so").string());
    cmd += " --settings " + Quote((dir_ / "settings").string());
    for (auto& a : args) cmd += " " + Quote(a);
    cmd += " </dev/null >" + Quote((dir_ / "out").string()) + " 2>" + Quote((dir_ / "err").string());
    int status = std::system(cmd.c_str());
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(dir_ / "out");
    r.err = Slurp(dir_ / "err");
    return r;
  }

  fs::path dir_;
  fs::path bin_;
};

TEST_F(CadhostTest, RunReportsSuccessAndPassesParameters) {
  Result r = Cadhost({"run", "Succeed"});
  EXPECT_EQ(r.code, 0) << r.err;
  r = Cadhost({"run", "Echo", "FileName=/tmp/a.dwg|Format=DXF"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("echo:FileName=/tmp/a.dwg|Format=DXF"), std::string::npos) << r.err;
  r = Cadhost({"--quiet", "run", "Echo", "X=1"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
}

TEST_F(CadhostTest, FailurePrintsCodeAndErrorInformation) {
  Result r = Cadhost({"run", "Fail"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("0x8000FFFF"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Something broke"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("report line"), std::string::npos) << r.err;

  // An error the plug-in hands over for the host to show does not fail the command.
  r = Cadhost({"run", "Handled"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("reported an error: Dialog error"), std::string::npos) << r.err;
}

TEST_F(CadhostTest, AProjectThatCannotBeReadEndsTheRun) {
  std::ofstream(dir_ / "Bad.PrjSch") << "{\"documents\": 3}";
  Result r = Cadhost({"--project", (dir_ / "Bad.PrjSch").string(), "run", "Succeed"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot open the project"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("not a project description"), std::string::npos) << r.err;
  fs::create_directories(dir_ / "board");
  r = Cadhost({"--project", (dir_ / "board").string(), "run", "Succeed"});
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(CadhostTest, BadUsageExitsTwo) {
  for (auto args : std::vector<std::vector<std::string>>{
           {}, {"run"}, {"frobnicate"}, {"--bogus", "run", "Succeed"}, {"run", "Succeed", "--open"},
           {"--set", "NoDot=1", "run", "Succeed"}, {"--press", "Dialog", "run", "Succeed"}, {"run", "A", "B", "C"}}) {
    Result r = Cadhost(args);
    EXPECT_EQ(r.code, 2) << (args.empty() ? "" : args[0]) << ": " << r.err;
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
  }
}

TEST_F(CadhostTest, MissingPluginFails) {
  Result r = Cadhost({"--plugin", (dir_ / "NoSuch.so").string(), "run", "Succeed"}, false);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("NoSuch.so"), std::string::npos) << r.err;
}

TEST_F(CadhostTest, PluginFindsExportsAndMainWindow) {
  Result r = Cadhost({"run", "Exports"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("missing:0"), std::string::npos) << r.err;
  r = Cadhost({"run", "MainWindow"});
  EXPECT_NE(r.err.find("window:yes"), std::string::npos) << r.err;
}

TEST_F(CadhostTest, LogRecordsThePluginsCalls) {
  fs::path log = dir_ / "calls.log";
  Result r = Cadhost({"--log", log.string(), "--quiet", "run", "Echo", "A=1"});
  EXPECT_EQ(r.code, 0) << r.err;
  std::string text = Slurp(log);
  EXPECT_NE(text.find("IClient.GetGUIManager()\n"), std::string::npos) << text;
  EXPECT_NE(text.find("IGUIManager.SetStatusBarState(1, \"echo:A=1\")\n"), std::string::npos) << text;
}

TEST_F(CadhostTest, ProgressShowsAsPlainLinesOffATerminal) {
  Result r = Cadhost({"run", "Progress"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("Working: 0%\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Working: 50%\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Working: 100%\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("\r"), std::string::npos);
}

TEST_F(CadhostTest, RegistryIsKeptInTheSettingsFolder) {
  Result r = Cadhost({"run", "RegRead"});
  EXPECT_NE(r.err.find("reg:(none)"), std::string::npos) << r.err;
  r = Cadhost({"run", "RegWrite", "kept"});
  EXPECT_EQ(r.code, 0) << r.err;
  r = Cadhost({"run", "RegRead"});
  EXPECT_NE(r.err.find("reg:kept"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "settings" / "cadhost-registry.txt"));
}

TEST_F(CadhostTest, SetValuesHoldForOneRunOnly) {
  fs::path ini = dir_ / "settings" / "Tarvex2004" / "CadBridgeK4LX.ini";
  Result r = Cadhost({"--set", "Export.Version=5", "run", "ReadIni", "Export.Version"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("ini:5"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(ini));  // there was no file before the run

  fs::create_directories(ini.parent_path());
  std::ofstream(ini) << "[Export]\r\nVersion=7\r\n";
  r = Cadhost({"--set", "Export.Version=2", "run", "ReadIni", "Export.Version"});
  EXPECT_NE(r.err.find("ini:2"), std::string::npos) << r.err;
  EXPECT_EQ(Slurp(ini), "[Export]\r\nVersion=7\r\n");
  EXPECT_FALSE(fs::exists(ini.string() + ".cadhost-saved"));

  // A run that ended before putting the file back is mended by the next one.
  std::ofstream(ini) << "[Export]\r\nVersion=3\r\n";
  std::ofstream(ini.string() + ".cadhost-saved") << "[Export]\r\nVersion=7\r\n";
  r = Cadhost({"run", "ReadIni", "Export.Version"});
  EXPECT_NE(r.err.find("ini:7"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(ini.string() + ".cadhost-saved"));
}

}  // namespace
