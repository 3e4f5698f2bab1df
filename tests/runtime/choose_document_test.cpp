// Listing and visiting documents over the host: two server modules, open and closed documents,
// a project in the workspace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <hostapi/server_factory.h>
#include <vcl/comobj.h>
#include <win/kernel32.h>

#include "host/client.h"
#include "host/record.h"
#include "host/text.h"
#include "rt_address.h"
#include "rt_choose_document.h"
#include "rt_server_implementation.h"
#include "rt_strings.h"

namespace fs = std::filesystem;

namespace {

// A second server: it holds documents given to it, of any kind.
class OtherServer : public host::ServerModule {
 public:
  // Acts as the other module in the walks. It recognises ".Txt" paths as TEXT, but documents of a
  // different kind can still be put into it directly, as OpenInOther does.
  OtherServer() : host::ServerModule(u"OTHER") {}
  std::u16string KindOfPath(const std::u16string& path) const override {
    // The length test keeps the subtraction from wrapping below zero. A path that is just ".Txt"
    // has size 4 and gets no kind, and the comparison is case-sensitive.
    return path.size() > 4 && path.substr(path.size() - 4) == u".Txt" ? u"TEXT" : u"";
  }
  bool ServesKind(const std::u16string& kind) const override { return host::SameTextW(kind, u"TEXT"); }
};

// A null list gives an empty vector. Directories are dropped because the temporary path differs
// from run to run.
std::vector<std::string> Names(const rt::TDocumentList& list) {
  std::vector<std::string> out;
  if (list)
    for (int i = 0; i < list->Count(); ++i) out.push_back(fs::path(list->Strings(i)).filename().string());
  return out;
}

// Gives a visited document in the same form as Names gives a listed one, so both can be compared
// with the same expected names.
std::string NameOf(hostapi::IServerDocument* d) {
  std::u16string f;
  d->GetFileName(f);
  return fs::path(host::WideToUtf8(f)).filename().string();
}

struct Walks : ::testing::Test {
  fs::path dir;
  host::Client& client = host::TheClient();
  // The fixture keeps its own reference, since tests add documents to this module after it is
  // registered.
  win::ComPtr<OtherServer> other{new OtherServer};

  void SetUp() override {
    host::ResetHost();
    host::StartBuiltInServers();
    // Registered after the built-in servers. The listings follow this order, so documents held
    // here come last.
    client.RegisterServerModule(u"OTHER", win::ComPtr<hostapi::IServerModule>(other.get()));
    rt::SetClient(&client);
    // The workspace binding belongs to the runtime and not to the host, so it is reset separately.
    rt::ResetWorkspaceBinding();
    dir = fs::temp_directory_path() / ("cb_walks_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    rt::SetClient(nullptr);
    host::ResetHost();
    fs::remove_all(dir);
  }
  std::u16string Path(const std::string& name) const { return host::Utf8ToWide((dir / name).string()); }
  host::Document* Open(const std::string& name) {
    std::string error;
    // No kind is given, so it has to come from the path. The pointer returned is borrowed: the
    // host holds the document, and ResetHost ends that.
    auto d = client.OpenDocumentFile(Path(name), u"", &error);
    EXPECT_TRUE(d) << error;
    return d.get();
  }
  // A document of kind SCH held by the second server.
  host::Document* OpenInOther(const std::string& name) {
    win::ComPtr<host::Document> d(new host::Document(Path(name), u"SCH"));
    other->AddDocument(d);
    return d.get();
  }
  // Adds paths without opening anything, so a project can name documents that are closed. Every
  // project made here has the path of Board.PrjSch.
  host::Project* MakeProject(const std::vector<std::string>& names) {
    host::Project* p = client.TheWorkspace().AddProject(Path("Board.PrjSch"));
    for (auto& n : names) p->Add(Path(n));
    return p;
  }
};

// The order is by module and then by opening within it: b.SchDoc was opened first but comes after
// the built-in server's documents. Kinds match without regard to case, and an empty kind matches
// every document.
TEST_F(Walks, OpenDocumentsOfAKindInModuleOrder) {
  OpenInOther("b.SchDoc");  // the second module's document is opened first
  Open("a.SchDoc");
  Open("parts.SchLib");
  win::ComPtr<host::Document> text(new host::Document(Path("notes.Txt"), u"TEXT"));
  other->AddDocument(text);

  EXPECT_EQ(Names(rt::ListOpenDocumentsOfKind("sch")), (std::vector<std::string>{"a.SchDoc", "b.SchDoc"}));
  EXPECT_EQ(Names(rt::ListOpenDocumentsOfKind("")),
            (std::vector<std::string>{"a.SchDoc", "parts.SchLib", "b.SchDoc", "notes.Txt"}));
  // No match gives a null list and not an empty one, so a caller has to test it before reading
  // Count.
  EXPECT_EQ(rt::ListOpenDocumentsOfKind("PCB"), nullptr);

  std::vector<std::string> visited;
  rt::ForEachOpenDocumentOfKind("SCH", [&](hostapi::IServerDocument* d) { visited.push_back(NameOf(d)); });
  EXPECT_EQ(visited, (std::vector<std::string>{"a.SchDoc", "b.SchDoc"}));
}

// Names pass between UTF-8 and UTF-16 on the way to the host and back. U+1F600 is the hardest
// case: it takes four bytes in UTF-8 and two units, D83D DE00, in UTF-16.
TEST_F(Walks, DocumentsUnderAnyNameAreListedAndVisited) {
  const std::vector<std::string> names = {"\u00c4rger.SchDoc", "\u0416\u0443\u043a.SchDoc", "\u4e2d\u6587.SchDoc",
                                          "\U0001F600.SchDoc"};
  for (const auto& n : names) Open(n);
  // the list holds the file system's names, and each leads back to its document
  EXPECT_EQ(Names(rt::ListOpenDocumentsOfKind("SCH")), names);
  std::vector<std::string> visited;
  rt::ForEachOpenDocumentOfKind("SCH", [&](hostapi::IServerDocument* d) { visited.push_back(NameOf(d)); });
  EXPECT_EQ(visited, names);
  MakeProject(names);
  visited.clear();
  rt::ForEachProjectDocumentOfKind("SCH", client.FindDocument(Path(names[0])),
                                   [&](hostapi::IServerDocument* d) { visited.push_back(NameOf(d)); }, false);
  EXPECT_EQ(visited, names);
}

TEST_F(Walks, ProjectWalkOpensAndShowsClosedSheets) {
  host::Document* a = Open("a.SchDoc");
  Open("c.SchDoc");
  MakeProject({"a.SchDoc", "b.SchDoc", "parts.SchLib", "c.SchDoc"});
  // Empties the log so that the calls counted below come from the walk.
  host::ClearCallLog();

  std::vector<std::string> visited;
  rt::ForEachProjectDocumentOfKind(
      "SCH", a, [&](hostapi::IServerDocument* d) { visited.push_back(NameOf(d)); }, true);

  EXPECT_EQ(visited, (std::vector<std::string>{"a.SchDoc", "b.SchDoc", "c.SchDoc"}));
  auto opened = host::CallsTo("IClient.OpenDocument");
  // a and c were already open, so b is the one document the walk had to open.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("b.SchDoc"), std::string::npos);
  EXPECT_NE(opened[0].find("\"SCH\""), std::string::npos);
  ASSERT_EQ(client.ShownDocuments().size(), 2u);  // the opened sheet, then the given one again
  EXPECT_EQ(client.ShownDocuments()[0], Path("b.SchDoc"));
  EXPECT_EQ(client.ShownDocuments()[1], Path("a.SchDoc"));
  EXPECT_EQ(client.CurrentView()->Owner(), a);
}

TEST_F(Walks, ProjectWalkWithoutShowingOrWithEverythingOpen) {
  host::Document* a = Open("a.SchDoc");
  Open("b.SchDoc");
  MakeProject({"a.SchDoc", "b.SchDoc"});
  int calls = 0;
  auto count = [&](hostapi::IServerDocument*) { ++calls; };

  rt::ForEachProjectDocumentOfKind("sch", a, count, true);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(host::CallsTo("IClient.OpenDocument").empty());
  // Nothing had to be opened, yet the given document is still shown once at the end of the walk.
  EXPECT_EQ(client.ShownDocuments(), (std::vector<std::u16string>{Path("a.SchDoc")}));

  MakeProject({"a.SchDoc", "b.SchDoc", "d.SchDoc"});
  // The counter runs on from the first walk: 2 visits there and 3 here make 5. Showing is off, so
  // the shown list keeps its single entry from before.
  rt::ForEachProjectDocumentOfKind("SCH", a, count, false);
  EXPECT_EQ(calls, 5);                                         // d was opened, not shown
  EXPECT_EQ(client.ShownDocuments().size(), 1u);
  EXPECT_NE(client.FindDocument(Path("d.SchDoc")), nullptr);
}

// The given document is open, but no project lists it. The walk then ends without visiting
// anything, and without showing the given document again even though showing is on.
TEST_F(Walks, ADocumentOutsideEveryProjectVisitsNothing) {
  host::Document* a = Open("a.SchDoc");
  MakeProject({"b.SchDoc"});
  int calls = 0;
  rt::ForEachProjectDocumentOfKind("SCH", a, [&](hostapi::IServerDocument*) { ++calls; }, true);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(client.ShownDocuments().empty());
  EXPECT_EQ(rt::ListProjectDocumentsOfKindForPath("SCH", host::WideToUtf8(Path("a.SchDoc"))), nullptr);
}

// The path may be that of the project itself and not just of a document in it. Neither listed
// document is open, so the list does not depend on open documents.
TEST_F(Walks, AProjectIsFoundByItsOwnPathToo) {
  MakeProject({"a.SchDoc", "parts.SchLib"});
  EXPECT_EQ(Names(rt::ListProjectDocumentsOfKindForPath("SCHLIB", host::WideToUtf8(Path("Board.PrjSch")))),
            (std::vector<std::string>{"parts.SchLib"}));
}

// An exception from the visitor passes through to the caller and stops the walk at its first
// document: one call from each walk makes 2.
TEST_F(Walks, AnExceptionOrAHostFailureEndsTheWalk) {
  host::Document* a = Open("a.SchDoc");
  Open("b.SchDoc");
  MakeProject({"a.SchDoc", "b.SchDoc"});
  int calls = 0;
  auto raise = [&](hostapi::IServerDocument*) {
    ++calls;
    throw vcl::EAbort("stop");
  };
  EXPECT_THROW(rt::ForEachOpenDocumentOfKind("SCH", raise), vcl::EAbort);
  EXPECT_THROW(rt::ForEachProjectDocumentOfKind("SCH", a, raise, true), vcl::EAbort);
  EXPECT_EQ(calls, 2);
  // The given document is not shown again when the walk ends by an exception.
  EXPECT_TRUE(client.ShownDocuments().empty());

  // The project walk asks the client for the kind of a path, while the open-document list asks the
  // document itself. Each gets its own failure here, and both surface as EOleSysError.
  host::FailOn("IClient.GetDocumentKind", win::E_FAIL);
  EXPECT_THROW(rt::ForEachProjectDocumentOfKind("SCH", a, [](hostapi::IServerDocument*) {}, true),
               vcl::EOleSysError);
  // Lifts the first failure, so the next one is tested alone.
  host::ClearFailures();
  host::FailOn("IServerDocument.GetKind", win::E_FAIL);
  EXPECT_THROW(rt::ListOpenDocumentsOfKind("SCH"), vcl::EOleSysError);
}

TEST_F(Walks, WithoutTheWorkspaceModuleThereIsNoWorkspaceUntilItAppears) {
  win::HMODULE module = win::GetModuleHandleA(hostapi::kWorkspaceModuleName);
  ASSERT_NE(module, nullptr);
  // Taking the module away makes the lookup of the workspace function fail.
  win::UnregisterModule(module);
  win::ComPtr<hostapi::IWorkspace> workspace;
  // A missing module is not an error: the call succeeds and leaves the pointer null, so callers
  // have to test the pointer and not just the result.
  EXPECT_EQ(rt::GetWorkspaceFromHost(workspace), win::S_OK);
  EXPECT_EQ(workspace, nullptr);
  host::Document* a = Open("a.SchDoc");
  MakeProject({"a.SchDoc"});
  int calls = 0;
  // The project exists in the host, but without a workspace it cannot be found, so nothing is
  // visited.
  rt::ForEachProjectDocumentOfKind("SCH", a, [&](hostapi::IServerDocument*) { ++calls; }, false);
  EXPECT_EQ(calls, 0);

  // The host loads it later: the next call finds it.
  static hostapi::GetWorkspace_t entry = [](hostapi::IWorkspace** w) -> win::HRESULT {
    *w = &host::TheClient().TheWorkspace();
    (*w)->AddRef();
    return win::S_OK;
  };
  // The lambda captures nothing, so it converts to a plain function pointer and can stand as an
  // exported symbol. It adds a reference that the receiver has to release.
  win::RegisterModule(hostapi::kWorkspaceModuleName, {{hostapi::kGetWorkspaceName, reinterpret_cast<void*>(entry)}});
  // Shows that the earlier failed lookup was not remembered as final.
  EXPECT_EQ(rt::GetWorkspaceFromHost(workspace), win::S_OK);
  EXPECT_NE(workspace, nullptr);
  rt::ForEachProjectDocumentOfKind("SCH", a, [&](hostapi::IServerDocument*) { ++calls; }, false);
  EXPECT_EQ(calls, 1);
}

}  // namespace
