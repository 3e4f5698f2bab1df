// Context help: topic maps and references, the host's help panes, F1, what's-this requests and
// the dynamic help of dialogs and hints, driven by injected input.
#include <gtest/gtest.h>

#include <memory>

#include <vcl/forms.h>
#include <vcl/stdctrls.h>
#include <win/advapi32.h>
#include <win/user_settings.h>

#include "../controls/test_dib.h"
#include "help_folder.h"
#include "host/record.h"
#include "rt_choose_document_scope.h"
#include "rt_client_api.h"
#include "rt_form_description.h"
#include "rt_forms.h"
#include "rt_server_implementation.h"
#include "rt_settings.h"
#include "rt_strings.h"
#include "xp_edits2.h"
#include "xp_page_control.h"
#include "xp_theme_form.h"

using namespace vcl;
using helptest::Packed;
using helptest::Popups;
using helptest::Processes;

namespace {

// Each test starts from a reset host, registry and settings, a manually driven clock and a Help
// folder of its own. The map and reference lists belong to the fixture, so all Find calls of one
// test work on the same two lists.
struct Help : ::testing::Test {
  host::Client& client = host::TheClient();
  std::unique_ptr<helptest::HelpFolder> folder;
  TStringList map, references;
  // The host is reset before the client is bound to it. The call log is cleared last, so calls
  // made by the setup itself do not count in what a test expects.
  void SetUp() override {
    host::ResetHost();
    win::registry::Reset();
    win::settings::ResetSettings();
    win::clock::SetManual(true);
    rt::ResetClientApiBinding();
    rt::BindClientApi();
    rt::SetClient(&client);
    rt::ResetSettingsCaches();
    folder = std::make_unique<helptest::HelpFolder>();
    win::calllog::Clear();
  }
  // Application outlives the test, so handlers a test hung on it are taken off first. Dropping the
  // folder also unregisters the executable module and deletes the files written for the test.
  void TearDown() override {
    Application->OnIdle = nullptr;
    Application->OnShowHint = nullptr;
    folder.reset();
    rt::SetClient(nullptr);
    rt::ResetSettingsCaches();
    host::ResetHost();
    win::registry::Reset();
    win::settings::ResetSettings();
    win::clock::SetManual(false);
  }
  std::string Module() const { return rt::HelpModuleName(); }
  std::string InHelp(const std::string& name) const { return rt::GetHelpFolder() + name; }
  // Looks a key up without a form name, starting from the compiled help file. The lookup may
  // replace both the topic and the file when a reference leads elsewhere; a caller who wants them
  // passes pointers. 0 means that no topic was found.
  int Find(const std::string& key, std::string* topic = nullptr, std::string* file = nullptr) {
    std::string t, f = rt::CompiledHelpFile();
    const int context = rt::FindHelpContext(key, "", t, &references, &map, f);
    if (topic) *topic = t;
    if (file) *file = f;
    return context;
  }
};

TEST_F(Help, TopicMapsHoldNumbersAndReferencesOnly) {
  // The first line ends in CR LF and the others in LF alone, so both endings have to be read.
  folder->Write(Module() + ".id",
                "Dlg_Number=42\r\n"
                "dlg_lower=7\n"
                "Dlg_NotANumber=abc\n"
                "Dlg_Negative=-1\n"
                "Dlg_Ref=5,Other:Topic\n"
                "no equals sign here\n"
                "Dlg_Form_Edit=9\n");
  // the reference an unguarded negative entry would be taken for
  folder->Write("Other.chm", "");
  // The host's name Other:Topic is looked up in the other map as Other_Topic, with the colon
  // turned into an underscore.
  folder->Write("Other.id", "Other_Topic=55\n");
  client.SetHelpFileForTopic(u"Other:Topic", u"Other.chm");

  EXPECT_EQ(Find("Dlg_Number"), 42);
  // Seven lines were written and six entries are kept.
  EXPECT_EQ(map.Count(), 6);
  ASSERT_EQ(references.Count(), 1);
  EXPECT_EQ(references.Strings(0), "Other:Topic");
  // Keys match in any case. Text that is no number, a negative number and a missing key all give
  // 0. Dlg_Ref gives 55 from the other map, not the 5 written beside the reference.
  const struct {
    const char* key;
    int context;
  } cases[] = {{"DLG_NUMBER", 42}, {"Dlg_Lower", 7}, {"Dlg_NotANumber", 0}, {"Dlg_Negative", 0},
               {"Dlg_Missing", 0}, {"no equals sign here", 0}, {"Dlg_Ref", 55}};
  for (const auto& c : cases) EXPECT_EQ(Find(c.key), c.context) << c.key;
  std::string topic, file = rt::CompiledHelpFile();
  // With a form name the key is put together from both parts: "Edit" on "Form" is found as
  // Dlg_Form_Edit, which has the number 9.
  EXPECT_EQ(rt::FindHelpContext("Edit", "Form", topic, &references, &map, file), 9);
  EXPECT_EQ(topic, "Dlg_Form_Edit");
  EXPECT_EQ(host::CallsTo("IClient.GetHelpFileForTopic").size(), 1u) << "only the reference asks the host";

  // no map beside the help file: nothing, and the lookup stays empty
  TStringList none, noRefs;
  rt::LoadHelpIdMap(&none, &noRefs, InHelp("Absent.chm"));
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(Help, AReferenceLeadsIntoTheOtherModulesHelp) {
  // The 12 beside the reference must not come back: the number wanted is the 55 of the other
  // module's map.
  folder->Write(Module() + ".id", "Dlg_Ref=12,Other:Topic\nDlg_Unnamed=1,Nobody:Knows\nDlg_Gone=1,Gone:Topic\n");
  folder->Write("Other.chm", "");
  // The map's name differs in case from Other.chm and must be found all the same, also where file
  // names are case-sensitive.
  folder->Write("other.ID", "Other_Topic=55\n");
  // The host answers with an .hlp name, but only Other.chm exists. The lookup goes by the .chm of
  // the same name, and that is the file Find hands back.
  client.SetHelpFileForTopic(u"Other:Topic", u"Other.hlp");
  client.SetHelpFileForTopic(u"Gone:Topic", u"Gone.chm");

  std::string topic, file;
  EXPECT_EQ(Find("Dlg_Ref", &topic, &file), 55);
  EXPECT_EQ(topic, "Other_Topic");
  EXPECT_EQ(file, InHelp("Other.chm"));
  // File and topic go on as Find returned them, so the address names the other module's help:
  // Other.chm, then "::/", then the topic with ".htm".
  rt::ShowHelpTopic(file, topic, true);
  EXPECT_EQ(Processes(), std::vector<std::string>{"HelpAdvisor:ShowDynamicHelp|Address=" + InHelp("Other.chm") +
                                                  "::/Other_Topic.htm"});
  EXPECT_EQ(Find("Dlg_Unnamed"), 0) << "the host names no help for it";
  EXPECT_EQ(Find("Dlg_Gone"), 0) << "its help file does not exist";
  // A failing host call surfaces as an exception, unlike an unknown reference, which just gives 0.
  host::FailOn("IClient.GetHelpFileForTopic", win::E_FAIL);
  EXPECT_THROW(Find("Dlg_Ref"), vcl::EOleSysError);
}

TEST_F(Help, ReferencesThatComeBackEnd) {
  const std::string self = Module() + ".chm";
  folder->Write(self, "");
  folder->Write("B.chm", "");
  folder->Write("C.chm", "");
  // Dlg_Ping goes to B_Ping in B.id, from there to A_Pong back in this map, and from there to
  // B_Ping again. Such a circle has to end with 0 instead of running on.
  folder->Write(Module() + ".id",
                "Dlg_Loop=1,Self:Loop\nSelf_Loop=1,Self:Loop\n"   // refers to itself
                "Dlg_Ping=1,B:Ping\nA_Pong=1,B:Ping\n"            // through another map and back
                "Dlg_Chain=1,B:Next\n");                          // a chain that ends in a topic
  folder->Write("B.id", "B_Ping=1,A:Pong\nB_Next=1,C:End\n");
  folder->Write("C.id", "C_End=77\n");
  client.SetHelpFileForTopic(u"Self:Loop", rt::AnsiToWide(self));
  client.SetHelpFileForTopic(u"B:Ping", u"B.chm");
  client.SetHelpFileForTopic(u"B:Next", u"B.chm");
  client.SetHelpFileForTopic(u"A:Pong", rt::AnsiToWide(self));
  client.SetHelpFileForTopic(u"C:End", u"C.chm");

  EXPECT_EQ(Find("Dlg_Loop"), 0);
  EXPECT_EQ(Find("Dlg_Ping"), 0);
  std::string topic, file;
  // Dlg_Chain leads to B_Next and then to C_End, so topic, file and the number 77 all come from
  // the last map, not from the first one that referred onwards.
  EXPECT_EQ(Find("Dlg_Chain", &topic, &file), 77);
  EXPECT_EQ(topic, "C_End");
  EXPECT_EQ(file, InHelp("C.chm"));
}

TEST_F(Help, TopicsAreShownInTheHostsPanes) {
  const std::string chm = InHelp(Module() + ".chm");
  const std::string address = chm + "::/Dlg_X.htm";
  rt::ShowHelpTopic(Module() + ".hlp", "Dlg_X", true);  // no folder: the located file
  EXPECT_EQ(Processes(), std::vector<std::string>{"HelpAdvisor:ShowDynamicHelp|Address=" + address});

  host::TheClient().Reset();
  // With false as the last argument the help is really brought up: the panel is shown first, then
  // the address is sent with ForceUpdate. With true, as above, only the address is sent.
  rt::ShowHelpTopic(chm, "Dlg_X", false);
  EXPECT_EQ(Processes(), (std::vector<std::string>{
                             "Client:CustomizeResources|ObjectKind=Panel|Action=Show|Id=KnowledgeCenter",
                             "HelpAdvisor:ShowDynamicHelp|ForceUpdate=True|Address=" + address}));

  host::TheClient().Reset();
  // The log is emptied so that the first NormalizeAddress call found below belongs to this
  // request.
  host::ClearCallLog();
  // With this preference on, the same request goes through the navigation manager and launches no
  // host process.
  host::SetPrefBool("IntegratedHelpSystem", true);
  rt::ShowHelpTopic(chm, "Dlg_X", false);
  EXPECT_TRUE(Processes().empty());
  EXPECT_EQ(host::CallsTo("INavigationManager.NormalizeAddress").at(0),
            "INavigationManager.NormalizeAddress(\"" + address + "\")");

  // Only the library loses its client. The host object still records launches, so an empty list
  // shows that nothing was sent.
  rt::SetClient(nullptr);
  host::TheClient().Reset();
  rt::ShowDynamicHelp(address, true);
  EXPECT_TRUE(Processes().empty()) << "without a host nothing is sent";
}

// A dialog with two pages: the first has a topic of its own, the second none.
using namespace rt::desc;
// The component names are parts of the help keys: renaming one here means changing the maps that
// HelpDialog writes.
class TPagesDialog : public rt::TServerDialog {
  VCL_CLASS(TPagesDialog, rt::TServerDialog)
 public:
  using rt::TServerDialog::TServerDialog;
  const TComponentDesc* FormDescription() const override {
    // The description is static because its address is handed out and must stay valid after the
    // call.
    static const TComponentDesc d{
        "TPagesDialog",
        "PagesDialog",
        {P("Left", I(0)), P("Top", I(0)), P("BorderStyle", Id("bsDialog")), P("Caption", S("Pages")),
         P("ClientWidth", I(300)), P("ClientHeight", I(200)), P("Position", Id("poScreenCenter"))},
        {{"TWinXPPageControl",
          "Pages",
          {P("Left", I(8)), P("Top", I(8)), P("Width", I(284)), P("Height", I(150)), P("ActivePage", Id("General")),
           P("TabOrder", I(0))},
          {{"TWinXPTabSheet",
            "General",
            {P("Caption", S("General"))},
            {{"TXPEdit", "Edit1", {P("Left", I(10)), P("Top", I(10)), P("Width", I(120)), P("Height", I(21))}, {}},
             {"TLabel", "Label1", {P("Left", I(10)), P("Top", I(50)), P("Caption", S("A label"))}, {}}}},
           {"TWinXPTabSheet",
            "More",
            {P("Caption", S("More"))},
            {{"TXPEdit", "Edit2", {P("Left", I(10)), P("Top", I(10)), P("Width", I(120)), P("Height", I(21))}, {}}}}}},
         {"TButton", "Close", {P("Left", I(200)), P("Top", I(166)), P("Width", I(75)), P("Height", I(25))}, {}}}};
    return &d;
  }
  // Gives null for an unknown name and for a control without a window. Label1 is such a control,
  // so a test that needs it has to cast to TControl itself.
  TWinControl* Win(const char* name) { return dynamic_cast<TWinControl*>(FindComponent(name)); }
};

// Edit1 has two entries in the what's-this map to tell the paths apart: a what's-this request
// finds 21 under the key with the form's name, while a hint uses Dlg_Edit1, the key without it.
struct HelpDialog : Help {
  void SetUp() override {
    Help::SetUp();
    folder->Write(Module() + ".id", "Dlg_PagesDialog=10\n");
    folder->Write(Module() + "wth.id",
                  "Dlg_General=20\nDlg_Edit1=22\nDlg_PagesDialog_Edit1=21\nDlg_PagesDialog_Close=23\n"
                  "Dlg_PagesDialog_More=24\n");
  }
  std::string Chm(const std::string& topic) const { return InHelp(Module() + ".chm") + "::/" + topic + ".htm"; }
  // The launch expected when the user asks for help. A dialog or a hint that merely moves the
  // dynamic help along sends the address without ForceUpdate.
  std::string Forced(const std::string& topic) const {
    return "HelpAdvisor:ShowDynamicHelp|ForceUpdate=True|Address=" + Chm(topic);
  }
  // Showing the dialog already launches a dynamic help request. The queue is pumped first and the
  // records cleared after it, so a test sees only what it causes itself.
  std::unique_ptr<TPagesDialog> Shown() {
    std::unique_ptr<TPagesDialog> d(CreateForm<TPagesDialog>(nullptr));
    d->Show();
    win::input::Pump();
    host::TheClient().Reset();
    win::calllog::Clear();
    return d;
  }
  // The key goes to the window with the focus, so the focus decides which control the help is
  // asked for.
  void F1On(TWinControl* c) {
    c->SetFocus();
    win::input::Key(win::VK_F1);
    win::input::Pump();
  }
};

TEST_F(HelpDialog, ShowingTheDialogPointsTheDynamicHelpAtIt) {
  std::unique_ptr<TPagesDialog> d(CreateForm<TPagesDialog>(nullptr));
  d->Show();
  // The dialog's own topic is sent without opening the panel and without ForceUpdate.
  EXPECT_EQ(Processes(), std::vector<std::string>{"HelpAdvisor:ShowDynamicHelp|Address=" + Chm("Dlg_PagesDialog")});
}

TEST_F(HelpDialog, F1ShowsTheTopicOfTheNearestContainer) {
  auto d = Shown();
  // the page's topic, in the compiled help (not in a ".chm" named after the what's-this file)
  F1On(d->Win("Edit1"));
  EXPECT_EQ(Processes(), (std::vector<std::string>{
                             "Client:CustomizeResources|ObjectKind=Panel|Action=Show|Id=KnowledgeCenter",
                             Forced("Dlg_General")}));
  // a button of the dialog: its first container inside, the page control's active page
  host::TheClient().Reset();
  F1On(d->Win("Close"));
  EXPECT_EQ(Processes().back(), Forced("Dlg_General"));
  // a page without a topic: the dialog's
  host::TheClient().Reset();
  // The page "More" is in the maps only as Dlg_PagesDialog_More. F1 does not take that key for a
  // container, so the search goes on to the dialog.
  static_cast<ctl::TWinXPPageControl*>(d->Win("Pages"))->SetActivePage(
      static_cast<ctl::TWinXPTabSheet*>(d->Win("More")));
  F1On(d->Win("Edit2"));
  EXPECT_EQ(Processes().back(), Forced("Dlg_PagesDialog"));
  EXPECT_TRUE(Popups().empty());
}

TEST_F(HelpDialog, F1WithoutAnyTopicShowsTheGeneralPopup) {
  // Both maps are emptied before the dialog is shown, so neither the controls nor the dialog have
  // a topic to find.
  folder->Write(Module() + ".id", "");
  folder->Write(Module() + "wth.id", "");
  auto d = Shown();
  // The popup opens at the mouse, not at the focused control. The position is packed with x in the
  // low word and y in the high word: 70 and 80 give 80 * 65536 + 70 = 5242950.
  win::input::MoveTo(70, 80);
  F1On(d->Win("Edit1"));
  EXPECT_TRUE(Processes().empty());
  const auto popups = Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].file, InHelp("zudavizav.hlp"));
  EXPECT_EQ(popups[0].context, 1);
  EXPECT_EQ(popups[0].position, Packed(70, 80));
  EXPECT_FALSE(host::PrefBool("PrefHideFloatingPanels"));
}

TEST_F(HelpDialog, F1WithAModifierGoesToTheHostsKeys) {
  auto d = Shown();
  d->Win("Edit1")->SetFocus();
  win::input::Keys({win::VK_CONTROL, win::VK_F1});
  win::input::Pump();
  // 112 is the virtual-key code of F1. With Ctrl held the key is passed to the host, and no help
  // is shown.
  EXPECT_EQ(host::CallsTo("IGUIManager.ProcessKey"), std::vector<std::string>{"IGUIManager.ProcessKey(112, 0, 0, -1)"});
  EXPECT_TRUE(Processes().empty());
  EXPECT_TRUE(Popups().empty());

  // a WM_HELP the same keystroke brings shows nothing ...
  win::input::KeyDown(win::VK_SHIFT);
  win::input::Pump();
  // True means that the key is taken as handled although it shows no help.
  EXPECT_TRUE(d->HandleHelpKey(win::VK_F1, d->Win("Edit1")));
  win::HELPINFO hi;
  // 1 is HELPINFO_WINDOW: the item handle is a window's, so the request is about that control.
  hi.iContextType = 1;
  hi.hItemHandle = d->Win("Edit1")->Handle();
  win::SendMessageA(d->Win("Edit1")->Handle(), win::WM_HELP, 0, reinterpret_cast<win::LPARAM>(&hi));
  EXPECT_TRUE(Popups().empty());
  win::input::KeyUp(win::VK_SHIFT);
  // ... but after the keystroke, a what's-this click is answered
  win::input::Pump();
  win::SendMessageA(d->Win("Edit1")->Handle(), win::WM_HELP, 0, reinterpret_cast<win::LPARAM>(&hi));
  ASSERT_EQ(Popups().size(), 1u);
  EXPECT_EQ(Popups()[0].context, 21);
}

TEST_F(HelpDialog, WhatsThisClicksShowTheControlsPopup) {
  // This hook is global and not part of the fixture's cleanup, so the test takes it off again at
  // its end.
  rt::SetAttachThemeFormProc([](TCustomForm* form) { ctl::AttachThemeForm(form); });
  for (int look : {0, 1}) {
    // The dialog is declared after the scope and so is destroyed before it, while the look it was
    // built with is still in force.
    ctltest::LookScope scope(look);
    auto d = Shown();
    win::POINT button{};
    ASSERT_TRUE(helptest::HelpButtonPoint(d->Handle(), button)) << "look " << look;
    // Label1 has no key, and its page is listed only as Dlg_General, without the form's name. The
    // search therefore ends at 0, and a popup is still asked for with that number.
    const struct {
      const char* control;
      long context;
    } clicks[] = {{"Edit1", 21}, {"Close", 23}, {"Label1", 0}};
    for (const auto& c : clicks) {
      win::calllog::Clear();
      // The first click, on the caption's help button, starts the mode. The second one picks the
      // control and sets where the popup opens.
      win::input::Click(button.x, button.y);
      win::input::Pump();
      auto* control = dynamic_cast<TControl*>(d->FindComponent(c.control));
      const win::POINT at = helptest::Middle(control);
      win::input::Click(at.x, at.y);
      win::input::Pump();
      const auto popups = Popups();
      ASSERT_EQ(popups.size(), 1u) << c.control << " look " << look;
      EXPECT_EQ(popups[0].file, InHelp(Module() + "wth.hlp"));
      EXPECT_EQ(popups[0].context, c.context) << c.control;
      EXPECT_EQ(popups[0].position, Packed(at.x, at.y));
    }
    // Escape leaves the mode: the next click is an ordinary click
    win::calllog::Clear();
    win::input::Click(button.x, button.y);
    win::input::Key(win::VK_ESCAPE);
    win::input::Pump();
    const win::POINT at = helptest::Middle(d->Win("Edit1"));
    win::input::Click(at.x, at.y);
    win::input::Pump();
    EXPECT_TRUE(Popups().empty());
    // The click did its normal work after Escape: it moved the focus to the edit.
    EXPECT_EQ(win::GetFocus(), d->Win("Edit1")->Handle());
  }
  rt::SetAttachThemeFormProc(nullptr);
}

TEST_F(HelpDialog, WhatsThisTriesTheFormsClassNameThenTheParent) {
  auto d = Shown();
  // The name now differs from the class name, so the first key tried, built from the name, fails
  // and the one from the class has to serve.
  d->SetName("Renamed");
  // Sends WM_HELP straight to the control's window, without the mouse. at(0) throws when no popup
  // was asked for, so a missing popup fails the test instead of passing as context 0.
  auto ask = [&](const char* name) {
    win::calllog::Clear();
    win::HELPINFO hi;
    hi.iContextType = 1;
    hi.hItemHandle = d->Win(name)->Handle();
    win::SendMessageA(d->Win(name)->Handle(), win::WM_HELP, 0, reinterpret_cast<win::LPARAM>(&hi));
    return Popups().at(0).context;
  };
  EXPECT_EQ(ask("Edit1"), 21);  // Dlg_Renamed_Edit1 is not there: Dlg_PagesDialog_Edit1
  EXPECT_EQ(ask("Edit2"), 24);  // neither key for the edit: its page's
  EXPECT_EQ(ask("Pages"), 0);   // nothing at all: a popup all the same
  // One call for each of the three requests. The text breaks off after the first argument, so
  // calls count whatever follows it.
  EXPECT_EQ(host::CallsTo("IGUIManager.SetStatusBarState(-1").size(), 3u);
}

TEST_F(HelpDialog, AHintPointsTheDynamicHelpAtItsControl) {
  auto d = Shown();
  Application->OnShowHint = rt::DynamicHelpForHint;
  auto* edit = d->Win("Edit1");
  edit->SetHint("Type here");
  edit->SetShowHint(true);
  Application->ActivateHint(edit, TPoint{1, 1});
  // The control's key is used without the form's name, and the help follows without ForceUpdate.
  // The hint's own text is left as it was.
  EXPECT_EQ(Processes(), std::vector<std::string>{"HelpAdvisor:ShowDynamicHelp|Address=" + Chm("Dlg_Edit1")});
  EXPECT_EQ(Application->LastHint(), "Type here");
}

// The document-scope dialog with the library's own maps.
TEST_F(Help, TheScopeDialogAnswersF1AndWhatsThis) {
  folder->ShipMaps();
  rt::SetAttachThemeFormProc([](TCustomForm* form) { ctl::AttachThemeForm(form); });
  std::unique_ptr<rt::TChooseDocumentScopeForm> f(rt::CreateChooseDocumentScopeForm("Export Documents"));
  auto* group = dynamic_cast<TWinControl*>(f->FindComponent("Group_Reset"));
  auto* ok = dynamic_cast<TWinControl*>(f->FindComponent("Button_Ok"));
  const std::string topic = InHelp(Module() + ".chm") + "::/Dlg_ChooseDocumentScopeForm.htm";
  std::vector<std::string> shown;
  std::vector<helptest::Popup> popups;
  // A lambda without a result, as ASSERT_TRUE returns from the function it stands in. The last
  // click is not pumped here: the modal loop handles it before the next step.
  auto what = [&](TWinControl* c) {
    win::POINT button{};
    ASSERT_TRUE(helptest::HelpButtonPoint(f->Handle(), button));
    win::input::Click(button.x, button.y);
    win::input::Pump();
    const win::POINT at = helptest::Middle(c);
    win::input::Click(at.x, at.y);
  };
  // ShowModal does not return until ModalResult is set, so the test's actions run from the idle
  // handler, one for each call. Messages of one step are handled before the next begins, which is
  // why the popups are read in a step of their own.
  auto steps = std::make_shared<std::vector<std::function<void()>>>(std::vector<std::function<void()>>{
      [&] {
        // What showing the dialog launched is saved before the reset. The host's list then holds
        // only what F1 launches and is compared after the dialog has closed.
        shown = Processes();
        host::TheClient().Reset();
        group->SetFocus();
        win::input::Key(win::VK_F1);
      },
      [&] { what(group); },
      [&] { what(ok); },
      [&] {
        popups = Popups();
        // Ends the modal loop. Without this last step ShowModal would never return.
        f->ModalResult = mrCancel;
      }});
  auto next = std::make_shared<size_t>(0);
  // The handler holds the steps and the counter by shared pointers. The steps themselves refer to
  // locals of this test, so they may run only while it is still active.
  Application->OnIdle = [steps, next](TObject*, bool& done) {
    // Asks for further idle calls. Otherwise the loop would wait for a message, and the remaining
    // steps might not run.
    done = false;
    if (*next < steps->size()) (*steps)[(*next)++]();
  };
  EXPECT_EQ(f->ShowModal(), mrCancel);
  rt::SetAttachThemeFormProc(nullptr);
  EXPECT_EQ(shown, std::vector<std::string>{"HelpAdvisor:ShowDynamicHelp|Address=" + topic});
  EXPECT_EQ(Processes(), (std::vector<std::string>{
                             "Client:CustomizeResources|ObjectKind=Panel|Action=Show|Id=KnowledgeCenter",
                             "HelpAdvisor:ShowDynamicHelp|ForceUpdate=True|Address=" + topic}));
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[0].file, InHelp(Module() + "wth.hlp"));
  // The numbers come from the shipped what's-this map, so changing them there means changing them
  // here.
  EXPECT_EQ(popups[0].context, 3001);
  EXPECT_EQ(popups[1].context, 3002);
}

}  // namespace
