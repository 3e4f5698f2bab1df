// The document-scope dialog: built from its description, answered by injected input, its test-mode
// line, and its pictures in the three looks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <vcl/forms.h>
#include <win/advapi32.h>
#include <win/input.h>
#include <win/user32.h>

#include "../controls/test_dib.h"
#include "child_process.h"
#include "host/client.h"
#include "rt_choose_document_scope.h"
#include "rt_client_api.h"
#include "rt_server_implementation.h"
#include "xp_theme_form.h"

namespace fs = std::filesystem;
using namespace vcl;

namespace {

// Puts the host, registry, client binding and prepared dialog answers into a known state before
// each test and clears them afterwards. The binding is reset before BindClientApi because a second
// bind keeps the earlier table and looks nothing up again.
struct ScopeDialog : ::testing::Test {
  void SetUp() override {
    host::ResetHost();
    win::registry::Reset();
    rt::ResetClientApiBinding();
    rt::BindClientApi();
    rt::SetClient(&host::TheClient());
    dialog_answers::Clear();
  }
  void TearDown() override {
    dialog_answers::Clear();
    // The idle handler holds the steps, and steps may capture a test's locals by reference, so it
    // must not stay installed after the test returns.
    Application->OnIdle = nullptr;
    rt::SetClient(nullptr);
    host::ResetHost();
    // Also removes the test-mode key that InTestModeItIsOneLine creates. With that key present,
    // opening the dialog ends the process.
    win::registry::Reset();
  }
  std::unique_ptr<rt::TChooseDocumentScopeForm> Make() {
    return std::unique_ptr<rt::TChooseDocumentScopeForm>(rt::CreateChooseDocumentScopeForm("Export Documents"));
  }
  // Runs the steps from inside the dialog's modal loop, one per idle turn.
  void Steps(std::vector<std::function<void()>> steps) {
    // The handler outlives this call, so the steps and the position counter live in shared storage
    // instead of on this stack frame.
    auto shared = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
    auto next = std::make_shared<size_t>(0);
    Application->OnIdle = [shared, next](TObject*, bool& done) {
      // Asks for another idle turn instead of waiting for a message, so the steps advance without
      // outside input. The last step has to close the dialog, or ShowModal does not return.
      done = false;
      // The position moves on before the step runs, so a step that causes another idle turn leads
      // to the next step and not to itself. With three steps, the fourth turn and later ones do
      // nothing.
      if (*next < shared->size()) (*shared)[(*next)++]();
    };
  }
};

TEST_F(ScopeDialog, BuiltFromItsDescription) {
  auto f = Make();
  EXPECT_EQ(f->Caption(), "Export Documents");
  EXPECT_EQ(f->ClientWidth(), 409);
  EXPECT_EQ(f->ClientHeight(), 214);
  // A name that is not found, or is not a control, gives a default rectangle, so the comparison
  // fails instead of a null pointer being read.
  auto bounds = [&](const char* name) {
    auto* c = dynamic_cast<TControl*>(f->FindComponent(name));
    return c ? c->BoundsRect() : TRect();
  };
  EXPECT_EQ(bounds("MainTab").left, 12);
  EXPECT_EQ(bounds("MainTab").top, 14);
  EXPECT_EQ(bounds("MainTab").Width(), 389);
  EXPECT_EQ(bounds("MainTab").Height(), 161);
  EXPECT_EQ(bounds("Group_Reset").left, 11);
  EXPECT_EQ(bounds("Group_Reset").Width(), 364);
  EXPECT_EQ(bounds("Group_Reset").Height(), 137);
  EXPECT_EQ(bounds("Button_Ok").left, 245);
  EXPECT_EQ(bounds("Button_Cancel").left, 325);
  EXPECT_EQ(bounds("Button_Cancel").top, 180);
  EXPECT_EQ(f->ChosenItem(), 0);
  auto* ok = dynamic_cast<TControl*>(f->FindComponent("Button_Ok"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->Caption(), "OK");
  EXPECT_EQ(ok->Tag, 2);
}

// The return value is the item index plus one, which leaves 0 for cancel: item 0 gives 1, item 2
// gives 3, and Button_Cancel gives 0.
TEST_F(ScopeDialog, EachChoiceWithOkAndEscape) {
  for (int choice = 0; choice < 3; ++choice) {
    // Drops the answers of the previous round, so that this round depends on its own choice and
    // button press.
    dialog_answers::Clear();
    dialog_answers::Set("ChooseDocumentScopeForm.Group_Reset", std::to_string(choice));
    dialog_answers::Press("ChooseDocumentScopeForm.Button_Ok");
    EXPECT_EQ(rt::ChooseDocumentScope("Export Documents"), choice + 1);
  }
  dialog_answers::Clear();
  dialog_answers::Press("ChooseDocumentScopeForm.Button_Cancel");
  EXPECT_EQ(rt::ChooseDocumentScope("Export Documents"), 0);

  dialog_answers::Clear();
  auto f = Make();
  // With the answers cleared, the injected Escape key is what closes the dialog, as mrCancel.
  Steps({[] { win::input::Key(win::VK_ESCAPE); }});
  EXPECT_EQ(f->ShowModal(), mrCancel);
}

TEST_F(ScopeDialog, EnterPressesOkWithTheChoiceMadeByKeys) {
  auto f = Make();
  // One key per idle turn. The selection starts at item 0, so two Down keys lead to 1 and then 2,
  // and Return presses OK.
  Steps({[] { win::input::Key(win::VK_DOWN); }, [] { win::input::Key(win::VK_DOWN); },
         [] { win::input::Key(win::VK_RETURN); }});
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(f->ChosenItem(), 2);
}

TEST_F(ScopeDialog, InTestModeItIsOneLine) {
  testing_child::EnterTestMode();
  // Test mode ends the process, so the dialog runs in a forked child. The key is created before
  // the fork, so the child starts with it.
  auto child = testing_child::RunInChild([] { rt::ChooseDocumentScope("Export Documents"); });
  ASSERT_TRUE(child.exited);
  // A code of 99 would mean that ChooseDocumentScope returned, since RunInChild exits with 99
  // after its body.
  EXPECT_EQ(child.code, 1);
  EXPECT_EQ(child.out, "Running modal dialog TChooseDocumentScopeForm Export Documents\n");
}

// The dialog in each look, with the focus on OK and on the radio group. The pictures go to
// CB_DIALOG_PNG when it is set.
TEST_F(ScopeDialog, PicturesInEveryLook) {
  const char* env = std::getenv("CB_DIALOG_PNG");
  // The process id keeps test runs going on at the same time out of each other's default
  // directory.
  const fs::path dir = env ? fs::path(env) : fs::temp_directory_path() / ("cb_scope_png_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<win::COLORREF> okFaces;
  // the frame of the control library, as its unit installs it at start-up
  rt::SetAttachThemeFormProc([](TCustomForm* form) { ctl::AttachThemeForm(form); });
  for (int look = 0; look < 3; ++look) {
    // Declared before the form, so the form is both created and destroyed while this look is in
    // force.
    ctltest::LookScope scope(look);
    auto f = Make();
    auto* ok = dynamic_cast<TWinControl*>(f->FindComponent("Button_Ok"));
    auto* group = dynamic_cast<TWinControl*>(f->FindComponent("Group_Reset"));
    ASSERT_TRUE(ok && group);
    const std::string stem = (dir / ("ChooseDocumentScope-look" + std::to_string(look))).string();
    // The focus may sit on the group window itself or on a window inside it, so both count.
    auto inGroup = [&] {
      win::HWND h = win::GetFocus();
      return h && (h == group->Handle() || win::IsChild(group->Handle(), h));
    };
    auto name = [] {
      TWinControl* c = FindControl(win::GetFocus());
      return c ? c->ClassName() + " " + c->Caption() : std::string("?");
    };
    // Focus moves as a user moves it: Shift+Tab from OK to the choices, Tab back.
    Steps({[&] { ok->SetFocus(); },
           [&] {
             // Shift is released within the same step, otherwise the later Tab would go backwards
             // too.
             win::input::KeyDown(win::VK_SHIFT);
             win::input::Key(win::VK_TAB);
             win::input::KeyUp(win::VK_SHIFT);
           },
           [&] {
             // The key was sent one idle turn earlier, so the focus has had time to move. Update
             // paints what is pending before the picture is saved.
             f->Update();
             EXPECT_TRUE(inGroup()) << "look " << look << ": " << name();
             EXPECT_TRUE(win::SaveWindowPNG(f->Handle(), stem + "-group.png"));
             win::input::Key(win::VK_TAB);
           },
           [&] {
             f->Update();
             EXPECT_EQ(win::GetFocus(), ok->Handle()) << "look " << look << ": " << name();
             EXPECT_TRUE(win::SaveWindowPNG(f->Handle(), stem + "-ok.png"));
             win::HDC dc = win::GetDC(ok->Handle());
             // Samples one pixel at half the button's width, 4 rows below its top, to compare the
             // faces between looks.
             okFaces.push_back(win::GetPixel(dc, ok->Width() / 2, 4));
             win::ReleaseDC(ok->Handle(), dc);
             // Ends the modal loop. The steps are used up here, so nothing else would close the
             // form.
             f->ModalResult = mrCancel;
           }});
    f->ShowModal();
    EXPECT_TRUE(fs::exists(stem + "-ok.png"));
    EXPECT_TRUE(fs::exists(stem + "-group.png"));
  }
  // Checked before indexing, because a look whose last step did not run adds no colour.
  ASSERT_EQ(okFaces.size(), 3u);
  // the skinned look draws its own button face, not the system's
  EXPECT_NE(okFaces[1], okFaces[0]);
  rt::SetAttachThemeFormProc(nullptr);
  // The pictures stay when the caller named the directory; a temporary one is removed.
  if (!env) fs::remove_all(dir);
}

}  // namespace
