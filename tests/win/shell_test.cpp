/*
 * Tests shell folders, program launches, DDE conversations and file version data, where the
 * outside world is replaced by settings and a call log. A test sets an answer through settings,
 * makes the Windows call, then checks the result, and for launches and DDE also the arguments the
 * log recorded as text. Settings are shared by the process, so the fixture resets them around each
 * test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "win/windows.h"
#include "win_test_support.h"

using namespace win;

namespace {

class Shell : public ::testing::Test {
 protected:
  void SetUp() override { settings::Reset(); }
  void TearDown() override { settings::Reset(); }
};

TEST_F(Shell, ApplicationDataFollowsXdgConfigHome) {
  wintest::TempDir dir;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // The text is copied because the setenv below may invalidate the pointer from getenv. An unset
  // variable is later unset again, not left empty.
  std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  char path[MAX_PATH];
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, FALSE));
  EXPECT_EQ(std::string(path), dir / "config");
  EXPECT_TRUE(std::filesystem::is_directory(path));  // every account has it
  if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");

  settings::SetSpecialFolder(CSIDL_APPDATA, dir / "roaming");
  // A folder set by hand is not created by asking for it. The older call fails and empties the
  // path, the newer one answers S_FALSE; the create flag then makes the folder.
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, FALSE));  // set, but missing
  EXPECT_STREQ(path, "");
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_FALSE);
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));
  EXPECT_EQ(std::string(path), dir / "roaming");
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_EQ(SHGetFolderPathA(nullptr, 0x7F, nullptr, 0, path), E_INVALIDARG);
}

TEST_F(Shell, CallsAreRecordedAndAnswered) {
  // Values above 32 mean success for ShellExecuteA, so the recorded launch looks like one that
  // worked.
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", "manual.pdf", nullptr, nullptr, 1)), 42);
  settings::SetWinExecResult(2);
  EXPECT_EQ(WinExec("\"C:\\Reader\\AcroRd32.exe\" \"x.pdf\"", 1), 2u);
  EXPECT_TRUE(WinHelpA(nullptr, "CadBridge.hlp", HELP_CONTEXT, 12));
  auto calls = calllog::Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].function, "ShellExecuteA");
  EXPECT_EQ(calls[0].args[1], "open");
  // Arguments are logged by position as text, with null pointers as "(null)" and numbers in
  // decimal.
  EXPECT_EQ(calls[0].args[3], "(null)");
  EXPECT_EQ(calls[1].args, (std::vector<std::string>{"\"C:\\Reader\\AcroRd32.exe\" \"x.pdf\"", "1"}));
  EXPECT_EQ(calls[2].args[3], "12");
}

TEST_F(Shell, DdeExecuteConversation) {
  DWORD inst = 0;
  ASSERT_EQ(DdeInitializeA(&inst, nullptr, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
  HSZ service = DdeCreateStringHandleA(inst, "acroview", CP_WINANSI);
  HSZ topic = DdeCreateStringHandleA(inst, "control", CP_WINANSI);
  CONVCONTEXT cc{};
  cc.cb = sizeof cc;
  cc.iCodePage = CP_WINANSI;
  HCONV conv = DdeConnect(inst, service, topic, &cc);
  ASSERT_NE(conv, nullptr);
  char cmd[] = "[DocGoTo(NULL, 11)]";
  // The length leaves out the terminating zero, and the log still shows the complete command.
  EXPECT_NE(DdeClientTransaction(reinterpret_cast<BYTE*>(cmd), DWORD(std::strlen(cmd)), conv, nullptr, 1, XTYP_EXECUTE,
                                 TIMEOUT_ASYNC, nullptr),
            nullptr);
  EXPECT_TRUE(DdeDisconnect(conv));
  EXPECT_TRUE(DdeFreeStringHandle(inst, service));
  EXPECT_TRUE(DdeFreeStringHandle(inst, topic));
  EXPECT_TRUE(DdeUninitialize(inst));
  auto connects = calllog::CallsOf("DdeConnect");
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].args[1], "acroview");
  EXPECT_EQ(connects[0].args[2], "control");
  // These are the two fields filled in above: the structure's size of 36 bytes and the code page,
  // 1004 for CP_WINANSI.
  EXPECT_EQ(connects[0].args[3], "36");
  EXPECT_EQ(connects[0].args[4], "1004");
  auto tx = calllog::CallsOf("DdeClientTransaction");
  ASSERT_EQ(tx.size(), 1u);
  EXPECT_EQ(tx[0].args[0], "[DocGoTo(NULL, 11)]");
  EXPECT_EQ(tx[0].args[5], std::to_string(XTYP_EXECUTE));

  settings::SetDdeServerAvailable(false);
  ASSERT_EQ(DdeInitializeA(&inst, nullptr, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
  EXPECT_EQ(DdeConnect(inst, service, topic, &cc), nullptr);
  // DDE keeps its last error per instance, so it is asked for before the instance is ended.
  EXPECT_EQ(DdeGetLastError(inst), DMLERR_NO_CONV_ESTABLISHED);
  DdeUninitialize(inst);
}

TEST_F(Shell, FileVersions) {
  wintest::TempDir dir;
  wintest::WriteAll(dir / "AcroRd32.exe", "x");
  DWORD handle = 1;
  // The file exists but has no version data, which gives a different error from a missing file.
  EXPECT_EQ(GetFileVersionInfoSizeA((dir / "AcroRd32.exe").c_str(), &handle), 0u);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
  EXPECT_EQ(GetFileVersionInfoSizeA((dir / "missing.exe").c_str(), &handle), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  settings::SetFileVersion(dir / "AcroRd32.exe", 5, 1, 2, 3);
  DWORD size = GetFileVersionInfoSizeA((dir / "ACRORD32.EXE").c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoA((dir / "AcroRd32.exe").c_str(), handle, size, block.data()));
  void* p = nullptr;
  UINT len = 0;
  // The query returns a pointer into the block, so the block must outlive it.
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &p, &len));
  ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  auto* info = static_cast<VS_FIXEDFILEINFO*>(p);
  EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
  // Each field packs two parts of 16 bits: 5.1 is 0x00050001 and 2.3 is 0x00020003.
  EXPECT_EQ(info->dwFileVersionMS >> 16, 5u);
  EXPECT_EQ(info->dwFileVersionLS, (2u << 16) | 3u);
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\FileVersion", &p, &len));
  EXPECT_STREQ(static_cast<const char*>(p), "5.1.2.3");
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\VarFileInfo\\Nothing", &p, &len));
}

}  // namespace
