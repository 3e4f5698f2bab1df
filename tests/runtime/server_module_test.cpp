/*
 * Drives a server module through a fake client and checks what the host would see: launched
 * commands, status bar entries, refused documents, process depth and the life of the global
 * holders. The fixture makes a module for each of its tests, and releases it before it clears the
 * client holder. The progress tests need no module; they set the client directly and read the
 * codes sent out of the same recorded status list. The client holder is shared by the whole
 * process, so it is set back to null after each test.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <vcl/exceptions.h>

#include "fake_client.h"
#include "rt_progress.h"
#include "rt_server_implementation.h"

using namespace testing_host;

namespace {

class TestModule : public rt::TServerModule {
 public:
  explicit TestModule(IClient* client) : TServerModule(client, "TestModule") {}
  win::ComPtr<IServerDocument> NewDocumentInstance(const std::u16string&, const std::u16string&) override {
    return {};
  }
};

struct ModuleFixture : ::testing::Test {
  FakeClient client;
  // Holds one counted reference. A test that releases the module itself must set this to null, or
  // TearDown releases it a second time.
  TestModule* module = nullptr;
  void SetUp() override {
    module = new TestModule(&client);
    module->AddRef();
  }
  void TearDown() override {
    if (module) module->Release();
    // The holder outlives the module, and the client is a member of this fixture, so a pointer
    // kept here would dangle once the test object is gone.
    rt::SetClient(nullptr);
  }
  win::HRESULT Launch(const char* name, const char* params = "") {
    char buf[64];
    // The launcher takes a writable buffer and its full size, not the length of the text. Longer
    // parameters are cut to 63 characters plus the terminator.
    std::snprintf(buf, sizeof buf, "%s", params);
    return module->CommandLauncher()->LaunchCommand(name, buf, sizeof buf, nullptr);
  }
};

TEST_F(ModuleFixture, LaunchFindsCommandsWithoutCaseAndKeepsTheFirstRegistration) {
  std::string ran;
  module->CommandLauncher()->RegisterCommand("ImportFromDwg", [&](IServerDocumentView*, const char* p) { ran = p; });
  // Differs from the first name in case only, so it adds no entry: the count stays 1 and the first
  // handler still runs.
  module->CommandLauncher()->RegisterCommand("IMPORTFROMDWG", [&](IServerDocumentView*, const char*) { ran = "second"; });
  EXPECT_EQ(Launch("importfromdwg", "A=1"), win::S_OK);
  EXPECT_EQ(ran, "A=1");
  EXPECT_EQ(module->CommandLauncher()->CommandCount(), 1u);
}

TEST_F(ModuleFixture, WithoutAViewTheStatusBarGetsThreeEmptyTexts) {
  module->CommandLauncher()->RegisterCommand("Setup", [](IServerDocumentView*, const char*) {});
  ASSERT_EQ(Launch("Setup"), win::S_OK);
  ASSERT_EQ(client.gui.status.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(client.gui.status[i].first, i + 1);
    EXPECT_TRUE(client.gui.status[i].second.empty());
  }
  // With a current view the launch refreshes that view once and leaves the status bar alone.
  FakeView view;
  client.currentView = &view;
  client.gui.status.clear();
  ASSERT_EQ(Launch("setup"), win::S_OK);
  EXPECT_EQ(view.refreshes, 1);
  EXPECT_TRUE(client.gui.status.empty());
  // The view is a local and dies before TearDown releases the module, so the client must let go of
  // it here.
  client.currentView = nullptr;
}

TEST_F(ModuleFixture, UnknownCommandsSucceedAndDoNothing) {
  EXPECT_EQ(Launch("NoSuchCommand"), win::S_OK);
  EXPECT_TRUE(client.gui.status.empty());
}

TEST_F(ModuleFixture, AnExceptionInACommandBecomesEUnexpected) {
  // The exception must not cross the interface call; the launcher turns it into a result code.
  module->CommandLauncher()->RegisterCommand("Boom", [](IServerDocumentView*, const char*) {
    throw vcl::EConvertError("bad");
  });
  EXPECT_EQ(Launch("Boom"), win::E_UNEXPECTED);
}

TEST_F(ModuleFixture, CommandStateIsPresetAndDocumentsAreNeverMade) {
  // The start values differ from the expected ones, so the first pass proves that all five outputs
  // are written.
  int32_t a = 7, b = 7, c = 7;
  bool d = true, e = true;
  module->CommandLauncher()->RegisterCommand("X", [](IServerDocumentView*, const char*) {});
  for (const char* name : {"X", "Missing"}) {
    ASSERT_EQ(module->CommandLauncher()->GetCommandState(name, "", nullptr, a, b, c, d, e), win::S_OK);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, -1);
    EXPECT_FALSE(d);
    EXPECT_FALSE(e);
  }
  // A non-null pointer that is never followed: it shows that the call succeeds and still writes
  // null.
  IServerDocument* doc = reinterpret_cast<IServerDocument*>(1);
  EXPECT_EQ(module->CreateServerDocument(u"SCH", u"x", &doc), win::S_OK);
  EXPECT_EQ(doc, nullptr);
  int32_t count = -1;
  module->GetDocumentCount(count);
  EXPECT_EQ(count, 0);
  IServerDocument* out = nullptr;
  EXPECT_EQ(module->GetDocument(0, &out), win::E_UNEXPECTED);
  hostapi::IOptionsPage* page = reinterpret_cast<hostapi::IOptionsPage*>(1);
  EXPECT_EQ(module->CreateOptionsPage(u"Any", &page), win::S_OK);
  EXPECT_EQ(page, nullptr);
}

TEST_F(ModuleFixture, ProcessDepthIsNotClamped) {
  hostapi::IProcessControl* pc = nullptr;
  ASSERT_EQ(module->GetProcessControl(&pc), win::S_OK);
  // A leave without a matching enter takes the depth from 0 to -1.
  pc->LeaveProcess(nullptr, 0);
  int32_t depth = 0;
  pc->GetProcessDepth(depth);
  EXPECT_EQ(depth, -1);
}

TEST_F(ModuleFixture, DestroyingTheModuleClearsOnlyTheModuleHolder) {
  EXPECT_TRUE(rt::GetServerModule());
  EXPECT_EQ(rt::GetApplicationHandle(), reinterpret_cast<win::HWND>(0x1234));
  // Drops the last reference, which destroys the module and empties its holder while the client
  // holder keeps its pointer.
  module->Release();
  module = nullptr;
  EXPECT_FALSE(rt::GetServerModule());
  EXPECT_EQ(rt::GetClient().get(), &client);
}

TEST(ServerModuleCreation, AFailedConstructionLeavesNoModuleBehind) {
  FakeClient client;
  // The constructor throws because of this result, yet the destruction hook still runs once, so
  // the failed construction undoes its own start.
  client.applicationHandleResult = win::E_FAIL;
  int created = 0, destroyed = 0;
  rt::ModuleCreationHook = [&] { ++created; };
  rt::ModuleDestructionHook = [&] { ++destroyed; };
  EXPECT_THROW(TestModule m(&client), vcl::EOleSysError);
  EXPECT_FALSE(rt::GetServerModule());
  EXPECT_EQ(created, 1);
  EXPECT_EQ(destroyed, 1);
  // The hooks capture local counters by reference and must be gone before those leave scope.
  rt::ModuleCreationHook = nullptr;
  rt::ModuleDestructionHook = nullptr;
  rt::SetClient(nullptr);
}

struct ProgressCase {
  int32_t total;
  int steps;
  // Needs at least as many entries as there are steps, since the step number is the index.
  std::vector<int> perStep;  // codes -7 sent by each step
};

// Google Test uses this to print the parameter when a case fails.
std::ostream& operator<<(std::ostream& os, const ProgressCase& c) {
  return os << "total " << c.total << ", " << c.steps << " steps";
}

class HostProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(HostProgress, StepsSendOneCodePerPercent) {
  FakeClient client;
  rt::SetClient(&client);
  const ProgressCase& c = GetParam();
  rt::StartHostProgress("Working", c.total);
  ASSERT_EQ(client.gui.status.size(), 2u);
  EXPECT_EQ(client.gui.status[0].first, -3);
  EXPECT_EQ(client.gui.status[1], std::make_pair(-5, std::u16string(u"Working")));
  for (int i = 0; i < c.steps; ++i) {
    // Cleared before each step, so the count below covers that step alone.
    client.gui.status.clear();
    rt::StepHostProgress();
    int sent = 0;
    for (auto& s : client.gui.status) sent += s.first == -7;
    EXPECT_EQ(sent, c.perStep[i]) << "step " << i;
  }
  client.gui.status.clear();
  rt::EndHostProgress();
  // The second end sends nothing: the two entries checked below both come from the first.
  rt::EndHostProgress();
  ASSERT_EQ(client.gui.status.size(), 2u);
  EXPECT_EQ(client.gui.status[0].first, -6);
  EXPECT_EQ(client.gui.status[1].first, -4);
  rt::SetClient(nullptr);
}

// Each step sends the difference between the rounded percentages before and after it. With a total
// of 3 these are 33, 67 and 100, hence 33, 34, 33. With 200 the first step reaches only half a
// percent and sends nothing. A total of 0 goes to 100 at once, steps past the total add nothing,
// and a negative total never sends a code.
INSTANTIATE_TEST_SUITE_P(Cases, HostProgress,
                         ::testing::Values(ProgressCase{3, 3, {33, 34, 33}}, ProgressCase{0, 2, {100, 0}},
                                           ProgressCase{200, 2, {0, 1}},
                                           ProgressCase{5, 8, {20, 20, 20, 20, 20, 0, 0, 0}},
                                           ProgressCase{-4, 2, {0, 0}}));

TEST(HostProgressTotals, TwoHundredStepsSendOneHundredCodes) {
  FakeClient client;
  rt::SetClient(&client);
  rt::StartHostProgress("x", 200);
  for (int i = 0; i < 200; ++i) rt::StepHostProgress();
  int sent = 0;
  // The codes sent by the start are other numbers, so they don't disturb this sum.
  for (auto& s : client.gui.status) sent += s.first == -7;
  EXPECT_EQ(sent, 100);
  rt::EndHostProgress();
  client.gui.status.clear();
  rt::StepHostProgress();  // no display active
  EXPECT_TRUE(client.gui.status.empty());
  rt::SetClient(nullptr);
}

}  // namespace
