/*
 * Checks how the settings, help and language locations are worked out from the registry, the
 * application data folder and the program's own folder, and how message boxes behave in and out of
 * test mode. The fixture gives each of its tests an empty data folder and an empty registry.
 * Looked-up locations are cached, so a test that changes the registry after a lookup must reset
 * the caches before it asks again.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vcl/sysutils.h>
#include <win/windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "child_process.h"
#include "rt_settings.h"

namespace fs = std::filesystem;

namespace {

struct Settings : ::testing::Test {
  fs::path appData;
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folders.
    appData = fs::temp_directory_path() / ("cb_settings_" + std::to_string(::getpid()));
    fs::remove_all(appData);
    fs::create_directories(appData);
    // The settings folder is built on special folder 26. The caches are reset last, once the
    // folder and the registry are in their new state.
    win::settings::SetSpecialFolder(26, appData.string());
    win::registry::Reset();
    rt::ResetSettingsCaches();
  }
  void TearDown() override {
    win::settings::SetSpecialFolder(26, "");
    win::registry::Reset();
    rt::ResetSettingsCaches();
    fs::remove_all(appData);
  }
};

TEST_F(Settings, DefaultLocations) {
  EXPECT_EQ(rt::GetApplicationPreferenceLocation(), std::string(1, vcl::PathDelim) + "Tarvex2004");
  EXPECT_EQ(rt::GetSettingsRegistryKey(), "Software\\Tarvex2004\\Ormvale");
  EXPECT_EQ(rt::GetSettingsFolder(), appData.string() + "/Tarvex2004");
  // SetUp made only the parent, so the lookup itself creates this folder.
  EXPECT_TRUE(fs::is_directory(appData / "Tarvex2004"));
  std::string exe = rt::GetExeFolder();
  // Equal to its own upper-case form, so the program folder is returned in capitals.
  EXPECT_EQ(exe, vcl::AnsiUpperCase(exe));
  EXPECT_EQ(exe.back(), vcl::PathDelim);
  EXPECT_EQ(rt::GetSystemFolder(), exe + "System/");
  EXPECT_EQ(rt::GetLanguageHelpFolder(), rt::GetSystemFolder() + "Help/");
}

void SetApplicationLocation(const std::string& value) {
  win::HKEY key = nullptr;
  // A fatal assertion leaves only this helper, not the test that called it, and works only in a
  // function returning void.
  ASSERT_EQ(win::RegCreateKeyExA(win::HKEY_CURRENT_USER, "Software\\Tarvex2004\\Preference Location", 0, nullptr, 0,
                                 win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            win::ERROR_SUCCESS);
  // The size of a REG_SZ value includes the terminating null, hence the added 1.
  win::RegSetValueExA(key, "Application", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(value.c_str()),
                      win::DWORD(value.size() + 1));
  win::RegCloseKey(key);
}

TEST_F(Settings, TheRegistryNamesTheLocation) {
  SetApplicationLocation("Profile2");
  // The stored value has no delimiter; the lookup puts one in front.
  EXPECT_EQ(rt::GetApplicationPreferenceLocation(), "/Profile2");
  EXPECT_EQ(rt::GetSettingsRegistryKey(), "Software\\Profile2\\Ormvale");
  EXPECT_EQ(rt::GetSettingsFolder(), appData.string() + "/Profile2");
}

TEST_F(Settings, ALocationLeadingOutOfTheSettingsFolderIsNotTaken) {
  // Parent folders, with either slash, as well as empty and single-dot parts are refused, and the
  // default is used instead.
  for (const char* bad : {"..", "../../etc", "Profile\\..\\..", "a//b", "./x"}) {
    SetApplicationLocation(bad);
    // Without this, later passes would get the answer cached by the first one.
    rt::ResetSettingsCaches();
    EXPECT_EQ(rt::GetApplicationPreferenceLocation(), "/Tarvex2004") << bad;
    EXPECT_EQ(rt::GetSettingsFolder(), appData.string() + "/Tarvex2004") << bad;
  }
  EXPECT_FALSE(fs::exists(appData.parent_path() / "Ormvale"));
}

TEST_F(Settings, LocateHelpFileKeepsPathsWithAFolder) {
  std::string path;
  rt::LocateHelpFile("/docs/Manual.pdf", path);
  EXPECT_EQ(path, "/docs/Manual.pdf");
  rt::LocateHelpFile("Manual.pdf", path);
  EXPECT_EQ(path, rt::GetHelpFolder() + "Manual.pdf");
}

TEST_F(Settings, TestModeNeedsFullAccess) {
  EXPECT_FALSE(rt::IsTestMode());
  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKeyExA(win::HKEY_LOCAL_MACHINE, "Software\\Tarvex\\TestMode", 0, nullptr, 0,
                                 win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            win::ERROR_SUCCESS);
  win::RegCloseKey(key);
  EXPECT_TRUE(rt::IsTestMode());
  // The key still exists but grants only reading, which turns test mode off again. The answer
  // changes with no cache reset, so it is worked out at each call.
  win::registry::SetKeyAccess(win::HKEY_LOCAL_MACHINE, "Software\\Tarvex\\TestMode", win::KEY_READ);
  EXPECT_FALSE(rt::IsTestMode());
}

TEST_F(Settings, MessageBoxInTestModePrintsOneLineAndEndsTheProcess) {
  testing_child::EnterTestMode();
  // The dialog ends its process with code 1, so it must run in a child or it would take the test
  // program with it.
  auto child = testing_child::RunInChild([] { rt::ShowErrorDialog("Something failed"); });
  ASSERT_TRUE(child.exited);
  EXPECT_EQ(child.code, 1);
  EXPECT_EQ(child.out, "ShowDialogWithCaption withError Something failed\n");
}

TEST_F(Settings, MessageBoxesGoThroughTheDialogLayer) {
  std::string seen;
  rt::SetMessageDialogProc([&](const std::string& caption, const std::string& message, rt::TMsgDlgType type,
                               rt::TMsgDlgButtons buttons) {
    // The button set must be exactly OK; the type is written as its number, 2 for information.
    seen = caption + "|" + message + "|" + std::to_string(type) + "|" + (buttons == rt::TMsgDlgButtons{rt::mbOK} ? "OK" : "?");
    return rt::mrOk;
  });
  rt::ShowInformationDialog("Import Finished");
  EXPECT_EQ(seen, "Information|Import Finished|2|OK");
  // The procedure captures a local string by reference, so it is removed before the test returns.
  rt::SetMessageDialogProc(nullptr);
}

TEST_F(Settings, LanguageMappings) {
  // The resources folder is beside the test program (the host executable here).
  fs::path dir = fs::path(CB_BIN_DIR) / "System" / "Resources";
  fs::create_directories(dir);
  // The first line has another key and must be passed over. The temporary stream closes at the end
  // of this statement, so the text is on disk before the lookup.
  std::ofstream(dir / "LanguageMappings.dat") << "x=9\n" << rt::GetSystemLcid() << "=9\n";
  EXPECT_EQ(rt::GetResourceLanguageId(), 9u);
  // The mask keeps the low ten bits, the primary language: 0x0409 becomes 0x0009.
  EXPECT_EQ(rt::GetPrimaryLanguageLcid(), rt::GetSystemLcid() & ~0xFC00u);
  // This folder is outside the one the fixture deletes, so the file would stay and affect later
  // runs.
  fs::remove(dir / "LanguageMappings.dat");
}

// A value that is too long is not cut but given as empty, so callers can't tell it from a missing
// variable.
TEST(EnvironmentString, LongValuesGiveEmptyText) {
  setenv("CB_SHORT", "abc", 1);
  setenv("CB_LONG", std::string(300, 'x').c_str(), 1);
  EXPECT_EQ(rt::GetEnvironmentString("CB_SHORT"), "abc");
  EXPECT_EQ(rt::GetEnvironmentString("CB_LONG"), "");
  EXPECT_EQ(rt::GetEnvironmentString("CB_MISSING_VAR"), "");
}

}  // namespace
