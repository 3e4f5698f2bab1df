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

// What one run left behind. The code starts at -1, outside the 0 to 255 that a process can exit
// with, so a run without a normal exit matches no expected code.
struct Result {
  int code = -1;
  std::string out, err;
};

class CadhostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Ids are reused, so a leftover folder of the same name is removed before the new one is made.
    dir_ = fs::temp_directory_path() / ("cadhost_test_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "settings");
    bin_ = CB_BIN_DIR;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Wraps a string in single quotes, where the shell treats no character as special but the quote
  // itself. A quote therefore closes the string, is added escaped, and opens it again: it's
  // becomes 'it'\''s'. Without this the | in a parameter string would start a pipe.
  static std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }
  // Reads a whole file. A file that cannot be opened gives an empty string and no error, so a test
  // that expects text to be absent or empty also passes when there is no file.
  static std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // cadhost with the test plug-in and a settings folder of its own; stdin is empty.
  Result Cadhost(const std::vector<std::string>& args, bool withPlugin = true) {
    // The plug-in and settings options come first and the caller's arguments last, so those may
    // begin with options of their own, such as --open, before the command.
    std::string cmd = Quote((bin_ / "cadhost").string());
    if (withPlugin) cmd += " --plugin " + Quote((bin_ / "libFakePlugin.so").string());
    cmd += " --settings " + Quote((dir_ / "settings").string());
    for (auto& a : args) cmd += " " + Quote(a);
    // Both files are truncated by the redirection on each run, so a second call in the same test
    // does not see the text of the first.
    cmd += " </dev/null >" + Quote((dir_ / "out").string()) + " 2>" + Quote((dir_ / "err").string());
    int status = std::system(cmd.c_str());
    Result r;
    // system() returns a wait status and not the exit code; on Linux an exit with 2 arrives as
    // 512. The macros take it apart.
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
  // The same process as above, whose echo now has to stay off stderr altogether.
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
  // The file is valid JSON, but its documents entry is a number where a list belongs, so the run
  // must stop before the process is launched. The stream is a temporary and closes at the end of
  // the statement, which puts the text on disk before the host starts.
  std::ofstream(dir_ / "Bad.PrjSch") << "{\"documents\": 3}";
  Result r = Cadhost({"--project", (dir_ / "Bad.PrjSch").string(), "run", "Succeed"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot open the project"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("not a project description"), std::string::npos) << r.err;
  // A folder serves as a project too, even one with nothing in it.
  fs::create_directories(dir_ / "board");
  r = Cadhost({"--project", (dir_ / "board").string(), "run", "Succeed"});
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(CadhostTest, InfoAndRenderOpenTheirOpenDocumentsFirst) {
  const std::string sheet = (fs::path(CB_SOURCE_DIR) / "tests/data/sch/sample.SchDoc").string();
  // JSON cut off inside its objects list, so the file exists and can be read but not parsed.
  std::ofstream(dir_ / "Damaged.SchDoc") << "{\"format\": \"cadhost-schematic\", \"objects\": [";
  const std::string damaged = (dir_ / "Damaged.SchDoc").string();
  for (std::vector<std::string> args : {std::vector<std::string>{"info", sheet},
                                        std::vector<std::string>{"render", sheet, (dir_ / "p.png").string()}}) {
    // Puts the option ahead of the command, giving --open, the damaged file, info, the sheet. The
    // command is then args[2], which labels a failure below.
    args.insert(args.begin(), {"--open", damaged});
    Result r = Cadhost(args);
    EXPECT_EQ(r.code, 1) << args[2];
    EXPECT_NE(r.err.find("cannot open " + damaged), std::string::npos) << r.err;
  }
  // The sheet itself is sound, so a picture here would mean that render went on after the failed
  // --open.
  EXPECT_FALSE(fs::exists(dir_ / "p.png"));
}

// Exit code 2 stands for a command line that cannot be accepted, while 1 is for a run that started
// and failed. The rows include an empty line, a command without its argument, one with too many,
// and unknown words.
TEST_F(CadhostTest, BadUsageExitsTwo) {
  for (auto args : std::vector<std::vector<std::string>>{
           {}, {"run"}, {"frobnicate"}, {"--bogus", "run", "Succeed"}, {"run", "Succeed", "--open"},
           {"--set", "NoDot=1", "run", "Succeed"}, {"--press", "Dialog", "run", "Succeed"}, {"run", "A", "B", "C"},
           {"--look", "3", "run", "Succeed"}, {"--look", "one", "run", "Succeed"}}) {
    Result r = Cadhost(args);
    // The first row is empty, so args[0] may not be read for it.
    EXPECT_EQ(r.code, 2) << (args.empty() ? "" : args[0]) << ": " << r.err;
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
  }
}

// 0xff occurs nowhere in UTF-8; 0xe9 and 0xc3 each announce further bytes, but a dot follows. The
// rows put the bad name in three places: a file to read, a file to write and the value of an
// option.
TEST_F(CadhostTest, AFileNameThatIsNotUtf8IsRefusedBeforeAnythingOpens) {
  for (auto args : std::vector<std::vector<std::string>>{{"info", "bad\xe9.SchDoc"},
                                                          {"import", "a.dxf", (dir_ / "bad\xff.SchDoc").string()},
                                                          {"--open", "x\xc3.SchDoc", "run", "Succeed"}}) {
    Result r = Cadhost(args);
    EXPECT_EQ(r.code, 2) << args[1];
    EXPECT_NE(r.err.find("is not valid UTF-8 and cannot be carried"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir_ / "bad\xff.SchDoc"));
}

TEST_F(CadhostTest, MissingPluginFails) {
  // With false the helper leaves out its own --plugin, so the missing library is the one named.
  // The command line is well formed, hence code 1 and not 2.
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
  // The log is separate from the terminal output: the echo is recorded here although --quiet was
  // given.
  EXPECT_NE(text.find("IGUIManager.SetStatusBarState(1, \"echo:A=1\")\n"), std::string::npos) << text;
}

// stderr goes to a file in these runs. Each step must then be a line of its own, with no carriage
// return to redraw over the last one.
TEST_F(CadhostTest, ProgressShowsAsPlainLinesOffATerminal) {
  Result r = Cadhost({"run", "Progress"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("Working: 0%\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Working: 50%\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Working: 100%\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("\r"), std::string::npos);
}

TEST_F(CadhostTest, RegistryIsKeptInTheSettingsFolder) {
  // Each call is a new process with the same settings folder, so the value written by the second
  // run can reach the third through the disk alone.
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
  Result r = Cadhost({"--set", "ExportOptions.AcadVersion=5", "run", "ReadIni", "ExportOptions.AcadVersion"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("ini:5"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(ini));  // there was no file before the run

  fs::create_directories(ini.parent_path());
  std::ofstream(ini) << "[ExportOptions]\r\nAcadVersion=7\r\n";
  // Section and key are given in lower case here and still override the entry in the file.
  r = Cadhost({"--set", "exportoptions.acadversion=2", "run", "ReadIni", "ExportOptions.AcadVersion"});
  EXPECT_NE(r.err.find("ini:2"), std::string::npos) << r.err;
  // Compared byte for byte, CRLF line ends included, so even rewriting the file with the same
  // values in another form would fail.
  EXPECT_EQ(Slurp(ini), "[ExportOptions]\r\nAcadVersion=7\r\n");
  r = Cadhost({"run", "ReadIni", "ExportOptions.AcadVersion"});
  EXPECT_NE(r.err.find("ini:7"), std::string::npos) << r.err;
  // Counts the entries of the folder. The one left is the ini file itself, so the run leaves no
  // temporary or backup copy beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(ini.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(CadhostTest, SetRefusesKeysAndValuesTheOptionsFileCannotHold) {
  // Each row holds the setting to try, the text that must name the mistake, and the text that must
  // tell what is accepted instead. A misspelt key is answered with a key that exists.
  const struct {
    std::string set, named, allowed;
  } cases[] = {
      {"ImportOptions.Scael=2", "no key Scael in section ImportOptions", "ImportOptions.Scale"},
      {"Import.Scale=2", "no section Import", "ExportOptions.AcadVersion"},
      {"ImportOptions.Scale=-1", "ImportOptions.Scale=-1", "a positive number"},
      {"ImportOptions.Scale=0", "ImportOptions.Scale=0", "a positive number"},
      {"ImportOptions.Scale=abc", "ImportOptions.Scale=abc", "a positive number"},
      {"ImportOptions.Scale=inf", "ImportOptions.Scale=inf", "a positive number"},
      {"ExportOptions.AcadVersion=99", "ExportOptions.AcadVersion=99", "an integer from 0 to 7"},
      {"ExportOptions.AcadVersion=-1", "ExportOptions.AcadVersion=-1", "an integer from 0 to 7"},
      {"ImportOptions.ExplodeBlocks=yes", "ImportOptions.ExplodeBlocks=yes", "1 or 0"},
  };
  for (const auto& c : cases) {
    Result r = Cadhost({"--set", c.set, "run", "Succeed"});
    EXPECT_EQ(r.code, 2) << c.set;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.allowed), std::string::npos) << r.err;
    // The command line is well formed and just its value is refused, so the code is 2 as for bad
    // usage but the usage text stays away.
    EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir_ / "settings" / "Tarvex2004"));  // nothing was written

  Result help = Cadhost({"--help"});
  EXPECT_EQ(help.code, 0);
  // The line end in each pattern pins the whole value: AcadVersion=6 would otherwise also match
  // 60.
  for (const char* line : {"ExportOptions.AcadVersion=6\n", "ExportOptions.Format=0\n", "ImportOptions.Scale=1\n",
                           "ImportOptions.ExplodeBlocks=1\n", "ExportOptions.WidthLarge=0.04\n"})
    EXPECT_NE(help.out.find(line), std::string::npos) << line << help.out;
}

TEST_F(CadhostTest, ASettingsFolderThatCannotBeMadeStopsTheRun) {
  // A plain file stands where the parent folder would have to be, so making the folder fails
  // whatever rights the user has. The command is built by hand because Cadhost() passes the
  // settings folder that SetUp made.
  std::ofstream(dir_ / "a-file") << "x";
  std::string cmd = "'" + (bin_ / "cadhost").string() + "' --plugin '" + (bin_ / "libFakePlugin.so").string() +
                    "' --settings '" + (dir_ / "a-file" / "settings").string() + "' --set ImportOptions.Scale=2 run Succeed " +
                    "2>'" + (dir_ / "err").string() + "'";
  int status = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
  EXPECT_NE(Slurp(dir_ / "err").find("cannot make the settings folder"), std::string::npos) << Slurp(dir_ / "err");
}

}  // namespace
