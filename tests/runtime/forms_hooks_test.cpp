// The run-time's patches of the class library, judged by what they do: texts translated while a
// form is read, hints from translations, colour names, message dialogs centred on the active
// window's monitor, hints without shadow, locale fonts; and nothing of it once removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <vcl/dialogs.h>
#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/graphics.h>
#include <vcl/stdctrls.h>
#include <win/advapi32.h>
#include <win/gdi.h>
#include <win/kernel32.h>
#include <win/user32.h>
#include <win/user_settings.h>

#include "child_process.h"
#include "host/client.h"
#include "host/record.h"
#include "rt_client_api.h"
#include "rt_form_description.h"
#include "rt_forms_hooks.h"
#include "rt_server_implementation.h"

using namespace vcl;
using namespace rt::desc;

namespace {

// The button and the label sit inside the panel, two levels below the form, so that reading has to
// switch the translation context from form to panel to child.
TComponentDesc TranslatedDescription() {
  TComponentDesc button{"TButton", "ButtonOK",
                        {P("Left", I(10)), P("Top", I(10)), P("Width", I(75)), P("Height", I(25)), P("Caption", S("OK"))},
                        {}};
  // The apostrophes in the caption test the quoting of keys: SetUp registers this text with each
  // of them doubled.
  TComponentDesc note{"TLabel", "Note", {P("Left", I(10)), P("Top", I(50)), P("Caption", S("O'Neil's"))}, {}};
  TComponentDesc panel{"TPanel", "Panel1", {P("Left", I(0)), P("Top", I(0)), P("Width", I(200)), P("Height", I(100))},
                       {button, note}};
  return {"TTranslatedForm", "TranslatedForm",
          {P("Caption", S("Options")), P("ClientWidth", I(200)), P("ClientHeight", I(120)),
           P("Font.Name", S("MS Sans Serif"))},
          {panel}};
}

class TTranslatedForm : public TForm {
  VCL_CLASS(TTranslatedForm, TForm)
 public:
  using TForm::TForm;
  const TComponentDesc* FormDescription() const override {
    // Built once on the first call; the returned pointer therefore stays valid for every form read
    // later.
    static const TComponentDesc d = TranslatedDescription();
    return &d;
  }
  // Gives null for an unknown name and also for a component that is not a control. The tests use
  // the result unchecked, so a renamed component in the description would crash them.
  TControl* Named(const std::string& n) { return dynamic_cast<TControl*>(FindComponent(n)); }
};

struct FormHooks : ::testing::Test {
  host::Client& client = host::TheClient();
  void SetUp() override {
    host::ResetHost();
    win::registry::Reset();
    win::settings::ResetSettings();
    // The binding is dropped and made anew for every test, before the client is set, so nothing
    // bound by an earlier test is carried over.
    rt::ResetClientApiBinding();
    rt::BindClientApi();
    rt::SetClient(&client);
    dialog_answers::Clear();
    auto& t = client.Translations();
    t.SetActive(true);
    // The context is the component's name, for the form TranslatedForm and not its class
    // TTranslatedForm. The key joins the property name and the quoted original text.
    t.AddTranslation(u"TranslatedForm", u"Caption.'Options'", u"Optionen");
    t.AddTranslation(u"ButtonOK", u"Caption.'OK'", u"Gut");
    t.AddTranslation(u"Note", u"Caption.'O''Neil''s'", u"Von O'Neil");
    // The description gives Panel1 no Hint, yet this entry must still supply one: the first test
    // expects it after reading.
    t.AddTranslation(u"Panel1", u"Hint.''", u"Die Tafel");
  }
  void TearDown() override {
    // Removes the patches while the client is still set. Tests that already finalized reach this a
    // second time, so the call has to bear repetition.
    rt::FinalizeRtForms();
    Application->OnIdle = nullptr;
    dialog_answers::Clear();
    rt::SetClient(nullptr);
    host::ResetHost();
    win::registry::Reset();
    win::settings::ResetSettings();
  }
  static std::unique_ptr<TTranslatedForm> Read() {
    return std::unique_ptr<TTranslatedForm>(CreateForm<TTranslatedForm>(nullptr));
  }
};

TEST_F(FormHooks, TextsAreTranslatedInTheContextOfTheirComponentWhileTheFormIsRead) {
  // The preference is set before the patches are installed, here and in the other tests that
  // depend on it.
  host::SetPrefBool("UseLocalizedDialogs", true);
  rt::InitializeRtForms();
  ASSERT_TRUE(rt::RtForms().PatchesInstalled);
  ASSERT_TRUE(rt::RtForms().ReadData.InPlace && rt::RtForms().ReadString.InPlace);
  EXPECT_TRUE(Application->OnShowHint != nullptr);  // the dynamic help follows the hints
  // Emptied after installation so that the first SetContext found in the log below belongs to this
  // reading.
  host::ClearCallLog();
  auto f = Read();
  EXPECT_EQ(f->Caption(), "Optionen");
  EXPECT_EQ(f->Named("ButtonOK")->Caption(), "Gut");  // nested two deep: its own context
  EXPECT_EQ(f->Named("Note")->Caption(), "Von O'Neil");
  EXPECT_EQ(f->Named("Panel1")->Hint(), "Die Tafel");
  EXPECT_FALSE(static_cast<TPanel*>(f->Named("Panel1"))->ParentBackground());
  // the form's context is the manager's while it is read, then empty again
  EXPECT_EQ(host::CallsTo("ITranslationManager.SetContext").front(), "ITranslationManager.SetContext(\"TranslatedForm\")");
  EXPECT_EQ(client.Translations().Context(), u"");
  EXPECT_TRUE(rt::RtForms().CurrentContext.empty());
  EXPECT_EQ(rt::RtForms().ReadingDepth, 0);
  EXPECT_FALSE(rt::RtForms().ReadProperty.InPlace);  // only while a component is read
  ASSERT_TRUE(rt::RtForms().ReadData.InPlace);

  rt::FinalizeRtForms();
  EXPECT_FALSE(rt::RtForms().ReadData.InPlace);
  EXPECT_TRUE(Application->OnShowHint == nullptr);
  // The translations are still loaded and active here; only the patches are gone, so the designed
  // texts prove that the patches did the translating.
  auto plain = Read();
  EXPECT_EQ(plain->Caption(), "Options");
  EXPECT_EQ(plain->Named("ButtonOK")->Caption(), "OK");
}

TEST_F(FormHooks, WithoutLocalisedDialogsTheTextsStayAndTheTranslationsBecomeHints) {
  host::SetPrefBool("UseLocalizedDialogs", false);
  rt::InitializeRtForms();
  auto f = Read();
  TControl* ok = f->Named("ButtonOK");
  EXPECT_EQ(ok->Caption(), "OK");
  EXPECT_EQ(ok->Hint(), "Gut");
  // ShowHint has to be switched on as well, or the translation would be stored as a hint but not
  // displayed.
  EXPECT_TRUE(ok->ShowHint());
  EXPECT_EQ(f->Caption(), "Options");
  // a text the translation does not know keeps no hint
  client.Translations().Reset();
  // The first form is still alive, but this is a new reading after the translations were emptied,
  // so no hint can come from them.
  auto none = Read();
  EXPECT_EQ(none->Named("ButtonOK")->Hint(), "");
}

// The exception leaves the reading halfway, so the depth and the ReadProperty patch, which is in
// place only during a reading, must be restored while unwinding. ReadData has to stay installed,
// and the last reading shows that translation still works afterwards.
TEST_F(FormHooks, AFailingTranslationRaisesInsideTheReadingAndLeavesTheStateClean) {
  host::SetPrefBool("UseLocalizedDialogs", true);
  rt::InitializeRtForms();
  host::FailOn("ITranslationManager.Translate", win::E_UNEXPECTED);
  EXPECT_ANY_THROW(Read());
  host::ClearFailures();
  EXPECT_EQ(rt::RtForms().ReadingDepth, 0);
  EXPECT_TRUE(rt::RtForms().ReadData.InPlace);
  EXPECT_FALSE(rt::RtForms().ReadProperty.InPlace);
  EXPECT_EQ(Read()->Named("ButtonOK")->Caption(), "Gut");
}

TEST_F(FormHooks, OldStyleSystemColoursPrintAsTheirSystemColour) {
  rt::InitializeRtForms();
  // The high bytes 80 and FF must lead to the same name. The values with high byte 00 and 81
  // further down mark the limits: they stay plain hexadecimal.
  EXPECT_EQ(ColorToString(TColor(0x8000000F)), ColorToString(TColor(0xFF00000F)));
  EXPECT_EQ(ColorToString(TColor(0x8000000F)), "clBtnFace");
  EXPECT_EQ(ColorToString(TColor(0x80FFFFFF)), ColorToString(TColor(0xFFFFFFFF)));
  EXPECT_EQ(ColorToString(TColor(0x00123456)), "$00123456");
  EXPECT_EQ(ColorToString(TColor(0x81000000)), "$81000000");
  rt::FinalizeRtForms();
  // Without the patch the same value that printed as clBtnFace falls back to its hexadecimal form.
  EXPECT_EQ(ColorToString(TColor(0x8000000F)), "$8000000F");
}

// A message dialog shown while the host's window on the second monitor is active.
struct DialogPlace {
  int left = 0, top = 0, width = 0, height = 0;
};
// MessageDlg blocks, so the idle handler does the work from inside its modal loop: it waits until
// the active form is a TMessageForm, notes its bounds and closes it through ModalResult. If the
// handler never saw the form, the width stays 0, which the callers check first.
DialogPlace ShowMessageOverHost(host::Client& client) {
  // Two monitors side by side, each given as full area and work area. The second spans 1024 to
  // 2304 across and 0 to 1024 down; the primary's work area is 30 shorter than its full height.
  win::settings::SetMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 738}}, {{1024, 0, 2304, 1024}, {1024, 0, 2304, 1024}}});
  win::HWND main = client.CreateMainWindow();
  win::SetWindowPos(main, nullptr, 1200, 100, 400, 300, win::SWP_NOZORDER);
  win::ShowWindow(main, win::SW_SHOWNORMAL);
  win::SetActiveWindow(main);
  DialogPlace place;
  Application->OnIdle = [&](TObject*, bool& done) {
    // Keeps the idle events coming; with done left true the application would wait for a message
    // and might not look at the form again.
    done = false;
    if (TCustomForm* f = Screen->ActiveForm(); f && f->ClassName() == "TMessageForm") {
      place = {f->Left(), f->Top(), f->Width(), f->Height()};
      f->ModalResult = mrOk;
    }
  };
  MessageDlg("Drawing saved.", mtInformation, {mbOK});
  // The handler refers to the local place, so it must be gone before this function returns.
  Application->OnIdle = nullptr;
  client.DestroyMainWindow();
  return place;
}

TEST_F(FormHooks, AMessageDialogIsCentredOnTheActiveWindowsMonitorOnlyWhileInstalled) {
  rt::InitializeRtForms();
  ASSERT_TRUE(rt::RtForms().ShowingChanged.InPlace);
  DialogPlace on = ShowMessageOverHost(client);
  ASSERT_GT(on.width, 0);
  // The centre of the second monitor: a dialog 300 wide would stand at (3328 - 300) / 2 = 1514.
  EXPECT_EQ(on.left, (1024 + 2304 - on.width) / 2);
  EXPECT_EQ(on.top, (0 + 1024 - on.height) / 2);
  rt::FinalizeRtForms();
  DialogPlace off = ShowMessageOverHost(client);
  ASSERT_GT(off.width, 0);
  EXPECT_EQ(off.left, (1024 - off.width) / 2);  // the library's own: the primary monitor
}

// Where a file dialog's window stood when it was executed from a form on the second monitor.
win::RECT RunFileDialog() {
  win::settings::SetMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 738}}, {{1024, 0, 2304, 1024}, {1024, 0, 2304, 1024}}});
  std::unique_ptr<TForm> f(CreateFormNew<TForm>(nullptr));
  f->SetBounds(1300, 200, 300, 200);
  f->Show();
  // The answer is prepared before Execute, which then returns with this name and needs no user.
  dialog_answers::Set("OpenDialog.FileName", "/tmp/drawing.dxf");
  TOpenDialog d(nullptr);
  EXPECT_TRUE(d.Execute());
  EXPECT_EQ(d.FileName, "/tmp/drawing.dxf");
  // The dialog is modal to the form, so both the control's state and the real window must be
  // enabled again once it has closed.
  EXPECT_TRUE(f->Enabled() && win::IsWindowEnabled(f->Handle()));
  return d.LastWindowRect();
}

TEST_F(FormHooks, AFileDialogIsCentredOnTheActiveFormsMonitorOnlyWhileInstalled) {
  // Both system generations are run, as version 6.0 and 5.1, because the dialog hook is installed
  // only on the older one while the Execute patch is needed on both.
  for (const bool vista : {true, false}) {
    SCOPED_TRACE(vista ? "Vista" : "XP");
    win::settings::SetVersion(vista ? 6 : 5, vista ? 0 : 1, vista ? 6000 : 2600);
    rt::InitializeRtForms();
    EXPECT_TRUE(rt::RtForms().CommonDialogExecute.InPlace);
    EXPECT_EQ(rt::RtForms().DialogHook.InPlace, !vista);
    win::RECT on = RunFileDialog();
    // 563 and 419 are the width and height the dialog is expected to have. Integer division gives
    // left (3328 - 563) / 2 = 1382 and top (1024 - 419) / 2 = 302.
    EXPECT_EQ(on.left, (1024 + 2304 - 563) / 2);
    EXPECT_EQ(on.top, (1024 - 419) / 2);
    rt::FinalizeRtForms();
    win::RECT off = RunFileDialog();
    // the library's own: where the system puts it (the owner's corner), or the primary monitor's middle
    EXPECT_EQ(off.left, vista ? 1300 : (1024 - 563) / 2);
  }
  win::settings::SetVersion(5, 1, 2600);
}

// The dialog ends the process with code 1 instead of waiting for a user, so it has to run in a
// child or it would take the test program with it. The printed line carries the form's class and
// its caption, here the one for mtWarning.
TEST_F(FormHooks, InTestModeAMessageDialogIsOneLineAndExitCodeOne) {
  testing_child::EnterTestMode();
  rt::InitializeRtForms();
  auto o = testing_child::RunInChild([] { MessageDlg("Drawing saved.", mtWarning, {mbOK}); });
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "Running modal dialog TMessageForm Warning\n");
}

TEST_F(FormHooks, HintsHaveNoDropShadow) {
  rt::InitializeRtForms();
  auto f = Read();
  f->Show();
  TControl* ok = f->Named("ButtonOK");
  ok->SetHint("A hint");
  ok->SetShowHint(true);
  Application->ShowHint = true;
  // whether the screen just below the hint is darker than without it
  auto shadowBelow = [&]() {
    EXPECT_TRUE(Application->ActivateHint(ok, TPoint{100, 100}));
    THintWindow* hint = Application->HintWindow();
    win::RECT r;
    win::GetWindowRect(hint->Handle(), &r);
    // A single pixel, 10 to the right of the hint's left edge and 2 below its bottom: outside the
    // window itself, where only a shadow could alter it.
    const win::RECT band{r.left + 10, r.bottom + 2, r.left + 11, r.bottom + 3};
    win::COLORREF with = win::CaptureScreen(band)->pixels[0];
    // The hint must be gone before the second capture, since the two samples of the same spot are
    // compared with each other.
    Application->FreeHintWindow();
    win::COLORREF without = win::CaptureScreen(band)->pixels[0];
    return with != without;
  };
  EXPECT_FALSE(shadowBelow());
  EXPECT_EQ(rt::RtForms().PatchesInstalled, true);
  rt::FinalizeRtForms();
  EXPECT_TRUE(shadowBelow());  // the library's own hint window casts one
}

TEST_F(FormHooks, TheFormDesignersProcessGetsNoPatchesButTheRest) {
  win::HMODULE designer = win::RegisterModule("/opt/designer/FormDesigner.exe", {});
  // The designer is the executable only while the patches are being set up; afterwards the normal
  // module is back, so the later checks show what that one decision left behind.
  win::SetExecutableModule(designer);
  rt::InitializeRtForms();
  win::SetExecutableModule(nullptr);
  win::UnregisterModule(designer);
  EXPECT_FALSE(rt::RtForms().PatchesInstalled);
  EXPECT_FALSE(rt::RtForms().ReadData.InPlace);
  EXPECT_TRUE(rt::RtForms().TranslationActive);
  EXPECT_FALSE(rt::RtForms().FormsKey.empty());
  EXPECT_TRUE(Application->HintWindowClass != nullptr);
  EXPECT_FALSE(win::settings::WindowsGhosting());
  // Initialisation turned window ghosting off here too; it is switched on again by hand before the
  // form is read.
  win::settings::SetWindowsGhosting(true);
  host::SetPrefBool("UseLocalizedDialogs", true);
  // Localised dialogs are wanted and the translations are active, but without the ReadData patch
  // the caption stays as designed.
  EXPECT_EQ(Read()->Named("ButtonOK")->Caption(), "OK");
}

TEST_F(FormHooks, FontsTakeTheLanguagesFaceWhenTheHostHasNoDialogFont) {
  // The process id in the name keeps test runs going on at the same time from sharing the file.
  const std::string file = (std::filesystem::temp_directory_path() / ("cb_lang_" + std::to_string(::getpid()))).string();
  // The stream is a temporary, closed at the end of this statement, so the file is complete when
  // LoadFile opens it.
  std::ofstream(file) << "[Language]\nDialogFont = DejaVu Serif, 9\n[ButtonOK]\nCaption.'OK' = Gut\n";
  std::string error;
  ASSERT_TRUE(client.Translations().LoadFile(file, &error)) << error;
  std::filesystem::remove(file);
  host::SetPrefBool("UseSystemLocaleLanguage", true);
  rt::InitializeRtForms();
  auto f = Read();
  auto face = [](TControl* c) {
    win::LOGFONTA lf{};
    // Asks the system about the font handle, which shows the face really selected and not just the
    // name stored in the control.
    win::GetObjectA(c->Font()->Handle(), sizeof lf, &lf);
    return std::string(lf.lfFaceName);
  };
  EXPECT_EQ(face(f->Named("Note")), "DejaVu Serif");
  EXPECT_EQ(face(f.get()), "DejaVu Serif");
  // with a valid host dialog font the host's font adjustment is not asked
  host::Client::DialogFont font;
  font.valid = true;
  client.SetDialogFont(font);
  EXPECT_EQ(face(Read()->Named("Note")), "MS Sans Serif");
}

}  // namespace
