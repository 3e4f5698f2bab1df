// Group boxes, radio groups and panels: item selection, the column layout, the frame with its
// caption gap, the panel kinds, and pictures of them in each look.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "test_dib.h"
#include "vcl/forms.h"
#include "win/input.h"
#include "win/user32.h"
#include "winxp_buttons.h"
#include "xp_colors.h"
#include "xp_groups.h"
#include "xp_panels.h"

using namespace vcl;
using namespace ctl;

namespace {

// A form for one test. It is hidden before the pointer frees it, and the controls created with it
// as owner go with it, so tests never delete them.
struct Host {
  std::unique_ptr<TForm> form{CreateFormNew<TForm>(nullptr)};
  Host() { form->SetBounds(80, 80, 420, 300); }
  ~Host() { form->Hide(); }
};

TXPRadioGroup* Group(TForm* f, std::vector<std::string> items, int w = 200, int h = 100) {
  // The form owns the group, so the returned pointer is good only as long as the Host lives.
  auto* g = new TXPRadioGroup(f);
  g->SetParent(f);
  g->SetBounds(10, 10, w, h);
  g->SetCaption("Group");
  for (const auto& s : items) g->Items()->Add(s);
  return g;
}

TEST(RadioGroup, ItemIndexIsClampedAndFiresOnClickOnlyOnChange) {
  Host h;
  auto* g = Group(h.form.get(), {"a", "b", "c"});
  h.form->Show();
  int clicks = 0;
  g->OnClick = [&](TObject*) { ++clicks; };
  // An index past the end is clamped to the last item, and a negative one to -1, meaning none.
  // Setting 5 twice counts one click because the second call changes nothing. Going to -1 changes
  // the index but raises no click, so the count stays at 2.
  struct Case {
    int set, index, clicks;
  } cases[] = {{5, 2, 1}, {5, 2, 1}, {0, 0, 2}, {-7, -1, 2}, {1, 1, 3}};
  for (const Case& c : cases) {
    g->SetItemIndex(c.set);
    EXPECT_EQ(g->ItemIndex(), c.index) << c.set;
    EXPECT_EQ(clicks, c.clicks) << c.set;
    // The buttons must agree with the index: one is checked, or none at -1.
    for (int i = 0; i < g->ButtonCount(); ++i) EXPECT_EQ(g->Buttons(i)->Checked(), i == c.index);
  }
  g->Items()->Delete(2);
  // Selects "b", which is now the last item, so that the next deletion removes the selected one.
  g->SetItemIndex(1);
  g->Items()->Delete(1);  // the selected last item goes: the new last one is selected
  EXPECT_EQ(g->ItemIndex(), 0);
}

TEST(RadioGroup, ClickingAButtonSelectsItsItem) {
  Host h;
  auto* g = Group(h.form.get(), {"a", "b", "c"});
  h.form->Show();
  int clicks = 0;
  g->OnClick = [&](TObject*) { ++clicks; };
  TPoint p = g->Buttons(1)->ScreenCenter();
  win::input::Click(p.x, p.y);
  win::input::Pump();
  EXPECT_EQ(g->ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  // The answer finds the item "c" although it has an accelerator mark and another case, and it
  // counts as a click like the mouse does.
  g->AnswerInput("&C");
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_EQ(clicks, 2);
}

TEST(RadioGroup, ArrowKeysMoveTheSelectionAndSmoothDrawReachesTheButtons) {
  Host h;
  auto* g = Group(h.form.get(), {"a", "b", "c"});
  // Set before OnClick is attached, so only the arrow key can raise the count.
  g->SetItemIndex(0);
  h.form->Show();
  int clicks = 0;
  g->OnClick = [&](TObject*) { ++clicks; };
  g->Buttons(0)->SetFocus();
  win::input::Pump();
  win::input::Key(win::VK_DOWN);
  win::input::Pump();
  // Down moves the focus and the selection together, with a single click for the new item.
  EXPECT_EQ(g->ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(g->Buttons(1)->Focused());
  g->SetSmoothDraw(true);
  // The group hands the switch on to its buttons, so they do not differ in how they draw.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(g->Buttons(i)->SmoothDraw());
}

TEST(RadioGroup, ButtonsAreLaidOutInColumns) {
  Host h;
  auto* g = Group(h.form.get(), {"1", "2", "3", "4", "5", "6", "7"}, 310, 120);
  g->SetColumns(3);
  h.form->Show();
  // Leaves 10 pixels for the margins: (310 - 10) / 3 = 100.
  int column = (310 - 10) / 3;
  for (int i = 0; i < 7; ++i) {
    // Items fill a column from top to bottom first. Seven items in three columns need three rows,
    // so item 3 heads the second column at 1 * 100 + 8 = 108.
    EXPECT_EQ(g->Buttons(i)->Left(), (i / 3) * column + 8) << i;
    EXPECT_EQ(g->Buttons(i)->Width(), column);
  }
  EXPECT_EQ(g->Buttons(3)->Top(), g->Buttons(0)->Top());
  EXPECT_GT(g->Buttons(1)->Top(), g->Buttons(0)->Top());
  g->SetColumns(40);
  // The number of columns is limited to 16.
  EXPECT_EQ(g->Columns(), 16);
}

TEST(RadioGroup, AGroupTooShortGivesNoNegativeHeights) {
  Host h;
  // Six pixels are less than the caption line alone needs, so the space left for the three rows
  // would come out negative.
  auto* g = Group(h.form.get(), {"a", "b", "c"}, 200, 6);
  h.form->Show();
  for (int i = 0; i < 3; ++i) EXPECT_GE(g->Buttons(i)->Height(), 0);
  // rows never climb back up over the ones before them
  for (int i = 0; i + 1 < 3; ++i) EXPECT_GE(g->Buttons(i + 1)->Top(), g->Buttons(i)->Top()) << i;
}

TEST(RadioGroup, ReadFromAFormWithTheIndexBeforeTheItems) {
  struct Form : TForm {
    using TForm::TForm;
    const TComponentDesc* FormDescription() const override {
      // Static, because the caller gets a pointer that must stay valid after the function returns.
      static const TComponentDesc d{"TForm", "GroupForm", {},
          {{"TXPRadioGroup", "Choice", {{"Left", TPropValue::Integer(8)}, {"Width", TPropValue::Integer(200)},
                                        {"Height", TPropValue::Integer(90)}, {"ItemIndex", TPropValue::Integer(0)},
                                        {"Items", TPropValue::List({"&One", "&Two"})}}, {}}}};
      return &d;
    }
  };
  int clicks = 0;
  std::unique_ptr<Form> f(CreateForm<Form>(nullptr));
  auto* g = static_cast<TXPRadioGroup*>(f->FindComponent("Choice"));
  ASSERT_TRUE(g);
  g->OnClick = [&](TObject*) { ++clicks; };
  ASSERT_EQ(g->ButtonCount(), 2);
  // The description gives the index before there are items. Clamped at once it would end as -1, so
  // the group has to keep it until the items are read.
  EXPECT_TRUE(g->Buttons(0)->Checked());
  EXPECT_EQ(g->Buttons(1)->Caption(), "&Two");
  // A selection that came from the description counts as the stored state, not as a change by the
  // user.
  EXPECT_EQ(g->Buttons(0)->Perform(XPM_MODIFIED, 1), 0);
  EXPECT_EQ(clicks, 0);
}

TEST(GroupBox, TheFrameLeavesAGapBehindTheCaption) {
  ctltest::LookScope look(0);
  Host h;
  auto* g = new TXPGroupBox(h.form.get());
  g->SetParent(h.form.get());
  g->SetBounds(10, 10, 200, 80);
  g->SetCaption(" Options ");
  auto* empty = new TXPGroupBox(h.form.get());
  empty->SetParent(h.form.get());
  empty->SetBounds(10, 100, 200, 80);
  h.form->Show();
  win::COLORREF shadow = ColorToRGB(clBtnShadow);
  ctltest::Dib dib(200, 80);
  // Paints the group into the bitmap with its corner at (0, 0), so pixels can be read in the
  // group's own coordinates.
  g->PaintTo(dib.dc, 0, 0);
  TCanvas c;
  c.SetHandle(dib.dc);
  // The caption is measured with the group's font, because the width of the gap depends on it.
  c.SetFont(g->Font());
  int w = c.TextWidth(" Options "), th = c.TextHeight(" Options ");
  // Detaches the bitmap's context before the canvas goes away, since the canvas only borrowed it.
  c.SetHandle(nullptr);
  // The top line of the frame runs through the middle of the caption.
  int top = th / 2;
  EXPECT_EQ(dib.At(3, top), shadow);
  // The gap reaches from column 4 up to 12 + w. For a caption 50 pixels wide, columns 4 to 61 are
  // free and the line goes on at 62.
  for (int x = 4; x < 12 + w; ++x) EXPECT_NE(dib.At(x, top), shadow) << x;
  EXPECT_EQ(dib.At(12 + w, top), shadow);
  ctltest::Dib plain(200, 80);
  empty->PaintTo(plain.dc, 0, 0);
  // Without a caption the line runs along row 0 and has no gap.
  for (int x = 1; x < 199; ++x) ASSERT_EQ(plain.At(x, 0), shadow) << x;
  {
    ctltest::LookScope luna(1);
    ctltest::Dib skinned(200, 80);
    empty->PaintTo(skinned.dc, 0, 0);
    TCanvas m;
    m.SetHandle(skinned.dc);
    m.SetFont(empty->Font());
    // In this look the line is placed by the height of a digit even when the caption is empty: a
    // height of 13 gives 13 / 2 - 1 = 5.
    int t = m.TextHeight("0") / 2 - 1;
    m.SetHandle(nullptr);
    EXPECT_EQ(skinned.At(100, t), win::COLORREF(ColorToRGB(XPColorBorder)));
    EXPECT_EQ(skinned.At(0, t), win::COLORREF(ColorToRGB(clBtnFace)));  // the rounded corner
  }
}

TEST(GroupBox, ItsAcceleratorFocusesTheFirstChild) {
  Host h;
  auto* g = new TXPGroupBox(h.form.get());
  g->SetParent(h.form.get());
  g->SetBounds(10, 10, 200, 80);
  g->SetCaption("&Options");
  auto* first = new TXPCheckBox(h.form.get());
  first->SetParent(g);
  // The form owns the check box but the group is its parent, and it is the parent that decides
  // which control the accelerator reaches.
  first->SetBounds(10, 20, 100, 17);
  auto* other = new TXPBitBtn(h.form.get());
  other->SetParent(h.form.get());
  other->SetBounds(10, 120, 75, 25);
  h.form->Show();
  // The focus starts outside the group, so finding it on the check box proves that the accelerator
  // moved it.
  other->SetFocus();
  win::input::Keys({win::VK_MENU, 'O'});
  win::input::Pump();
  EXPECT_TRUE(first->Focused());
  // The accelerator belongs to the group and only moves the focus; it must not press the check
  // box.
  EXPECT_FALSE(first->Checked());
}

// ---- Panels ----

TXPExtPanel* Panel(TForm* f, TXPExtPanelKind kind, int w = 100, int h = 50) {
  auto* p = new TXPExtPanel(f);
  p->SetParent(f);
  p->SetBounds(10, 10, w, h);
  // The kind is set after parent and size, so a kind that depends on the size finds the final one.
  p->SetKind(kind);
  return p;
}

TEST(Panel, TheRaisedFrameOfTheSkinnedLook) {
  ctltest::LookScope look(1);
  Host h;
  auto* p = Panel(h.form.get(), epkBackground);
  h.form->Show();
  ctltest::Dib dib(100, 50);
  p->PaintTo(dib.dc, 0, 0);
  // From the left the frame is two light columns, a shadow column at 2, a white one at 3 and then
  // the face.
  EXPECT_EQ(dib.At(0, 0), win::RGB(255, 247, 247));
  EXPECT_EQ(dib.At(1, 20), win::RGB(255, 247, 247));
  EXPECT_EQ(dib.At(50, 2), win::RGB(160, 159, 156));
  EXPECT_EQ(dib.At(2, 20), win::RGB(187, 186, 184));
  EXPECT_EQ(dib.At(3, 20), win::RGB(255, 255, 255));
  // The right side mirrors the left: the last column is 99, so 97 matches column 2. Column 96
  // would match the white line at 3 but shows the face.
  EXPECT_EQ(dib.At(97, 20), win::RGB(187, 186, 184));
  EXPECT_EQ(dib.At(96, 20), win::RGB(236, 233, 216));  // the face covers the inner shadow line
  EXPECT_EQ(dib.At(50, 25), win::RGB(236, 233, 216));
}

TEST(Panel, TopShadowRowsBlendTheTwoColours) {
  Host h;
  auto* p = Panel(h.form.get(), epkGradient);
  p->SetBeginColor(clBlack);
  p->SetEndColor(clWhite);
  p->SetColor(TColor(win::RGB(10, 20, 30)));
  h.form->Show();
  ctltest::Dib dib(100, 50);
  p->PaintTo(dib.dc, 0, 0);
  // These are 0, 60, 80 and 95 percent of the way from black to white: 0.6 * 255 = 153, 0.8 * 255
  // = 204 and 0.95 * 255 = 242.25. From row 4 on the panel's own colour follows.
  const int grey[] = {0, 153, 204, 242};
  for (int y = 0; y < 4; ++y) EXPECT_EQ(dib.At(50, y), win::RGB(grey[y], grey[y], grey[y])) << y;
  EXPECT_EQ(dib.At(50, 4), win::RGB(10, 20, 30));
}

TEST(Panel, BitmapKindPlacesTheBitmapOrFillsWithoutOne) {
  Host h;
  auto* p = Panel(h.form.get(), epkBitmap);
  // An opaque panel fills its area itself, so the pixels around the bitmap have a known colour.
  p->SetTransparent(false);
  p->SetColor(TColor(win::RGB(1, 2, 3)));
  h.form->Show();
  ctltest::Dib dib(100, 50);
  p->PaintTo(dib.dc, 0, 0);
  EXPECT_EQ(dib.At(50, 25), win::RGB(1, 2, 3));
  TBitmap b;
  b.SetSize(10, 10);
  b.Canvas()->Brush()->SetColor(TColor(win::RGB(200, 0, 0)));
  b.Canvas()->FillRect(Rect(0, 0, 10, 10));
  p->SetBitmap(&b);
  p->SetLayout(tlBottom);
  ctltest::Dib placed(100, 50);
  p->PaintTo(placed.dc, 0, 0);
  // Flush with the bottom the bitmap would start at row 50 - 10 = 40. It starts at 41, so row 40
  // still shows the panel's colour and the bitmap's last row is cut off.
  EXPECT_EQ(placed.At(0, 41), win::RGB(200, 0, 0));  // one row lower than flush
  EXPECT_EQ(placed.At(0, 40), win::RGB(1, 2, 3));
}

TEST(Panel, WavesDarkenDownTheRows) {
  Host h;
  auto* p = Panel(h.form.get(), epkWavy, 100, 100);
  TColor c = HSLToRGB(150, 100, 200);
  p->SetColor(c);
  h.form->Show();
  ctltest::Dib dib(100, 100);
  p->PaintTo(dib.dc, 0, 0);
  auto lightness = [&](int y) {
    uint8_t hh, s, l;
    win::COLORREF px = dib.At(5, y);
    RGBToHSL(TColor(px), hh, s, l);
    return int(l);
  };
  // The lightness falls by 20 over the height, with a sine ripple of 3 on top. Row 0 gives about
  // 200.8, row 99 about 200 - 19.8 - 2.9 = 177.3. The tolerance covers rounding in the colour
  // conversions.
  EXPECT_NEAR(lightness(0), 200 + 3 * std::sin(-50.0), 1.5);
  EXPECT_NEAR(lightness(99), 200 - 20 * 99 / 100.0 + 3 * std::sin(49.0), 1.5);
}

TEST(Panel, ColourAndDefaultColourAndOnPaint) {
  Host h;
  auto* p = Panel(h.form.get(), epkSimple);
  EXPECT_TRUE(p->UseDefaultColor());
  p->SetColor(clRed);
  // Choosing a colour ends the use of the default one.
  EXPECT_FALSE(p->UseDefaultColor());
  int paints = 0;
  p->OnPaint = [&](TObject*) { ++paints; };
  p->SetTransparent(false);
  h.form->Show();
  ctltest::Dib dib(100, 50);
  dib.Fill(win::RGB(1, 1, 1));
  p->PaintTo(dib.dc, 0, 0);
  // Showing the form may paint as well, so the number of calls is only known to be at least one.
  EXPECT_GE(paints, 1);
  // A handler for OnPaint takes over the painting: the fill stays, although the panel is red and
  // opaque.
  EXPECT_EQ(dib.At(50, 25), win::RGB(1, 1, 1));  // nothing of the kind painted
}

TEST(Panel, MoneyKindHasRoundedCornersWhileItLasts) {
  Host h;
  auto* p = Panel(h.form.get(), epkSimple);
  h.form->Show();
  EXPECT_EQ(p->WindowRegion(), nullptr);
  p->SetKind(epkMSMoney);
  ASSERT_NE(p->WindowRegion(), nullptr);
  // The corner is cut off by the rounding while the middle belongs to the window.
  EXPECT_FALSE(win::PtInRegion(p->WindowRegion(), 0, 0));
  EXPECT_TRUE(win::PtInRegion(p->WindowRegion(), 50, 25));
  p->SetBounds(10, 10, 150, 60);
  ASSERT_NE(p->WindowRegion(), nullptr);
  // x = 140 lies outside the old width of 100, so this holds only if the region was made again for
  // the new size.
  EXPECT_TRUE(win::PtInRegion(p->WindowRegion(), 140, 30));
  p->SetKind(epkGradient);
  // Another kind must give the region up, or the panel would keep its cut corners.
  EXPECT_EQ(p->WindowRegion(), nullptr);
}

TEST(Panel, BorderWidthMovesChildrenIn) {
  Host h;
  auto* p = Panel(h.form.get(), epkSimple, 100, 60);
  p->SetBorderWidth(5);
  auto* child = new TXPExtPanel(h.form.get());
  child->SetParent(p);
  child->SetAlign(alClient);
  h.form->Show();
  EXPECT_EQ(child->Left(), 5);
  EXPECT_EQ(child->Top(), 5);
  // The border is taken off on both sides: 100 - 2 * 5 = 90.
  EXPECT_EQ(child->Width(), 90);
  p->SetKind(epkBackground);  // the raised frame takes 3 more
  // Changing the kind moves the child by itself: 5 for the border and 3 for the frame.
  EXPECT_EQ(child->Left(), 8);
}

// The controls of the document-scope dialog and a group box, in one look, for people to look at.
void SaveGroups(int look) {
  // Comes before the Host, so the controls are created, painted and destroyed under the same look.
  ctltest::LookScope scope(look);
  Host h;
  h.form->SetCaption("Groups");
  auto* panel = Panel(h.form.get(), epkBackground, 389, 161);
  panel->SetBounds(12, 14, 389, 161);
  auto* g = new TXPRadioGroup(h.form.get());
  g->SetParent(panel);
  g->SetBounds(11, 9, 364, 137);
  g->SetCaption("Choose Document Scope");
  for (const char* s : {"&Just this document", "All schematic documents in the current &project",
                        "&All open schematic documents"})
    g->Items()->Add(s);
  g->SetItemIndex(0);
  auto* box = new TXPGroupBox(h.form.get());
  box->SetParent(h.form.get());
  box->SetBounds(12, 185, 180, 70);
  box->SetCaption(" Options ");
  auto* cols = new TXPRadioGroup(h.form.get());
  cols->SetParent(h.form.get());
  cols->SetBounds(200, 185, 200, 70);
  cols->SetCaption(" Columns ");
  cols->SetColumns(2);
  for (const char* s : {"One", "Two", "Three", "Four"}) cols->Items()->Add(s);
  cols->SetItemIndex(3);
  // Disabled with an item selected, so the picture also shows a greyed, checked button.
  cols->SetEnabled(false);
  h.form->Show();
  // Puts the focus on the first button, so the picture shows how it is marked.
  g->Buttons(0)->SetFocus();
  win::input::Pump();
  std::string dir = std::string(CB_BIN_DIR) + "/pictures";
  // Does nothing if the directory is already there.
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(win::SaveWindowPNG(h.form->Handle(), dir + "/groups-look" + std::to_string(look) + ".png"));
}

TEST(GroupPictures, EveryLook) {
  for (int look : {0, 1, 2}) SaveGroups(look);
}

}  // namespace

namespace {

// A dialog made like the document-scope dialog: a panel holding a radio group, OK and Cancel.
struct ScopeLikeForm : TForm {
  using TForm::TForm;
  // The form is built from this description. The names in it are what FindComponent and the
  // prepared answers look for, and the positions of nested controls count from their parent.
  const TComponentDesc* FormDescription() const override {
    static const TComponentDesc d{
        "TForm", "ScopeLike", {{"ClientWidth", TPropValue::Integer(413)}, {"ClientHeight", TPropValue::Integer(215)},
                               {"Caption", TPropValue::String("Export Documents")}},
        {{"TXPExtPanel", "MainTab",
          {{"Left", TPropValue::Integer(12)}, {"Top", TPropValue::Integer(14)}, {"Width", TPropValue::Integer(389)},
           {"Height", TPropValue::Integer(161)}, {"TabOrder", TPropValue::Integer(0)}},
          {{"TXPRadioGroup", "Group_Reset",
            {{"Left", TPropValue::Integer(11)}, {"Top", TPropValue::Integer(9)}, {"Width", TPropValue::Integer(364)},
             {"Height", TPropValue::Integer(137)}, {"Caption", TPropValue::String("Choose Document Scope")},
             {"ItemIndex", TPropValue::Integer(0)},
             {"Items", TPropValue::List({"&Just this document", "All schematic documents in the current &project",
                                         "&All open schematic documents"})}},
            {}}}},
         {"TXPBitBtn", "Button_Ok",
          {{"Left", TPropValue::Integer(245)}, {"Top", TPropValue::Integer(180)}, {"Width", TPropValue::Integer(75)},
           {"Height", TPropValue::Integer(25)}, {"Caption", TPropValue::String("OK")},
           {"Default", TPropValue::Boolean(true)}, {"ModalResult", TPropValue::Integer(1)},
           {"TabOrder", TPropValue::Integer(1)}, {"Tag", TPropValue::Integer(2)}},
          {}},
         {"TXPBitBtn", "Button_Cancel",
          {{"Left", TPropValue::Integer(325)}, {"Top", TPropValue::Integer(180)}, {"Width", TPropValue::Integer(75)},
           {"Height", TPropValue::Integer(25)}, {"Caption", TPropValue::String("Cancel")},
           {"Cancel", TPropValue::Boolean(true)}, {"ModalResult", TPropValue::Integer(2)},
           {"TabOrder", TPropValue::Integer(2)}, {"Tag", TPropValue::Integer(2)}},
          {}}}};
    return &d;
  }
};

// Clears the prepared answers when a case ends, even on an early exit, so they cannot reach the
// next dialog.
struct Answers {
  ~Answers() { dialog_answers::Clear(); }
};

TEST(ScopeLikeDialog, AnsweredThroughTheControlsAsAUserWould) {
  struct Case {
    const char* answer;
    const char* press;
    // Without an answer the index 0 from the description stays. An answer may be a caption, with
    // or without its accelerator mark, or a number counted from 0, so "2" picks the third item.
    // Cancel changes the result of the dialog but does not take back the choice in the group.
    int result, index;
  } cases[] = {{nullptr, "Button_Ok", mrOk, 0},
               {"All schematic documents in the current project", "Button_Ok", mrOk, 1},
               {"2", "Button_Ok", mrOk, 2},
               {"&All open schematic documents", "Button_Cancel", mrCancel, 2}};
  for (const Case& c : cases) {
    Answers cleanup;
    // Answers are addressed by form and control name and must be in place before ShowModal, which
    // returns only when the dialog is closed.
    if (c.answer) dialog_answers::Set("ScopeLike.Group_Reset", c.answer);
    dialog_answers::Press(std::string("ScopeLike.") + c.press);
    std::unique_ptr<ScopeLikeForm> f(CreateForm<ScopeLikeForm>(nullptr));
    int result = f->ShowModal();
    // Closing the dialog does not free the form, so the choice can still be read.
    auto* g = static_cast<TXPRadioGroup*>(f->FindComponent("Group_Reset"));
    EXPECT_EQ(result, c.result) << c.press;
    EXPECT_EQ(g->ItemIndex(), c.index) << (c.answer ? c.answer : "");
  }
}

TEST(ScopeLikeDialog, EnterAndEscapeAnswerIt) {
  // Enter presses the button marked Default and Escape the one marked Cancel; the ModalResult of
  // that button becomes the result.
  for (auto [key, result] : {std::pair{win::VK_RETURN, mrOk}, std::pair{win::VK_ESCAPE, mrCancel}}) {
    std::unique_ptr<ScopeLikeForm> f(CreateForm<ScopeLikeForm>(nullptr));
    win::input::Key(win::BYTE(key));  // waiting in the queue when the dialog comes up
    EXPECT_EQ(f->ShowModal(), result);
  }
}

TEST(ScopeLikeDialog, PicturesWithTheFocusOnOkAndOnTheGroup) {
  std::string dir = std::string(CB_BIN_DIR) + "/pictures";
  std::filesystem::create_directories(dir);
  for (int look : {0, 1, 2}) {
    ctltest::LookScope scope(look);
    for (bool onGroup : {false, true}) {
      std::unique_ptr<ScopeLikeForm> f(CreateForm<ScopeLikeForm>(nullptr));
      f->Show();
      auto* g = static_cast<TXPRadioGroup*>(f->FindComponent("Group_Reset"));
      // One picture has the focus on the first radio button and the other on OK, so both focus
      // marks can be compared in each look.
      if (onGroup) g->Buttons(0)->SetFocus();
      else static_cast<TWinControl*>(f->FindComponent("Button_Ok"))->SetFocus();
      // Lets the change of focus and the painting finish before the picture is taken.
      win::input::Pump();
      std::string path = dir + "/scope-look" + std::to_string(look) + (onGroup ? "-group" : "-ok") + ".png";
      EXPECT_TRUE(win::SaveWindowPNG(f->Handle(), path));
      f->Hide();
    }
  }
}

}  // namespace
