// Opening addresses through the host: the external browser, PDF page addresses, the current
// navigable document, open views; view addresses; host processes and the main window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <vcl/comobj.h>
#include <vcl/exceptions.h>
#include <win/advapi32.h>
#include <win/calllog.h>
#include <win/kernel32.h>
#include <win/oleauto.h>

#include "host/client.h"
#include "host/record.h"
#include "host/text.h"
#include "rt_address.h"
#include "rt_client_api.h"
#include "rt_server_implementation.h"
#include "rt_strings.h"

namespace fs = std::filesystem;

namespace {

// A document that navigates itself (a web page, a help viewer).
class PageDocument : public host::Document, public hostapi::INavigableDocument, public hostapi::IAddressableDocument {
 public:
  // The file name and kind are the same for each instance, and only the address varies. The task
  // page test relies on this name to find the document.
  explicit PageDocument(std::u16string address) : host::Document(u"page.Html", u"WEB"), address_(std::move(address)) {}
  // The document and both extra interfaces each bring these three methods. Sending them all to
  // host::Document gives the object a single reference count, whichever interface a caller holds.
  win::HRESULT QueryInterface(const win::GUID& iid, void** out) override { return host::Document::QueryInterface(iid, out); }
  win::ULONG AddRef() override { return host::Document::AddRef(); }
  win::ULONG Release() override { return host::Document::Release(); }
  // Keeps a record for the tests and also moves the document, so later address questions are
  // answered with the new place.
  win::HRESULT NavigateTo(const std::u16string& address, bool& navigated) override {
    navigations.push_back(address);
    address_ = address;
    navigated = true;
    return win::S_OK;
  }
  win::HRESULT GetAddress(std::u16string& address) override {
    address = address_;
    return win::S_OK;
  }
  win::HRESULT MatchesAddress(const std::u16string& address, bool& matches) override {
    matches = host::SameTextW(address, address_);
    return win::S_OK;
  }
  std::vector<std::u16string> navigations;

 protected:
  // Each interface is a separate base with its own position in the object, so the cast to the
  // exact base must come before the pointer is handed out. Other ids go on to host::Document.
  win::HRESULT QueryExtra(const win::GUID& iid, void** out) override {
    if (iid == win::IID_of<hostapi::INavigableDocument>)
      return host::HandOut(static_cast<hostapi::INavigableDocument*>(this), out);
    if (iid == win::IID_of<hostapi::IAddressableDocument>)
      return host::HandOut(static_cast<hostapi::IAddressableDocument*>(this), out);
    return host::Document::QueryExtra(iid, out);
  }

 private:
  std::u16string address_;
};

class PageServer : public host::ServerModule {
 public:
  PageServer() : host::ServerModule(u"WEB") {}
};

struct Address : ::testing::Test {
  host::Client& client = host::TheClient();
  // The fixture keeps its own reference, so tests can add documents to the module after it is
  // registered with the client.
  win::ComPtr<PageServer> pages{new PageServer};
  fs::path dir;

  void SetUp() override {
    // The reset comes first, because it would undo the servers registered after it. The runtime is
    // then bound afresh and pointed at this client, so no binding from another test is left.
    host::ResetHost();
    host::StartBuiltInServers();
    client.RegisterServerModule(u"WEB", win::ComPtr<hostapi::IServerModule>(pages.get()));
    win::settings::Reset();
    win::registry::Reset();
    rt::ResetClientApiBinding();
    rt::BindClientApi();
    rt::SetClient(&client);
    rt::ResetWorkspaceBinding();
    dir = fs::temp_directory_path() / ("cb_address_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The runtime lets go of the client before the host behind it is reset.
    rt::SetClient(nullptr);
    host::ResetHost();
    win::settings::Reset();
    win::registry::Reset();
    fs::remove_all(dir);
  }
  std::vector<std::string> ShellOpens() {
    std::vector<std::string> out;
    // For ShellExecuteA, argument 1 is the verb and argument 2 the file; argument 0, the window,
    // is left out.
    for (auto& c : win::calllog::CallsOf("ShellExecuteA")) out.push_back(c.args[1] + " " + c.args[2]);
    return out;
  }
  // Registers an old-style reader that takes pages, and its program.
  void RegisterReader() {
    // The program has to exist as a file, though it is never really run: the tests read the
    // recorded WinExec calls.
    fs::path program = dir / "reader";
    std::ofstream(program) << "#!";
    win::HKEY key = nullptr;
    win::RegCreateKeyExA(win::HKEY_CLASSES_ROOT, "acrobat\\Shell\\Open\\Command", 0, nullptr, 0, win::KEY_ALL_ACCESS,
                         nullptr, &key, nullptr);
    std::string command = "\"" + program.string() + "\" \"%1\"";
    // The size of a REG_SZ value includes its terminating zero, hence the added 1.
    win::RegSetValueExA(key, nullptr, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(command.c_str()),
                        win::DWORD(command.size() + 1));
    win::RegCloseKey(key);
    // This key gets no value; its presence is all that is registered.
    win::RegCreateKeyExA(win::HKEY_CLASSES_ROOT, "AcroPDF.PDF.1", 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key,
                         nullptr);
    win::RegCloseKey(key);
  }
};

TEST_F(Address, WebAddressesGoToTheShellWhileThePreferenceSaysSo) {
  host::SetPrefBool("UseExternalWebBrowser", true);
  // The spaces around the address are dropped and the scheme is recognised in capitals, but the
  // address reaches the shell in its own spelling.
  rt::OpenAddress(u"  HTTPS://example.org/help ");
  EXPECT_EQ(ShellOpens(), (std::vector<std::string>{"open HTTPS://example.org/help"}));

  // A host without the preference's export counts as "on".
  rt::ResetClientApiBinding();
  rt::OpenAddress(u"ftp://files.example.org/a");
  // The log was not cleared, so 2 means exactly one more call.
  EXPECT_EQ(ShellOpens().size(), 2u);
  rt::BindClientApi();

  host::SetPrefBool("UseExternalWebBrowser", false);
  // Both logs are emptied, so the next checks see only what this one address causes.
  win::calllog::Clear();
  host::ClearCallLog();
  rt::OpenAddress(u"http://example.org/");
  EXPECT_TRUE(ShellOpens().empty());
  // the later steps ran: the workspace's task page was asked for
  EXPECT_FALSE(host::CallsTo("IWorkspace.GetTaskPageAddress").empty());

  host::SetPrefBool("UseExternalWebBrowser", true);
  // Even with the preference on, a mail address is not treated as a web address.
  rt::OpenAddress(u"mailto:someone@example.org");
  EXPECT_TRUE(ShellOpens().empty());
}

TEST_F(Address, PdfPageAddresses) {
  // Accepted are a .pdf path and a page of at least 1, in either case. The last entry is a number
  // too large for a 32-bit int, which must be refused and not wrapped round to some page.
  struct Case {
    std::u16string address;
    bool accepted;
    int page;
  } cases[] = {
      {u"/help/Manual.pdf#page=12", true, 12},
      {u"/help/MANUAL.PDF#PAGE=1", true, 1},
      {u"/help/Manual.txt#PAGE=3", false, 0},
      {u"/help/Manual.pdf", false, 0},
      {u"/help/Manual.pdf#page=twelve", false, 0},  // no page, not page -1
      {u"/help/Manual.pdf#page=0", false, 0},
      {u"/help/Manual.pdf#page=99999999999", false, 0},
  };
  for (const auto& c : cases) {
    std::u16string a = c.address;
    int page = -7;
    EXPECT_EQ(rt::ExtractPdfPage(a, page), c.accepted) << host::WideToUtf8(c.address);
    if (c.accepted) {
      EXPECT_EQ(page, c.page);
      // On success the page mark is cut off and the path comes back in capitals; a refused address
      // is left exactly as it was.
      EXPECT_EQ(a, u"/HELP/MANUAL.PDF");
    } else {
      EXPECT_EQ(a, c.address);
    }
  }
}

TEST_F(Address, APdfAddressOpensTheReaderAtThePage) {
  // With the external browser off, the address goes on to the later steps, where PDF pages are
  // handled.
  host::SetPrefBool("UseExternalWebBrowser", false);
  RegisterReader();
  std::ofstream(dir / "Manual.pdf") << "%PDF-1.4";
  rt::OpenAddress(host::Utf8ToWide((dir / "Manual.pdf").string()) + u"#page=12");
  auto runs = win::calllog::CallsOf("WinExec");
  ASSERT_EQ(runs.size(), 1u);
  // The command line counts pages from 1, so it carries the 12 of the address. The DDE command
  // below counts from 0 and therefore gets 12 - 1 = 11.
  EXPECT_NE(runs[0].args[0].find("/a pagemode=bookmarks&page=12 \""), std::string::npos) << runs[0].args[0];
  auto dde = win::calllog::CallsOf("DdeClientTransaction");
  ASSERT_EQ(dde.size(), 1u);
  EXPECT_EQ(dde[0].args[0], "[DocGoTo(NULL, 11)]");

  // A text file with a page mark is not a PDF address: no reader is started.
  win::calllog::Clear();
  // The reader is still registered and the file exists, so only the extension can keep the reader
  // from starting.
  std::ofstream(dir / "Manual.txt") << "text";
  rt::OpenAddress(host::Utf8ToWide((dir / "Manual.txt").string()) + u"#PAGE=3");
  EXPECT_TRUE(win::calllog::CallsOf("WinExec").empty());
}

TEST_F(Address, TheCurrentNavigableDocumentNavigatesUnlessItIsThere) {
  host::SetPrefBool("UseExternalWebBrowser", false);
  win::ComPtr<PageDocument> page(new PageDocument(u"help://topics/start"));
  pages->AddDocument(win::ComPtr<host::Document>(page.get()));
  // Adding the document to its server is not enough; it has to be the current one to be asked to
  // navigate.
  client.Show(page.get());

  // The same address in another case: the document is already there, so nothing is navigated.
  rt::OpenAddress(u"HELP://topics/START");
  EXPECT_TRUE(page->navigations.empty());
  rt::OpenAddress(u"help://topics/other");
  EXPECT_EQ(page->navigations, (std::vector<std::u16string>{u"help://topics/other"}));
}

TEST_F(Address, AnOpenViewOfTheAddressIsShown) {
  host::SetPrefBool("UseExternalWebBrowser", false);
  std::string error;
  auto a = client.OpenDocumentFile(host::Utf8ToWide((dir / "a.SchDoc").string()), u"", &error);
  auto b = client.OpenDocumentFile(host::Utf8ToWide((dir / "b.SchDoc").string()), u"", &error);
  ASSERT_TRUE(a && b);
  // Brings the first document to the front, so the second becoming current below is the work of
  // OpenAddress.
  client.Show(a.get());
  // Written in capitals to show that the search through open views ignores case.
  rt::OpenAddress(host::Utf8ToWide((dir / "B.SCHDOC").string()));
  // Only the second document is listed, so the direct Show call above does not count here.
  EXPECT_EQ(client.ShownDocuments(), (std::vector<std::u16string>{b->FileName()}));
  EXPECT_EQ(client.CurrentView()->Owner(), b.get());
}

TEST_F(Address, AFileOfTheHostIsOpenedByTheNavigationManager) {
  host::SetPrefBool("UseExternalWebBrowser", false);
  // Needed only in this test, and cleared again at its end so that the others run without this
  // binding.
  rt::BindVfsApi();
  const fs::path sheet = dir / "closed.SchDoc";
  {
    std::string error;
    auto d = client.OpenDocumentFile(host::Utf8ToWide(sheet.string()), u"", &error);
    // Saved and then closed, so the file exists on disk but no open view can answer for it. That
    // leaves the navigation manager to open it.
    ASSERT_TRUE(d && d->Save(u"BINARY", &error)) << error;
    client.CloseDocument(d.get());
  }
  rt::OpenAddress(host::Utf8ToWide(sheet.string()));
  // The recorded location shows which route was taken; the document lookup that follows shows that
  // the file was really opened.
  EXPECT_EQ(client.Navigation().OpenedLocations(), (std::vector<std::u16string>{host::Utf8ToWide(sheet.string())}));
  EXPECT_NE(client.FindDocument(host::Utf8ToWide(sheet.string())), nullptr);
  rt::ClearVfsApi();
}

TEST_F(Address, ViewAddresses) {
  std::string error;
  auto d = client.OpenDocumentFile(host::Utf8ToWide((dir / "a.SchDoc").string()), u"", &error);
  ASSERT_TRUE(d);
  const std::u16string file = d->FileName();
  host::DocumentView* first = d->Views()[0].get();
  first->SetState(u"Zoom=2|Left=10");
  // The view's state follows a '?', and its '|' separators turn into ';'.
  EXPECT_EQ(rt::GetViewAddress(first), file + u"?Zoom=2;Left=10");
  first->SetState(u"");
  // An empty state leaves out the '?' too, so the address is just the file.
  EXPECT_EQ(rt::GetViewAddress(first), file);

  host::DocumentView* second = d->AddView(u"Detail");
  second->SetState(u"Zoom=4|Top=3");
  // A view added under a name puts ViewName before its state, which tells it apart from the first
  // view of the same file.
  EXPECT_EQ(rt::GetViewAddress(second), file + u"?ViewName=Detail;Zoom=4;Top=3");
  // An address made from a view must lead back to that view.
  EXPECT_TRUE(rt::ViewMatchesAddress(second, rt::GetViewAddress(second)));
  // A null view matches nothing and has an empty address; neither call raises an error.
  EXPECT_FALSE(rt::ViewMatchesAddress(nullptr, file));
  EXPECT_EQ(rt::GetViewAddress(nullptr), u"");

  // An addressable document answers for its views.
  win::ComPtr<PageDocument> page(new PageDocument(u"help://x"));
  pages->AddDocument(win::ComPtr<host::Document>(page.get()));
  host::DocumentView* view = page->AddView();
  // The document's own address is used here, not its file name page.Html.
  EXPECT_EQ(rt::GetViewAddress(view), u"help://x");
  EXPECT_TRUE(rt::ViewMatchesAddress(view, u"HELP://X"));
  // Both sides are compared as the same interface type, since the object's bases lie at different
  // addresses.
  EXPECT_EQ(rt::FindOpenViewByAddress(u"help://X").get(), static_cast<hostapi::IServerDocumentView*>(view));
}

TEST_F(Address, TaskPageNavigatesWhenTheWorkspaceHasOne) {
  host::SetPrefBool("UseExternalWebBrowser", false);
  win::ComPtr<PageDocument> tasks(new PageDocument(u"tasks://home"));
  pages->AddDocument(win::ComPtr<host::Document>(tasks.get()));
  // The document is open already, but without a task page address in the workspace nothing
  // connects it to this call, so it returns false and does not navigate.
  EXPECT_FALSE(rt::OpenInTaskPage(u"tasks://compile"));  // no task page address yet
  // The second argument is the file name that PageDocument carries.
  client.TheWorkspace().SetTaskPageAddress(u"PickATask", u"page.Html");
  EXPECT_TRUE(rt::OpenInTaskPage(u"tasks://compile"));
  EXPECT_EQ(tasks->navigations, (std::vector<std::u16string>{u"tasks://compile"}));
}

TEST_F(Address, HostFailuresRaiseOutOfOpenAddress) {
  // Makes the named host call return a failure code, which the runtime has to turn into an
  // exception and not swallow.
  host::FailOn("INavigationManager.NormalizeAddress", win::E_FAIL);
  EXPECT_THROW(rt::OpenAddress(u"anything"), vcl::EOleSysError);
}

TEST_F(Address, HostProcessesAndTheMainWindow) {
  char params[64] = "Address=help://x";
  // The buffer is passed on with its size, and the host records the text it held at launch.
  rt::RunHostProcess("HelpAdvisor:ShowDynamicHelp", params, sizeof params);
  ASSERT_EQ(client.LaunchedProcesses().size(), 1u);
  EXPECT_EQ(client.LaunchedProcesses()[0].name, "HelpAdvisor:ShowDynamicHelp");
  EXPECT_EQ(client.LaunchedProcesses()[0].parameters, "Address=help://x");

  // Here the client itself is present but will not hand out its launcher, and that is an error.
  // Having no client at all, further down, is not.
  host::FailOn("IClient.QueryInterface(IProcessLauncher)", win::E_NOINTERFACE);
  EXPECT_THROW(rt::RunHostProcess("Sch:Zoom", params, sizeof params), vcl::EOleSysError);
  // Cleared so that the forced failure cannot affect the calls that follow.
  host::ClearFailures();

  // Before the host has a main window the answer is null, without an exception.
  EXPECT_EQ(rt::GetHostMainWindow(), nullptr);
  win::HWND main = client.CreateMainWindow();
  EXPECT_EQ(rt::GetHostMainWindow(), main);

  // Without a client, running a process quietly does nothing.
  rt::SetClient(nullptr);
  EXPECT_NO_THROW(rt::RunHostProcess("Sch:Zoom", params, sizeof params));
  EXPECT_EQ(rt::GetHostMainWindow(), nullptr);
  // Still the one launch from the start: neither the failed call nor the one without a client was
  // recorded.
  EXPECT_EQ(client.LaunchedProcesses().size(), 1u);
}

TEST_F(Address, TheRaiseHookPublishesTheErrorAndRaisesAsBefore) {
  // Static, so that the lambda below can count without a capture; one with captures would not
  // convert to a plain function pointer. It is set to zero separately because a repeated run of
  // the test keeps the old value.
  static int previousCalls = 0;
  previousCalls = 0;
  vcl::TRaiseExceptionProc saved = vcl::RaiseExceptionProc;
  // Has to be in place before the hook is installed, so that it is the previous handler the hook
  // must pass calls on to.
  vcl::RaiseExceptionProc = [](uint32_t, uint32_t, uint32_t, const uintptr_t*) { ++previousCalls; };
  rt::InstallRaiseHook();
  try {
    throw vcl::EConvertError("'x' is not a valid integer value");
  } catch (const vcl::EConvertError&) {
  }
  // Removed before the checks, so exceptions raised from here on do not pass through it.
  rt::RemoveRaiseHook();
  // Exactly one call: the hook adds its own step and still lets the earlier handler run once.
  EXPECT_EQ(previousCalls, 1);
  win::ComPtr<win::IErrorInfo> info;
  // GetErrorInfo gives up the thread's error object and clears it, so it is fetched once and then
  // read.
  ASSERT_EQ(win::GetErrorInfo(0, info.put()), win::S_OK);
  std::u16string source, description;
  info->GetSource(source);
  info->GetDescription(description);
  EXPECT_EQ(description, u"'x' is not a valid integer value");
  // The source is the library's bare file name; the check for '/' makes sure that no directory
  // gets into it.
  EXPECT_EQ(source, rt::AnsiToWide(rt::GetLibraryFileName()));
  EXPECT_FALSE(source.empty());
  EXPECT_EQ(source.find(u'/'), std::u16string::npos);
  // This pointer is global to the process, so the handler found at the start is put back for the
  // other tests.
  vcl::RaiseExceptionProc = saved;
}

}  // namespace
