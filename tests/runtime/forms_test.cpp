// The dialog bases: host font, owner, centring, placement of resizable dialogs, Tab movement,
// border icons and test mode.
#include <gtest/gtest.h>

#include <memory>

#include <vcl/forms.h>
#include <vcl/stdctrls.h>
#include <win/advapi32.h>
#include <win/input.h>
#include <win/user32.h>
#include <win/user_settings.h>

#include "child_process.h"
#include "host/client.h"
#include "rt_client_api.h"
#include "rt_forms.h"
#include "rt_server_implementation.h"
#include "rt_utils.h"

using namespace vcl;

namespace {

TPropertyDesc P(const std::string& name, TPropValue v) { return {name, std::move(v)}; }
TPropValue I(int64_t v) { return TPropValue::Integer(v); }
TPropValue S(const std::string& v) { return TPropValue::String(v); }
// Makes an identifier, as needed for enumeration values such as poScreenCenter, where S makes
// plain text.
TPropValue Id(const std::string& v) { return TPropValue::Ident(v); }

// The buttons share one row and differ in left edge and tab order. With lefts 10, 100 and 190 and
// a width of 75 the last one ends at 265, inside the client width of 300.
TComponentDesc Button(const std::string& name, int left, int tabOrder) {
  return {"TButton",
          name,
          {P("Left", I(left)), P("Top", I(60)), P("Width", I(75)), P("Height", I(25)), P("Caption", S(name)),
           P("TabOrder", I(tabOrder))},
          {}};
}

// Class name and border style are the only things that vary, so a difference in behaviour between
// the two dialogs comes from these.
TComponentDesc DialogDescription(const std::string& cls, const std::string& border) {
  return {cls,
          "",
          {P("Left", I(5)), P("Top", I(7)), P("BorderStyle", Id(border)), P("Caption", S("Options")),
           P("ClientWidth", I(300)), P("ClientHeight", I(100)), P("Font.Name", S("MS Sans Serif")),
           P("Font.Height", I(-11)), P("Position", Id("poScreenCenter"))},
          {Button("First", 10, 0), Button("Second", 100, 1), Button("Third", 190, 2)}};
}

class TFixedDialog : public rt::TServerDialog {
  VCL_CLASS(TFixedDialog, rt::TServerDialog)
 public:
  using rt::TServerDialog::TServerDialog;
  const TComponentDesc* FormDescription() const override {
    static const TComponentDesc d = DialogDescription("TFixedDialog", "bsDialog");
    return &d;
  }
  // The cast is unchecked: only the names of the three buttons may be passed, and an unknown name
  // gives null.
  TButton* Named(const std::string& n) { return static_cast<TButton*>(FindComponent(n)); }
};

class TSizeableDialog : public rt::TServerDialog {
  VCL_CLASS(TSizeableDialog, rt::TServerDialog)
 public:
  using rt::TServerDialog::TServerDialog;
  const TComponentDesc* FormDescription() const override {
    static const TComponentDesc d = DialogDescription("TSizeableDialog", "bsSizeable");
    return &d;
  }
};

// Puts host, registry and settings back before and after each test, since stored placements and
// the host font would otherwise reach the next one. Binding comes before SetClient; on the way out
// the client is withdrawn before the host is reset.
struct DialogBase : ::testing::Test {
  host::Client& client = host::TheClient();
  void SetUp() override {
    host::ResetHost();
    win::registry::Reset();
    win::settings::ResetSettings();
    rt::ResetClientApiBinding();
    rt::BindClientApi();
    rt::SetClient(&client);
    dialog_answers::Clear();
  }
  void TearDown() override {
    dialog_answers::Clear();
    rt::SetClient(nullptr);
    host::ResetHost();
    win::registry::Reset();
    win::settings::ResetSettings();
  }
  template <class T>
  std::unique_ptr<T> Make() {
    // The form is created without an owner, so the returned pointer alone deletes it.
    return std::unique_ptr<T>(CreateForm<T>(nullptr));
  }
};

TEST_F(DialogBase, AFixedDialogIsCentredOnTheActiveMonitorAndOwnedByTheHost) {
  win::settings::SetMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 738}}, {{1024, 0, 2304, 1024}, {1024, 0, 2304, 1024}}});
  win::HWND main = client.CreateMainWindow();
  win::SetWindowPos(main, nullptr, 1200, 100, 400, 300, win::SWP_NOZORDER);
  win::ShowWindow(main, win::SW_SHOWNORMAL);
  // The host's window stands on the second monitor and is active, which is what makes that monitor
  // the one to centre on.
  win::SetActiveWindow(main);

  auto d = Make<TFixedDialog>();
  // The second monitor's middle is at 1664: a dialog 306 wide would get (3328 - 306) / 2 = 1511.
  EXPECT_EQ(d->Left(), (1024 + 2304 - d->Width()) / 2);
  EXPECT_EQ(d->Top(), (0 + 1024 - d->Height()) / 2);
  EXPECT_EQ(win::GetWindow(d->Handle(), win::GW_OWNER), main);
  EXPECT_TRUE(win::GetWindowLongA(d->Handle(), win::GWL_EXSTYLE) & win::WS_EX_CONTEXTHELP);
  EXPECT_EQ(d->BorderIcons(), (TBorderIcons{biSystemMenu, biHelp}));
  EXPECT_EQ(d->ClientWidth(), 300);  // the border icons did not change the client size
  EXPECT_EQ(d->ClientHeight(), 100);
  EXPECT_FALSE(d->DesignedResizable());

  // Fixed dialogs are never stored: the next one is centred again.
  d->SetBounds(10, 10, d->Width(), d->Height());
  // For a resizable dialog this call stores the placement, as the next test shows; here it must
  // store nothing.
  d->CloseQuery();
  // The given default comes back, which means that no bounds are stored under this class name.
  EXPECT_TRUE(rt::RestoreFormBounds("TFixedDialog", {1, 2, 3, 4}, true, true).Left == 1);
  auto again = Make<TFixedDialog>();
  EXPECT_EQ(again->Left(), (1024 + 2304 - again->Width()) / 2);
}

TEST_F(DialogBase, ASizeableDesignKeepsItsFrameAndItsPlacement) {
  auto d = Make<TSizeableDialog>();
  EXPECT_TRUE(d->DesignedResizable());
  // The form reports bsDialog although its design says bsSizeable. The sizing frame and the menu
  // entry checked next are therefore extras on a dialog border, and DesignedResizable is what
  // still tells the design.
  EXPECT_EQ(d->BorderStyle(), bsDialog);
  EXPECT_TRUE(win::GetWindowLongA(d->Handle(), win::GWL_STYLE) & win::WS_THICKFRAME);
  win::HMENU menu = win::GetSystemMenu(d->Handle(), win::FALSE);
  ASSERT_NE(menu, nullptr);
  // GetMenuState returns -1 for an entry that does not exist, so any other value means the Size
  // command is there.
  EXPECT_NE(win::GetMenuState(menu, win::UINT(win::SC_SIZE), win::MF_BYCOMMAND), win::UINT(-1));

  d->SetBounds(40, 50, 420, 260);
  EXPECT_TRUE(d->CloseQuery());
  // The description asks for poScreenCenter, so 40, 50, 420 and 260 can only come from the stored
  // placement, which must take precedence.
  auto again = Make<TSizeableDialog>();
  EXPECT_EQ(again->BoundsRect().left, 40);
  EXPECT_EQ(again->BoundsRect().top, 50);
  EXPECT_EQ(again->Width(), 420);
  EXPECT_EQ(again->Height(), 260);

  // a fixed dialog keeps no sizing entries
  auto fixed = Make<TFixedDialog>();
  EXPECT_EQ(win::GetMenuState(win::GetSystemMenu(fixed->Handle(), win::FALSE), win::UINT(win::SC_SIZE),
                              win::MF_BYCOMMAND),
            win::UINT(-1));
}

TEST_F(DialogBase, TheHostDialogFontReachesEveryControlAlsoOnesAddedLater) {
  host::Client::DialogFont font;
  font.valid = true;
  font.name = u"Tahoma";
  font.size = 9;
  // The check for fsBold below shows the style that this value has to produce.
  font.style = 1;
  client.SetDialogFont(font);
  auto d = Make<TFixedDialog>();
  EXPECT_TRUE(d->HostFontUsed());
  EXPECT_EQ(d->Font()->Name(), "Tahoma");
  EXPECT_EQ(d->Named("Second")->Font()->Name(), "Tahoma");
  EXPECT_EQ(d->Named("Second")->Font()->Size(), 9);
  EXPECT_TRUE(d->Named("Second")->Font()->Style().Contains(fsBold));

  // Runs inside ShowModal, after the host font was applied to the designed controls. The late
  // button gets its own font and gives up ParentFont before it has a parent, so Tahoma cannot be
  // inherited: it must be set when the button joins the dialog.
  d->OnShow = [&](TObject*) {
    auto* late = new TButton(d.get());
    late->Font()->SetName("Courier New");
    late->SetParentFont(false);
    late->SetParent(d.get());
    EXPECT_EQ(late->Font()->Name(), "Tahoma");
    d->ModalResult = mrOk;
  };
  EXPECT_EQ(d->ShowModal(), mrOk);

  // Without a valid host font the designed font stays.
  client.SetDialogFont(host::Client::DialogFont());
  // The first dialog keeps its font; the change at the host is seen by a dialog created after it.
  auto plain = Make<TFixedDialog>();
  EXPECT_FALSE(plain->HostFontUsed());
  EXPECT_EQ(plain->Font()->Name(), "MS Sans Serif");
}

TEST_F(DialogBase, TabWrapsAroundTheDialogShiftTabGoesBack) {
  auto d = Make<TFixedDialog>();
  std::vector<std::string> focus;
  // Drive the keys from inside the modal loop, checking the focus after each.
  int step = 0;
  // Each idle call does one step. Keys sent in one step are handled before the next, which first
  // notes the focus they led to, so sending and noting in the same step would record the old
  // control.
  Application->OnIdle = [&](TObject*, bool& done) {
    done = false;
    auto focused = [&] {
      // A focus outside the library's controls gives null and is noted as "?", which fails the
      // comparison without crashing.
      TWinControl* c = FindControl(win::GetFocus());
      return c ? c->Name() : std::string("?");
    };
    switch (step++) {
      case 0: d->Named("Third")->SetFocus(); break;
      case 1: win::input::Key(win::VK_TAB); break;
      case 2: focus.push_back(focused()); win::input::KeyDown(win::VK_SHIFT); win::input::Key(win::VK_TAB);
              win::input::KeyUp(win::VK_SHIFT); break;
      case 3: focus.push_back(focused()); win::input::KeyDown(win::VK_SHIFT); win::input::Key(win::VK_TAB);
              win::input::KeyUp(win::VK_SHIFT); break;
      case 4: focus.push_back(focused()); d->Named("First")->SetFocus(); win::input::KeyDown(win::VK_SHIFT);
              win::input::Key(win::VK_TAB); win::input::KeyUp(win::VK_SHIFT); break;
      case 5: focus.push_back(focused()); d->ModalResult = mrCancel; break;
      default: break;
    }
  };
  d->ShowModal();
  Application->OnIdle = nullptr;
  // From Third, Tab wraps to First; Shift+Tab wraps back to Third and then moves on to Second. The
  // last entry starts from First, set directly, and wraps to Third again.
  EXPECT_EQ(focus, (std::vector<std::string>{"First", "Third", "Second", "Third"}));
}

TEST_F(DialogBase, InTestModeAModalDialogIsOneLineAndExitCodeOne) {
  testing_child::EnterTestMode();
  // ShowModal ends the process in test mode, so it runs in a child. The line must show the caption
  // set here at run time, not the designed "Options".
  auto child = testing_child::RunInChild([this] {
    auto d = Make<TFixedDialog>();
    d->SetCaption("Export Documents");
    d->ShowModal();
  });
  ASSERT_TRUE(child.exited);
  EXPECT_EQ(child.code, 1);
  EXPECT_EQ(child.out, "Running modal dialog TFixedDialog Export Documents\n");
}

}  // namespace
