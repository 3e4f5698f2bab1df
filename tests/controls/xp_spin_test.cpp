// Spin buttons: clicks and auto-repeat on the manual clock, the halves, sizes, and the drawing of
// each look (skin cells, classic arrows, the flat arrow).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "alpha_image.h"
#include "test_dib.h"
#include "test_input.h"
#include "vcl/forms.h"
#include "win/input.h"
#include "xp_ext_ctrls.h"

using namespace ctl;
using ctltest::Dib;
using ctltest::LookScope;
using ctltest::ManualClock;

namespace {

struct SpinTest : ::testing::Test {
  ManualClock clock;
  std::unique_ptr<vcl::TForm> form;
  TXPUpDown* spin = nullptr;
  std::string fired;
  void SetUp() override { Build(); }
  void Build() {
    form.reset(vcl::CreateFormNew<vcl::TForm>(nullptr));
    form->SetBounds(100, 100, 200, 100);
    spin = new TXPUpDown(form.get());
    spin->SetParent(form.get());
    spin->SetLeft(20);
    spin->SetTop(20);
    spin->OnUpClick = [this](vcl::TObject*) { fired += "U"; };
    spin->OnDownClick = [this](vcl::TObject*) { fired += "D"; };
    form->Show();
    win::input::Pump();
  }
  win::POINT At(int x, int y) {
    win::POINT p{x, y};
    win::ClientToScreen(spin->Handle(), &p);
    return p;
  }
  void MoveTo(int x, int y) {
    win::POINT p = At(x, y);
    win::input::MoveTo(p.x, p.y);
    win::input::Pump();
  }
  // The colour (0x00RRGGBB) of a client point of the spin button on the form's picture.
  uint32_t Pixel(int x, int y) {
    auto s = win::GetWindowPicture(form->Handle());
    win::POINT p = At(x, y);
    win::RECT r;
    win::GetWindowRect(form->Handle(), &r);
    return s->pixels[size_t(p.y - r.top) * size_t(s->width) + size_t(p.x - r.left)] & 0xFFFFFF;
  }
};

TEST_F(SpinTest, HoldingAHalfRepeatsAfter500ThenEvery100) {
  MoveTo(4, 8);  // the left half of 32 x 16
  win::input::ButtonDown();
  win::input::Pump();
  win::input::PumpFor(499);
  EXPECT_EQ(fired, "");
  win::input::PumpFor(1);
  EXPECT_EQ(fired, "U");
  win::input::PumpFor(300);
  EXPECT_EQ(fired, "UUUU");
  win::input::ButtonUp();
  win::input::Pump();
  EXPECT_EQ(fired, "UUUUU");  // the click of the release
  win::input::PumpFor(1000);
  EXPECT_EQ(fired, "UUUUU");
}

TEST_F(SpinTest, LeavingThePressedHalfStopsTheRepeatsAndTheClick) {
  MoveTo(28, 8);  // right half
  win::input::ButtonDown();
  win::input::Pump();
  win::input::PumpFor(600);
  EXPECT_EQ(fired, "DD");
  MoveTo(4, 8);  // into the other half: no repeats there
  win::input::PumpFor(500);
  EXPECT_EQ(fired, "DD");
  MoveTo(28, 8);  // back: the repeats go on at 100 ms
  win::input::PumpFor(100);
  EXPECT_EQ(fired, "DDD");
  MoveTo(4, 8);
  win::input::ButtonUp();  // released over the other half: no click at all
  win::input::Pump();
  EXPECT_EQ(fired, "DDD");
}

TEST_F(SpinTest, DoubleClickCountsTwice) {
  win::POINT p = At(4, 8);
  win::input::DoubleClick(p.x, p.y);
  win::input::Pump();
  EXPECT_EQ(fired, "UU");
}

TEST_F(SpinTest, KindAndFlatResetTheSizeAndTheHalves) {
  spin->SetWidth(50);
  spin->SetKind(udkVertical);
  EXPECT_EQ(spin->Width(), 16);
  EXPECT_EQ(spin->Height(), 32);
  EXPECT_EQ(spin->Left(), 20);
  EXPECT_EQ(spin->SecondHalf().top, 16);
  spin->SetHeight(40);
  spin->SetFlat(true);
  EXPECT_EQ(spin->Height(), 32);
  spin->SetKind(udkHorizontal);
  EXPECT_EQ(spin->Width(), 32);
  spin->SetBounds(20, 20, 33, 16);
  EXPECT_EQ(spin->FirstHalf().right, 16);
  EXPECT_EQ(spin->SecondHalf().left, 17);
}

TEST_F(SpinTest, DisabledFiresNothing) {
  spin->SetEnabled(false);
  win::POINT p = At(4, 8);
  win::input::Click(p.x, p.y);
  win::input::PumpFor(1000);
  EXPECT_EQ(fired, "");
}

TEST_F(SpinTest, FlatArrowHasAGapInTheMiddleOfItsBase) {
  spin->SetKind(udkVertical);
  spin->SetFlat(true);
  win::input::Pump();
  // the second half (0, 16, 16, 32) points down: base row y0 = (16 + 32 - 4) / 2 = 22, x0 = (0 + 16 - 7) / 2 = 4
  std::string base;
  for (int x = 3; x <= 11; ++x) base += Pixel(x, 22) == 0 ? 'x' : '.';
  EXPECT_EQ(base, ".xxx.xxx.");
  std::string tip;
  for (int y = 22; y <= 26; ++y) tip += Pixel(7, y) == 0 ? 'x' : '.';
  EXPECT_EQ(tip, ".xxx.");  // the middle column starts one row below the base and ends at row 3
}

TEST_F(SpinTest, SkinnedHalvesShowTheCellOfTheirState) {
  LookScope look(1);
  Build();
  // what cell N of a face image looks like at a half's size, drawn on its own
  auto cellAt = [](const char* name, int index, int x, int y) {
    TAlphaImage img(name);
    Dib d(16, 16);
    d.Fill(vcl::ColorToRGB(vcl::clBtnFace));
    img.DrawCell(d.dc, win::RECT{0, 0, 16, 16}, index, 16, win::RECT{4, 4, 11, 12}, true);
    win::COLORREF c = d.At(x, y);
    return (uint32_t(win::GetRValue(c)) << 16) | (uint32_t(win::GetGValue(c)) << 8) | win::GetBValue(c);
  };
  // the four cells differ where the test looks
  std::set<uint32_t> cells;
  for (int i = 0; i < 4; ++i) cells.insert(cellAt("XPSPINBTNRIGHT", i, 1, 8));
  EXPECT_EQ(cells.size(), 4u);
  // the form's face is the parent colour under the halves
  form->SetColor(vcl::clBtnFace);
  MoveTo(100, 100);
  EXPECT_EQ(Pixel(1, 8), cellAt("XPSPINBTNLEFT", 0, 1, 8));
  EXPECT_EQ(Pixel(17, 8), cellAt("XPSPINBTNRIGHT", 0, 1, 8));
  MoveTo(20, 8);
  EXPECT_EQ(Pixel(17, 8), cellAt("XPSPINBTNRIGHT", 1, 1, 8));  // hot
  win::input::ButtonDown();
  win::input::Pump();
  EXPECT_EQ(Pixel(17, 8), cellAt("XPSPINBTNRIGHT", 2, 1, 8));  // pressed
  win::input::ButtonUp();
  win::input::Pump();
  spin->SetEnabled(false);
  win::input::Pump();
  EXPECT_EQ(Pixel(1, 8), cellAt("XPSPINBTNLEFT", 3, 1, 8));  // disabled
}

TEST_F(SpinTest, ClassicArrowsMoveWhenPressed) {
  LookScope look(0);
  Build();
  auto firstBlack = [&] {
    for (int y = 0; y < 16; ++y)
      for (int x = 16; x < 32; ++x)
        if (Pixel(x, y) == 0) return win::POINT{x, y};
    return win::POINT{-1, -1};
  };
  win::POINT up = firstBlack();
  ASSERT_GE(up.x, 0);
  MoveTo(24, 8);
  win::input::ButtonDown();
  win::input::Pump();
  win::POINT down = firstBlack();
  EXPECT_EQ(down.x, up.x + 1);
  EXPECT_EQ(down.y, up.y + 1);
  win::input::ButtonUp();
  win::input::Pump();
}

}  // namespace
