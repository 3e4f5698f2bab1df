// Speed buttons in groups and popup menus answered through the window manager.
#include <gtest/gtest.h>

#include <memory>

#include <win/input.h>

#include "vcl/buttons.h"
#include "vcl/forms.h"
#include "vcl/menus.h"

using namespace vcl;

namespace {

TEST(VisualButtons, SpeedButtonsOfAGroupStayDownOneAtATime) {
  std::unique_ptr<TForm> f(CreateFormNew<TForm>(nullptr));
  f->SetBounds(10, 10, 200, 100);
  std::vector<TSpeedButton*> b;
  int clicks = 0;
  for (int i = 0; i < 3; ++i) {
    auto* s = new TSpeedButton(f.get());
    s->SetParent(f.get());
    s->SetBounds(10 + 30 * i, 10, 23, 22);
    // The first two buttons share group 1. The third has 0 and belongs to no group.
    s->GroupIndex = i < 2 ? 1 : 0;
    s->OnClick = [&](TObject*) { ++clicks; };
    b.push_back(s);
  }
  f->Show();
  // Click only injects the input; Pump has to dispatch it before the button's state can be
  // checked.
  auto click = [&](TSpeedButton* s) {
    TPoint c = s->ScreenCenter();
    win::input::Click(c.x, c.y);
    win::input::Pump();
  };
  click(b[0]);
  EXPECT_TRUE(b[0]->Down());
  click(b[1]);
  EXPECT_FALSE(b[0]->Down());
  EXPECT_TRUE(b[1]->Down());
  click(b[1]);  // without AllowAllUp the last one stays down
  EXPECT_TRUE(b[1]->Down());
  click(b[2]);  // no group: it comes up again
  EXPECT_FALSE(b[2]->Down());
  EXPECT_EQ(b[2]->State(), bsUp);
  // The second click on b[1] changed no state but still ran OnClick: the four are b[0], b[1] twice
  // and b[2].
  EXPECT_EQ(clicks, 4);
  b[0]->SetEnabled(false);
  click(b[0]);
  EXPECT_EQ(clicks, 4);
  EXPECT_EQ(b[0]->State(), bsDisabled);
  f->Hide();
}

TEST(VisualButtons, PopupMenuRunsTheChosenItem) {
  TPopupMenu menu(nullptr);
  std::string chosen;
  for (const char* caption : {"Cu&t", "&Copy", "-", "Select &All"}) {
    auto* item = new TMenuItem(nullptr);
    item->Caption = caption;
    // caption is captured by value because each item needs its own text; a reference would go to a
    // loop variable that no longer exists when the menu runs.
    item->OnClick = [&, caption](TObject*) { chosen = caption; };
    menu.Items()->Add(item);
  }
  menu.Items()->Items(0)->Enabled = false;
  // The answer is matched against the caption without its ampersand and has to be set before
  // Popup, which looks for it while the menu is up.
  win::SetPopupMenuAnswerText("Select All");
  menu.Popup(100, 100);
  EXPECT_EQ(chosen, "Select &All");
  ASSERT_FALSE(win::RecordedMenus().empty());
  // The separator counts as an item of the window menu.
  EXPECT_EQ(win::RecordedMenus().back().items.size(), 4u);
  chosen.clear();
  win::SetPopupMenuAnswerText("Cut");  // disabled: nothing runs
  menu.Popup(100, 100);
  EXPECT_EQ(chosen, "");
  // The prepared answer outlives this menu, so it is cleared for the tests that follow.
  win::SetPopupMenuAnswer(0);
  win::SetPopupMenuAnswerText("");
}

TEST(VisualButtons, RightClickShowsTheControlsPopupMenu) {
  std::unique_ptr<TForm> f(CreateFormNew<TForm>(nullptr));
  f->SetBounds(10, 10, 200, 100);
  TPopupMenu menu(nullptr);
  auto* item = new TMenuItem(nullptr);
  item->Caption = "&Paste";
  int pasted = 0;
  item->OnClick = [&](TObject*) { ++pasted; };
  menu.Items()->Add(item);
  // The form only points at the menu, a local declared after it.
  f->PopupMenu = &menu;
  f->Show();
  win::SetPopupMenuAnswerText("Paste");
  TPoint c = f->ScreenCenter();
  win::input::Click(c.x, c.y, win::input::Button::Right);
  win::input::Pump();
  win::SetPopupMenuAnswerText("");
  EXPECT_EQ(pasted, 1);
  // The menu records which control it was opened for, so a handler can tell where the click came
  // from.
  EXPECT_EQ(menu.PopupComponent, f.get());
  f->Hide();
}

}  // namespace
