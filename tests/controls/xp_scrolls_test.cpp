// The library's scroll bar: range rules, geometry, held parts on the manual clock, thumb drags and
// the three looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "test_dib.h"
#include "test_input.h"
#include "vcl/forms.h"
#include "win/input.h"
#include "xp_scrolls.h"

using namespace ctl;
using namespace vcl;

namespace {

// A form with one bar; every step it reports is logged as "code:position".
struct BarForm {
  std::unique_ptr<TForm> form{CreateFormNew<TForm>(nullptr)};
  TCustomXPScrollBar* bar = new TCustomXPScrollBar(form.get());
  std::vector<std::string> log;
  // Embedded, as the lists have them: no edge, so the client is the whole bar.
  explicit BarForm(int width = 200, int height = 17, bool vertical = false) {
    form->SetBounds(40, 40, 320, 240);
    bar->SetEmbedded(true);
    bar->SetVertical(vertical);
    bar->SetParent(form.get());
    bar->SetBounds(10, 10, width, height);
    bar->OnScroll = [this](TObject*, int code, int& pos) { log.push_back(std::to_string(code) + ":" + std::to_string(pos)); };
    form->Show();
    win::input::Pump();
  }
  ~BarForm() { form->Hide(); }
  TPoint Screen(TPoint client) { return bar->ClientToScreen(client); }
  void Press(TPoint client) {
    TPoint s = Screen(client);
    win::input::MoveTo(s.x, s.y);
    win::input::ButtonDown();
    win::input::Pump();
  }
  void Move(TPoint client) {
    TPoint s = Screen(client);
    win::input::MoveTo(s.x, s.y);
    win::input::Pump();
  }
  void Release() {
    win::input::ButtonUp();
    win::input::Pump();
  }
  int Steps(int code) {
    int n = 0;
    for (auto& e : log)
      if (e.rfind(std::to_string(code) + ":", 0) == 0) n++;
    return n;
  }
};

TEST(ScrollBar, RangeRules) {
  TCustomXPScrollBar bar(nullptr);
  // the page size 0 keeps the position within Min .. Max
  EXPECT_EQ(bar.MaxPosition(), 100);
  bar.SetPosition(500);
  EXPECT_EQ(bar.Position(), 100);
  int changes = 0;
  bar.OnChange = [&](TObject*) { ++changes; };
  bar.SetParams(100, 0, 100);  // all unchanged: nothing
  bar.SetParams(5, 10, 0);     // max below min: ignored
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(bar.Min(), 0);
  bar.SetParams(150, 0, 100);  // clamps to the same position, still a change
  EXPECT_EQ(changes, 1);
  bar.SetPageSize(10);
  EXPECT_EQ(bar.MaxPosition(), 91);
  EXPECT_EQ(bar.Position(), 100);  // the page does not move the position
  EXPECT_EQ(changes, 1);
  bar.SetPageSize(1000);
  EXPECT_EQ(bar.PageSize(), 101);
  EXPECT_EQ(bar.MaxPosition(), 0);
  // extreme ranges do not overflow
  bar.SetPageSize(0);
  bar.SetParams(0, INT32_MIN, INT32_MAX);
  bar.SetPageSize(INT32_MAX);
  EXPECT_EQ(bar.PageSize(), INT32_MAX);
  EXPECT_EQ(bar.MaxPosition(), int(int64_t(INT32_MAX) - INT32_MAX + 1));
}

TEST(ScrollBar, StepsClampAndThePageStepDoesNotWrap) {
  TCustomXPScrollBar bar(nullptr);
  bar.SetParams(0, 0, 1000000);
  std::vector<int> codes;
  bar.OnScroll = [&](TObject*, int code, int& pos) {
    codes.push_back(code);
    if (code == scTop) pos = 7;  // the handler may change the value
  };
  bar.SetLargeChange(70000);  // more than 16 bits hold
  bar.DoScroll(scPageDown);
  EXPECT_EQ(bar.Position(), 70000);
  bar.SetLargeChange(-1);  // what a list of one row asks for
  EXPECT_EQ(bar.LargeChange(), 1);
  bar.DoScroll(scPageUp);
  EXPECT_EQ(bar.Position(), 69999);
  bar.DoScroll(scBottom);
  EXPECT_EQ(bar.Position(), 1000000);
  bar.DoScroll(scLineDown);
  EXPECT_EQ(bar.Position(), 1000000);
  bar.DoScroll(scTop);
  EXPECT_EQ(bar.Position(), 7);
  EXPECT_EQ(codes, (std::vector<int>{scPageDown, scPageUp, scBottom, scLineDown, scTop}));
}

TEST(ScrollBar, Geometry) {
  BarForm f(30, 17);
  EXPECT_EQ(f.bar->ButtonSize(), 15);  // 30 long: the arrows share it
  f.bar->SetBounds(10, 10, 121, 17);
  EXPECT_EQ(f.bar->ButtonSize(), 17);
  TRect t = f.bar->ThumbRect();
  EXPECT_EQ(t.Width(), 17);  // page 0: as long as the bar is thick
  EXPECT_EQ(t.left, 17);
  f.bar->SetPosition(100);
  EXPECT_EQ(f.bar->ThumbRect().right, 121 - 17);
  f.bar->SetPageSize(50);  // half the range: half the track
  EXPECT_EQ(f.bar->ThumbRect().Width(), 43);
  EXPECT_EQ(f.bar->PartAt(Point(5, 5)), spFirstArrow);
  EXPECT_EQ(f.bar->PartAt(Point(115, 5)), spSecondArrow);
  EXPECT_EQ(f.bar->PartAt(Point(20, 5)), spFirstTrack);
  f.bar->SetVertical(true);
  f.bar->SetBounds(10, 10, 17, 121);
  EXPECT_EQ(f.bar->FirstArrowRect().bottom, 17);
  EXPECT_EQ(f.bar->SecondArrowRect().top, 104);
}

TEST(ScrollBar, HeldArrowRepeatsAtOnceAfter200AndEvery30) {
  ctltest::ManualClock manual;
  BarForm f;
  f.Press(Point(195, 8));  // the second arrow steps down the range
  EXPECT_EQ(f.log, (std::vector<std::string>{"1:1"}));
  win::input::PumpFor(199);
  EXPECT_EQ(f.bar->Position(), 1);
  win::input::PumpFor(1);
  EXPECT_EQ(f.bar->Position(), 2);
  win::input::PumpFor(90);
  EXPECT_EQ(f.bar->Position(), 5);
  f.Move(Point(100, 8));  // off the arrow: no more steps
  win::input::PumpFor(300);
  EXPECT_EQ(f.bar->Position(), 5);
  f.Move(Point(194, 8));  // back: one step at once
  EXPECT_EQ(f.bar->Position(), 6);
  f.Move(Point(193, 8));  // each move inside adds one
  EXPECT_EQ(f.bar->Position(), 7);
  f.Release();
  EXPECT_EQ(f.log.back(), "8:7");
  EXPECT_EQ(f.Steps(scPosition), 0);  // an arrow release is only the end of scroll
  win::input::PumpFor(300);
  EXPECT_EQ(f.bar->Position(), 7);
  f.Press(Point(5, 8));  // the first arrow steps up
  f.Release();
  EXPECT_EQ(f.bar->Position(), 6);
}

TEST(ScrollBar, ADoubleClickOnAnArrowStepsTwice) {
  BarForm f;
  TPoint p = f.Screen(Point(195, 8));
  win::input::DoubleClick(p.x, p.y);
  win::input::Pump();
  EXPECT_EQ(f.bar->Position(), 2);
  EXPECT_EQ(f.Steps(scEndScroll), 3);  // the first release, the double click's own, the last release
  EXPECT_EQ(f.bar->PressedPart(), spNone);
}

TEST(ScrollBar, HeldTrackPagesUntilTheThumbReachesThePointer) {
  ctltest::ManualClock manual;
  BarForm f;
  f.bar->SetLargeChange(10);
  f.Press(Point(150, 8));
  win::input::PumpFor(2000);
  f.Release();
  TRect t = f.bar->ThumbRect();
  EXPECT_LE(t.left, 150);
  EXPECT_GE(t.right, 140);
  EXPECT_LT(f.bar->Position(), 100);
  EXPECT_EQ(f.Steps(scPageDown), f.bar->Position() / 10);
  EXPECT_GT(f.Steps(scPageDown), 3);
}

TEST(ScrollBar, ThumbDragTracksAndReportsPositionThenEnd) {
  BarForm f;
  TRect t = f.bar->ThumbRect();
  f.Press(Point(t.left + 5, 8));
  f.Move(Point(t.left + 5 + 83, 8));  // half the free track (200 - 34 - 17 = 149)
  EXPECT_EQ(f.bar->Position(), 56);
  EXPECT_EQ(f.log, (std::vector<std::string>{"5:56"}));
  f.Release();
  EXPECT_EQ(f.log, (std::vector<std::string>{"5:56", "4:56", "8:56"}));
}

TEST(ScrollBar, DragOnATrackShorterThanTheThumbStaysPut) {
  // 40 long and 17 thick: 17 px arrows leave 6 px of track for a 17 px thumb
  BarForm f(40, 17);
  ASSERT_EQ(f.bar->ButtonSize(), 17);
  f.bar->SetPosition(0);
  f.Press(Point(20, 8));
  for (int x : {25, 30, 38, 10, 2}) {
    f.Move(Point(x, 8));
    EXPECT_EQ(f.bar->Position(), 0) << x;
  }
  f.Release();
}

TEST(ScrollBar, KeysStepAndKeyUpEndsTheScroll) {
  BarForm f;
  f.bar->SetFocus();
  f.bar->SetLargeChange(10);
  for (auto k : {win::VK_NEXT, win::VK_RIGHT, win::VK_END, win::VK_UP, win::VK_HOME}) win::input::Key(k);
  win::input::Pump();
  EXPECT_EQ(f.log, (std::vector<std::string>{"3:10", "8:10", "1:11", "8:11", "7:100", "8:100", "0:99", "8:99",
                                             "6:0", "8:0"}));
  EXPECT_TRUE(win::SendMessageA(f.bar->Handle(), win::WM_GETDLGCODE, 0, 0) & win::DLGC_WANTARROWS);
}

TEST(ScrollBar, ClassicLookDrawsTheTrackBlackWhilePressedAndNoThumbWhenDisabled) {
  ctltest::LookScope look(0);
  BarForm f;
  win::HWND h = f.bar->Handle();
  auto px = [&](int x, int y) {
    auto s = win::GetWindowSurface(h);
    win::RECT wr, fr;
    win::GetWindowRect(h, &wr);
    win::GetWindowRect(f.form->Handle(), &fr);
    win::POINT c{x, y};
    win::ClientToScreen(h, &c);
    return s->pixels[size_t(c.y - fr.top) * size_t(s->width) + size_t(c.x - fr.left)] & 0xFFFFFF;
  };
  uint32_t track = px(150, 8);
  EXPECT_TRUE(track == 0xFFFFFF || track == 0xD4D0C8) << std::hex << track;
  f.Press(Point(150, 8));
  EXPECT_EQ(px(150, 8), 0x000000u);
  f.Release();
  uint32_t thumbFace = px(25, 8);
  EXPECT_EQ(thumbFace, 0xD4D0C8u);
  f.bar->SetEnabled(false);
  win::input::Pump();
  // the thumb is gone: its place shows the checkerboard of the track
  EXPECT_NE(px(25, 8), px(26, 8));
  EXPECT_NE(px(25, 8), px(25, 9));
}

TEST(ScrollBar, TheClassicTrackFollowsSystemColourChanges) {
  ctltest::LookScope look(0);
  BarForm f;
  auto track = [&] {
    f.bar->Invalidate();
    auto s = win::GetWindowSurface(f.form->Handle());
    win::RECT fr;
    win::GetWindowRect(f.form->Handle(), &fr);
    std::vector<uint32_t> v;
    for (int x = 150; x < 152; x++) {
      TPoint c = f.bar->ClientToScreen(Point(x, 8));
      v.push_back(s->pixels[size_t(c.y - fr.top) * size_t(s->width) + size_t(c.x - fr.left)] & 0xFFFFFF);
    }
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(track(), (std::vector<uint32_t>{0xD4D0C8, 0xFFFFFF}));
  int index = win::COLOR_BTNHIGHLIGHT;
  win::COLORREF old = win::GetSysColor(index), red = win::RGB(255, 0, 0);
  win::SetSysColors(1, &index, &red);
  win::input::Pump();
  EXPECT_EQ(track(), (std::vector<uint32_t>{0xD4D0C8, 0xFF0000}));
  win::SetSysColors(1, &index, &old);
  win::input::Pump();
}

TEST(ScrollBar, SkinnedLookDrawsTheSkinCells) {
  ctltest::LookScope look(1);
  BarForm f;
  auto s = win::GetWindowSurface(f.form->Handle());
  ASSERT_TRUE(s);
  win::POINT c{8, 8};
  win::ClientToScreen(f.bar->Handle(), &c);
  win::RECT fr;
  win::GetWindowRect(f.form->Handle(), &fr);
  uint32_t arrow = s->pixels[size_t(c.y - fr.top) * size_t(s->width) + size_t(c.x - fr.left)] & 0xFFFFFF;
  // the middle of the first arrow: its glyph or the blue face of the skin, not a classic grey
  EXPECT_NE(arrow, 0xD4D0C8u);
  uint32_t b = arrow & 0xFF, r = arrow >> 16;
  EXPECT_GT(b, r) << std::hex << arrow;
}

TEST(ScrollBar, ThemedLookDrawsSixElementsWithTheirStates) {
  ctltest::LookScope look(2);
  BarForm f(200, 17, false);
  ThemeServices()->ClearCalls();
  f.bar->Invalidate();
  win::input::Pump();
  win::GetWindowSurface(f.form->Handle());
  std::vector<std::string> draws;
  for (auto& c : ThemeServices()->Calls())
    if (c.rfind("DrawElement", 0) == 0) draws.push_back(c);
  std::string sb = std::to_string(int(teScrollBar));
  std::vector<std::string> want = {"DrawElement " + sb + " 5 1", "DrawElement " + sb + " 4 1",
                                   "DrawElement " + sb + " 2 1", "DrawElement " + sb + " 8 1",
                                   "DrawElement " + sb + " 1 9", "DrawElement " + sb + " 1 13"};
  ASSERT_GE(draws.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(draws.end() - 6, draws.end()), want);
  f.bar->SetEnabled(false);
  ThemeServices()->ClearCalls();
  win::GetWindowSurface(f.form->Handle());
  bool disabledArrow = false;
  for (auto& c : ThemeServices()->Calls()) disabledArrow |= c == "DrawElement " + sb + " 1 12";
  EXPECT_TRUE(disabledArrow);
}

}  // namespace

namespace {

// Pictures to look at: a horizontal and a vertical bar, enabled and disabled, in each look.
TEST(ScrollBar, PicturesInTheThreeLooks) {
  std::string dir = ctltest::PictureDir();
  for (int look : {0, 1, 2}) {
    ctltest::LookScope scope(look);
    std::unique_ptr<TForm> form(CreateFormNew<TForm>(nullptr));
    form->SetBounds(20, 20, 260, 170);
    auto add = [&](int x, int y, int w, int h, bool vertical, bool enabled, int pos) {
      auto* b = new TCustomXPScrollBar(form.get());
      b->SetVertical(vertical);
      b->SetParent(form.get());
      b->SetBounds(x, y, w, h);
      b->SetPageSize(30);
      b->SetPosition(pos);
      b->SetEnabled(enabled);
    };
    add(10, 10, 180, 17, false, true, 20);
    add(10, 40, 180, 17, false, false, 50);
    add(200, 10, 17, 120, true, true, 60);
    add(225, 10, 17, 120, true, false, 0);
    form->Show();
    std::string path = dir + "/scrollbars_look" + std::to_string(look) + ".png";
    EXPECT_TRUE(win::SaveWindowPNG(form->Handle(), path));
    form->Hide();
  }
}

}  // namespace
