// The library's list box: the item list and its current item, natural sorting, keys, incremental
// search, check boxes, selection by mouse, the wheel, scrolling while the button is held outside,
// and the text messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "test_dib.h"
#include "test_input.h"
#include "vcl/forms.h"
#include "win/input.h"
#include "xp_lists.h"

using namespace ctl;
using namespace vcl;

namespace {

// Each test builds its own form with a single list on it, drives the list through properties or
// injected input, and then reads its state. The form is declared before the list because the
// list's initialiser takes the form as its owner. The list is held by a plain pointer and goes
// with the form. The helpers that inject input pump the messages before they return, so a test can
// check the result on the next line.
struct ListForm {
  std::unique_ptr<TForm> form{CreateFormNew<TForm>(nullptr)};
  TXPListBox* list = new TXPListBox(form.get());
  int clicks = 0;
  explicit ListForm(std::vector<std::string> items = {}, int width = 150, int height = 100) {
    form->SetBounds(40, 40, 320, 260);
    list->SetParent(form.get());
    list->SetBounds(10, 10, width, height);
    for (auto& s : items) list->Items()->Add(s);
    // Connected after the initial items are in, so clicks counts from a filled list. The handler
    // captures this, so the struct has to stay where it was built.
    list->OnClick = [this](TObject*) { ++clicks; };
    form->Show();
    list->SetFocus();
    win::input::Pump();
  }
  ~ListForm() { form->Hide(); }
  // The row counts from the top of the visible area, not from the first item, so the two agree
  // only while the list is unscrolled. The point is in the middle of the row: with rows 20 high,
  // row 1 gives y = 30. The default x lies to the right of the check box, while callers that want
  // the box pass 5.
  TPoint RowPoint(int row, int x = 40) {
    return list->ClientToScreen(Point(x, row * list->ActualItemHeight() + list->ActualItemHeight() / 2));
  }
  void ClickRow(int row, int x = 40) {
    TPoint p = RowPoint(row, x);
    win::input::Click(p.x, p.y);
    win::input::Pump();
  }
  void Keys(std::initializer_list<win::BYTE> keys) {
    for (auto k : keys) win::input::Key(k);
    win::input::Pump();
  }
  std::vector<std::string> Strings() {
    std::vector<std::string> v;
    for (int i = 0; i < list->Count(); i++) v.push_back(list->Items()->Strings(i));
    return v;
  }
};

// The current item is tied to the item, not to its number: "A" sorts in before "B", so the index
// goes from 0 to 1 without a click being reported.
TEST(ListBox, TheCurrentItemFollowsItsTextAndTheFirstItemBecomesCurrentQuietly) {
  ListForm f;
  f.list->SetSorted(true);
  f.list->Items()->Add("B");
  EXPECT_EQ(f.list->ItemIndex(), 0);
  f.list->Items()->Add("A");
  EXPECT_EQ(f.list->ItemIndex(), 1);  // still "B"
  EXPECT_EQ(f.clicks, 0);
  f.list->Clear();
  EXPECT_EQ(f.list->ItemIndex(), -1);
  // While an update is open no item becomes current; the first one is chosen at EndUpdate.
  f.list->Items()->BeginUpdate();
  for (auto s : {"x", "y", "z"}) f.list->Items()->Add(s);
  EXPECT_EQ(f.list->ItemIndex(), -1);
  f.list->Items()->EndUpdate();
  EXPECT_EQ(f.list->ItemIndex(), 0);
  EXPECT_EQ(f.clicks, 0);
  // Setting the index from code does report a click, unlike the quiet choice of the first item
  // above.
  f.list->SetItemIndex(2);
  EXPECT_EQ(f.clicks, 1);
  f.list->Items()->Delete(0);  // the removed item was above the current one
  EXPECT_EQ(f.list->Items()->Strings(f.list->ItemIndex()), "z");
  EXPECT_TRUE(f.list->IsSelected(f.list->ItemIndex()));
}

TEST(ListBox, AWideItemBringsTheHorizontalBarAndTakesItAway) {
  ListForm f({"short"}, 100, 100);
  EXPECT_FALSE(f.list->HorzScrollBar()->Visible());
  f.list->Items()->Add("a much longer item than the list is wide");
  EXPECT_TRUE(f.list->HorzScrollBar()->Visible());
  EXPECT_TRUE(f.list->BottomStrip()->Visible());
  f.list->SetHorzOffset(1000);  // clamped to the content
  EXPECT_GT(f.list->HorzOffset(), 0);
  EXPECT_LT(f.list->HorzOffset(), 1000);
  // With the wide item gone the content fits again, so the offset must return to 0 or the short
  // item would stay shifted out of view.
  f.list->Items()->Delete(1);
  EXPECT_FALSE(f.list->HorzScrollBar()->Visible());
  EXPECT_EQ(f.list->HorzOffset(), 0);
}

// Digits compare as numbers, so "R2" precedes "R10", and case is ignored, so "r1" precedes "R2".
TEST(ListBox, NaturalSortingOrdersNumbersByValueWithoutCase) {
  ListForm f;
  f.list->SetSorted(true);
  for (auto s : {"R10", "item 10", "R2", "Item 2", "r1"}) f.list->Items()->Add(s);
  EXPECT_EQ(f.Strings(), (std::vector<std::string>{"Item 2", "item 10", "r1", "R2", "R10"}));
  EXPECT_EQ(f.list->Items()->IndexOf("ITEM 10"), 1);
  // Switching the order sorts the existing items again at once. Character by character "1" comes
  // before "2", which puts "item 10" ahead of "Item 2"; case is still ignored.
  f.list->SetAlphaNumericSorting(false);  // the plain text order
  EXPECT_EQ(f.Strings(), (std::vector<std::string>{"item 10", "Item 2", "r1", "R10", "R2"}));
}

TEST(ListBox, MovingAnItemKeepsItsSelectionAndCheckState) {
  ListForm f({"a", "b", "c", "d"});
  f.list->SetMultiSelect(true);
  f.list->SetUseCheckBoxes(true);
  TObject* mine = new TObject;
  f.list->Items()->SetObjects(1, mine);
  f.list->SetSelected(1, true);
  f.list->SetState(1, cbGrayed);
  // The target index counts after the removal: taking "b" out leaves a, c, d, and inserting at 3
  // puts it last. Index 1 is then "c", which must not inherit the selection.
  f.list->Items()->Move(1, 3);
  EXPECT_EQ(f.Strings(), (std::vector<std::string>{"a", "c", "d", "b"}));
  EXPECT_TRUE(f.list->IsSelected(3));
  EXPECT_EQ(f.list->GetState(3), cbGrayed);
  EXPECT_EQ(f.list->Items()->Objects(3), mine);
  EXPECT_FALSE(f.list->IsSelected(1));
  f.list->Clear();  // never frees the caller's object
  delete mine;
}

TEST(ListBox, TextMessagesGiveTheCurrentItem) {
  ListForm f({"Imperial", "Metric"});
  win::HWND h = f.list->Handle();
  f.list->SetItemIndex(1);
  // Filled with x so that a missing terminator would show up in the string comparison.
  char buf[16] = "xxxxxxxxxxxxxxx";
  // no length query first: the text is that of the item current now
  EXPECT_EQ(win::SendMessageA(h, win::WM_GETTEXT, 4, reinterpret_cast<win::LPARAM>(buf)), 3);
  EXPECT_STREQ(buf, "Met");
  f.list->SetItemIndex(0);
  EXPECT_EQ(win::SendMessageA(h, win::WM_GETTEXT, sizeof buf, reinterpret_cast<win::LPARAM>(buf)), 8);
  EXPECT_STREQ(buf, "Imperial");
  buf[0] = 'q';
  EXPECT_EQ(win::SendMessageA(h, win::WM_GETTEXT, 0, reinterpret_cast<win::LPARAM>(buf)), 0);
  EXPECT_EQ(buf[0], 'q');  // a buffer of no size is not written
  EXPECT_EQ(win::SendMessageA(h, win::WM_GETTEXTLENGTH, 0, 0), 8);
  // Setting the text picks the item with that text, ignoring case, so "metric" makes "Metric"
  // current.
  win::SendMessageA(h, win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>("metric"));
  EXPECT_EQ(f.list->ItemIndex(), 1);
}

// Items run down each column, so with four rows item 4 stands to the right of item 0.
TEST(ListBox, KeysMoveTheCurrentItemInColumns) {
  std::vector<std::string> items;
  for (int i = 0; i < 30; i++) items.push_back("item " + std::to_string(i));
  ListForm f(items);
  f.list->SetColumns(3);
  // four rows fit
  f.list->SetHeight(4 * f.list->ActualItemHeight() + (f.list->Height() - f.list->ClientHeight()) +
                    f.list->HorzScrollBar()->Height());
  // The indices expected below hold only for four rows, so the test stops here if the height came
  // out differently.
  ASSERT_EQ(f.list->RowsPerColumn(), 4);
  f.list->SetItemIndex(0);
  f.Keys({win::VK_RIGHT});
  EXPECT_EQ(f.list->ItemIndex(), 4);
  f.list->SetItemIndex(2);
  // One column to the left of item 2 would be -2, which is limited to the first item.
  f.Keys({win::VK_LEFT});
  EXPECT_EQ(f.list->ItemIndex(), 0);
  // Three columns of four rows show items 0 to 11, and Page Down goes to the last of them.
  f.Keys({win::VK_NEXT});
  EXPECT_EQ(f.list->ItemIndex(), 11);
  f.Keys({win::VK_END});
  EXPECT_EQ(f.list->ItemIndex(), 29);
  // Scrolling goes by whole columns, so the top index stays a multiple of the rows per column.
  EXPECT_EQ(f.list->TopIndex() % 4, 0);
  EXPECT_LE(f.list->TopIndex(), 29);
  EXPECT_GT(f.list->TopIndex() + f.list->VisibleRows(), 29);
}

TEST(ListBox, IncrementalSearchExtendsWithinTheDelayAndStartsAnewAfterIt) {
  // The manual clock makes the 499 and 500 ms waits exact. It is declared before the form and so
  // outlives it.
  ctltest::ManualClock manual;
  ListForm f({"apple", "boa", "bob", "cat"});
  // With no current item the search begins at the top, and "b" finds "boa".
  f.list->SetItemIndex(-1);
  win::input::Type("b");
  win::input::Pump();
  EXPECT_EQ(f.list->ItemIndex(), 1);
  // One millisecond short of the limit, so the next letter still extends the search text; after a
  // full 500 ms it starts a new one.
  win::input::PumpFor(499);
  win::input::Type("o");
  win::input::Pump();
  EXPECT_EQ(f.list->ItemIndex(), 2);  // "bo" searched after the current item
  EXPECT_EQ(f.list->SearchText(), "bo");
  win::input::PumpFor(500);
  win::input::Type("c");
  win::input::Pump();
  EXPECT_EQ(f.list->SearchText(), "c");
  EXPECT_EQ(f.list->ItemIndex(), 3);
  win::input::PumpFor(500);
  win::input::Type("bz");  // "b" finds "boa"; no "bz": the next item after it starting with "b"
  win::input::Pump();
  EXPECT_EQ(f.list->ItemIndex(), 2);
  win::input::Key(win::VK_RETURN);  // Enter is no search
  win::input::Pump();
  EXPECT_EQ(f.list->ItemIndex(), 2);
}

// An x of 5 falls on the check box. With grayed allowed, a click takes the state from unchecked to
// grayed, then checked, then unchecked again.
TEST(ListBox, CheckBoxesCycleAndChangeOnlyWhenReleasedOnTheSameBox) {
  ListForm f({"one", "two", "three"});
  f.list->SetUseCheckBoxes(true);
  f.list->AllowGrayed = true;
  int checks = 0;
  f.list->OnClickCheck = [&](TObject*) { ++checks; };
  std::vector<TCheckBoxState> seen;
  for (int i = 0; i < 3; i++) {
    f.ClickRow(0, 5);
    seen.push_back(f.list->GetState(0));
  }
  EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
  EXPECT_EQ(checks, 3);
  // pressed on the first box, released on the second: nothing changes
  TPoint a = f.RowPoint(0, 5), b = f.RowPoint(1, 5);
  win::input::MoveTo(a.x, a.y);
  win::input::ButtonDown();
  win::input::MoveTo(b.x, b.y);
  win::input::ButtonUp();
  win::input::Pump();
  EXPECT_EQ(f.list->GetState(0), cbUnchecked);
  EXPECT_EQ(f.list->GetState(1), cbUnchecked);
  f.list->SetState(2, cbGrayed);
  f.list->SetItemIndex(2);
  // Space acts on the current item and follows the same cycle, so grayed becomes checked.
  f.Keys({win::VK_SPACE});
  EXPECT_EQ(f.list->GetState(2), cbChecked);
}

// The plain click on row 1 sets the anchor, Shift extends the selection to rows 1 to 3, and Ctrl
// takes row 2 out again. Row 2 still becomes the current item, so current and selected can differ
// in a multiple selection. Each modifier is held until ClickRow has pumped its messages.
TEST(ListBox, ExtendedSelectionByMouse) {
  ListForm f({"a", "b", "c", "d", "e"});
  f.list->SetMultiSelect(true);
  int changes = 0;
  f.list->OnSelectionChanged = [&](TObject*) { ++changes; };
  f.ClickRow(1);
  win::input::KeyDown(win::VK_SHIFT);
  f.ClickRow(3);
  win::input::KeyUp(win::VK_SHIFT);
  win::input::KeyDown(win::VK_CONTROL);
  f.ClickRow(2);  // Ctrl toggles one item
  win::input::KeyUp(win::VK_CONTROL);
  win::input::Pump();
  std::vector<bool> sel;
  for (int i = 0; i < 5; i++) sel.push_back(f.list->IsSelected(i));
  EXPECT_EQ(sel, (std::vector<bool>{false, true, false, true, false}));
  EXPECT_GT(changes, 0);
  EXPECT_EQ(f.list->ItemIndex(), 2);
}

TEST(ListBox, ARowBelowTheLastItemIsPaintedEmpty) {
  std::vector<std::string> items;
  for (int i = 0; i < 12; i++) items.push_back("row " + std::to_string(i));
  ListForm f(items);
  int H = f.list->ActualItemHeight();
  // The pixels are read two above the bottom edge, so the partly visible row must be higher than
  // that for them to lie inside it.
  ASSERT_GT(f.list->ClientHeight() % H, 3);  // a partly visible row at the bottom
  // first the last item in the partly visible row, then scrolled one row on: that row is empty
  f.list->SetTopIndex(11 - f.list->VisibleRows());
  // Fetching the surface makes the window paint, which puts the last item's text into the partial
  // row. Without this first paint there would be nothing old to leave behind.
  win::GetWindowSurface(f.form->Handle());
  f.list->SetTopIndex(12);  // clamped: the last item is the last whole row
  ASSERT_EQ(f.list->TopIndex(), 12 - f.list->VisibleRows());
  auto s = win::GetWindowSurface(f.form->Handle());
  win::RECT fr;
  win::GetWindowRect(f.form->Handle(), &fr);
  TPoint p = f.list->ClientToScreen(Point(20, f.list->ClientHeight() - 2));
  // The surface covers the whole window, so the window's top left corner is taken off the screen
  // point. The mask keeps the three colour bytes and drops the top one.
  uint32_t px = s->pixels[size_t(p.y - fr.top) * size_t(s->width) + size_t(p.x - fr.left)] & 0xFFFFFF;
  EXPECT_EQ(px, 0xFFFFFFu);  // the window colour, not a row painted there before
  // nothing but background across that row
  bool ink = false;
  // A single pixel could fall in a gap between letters, so a stretch of the line is checked.
  for (int x = 2; x < 60; x++) {
    TPoint q = f.list->ClientToScreen(Point(x, f.list->ClientHeight() - 2));
    ink |= (s->pixels[size_t(q.y - fr.top) * size_t(s->width) + size_t(q.x - fr.left)] & 0xFFFFFF) != 0xFFFFFFu;
  }
  EXPECT_FALSE(ink);
}

TEST(ListBox, OwnerDrawnRowsGetTheirStateAndNothingIsDrawnWithoutAHandler) {
  ListForm f({"a", "b", "c"});
  f.list->SetStyle(lbOwnerDrawFixed);
  f.list->SetItemHeight(20);
  f.list->SetUseCheckBoxes(true);
  f.list->SetChecked(2, true);
  f.list->SetItemIndex(1);
  std::vector<std::string> drawn;
  // Each call is recorded as index, top and height followed by the states, so one comparison
  // covers the order, the geometry and the flags. Rows 20 high start at 0, 20 and 40.
  f.list->OnDrawItem = [&](TWinControl*, int index, TRect r, TOwnerDrawState st) {
    std::string s = std::to_string(index) + ":" + std::to_string(r.top) + ":" + std::to_string(r.Height());
    if (st.Contains(odSelected)) s += " selected";
    if (st.Contains(odFocused)) s += " focused";
    if (st.Contains(odChecked)) s += " checked";
    drawn.push_back(s);
  };
  f.list->Invalidate();
  win::GetWindowSurface(f.form->Handle());
  EXPECT_EQ(drawn, (std::vector<std::string>{"0:0:20", "1:20:20 selected focused", "2:40:20 checked"}));
}

TEST(ListBox, WheelTurnsBelowOneNotchAddUp) {
  std::vector<std::string> items;
  for (int i = 0; i < 40; i++) items.push_back("row " + std::to_string(i));
  ListForm f(items);
  f.list->SetTopIndex(20);
  TPoint p = f.RowPoint(1);
  win::input::MoveTo(p.x, p.y);
  // Half a notch is kept and not yet acted on; the second half completes 120 and scrolls three
  // rows up, from 20 to 17.
  win::input::Wheel(60);
  win::input::Pump();
  EXPECT_EQ(f.list->TopIndex(), 20);
  win::input::Wheel(60);  // one notch in all: the system's three lines
  win::input::Pump();
  EXPECT_EQ(f.list->TopIndex(), 17);
  // The mouse has not moved but the rows under it have: it rests on visible row 1, which is now
  // item 17 + 1.
  EXPECT_EQ(f.list->HotIndex(), 18);
  win::input::Wheel(-120);
  win::input::Pump();
  EXPECT_EQ(f.list->TopIndex(), 20);
  win::input::KeyDown(win::VK_CONTROL);  // Ctrl: a page
  win::input::Wheel(-120);
  win::input::KeyUp(win::VK_CONTROL);
  win::input::Pump();
  // A page is one row less than the visible rows, so one row of the old page stays in view.
  EXPECT_EQ(f.list->TopIndex(), 20 + f.list->VisibleRows() - 1);
}

// The scroll interval depends on the distance below the client area: 300 ms at 30 pixels, 75 at 80
// and 25 at 120. For each distance the list must stand still until one millisecond before the
// interval ends, scroll on that millisecond, and scroll again after another full interval.
TEST(ListBox, HeldButtonBelowTheListScrollsFasterFurtherAway) {
  ctltest::ManualClock manual;
  std::vector<std::string> items;
  // Enough rows that the list does not reach its end during the six scroll steps.
  for (int i = 0; i < 100; i++) items.push_back("row " + std::to_string(i));
  ListForm f(items);
  TPoint start = f.RowPoint(0);
  win::input::MoveTo(start.x, start.y);
  win::input::ButtonDown();
  win::input::Pump();
  TPoint bottom = f.list->ClientToScreen(Point(40, f.list->ClientHeight()));
  struct Case {
    int below;
    int interval;
  };
  for (Case c : {Case{30, 300}, Case{80, 75}, Case{120, 25}}) {
    win::input::MoveTo(bottom.x, bottom.y + c.below);
    win::input::Pump();
    int before = f.list->TopIndex();
    win::input::PumpFor(win::DWORD(c.interval - 1));
    EXPECT_EQ(f.list->TopIndex(), before) << c.below;
    win::input::PumpFor(1);
    int step = f.list->TopIndex();
    EXPECT_GT(step, before) << c.below;
    win::input::PumpFor(win::DWORD(c.interval));
    EXPECT_GT(f.list->TopIndex(), step) << c.below;
  }
  win::input::ButtonUp();
  win::input::Pump();
  // Once the button is up the scrolling must stop, so a second of further time leaves the current
  // item alone.
  int at = f.list->ItemIndex();
  win::input::PumpFor(1000);
  EXPECT_EQ(f.list->ItemIndex(), at);
}

}  // namespace

namespace {

// Pictures to look at: check boxes with a multiple selection, and columns, in each look.
TEST(ListBox, PicturesInTheThreeLooks) {
  std::string dir = ctltest::PictureDir();
  for (int look : {0, 1, 2}) {
    // The look is set before the form is created and lasts until after the form is destroyed.
    ctltest::LookScope scope(look);
    std::unique_ptr<TForm> form(CreateFormNew<TForm>(nullptr));
    form->SetBounds(20, 20, 360, 180);
    auto* checks = new TXPListBox(form.get());
    checks->SetParent(form.get());
    checks->SetBounds(10, 10, 150, 120);
    checks->SetUseCheckBoxes(true);
    checks->AllowGrayed = true;
    checks->SetMultiSelect(true);
    checks->SetSorted(true);
    for (auto s : {"R10", "R2", "R1", "Layer 7", "Layer 12", "Text", "Dimensions", "Hatches", "Blocks"})
      checks->Items()->Add(s);
    // These indices are positions after natural sorting, so they are set once the items are in: 0
    // is "Blocks", 2 is "Hatches", and 3 and 4 are "Layer 7" and "Layer 12".
    checks->SetState(0, cbChecked);
    checks->SetState(2, cbGrayed);
    checks->SetSelected(3, true);
    checks->SetSelected(4, true);
    auto* cols = new TXPListBox(form.get());
    cols->SetParent(form.get());
    cols->SetBounds(170, 10, 170, 120);
    cols->SetColumns(2);
    for (int i = 1; i <= 20; i++) cols->Items()->Add("Sheet " + std::to_string(i));
    cols->SetItemIndex(6);
    form->Show();
    cols->SetFocus();
    std::string path = dir + "/listbox_look" + std::to_string(look) + ".png";
    EXPECT_TRUE(win::SaveWindowPNG(form->Handle(), path));
    form->Hide();
  }
}

}  // namespace
