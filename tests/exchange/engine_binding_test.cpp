/*
 * Checks how support files are located on disk and how the engine's functions are bound from a
 * library. The search tests point the system folders into a temporary tree and plant files there.
 * The binding tests work on process-wide state, the loaded flag and the bound entries, so each
 * clears the flag before it loads anything. Both halves meet where the real engine is loaded by
 * the path the search returned.
 */
#include <gtest/gtest.h>

#include <vcl/exceptions.h>
#include <vcl/sysutils.h>
#include <win/kernel32.h>
#include <win/shell32.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dwg_engine.h"
#include "rt_client_api.h"
#include "rt_settings.h"

namespace fs = std::filesystem;

namespace {

// The special folders and PATH belong to the whole process, so TearDown puts them back before the
// next test. The settings caches are reset after the folders change, in both directions, so that
// no earlier lookup is reused.
struct SupportFileSearch : ::testing::Test {
  fs::path root;
  std::string name;
  std::string savedPath;
  void SetUp() override {
    rt::BindClientApi();
    root = fs::temp_directory_path() / ("cb_search_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "appdata");
    fs::create_directories(root / "windows" / "Command");
    fs::create_directories(root / "system");
    fs::create_directories(root / "path");
    win::settings::SetSpecialFolder(26, (root / "appdata").string());
    win::settings::SetWindowsDirectory((root / "windows").string());
    win::settings::SetSystemDirectory((root / "system").string());
    rt::ResetSettingsCaches();
    // With the process id in it, the name is unlikely to match a file that really exists in one of
    // the searched folders.
    name = "CBSEARCH" + std::to_string(::getpid()) + ".DAT";
    // Copied into a string because a later setenv may invalidate the pointer getenv returned. An
    // unset PATH is kept as empty text.
    savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    win::settings::SetSpecialFolder(26, "");
    win::settings::SetWindowsDirectory("");
    win::settings::SetSystemDirectory("");
    rt::ResetSettingsCaches();
    fs::remove_all(root);
  }
  static void Touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
};

// The file exists in one place at a time and is removed before the next round, so each hit can
// only come from the place being tried.
TEST_F(SupportFileSearch, FindsTheFileInEachPlace) {
  const fs::path bin = CB_BIN_DIR;
  const fs::path places[] = {
      bin / name,                                        // the host's executable name (and this module's folder)
      bin / "System" / name,                             // the executable's System folder
      root / "appdata" / "Tarvex2004" / name,            // the settings folder
      root / "windows" / name,                           // the Windows folder
      root / "system" / name,                            // the system folder
      root / "windows" / "Command" / name,               // the Windows folder's Command folder
      root / "path" / name,                              // along PATH
  };
  setenv("PATH", (savedPath + ":" + (root / "path").string()).c_str(), 1);
  for (const fs::path& place : places) {
    Touch(place);
    // FindSupportFile replaces its argument with the path it found, so every round starts from a
    // fresh copy of the bare name.
    std::string file = name;
    EXPECT_TRUE(ex::FindSupportFile(file)) << place;
    // The path found may differ from the real one in letter case, so it is resolved before the
    // files are compared.
    EXPECT_TRUE(fs::equivalent(win::ResolvePathCase(file), place)) << file << " for " << place;
    fs::remove(place);
  }
  fs::remove_all(bin / "System" / name);

  // The name as given, with its folder; and a folder that does not exist falls back to the bare name.
  Touch(root / "elsewhere" / name);
  std::string file = (root / "elsewhere" / name).string();
  EXPECT_TRUE(ex::FindSupportFile(file));
  EXPECT_EQ(file, (root / "elsewhere" / name).string());
  Touch(root / "windows" / name);
  file = (root / "missing" / name).string();
  EXPECT_TRUE(ex::FindSupportFile(file));
  EXPECT_TRUE(fs::equivalent(file, root / "windows" / name));

  // The copy in "elsewhere" still exists, but a bare name does not lead there, so the search now
  // fails.
  fs::remove(root / "windows" / name);
  file = name;
  EXPECT_FALSE(ex::FindSupportFile(file));
}

// The whole path is turned to upper case, folder included, not just the file name.
TEST_F(SupportFileSearch, TheExecutablesSystemFolderIsUpperCase) {
  EXPECT_EQ(ex::GetExeSystemFilePath("vrx2.dll"), vcl::AnsiUpperCase(rt::GetSystemFolder() + "vrx2.dll"));
  std::string module = ex::GetModuleFilePath("vrx2.dll");
  EXPECT_EQ(module, vcl::AnsiUpperCase(module));
  EXPECT_NE(module.find("VRX2.DLL"), std::string::npos);
}

// Stands in for every engine function, since binding needs an address for each name but does not
// call it.
int16_t Dummy() { return 0; }

TEST(EngineBinding, AMissingFunctionFailsAtItsNameAndALaterGoodLibraryBinds) {
  rt::BindClientApi();
  // LoadDwgEngine does nothing while the flag is set, so a flag left over from before would hide
  // the failure expected here.
  ex::SetDwgEngineLoaded(false);
  // A library that lacks edaSaveFile.
  std::map<std::string, void*> symbols;
#define ADD_SYMBOL(fn) symbols[#fn] = reinterpret_cast<void*>(&Dummy);
  DWG_ENGINE_FUNCTIONS(ADD_SYMBOL)
#undef ADD_SYMBOL
  symbols.erase("edaSaveFile");
  // Registering the symbols under a module name lets LoadDwgEngine open this library without a
  // file on disk.
  win::HMODULE bad = win::RegisterModule("VRX2BAD.DLL", symbols);
  try {
    ex::LoadDwgEngine("VRX2BAD.DLL");
    FAIL() << "binding should fail";
  } catch (const vcl::EAssertionFailed& e) {
    EXPECT_NE(e.Message.find("edaSaveFile"), std::string::npos) << e.Message;
  }
  EXPECT_FALSE(ex::DwgEngineLoaded());
  EXPECT_THROW(ex::eda::edaError(), vcl::EAssertionFailed);  // nothing reaches an unbound entry
  win::UnregisterModule(bad);

  std::string library = ex::kEngineLibraryName;
  // On success the bare library name has become a full path, which the load below uses.
  ASSERT_TRUE(ex::FindSupportFile(library));
  EXPECT_EQ(library.front(), '/');  // loaded by the full path the search accepted
  ex::LoadDwgEngine(library);
  ASSERT_TRUE(ex::DwgEngineLoaded());
  int16_t out = 0;
  std::string data = ex::kEngineDataName;
  ASSERT_TRUE(ex::FindSupportFile(data));
  EXPECT_EQ(ex::eda::edaInitAd2(data.c_str(), 0, &out), 1);
  ex::eda::edaCloseAd2();
  // A second load while loaded neither loads nor binds again.
  ex::LoadDwgEngine("no such library");
  EXPECT_TRUE(ex::DwgEngineLoaded());
  ex::FreeDwgEngine();
  // The flag is cleared explicitly after the library is freed, so that a later test starts
  // unloaded.
  ex::SetDwgEngineLoaded(false);
}

// A library that cannot be loaded is reported only through the flag. No exception leaves
// LoadDwgEngine, unlike the case where the library loads but lacks a function.
TEST(EngineBinding, ALibraryThatDoesNotLoadLeavesTheEngineUnloaded) {
  ex::SetDwgEngineLoaded(false);
  ex::LoadDwgEngine("/nonexistent/VRX2.DLL");
  EXPECT_FALSE(ex::DwgEngineLoaded());
}

}  // namespace
