/*
 * Checks how the runtime's wrappers behave when the host executable exports few or none of the
 * functions they call. A small module is registered in process as the executable, the binding is
 * reset and made again, and the wrappers are then called. The order matters: a binding keeps what
 * it found until it is reset.
 */
#include <gtest/gtest.h>

#include <win/kernel32.h>

#include <cstring>

#include "rt_client_api.h"
#include "rt_server_implementation.h"
#include "rt_units.h"

namespace {

// A host that exports only a few functions, registered in process as the executable.
bool gExistSpecific(const char* name) { return std::strcmp(name, "/present") == 0; }
// Copies the part after the last slash, or the whole path if there is none, cut to fit the buffer
// with its end mark.
void gExtractWhole(const char* path, char* buffer, int32_t size) {
  const char* slash = std::strrchr(path, '/');
  std::snprintf(buffer, size_t(size), "%s", slash ? slash + 1 : path);
}

struct HostModule : ::testing::Test {
  win::HMODULE module = nullptr;
  void Register(std::map<std::string, void*> symbols) {
    module = win::RegisterModule("partialhost.exe", std::move(symbols));
    win::SetExecutableModule(module);
    // Drops the table bound to an earlier module, so the next bind looks at this one.
    rt::ResetClientApiBinding();
  }
  void TearDown() override {
    // The executable setting is cleared before its module goes, so it does not refer to an
    // unregistered module.
    win::SetExecutableModule(nullptr);
    if (module) win::UnregisterModule(module);
    rt::ResetClientApiBinding();
  }
};

// Most defaults are false, zero or empty, but the external browser setting defaults to true.
TEST_F(HostModule, MissingExportsGiveTheFixedDefaults) {
  Register({});
  rt::BindClientApi();
  rt::BindVfsApi();
  EXPECT_FALSE(rt::GetPrefUseLuna());
  EXPECT_FALSE(rt::GetPrefHideFloatingPanels());
  EXPECT_FALSE(rt::GetIntegratedHelpSystem());
  EXPECT_FALSE(rt::GetUseSystemLocaleLanguage());
  EXPECT_FALSE(rt::GetUseLocalizedDialogs());
  EXPECT_FALSE(rt::ExistSpecific("/present"));
  EXPECT_TRUE(rt::GetUseExternalWebBrowser());
  EXPECT_EQ(rt::ExtractWholeFileNameFromPath("/a/b.dwg"), "");
  EXPECT_EQ(rt::ConvertFileNameToExeFileName("b.dwg"), "");
  EXPECT_EQ(rt::ClientUpdateFont(nullptr), 0);
  EXPECT_FALSE(rt::VFS_FileExists("/present"));
  // The missing function leaves the caller's string as it was instead of emptying it.
  std::string kept = "previous";
  rt::VFS_ExtractFileName("/a/b.dwg", kept);
  EXPECT_EQ(kept, "previous");
  hostapi::IClient* client = nullptr;
  rt::GetClientInterface(&client);
  EXPECT_EQ(client, nullptr);
  rt::ClientSetErrorInfo(u"m", u"r", nullptr);  // nothing to call, nothing happens
}

TEST_F(HostModule, PresentExportsAreCalledAndBindingHappensOnce) {
  Register({{"ClientAPI_ExistSpecific", reinterpret_cast<void*>(&gExistSpecific)},
            {"ClientAPI_ExtractWholeFileNameFromPath", reinterpret_cast<void*>(&gExtractWhole)},
            {"VFSAPI_VFS_ExtractFileName", reinterpret_cast<void*>(&gExtractWhole)}});
  rt::BindClientApi();
  rt::BindVfsApi();
  EXPECT_TRUE(rt::ExistSpecific("/present"));
  EXPECT_FALSE(rt::ExistSpecific("/absent"));
  EXPECT_EQ(rt::ExtractWholeFileNameFromPath("/a/b.dwg"), "b.dwg");
  std::string name = "previous";
  rt::VFS_ExtractFileName("/x/y.txt", name);
  EXPECT_EQ(name, "y.txt");
  // A second binding looks nothing up again: a changed host does not change the table.
  win::RegisterModule("partialhost.exe", {});
  rt::BindClientApi();
  EXPECT_TRUE(rt::ExistSpecific("/present"));
}

}  // namespace
