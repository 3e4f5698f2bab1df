// Push and bit buttons, check boxes and radio buttons: keys and mouse as a user gives them, the
// default frame, the kinds, and the faces drawn in each look.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "alpha_image.h"
#include "test_dib.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "win/input.h"
#include "win/user32.h"
#include "winxp_buttons.h"

using namespace vcl;
using namespace ctl;

namespace {

// Drives push, bit, check and radio buttons with simulated mouse and keyboard input, then checks
// their state, their events and the pixels they paint. Many tests build a Dialog, a Boxes or a
// TwoRadios, send input and pump the queue, since the controls have reacted only after that. Where
// the look matters, a LookScope is made before the form, so that the form is gone again before the
// look is restored. Faces are painted into a Dib and judged by single pixels, by the closest skin
// cell or by the logged theme calls. Mouse position and held keys outlive a single step, so a
// button or key that is pressed is also released.
std::string PictureDir() {
  std::string d = std::string(CB_BIN_DIR) + "/pictures";
  std::filesystem::create_directories(d);
  return d;
}

// The point is in screen coordinates, so the form must be showing. The handlers have run by the
// time this returns.
void ClickAt(TControl* c) {
  TPoint p = c->ScreenCenter();
  win::input::Click(p.x, p.y);
  win::input::Pump();
}

// The key goes to whatever has the focus, so the focus has to be settled before the call.
void Press(win::BYTE vk) {
  win::input::Key(vk);
  win::input::Pump();
}

// A dialog with an edit, OK (default) and Cancel (cancel) as the plug-in's dialogs place them.
struct Dialog {
  // Owns the form, and the form owns the controls created with it as owner; the plain pointers
  // below are not to be deleted.
  std::unique_ptr<TForm> form{CreateFormNew<TForm>(nullptr)};
  TEdit* edit;
  TXPBitBtn* ok;
  TXPBitBtn* cancel;
  int okClicks = 0, cancelClicks = 0;
  Dialog() {
    form->SetBounds(100, 100, 260, 120);
    edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 100, 21);
    ok = new TXPBitBtn(form.get());
    ok->SetParent(form.get());
    ok->SetBounds(10, 50, 75, 25);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel = new TXPBitBtn(form.get());
    cancel->SetParent(form.get());
    cancel->SetBounds(100, 50, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    // The handlers keep a pointer to this Dialog. That holds because the struct can be neither
    // copied nor moved: it has a unique_ptr member and a destructor of its own.
    ok->OnClick = [this](TObject*) { ++okClicks; };
    cancel->OnClick = [this](TObject*) { ++cancelClicks; };
    form->Show();
    // The focus starts on a control that is no button, so Enter has to find its way to the default
    // button.
    edit->SetFocus();
    win::input::Pump();
  }
  ~Dialog() { form->Hide(); }
};

TEST(PushButton, EnterClicksTheDefaultAndEscapeTheCancelButton) {
  Dialog d;
  EXPECT_TRUE(d.ok->ActiveDefault());
  Press(win::VK_RETURN);
  EXPECT_EQ(d.okClicks, 1);
  // The form is shown without a modal loop, so the result stays readable here after the click.
  EXPECT_EQ(d.form->ModalResult, mrOk);
  Press(win::VK_ESCAPE);
  EXPECT_EQ(d.cancelClicks, 1);
  EXPECT_EQ(d.okClicks, 1);
  EXPECT_EQ(d.form->ModalResult, mrCancel);
}

TEST(PushButton, TheDefaultFrameFollowsTheFocus) {
  Dialog d;
  d.cancel->SetFocus();
  win::input::Pump();
  EXPECT_TRUE(d.cancel->ActiveDefault());
  EXPECT_FALSE(d.ok->ActiveDefault());
  // OK still has its Default property, but the focused button takes Enter before it.
  Press(win::VK_RETURN);
  EXPECT_EQ(d.cancelClicks, 1);
  EXPECT_EQ(d.okClicks, 0);
  d.edit->SetFocus();  // back on a control that is no button: the default button has it again
  win::input::Pump();
  EXPECT_TRUE(d.ok->ActiveDefault());
  EXPECT_FALSE(d.cancel->ActiveDefault());
  d.ok->SetDefault(false);  // with no default button Enter clicks nothing
  EXPECT_FALSE(d.ok->ActiveDefault());
  Press(win::VK_RETURN);
  EXPECT_EQ(d.okClicks, 0);
}

TEST(PushButton, ADisabledButtonIgnoresEnterEscapeAndItsAccelerator) {
  Dialog d;
  d.ok->SetCaption("&Go");
  d.ok->SetEnabled(false);
  d.cancel->SetEnabled(false);
  Press(win::VK_RETURN);
  Press(win::VK_ESCAPE);
  // The two keys are pressed together as Alt+G, the accelerator that the caption "&Go" sets up.
  win::input::Keys({win::VK_MENU, 'G'});
  win::input::Pump();
  EXPECT_EQ(d.okClicks, 0);
  EXPECT_EQ(d.cancelClicks, 0);
  // The same keys work once the button is enabled, which proves that the zero counts above came
  // from the disabled state and not from a missing accelerator.
  d.ok->SetEnabled(true);
  win::input::Keys({win::VK_MENU, 'G'});
  win::input::Pump();
  EXPECT_EQ(d.okClicks, 1);
  // The accelerator moves the focus as well; until now it was on the edit.
  EXPECT_TRUE(d.ok->Focused());
}

TEST(PushButton, TheSpaceBarClicksOnceOnReleaseAndHoldsOffTheMouse) {
  Dialog d;
  d.ok->SetFocus();
  win::input::Pump();
  // Only the key's down half is sent, so the button stays in the held state until KeyUp below.
  win::input::KeyDown(win::VK_SPACE);
  win::input::Pump();
  EXPECT_TRUE(d.ok->Pressed());
  EXPECT_EQ(d.okClicks, 0);
  // a mouse press while the bar is held leaves the look alone
  TPoint p = d.ok->ScreenCenter();
  win::input::MoveTo(p.x, p.y);
  win::input::ButtonDown();
  win::input::Pump();
  win::input::ButtonUp();
  win::input::Pump();
  EXPECT_TRUE(d.ok->Pressed());
  // Whether the mouse press added a click is left open. The count is taken here so that the check
  // below concerns only the release of the space bar.
  int afterMouse = d.okClicks;
  win::input::KeyUp(win::VK_SPACE);
  win::input::Pump();
  EXPECT_FALSE(d.ok->Pressed());
  EXPECT_EQ(d.okClicks, afterMouse + 1);
}

TEST(PushButton, AClickWhoseEnterMovesTheFocusAwayIsDropped) {
  Dialog d;
  // The mouse press gives the button the focus, which runs this handler, and the focus is back on
  // the edit before the press has been dealt with.
  d.ok->OnEnter = [&](TObject*) { d.edit->SetFocus(); };
  ClickAt(d.ok);
  EXPECT_EQ(d.okClicks, 0);
  EXPECT_FALSE(d.ok->Pressed());
  EXPECT_TRUE(d.edit->Focused());
}

TEST(PushButton, MousePressShowsPressedAndHoverHot) {
  Dialog d;
  TPoint p = d.cancel->ScreenCenter();
  win::input::MoveTo(p.x, p.y);
  win::input::Pump();
  EXPECT_TRUE(d.cancel->Hot());
  win::input::ButtonDown();
  win::input::Pump();
  EXPECT_TRUE(d.cancel->Pressed());
  EXPECT_EQ(d.cancel->GetButtonThemeState(), 4);
  // The button's middle is 137 pixels from the form's left side, so 200 more is beyond the form's
  // width of 260. The button must still learn that the mouse has left it while the mouse button is
  // down.
  win::input::MoveTo(p.x + 200, p.y);  // dragged off: no longer pressed, no click on release
  win::input::Pump();
  EXPECT_FALSE(d.cancel->Pressed());
  win::input::ButtonUp();
  win::input::Pump();
  EXPECT_EQ(d.cancelClicks, 0);
  // The hot state has to end in two ways: here by moving onto a neighbouring control, and further
  // down by leaving the form, where no other control of it sees the mouse.
  TPoint e = d.edit->ScreenCenter();
  win::input::MoveTo(e.x, e.y);
  win::input::Pump();
  EXPECT_FALSE(d.cancel->Hot());
  win::input::MoveTo(p.x, p.y);
  win::input::Pump();
  EXPECT_TRUE(d.cancel->Hot());
  win::input::MoveTo(p.x, p.y + 300);  // off the dialog altogether
  win::input::Pump();
  EXPECT_FALSE(d.cancel->Hot());
}

TEST(BitButton, KindsSetCaptionResultAndGlyph) {
  // No owner, parent or window is needed for the properties that a kind sets.
  TXPBitBtn b(nullptr);
  b.SetKind(bkOK);
  EXPECT_EQ(b.Caption(), "OK");
  EXPECT_EQ(b.ModalResult(), mrOk);
  EXPECT_TRUE(b.Default());
  EXPECT_EQ(b.NumGlyphs(), 2);
  // Two cells of 18 by 18 side by side, which agrees with NumGlyphs and with the count of the
  // glyph list.
  EXPECT_EQ(b.Glyph()->Width(), 36);
  EXPECT_EQ(b.Glyph()->Height(), 18);
  EXPECT_EQ(b.GlyphList()->Count(), 2);
  EXPECT_EQ(b.Kind(), bkOK);
  // Changing a property that the kind had set makes the button a custom one.
  b.SetModalResult(mrNone);
  EXPECT_EQ(b.Kind(), bkCustom);
  // Whole division of 36 by 19 would give a single cell, so the count can't come from the shape
  // alone.
  b.SetKind(bkAll);  // 36 x 19: two cells all the same
  EXPECT_EQ(b.NumGlyphs(), 2);
  EXPECT_EQ(b.GlyphList()->Width(), 18);
  EXPECT_EQ(b.Caption(), "&All");
}

TEST(BitButton, AKindReadFromAFormKeepsTheFormsCaption) {
  struct Form : TForm {
    using TForm::TForm;
    const TComponentDesc* FormDescription() const override {
      // Static, because the caller gets a pointer to it that must stay valid after the return.
      // Caption stands before Kind, so the kind is applied when the form's caption is already in
      // place.
      static const TComponentDesc d{"TForm", "KindForm", {},
          {{"TXPBitBtn", "Go", {{"Caption", TPropValue::String("Go on")}, {"Kind", TPropValue::Ident("bkOK")}}, {}}}};
      return &d;
    }
  };
  std::unique_ptr<Form> f(CreateForm<Form>(nullptr));
  // The cast is unchecked and relies on the class name in the description; the assertion below
  // only catches a component that wasn't found.
  auto* b = static_cast<TXPBitBtn*>(f->FindComponent("Go"));
  ASSERT_TRUE(b);
  // Setting bkOK by program would have made this "OK", as the test above shows, while the modal
  // result still comes from the kind.
  EXPECT_EQ(b->Caption(), "Go on");
  EXPECT_EQ(b->ModalResult(), mrOk);
  EXPECT_EQ(b->Kind(), bkOK);
}

TEST(BitButton, HelpShowsTheNearestHelpContextAndCloseClosesTheForm) {
  Dialog d;
  // The OK button has no help context yet, so the search has to climb to the form and find 42.
  // Once the button has its own 7, that one is nearer and wins.
  d.form->HelpContext = 42;
  d.ok->SetKind(bkHelp);
  std::vector<int> shown;
  Application->OnHelp = [&](win::WORD, win::LPARAM data, bool& callHelp) {
    shown.push_back(int(data));
    callHelp = false;
    return true;
  };
  ClickAt(d.ok);
  EXPECT_EQ(shown, std::vector<int>{42});
  EXPECT_EQ(d.okClicks, 0);  // help is the button's whole click
  d.ok->HelpContext = 7;
  ClickAt(d.ok);
  EXPECT_EQ(shown, (std::vector<int>{42, 7}));
  // Application outlives this test and the handler refers to the local vector, so it must be taken
  // off before the test ends.
  Application->OnHelp = nullptr;
  d.cancel->SetKind(bkClose);
  ClickAt(d.cancel);
  // The form is only hidden and not destroyed, so the Dialog still owns it and can free it.
  EXPECT_FALSE(d.form->Visible());
}

TEST(BitButton, GlyphCellsFollowTheGlyphsShape) {
  TXPBitBtn b(nullptr);
  TBitmap g;
  g.SetSize(64, 16);
  b.SetGlyph(&g);
  // 64 / 16 is 4 cells.
  EXPECT_EQ(b.NumGlyphs(), 4);
  g.SetSize(40, 16);
  b.SetGlyph(&g);
  // 40 isn't a whole multiple of 16, so the earlier count of 4 stays and isn't replaced by a
  // rounded 2.
  EXPECT_EQ(b.NumGlyphs(), 4);
  // Values out of range are pulled to the nearest allowed one: at least one glyph, and a margin of
  // no less than -1.
  b.SetNumGlyphs(0);
  EXPECT_EQ(b.NumGlyphs(), 1);
  b.SetMargin(-5);
  EXPECT_EQ(b.Margin(), -1);
}

// The face of a button painted on its own, in a state reached by the user's input.
struct Face {
  // The same size as the dialog's buttons, so the whole face fits exactly.
  ctltest::Dib dib{75, 25};
  explicit Face(TWinControl* c) {
    // Magenta is none of the colours expected here, so a spot that the control left unpainted
    // can't pass for a painted one.
    dib.Fill(win::RGB(255, 0, 255));
    c->PaintTo(dib.dc, 0, 0);
  }
};

TEST(PushButton, ThemedFacesShowEachState) {
  ctltest::LookScope look(2);
  Dialog d;
  // Ten pixels along the top row is on the border line and clear of the corners. The temporary
  // Face lives until At has returned its colour by value.
  auto border = [&](TWinControl* c) { return Face(c).dib.At(10, 0); };
  EXPECT_EQ(border(d.ok), win::RGB(51, 153, 255));       // defaulted
  EXPECT_EQ(border(d.cancel), win::RGB(112, 112, 112));  // normal
  TPoint p = d.cancel->ScreenCenter();
  win::input::MoveTo(p.x, p.y);
  win::input::Pump();
  EXPECT_EQ(border(d.cancel), win::RGB(60, 127, 177));  // hot
  win::input::ButtonDown();
  win::input::Pump();
  EXPECT_EQ(border(d.cancel), win::RGB(44, 98, 139));  // pressed
  win::input::ButtonUp();
  // The form starts at (100, 100), so the screen's corner is off it and the button loses the hot
  // state.
  win::input::MoveTo(0, 0);
  win::input::Pump();
  d.cancel->SetEnabled(false);
  EXPECT_EQ(border(d.cancel), win::RGB(173, 178, 181));  // disabled
}

TEST(PushButton, ClassicFacesShowPressedAndTheDefaultFrame) {
  ctltest::LookScope look(0);
  Dialog d;
  // Both faces are painted before any input, while the focus is on the edit and OK therefore has
  // the default frame.
  Face normal(d.cancel), def(d.ok);
  EXPECT_EQ(def.dib.At(10, 0), win::COLORREF(ColorToRGB(clWindowFrame)));
  EXPECT_NE(normal.dib.At(10, 0), win::COLORREF(ColorToRGB(clWindowFrame)));
  TPoint p = d.cancel->ScreenCenter();
  win::input::MoveTo(p.x, p.y);
  win::input::ButtonDown();
  win::input::Pump();
  Face pressed(d.cancel);
  win::input::ButtonUp();
  win::input::Pump();
  EXPECT_NE(pressed.dib.At(10, 0), normal.dib.At(10, 0));  // the sunken edge
}

// The cell of a skin (cells stacked from the top) whose pixels at the given points of the cell
// come closest to what was drawn at Origin plus those points (each point drawn 1:1 or stretched
// from the cell's middle).
int ClosestCell(ctltest::Dib& dib, TPoint origin, TAlphaImage* skin, int cellHeight,
                const std::vector<std::pair<TPoint, TPoint>>& points) {
  // Minus one marks that no cell has been measured yet, so the first one is taken whatever its
  // distance. It is also the result for a skin without height.
  int best = -1;
  long bestDistance = 0;
  for (int cell = 0; cell * cellHeight < skin->Height(); ++cell) {
    long d = 0;
    for (auto [at, from] : points) {
      // In a skin with cells of 13 pixels, cell 4 starts at row 52. The pixel has red in bits 16
      // to 23, green in 8 to 15 and blue in 0 to 7; the bits above are ignored.
      uint32_t p = skin->Pixel(from.x, cell * cellHeight + from.y);
      win::COLORREF c = dib.At(origin.x + at.x, origin.y + at.y);
      d += std::abs(int(win::GetRValue(c)) - int((p >> 16) & 0xFF)) + std::abs(int(win::GetGValue(c)) - int((p >> 8) & 0xFF)) +
           std::abs(int(win::GetBValue(c)) - int(p & 0xFF));
    }
    // On a tie the lower cell stays, as only a smaller distance replaces it.
    if (best < 0 || d < bestDistance) {
      best = cell;
      bestDistance = d;
    }
  }
  return best;
}

TEST(PushButton, SkinnedFacesDrawTheCellOfEachState) {
  ctltest::LookScope look(1);
  Dialog d;
  // The sample points lie in the middle of the face, where the ink of a caption would spoil the
  // comparison.
  d.ok->SetCaption("");
  d.cancel->SetCaption("");
  // the middle of the face (stretched from the cell's inner rectangle (8, 8, 11, 14)) and a corner pixel
  std::vector<std::pair<TPoint, TPoint>> points = {{{37, 12}, {9, 11}}, {{20, 10}, {9, 10}}, {{3, 3}, {3, 3}}};
  auto cell = [&](TWinControl* c) {
    Face f(c);
    return ClosestCell(f.dib, {0, 0}, XPPushButtonSkin(), 23, points);
  };
  // OK is drawn as default only because the focus is on the edit, which is no button.
  EXPECT_EQ(cell(d.ok), 4);      // default
  EXPECT_EQ(cell(d.cancel), 0);  // normal
  TPoint p = d.cancel->ScreenCenter();
  win::input::MoveTo(p.x, p.y);
  win::input::Pump();
  EXPECT_EQ(cell(d.cancel), 1);  // hot
  win::input::ButtonDown();
  win::input::Pump();
  EXPECT_EQ(cell(d.cancel), 2);  // pressed
  win::input::ButtonUp();
  win::input::MoveTo(0, 0);
  win::input::Pump();
  d.cancel->SetEnabled(false);
  EXPECT_EQ(cell(d.cancel), 3);  // disabled
}

// The first pixel, row by row, inside the face (the frame left out) that is of one colour, or
// (with Dark) of the nearly black ink of a caption.
TPoint FirstOf(ctltest::Dib& dib, win::COLORREF c, bool Dark = false) {
  // Scanning in a fixed order makes the first hit comparable between two faces: when a shape moves
  // by (1, 1), its first pixel moves by exactly that. If nothing matches the result is (-1, -1),
  // so callers have to check it before they subtract.
  for (int y = 4; y < dib.h - 4; ++y)
    for (int x = 4; x < dib.w - 4; ++x) {
      win::COLORREF p = dib.At(x, y);
      bool dark = win::GetRValue(p) < 8 && win::GetGValue(p) < 8 && win::GetBValue(p) < 8;
      // With Dark set the colour passed in is ignored. The green of the tick, 128, is far above
      // the limit of 8 and never counts as ink.
      if (Dark ? dark : p == c) return {x, y};
    }
  return {-1, -1};
}

TEST(BitButton, PressedGlyphMovesInEveryLookTheCaptionOnlyInTheClassic) {
  for (int mode : {0, 1, 2}) {
    // Made anew in each pass and before the Dialog, so the buttons are destroyed while their own
    // look is still set.
    ctltest::LookScope look(mode);
    Dialog d;
    d.cancel->SetKind(bkOK);  // a green tick beside a black caption
    // The kind has made the button a default one, which is undone here so that it starts out like
    // an ordinary button.
    d.cancel->SetDefault(false);
    d.cancel->SetCaption("OK");
    Face normal(d.cancel);
    TPoint p = d.cancel->ScreenCenter();
    win::input::MoveTo(p.x, p.y);
    win::input::ButtonDown();
    win::input::Pump();
    Face pressed(d.cancel);
    win::input::ButtonUp();
    win::input::Pump();
    TPoint g0 = FirstOf(normal.dib, win::RGB(0, 128, 0)), g1 = FirstOf(pressed.dib, win::RGB(0, 128, 0));
    TPoint t0 = FirstOf(normal.dib, 0, true), t1 = FirstOf(pressed.dib, 0, true);
    // Only the normal face needs this guard. If the shape were missing from the pressed face, its
    // -1 would make the difference negative and fail the checks below.
    ASSERT_GE(g0.x, 0) << mode;
    ASSERT_GE(t0.x, 0) << mode;
    EXPECT_EQ(g1.x - g0.x, 1) << mode;
    EXPECT_EQ(g1.y - g0.y, 1) << mode;
    // In the classic look the caption moves one pixel right and down together with the glyph; in
    // the other two it stays where it is.
    int shift = mode == 0 ? 1 : 0;
    EXPECT_EQ(t1.x - t0.x, shift) << mode;
    EXPECT_EQ(t1.y - t0.y, shift) << mode;
  }
}

TEST(PushButton, ADoubleClickClicksTwice) {
  Dialog d;
  d.ok->SetFocus();
  win::input::Pump();
  TPoint p = d.ok->ScreenCenter();
  // Windows reports the second press of a double click with a message of its own in place of a
  // normal button-down, and the button has to count that one as a click too.
  win::input::DoubleClick(p.x, p.y);
  win::input::Pump();
  EXPECT_EQ(d.okClicks, 2);
}

// ---- Check boxes and radio buttons ----

struct Boxes {
  // The constructor doesn't show the form. Tests add their controls first and then call Show,
  // which has to come before any mouse input.
  std::unique_ptr<TForm> form{CreateFormNew<TForm>(nullptr)};
  std::vector<TXPCheckControl*> all;
  Boxes() { form->SetBounds(100, 100, 300, 200); }
  // The caller names the type, and the form owns the new control. The size of 120 by 17 matches
  // the Dibs that these controls are painted into.
  template <class T>
  T* Add(int x, int y, const char* caption) {
    auto* c = new T(form.get());
    c->SetParent(form.get());
    c->SetBounds(x, y, 120, 17);
    c->SetCaption(caption);
    all.push_back(c);
    return c;
  }
  ~Boxes() { form->Hide(); }
};

TEST(CheckBox, ClicksCycleTheStatesAndFireOnce) {
  Boxes b;
  auto* c = b.Add<TXPCheckBox>(10, 10, "&Box");
  int clicks = 0;
  c->OnClick = [&](TObject*) { ++clicks; };
  b.form->Show();
  std::vector<TCheckBoxState> seen;
  for (int i = 0; i < 3; ++i) {
    ClickAt(c);
    seen.push_back(c->State());
  }
  EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbChecked, cbUnchecked, cbChecked}));
  EXPECT_EQ(clicks, 3);
  // With the third state allowed the order is checked, unchecked, grayed and checked again, so
  // three steps lead back to the start.
  c->SetAllowGrayed(true);
  seen.clear();
  for (int i = 0; i < 3; ++i) {
    // The clicks above have left the focus on the box, so the space bar reaches it.
    Press(win::VK_SPACE);
    seen.push_back(c->State());
  }
  EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbUnchecked, cbGrayed, cbChecked}));
  EXPECT_EQ(clicks, 6);
  win::input::Keys({win::VK_MENU, 'B'});  // the accelerator
  win::input::Pump();
  EXPECT_EQ(c->State(), cbUnchecked);
  EXPECT_EQ(clicks, 7);
  c->SetState(cbGrayed);  // by program: one OnClick, no toggle
  EXPECT_EQ(c->State(), cbGrayed);
  // Three mouse clicks, three presses of the space bar, one accelerator and one change by program.
  EXPECT_EQ(clicks, 8);
}

TEST(CheckBox, LoadedFromAFormFiresNothingAndIsNotModified) {
  struct Form : TForm {
    using TForm::TForm;
    const TComponentDesc* FormDescription() const override {
      static const TComponentDesc d{"TForm", "BoxForm", {},
          {{"TXPCheckBox", "Box", {{"State", TPropValue::Ident("cbChecked")}}, {}},
           {"TXPRadioButton", "R1", {{"Checked", TPropValue::Boolean(true)}}, {}},
           {"TXPRadioButton", "R2", {}, {}}}};
      return &d;
    }
  };
  std::unique_ptr<Form> f(CreateForm<Form>(nullptr));
  auto* box = static_cast<TXPCheckBox*>(f->FindComponent("Box"));
  auto* r1 = static_cast<TXPRadioButton*>(f->FindComponent("R1"));
  ASSERT_TRUE(box && r1);
  EXPECT_TRUE(box->Checked());
  EXPECT_TRUE(r1->Checked());
  // Parameter 1 asks for the modified flag and parameter 2, further down, clears it. Loading has
  // set both states to checked but must not count as a change.
  EXPECT_EQ(box->Perform(XPM_MODIFIED, 1), 0);
  EXPECT_EQ(r1->Perform(XPM_MODIFIED, 1), 0);
  box->SetChecked(false);
  EXPECT_EQ(box->Perform(XPM_MODIFIED, 1), 1);
  box->Perform(XPM_MODIFIED, 2);
  EXPECT_EQ(box->Perform(XPM_MODIFIED, 1), 0);
}

TEST(RadioButton, CheckingOneUnchecksItsGroupOnly) {
  Boxes b;
  auto* a = b.Add<TXPRadioButton>(10, 10, "A");
  auto* c = b.Add<TXPRadioButton>(10, 30, "C");
  auto* e = b.Add<TXPRadioButton>(10, 50, "E");
  auto* other = b.Add<TXPRadioButton>(10, 70, "Other");
  // The other three buttons keep the default group, so this one stays checked while the check
  // moves among them.
  other->SetGroupIndex(1);
  other->SetChecked(true);
  b.form->Show();
  int clicks = 0;
  c->OnClick = [&](TObject*) { ++clicks; };
  ClickAt(a);
  EXPECT_TRUE(a->Checked());
  ClickAt(c);
  EXPECT_TRUE(c->Checked());
  EXPECT_FALSE(a->Checked());
  EXPECT_FALSE(e->Checked());
  EXPECT_TRUE(other->Checked());
  EXPECT_EQ(clicks, 1);
  // The tab stop travels with the check, so Tab enters the group at its checked button.
  EXPECT_TRUE(c->TabStop());
  EXPECT_FALSE(a->TabStop());
  c->SetGroupIndex(2);  // at run time: unchecked
  EXPECT_FALSE(c->Checked());
}

// Two radio buttons of one group on a form, the first checked by a click.
struct TwoRadios {
  // Must be declared before the two buttons, because their initialisers call Add on it.
  Boxes b;
  TXPRadioButton* a = b.Add<TXPRadioButton>(10, 10, "A");
  TXPRadioButton* c = b.Add<TXPRadioButton>(10, 30, "C");
  int clicks = 0;
  TwoRadios() {
    b.form->Show();
    ClickAt(a);
    c->OnClick = [this](TObject*) { ++clicks; };
  }
};

TEST(RadioButton, TheSpaceBarChecksAnUncheckedButton) {
  TwoRadios r;
  // After the click on the first button this one isn't a tab stop, as the check took the tab stop
  // along.
  r.c->SetTabStop(true);
  // focus without checking (as a program may give it)
  r.b.form->FocusControl(r.c);
  win::input::Pump();
  // Whatever the focus did to the check, these lines put back a known start: this button unchecked
  // and the other checked. The count is cleared last because setting a state by program may fire
  // OnClick too.
  r.c->SetChecked(false);
  r.a->SetChecked(true);
  r.clicks = 0;
  Press(win::VK_SPACE);
  EXPECT_TRUE(r.c->Checked());
  EXPECT_FALSE(r.a->Checked());
  EXPECT_EQ(r.clicks, 1);
}

TEST(RadioButton, ArrowsMoveTheCheckAlongTheGroup) {
  TwoRadios r;
  // The focus is on the first button, where the fixture clicked, so one step down leads to the
  // second. Focus and check move together and OnClick fires once.
  Press(win::VK_DOWN);
  EXPECT_TRUE(r.c->Focused());
  EXPECT_TRUE(r.c->Checked());
  EXPECT_FALSE(r.a->Checked());
  EXPECT_EQ(r.clicks, 1);
}

TEST(CheckControl, SkinnedGlyphsDrawTheCellOfEachState) {
  ctltest::LookScope look(1);
  Boxes b;
  auto* box = b.Add<TXPCheckBox>(10, 10, "");
  box->SetAllowGrayed(true);
  auto* radio = b.Add<TXPRadioButton>(10, 40, "");
  b.form->Show();
  std::vector<std::pair<TPoint, TPoint>> points;
  // Leaves out the outer ring of the 13 by 13 cell and compares the remaining 121 pixels one to
  // one.
  for (int y = 1; y < 12; ++y)
    for (int x = 1; x < 12; ++x) points.push_back({{x, y}, {x, y}});
  auto cell = [&](TXPCheckControl* c, TAlphaImage* skin) {
    ctltest::Dib dib(120, 17);
    c->PaintTo(dib.dc, 0, 0);
    // The glyph is centred in the height of 17, which puts its top at row (17 - 13) / 2 = 2.
    return ClosestCell(dib, {0, (17 - 13) / 2}, skin, 13, points);
  };
  // Cells come in groups of four for each check state, and within a group in the order normal,
  // hot, pressed and disabled. Grayed and disabled is therefore 2 * 4 + 3 = 11, and a checked
  // radio button held down is 4 + 2 = 6.
  EXPECT_EQ(cell(box, XPCheckBoxSkin()), 0);
  box->SetState(cbChecked);
  EXPECT_EQ(cell(box, XPCheckBoxSkin()), 4);
  box->SetState(cbGrayed);
  EXPECT_EQ(cell(box, XPCheckBoxSkin()), 8);
  box->SetEnabled(false);
  EXPECT_EQ(cell(box, XPCheckBoxSkin()), 11);
  EXPECT_EQ(cell(radio, XPRadioButtonSkin()), 0);
  TPoint p = radio->ScreenCenter();
  win::input::MoveTo(p.x, p.y);
  win::input::Pump();
  EXPECT_EQ(cell(radio, XPRadioButtonSkin()), 1);  // hot
  win::input::ButtonDown();
  win::input::Pump();
  EXPECT_EQ(cell(radio, XPRadioButtonSkin()), 6);  // pressed and already checked by the press
  win::input::ButtonUp();
  TPoint away = box->ScreenCenter();
  win::input::MoveTo(away.x, away.y);
  win::input::Pump();
  EXPECT_EQ(cell(radio, XPRadioButtonSkin()), 4);
}

TEST(CheckControl, ThemedGlyphsAskForEveryState) {
  ctltest::LookScope look(2);
  Boxes b;
  auto* box = b.Add<TXPCheckBox>(10, 10, "Box");
  box->SetAllowGrayed(true);
  auto* other = b.Add<TXPCheckBox>(10, 40, "Other");
  b.form->Show();
  TThemeServices* t = ThemeServices();
  auto drawnState = [&] {
    // Without this an entry from an earlier paint could be found first.
    t->ClearCalls();
    ctltest::Dib dib(120, 17);
    box->PaintTo(dib.dc, 0, 0);
    for (const std::string& c : t->Calls())
      if (c.rfind("DrawElement 0 3 ", 0) == 0) return std::stoi(c.substr(16));
    return -1;
  };
  TPoint p = box->ScreenCenter(), away = other->ScreenCenter();
  for (TCheckBoxState st : {cbUnchecked, cbChecked, cbGrayed}) {
    // The previous pass has left the box disabled.
    box->SetEnabled(true);
    box->SetState(st);
    // Unchecked starts at 1, checked at 5 and grayed at 9, each followed by its hot, pressed and
    // disabled state, so a disabled grayed box asks for 12.
    int first = 1 + 4 * int(st);
    win::input::MoveTo(away.x, away.y);
    win::input::Pump();
    EXPECT_EQ(drawnState(), first) << st;  // normal
    win::input::MoveTo(p.x, p.y);
    win::input::Pump();
    EXPECT_EQ(drawnState(), first + 1) << st;  // hot
    win::input::ButtonDown();
    win::input::Pump();
    EXPECT_EQ(drawnState(), first + 2) << st;  // pressed
    // The move has to come before the release. A release over the box would toggle it, and the
    // disabled state below would then be checked for the wrong check state.
    win::input::MoveTo(away.x, away.y);  // released elsewhere: no toggle
    win::input::ButtonUp();
    win::input::Pump();
    EXPECT_EQ(box->State(), st);
    box->SetEnabled(false);
    EXPECT_EQ(drawnState(), first + 3) << st;  // disabled
  }
}

TEST(CheckControl, GlyphSideAndHeight) {
  ctltest::LookScope look(0);
  Boxes b;
  auto* l = b.Add<TXPCheckBox>(10, 10, "Left");
  l->SetAlignment(taLeftJustify);
  l->SetState(cbGrayed);
  auto* big = b.Add<TXPCheckBox>(10, 40, "Big");
  // A negative font height gives the size of the characters themselves, so the box has to grow
  // beyond the 17 pixels it was created with.
  big->Font()->SetHeight(-30);
  b.form->Show();
  EXPECT_GE(big->Height(), 30);
  ctltest::Dib dib(120, 17);
  dib.Fill(win::RGB(255, 0, 255));
  l->PaintTo(dib.dc, 0, 0);
  // the glyph at the right edge (a grayed box is drawn checked and inactive), the text from 0
  win::COLORREF face = ColorToRGB(clBtnFace);
  // Column 106 is the left edge of the glyph, and column 105 next to it is already plain
  // background.
  EXPECT_EQ(dib.At(106, 2), win::COLORREF(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(dib.At(105, 2), face);
  int ink = 0;
  // Each pixel of row 8 that isn't background adds one. More than three of them in the first 14
  // columns show that the text begins at the left.
  for (int x = 0; x < 14; ++x) ink += dib.At(x, 8) != face;
  EXPECT_GT(ink, 3);
}

// A gallery of every state in one look, saved for people to look at.
void SaveGallery(int look) {
  ctltest::LookScope scope(look);
  std::unique_ptr<TForm> f(CreateFormNew<TForm>(nullptr));
  f->SetBounds(50, 50, 420, 260);
  f->SetCaption("Buttons");
  const char* names[] = {"Normal", "Default", "Disabled", "Glyph", "Office"};
  std::vector<TXPBitBtn*> buttons;
  for (int i = 0; i < 5; ++i) {
    auto* b = new TXPBitBtn(f.get());
    b->SetParent(f.get());
    // Three in a row, 85 pixels apart, and rows 35 apart: the fifth button, i = 4, lands at (95,
    // 45).
    b->SetBounds(10 + (i % 3) * 85, 10 + (i / 3) * 35, 75, 25);
    b->SetCaption(names[i]);
    buttons.push_back(b);
  }
  buttons[1]->SetDefault(true);
  buttons[2]->SetEnabled(false);
  buttons[3]->SetKind(bkCancel);
  // The kind has put in its own caption, which is replaced so that the picture names what it
  // shows.
  buttons[3]->SetCaption("Glyph");
  buttons[4]->SetStyle(xpbsOffice);
  const char* boxCaptions[] = {"Unchecked", "Checked", "Grayed", "Disabled"};
  for (int i = 0; i < 4; ++i) {
    auto* c = new TXPCheckBox(f.get());
    c->SetParent(f.get());
    c->SetBounds(10, 90 + i * 22, 120, 17);
    c->SetCaption(boxCaptions[i]);
    c->SetAllowGrayed(true);
    c->SetState(i == 1 ? cbChecked : i == 2 ? cbGrayed : i == 3 ? cbChecked : cbUnchecked);
    c->SetEnabled(i != 3);
    auto* r = new TXPRadioButton(f.get());
    r->SetParent(f.get());
    r->SetBounds(150, 90 + i * 22, 120, 17);
    // Each radio button has a group of its own; in a common group, checking the last one would
    // uncheck the second.
    r->SetGroupIndex(i);
    r->SetCaption(i == 0 ? "Unchecked" : i == 1 ? "Checked" : i == 2 ? "Right side" : "Disabled");
    r->SetChecked(i == 1 || i == 3);
    r->SetEnabled(i != 3);
    if (i == 2) r->SetAlignment(taLeftJustify);
  }
  f->Show();
  buttons[0]->SetFocus();
  win::input::Pump();
  // The look's number is part of the name, so the three pictures don't overwrite each other.
  std::string path = PictureDir() + "/buttons-look" + std::to_string(look) + ".png";
  // Only the saving is checked; what the picture shows is left to whoever looks at it.
  EXPECT_TRUE(win::SaveWindowPNG(f->Handle(), path)) << path;
  f->Hide();
}

TEST(ButtonPictures, EveryStateInEveryLook) {
  for (int look : {0, 1, 2}) SaveGallery(look);
}

}  // namespace
