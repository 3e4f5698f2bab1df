// The library's combo box and its floating list: the first item, auto-complete, the list's size and
// place, opening and closing by mouse and keys, the hooks, and a form of lists and combos driven by
// input in its modal loop.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_dib.h"
#include "test_input.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "win/input.h"
#include "win/user_settings.h"
#include "xp_combo.h"

using namespace ctl;
using namespace vcl;

namespace {

// The form is declared first because the initialisers of combo and other pass it as their owner,
// and it frees them with itself. The event handlers capture this, so the object has to stay where
// it was built.
struct ComboForm {
  std::unique_ptr<TForm> form{CreateFormNew<TForm>(nullptr)};
  TXPComboBox* combo = new TXPComboBox(form.get());
  TEdit* other = new TEdit(form.get());
  int changes = 0, selects = 0, drops = 0, closes = 0;
  explicit ComboForm(std::vector<std::string> items = {}, TXPComboBoxStyle style = csDropDown) {
    form->SetBounds(100, 100, 300, 200);
    combo->SetParent(form.get());
    combo->SetBounds(10, 10, 120, 21);
    combo->SetStyle(style);
    other->SetParent(form.get());
    other->SetBounds(10, 120, 100, 21);
    // The starting items go in before the handlers are attached, so the counters do not depend on
    // how the combo was filled.
    for (auto& s : items) combo->Items()->Add(s);
    combo->OnChange = [this](TObject*) { ++changes; };
    combo->OnSelect = [this](TObject*) { ++selects; };
    combo->OnDropDown = [this](TObject*) { ++drops; };
    combo->OnCloseUp = [this](TObject*) { ++closes; };
    form->Show();
    combo->SetFocus();
    win::input::Pump();
  }
  // Hides the form while the counters the handlers write to still exist.
  ~ComboForm() { form->Hide(); }
  // Simulated input takes screen coordinates, so the point is converted first. The pump afterwards
  // lets the click take effect before the caller checks anything.
  void ClickAt(TControl* c, TPoint client) {
    TPoint p = c->ClientToScreen(client);
    win::input::Click(p.x, p.y);
    win::input::Pump();
  }
  void ClickDropButton() { ClickAt(combo->Button(), Point(combo->Button()->Width() / 2, combo->Button()->Height() / 2)); }
  TXPPopupListBox* List() { return combo->PopupList(); }
  // Gives the screen point at the middle of a row, counted from the top visible one. With rows 14
  // high, row 1 gives y = 14 + 7 = 21 in the list.
  TPoint ListRow(int row) {
    int h = List()->ActualItemHeight();
    return List()->ClientToScreen(Point(20, row * h + h / 2));
  }
  std::string Text() { return combo->Text(); }
  // The selection is cut from the wide text, because SelStart and SelLength are positions in it,
  // and converted afterwards.
  std::string Selected() { return WideToAnsi(combo->GetWideText().substr(size_t(combo->SelStart()), size_t(combo->SelLength()))); }
};

TEST(ComboBox, TheFirstItemAddedBecomesTheTextWithoutAChange) {
  // Starts without items, so that the additions below happen with the OnChange counter already
  // attached.
  ComboForm f;
  f.combo->Items()->Add("Imperial");
  f.combo->Items()->Add("Metric");
  EXPECT_EQ(f.Text(), "Imperial");
  EXPECT_EQ(f.combo->ItemIndex(), 0);
  EXPECT_EQ(f.changes, 0);
  f.combo->SetItemIndex(1);
  EXPECT_EQ(f.Text(), "Metric");
  // The simple style is refused and the previous style stays in force.
  f.combo->SetStyle(csSimple);
  EXPECT_EQ(f.combo->Style(), csDropDown);
}

TEST(ComboBox, ReadFromAFormDescriptionAsTheExportDialogPlacesIt) {
  struct Form : TForm {
    using TForm::TForm;
    // Returns a pointer to a function-local static, so the description outlives the call that
    // asked for it.
    const TComponentDesc* FormDescription() const override {
      static const TComponentDesc d{
          "TForm", "ExportForm", {},
          {{"TXPComboBox", "cbUnits",
            {{"Style", TPropValue::Ident("csDropDown")}, {"HotTrack", TPropValue::Boolean(false)},
             {"Width", TPropValue::Integer(100)}, {"Height", TPropValue::Integer(21)},
             {"DropDownCount", TPropValue::Integer(3)}},
            {}},
           {"TXPListBox", "lbLayers",
            {{"Items", TPropValue::List({"R10", "R2"})}, {"Sorted", TPropValue::Boolean(true)},
             {"UseCheckBoxes", TPropValue::Boolean(true)}, {"Columns", TPropValue::Integer(2)}},
            {}}}};
      return &d;
    }
  };
  std::unique_ptr<Form> f(CreateForm<Form>(nullptr));
  auto* units = static_cast<TXPComboBox*>(f->FindComponent("cbUnits"));
  ASSERT_TRUE(units);
  EXPECT_EQ(units->Style(), csDropDown);
  EXPECT_EQ(units->DropDownCount(), 3);
  EXPECT_EQ(units->Width(), 100);
  units->Items()->Add("Imperial");
  units->Items()->Add("Metric");
  EXPECT_EQ(units->Text(), "Imperial");
  EXPECT_EQ(units->ItemIndex(), 0);
  auto* layers = static_cast<TXPListBox*>(f->FindComponent("lbLayers"));
  ASSERT_TRUE(layers);
  // The sort compares the digits as numbers: 2 comes before 10. A plain text comparison would have
  // kept "R10" first.
  EXPECT_EQ(layers->Items()->Strings(0), "R2");
  EXPECT_TRUE(layers->UseCheckBoxes());
  EXPECT_EQ(layers->Columns(), 2u);
}

TEST(ComboBox, DialogAnswersChooseItemsThroughTheList) {
  std::unique_ptr<TForm> f(CreateFormNew<TForm>(nullptr));
  f->SetName("AnswerForm");
  f->SetBounds(100, 100, 300, 160);
  auto* units = new TXPComboBox(f.get());
  units->SetName("cbUnits");
  units->SetParent(f.get());
  units->SetBounds(10, 10, 100, 21);
  units->SetStyle(csDropDownList);
  for (auto s : {"Imperial", "Metric"}) units->Items()->Add(s);
  auto* name = new TXPComboBox(f.get());
  name->SetName("cbName");
  name->SetParent(f.get());
  name->SetBounds(10, 40, 100, 21);
  for (auto s : {"one", "two"}) name->Items()->Add(s);
  auto* ok = new TButton(f.get());
  ok->SetName("Ok");
  ok->SetParent(f.get());
  ok->SetBounds(10, 80, 75, 25);
  ok->ModalResult = mrOk;
  int selects = 0;
  units->OnSelect = [&](TObject*) { ++selects; };
  // Answers are keyed by form name and component name, which is why the controls above are given
  // names. They must be registered before ShowModal, since the modal loop is where they are used.
  // The lower-case "metric" has to find the item "Metric".
  dialog_answers::Set("AnswerForm.cbUnits", "metric");
  dialog_answers::Set("AnswerForm.cbName", "free text");
  dialog_answers::Press("AnswerForm.Ok");
  EXPECT_EQ(f->ShowModal(), mrOk);
  // The answers are global, so they are removed before another dialog could pick them up.
  dialog_answers::Clear();
  EXPECT_EQ(units->Text(), "Metric");
  EXPECT_EQ(units->ItemIndex(), 1);
  // Choosing through the list raises OnSelect once, as a user's choice would.
  EXPECT_EQ(selects, 1);
  EXPECT_FALSE(units->DroppedDown());
  EXPECT_EQ(name->Text(), "free text");  // typed: a drop-down combo takes any text
}

TEST(ComboBox, TypingCompletesFromTheItemsAfterTheCurrentOne) {
  ComboForm f({"Release 12", "Release 14"});
  // Adding the items made the first one current and put it in the text. Both are reset so that the
  // search starts before item 0.
  f.combo->SetItemIndex(-1);
  f.combo->SetText("");
  win::input::Type("R");
  win::input::Pump();
  EXPECT_EQ(f.Text(), "Release 12");
  EXPECT_EQ(f.Selected(), "elease 12");
  EXPECT_EQ(f.combo->ItemIndex(), 0);
  // The text typed so far is now "Re", and item 0 is current. The search starts behind it, so
  // "Release 14" is found although "Release 12" matches as well. The selection covers what the
  // user has not typed.
  win::input::Type("e");
  win::input::Pump();
  EXPECT_EQ(f.Text(), "Release 14");
  EXPECT_EQ(f.Selected(), "lease 14");
  EXPECT_EQ(f.combo->ItemIndex(), 1);
}

TEST(ComboBox, BackspaceTakesBackTheCompletionAndThenCharacters) {
  ComboForm f({"Release 12", "Release 14"});
  f.combo->SetItemIndex(-1);
  f.combo->SetText("");
  win::input::Type("R");
  win::input::Pump();
  ASSERT_EQ(f.Selected(), "elease 12");
  // Typing may already have raised changes, so the Backspace is measured against this value.
  int before = f.changes;
  win::input::Key(win::VK_BACK);  // the completed part goes, and with it the item
  win::input::Pump();
  EXPECT_EQ(f.Text(), "R");
  EXPECT_EQ(f.combo->ItemIndex(), -1);
  EXPECT_EQ(f.changes, before + 1);
  f.combo->SetText("Rel");
  // Puts the caret at the end without a selection, which is the other path through Backspace. The
  // result stays "Re" and is not completed again to an item.
  f.combo->SetSelStart(3);
  win::input::Key(win::VK_BACK);  // no selection: the character before the caret
  win::input::Pump();
  EXPECT_EQ(f.Text(), "Re");
  EXPECT_EQ(WideToAnsi(f.combo->SearchText()), "Re");
  EXPECT_EQ(f.combo->SelStart(), 2);
}

TEST(ComboBox, TheSecondButtonAndCtrlEnter) {
  ComboForm f({"one"});
  int clicks = 0;
  // Counts presses of the second button by mouse and by Ctrl+Enter. That the list stays closed
  // shows the press did not reach the drop button.
  f.combo->OnButton2Click = [&](TObject*) { ++clicks; };
  EXPECT_FALSE(f.combo->Button2()->Visible());
  f.combo->SetShowButton2(true);
  ASSERT_TRUE(f.combo->Button2()->Visible());
  EXPECT_LT(f.combo->Button2()->Left(), f.combo->Button()->Left() + f.combo->Button()->Width());
  f.ClickAt(f.combo->Button2(), Point(5, 5));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(f.combo->DroppedDown());
  win::input::Keys({win::VK_CONTROL, win::VK_RETURN});
  win::input::Pump();
  EXPECT_EQ(clicks, 2);
  f.combo->SetReadOnly(true);
  win::input::Type("x");
  f.ClickDropButton();  // read-only: nothing opens, nothing is typed
  EXPECT_FALSE(f.combo->DroppedDown());
  EXPECT_EQ(f.Text(), "one");
}

TEST(ComboBox, ATypedCharacterThatMatchesNothingIsInserted) {
  ComboForm f({"Release 12", "Release 14"});
  f.combo->SetItemIndex(-1);
  f.combo->SetText("");
  // "R" completes to "Release 12" with the rest selected. No item starts with "Rx", so the x
  // replaces the selection. The item found for "R" stays current, which is why the index is still
  // 0.
  win::input::Type("Rx");
  win::input::Pump();
  EXPECT_EQ(f.Text(), "Rx");
  EXPECT_EQ(f.combo->ItemIndex(), 0);
}

TEST(ComboBox, DropDownListSearchesWithinTheDelayAndRefusesOtherTexts) {
  // Declared before the form so that it is still in place while the form is destroyed.
  ctltest::ManualClock manual;
  ComboForm f({"Inches", "Metres", "Millimetres"}, csDropDownList);
  f.combo->SetItemIndex(0);
  win::input::Type("q");  // starts nothing
  win::input::Pump();
  EXPECT_EQ(f.Text(), "Inches");
  EXPECT_EQ(f.combo->ItemIndex(), 0);
  // Outlasts the search delay, so the "m" starts a new search instead of extending the failed "q".
  win::input::PumpFor(600);
  win::input::Type("m");
  win::input::Pump();
  EXPECT_EQ(f.Text(), "Metres");
  win::input::PumpFor(100);
  win::input::Type("i");  // "mi" within the delay
  win::input::Pump();
  EXPECT_EQ(f.Text(), "Millimetres");
  // The text is set through the window message, as another program would do it. The list style
  // turns down a text that is not an item, while the editable combo below takes it and drops its
  // item index.
  win::SendMessageA(f.combo->Handle(), win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>("Feet"));
  EXPECT_EQ(f.Text(), "Millimetres");
  ComboForm g({"Inches", "Metres"});
  win::SendMessageA(g.combo->Handle(), win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>("Feet"));
  EXPECT_EQ(g.Text(), "Feet");
  EXPECT_EQ(g.combo->ItemIndex(), -1);
}

TEST(ComboBox, TheListShowsDropDownCountRowsAndIsAsWideAsTheWidestItem) {
  ComboForm f({"a", "b", "c", "d", "e", "f", "g", "a rather long item text here"});
  f.combo->SetDropDownCount(3);
  f.ClickDropButton();
  ASSERT_TRUE(f.combo->DroppedDown());
  win::RECT r;
  win::GetWindowRect(f.List()->Handle(), &r);
  // One border line above the rows and one below.
  int frame = 2 * win::GetSystemMetrics(win::SM_CYBORDER);
  EXPECT_EQ(r.bottom - r.top, frame + 3 * f.List()->ActualItemHeight());
  // Item 7 is the long one. Its width is extended by the scroll bar and, on both sides, by the
  // border and two pixels of margin.
  int widest = f.combo->GetItemWidth(7) + XPScrollBarSize + 2 * (win::GetSystemMetrics(win::SM_CXBORDER) + 2);
  EXPECT_EQ(r.right - r.left, std::max(widest, f.combo->Width()));
  // A window without a parent is not clipped to the form. The next check makes sure that it did
  // not take the activation from the form either.
  EXPECT_EQ(win::GetParent(f.List()->Handle()), nullptr);  // outside the form
  EXPECT_EQ(win::GetActiveWindow(), f.form->Handle());
  EXPECT_EQ(f.drops, 1);
  f.combo->SetDroppedDown(false);
  // never wider than 400 for a wide item, unless the combo itself is wider
  f.combo->Items()->Add(std::string(120, 'W'));
  ASSERT_GT(f.combo->GetItemWidth(8), 400);
  // At 120 the limit decides and the list is 400 wide; at 450 the combo is the wider one and the
  // list follows it.
  for (int combo : {120, 450}) {
    f.combo->SetWidth(combo);
    f.combo->SetDroppedDown(true);
    win::GetWindowRect(f.List()->Handle(), &r);
    EXPECT_EQ(r.right - r.left, std::max(400, combo));
    f.combo->SetDroppedDown(false);
  }
}

TEST(ComboBox, AnOwnerDrawnComboDrawsItsOpenListThroughTheEvent) {
  ComboForm f({"red", "green"}, csOwnerDrawFixed);
  // The combo hands its owner-drawn style on to the list, which does the drawing.
  EXPECT_EQ(f.List()->Style(), lbOwnerDrawFixed);
  std::vector<int> drawn;
  f.combo->SetOnDrawItem([&](TWinControl*, int index, TRect, TOwnerDrawState) { drawn.push_back(index); });
  f.ClickDropButton();
  win::GetWindowSurface(f.List()->Handle());
  // Both rows are drawn once, from the top down.
  EXPECT_EQ(drawn, (std::vector<int>{0, 1}));
  f.combo->SetDroppedDown(false);
}

TEST(ComboBox, TheListStaysOnTheMonitor) {
  ComboForm f({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  // Asks for all ten rows at once, too many to fit between the combo and the bottom of the monitor
  // set below.
  f.combo->SetDropDownCount(10);
  // a small monitor whose bottom cuts the list: it moves up over the combo
  win::settings::SetMonitors({{win::RECT{0, 0, 400, 260}, win::RECT{0, 0, 400, 260}}});
  f.ClickDropButton();
  win::RECT r;
  win::GetWindowRect(f.List()->Handle(), &r);
  // The list ends exactly at the monitor's lower edge.
  EXPECT_EQ(r.bottom, 260);
  // Closes the list before the monitor changes, so that the next opening works out its place anew.
  f.ClickDropButton();
  EXPECT_FALSE(f.combo->DroppedDown());
  // a monitor lower than the list: it is cut to the monitor
  win::settings::SetMonitors({{win::RECT{0, 0, 400, 90}, win::RECT{0, 0, 400, 90}}});
  f.ClickDropButton();
  win::GetWindowRect(f.List()->Handle(), &r);
  EXPECT_GE(r.top, 0);
  EXPECT_LE(r.bottom, 90);
  // The monitor setup is global; an empty list takes the test's own one away again.
  win::settings::SetMonitors({});
  f.combo->SetDroppedDown(false);
}

TEST(ComboBox, ClickOnTheDropButtonWhileOpenClosesAndAClickOnTheTextDoesNotEatTheNext) {
  ComboForm f({"one", "two", "three"});
  f.ClickDropButton();
  EXPECT_TRUE(f.combo->DroppedDown());
  f.ClickDropButton();  // closes, does not open again
  EXPECT_FALSE(f.combo->DroppedDown());
  // The second click must count as one closing, without a further opening and closing behind it.
  EXPECT_EQ(f.closes, 1);
  f.ClickDropButton();
  EXPECT_TRUE(f.combo->DroppedDown());
  f.ClickAt(f.combo, Point(10, 10));  // the text closes the list
  EXPECT_FALSE(f.combo->DroppedDown());
  f.ClickDropButton();  // and the next click on the button opens it
  EXPECT_TRUE(f.combo->DroppedDown());
  f.ClickAt(f.other, Point(5, 5));  // a click elsewhere closes it without taking an item
  EXPECT_FALSE(f.combo->DroppedDown());
  // Closing by a click elsewhere leaves the text as it was.
  EXPECT_EQ(f.Text(), "one");
}

TEST(ComboBox, InTheListStylesAClickOnTheTextOpensAndAnotherCloses) {
  ctltest::ManualClock manual;
  ComboForm f({"one", "two"}, csDropDownList);
  // Waits before clicking, since two quick clicks at one place would arrive as a double click and
  // take a different path.
  auto slowClick = [&] {
    win::input::PumpFor(1000);  // no double click
    f.ClickAt(f.combo, Point(10, 10));
  };
  slowClick();
  EXPECT_TRUE(f.combo->DroppedDown());
  slowClick();  // closes, and that click does not open it again
  EXPECT_FALSE(f.combo->DroppedDown());
  slowClick();
  EXPECT_TRUE(f.combo->DroppedDown());
  f.ClickDropButton();  // at once: the button's own double click closes it too
  EXPECT_FALSE(f.combo->DroppedDown());
  // a double click on the text: the first click opens, the second closes, and the next click opens
  win::input::PumpFor(1000);
  // Here the double click is intended. It has to leave the list closed and must not swallow the
  // click that follows.
  TPoint p = f.combo->ClientToScreen(Point(10, 10));
  win::input::DoubleClick(p.x, p.y);
  win::input::Pump();
  EXPECT_FALSE(f.combo->DroppedDown());
  slowClick();
  EXPECT_TRUE(f.combo->DroppedDown());
  f.combo->SetDroppedDown(false);
}

TEST(ComboBox, KeysReachTheOpenListAndEnterTakesItsItem) {
  ComboForm f({"one", "two", "three"});
  // VK_MENU is the Alt key.
  win::input::Keys({win::VK_MENU, win::VK_DOWN});
  win::input::Pump();
  ASSERT_TRUE(f.combo->DroppedDown());
  // While the list is open the keys are diverted to it by a replaced window procedure. The
  // matching check after Enter makes sure that the original one is back.
  ASSERT_TRUE(f.List()->ProcReplaced());
  win::input::Key(win::VK_DOWN);
  win::input::Key(win::VK_DOWN);
  win::input::Pump();
  // The list opened on item 0, so two Downs lead to item 2.
  EXPECT_EQ(f.List()->ItemIndex(), 2);
  EXPECT_TRUE(f.combo->DroppedDown());
  win::input::Key(win::VK_RETURN);
  win::input::Pump();
  EXPECT_FALSE(f.combo->DroppedDown());
  EXPECT_EQ(f.Text(), "three");
  EXPECT_FALSE(f.List()->ProcReplaced());
  // The two Downs took an item each; Enter closes the list and adds no third selection.
  EXPECT_EQ(f.selects, 2);
  f.ClickDropButton();
  win::input::Key(win::VK_UP);
  win::input::Key(win::VK_ESCAPE);
  win::input::Pump();
  EXPECT_FALSE(f.combo->DroppedDown());
}

TEST(ComboBox, AClickOnAnItemOfTheOpenListTakesIt) {
  ComboForm f({"one", "two", "three"});
  f.ClickDropButton();
  // The row position can be asked for now because the list is open and shows its items from the
  // first one.
  TPoint p = f.ListRow(1);
  win::input::MoveTo(p.x, p.y);
  win::input::Pump();
  EXPECT_EQ(f.Text(), "one");  // the hover does not touch the edit
  win::input::Click(p.x, p.y);
  win::input::Pump();
  EXPECT_FALSE(f.combo->DroppedDown());
  EXPECT_EQ(f.Text(), "two");
  EXPECT_EQ(f.combo->ItemIndex(), 1);
  EXPECT_GE(f.changes, 1);
  EXPECT_EQ(f.closes, 1);
}

// A mouse hook installed before the list opens: it still sees every message.
std::vector<win::WPARAM>* gSeen = nullptr;
// A negative code must be passed on without looking at the message, as the hook contract demands.
// gSeen is null outside the test, hence the second condition.
win::LRESULT Watcher(int code, win::WPARAM w, win::LPARAM l) {
  if (code >= 0 && gSeen) gSeen->push_back(w);
  return win::CallNextHookEx(nullptr, code, w, l);
}

TEST(ComboBox, TheListsMouseHookPassesEveryMessageOnAndIsNeverLeft) {
  std::vector<win::WPARAM> seen;
  gSeen = &seen;
  // Hooks run from the newest to the oldest. This one is installed before the list's hook, so it
  // sees a message only if the list's hook passes it on.
  win::HHOOK watcher = win::SetWindowsHookExA(win::WH_MOUSE, Watcher, nullptr, win::GetCurrentThreadId());
  ComboForm f({"one", "two"});
  TXPComboBox* second = new TXPComboBox(f.form.get());
  second->SetParent(f.form.get());
  second->SetBounds(150, 10, 100, 21);
  second->Items()->Add("x");
  f.ClickDropButton();
  win::HHOOK first = ComboPopupHookHandle();
  ASSERT_NE(first, nullptr);
  // Forgets the messages of the opening click, so that a move found below must come from the
  // MoveTo.
  seen.clear();
  TPoint out = f.form->ClientToScreen(Point(200, 150));
  win::input::MoveTo(out.x, out.y);  // a move outside the list
  win::input::Pump();
  EXPECT_NE(std::find(seen.begin(), seen.end(), win::WPARAM(win::WM_MOUSEMOVE)), seen.end());
  // a second list opened from code while the first is open: the first closes, one hook remains
  second->SetDroppedDown(true);
  EXPECT_FALSE(f.combo->DroppedDown());
  EXPECT_EQ(OpenComboPopup(), second->PopupList());
  second->SetDroppedDown(false);
  // Closing the last open list must remove the hook and clear the record of the open list.
  EXPECT_EQ(ComboPopupHookHandle(), nullptr);
  EXPECT_EQ(OpenComboPopup(), nullptr);
  win::UnhookWindowsHookEx(watcher);
  // seen is local to this test, so the global pointer must not outlive it.
  gSeen = nullptr;
}

TEST(ComboBox, TheOpenListScrollsByItsBarAndStaysOpen) {
  std::vector<std::string> items;
  for (int i = 0; i < 20; i++) items.push_back("item " + std::to_string(i));
  // Twenty items are more than the list shows at once, which is what makes its scroll bar visible.
  ComboForm f(items);
  f.ClickDropButton();
  TCustomXPScrollBar* bar = f.List()->VertScrollBar();
  ASSERT_TRUE(bar->Visible());
  f.ClickAt(bar, Point(bar->Width() / 2, bar->Height() - 4));  // the lower arrow
  EXPECT_TRUE(f.combo->DroppedDown());
  EXPECT_EQ(f.List()->TopIndex(), 1);
  // Clicking the bar must leave the focus in the combo, since losing the focus closes the list.
  EXPECT_TRUE(f.combo->Focused());
  win::input::Wheel(-120);  // the wheel scrolls the open list
  win::input::Pump();
  // One notch moves three rows, from 1 to 4. The text stays at "item 0", because with the list
  // open the wheel scrolls it and does not step through the items.
  EXPECT_EQ(f.List()->TopIndex(), 4);
  EXPECT_EQ(f.Text(), "item 0");
  win::input::Key(win::VK_ESCAPE);
  win::input::Pump();
  EXPECT_FALSE(f.combo->DroppedDown());
}

TEST(ComboBox, DisablingOrDestroyingTheComboClosesItsList) {
  ComboForm f({"one", "two"});
  f.ClickDropButton();
  ASSERT_TRUE(f.combo->DroppedDown());
  f.combo->SetEnabled(false);
  EXPECT_FALSE(f.combo->DroppedDown());
  // Disabling reaches the second button too, even though it is hidden here.
  EXPECT_FALSE(f.combo->Button2()->Enabled());
  f.combo->SetEnabled(true);
  f.other->SetFocus();  // losing the focus closes it too
  f.combo->SetDroppedDown(true);
  ASSERT_TRUE(f.combo->DroppedDown());
  f.other->SetFocus();
  EXPECT_FALSE(f.combo->DroppedDown());
  f.combo->SetDroppedDown(true);
  ASSERT_NE(ComboPopupHookHandle(), nullptr);
  // The combo is destroyed with its list open and before its owner. The hook and the record of the
  // open list must go with it, and the pointer is cleared because the object is gone.
  delete f.combo;
  f.combo = nullptr;
  EXPECT_EQ(ComboPopupHookHandle(), nullptr);
  EXPECT_EQ(OpenComboPopup(), nullptr);
  // A hook left behind would run on this click and reach the deleted combo.
  win::input::Click(5, 5);  // no hook left to run
  win::input::Pump();
}

// The list closes on loss of activation alone; no click or key is sent to the combo.
TEST(ComboBox, AnotherApplicationTakingTheActivationClosesTheList) {
  ComboForm f({"one", "two"});
  f.ClickDropButton();
  ASSERT_TRUE(f.combo->DroppedDown());
  win::input::SwitchToOtherApplication();
  win::input::Pump();
  EXPECT_FALSE(f.combo->DroppedDown());
}

TEST(ComboBox, TheWheelStepsThroughTheItems) {
  ComboForm f({"one", "two", "three"});
  // With the list closed, a notch towards the user goes one item forward.
  win::input::Wheel(-120);
  win::input::Pump();
  EXPECT_EQ(f.Text(), "two");
  win::input::Wheel(120);
  // The first notch returns to "one", and the second finds no earlier item. The position stops
  // there and does not wrap round to "three".
  win::input::Wheel(120);
  win::input::Pump();
  EXPECT_EQ(f.Text(), "one");
}

// ---- the form of lists and combos, answered through its modal loop ----

struct Step {
  std::function<void()> act;
};

// Plain pointers to controls owned by the form. They are null until MakeListsForm fills them in.
class TListsForm : public TForm {
 public:
  explicit TListsForm(TComponent* owner) : TForm(owner) {}
  TXPListBox* layers = nullptr;
  TXPListBox* sheets = nullptr;
  TXPComboBox* release = nullptr;
  TXPComboBox* units = nullptr;
  TXPComboBox* font = nullptr;
  TButton* ok = nullptr;
};

// Builds the form without showing it, and the caller takes ownership. The order and number of the
// items matter, because the test below clicks on rows by index.
TListsForm* MakeListsForm() {
  auto* f = CreateFormNew<TListsForm>(nullptr);
  f->SetName("ListsForm");
  f->SetCaption("Lists");
  f->SetBounds(100, 80, 420, 300);
  auto add = [&](TWinControl* c, int x, int y, int w, int h) {
    c->SetParent(f);
    c->SetBounds(x, y, w, h);
  };
  f->layers = new TXPListBox(f);
  add(f->layers, 10, 10, 150, 130);
  f->layers->SetUseCheckBoxes(true);
  f->layers->SetMultiSelect(true);
  // The rows follow the sorted order, not the order of adding: "Blocks" is row 0 and "Borders" row
  // 1.
  f->layers->SetSorted(true);
  for (auto s : {"R10", "R2", "R1", "Layer 12", "Layer 7", "Text", "Dimensions", "Hatches", "Blocks", "Borders"})
    f->layers->Items()->Add(s);
  f->sheets = new TXPListBox(f);
  add(f->sheets, 170, 10, 230, 130);
  f->sheets->SetColumns(2);
  for (int i = 1; i <= 24; i++) f->sheets->Items()->Add("Sheet " + std::to_string(i));
  f->release = new TXPComboBox(f);
  add(f->release, 10, 160, 150, 21);
  // Counted from 0, "Release 14" is item 6, the row the test picks with the mouse.
  for (auto s : {"Version 2.5", "Version 2.6", "Release 9", "Release 10", "Release 11 & 12", "Release 13",
                 "Release 14", "Release 2000"})
    f->release->Items()->Add(s);
  f->units = new TXPComboBox(f);
  add(f->units, 170, 160, 100, 21);
  f->units->SetStyle(csDropDownList);
  f->units->SetDropDownCount(3);
  f->units->Items()->Add("Imperial");
  f->units->Items()->Add("Metric");
  f->font = new TXPComboBox(f);
  add(f->font, 280, 160, 120, 21);
  for (auto s : {"Arial", "Courier", "Tahoma", "Times", "Verdana"}) f->font->Items()->Add(s);
  f->ok = new TButton(f);
  add(f->ok, 320, 230, 75, 25);
  f->ok->SetCaption("OK");
  f->ok->ModalResult = mrOk;
  return f;
}

TEST(ComboBox, AFormOfListsAndCombosAnsweredByInputInItsModalLoop) {
  // The whole session is repeated in each look. Scope and clock are declared before the form, so
  // the form is destroyed while both still hold.
  for (int look : {0, 1, 2}) {
  SCOPED_TRACE(look);
  ctltest::LookScope scope(look);
  ctltest::ManualClock manual;
  std::unique_ptr<TListsForm> f(MakeListsForm());
  int layerClicks = 0, releaseSelects = 0, unitSelects = 0, checks = 0;
  f->layers->OnClick = [&](TObject*) { ++layerClicks; };
  f->layers->OnClickCheck = [&](TObject*) { ++checks; };
  f->release->OnSelect = [&](TObject*) { ++releaseSelects; };
  f->units->OnSelect = [&](TObject*) { ++unitSelects; };
  f->HandleNeeded();
  auto screen = [](TControl* c, int x, int y) { return c->ClientToScreen(Point(x, y)); };
  auto click = [&](TControl* c, int x, int y) {
    TPoint p = screen(c, x, y);
    win::input::Click(p.x, p.y);
  };
  // The middle of a row in client coordinates, assuming that the list is scrolled to the top.
  auto row = [](TCustomXPListBox* l, int r) { return r * l->ActualItemHeight() + l->ActualItemHeight() / 2; };
  std::string pictures = ctltest::PictureDir();
  bool unitsOpenSeen = false;
  std::string afterSearch;
  int afterWheel = -1;
  // The steps run later, inside ShowModal, and capture the locals by reference. States that a
  // later step changes, such as the item found by the search, are copied into locals for the
  // checks at the end.
  std::vector<Step> steps = {
      // the layers: a check box, then incremental search after the delay, then the wheel
      {[&] { click(f->layers, 5, row(f->layers, 1)); }},
      {[&] {
         f->layers->SetFocus();
         win::input::Type("r");
       }},
      {[&] { win::input::Type("2"); }},  // within the delay: "r2"
      {[&] {
         // Reads the result of "r2" and scrolls back to the top, so that a TopIndex above 0 in the
         // next step can be put down to the wheel.
         afterSearch = f->layers->Items()->Strings(f->layers->ItemIndex());
         f->layers->SetTopIndex(0);
         TPoint p = screen(f->layers, 60, 20);
         win::input::MoveTo(p.x, p.y);
         win::input::Wheel(-120);
       }},
      {[&] {
         afterWheel = f->layers->TopIndex();
         win::input::Type("t");  // two steps after the last key: a new search
       }},
      // the sheets: keys in columns
      {[&] {
         // Starts at the first sheet. Right jumps a whole column and Down goes one row further.
         click(f->sheets, 20, row(f->sheets, 0));
         win::input::Key(win::VK_RIGHT);
         win::input::Key(win::VK_DOWN);
       }},
      // the release combo: open, pick an item with the mouse
      {[&] { click(f->release->Button(), 8, 8); }},
      {[&] {
         TXPPopupListBox* l = f->release->PopupList();
         // The list is scrolled to the top, so row 6 is item 6.
         click(l, 20, row(l, 6));
       }},
      // the units: open with Alt+Down, look at it; Down takes the next item at once, Escape closes
      {[&] {
         f->units->SetFocus();
         win::input::Keys({win::VK_MENU, win::VK_DOWN});
       }},
      {[&] {
         // Must be read before the Escape at the end of this step closes the list.
         unitsOpenSeen = f->units->DroppedDown();
         // The form's rectangle, 100,80 to 520,380, with 20 pixels to spare on each side.
         win::RECT area{80, 60, 540, 400};
         win::SaveScreenPNG(area, pictures + "/lists_form_look" + std::to_string(int(GetXPLookMode())) + ".png");
         win::input::Key(win::VK_DOWN);
         win::input::Key(win::VK_ESCAPE);
       }},
      {[&] { win::input::Key(win::VK_DOWN); }},  // closed: no item after the last
      // the font combo: typing completes
      {[&] {
         f->font->SetFocus();
         // Selecting everything makes the typed letters replace "Arial". "T" completes to
         // "Tahoma"; with "Ta" the search starts behind that item and has to come round to it
         // again.
         f->font->SelectAll();
         win::input::Type("Ta");
       }},
      {[&] { click(f->ok, 10, 10); }},
  };
  size_t next = 0;
  TTimer timer(nullptr);
  timer.SetInterval(600);  // longer than the search delay, so each step starts a new search
  timer.SetOnTimer([&](TObject*) {
    // next is advanced before the step runs, so a tick arriving during a step could not run the
    // same one twice.
    if (next < steps.size()) steps[next++].act();
  });
  // the search delay is longer than a step here, so the second key extends the search
  f->layers->AutoCompleteDelay = 700;
  EXPECT_EQ(f->ShowModal(), mrOk);
  // The handler refers to locals of this function, and no further tick is wanted during the
  // checks.
  timer.SetEnabled(false);
  // Makes sure that the dialog ended through the last step and not through an earlier one.
  EXPECT_EQ(next, steps.size());
  EXPECT_EQ(f->layers->GetState(1), cbChecked);  // "Borders"
  EXPECT_EQ(afterSearch, "R2");
  EXPECT_GT(afterWheel, 0);
  EXPECT_EQ(f->layers->Items()->Strings(f->layers->ItemIndex()), "Text");
  EXPECT_EQ(checks, 1);
  EXPECT_GT(layerClicks, 0);
  // Item 0, plus one column, plus one row, and 1 because the captions count from 1. With 9 rows to
  // a column the index is 10 and the caption "Sheet 11".
  EXPECT_EQ(f->sheets->Items()->Strings(f->sheets->ItemIndex()), "Sheet " + std::to_string(1 + f->sheets->RowsPerColumn() + 1));
  EXPECT_EQ(f->release->Text(), "Release 14");
  EXPECT_EQ(releaseSelects, 1);
  EXPECT_TRUE(unitsOpenSeen);
  EXPECT_EQ(f->units->Text(), "Metric");  // the Down after the list closed
  // The Down in the open list moved from "Imperial" to "Metric". The later Down stood at the last
  // item already and raised no second event.
  EXPECT_EQ(unitSelects, 1);
  EXPECT_EQ(f->font->Text(), "Tahoma");
  }
}

}  // namespace
