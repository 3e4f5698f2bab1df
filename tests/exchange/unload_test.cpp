// The plug-in's units shut down once, in order, whether the host frees the library or simply exits.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs a small host program once for each way of ending. It needs a process of its own, because
// its exit code, its error output and the file left after its end are what is checked.
TEST(PluginUnload, AHostThatExitsOrFreesTheLibraryEndsCleanlyWithTheOptionsSaved) {
  const fs::path bin = CB_BIN_DIR;
  if (!fs::exists(bin / "CadBridge.so")) GTEST_SKIP() << "CadBridge.so is not built";
  for (const char* how : {"exit", "free"}) {
    const fs::path dir = fs::temp_directory_path() / ("cb_unload_" + std::to_string(::getpid()) + "_" + how);
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Passes the settings folder, the library and the way of ending, and sends the error output to
    // a file. The paths are quoted for the shell, so spaces in them do no harm.
    const std::string cmd = "'" + (bin / "exit_host").string() + "' '" + dir.string() + "' '" +
                            (bin / "CadBridge.so").string() + "' " + how + " 2>'" + (dir / "err").string() + "'";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << how << ": status " << status;
    std::ifstream err(dir / "err");
    std::stringstream errText;
    errText << err.rdbuf();
    // Even one line of warning fails the test.
    EXPECT_EQ(errText.str(), "") << how;
    // the options unit's shut-down wrote every key
    std::ifstream ini(dir / "Tarvex2004" / "CadBridgeK4LX.ini", std::ios::binary);
    std::stringstream text;
    text << ini.rdbuf();
    // IgnoreSolid and ExplodeBlocks are the last keys of their sections, so a file cut short would
    // be noticed. A missing file reads as empty text and fails as well.
    for (const char* key : {"[ExportOptions]\r\nAcadVersion=6\r\n", "IgnoreSolid=1\r\n", "[ImportOptions]\r\n",
                            "ExplodeBlocks=1\r\n"})
      EXPECT_NE(text.str().find(key), std::string::npos) << how << ": " << key << "\n" << text.str();
    fs::remove_all(dir);
  }
}

}  // namespace
