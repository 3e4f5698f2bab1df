/*
 * Looks up the host's exported functions by name, as a plug-in would, and checks that they work on
 * the same state the host's own C++ functions see. Bind turns a name into a typed function
 * pointer; a test calls it and then compares the result with calls such as PrefBool,
 * CurrentErrorInfo or CallsTo. That state belongs to the whole process, so the fixture resets it
 * around each test. Text comes back in a buffer the caller supplies together with its size.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "host/client.h"
#include "host/record.h"
#include "hostapi/hostapi.h"
#include "win/kernel32.h"

namespace fs = std::filesystem;

namespace {

class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override { host::ResetHost(); }
  void TearDown() override { host::ResetHost(); }

  template <class F>
  static F Bind(const char* name) {
    // A null module name means the running executable, so the functions must be exported from the
    // test program itself. F has to be the type that belongs to the name: the cast checks nothing,
    // and a missing name gives a null pointer.
    return reinterpret_cast<F>(win::GetProcAddress(win::GetModuleHandleA(nullptr), name));
  }

  // The process id keeps parallel runs apart. The folder is not removed by the fixture, so a test
  // that asks for it deletes it at its end.
  fs::path Temp() {
    fs::path dir = fs::temp_directory_path() / ("host_exports_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
  }
};

TEST_F(ExportsTest, EveryNameIsBoundFromTheExecutable) {
  std::set<std::string> names;
  win::HMODULE exe = win::GetModuleHandleA(nullptr);
  // The 10 and the 7 below are the lengths of the two prefixes. Putting all names in one set lets
  // the size check catch a name listed twice, within a table or across both.
  for (const char* n : hostapi::kClientApiNames) {
    EXPECT_EQ(std::strncmp(n, "ClientAPI_", 10), 0) << n;
    EXPECT_NE(win::GetProcAddress(exe, n), nullptr) << n;
    names.insert(n);
  }
  for (const char* n : hostapi::kVfsApiNames) {
    EXPECT_EQ(std::strncmp(n, "VFSAPI_", 7), 0) << n;
    EXPECT_NE(win::GetProcAddress(exe, n), nullptr) << n;
    names.insert(n);
  }
  EXPECT_EQ(names.size(), 214u);  // 135 + 79, no name twice
  // Shows that a lookup can fail, without which the non-null checks above would prove little.
  EXPECT_EQ(win::GetProcAddress(exe, "ClientAPI_NoSuchExport"), nullptr);
}

TEST_F(ExportsTest, ClientInterfaceIsTheHostClient) {
  auto get = Bind<hostapi::ClientAPI_GetClientInterface_t>("ClientAPI_GetClientInterface");
  ASSERT_NE(get, nullptr);
  hostapi::IClient* client = nullptr;
  get(&client);
  ASSERT_EQ(client, static_cast<hostapi::IClient*>(&host::TheClient()));
  win::ComPtr<hostapi::IProcessLauncher> launcher;
  EXPECT_EQ(client->QueryInterface(win::IID_of<hostapi::IProcessLauncher>, launcher.put_void()), win::S_OK);
  EXPECT_TRUE(launcher);
  // The export hands out a raw pointer with a reference that the caller owns, so it is given back
  // by hand; the launcher's ComPtr does that by itself.
  client->Release();
  EXPECT_EQ(host::CallsTo("ClientAPI_GetClientInterface").size(), 1u);
}

TEST_F(ExportsTest, PreferencesKeepWhatIsSet) {
  auto getLuna = Bind<hostapi::ClientAPI_GetPrefUseLuna_t>("ClientAPI_GetPrefUseLuna");
  auto setLuna = Bind<hostapi::ClientAPI_SetPrefUseLuna_t>("ClientAPI_SetPrefUseLuna");
  auto getDelay = Bind<hostapi::ClientAPI_GetPrefPopupDelay_t>("ClientAPI_GetPrefPopupDelay");
  auto setDelay = Bind<hostapi::ClientAPI_SetPrefPopupDelay_t>("ClientAPI_SetPrefPopupDelay");
  auto getBrowser = Bind<hostapi::ClientAPI_GetUseExternalWebBrowser_t>("ClientAPI_GetUseExternalWebBrowser");
  EXPECT_FALSE(getLuna());
  setLuna(true);
  EXPECT_TRUE(getLuna());
  // The host keeps the preference under the export's name without ClientAPI_Get. It is tested in
  // both directions: set through the export and read by the host here, and the reverse for the
  // browser setting.
  EXPECT_TRUE(host::PrefBool("PrefUseLuna"));
  setDelay(750);
  EXPECT_EQ(getDelay(), 750);
  host::SetPrefBool("UseExternalWebBrowser", true);
  EXPECT_TRUE(getBrowser());
  EXPECT_EQ(host::CallsTo("ClientAPI_SetPrefUseLuna"), std::vector<std::string>{"ClientAPI_SetPrefUseLuna(true)"});
}

TEST_F(ExportsTest, FileTestsAndNames) {
  auto exist = Bind<hostapi::ClientAPI_ExistSpecific_t>("ClientAPI_ExistSpecific");
  auto vfsExists = Bind<hostapi::VFSAPI_VFS_FileExists_t>("VFSAPI_VFS_FileExists");
  fs::path dir = Temp();
  fs::create_directories(dir / "Sub");
  std::ofstream(dir / "Sub" / "vrxinit.dat") << "x";
  EXPECT_TRUE(exist((dir / "Sub" / "vrxinit.dat").c_str()));
  EXPECT_TRUE(exist((dir / "SUB" / "VRXINIT.DAT").c_str()));  // upper-cased names still find the file
  EXPECT_FALSE(exist((dir / "Sub").c_str()));                // a folder is no file
  EXPECT_FALSE(exist((dir / "missing.dat").c_str()));
  EXPECT_FALSE(exist(""));
  EXPECT_TRUE(vfsExists((dir / "Sub" / "vrxinit.dat").c_str()));
  EXPECT_FALSE(vfsExists((dir / "nothing").c_str()));

  char buf[hostapi::kClientApiBufferSize];
  auto whole = Bind<hostapi::ClientAPI_ExtractWholeFileNameFromPath_t>("ClientAPI_ExtractWholeFileNameFromPath");
  // The name starts after the last slash or backslash, whichever style the path uses, and a text
  // with neither comes back whole.
  whole("/a/b/Drawing.dwg", buf, sizeof buf);
  EXPECT_STREQ(buf, "Drawing.dwg");
  whole("C:\\CAD\\VRX2.DLL", buf, sizeof buf);
  EXPECT_STREQ(buf, "VRX2.DLL");
  whole("plain", buf, sizeof buf);
  EXPECT_STREQ(buf, "plain");

  auto exeName = Bind<hostapi::ClientAPI_ConvertFileNameToExeFileName_t>("ClientAPI_ConvertFileNameToExeFileName");
  // Just the file name survives: the folder /elsewhere is dropped and the folder of the running
  // program takes its place.
  exeName("/elsewhere/VRX2.DLL", buf, sizeof buf);
  char exe[4096] = {};
  win::GetModuleFileNameA(nullptr, exe, sizeof exe);
  EXPECT_EQ(std::string(buf), (fs::path(exe).parent_path() / "VRX2.DLL").string());

  auto vfsName = Bind<hostapi::VFSAPI_VFS_ExtractFileName_t>("VFSAPI_VFS_ExtractFileName");
  vfsName("/work/Sheet1.SchDoc", buf, sizeof buf);
  EXPECT_STREQ(buf, "Sheet1.SchDoc");
  fs::remove_all(dir);
}

TEST_F(ExportsTest, TextBuffersAreNeverOverrun) {
  auto whole = Bind<hostapi::ClientAPI_ExtractWholeFileNameFromPath_t>("ClientAPI_ExtractWholeFileNameFromPath");
  char buf[8];
  // The fill makes any byte written past the stated size visible.
  std::memset(buf, '#', sizeof buf);
  // A size of 5 leaves room for four characters and the terminator, so the name is cut to a-lo.
  // The byte at index 5 is the first one outside and must still be #.
  whole("/x/a-long-file-name.dwg", buf, 5);
  EXPECT_STREQ(buf, "a-lo");
  EXPECT_EQ(buf[5], '#');
  whole("/x/name", nullptr, 0);  // no buffer: nothing written, nothing crashes
  std::string longPath(10000, 'n');
  // One byte more than the stated size, as a guard. The 10000 characters are cut to the size less
  // one, and the guard must keep its #.
  std::vector<char> big(hostapi::kClientApiBufferSize + 1, '#');
  whole(longPath.c_str(), big.data(), hostapi::kClientApiBufferSize);
  EXPECT_EQ(std::strlen(big.data()), static_cast<size_t>(hostapi::kClientApiBufferSize - 1));
  EXPECT_EQ(big[hostapi::kClientApiBufferSize], '#');
}

TEST_F(ExportsTest, ErrorInformationIsKept) {
  auto set = Bind<hostapi::ClientAPI_SetErrorInfo_t>("ClientAPI_SetErrorInfo");
  auto clear = Bind<hostapi::ClientAPI_ClearErrorInfo_t>("ClientAPI_ClearErrorInfo");
  auto handle = Bind<hostapi::ClientAPI_HandleException_t>("ClientAPI_HandleException");
  // Just its address is used, to show that the pointer is stored as passed.
  int marker = 0;
  set(u"List index out of bounds (5)", u"report \u00e9", &marker);
  ASSERT_TRUE(host::CurrentErrorInfo());
  EXPECT_EQ(host::CurrentErrorInfo()->message, u"List index out of bounds (5)");
  EXPECT_EQ(host::CurrentErrorInfo()->report, u"report \u00e9");
  EXPECT_EQ(host::CurrentErrorInfo()->address, &marker);
  // The code is recorded even though it is 0, and HandledExceptions still lists it after the
  // clear.
  handle(0);
  clear();
  EXPECT_FALSE(host::CurrentErrorInfo());
  ASSERT_EQ(host::ReportedErrors().size(), 1u);  // the history survives the clear
  EXPECT_EQ(host::HandledExceptions(), std::vector<int32_t>{0});
  set(nullptr, nullptr, nullptr);
  // Null texts are stored as empty ones, and the call still creates error information after the
  // clear above.
  EXPECT_EQ(host::CurrentErrorInfo()->message, u"");
}

TEST_F(ExportsTest, ManagersFromExports) {
  auto tm = Bind<hostapi::ClientAPI_GetTranslationManager_t>("ClientAPI_GetTranslationManager");
  win::ComPtr<hostapi::ITranslationManager> translations;
  tm(translations.put());
  ASSERT_TRUE(translations);
  // Both start as true, so the false values checked below must have been written by the calls.
  bool active = true, found = true;
  std::u16string text;
  translations->GetActive(active);
  EXPECT_FALSE(active);
  translations->Translate(u"Button_Ok", u"Caption.'OK'", text, found);
  EXPECT_FALSE(found);  // identity: nothing is translated
  host::TheClient().Translations().AddTranslation(u"Button_Ok", u"Caption.'OK'", u"Gut");
  translations->Translate(u"Button_Ok", u"Caption.'OK'", text, found);
  EXPECT_TRUE(found);
  EXPECT_EQ(text, u"Gut");

  auto om = Bind<hostapi::ClientAPI_GetOptionsManager_t>("ClientAPI_GetOptionsManager");
  win::ComPtr<hostapi::IOptionsManager> options;
  om(options.put());
  EXPECT_EQ(options.get(), static_cast<hostapi::IOptionsManager*>(&host::TheClient().Options()));
}

TEST_F(ExportsTest, UnboundBehaviourAnswersDefaultsAndIsRecorded) {
  auto wild = Bind<hostapi::ClientAPI_ConvertFileNameToWildCard_t>("ClientAPI_ConvertFileNameToWildCard");
  char buf[16];
  // Filled first, so that the empty string below proves a terminator was written and the buffer
  // was not just left alone.
  std::memset(buf, '#', sizeof buf);
  wild("a.txt", buf, sizeof buf);
  EXPECT_STREQ(buf, "");
  auto seek = Bind<hostapi::VFSAPI_VFS_Seek_t>("VFSAPI_VFS_Seek");
  EXPECT_FALSE(seek(3, 100));
  EXPECT_EQ(host::CallsTo("VFSAPI_VFS_Seek"), std::vector<std::string>{"VFSAPI_VFS_Seek(3, 100)"});
  // The log shows the input text but neither the output buffer nor its size.
  EXPECT_EQ(host::CallsTo("ClientAPI_ConvertFileNameToWildCard"),
            std::vector<std::string>{"ClientAPI_ConvertFileNameToWildCard(\"a.txt\")"});
}

}  // namespace
