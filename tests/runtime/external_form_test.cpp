/*
 * Checks the wrappers that let the host show and drive the runtime's forms: plain external forms,
 * options pages and document options views. Calls from the host go through a wrapper to its form,
 * and a failure or exception in the form comes back as a result code. Much of the rest concerns
 * lifetime. A wrapper either frees its form with itself or leaves it to a posted message, and
 * counters outside the forms show when each one has gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <vcl/forms.h>
#include <win/user32.h>

#include "host/client.h"
#include "host/options_page.h"
#include "rt_external_form.h"
#include "rt_server_implementation.h"

namespace {

using win::S_OK;

struct CountedForm : vcl::TForm {
  explicit CountedForm(int* freed) : vcl::TForm(nullptr), freed_(freed) {}
  // The counter belongs to the test and not to the form, so it can be read after the form is
  // destroyed. It has to outlive the form.
  ~CountedForm() override { ++*freed_; }
  int* freed_;
};

// Is both the form and the page interface, and records the calls that reach it. CancelChanges
// fails on purpose, to give the wrapper a failure to pass on.
struct PageForm : CountedForm, hostapi::IOptionsPage {
  using CountedForm::CountedForm;
  std::vector<std::string> calls;
  win::HRESULT QueryInterface(const win::GUID&, void** out) override {
    *out = nullptr;
    // Refuses every interface, so the wrapper has to recognise the page in some other way.
    return win::E_NOINTERFACE;
  }
  // The counts are constant: references do not control this object's life, which ends when its
  // form is deleted.
  win::ULONG AddRef() override { return 1; }
  win::ULONG Release() override { return 1; }
  win::HRESULT GetModified(bool& m) override { calls.push_back("GetModified"); m = true; return S_OK; }
  win::HRESULT SetModified(bool m) override { calls.push_back(m ? "SetModified true" : "SetModified false"); return S_OK; }
  win::HRESULT LoadOptions() override { calls.push_back("LoadOptions"); return S_OK; }
  win::HRESULT SaveOptions() override { calls.push_back("SaveOptions"); return S_OK; }
  win::HRESULT GetHelpContext(int32_t& c) override { calls.push_back("GetHelpContext"); c = 42; return S_OK; }
  win::HRESULT SetDefaults() override { calls.push_back("SetDefaults"); return S_OK; }
  win::HRESULT CancelChanges() override { calls.push_back("CancelChanges"); return win::E_FAIL; }
};

// The host's window that carries a page.
struct Holder : hostapi::IExternalFormHolder {
  win::HWND window;
  int refs = 0;
  explicit Holder(win::HWND w) : window(w) {}
  win::HRESULT QueryInterface(const win::GUID&, void** out) override {
    *out = nullptr;
    return win::E_NOINTERFACE;
  }
  win::ULONG AddRef() override { return ++refs; }
  // Counts without deleting, since the holder lives on the test's stack. A wrapper has to let go
  // of it before it leaves scope.
  win::ULONG Release() override { return --refs; }
  win::HRESULT GetParentWindow(win::HWND& w) override { w = window; return S_OK; }
};

// Handles what is queued and returns when the queue is empty, without waiting. Delayed destruction
// needs this, because the form is freed when its message is dispatched.
void PumpMessages() {
  win::MSG m;
  while (win::PeekMessageA(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageA(&m);
}

struct ExternalForms : ::testing::Test {
  host::Client& client = host::TheClient();
  int freed = 0;
  void SetUp() override {
    host::ResetHost();
    rt::SetClient(&client);
  }
  void TearDown() override {
    // Frees waiting forms while the fixture's counter still exists, as their destructors write to
    // it. The messages left over are then drained.
    rt::DestroyPendingFormsNow();
    PumpMessages();
    // Otherwise the next test would get immediate instead of delayed destruction.
    client.SetShuttingDown(false);
    rt::SetClient(nullptr);
    host::ResetHost();
  }
};

TEST_F(ExternalForms, AnOptionsPageIsShownInTheHostWindowAndAnswersApplyAndCancel) {
  int hostFreed = 0;
  CountedForm hostWindow(&hostFreed);
  auto* form = new PageForm(&freed);
  form->SetBounds(10, 20, 200, 100);
  win::ComPtr<rt::TOptionsPage> page(new rt::TOptionsPage(form));
  // The wrapper removes the border, so the form can sit inside the host's window.
  EXPECT_EQ(form->BorderStyle(), vcl::bsNone);
  Holder holder(hostWindow.Handle());

  // The holder supplies the parent window, so it has to be set before ShowInParent; without one,
  // the form stays hidden.
  ASSERT_EQ(page->SetHolder(&holder), S_OK);
  ASSERT_EQ(page->ShowInParent(), S_OK);
  EXPECT_EQ(form->ParentWindow(), hostWindow.Handle());
  EXPECT_TRUE(form->Visible());
  int32_t l = 0, t = 0, w = 0, h = 0;
  ASSERT_EQ(page->GetBounds(l, t, w, h), S_OK);
  EXPECT_EQ(std::vector<int32_t>({l, t, w, h}), std::vector<int32_t>({10, 20, 200, 100}));

  bool modified = false;
  int32_t help = 0;
  EXPECT_EQ(page->GetModified(modified), S_OK);
  EXPECT_TRUE(modified);
  EXPECT_EQ(page->GetHelpContext(help), S_OK);
  EXPECT_EQ(help, 42);
  EXPECT_EQ(page->SaveOptions(), S_OK);
  // The page returned E_FAIL, but the wrapper turns a failure into E_UNEXPECTED.
  EXPECT_EQ(page->CancelChanges(), win::E_UNEXPECTED);  // the page's failure reaches the host
  // The order and the length both count, so a call that was repeated or added would fail here.
  EXPECT_EQ(form->calls, (std::vector<std::string>{"GetModified", "GetHelpContext", "SaveOptions", "CancelChanges"}));

  // Detached by an empty holder: no window, invisible, no parent window.
  ASSERT_EQ(page->SetHolder(nullptr), S_OK);
  EXPECT_FALSE(form->HandleAllocated());
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(form->ParentWindow(), nullptr);
  page.reset();
  EXPECT_EQ(freed, 1);  // the page owns its form
}

// A wrapper without a form answers as an unmodified page with help context -1, and saving
// succeeds. A form that exists but is not an options page is an error instead.
TEST_F(ExternalForms, APageWithoutItsFormOrOfAPlainForm) {
  win::ComPtr<rt::TOptionsPage> empty(new rt::TOptionsPage(nullptr));
  bool modified = true;
  int32_t help = 0;
  EXPECT_EQ(empty->GetModified(modified), S_OK);
  EXPECT_FALSE(modified);
  EXPECT_EQ(empty->GetHelpContext(help), S_OK);
  EXPECT_EQ(help, -1);
  EXPECT_EQ(empty->SaveOptions(), S_OK);

  win::ComPtr<rt::TOptionsPage> plain(new rt::TOptionsPage(new CountedForm(&freed)));
  EXPECT_EQ(plain->GetModified(modified), win::E_UNEXPECTED);
  EXPECT_EQ(plain->LoadOptions(), win::E_UNEXPECTED);
}

TEST_F(ExternalForms, ShowInParentWithoutHolderAndGetHandleCreateNoWindow) {
  auto* form = new CountedForm(&freed);
  form->SetBounds(5, 6, 50, 60);
  win::ComPtr<rt::TExternalForm> wrapper(new rt::TExternalForm(form, true));
  // Starts as a non-null value, so the null below proves that GetHandle wrote its answer.
  win::HWND handle = reinterpret_cast<win::HWND>(1);
  ASSERT_EQ(wrapper->GetHandle(handle), S_OK);
  EXPECT_EQ(handle, nullptr);
  EXPECT_FALSE(form->HandleAllocated());
  ASSERT_EQ(wrapper->ShowInParent(), S_OK);
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(form->Left(), 5);
  EXPECT_EQ(form->Top(), 6);
}

TEST_F(ExternalForms, AFormNotOwnedIsFreedAfterThePostedMessage) {
  // The false means that the form is not owned. Releasing the wrapper then posts a message and
  // leaves the form waiting instead of deleting it.
  win::ComPtr<rt::TExternalForm> wrapper(new rt::TExternalForm(new CountedForm(&freed), false));
  wrapper.reset();
  EXPECT_EQ(freed, 0);
  EXPECT_EQ(rt::PendingDelayedDestroyers(), 1);
  PumpMessages();
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(rt::PendingDelayedDestroyers(), 0);

  // While the client is shutting down, the form goes as soon as its wrapper does, and nothing is
  // left waiting for a message.
  client.SetShuttingDown(true);
  wrapper = win::ComPtr<rt::TExternalForm>(new rt::TExternalForm(new CountedForm(&freed), false));
  wrapper.reset();
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(rt::PendingDelayedDestroyers(), 0);
}

// At unload the waiting forms go at once, and the message posted for them reaches nothing.
TEST_F(ExternalForms, UnloadFreesTheWaitingFormsAtOnce) {
  win::ComPtr<rt::TExternalForm> wrapper(new rt::TExternalForm(new CountedForm(&freed), false));
  wrapper.reset();
  ASSERT_EQ(rt::PendingDelayedDestroyers(), 1);
  rt::DestroyPendingFormsNow();
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(rt::PendingDelayedDestroyers(), 0);
  win::MSG m;
  // Looks for this one message without removing it, to show that none is left in the queue.
  EXPECT_FALSE(win::PeekMessageA(&m, nullptr, rt::WM_DESTROYFORMLATER, rt::WM_DESTROYFORMLATER, win::PM_NOREMOVE));
  PumpMessages();
  // Still 1: draining the queue does not free the form a second time.
  EXPECT_EQ(freed, 1);
}

TEST_F(ExternalForms, TheHostsPreferencesWindowCarriesThePage) {
  auto* form = new PageForm(&freed);
  win::ComPtr<host::OptionsPageWindow> window(new host::OptionsPageWindow);
  {
    // The inner scope drops the test's reference, so from its end on the window keeps the page
    // alive.
    win::ComPtr<rt::TOptionsPage> page(new rt::TOptionsPage(form));
    ASSERT_EQ(window->Embed(page.get()), S_OK);
  }
  EXPECT_EQ(form->ParentWindow(), window->Window());
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(window->Apply(), S_OK);
  EXPECT_EQ(window->Cancel(), win::E_UNEXPECTED);
  // Embedding the page loads its options, Apply saves them, and Cancel reaches the page even
  // though it fails.
  EXPECT_EQ(form->calls, (std::vector<std::string>{"LoadOptions", "SaveOptions", "CancelChanges"}));
  EXPECT_EQ(window->Close(), S_OK);
  EXPECT_EQ(freed, 1);  // the last reference went with the window's
  EXPECT_EQ(rt::PendingDelayedDestroyers(), 0);
}

struct KindForm : rt::TDocumentOptionsForm {
  explicit KindForm(int* freed) : rt::TDocumentOptionsForm(nullptr), freed_(freed) {}
  ~KindForm() override { ++*freed_; }
  void SetDocumentKind(const std::string& kind) override { calls.push_back("kind " + kind); }
  void SetOption(const std::string& n, const std::string& v) override { calls.push_back(n + "=" + v); }
  void GetOption(const std::string& n, std::string& v) override { v = n == "Units" ? "mm" : ""; }
  // Throws instead of returning a code, to show that the view does not let an exception out to the
  // host.
  void CancelChanges() override { throw vcl::Exception("refused"); }
  std::vector<std::string> calls;
  int* freed_;
};

TEST_F(ExternalForms, ADocumentOptionsViewForwardsToItsForm) {
  auto* form = new KindForm(&freed);
  form->Create(nullptr);
  win::ComPtr<rt::TDocumentOptionsView> view(new rt::TDocumentOptionsView(form));
  // The form points back to its view, so the link exists in both directions.
  EXPECT_EQ(form->View, view.get());
  win::ComPtr<hostapi::IDocumentOptionsView> asHost;
  ASSERT_EQ(view->QueryInterface(win::IID_of<hostapi::IDocumentOptionsView>, asHost.put_void()), S_OK);
  EXPECT_EQ(asHost->SetDocumentKind(u"SCH"), S_OK);
  EXPECT_EQ(asHost->SetOption(u"Scale", u"2"), S_OK);
  // Starts with old text, so the empty answer for an unknown option has to overwrite it.
  std::u16string value = u"stale";
  EXPECT_EQ(asHost->GetOption(u"Other", value), S_OK);
  EXPECT_EQ(value, u"");
  EXPECT_EQ(asHost->GetOption(u"Units", value), S_OK);
  EXPECT_EQ(value, u"mm");
  EXPECT_EQ(asHost->CancelChanges(), win::E_UNEXPECTED);
  EXPECT_EQ(form->calls, (std::vector<std::string>{"kind SCH", "Scale=2"}));
  int32_t l = 0, t = 0, w = 0, h = 0;
  form->SetBounds(1, 2, 3, 4);
  EXPECT_EQ(asHost->GetBounds(l, t, w, h), S_OK);
  EXPECT_EQ(w, 3);
  // The queried interface holds its own reference, so both pointers have to go before the view is
  // released.
  asHost.reset();
  view.reset();
  EXPECT_EQ(freed, 0);  // not its own: freed later
  PumpMessages();
  EXPECT_EQ(freed, 1);
}

}  // namespace
