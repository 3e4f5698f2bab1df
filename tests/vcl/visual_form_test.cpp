// Forms read from descriptions, shown modally and answered through injected input.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <win/input.h>
#include <win/internal/surface.h>

#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

using namespace vcl;

namespace {

// Builders for description entries. P pairs a property name with a value, and I, S, B and Id set
// the kind of value: Id("mrOk") remains a name to be resolved by whatever reads the description,
// while I(2) is already a number.
TPropertyDesc P(const std::string& name, TPropValue v) { return {name, std::move(v)}; }
TPropValue I(int64_t v) { return TPropValue::Integer(v); }
TPropValue S(const std::string& v) { return TPropValue::String(v); }
TPropValue B(bool v) { return TPropValue::Boolean(v); }
TPropValue Id(const std::string& v) { return TPropValue::Ident(v); }

// Describes a form with a label, an edit, a check box and two buttons. The tab orders 0 to 3 run
// edit, check box, OK, Cancel, and the keyboard tests depend on that sequence. The label has no
// tab order and must not appear in it.
TComponentDesc SetupDescription() {
  TComponentDesc label{"TLabel", "NameLabel", {P("Left", I(12)), P("Top", I(16)), P("Caption", S("&Name:"))}, {}};
  TComponentDesc edit{"TEdit",
                      "NameEdit",
                      {P("Left", I(80)), P("Top", I(12)), P("Width", I(150)), P("Height", I(21)), P("TabOrder", I(0))},
                      {}};
  TComponentDesc check{"TCheckBox",
                       "Check",
                       {P("Left", I(80)), P("Top", I(44)), P("Width", I(150)), P("Height", I(17)),
                        P("Caption", S("&Explode blocks")), P("TabOrder", I(1))},
                       {}};
  TComponentDesc ok{"TButton",
                    "OkButton",
                    {P("Left", I(74)), P("Top", I(80)), P("Caption", S("OK")), P("Default", B(true)),
                     P("ModalResult", Id("mrOk")), P("TabOrder", I(2))},
                    {}};
  // The modal result is given as a number here and as a name on the OK button, so both forms of
  // the property are read.
  TComponentDesc cancel{"TButton",
                        "CancelButton",
                        {P("Left", I(156)), P("Top", I(80)), P("Caption", S("Cancel")), P("Cancel", B(true)),
                         P("ModalResult", I(2)), P("TabOrder", I(3))},
                        {}};
  // ActiveControl names one of the children listed last, so the name can be resolved only after
  // they have been created. Font.Name reaches a property of a sub-object through the dot.
  return TComponentDesc{"TSetupForm",
                        "SetupForm",
                        {P("Left", I(100)), P("Top", I(100)), P("BorderStyle", Id("bsDialog")),
                         P("Caption", S("Setup")), P("ClientWidth", I(250)), P("ClientHeight", I(120)),
                         P("Font.Name", S("CB Test Fixed")), P("ActiveControl", Id("NameEdit"))},
                        {label, edit, check, ok, cancel}};
}

class TSetupForm : public TForm {
  VCL_CLASS(TSetupForm, TForm)
 public:
  using TForm::TForm;
  // The static is built on the first call and lives on, so the returned pointer stays valid and
  // all forms of this class share one description.
  const TComponentDesc* FormDescription() const override {
    static const TComponentDesc d = SetupDescription();
    return &d;
  }
  // The casts are unchecked and rely on the description giving these names to controls of these
  // classes.
  TEdit* Edit() { return static_cast<TEdit*>(FindComponent("NameEdit")); }
  TCheckBox* Check() { return static_cast<TCheckBox*>(FindComponent("Check")); }
  TButton* Ok() { return static_cast<TButton*>(FindComponent("OkButton")); }
};

// Prepared dialog answers and Application->OnException are global, so they are reset before each
// test, against leftovers from elsewhere, and after it, because a handler may refer to locals of
// the test.
class VisualForm : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_answers::Clear();
    Application->OnException = nullptr;
  }
  void TearDown() override {
    dialog_answers::Clear();
    Application->OnException = nullptr;
  }
  // A null owner means no component will free the form, which leaves the unique_ptr as its owner.
  std::unique_ptr<TSetupForm> NewForm() { return std::unique_ptr<TSetupForm>(CreateForm<TSetupForm>(nullptr)); }
};

TEST_F(VisualForm, ReadsDescriptionIntoControls) {
  auto f = NewForm();
  ASSERT_NE(f->Edit(), nullptr);
  EXPECT_EQ(f->Caption(), "Setup");
  EXPECT_EQ(f->ClientWidth(), 250);
  EXPECT_EQ(f->ClientHeight(), 120);
  EXPECT_EQ(f->Edit()->Parent(), f.get());
  EXPECT_EQ(f->ActiveControl(), f->Edit());
  EXPECT_TRUE(f->Ok()->Default());
  EXPECT_EQ(f->Ok()->ModalResult, mrOk);
  // ParentFont: every control took the form's font from the description
  EXPECT_EQ(f->Edit()->Font()->Name(), "CB Test Fixed");
  EXPECT_TRUE(f->Edit()->ParentFont());
  std::vector<TWinControl*> order;
  f->GetTabOrderList(order);
  // Four entries for five controls: the label cannot take the focus.
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], f->Edit());
  EXPECT_EQ(order[3]->Name(), "CancelButton");
}

// A form that goes while one of its controls has the focus is not left behind as the active form
// (its children's removal moves the focus while the form is being destroyed).
TEST_F(VisualForm, AFormDestroyedWithAFocusedControlIsNoLongerTheActiveForm) {
  auto f = NewForm();
  f->Show();
  f->Edit()->SetFocus();
  ASSERT_EQ(Screen->ActiveForm(), f.get());
  // The address is kept for comparison only and must not be followed after the reset.
  const TCustomForm* gone = f.get();
  f.reset();
  EXPECT_NE(Screen->ActiveForm(), gone);
  EXPECT_EQ(Screen->ActiveControl(), nullptr);
}

TEST_F(VisualForm, ModalLoopAnsweredByTypedInputAndEnter) {
  auto f = NewForm();
  // OnShow runs inside ShowModal, when the controls have their places on the screen but the loop
  // has not yet read any input. Input injected earlier would have no visible window to go to.
  f->OnShow = [&](TObject*) {
    // the input enters the queue now and reaches the controls inside the modal loop
    TPoint e = f->Edit()->ScreenCenter();
    win::input::Click(e.x, e.y);
    win::input::Type("Layer 1");
    TPoint c = f->Check()->ScreenCenter();
    win::input::Click(c.x, c.y);
    win::input::Key(win::VK_TAB);  // to the OK button, which then is the one Enter presses
    win::input::Key(win::VK_RETURN);
  };
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(f->Edit()->Text(), "Layer 1");
  EXPECT_TRUE(f->Check()->Checked());
  EXPECT_FALSE(f->Visible());
}

// The focus is in the edit, which has no use for either key, so the form has to pass Enter to the
// default button and Escape to the cancel button. The click count tells the two apart: OK's
// handler runs once for Enter and not at all for Escape.
TEST_F(VisualForm, EnterInEditPressesDefaultButtonEscapeCancels) {
  struct Case {
    win::BYTE key;
    TModalResult result;
  };
  for (Case c : {Case{win::VK_RETURN, mrOk}, Case{win::VK_ESCAPE, mrCancel}}) {
    auto f = NewForm();
    int clicks = 0;
    f->Ok()->OnClick = [&](TObject*) { ++clicks; };
    f->OnShow = [&](TObject*) {
      win::input::Type("abc");  // the edit is the active control
      win::input::Key(c.key);
    };
    EXPECT_EQ(f->ShowModal(), c.result);
    EXPECT_EQ(f->Edit()->Text(), "abc");
    EXPECT_EQ(clicks, c.result == mrOk ? 1 : 0);
  }
}

TEST_F(VisualForm, TabCyclesThroughTabStopsBothWays) {
  auto f = NewForm();
  std::vector<std::string> seen;
  f->OnShow = [&](TObject*) {
    win::input::Key(win::VK_TAB);
    win::input::Key(win::VK_TAB);
    win::input::Key(win::VK_TAB);
    win::input::Key(win::VK_TAB);  // wraps to the first
    // Shift and Tab are held together, which walks backwards: from NameEdit, the first stop, to
    // CancelButton, the last.
    win::input::Keys({win::VK_SHIFT, win::VK_TAB});
    win::input::Key(win::VK_ESCAPE);
  };
  // Screen is shared by all forms. A change can also leave no active control, so the pointer is
  // tested before its name is read.
  Screen->OnActiveControlChange = [&](TObject*) {
    if (Screen->ActiveControl()) seen.push_back(Screen->ActiveControl()->Name());
  };
  f->ShowModal();
  // The handler refers to the local seen, so it must be taken off before the test returns.
  Screen->OnActiveControlChange = nullptr;
  // The first entry comes from showing the form, four more from the Tab presses, and the last from
  // Shift+Tab.
  EXPECT_EQ(seen, (std::vector<std::string>{"NameEdit", "Check", "OkButton", "CancelButton", "NameEdit",
                                            "CancelButton"}));
}

TEST_F(VisualForm, DialogAnswersFillControlsAndPressButton) {
  auto f = NewForm();
  f->Edit()->SetText("old text");
  // Keys have the form dialog.control and ignore letter case, as the next one shows. Set prepares
  // a value and Press names the button that ends the dialog.
  dialog_answers::Set("SetupForm.NameEdit", "new text");
  dialog_answers::Set("setupform.check", "true");
  dialog_answers::Press("SetupForm.OkButton");
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(f->Edit()->Text(), "new text");
  EXPECT_TRUE(f->Check()->Checked());
  // Using the answers does not consume them, so the second ShowModal below also ends with OK.
  ASSERT_FALSE(dialog_answers::Shown().empty());
  EXPECT_EQ(dialog_answers::Shown().back(), "SetupForm");

  // a second showing: the check box already ticked stays ticked
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_TRUE(f->Check()->Checked());
}

TEST_F(VisualForm, WithoutAnswerTheLoopEndsWithCancelAndSaysSo) {
  auto f = NewForm();
  // The report goes to standard error, so it is captured around the call and can be checked.
  testing::internal::CaptureStderr();
  TModalResult r = f->ShowModal();
  std::string err = testing::internal::GetCapturedStderr();
  // The test supplies neither input nor an answer, so the loop would wait forever if it did not
  // end by itself.
  EXPECT_EQ(r, mrCancel);
  EXPECT_NE(err.find("no answer for dialog SetupForm"), std::string::npos) << err;
}

// An answer that cannot be applied must be reported, not dropped. As no button is pressed either,
// a second message says that the dialog was not closed by its answers, and the result is Cancel.
TEST_F(VisualForm, AnswersForMissingOrDisabledControlsAreReported) {
  struct Case {
    std::string key;
    bool disable;
    std::string message;
  };
  for (const Case& c : {Case{"SetupForm.NoSuchEdit", false, "dialog SetupForm has no control NoSuchEdit"},
                        Case{"SetupForm.NameEdit", true, "dialog SetupForm: control NameEdit cannot take input"}}) {
    auto f = NewForm();
    f->Edit()->SetEnabled(!c.disable);
    dialog_answers::Clear();
    dialog_answers::Set(c.key, "x");
    testing::internal::CaptureStderr();
    TModalResult r = f->ShowModal();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, mrCancel);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_NE(err.find("the answers for dialog SetupForm did not close it"), std::string::npos) << err;
    // The disabled edit must not have received the text in spite of its answer.
    EXPECT_EQ(f->Edit()->Text(), "");
  }
}

TEST_F(VisualForm, ShownDialogIsSavedAsPngWithItsControls) {
  namespace fs = std::filesystem;
  // Starting from an empty folder makes sure that the picture found later comes from this run.
  fs::path dir = fs::temp_directory_path() / "vcl_visual_png";
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto f = NewForm();
  dialog_answers::SetPngFolder(dir.string());
  dialog_answers::Set("SetupForm.NameEdit", "Layer");
  dialog_answers::Press("SetupForm.CancelButton");
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_TRUE(fs::exists(dir / "SetupForm.png"));
  EXPECT_GT(fs::file_size(dir / "SetupForm.png"), 200u);

  // the window's pixels: the edit's white field inside the grey form, a dark button frame
  f->Show();
  auto surface = win::GetWindowSurface(f->Handle());
  ASSERT_TRUE(surface);
  // Reads one pixel at a point given in a control's own coordinates. The point goes to screen
  // coordinates, then the window's corner is subtracted, because the surface covers the whole
  // window including its frame. Pixels are stored row by row, so the index is y times width plus
  // x; the mask drops the top byte.
  auto at = [&](TControl* c, int x, int y) {
    TPoint p = c->ClientToScreen(Point(x, y));
    win::RECT wr;
    win::GetWindowRect(f->Handle(), &wr);
    return surface->pixels[size_t(p.y - wr.top) * size_t(surface->width) + size_t(p.x - wr.left)] & 0xFFFFFF;
  };
  uint32_t face = win::GetSysColor(win::COLOR_BTNFACE);
  // GetSysColor returns blue, green, red from the high byte down, while the surface has red,
  // green, blue. The outer bytes are swapped: 0x123456 becomes 0x563412.
  uint32_t faceRGB = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
  // Near the right edge, beyond the end of the short text, the field's plain background shows.
  EXPECT_EQ(at(f->Edit(), f->Edit()->Width() - 6, 4), 0xFFFFFFu);
  EXPECT_EQ(at(f->Ok(), 10, 3), faceRGB);
  bool text = false;  // the edit shows the answer's glyphs
  // One pixel that is not white is enough, so the check does not depend on the shapes of the
  // glyphs.
  for (int x = 3; x < 40 && !text; ++x)
    for (int y = 4; y < 17 && !text; ++y) text = at(f->Edit(), x, y) != 0xFFFFFFu;
  EXPECT_TRUE(text);
  f->Hide();
  fs::remove_all(dir);
}

TEST_F(VisualForm, ExceptionInClickHandlerReachesApplicationOnException) {
  auto f = NewForm();
  std::string seen;
  TObject* sender = nullptr;
  // The handler gets a std::exception, so the cast is needed to reach the library's class name; a
  // foreign exception would show as a question mark.
  Application->OnException = [&](TObject* s, const std::exception& e) {
    sender = s;
    auto* ve = dynamic_cast<const Exception*>(&e);
    seen = (ve ? ve->ClassName() : std::string("?")) + ": " + e.what();
  };
  f->Ok()->OnClick = [](TObject*) { throw EListError("List index out of bounds (5)"); };
  dialog_answers::Press("SetupForm.OkButton");
  // the button set the form's modal result before its handler raised
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(seen, "EListError: List index out of bounds (5)");
  // The sender is the control whose handler raised, not the form or the application.
  EXPECT_EQ(sender, f->Ok());
}

TEST_F(VisualForm, BorderStyleShapesWindowAndSystemMenu) {
  struct Case {
    TFormBorderStyle style;
    bool sizeEntry;
    bool thickFrame;
  };
  // The size entry and the thick frame are separate matters: bsSingle keeps the entry in the
  // system menu but has no sizing frame, bsSizeable has both, and bsDialog neither.
  for (Case c : {Case{bsDialog, false, false}, Case{bsSizeable, true, true}, Case{bsSingle, true, false}}) {
    std::unique_ptr<TForm> f(CreateFormNew<TForm>(nullptr));
    f->SetBorderStyle(c.style);
    win::HMENU menu = win::GetSystemMenu(f->Handle(), win::FALSE);
    // GetMenuState returns -1 as an unsigned value when the entry does not exist.
    EXPECT_EQ(win::GetMenuState(menu, win::UINT(win::SC_SIZE), win::MF_BYCOMMAND) != win::UINT(-1), c.sizeEntry)
        << c.style;
    EXPECT_EQ((win::GetWindowLongA(f->Handle(), win::GWL_STYLE) & win::WS_THICKFRAME) != 0, c.thickFrame);
    // the client size survives a recreated window
    f->SetClientSize(200, 100);
    // Changing the icons forces a new window with different styles, so the client size has to be
    // carried over.
    f->SetBorderIcons({biSystemMenu, biHelp});
    EXPECT_EQ(f->ClientWidth(), 200);
    EXPECT_EQ(f->ClientHeight(), 100);
  }
}

TEST_F(VisualForm, ShowModalOfVisibleFormRaises) {
  auto f = NewForm();
  f->Show();
  // A form already on the screen cannot start a modal loop; it has to be hidden first.
  EXPECT_THROW(f->ShowModal(), EInvalidOperation);
  f->Hide();
}

TEST_F(VisualForm, ShowingHandlerCanBeReplacedAndCalledThrough) {
  std::vector<std::string> log;
  // SetMessageHandler returns the handler it replaces, so passing null is a way to fetch the
  // original. The class is without it until the next call.
  TMessageHandler original = SetMessageHandler(
      TCustomForm::StaticClass(), CM_SHOWINGCHANGED, nullptr);
  ASSERT_TRUE(original);
  // The replacement holds references to log and original, so it must be taken off before they go
  // out of scope. Calling original keeps the real work, showing and hiding the window, in place.
  SetMessageHandler(TCustomForm::StaticClass(), CM_SHOWINGCHANGED, [&](TObject* self, TMessage& m) {
    log.push_back(static_cast<TCustomForm*>(self)->Showing() ? "show" : "hide");
    original(self, m);
  });
  auto f = NewForm();
  f->Show();
  EXPECT_TRUE(win::IsWindowVisible(f->Handle()));
  f->Hide();
  EXPECT_FALSE(win::IsWindowVisible(f->Handle()));
  // The handler belongs to the class and not to one form, so leaving it would affect the forms of
  // later tests.
  SetMessageHandler(TCustomForm::StaticClass(), CM_SHOWINGCHANGED, original);
  EXPECT_EQ(log, (std::vector<std::string>{"show", "hide"}));
}

TEST_F(VisualForm, CloseQueryCanKeepModalFormOpen) {
  auto f = NewForm();
  int asked = 0;
  // asked goes to 1 on the first Escape, and 1 > 1 refuses the close; on the second it is 2 and
  // the close is allowed.
  f->OnCloseQuery = [&](TObject*, bool& can) { can = ++asked > 1; };
  f->OnShow = [&](TObject*) {
    win::input::Key(win::VK_ESCAPE);  // refused
    win::input::Key(win::VK_ESCAPE);  // allowed
  };
  // The refused attempt must not leave a modal result behind that ends the loop early; the form
  // closes on the second key.
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(asked, 2);
}

TEST_F(VisualForm, ParentFontAndColorFollowTheParentUntilSetOwn) {
  auto f = NewForm();
  f->Font()->SetSize(12);
  EXPECT_EQ(f->Edit()->Font()->Size(), 12);
  // Changing the check box's font cuts its link to the form's. It keeps the size it had inherited,
  // 12, when the form goes to 14, while the edit still follows.
  f->Check()->Font()->SetStyle({fsBold});
  EXPECT_FALSE(f->Check()->ParentFont());
  f->Font()->SetSize(14);
  EXPECT_EQ(f->Edit()->Font()->Size(), 14);
  EXPECT_EQ(f->Check()->Font()->Size(), 12);  // keeps its own font
  auto* label = static_cast<TLabel*>(f->FindComponent("NameLabel"));
  f->SetColor(clYellow);
  EXPECT_EQ(label->Color(), clYellow);
  EXPECT_NE(f->Edit()->Color(), clYellow);  // an edit has its own colour
}

TEST_F(VisualForm, LabelAcceleratorFocusesItsControl) {
  auto f = NewForm();
  auto* label = static_cast<TLabel*>(f->FindComponent("NameLabel"));
  // A label cannot hold the focus itself, so its accelerator, the N marked in &Name:, needs a
  // control to pass it to.
  label->FocusControl = f->Edit();
  std::string focused;
  f->OnShow = [&](TObject*) {
    win::input::Key(win::VK_TAB);  // away from the edit
    // VK_MENU is the Alt key, so this is Alt+N.
    win::input::Keys({win::VK_MENU, 'N'});
  };
  f->Edit()->OnEnter = [&](TObject*) { focused += "edit "; };
  // Nothing here closes the form, so it ends by cancelling with a report; the capture keeps that
  // out of the test output.
  testing::internal::CaptureStderr();
  f->ShowModal();
  testing::internal::GetCapturedStderr();
  // The edit is entered once when the form is shown and once more through the accelerator.
  EXPECT_EQ(focused, "edit edit ");
}

TEST_F(VisualForm, MessageDialogAnsweredByButtonName) {
  // The message box is a form named MessageForm and its buttons are named after their text, so it
  // is answered like any other form.
  dialog_answers::Press("MessageForm.No");
  EXPECT_EQ(MessageDlg("Replace the file?", mtConfirmation, {mbYes, mbNo, mbCancel}), mrNo);
  EXPECT_EQ(dialog_answers::Shown().back(), "MessageForm");

  // Creating the dialog without showing it gives access to its controls. The caller owns it.
  std::unique_ptr<TForm> d(CreateMessageDialog("Saved.", mtInformation, {mbOK}));
  EXPECT_EQ(d->Caption(), "Information");
  auto* ok = dynamic_cast<TButton*>(d->FindComponent("OK"));
  ASSERT_NE(ok, nullptr);
  // As the only button it must be the default, so that Enter closes the dialog.
  EXPECT_TRUE(ok->Default());
  EXPECT_NE(d->FindComponent("Image"), nullptr);
  auto* msg = dynamic_cast<TLabel*>(d->FindComponent("Message"));
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->Caption(), "Saved.");
  // The form is sized to its text, so the label must end within the client area.
  EXPECT_LE(msg->Left() + msg->Width(), d->ClientWidth());
}

TEST_F(VisualForm, OpenDialogTakesAnsweredFileName) {
  TOpenDialog dlg(nullptr);
  dlg.DefaultExt = "dxf";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(dlg.Execute());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no answer for dialog OpenDialog"), std::string::npos);
  dialog_answers::Set("OpenDialog.FileName", "/tmp/drawing");
  EXPECT_TRUE(dlg.Execute());
  // The answer has no extension, so DefaultExt is added with a dot; a name with its own extension
  // is not tried here.
  EXPECT_EQ(dlg.FileName, "/tmp/drawing.dxf");
  // The same answer is still set, but now the file has to exist. The test expects that there is no
  // such drawing, so the dialog does not accept it.
  dlg.Options.Include(ofFileMustExist);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(dlg.Execute());
  testing::internal::GetCapturedStderr();
}

}  // namespace


namespace {

// A container that shows one hidden child when clicked: the way a page control brings a page
// forward. It keeps a frame around the area of aligned children.
class TPager : public TCustomControl {
  VCL_CLASS(TPager, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  TControl* Page = nullptr;
  // Asks the container to bring a hidden child forward before input is given to it. False means
  // that this container has no way to show that child. The click lands at (2, 2), inside the
  // 3-pixel left margin that AdjustClientRect keeps free, so it reaches the container itself and
  // MouseDown shows the page.
  bool ShowChildForInput(TControl* Child) override {
    if (Child != Page) return false;
    win::input::ClickClient(Handle(), 2, 2);
    return true;
  }

 protected:
  void MouseDown(TMouseButton, TShiftState, int, int) override {
    if (Page) Page->Show();
  }
  // Takes 3 pixels off the left, right and bottom and 10 off the top; aligned children get what is
  // left.
  void AdjustClientRect(TRect& R) override { R = Rect(R.left + 3, R.top + 10, R.right - 3, R.bottom - 3); }
};

}  // namespace

TEST_F(VisualForm, AnswerForControlOnHiddenPageShowsThePageFirst) {
  std::unique_ptr<TForm> f(CreateFormNew<TForm>(nullptr));
  f->SetName("PagedForm");
  f->SetBounds(40, 40, 260, 160);
  auto* pager = new TPager(f.get());
  pager->SetParent(f.get());
  pager->SetBounds(0, 0, 250, 100);
  auto* page = new TPanel(f.get());
  page->SetParent(pager);
  page->SetAlign(alClient);
  // The edit is placed on a hidden page, so it cannot take input until the container has shown the
  // page.
  page->Hide();
  pager->Page = page;
  auto* edit = new TEdit(f.get());
  edit->SetName("Hidden");
  edit->SetParent(page);
  edit->SetBounds(10, 10, 100, 21);
  auto* ok = new TButton(f.get());
  ok->SetName("Ok");
  ok->SetParent(f.get());
  ok->SetBounds(10, 104, 75, 25);
  ok->ModalResult = mrOk;
  // Nothing in the test shows the page; the answer for the edit has to set that off through
  // ShowChildForInput.
  dialog_answers::Set("PagedForm.Hidden", "shown");
  dialog_answers::Press("PagedForm.Ok");
  EXPECT_EQ(f->ShowModal(), mrOk);
  // The page stays in front after the dialog has closed.
  EXPECT_TRUE(page->Visible());
  EXPECT_EQ(edit->Text(), "shown");
  // the aligned page fills the area the container keeps for children
  TRect b = page->BoundsRect();
  // The pager is 250 by 100, so the page runs from (3, 10) to 250 - 3 = 247 and 100 - 3 = 97.
  EXPECT_EQ((std::vector<int>{b.left, b.top, b.right, b.bottom}), (std::vector<int>{3, 10, 247, 97}));
}

TEST_F(VisualForm, ChildWindowAskedForBeforeItsFormsIsMadeOnce) {
  std::unique_ptr<TForm> f(CreateFormNew<TForm>(nullptr));
  f->SetBounds(40, 40, 200, 100);
  auto* panel = new TPanel(f.get());
  panel->SetParent(f.get());
  // The test is meaningful only if the form has no window yet when the panel is asked for its own.
  ASSERT_FALSE(f->HandleAllocated());
  win::HWND h = panel->Handle();  // makes the form's window, which makes the panel's
  int windows = 0;
  // Asking for the panel's window leads back to the panel while the form creates its children, so
  // a careless order would make two windows. Counting the form's child windows would reveal the
  // extra one, which the returned handle alone would not.
  win::EnumChildWindows(
      f->Handle(), [](win::HWND, win::LPARAM lp) -> win::BOOL {
        ++*reinterpret_cast<int*>(lp);
        return win::TRUE;
      },
      reinterpret_cast<win::LPARAM>(&windows));
  EXPECT_EQ(windows, 1);
  // The handle returned must be the one that hangs below the form, not a stray window.
  EXPECT_EQ(win::GetParent(h), f->Handle());
  f.reset();  // every window goes with its control
  EXPECT_FALSE(win::IsWindow(h));
}
