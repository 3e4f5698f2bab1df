/*
 * Drives the host client inside the test process: documents, server modules, processes and
 * commands, addresses, the status bar, projects and plug-in loading. Most tests act through the
 * interfaces a plug-in would use and check the outcome on the host's own objects, or the other way
 * round. The client is one object for the whole process, so the fixture resets the host before and
 * after each test and registers a small document server in between; the plug-in test does its own
 * resets. Calls through the interfaces are written to a shared log, and failures are injected
 * under the names used there.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/client.h"
#include "host/record.h"
#include "host/text.h"
#include "hostapi/hostapi.h"
#include "win/kernel32.h"

namespace {

using host::TheClient;

// A server for ".TstDoc" files; ".BadDoc" files cannot be read.
class TestServer : public host::ServerModule {
 public:
  TestServer() : ServerModule(u"TST") {}
  // The path is folded to upper case first, so the extension matches in any spelling. A .BadDoc
  // file gets the same kind as a good one, which lets an open get as far as LoadDocument and fail
  // there. An empty kind means that this server does not know the file.
  std::u16string KindOfPath(const std::u16string& path) const override {
    auto up = host::UpperAscii(path);
    if (up.ends_with(u".TSTDOC")) return u"TST";
    if (up.ends_with(u".BADDOC")) return u"TST";
    return {};
  }
  bool ServesKind(const std::u16string& kind) const override { return host::SameTextW(kind, u"TST"); }
  win::ComPtr<host::Document> LoadDocument(const std::u16string& kind, const std::u16string& path,
                                           std::string* error) override {
    // A null document reports the failure. The error text is optional, so the pointer is tested
    // before it is written.
    if (host::UpperAscii(path).ends_with(u".BADDOC")) {
      if (error) *error = "damaged";
      return nullptr;
    }
    return ServerModule::LoadDocument(kind, path, error);
  }
};

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resetting first as well as last keeps a test independent of what ran earlier in the process.
    // The reset has to precede the registration, or it would take the new server away again.
    host::ResetHost();
    server_ = win::ComPtr<TestServer>(new TestServer);
    TheClient().RegisterServerModule(u"TST", win::ComPtr<hostapi::IServerModule>(server_.get()));
    client_ = &TheClient();
  }
  void TearDown() override {
    // The fixture drops its own reference before the reset, so that it does not hold the server
    // past the host it was registered with.
    server_ = nullptr;
    host::ResetHost();
  }
  win::ComPtr<TestServer> server_;
  hostapi::IClient* client_ = nullptr;
};

TEST_F(ClientTest, DocumentsAreFoundByPathAndShown) {
  std::string error;
  auto a = TheClient().OpenDocumentFile(u"/d/A.TstDoc", u"", &error);
  auto b = TheClient().OpenDocumentFile(u"/d/B.TstDoc", u"", &error);
  ASSERT_TRUE(a && b) << error;
  EXPECT_EQ(a->Kind(), u"TST");
  EXPECT_EQ(server_->Documents().size(), 2u);

  win::ComPtr<hostapi::IServerDocument> found;
  // Paths are compared without regard to case and after resolving dot-dot parts:
  // /d/sub/../A.TstDoc is looked up as /d/A.TstDoc.
  ASSERT_EQ(client_->GetDocumentByPath(u"/D/a.tstdoc", found.put()), win::S_OK);
  EXPECT_EQ(found.get(), static_cast<hostapi::IServerDocument*>(a.get()));
  ASSERT_EQ(client_->GetDocumentByPath(u"/d/sub/../A.TstDoc", found.put()), win::S_OK);
  EXPECT_EQ(found.get(), static_cast<hostapi::IServerDocument*>(a.get()));
  // Finding nothing is no error. The call still answers S_OK and leaves the pointer empty, so a
  // caller has to test the pointer and not just the result code.
  ASSERT_EQ(client_->GetDocumentByPath(u"/d/none.TstDoc", found.put()), win::S_OK);
  EXPECT_FALSE(found);

  std::u16string kind;
  // The kind follows from the name alone; the file need not exist. An extension that no server
  // claims gives an empty kind.
  client_->GetDocumentKind(u"/x/new.tstdoc", kind);
  EXPECT_EQ(kind, u"TST");
  client_->GetDocumentKind(u"/x/new.txt", kind);
  EXPECT_EQ(kind, u"");

  ASSERT_EQ(client_->ShowDocument(b.get()), win::S_OK);
  win::ComPtr<hostapi::IServerDocumentView> view;
  client_->GetCurrentView(view.put());
  ASSERT_TRUE(view);
  win::ComPtr<hostapi::IServerDocument> ofView;
  view->GetDocument(ofView.put());
  EXPECT_EQ(ofView.get(), static_cast<hostapi::IServerDocument*>(b.get()));

  // Closing the shown document moves the current view on; the old view no longer has it.
  TheClient().CloseDocument(b.get());
  // The view is still held here although its document is closed. It must answer with an empty
  // pointer and not hand out the closed document.
  view->GetDocument(ofView.put());
  EXPECT_FALSE(ofView);
  // The remaining document becomes current although the test never showed it.
  EXPECT_EQ(TheClient().CurrentView()->Owner(), a.get());
  EXPECT_EQ(server_->Documents().size(), 1u);

  EXPECT_FALSE(TheClient().OpenDocumentFile(u"/d/C.BadDoc", u"", &error));
  EXPECT_EQ(error, "damaged");
  // This open fails earlier than the one above: no server gives a kind for the extension, so
  // TestServer::LoadDocument has nothing to load.
  EXPECT_FALSE(TheClient().OpenDocumentFile(u"/d/C.unknown", u"", &error));
}

TEST_F(ClientTest, ModulesByIndexAndName) {
  int32_t count = 0;
  client_->GetServerModuleCount(count);
  EXPECT_EQ(count, 1);
  win::ComPtr<hostapi::IServerModule> m;
  client_->GetServerModuleByName(u"tst", m.put());
  EXPECT_EQ(m.get(), static_cast<hostapi::IServerModule*>(server_.get()));
  client_->GetServerModuleByName(u"Missing", m.put());
  EXPECT_FALSE(m);
  // Indexes start at 0, so with one module 1 is already out of range. That is an error, unlike the
  // unknown name above, which just leaves the pointer empty.
  EXPECT_EQ(client_->GetServerModule(1, m.put()), win::E_INVALIDARG);

  // The module's own document request opens (or finds) the document.
  win::ComPtr<hostapi::IServerDocument> lib, again;
  server_->CreateServerDocument(u"TST", u"/d/L.TstDoc", lib.put());
  // The second request spells the path in another case and must find the first document. Two
  // documents for one file would be edited apart from each other.
  server_->CreateServerDocument(u"TST", u"/d/l.tstdoc", again.put());
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib.get(), again.get());
  server_->GetDocumentCount(count);
  EXPECT_EQ(count, 1);
}

TEST_F(ClientTest, ProcessesAreRecordedAndDispatched) {
  std::string seen;
  // Registered in mixed case and launched below in lower case, so handler names match without
  // regard to case.
  TheClient().RegisterProcessHandler("SCH:ZoomDocument", [&](char* params, int32_t, win::IUnknown*) {
    seen = params;
    return win::S_OK;
  });
  win::ComPtr<hostapi::IProcessLauncher> launcher;
  ASSERT_EQ(client_->QueryInterface(win::IID_of<hostapi::IProcessLauncher>, launcher.put_void()), win::S_OK);
  char params[64] = "Action=All";
  // With size 3 the text ends after A=1. The fourth character is there to show up if the size were
  // ignored, since no terminator follows it.
  char unterminated[4] = {'A', '=', '1', '2'};  // read no further than its size
  EXPECT_EQ(launcher->LaunchProcess("Client:CustomizeResources", unterminated, 3, nullptr), win::S_OK);
  EXPECT_EQ(TheClient().LaunchedProcesses().back().parameters, "A=1");
  EXPECT_EQ(launcher->LaunchProcess("sch:zoomdocument", params, sizeof params, nullptr), win::S_OK);
  EXPECT_EQ(seen, "Action=All");
  EXPECT_EQ(launcher->LaunchProcess("Sch:Zoom", nullptr, 0, client_), win::S_OK);  // no handler: recorded only
  ASSERT_EQ(TheClient().LaunchedProcesses().size(), 3u);
  EXPECT_EQ(TheClient().LaunchedProcesses()[2].name, "Sch:Zoom");
  EXPECT_TRUE(TheClient().LaunchedProcesses()[2].withContext);
  // A refused QueryInterface is named with the interface in parentheses, so one interface can be
  // made to fail while the others still answer.
  host::FailOn("IClient.QueryInterface(IProcessLauncher)", win::E_NOINTERFACE);
  win::ComPtr<hostapi::IProcessLauncher> refused;
  EXPECT_EQ(client_->QueryInterface(win::IID_of<hostapi::IProcessLauncher>, refused.put_void()), win::E_NOINTERFACE);
  EXPECT_FALSE(refused);
  // Index 1 is the second of the three launches. The log keeps the name as the caller wrote it,
  // the buffer size of 64 and not the text length, and nil for a null context.
  EXPECT_EQ(host::CallsTo("IProcessLauncher.")[1],
            "IProcessLauncher.LaunchProcess(\"sch:zoomdocument\", \"Action=All\", 64, nil)");
}

TEST_F(ClientTest, AddressesSplitIntoSchemePathAndRest) {
  struct Case {
    std::u16string address, scheme, path, rest;
  } cases[] = {
      {u"http://example.org/a?b=1", u"http", u"example.org/a", u"b=1"},
      {u"HTTPS://x", u"HTTPS", u"x", u""},
      {u"Manual.pdf#page=12", u"", u"Manual.pdf", u"page=12"},
      {u"C:\\Docs\\Manual.pdf", u"", u"C:\\Docs\\Manual.pdf", u""},
      {u"/d/Sheet1.SchDoc?ViewName=Main", u"", u"/d/Sheet1.SchDoc", u"ViewName=Main"},
      {u"", u"", u"", u""},
  };
  win::ComPtr<hostapi::INavigationManager> nav;
  client_->GetNavigationManager(nav.put());
  ASSERT_TRUE(nav);
  for (auto& c : cases) {
    std::u16string scheme, path, rest;
    ASSERT_EQ(nav->SplitAddress(c.address, scheme, path, rest), win::S_OK);
    EXPECT_EQ(scheme, c.scheme) << host::WideToUtf8(c.address);
    EXPECT_EQ(path, c.path) << host::WideToUtf8(c.address);
    EXPECT_EQ(rest, c.rest) << host::WideToUtf8(c.address);
  }
  std::u16string normalized;
  nav->NormalizeAddress(u"  http://x \t", normalized);
  EXPECT_EQ(normalized, u"http://x");

  // Opening a location opens the document it names and shows it.
  win::ComPtr<win::IUnknown> object;
  bool opened = false;
  // Just the path part names the document, so the text after the ? must not turn up in the file
  // name checked below.
  ASSERT_EQ(nav->OpenLocation(0, u"/d/Opened.TstDoc?x=1", object.put(), opened), win::S_OK);
  EXPECT_TRUE(opened);
  ASSERT_TRUE(TheClient().CurrentView());
  EXPECT_EQ(TheClient().CurrentView()->Owner()->FileName(), u"/d/Opened.TstDoc");
}

TEST_F(ClientTest, StatusBarKeepsCodesAndProgress) {
  auto& gui = TheClient().GUI();
  win::ComPtr<hostapi::IGUIManager> g;
  client_->GetGUIManager(g.put());
  ASSERT_EQ(g.get(), static_cast<hostapi::IGUIManager*>(&gui));
  g->SetStatusBarState(-3, u"");
  g->SetStatusBarState(-5, u"Importing");
  // Each -7 moves the progress on by one percent, so 40 of them after the start give 40. The next
  // 70 would reach 110, and the value stops at 100.
  for (int i = 0; i < 40; ++i) g->SetStatusBarState(-7, u"");
  EXPECT_TRUE(gui.CurrentProgress().active);
  EXPECT_EQ(gui.CurrentProgress().caption, u"Importing");
  EXPECT_EQ(gui.CurrentProgress().percent, 40);
  for (int i = 0; i < 70; ++i) g->SetStatusBarState(-7, u"");
  EXPECT_EQ(gui.CurrentProgress().percent, 100);  // never past 100
  g->SetStatusBarState(-6, u"");
  g->SetStatusBarState(-4, u"");
  EXPECT_FALSE(gui.CurrentProgress().active);
  for (int code : {1, 2, 3}) g->SetStatusBarState(code, u"");
  g->SetStatusBarState(2, u"Ready");
  // The count of calls is not capped as the percentage is: 40 + 70 = 110.
  EXPECT_EQ(gui.StatusCount(-7), 110);
  EXPECT_EQ(gui.StatusCount(2), 2);
  // The text kept for a code is that of its latest call; the empty one sent in the loop before is
  // replaced.
  EXPECT_EQ(gui.StatusText(2), u"Ready");
  EXPECT_EQ(gui.StatusText(1), u"");
  EXPECT_EQ(gui.StatusCount(-1), 0);
  // Every call above adds an entry: 2 to begin, 40 + 70 steps, 2 to end, 3 in the loop and 1 for
  // Ready make 118.
  EXPECT_EQ(gui.StatusHistory().size(), 118u);
  EXPECT_EQ(gui.StatusHistory()[1], (std::pair<int32_t, std::u16string>{-5, u"Importing"}));
}

TEST_F(ClientTest, CallsAreRecordedAndFailuresInjected) {
  std::string error;
  auto doc = TheClient().OpenDocumentFile(u"/d/A.TstDoc", u"", &error);
  TheClient().Show(doc.get());
  // Drops what opening and showing the document may have logged, so the comparison at the end
  // covers just the calls from here on.
  host::ClearCallLog();

  win::ComPtr<hostapi::IServerDocumentView> view;
  EXPECT_EQ(client_->GetCurrentView(view.put()), win::S_OK);
  EXPECT_TRUE(view);
  host::FailOn("IClient.GetCurrentView", win::E_FAIL);
  // The pointer still holds the view of the successful call, which makes the check after this one
  // meaningful.
  EXPECT_EQ(client_->GetCurrentView(view.put()), win::E_FAIL);
  EXPECT_FALSE(view);  // out parameters stay empty on failure
  host::FailOn("IServerDocument.SetFileName", win::E_ACCESSDENIED);
  std::u16string result;
  EXPECT_EQ(doc->SetFileName(u"/d/A.SCHDOC", result), win::E_ACCESSDENIED);
  // A refused rename must leave the old name in place.
  EXPECT_EQ(doc->FileName(), u"/d/A.TstDoc");
  // Injecting S_OK makes this one call work again, while ClearFailures below lifts what is set for
  // the others.
  host::FailOn("IClient.GetCurrentView", win::S_OK);
  EXPECT_EQ(client_->GetCurrentView(view.put()), win::S_OK);
  host::ClearFailures();
  EXPECT_EQ(doc->SetFileName(u"/d/A.SCHDOC", result), win::S_OK);

  // Calls that were made to fail are logged like the rest, in the order made. The host's own
  // accessors, such as FileName(), leave no entry.
  std::vector<std::string> expected = {
      "IClient.GetCurrentView()", "IClient.GetCurrentView()", "IServerDocument.SetFileName(\"/d/A.SCHDOC\")",
      "IClient.GetCurrentView()", "IServerDocument.SetFileName(\"/d/A.SCHDOC\")"};
  EXPECT_EQ(host::CallLog(), expected);
}

TEST_F(ClientTest, CommandLauncherOfAHostServer) {
  std::string got;
  server_->Commands().RegisterCommand("SelectAll", [&](hostapi::IServerDocumentView*, char* p, int32_t) {
    got = p ? p : "";
    return win::S_OK;
  });
  server_->Commands().RegisterCommand("selectall", [](hostapi::IServerDocumentView*, char*, int32_t) {
    return win::E_FAIL;  // a second registration in another case is ignored
  });
  win::ComPtr<hostapi::ICommandLauncher> launcher;
  server_->GetCommandLauncher(launcher.put());
  ASSERT_TRUE(launcher);
  char params[32] = "Mode=1";
  EXPECT_EQ(launcher->LaunchCommand("SELECTALL", params, sizeof params, nullptr), win::S_OK);
  EXPECT_EQ(got, "Mode=1");
  // A command nobody registered still answers S_OK and is recorded, so the result code does not
  // tell whether anything ran.
  EXPECT_EQ(launcher->LaunchCommand("Unknown", params, sizeof params, nullptr), win::S_OK);
  EXPECT_EQ(server_->Commands().Launches().size(), 2u);
}

TEST_F(ClientTest, WorkspaceModuleAndProjects) {
  // The workspace is reached as a plug-in would reach it, by module name and then by function
  // name. The cast must match the real signature, since the compiler cannot check it.
  win::HMODULE module = win::GetModuleHandleA("DovivizavUdiruzo.DLL");
  ASSERT_NE(module, nullptr);
  auto getWorkspace = reinterpret_cast<hostapi::GetWorkspace_t>(win::GetProcAddress(module, "GetWorkspace"));
  ASSERT_NE(getWorkspace, nullptr);
  win::ComPtr<hostapi::IWorkspace> ws;
  ASSERT_EQ(getWorkspace(ws.put()), win::S_OK);
  ASSERT_EQ(ws.get(), static_cast<hostapi::IWorkspace*>(&TheClient().TheWorkspace()));

  auto* project = TheClient().TheWorkspace().AddProject(u"/p/Board.PrjPcb");
  project->Add(u"/p/Sheet1.SchDoc");
  project->Add(u"/p/Sheet2.SchDoc");

  win::ComPtr<hostapi::IWorkspaceDocument> wd;
  ws->GetWorkspaceDocument(u"/P/SHEET2.SCHDOC", wd.put());
  ASSERT_TRUE(wd);
  win::ComPtr<hostapi::IWorkspaceProject> p;
  wd->GetProject(p.put());
  ASSERT_EQ(p.get(), static_cast<hostapi::IWorkspaceProject*>(project));
  EXPECT_EQ(p->AddDocument(u"/p/Sheet1.SchLib"), win::S_OK);
  EXPECT_EQ(p->AddDocument(u"/p/sheet1.schlib"), win::S_OK);  // already there
  int32_t count = 0;
  p->GetLogicalDocumentCount(count);
  // Two sheets and one library: adding the library again in another case succeeds but makes no new
  // entry. The first spelling is the one kept, as the path below shows.
  EXPECT_EQ(count, 3);
  win::ComPtr<hostapi::IWorkspaceDocument> third;
  p->GetLogicalDocument(2, third.put());
  std::u16string path;
  third->GetFullPath(path);
  EXPECT_EQ(path, u"/p/Sheet1.SchLib");

  // A document that belongs to no project is not found here, and the pointer from the earlier
  // search is emptied.
  ws->GetWorkspaceDocument(u"/elsewhere/Free.SchDoc", wd.put());
  EXPECT_FALSE(wd);
  ws->GetProjectByPath(u"/p/board.prjpcb", p.put());
  EXPECT_TRUE(p);

  std::u16string id1, id2;
  ws->GenerateUniqueId(id1);
  ws->GenerateUniqueId(id2);
  EXPECT_EQ(id1.size(), 8u);
  EXPECT_NE(id1, id2);
  std::u16string page;
  ws->GetTaskPageAddress(u"PickATask", page);
  EXPECT_EQ(page, u"");
}

TEST_F(ClientTest, ProjectsFromADescriptionOrAFolder) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("cb_projects_" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p) << text; };
  // Relative names are taken from the folder of the description, and an absolute one is left as it
  // is. The order of the list is kept. Neither b.TstDoc nor /abs/c.TstDoc is created, so listing a
  // document does not require the file to exist.
  write(dir / "Board.PrjSch", R"({"documents": ["b.TstDoc", "sub/a.TstDoc", "/abs/c.TstDoc"]})");
  write(dir / "sub" / "a.TstDoc", "");
  write(dir / "sub" / "z.TstDoc", "");
  write(dir / "sub" / "notes.txt", "");
  host::Workspace& ws = TheClient().TheWorkspace();
  std::string error;

  host::Project* p = ws.LoadProject(host::Utf8ToWide((dir / "Board.PrjSch").string()), &error);
  ASSERT_NE(p, nullptr) << error;
  ASSERT_EQ(p->Documents().size(), 3u);
  EXPECT_EQ(p->Documents()[0]->Path(), host::Utf8ToWide((dir / "b.TstDoc").string()));
  EXPECT_EQ(p->Documents()[1]->Path(), host::Utf8ToWide((dir / "sub" / "a.TstDoc").string()));
  EXPECT_EQ(p->Documents()[2]->Path(), u"/abs/c.TstDoc");

  // A folder takes as its documents the files that a registered server recognises, here the two
  // .TstDoc files; z is the second of them.
  host::Project* folder = ws.LoadProject(host::Utf8ToWide((dir / "sub").string()), &error);
  ASSERT_NE(folder, nullptr) << error;
  ASSERT_EQ(folder->Documents().size(), 2u);  // the text file is no document
  EXPECT_EQ(folder->Documents()[1]->Path(), host::Utf8ToWide((dir / "sub" / "z.TstDoc").string()));
  // Both projects now list sub/a.TstDoc. The search returns the entry of the project that was
  // loaded first.
  EXPECT_EQ(ws.FindDocument(host::Utf8ToWide((dir / "sub" / "a.TstDoc").string()))->OwnerProject(), p);

  // In turn: no JSON at all, a list at the top level, a string in place of the list, an entry that
  // is a number, and an empty name. The message must name the file in each case.
  for (const char* bad : {"not json", R"(["a.TstDoc"])", R"({"documents": "a.TstDoc"})", R"({"documents": [1]})",
                          R"({"documents": [""]})"}) {
    write(dir / "Bad.PrjSch", bad);
    error.clear();
    EXPECT_EQ(ws.LoadProject(host::Utf8ToWide((dir / "Bad.PrjSch").string()), &error), nullptr) << bad;
    EXPECT_NE(error.find("Bad.PrjSch"), std::string::npos) << error;
  }
  EXPECT_EQ(ws.LoadProject(host::Utf8ToWide((dir / "Missing.PrjSch").string()), &error), nullptr);
  EXPECT_NE(error.find("cannot read"), std::string::npos);
  // The failed loads must leave no half-read project behind, so the two good ones are all there
  // is.
  EXPECT_EQ(ws.Projects().size(), 2u);
  fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(PluginLoading, FactoryModuleIsRegisteredUnderItsName) {
  host::ResetHost();
  std::string error;
  win::ComPtr<hostapi::IServerModule> module;
  ASSERT_EQ(TheClient().LoadPlugin(std::string(CB_BIN_DIR) + "/libFakePlugin.so", &module, &error), win::S_OK)
      << error;
  EXPECT_EQ(TheClient().FindServerModule(u"fakeplugin"), module);
  win::ComPtr<hostapi::ICommandLauncher> launcher;
  module->GetCommandLauncher(launcher.put());
  char params[16] = "Z=9";
  ASSERT_EQ(launcher->LaunchCommand("Echo", params, sizeof params, nullptr), win::S_OK);
  // The plug-in writes its echo to the status bar of this same host, so the library and the test
  // share one client.
  EXPECT_EQ(TheClient().GUI().StatusText(1), u"echo:Z=9");
  // Both pointers lead to objects whose code is in the plug-in, so they are released before the
  // unload. Releasing them afterwards could call into a library that is gone.
  launcher = nullptr;
  module = nullptr;
  TheClient().UnloadPlugins();
  EXPECT_FALSE(TheClient().FindServerModule(u"FakePlugin"));

  // A library without the factory, and no library at all.
  EXPECT_EQ(TheClient().LoadPlugin(std::string(CB_BIN_DIR) + "/libhost.so", &module, &error), win::E_FAIL);
  EXPECT_NE(error.find("ServerFactory"), std::string::npos);
  EXPECT_EQ(TheClient().LoadPlugin(std::string(CB_BIN_DIR) + "/NoSuch.so", &module, &error), win::E_FAIL);
  EXPECT_FALSE(module);
  host::ResetHost();
}

}  // namespace
