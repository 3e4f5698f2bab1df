// The "SCH" server module in the host: documents by path, saving, the editor's commands, zooms,
// and cadhost info.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/client.h"
#include "host/record.h"
#include "host/sch_module.h"

using namespace host;
using win::ComPtr;
namespace fs = std::filesystem;

namespace {

// Runs the schematic server inside the real host singleton, going through the client's public
// calls and then looking at the objects behind them. Each test starts with a reset host, no open
// schematic documents, freshly started built-in servers and an empty directory of its own.
// Documents are opened or created through the client or the module, and the tests check that the
// host document and the schematic object behind it agree on path, content and changed state. Two
// tests write their files with a local server and then run the cadhost program on them, judging
// its exit status and output.
class SchModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: the old host goes first, then documents still held by the server
    // singleton, and only then are the servers started again. Otherwise documents from an earlier
    // test could show up in this one.
    ResetHost();
    SchServer::Instance().CloseAll();
    StartBuiltInServers();
    // The process id and the test name together keep tests that run at the same time in separate
    // processes from sharing files.
    dir = fs::temp_directory_path() / ("schmodule-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a directory left by an earlier run that was cut short may have
    // the same name.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The host lets go of its documents before their directory is deleted.
    ResetHost();
    fs::remove_all(dir);
  }

  // Looks the module up anew on each call, so it also works after a test has restarted the host.
  // It uses EXPECT because gtest's ASSERT macros need a function returning void; when the lookup
  // fails the result is null.
  ComPtr<ISch_ServerInterface> Server() {
    ComPtr<hostapi::IServerModule> m;
    EXPECT_EQ(TheClient().GetServerModuleByName(u"SCH", m.put()), win::S_OK);
    return m ? m.As<ISch_ServerInterface>() : nullptr;
  }
  std::u16string Path(const std::string& name) { return FromUtf8((dir / name).string()); }

  fs::path dir;
};

}  // namespace

TEST_F(SchModule, TheClientFindsTheSchematicServer) {
  ComPtr<hostapi::IServerModule> m;
  // Asked for as "Sch" but reporting itself as "SCH": the lookup ignores case, while the module
  // keeps one spelling.
  ASSERT_EQ(TheClient().GetServerModuleByName(u"Sch", m.put()), win::S_OK);
  ASSERT_TRUE(m);
  std::u16string name;
  m->GetModuleName(name);
  EXPECT_EQ(name, u"SCH");
  auto sch = m.As<ISch_ServerInterface>();
  ASSERT_TRUE(sch);
  std::u16string kind;
  // Neither file exists, so the kind comes from the extension alone, again without regard to case.
  TheClient().GetDocumentKind(Path("a.SchDoc"), kind);
  EXPECT_EQ(kind, u"SCH");
  TheClient().GetDocumentKind(Path("a.schlib"), kind);
  EXPECT_EQ(kind, u"SCHLIB");
}

TEST_F(SchModule, CurrentDocumentFollowsTheCurrentView) {
  std::string error;
  auto a = TheClient().OpenDocumentFile(Path("a.SchDoc"), u"", &error);
  auto b = TheClient().OpenDocumentFile(Path("b.SchDoc"), u"", &error);
  ASSERT_TRUE(a && b) << error;
  auto sch = Server();
  ComPtr<ISch_Document> cur;
  TheClient().Show(b.get());
  sch->GetCurrentDocument(cur.put());
  // Compares object identity, not paths: the interface handed out must lead to the very object
  // that the host document wraps.
  EXPECT_EQ(SchObject::From(cur.get()), &static_cast<SchDocument*>(b.get())->Sch());
  // Going back to the document opened first rules out an answer that merely names the last one
  // opened.
  TheClient().Show(a.get());
  sch->GetCurrentDocument(cur.put());
  EXPECT_EQ(SchObject::From(cur.get()), &static_cast<SchDocument*>(a.get())->Sch());
  // The host document and the schematic one share their path.
  ComPtr<hostapi::IServerDocument> hd;
  TheClient().GetDocumentByPath(Path("A.SCHDOC"), hd.put());
  EXPECT_EQ(hd.get(), static_cast<hostapi::IServerDocument*>(a.get()));
  std::u16string got;
  // Only the case of the extension changes, and the rename is made on the host document. Reading
  // the new spelling from the schematic document shows that the name was carried across.
  hd->SetFileName(Path("a.SCHDOC"), got);
  sch->GetDocumentByPath(Path("a.SCHDOC"), cur.put());
  std::u16string schPath;
  cur->GetFileName(schPath);
  EXPECT_EQ(schPath, Path("a.SCHDOC"));
}

TEST_F(SchModule, LibraryCreatedThroughTheModuleIsSavedAndReopened) {
  ComPtr<hostapi::IServerModule> m;
  TheClient().GetServerModuleByName(u"Sch", m.put());
  const std::u16string path = Path("blocks.SchLib");
  ComPtr<hostapi::IServerDocument> doc;
  // The kind is accepted in mixed case and reported below in capitals.
  ASSERT_EQ(m->CreateServerDocument(u"SchLib", path, doc.put()), win::S_OK);
  ASSERT_TRUE(doc);
  std::u16string kind;
  doc->GetKind(kind);
  EXPECT_EQ(kind, u"SCHLIB");
  ComPtr<ISch_Document> sd;
  Server()->GetDocumentByPath(path, sd.put());
  auto lib = sd.As<ISch_Lib>();
  ASSERT_TRUE(lib);
  int32_t n = 0;
  lib->GetComponentCount(n);
  EXPECT_EQ(n, 1);  // "Component_1"

  ComPtr<ISch_BasicContainer> o;
  // The new component belongs to no document until AddComponent puts it into the library.
  Server()->CreateSchObject(eSchComponent, 0, o.put());
  auto comp = o.As<ISch_Component>();
  comp->SetLibraryName(u"A");
  lib->AddComponent(comp.get());
  // Nothing marks the document as changed explicitly; adding the component through the schematic
  // interface must be enough for the host document to notice.
  bool changed = false;
  doc->IsChanged(changed);
  EXPECT_TRUE(changed);
  bool saved = false;
  // The return value and the saved flag are separate answers, so both are checked. A successful
  // save also clears the changed state.
  ASSERT_EQ(doc->SaveWithKind(u"BINARY", saved), win::S_OK);
  EXPECT_TRUE(saved);
  doc->IsChanged(changed);
  EXPECT_FALSE(changed);
  ASSERT_TRUE(fs::exists(dir / "blocks.SchLib"));

  // Opened again in a fresh host, from the file.
  doc = nullptr;
  sd = nullptr;
  lib = nullptr;
  comp = nullptr;
  o = nullptr;
  m = nullptr;
  // All interface pointers into the old host were dropped above, so the reopened library can only
  // have come from the file.
  ResetHost();
  StartBuiltInServers();
  std::string error;
  auto again = TheClient().OpenDocumentFile(path, u"", &error);
  ASSERT_TRUE(again) << error;
  SchObject& l = static_cast<SchDocument*>(again.get())->Sch();
  // Two children: the component every new library starts with, then "A", in the order they were
  // added.
  ASSERT_EQ(l.children.size(), 2u);
  EXPECT_EQ(l.children[1]->more().libraryName, u"A");
}

TEST_F(SchModule, DamagedFileIsNotOpened) {
  {
    // The JSON stops after a comma, so it starts like a real document but cannot be parsed. The
    // temporary stream closes at the end of the statement, before the host reads the file.
    std::ofstream(dir / "bad.SchDoc") << "{\"format\":\"cadhost-schematic\",";
  }
  std::string error;
  auto doc = TheClient().OpenDocumentFile(Path("bad.SchDoc"), u"", &error);
  EXPECT_FALSE(doc);
  // The message has to name the file, since a user may have asked for several.
  EXPECT_NE(error.find("bad.SchDoc"), std::string::npos) << error;
  // A failed open must leave nothing behind, neither a host document here nor a schematic document
  // in the lookup below.
  EXPECT_TRUE(TheClient().OpenDocuments().empty());
  ComPtr<ISch_Document> d;
  Server()->GetDocumentByPath(Path("bad.SchDoc"), d.put());
  EXPECT_FALSE(d);
}

TEST_F(SchModule, EditorSelectsAndDeselectsThroughItsLauncher) {
  std::string error;
  auto doc = TheClient().OpenDocumentFile(Path("sel.SchDoc"), u"", &error);
  TheClient().Show(doc.get());
  SchObject& sheet = static_cast<SchDocument*>(doc.get())->Sch();
  auto sch = Server();
  // Several kinds are used because selection has to reach every child of the sheet, whatever its
  // kind.
  for (int32_t kind : {eRectangle, eJunction, eSchComponent}) {
    ComPtr<ISch_BasicContainer> o;
    sch->CreateSchObject(kind, 0, o.put());
    sheet.As<ISch_Lib>()->AddSchObject(o.get());
  }
  ComPtr<hostapi::IServerModule> m;
  TheClient().GetServerModuleByName(u"SCH", m.put());
  ComPtr<hostapi::ICommandLauncher> launcher;
  ASSERT_EQ(m->GetCommandLauncher(launcher.put()), win::S_OK);
  // The launcher takes a writable buffer and its full size, so a string literal would not do. The
  // same buffer is refilled for the later commands.
  char buffer[4096] = "Action=All";
  ASSERT_EQ(launcher->LaunchCommand("Select", buffer, sizeof buffer, TheClient().CurrentView()), win::S_OK);
  for (auto& c : sheet.children) EXPECT_TRUE(c->selected) << SchKindName(c->kind);
  // Leaves a mixed selection, so DeSelect has to cope with children that are already unselected.
  sheet.children[1]->selected = false;
  std::strcpy(buffer, "ClipBoardMode=ClipBoardRing");
  EXPECT_EQ(launcher->LaunchCommand("Copy", buffer, sizeof buffer, TheClient().CurrentView()), win::S_OK);
  // The buffer still holds the parameters of Copy here: DeSelect needs no "Action=All", unlike
  // Select.
  EXPECT_EQ(launcher->LaunchCommand("DeSelect", buffer, sizeof buffer, TheClient().CurrentView()), win::S_OK);
  for (auto& c : sheet.children) EXPECT_FALSE(c->selected) << SchKindName(c->kind);
  // Select, Copy and DeSelect make three; the fourth launch comes after this count.
  EXPECT_EQ(CallsTo("ICommandLauncher.LaunchCommand").size(), 3u);
  // Select without "Action=All" selects nothing.
  std::strcpy(buffer, "Action=Inside");
  launcher->LaunchCommand("Select", buffer, sizeof buffer, nullptr);
  for (auto& c : sheet.children) EXPECT_FALSE(c->selected);
}

TEST_F(SchModule, ZoomProcessesZoomTheView) {
  std::string error;
  auto doc = TheClient().OpenDocumentFile(Path("zoom.SchDoc"), u"", &error);
  TheClient().Show(doc.get());
  SchObject& sheet = static_cast<SchDocument*>(doc.get())->Sch();
  ComPtr<ISch_BasicContainer> o;
  Server()->CreateSchObject(eRectangle, 0, o.put());
  auto rect = o.As<ISch_Rectangle>();
  // The rectangle starts left of the sheet's origin and reaches to 200'000'000, so the extent of
  // the contents differs from that of the sheet.
  rect->SetLocation({-5'000'000, 1'000'000});
  rect->SetCorner({200'000'000, 2'000'000});
  sheet.As<ISch_Lib>()->AddSchObject(o.get());
  // The cast gives null if the current view is not a schematic view.
  auto* view = dynamic_cast<SchView*>(TheClient().CurrentView());
  ASSERT_TRUE(view);

  char empty[255] = "";
  ASSERT_EQ(TheClient().LaunchProcess("SCH:ZoomDocument", empty, 255, view), win::S_OK);
  EXPECT_EQ(view->ZoomCount(), 1);
  // ZoomDocument stops at the sheet's edge although the rectangle goes beyond it.
  EXPECT_EQ(view->CurrentZoom().right, sheet.SheetWidth());
  char all[4096] = "Action=All";
  ASSERT_EQ(TheClient().LaunchProcess("Sch:Zoom", all, 4096, view), win::S_OK);
  EXPECT_EQ(view->ZoomCount(), 2);
  // Zooming to all covers sheet and contents together: left and right come from the rectangle, but
  // the top stays at the sheet's height because the rectangle only reaches 2'000'000.
  EXPECT_EQ(view->CurrentZoom().left, -5'000'000);
  EXPECT_EQ(view->CurrentZoom().right, 200'000'000);
  EXPECT_EQ(view->CurrentZoom().top, sheet.SheetHeight());
  ASSERT_EQ(TheClient().LaunchedProcesses().size(), 2u);
  EXPECT_EQ(TheClient().LaunchedProcesses()[1].parameters, "Action=All");
}

TEST_F(SchModule, CadhostInfoCountsKindsAndPrintsTheSheetSize) {
  const fs::path sheetPath = dir / "info.SchDoc";
  {
    // A local server writes the file without the host, and the scope ends its life before cadhost
    // opens the result.
    SchServer s;
    SchPtr sheet = s.NewDocument(eSheet, sheetPath.string());
    // The returned raw pointer outlives the local ComPtr because the container it was added to
    // keeps the object.
    auto add = [&](SchObject* to, int32_t kind) {
      ComPtr<ISch_BasicContainer> o;
      s.CreateSchObject(kind, 0, o.put());
      to->AddSchObject(o.get());
      return SchObject::From(o.get());
    };
    add(sheet.get(), ePolyline);
    add(sheet.get(), ePolyline);
    add(sheet.get(), eArc);
    SchObject* comp = add(sheet.get(), eSchComponent);
    // This third polyline sits inside the component, so the expected "Polyline 3" shows that the
    // count goes down into children.
    add(comp, ePolyline);
    sheet->As<ISch_Lib>()->SetUseCustomSheet(true);
    sheet->As<ISch_Lib>()->SetCustomSheetWidth(95'000'000);
    sheet->As<ISch_Lib>()->SetCustomSheetHeight(75'000'000);
    s.SaveDocument(*sheet);
  }
  auto run = [&](const std::vector<std::string>& args, std::string& out) {
    // Keeping the settings in the test's directory leaves the user's own untouched, and the empty
    // standard input means the program cannot wait for typing.
    std::string cmd = std::string(CB_BIN_DIR) + "/cadhost --settings '" + (dir / "settings").string() + "'";
    for (auto& a : args) cmd += " '" + a + "'";
    cmd += " </dev/null >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    const int status = std::system(cmd.c_str());
    std::ifstream in(dir / "out");
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    // A program ended by a signal has no exit status; -1 keeps that apart from the expected 0, 1
    // and 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out;
  ASSERT_EQ(run({"info", sheetPath.string()}, out), 0);
  // The whole output is compared, so the order of the lines counts too. The test adds no
  // designator or parameter itself; they come along with the objects it creates.
  EXPECT_EQ(out, "Arc 1\nPolyline 3\nDesignator 1\nSchComponent 1\nParameter 1\nSIZE 95000000 75000000\n");
  // A file that cannot be opened gives 1, a command without its argument gives 2.
  EXPECT_EQ(run({"info", (dir / "missing.SchDoc").string()}, out), 1);
  EXPECT_EQ(run({"info"}, out), 2);
}

TEST_F(SchModule, ARestartedServerHasItsDefaultPreferences) {
  ComPtr<ISch_Preferences> prefs;
  Server()->GetPreferences(prefs.put());
  // Both start as the opposite of the expected default, so a getter that writes nothing is
  // noticed.
  bool arrows = true, show = false;
  prefs->GetPinTypeArrows(arrows);
  EXPECT_FALSE(arrows);
  prefs->SetPinTypeArrows(true);
  prefs->SetShowTemplate(false);
  std::string error;
  EXPECT_TRUE(TheClient().OpenDocumentFile(Path("p.SchDoc"), u"", &error));
  ResetHost();
  StartBuiltInServers();
  // The reference to the old preferences is replaced, so the values below are those of the
  // restarted server.
  prefs = nullptr;
  Server()->GetPreferences(prefs.put());
  prefs->GetPinTypeArrows(arrows);
  prefs->GetShowTemplate(show);
  EXPECT_FALSE(arrows);
  EXPECT_TRUE(show);
  // The document opened before the reset must be gone from the server as well.
  EXPECT_TRUE(SchServer::Instance().Documents().empty());
}

TEST_F(SchModule, CadhostOpensSchematicDocumentsAndMakesTheFirstSheetCurrent) {
  {
    SchServer s;
    s.SaveDocument(*s.NewDocument(eSheet, (dir / "one.SchDoc").string()));
    s.SaveDocument(*s.NewDocument(eSchLib, (dir / "parts.SchLib").string()));
  }
  std::ofstream(dir / "bad.SchDoc") << "not json";
  // Unlike the run helper above, this one loads the fake plugin and keeps standard error, where
  // the text checked below arrives.
  auto run = [&](const std::vector<std::string>& args, std::string& err) {
    std::string cmd = std::string(CB_BIN_DIR) + "/cadhost --plugin '" + CB_BIN_DIR + "/libFakePlugin.so' --settings '" +
                      (dir / "settings").string() + "'";
    for (auto& a : args) cmd += " '" + a + "'";
    cmd += " </dev/null >/dev/null 2>'" + (dir / "err").string() + "'";
    const int status = std::system(cmd.c_str());
    std::ifstream in(dir / "err");
    std::stringstream ss;
    ss << in.rdbuf();
    err = ss.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string err;
  // The library is opened first on purpose: the sheet must become current although it comes
  // second.
  ASSERT_EQ(run({"--open", (dir / "parts.SchLib").string(), "--open", (dir / "one.SchDoc").string(), "run",
                 "CurrentDocument"},
                err),
            0)
      << err;
  EXPECT_NE(err.find("current:" + (dir / "one.SchDoc").string()), std::string::npos) << err;
  // One document that fails to open makes the whole run fail, even with a command named "Succeed".
  EXPECT_EQ(run({"--open", (dir / "bad.SchDoc").string(), "run", "Succeed"}, err), 1);
  EXPECT_NE(err.find("bad.SchDoc"), std::string::npos) << err;
}
