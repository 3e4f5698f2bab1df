// Skin cells, colour-keyed and alpha copies, gradients and the clip pair.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "common_graphics.h"
#include "test_dib.h"
#include "win/gdi.h"
#include "win/gdi_user.h"
#include "xp_graphics.h"

using namespace win;
using namespace ctl;
using ctltest::Dib;

namespace {

// Column x of a cell gets its own colour.
uint32_t CellColour(int x, int y) { return 0xFF000000u | (uint32_t(x * 12) << 16) | (uint32_t(y * 10) << 8) | 0x40; }

TEST(NineSliceBlit, BandsKeepTheirSizeAndTheMiddleStretches) {
  Dib skin(20, 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 20; ++x) skin.P(x, y) = CellColour(x, y);
  skin.Release();
  Dib dst(75, 23);
  NineSliceBlit(RECT{0, 0, 75, 23}, RECT{8, 8, 11, 14}, RECT{0, 0, 20, 23}, dst.dc, skin.bmp, false);
  EXPECT_EQ(GetStretchBltMode(dst.dc), HALFTONE);
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.P(x, y), CellColour(x, y)) << x << "," << y;        // left band
    for (int x = 0; x < 9; ++x) ASSERT_EQ(dst.P(66 + x, y), CellColour(11 + x, y)) << x << "," << y;  // right band
  }
  // the 58 middle columns come from the 3 middle columns, in order, each used
  std::set<int> used;
  int last = 8;
  for (int x = 8; x < 66; ++x) {
    uint32_t v = dst.P(x, 0);
    int col = int((v >> 16) & 0xFF) / 12;
    ASSERT_GE(col, last) << x;
    ASSERT_LE(col, 10) << x;
    last = col;
    used.insert(col);
  }
  EXPECT_EQ(used.size(), 3u);
}

TEST(NineSliceBlit, CornersKeepTheirSizeInASmallRectangle) {
  Dib skin(20, 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 20; ++x) skin.P(x, y) = CellColour(x, y);
  skin.Release();
  Dib dst(10, 10);
  dst.Fill(RGB(1, 2, 3));
  NineSliceBlit(RECT{0, 0, 10, 10}, RECT{8, 8, 11, 14}, RECT{0, 0, 20, 23}, dst.dc, skin.bmp, false);
  // the right corners (9 wide) are drawn last, over the left ones (8 wide)
  EXPECT_EQ(dst.P(0, 0), CellColour(0, 0));
  EXPECT_EQ(dst.P(1, 0), CellColour(11, 0));
  EXPECT_EQ(dst.P(9, 0), CellColour(19, 0));
  EXPECT_EQ(dst.P(9, 9), CellColour(19, 22));
  EXPECT_EQ(dst.P(0, 9), CellColour(0, 22));
  EXPECT_EQ(dst.P(0, 1), CellColour(0, 14));  // the bottom band (9 high) over the top one
}

TEST(NineSliceBlit, AlphaCellsBlendOverTheBackground) {
  Dib skin(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) skin.P(x, y) = 0x80400000u;  // red 64 premultiplied at alpha 128
  skin.P(0, 0) = 0;                                          // a fully transparent corner
  skin.Release();
  Dib dst(6, 6);
  dst.Fill(RGB(0, 0, 200));
  NineSliceBlit(RECT{0, 0, 6, 6}, RECT{1, 1, 2, 2}, RECT{0, 0, 3, 3}, dst.dc, skin.bmp, true);
  EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 200));
  EXPECT_EQ(dst.At(3, 3), RGB(64, 0, 100));  // 64 + 0*127/255, 200*127/255 = 99.6
}

TEST(TransparentBlit, KeyColourLeavesTheDestination) {
  Dib src(4, 2), dst(8, 4);
  src.Fill(RGB(255, 0, 255));
  SetPixel(src.dc, 1, 0, RGB(10, 20, 30));
  SetPixel(src.dc, 2, 1, RGB(40, 50, 60));
  dst.Fill(RGB(0, 128, 0));
  TransparentBlit(dst.dc, 2, 1, 4, 2, src.dc, 0, 0, RGB(255, 0, 255));
  EXPECT_EQ(dst.At(3, 1), RGB(10, 20, 30));
  EXPECT_EQ(dst.At(4, 2), RGB(40, 50, 60));
  EXPECT_EQ(dst.At(2, 1), RGB(0, 128, 0));
  EXPECT_EQ(dst.At(5, 2), RGB(0, 128, 0));
  // a key that occurs nowhere copies the whole area
  TransparentBlit(dst.dc, 2, 1, 4, 2, src.dc, 0, 0, RGB(1, 1, 1));
  EXPECT_EQ(dst.At(2, 1), RGB(255, 0, 255));
  EXPECT_EQ(dst.At(5, 2), RGB(255, 0, 255));
  EXPECT_EQ(dst.At(1, 1), RGB(0, 128, 0));
  EXPECT_EQ(dst.At(6, 1), RGB(0, 128, 0));
}

TEST(TransparentBlit, StretchedCopyWithSystemColourKey) {
  Dib src(2, 1), dst(4, 2);
  SetPixel(src.dc, 0, 0, GetSysColor(COLOR_BTNFACE));
  SetPixel(src.dc, 1, 0, RGB(200, 0, 0));
  dst.Fill(RGB(0, 0, 0));
  COLORREF oldBk = GetBkColor(dst.dc);
  TransparentStretchBlit(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, 0xFF000000 | COLOR_BTNFACE);
  EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(dst.At(1, 1), RGB(0, 0, 0));
  EXPECT_EQ(dst.At(2, 0), RGB(200, 0, 0));
  EXPECT_EQ(dst.At(3, 1), RGB(200, 0, 0));
  EXPECT_EQ(GetBkColor(dst.dc), oldBk);  // colours restored
}

TEST(Gradients, SoftwareRectangleGradientRoundsHalfToEven) {
  Dib d(5, 2);
  SoftGradientFillRect(d.dc, RECT{0, 0, 5, 2}, RGB(0, 0, 0), RGB(255, 10, 3), true);
  // start + i*(end-start)/4: 63.75, 127.5 (to 128), 191.25; 2.5 (to 2), 7.5 (to 8); 0.75, 1.5, 2.25
  const COLORREF expect[5] = {RGB(0, 0, 0), RGB(64, 2, 1), RGB(128, 5, 2), RGB(191, 8, 2), RGB(255, 10, 3)};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(d.At(i, 0), expect[i]) << i;
    EXPECT_EQ(d.At(i, 1), expect[i]) << i;  // rows copied
  }
  // one pixel long in the gradient's direction: the start colour
  Dib one(1, 3);
  SoftGradientFillRect(one.dc, RECT{0, 0, 1, 3}, RGB(9, 9, 9), RGB(200, 200, 200), true);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(one.At(0, y), RGB(9, 9, 9));
  // vertical runs down; columns share a colour
  Dib v(2, 3);
  SoftGradientFillRect(v.dc, RECT{0, 0, 2, 3}, RGB(0, 0, 0), RGB(100, 0, 0), false);
  EXPECT_EQ(v.At(1, 1), RGB(50, 0, 0));
  EXPECT_EQ(v.At(0, 2), RGB(100, 0, 0));
}

TEST(Gradients, SlotsUseMsimg32WhenItLoads) {
  InitGradientFill();
  EXPECT_EQ(GradientFillRectProc, &MsimgGradientFillRect);
  EXPECT_EQ(GradientFill4Proc, &MsimgGradientFill4);
  Dib d(4, 1);
  vcl::TCanvas canvas;
  canvas.SetHandle(d.dc);
  GradientFillRect(&canvas, RECT{0, 0, 4, 1}, RGB(0, 0, 0), RGB(0, 0, 0xFF), true);
  canvas.SetHandle(nullptr);
  EXPECT_EQ(d.At(0, 0), RGB(0, 0, 0));
  EXPECT_GT(GetBValue(d.At(3, 0)), GetBValue(d.At(1, 0)));
  DoneGradientFill();
  EXPECT_EQ(GradientFillRectProc, &SoftGradientFillRect);
  InitGradientFill();
}

TEST(Gradients, FourCornerFractions) {
  Dib d(3, 3);
  SoftGradientFill4(d.dc, RECT{0, 0, 3, 3}, RGB(0, 0, 0), RGB(200, 100, 0), 0.0f, 1.0f, 0.5f, 0.25f);
  EXPECT_EQ(d.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(d.At(2, 0), RGB(200, 100, 0));
  EXPECT_EQ(d.At(0, 2), RGB(100, 50, 0));
  EXPECT_EQ(d.At(2, 2), RGB(50, 25, 0));
  EXPECT_EQ(d.At(1, 1), RGB(88, 44, 0));  // (0.25 + 0.625) / 2 = 0.4375
  // a single row takes the bottom fractions
  Dib row(2, 1);
  SoftGradientFill4(row.dc, RECT{0, 0, 2, 1}, RGB(0, 0, 0), RGB(200, 0, 0), 0.0f, 0.0f, 1.0f, 0.5f);
  EXPECT_EQ(row.At(0, 0), RGB(200, 0, 0));
  EXPECT_EQ(row.At(1, 0), RGB(100, 0, 0));
  // the msimg32 version gets the same corner colours
  Dib m(3, 3);
  MsimgGradientFill4(m.dc, RECT{0, 0, 3, 3}, RGB(0, 0, 0), RGB(200, 100, 0), 0.0f, 1.0f, 0.5f, 0.25f);
  EXPECT_EQ(m.At(0, 0), RGB(0, 0, 0));
}

TEST(ClipRect, NestedPairsGiveBackTheRegion) {
  Dib d(20, 20);
  HRGN outer = CreateEllipticRgn(0, 0, 20, 20);
  SelectClipRgn(d.dc, outer);
  HRGN s1 = nullptr, s2 = nullptr;
  BeginClipRect(d.dc, RECT{5, 5, 15, 15}, s1, false);
  BeginClipRect(d.dc, RECT{8, 8, 10, 10}, s2, true);
  d.Fill(RGB(255, 0, 0));  // over a new, black DIB
  EXPECT_EQ(d.At(6, 6), RGB(255, 0, 0));
  EXPECT_EQ(d.At(9, 9), RGB(0, 0, 0));   // excluded
  EXPECT_EQ(d.At(2, 10), RGB(0, 0, 0));  // outside the intersected rectangle
  EndClipRect(d.dc, s2);
  EndClipRect(d.dc, s1);
  EXPECT_EQ(s1, nullptr);
  HRGN now = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetClipRgn(d.dc, now), 1);
  EXPECT_TRUE(EqualRgn(now, outer));
  // without a clip region nothing is saved and the end removes clipping
  SelectClipRgn(d.dc, nullptr);
  HRGN s3 = reinterpret_cast<HRGN>(1);
  BeginClipRect(d.dc, RECT{0, 0, 2, 2}, s3, false);
  EXPECT_EQ(s3, nullptr);
  EXPECT_EQ(GetClipRgn(d.dc, now), 1);
  EndClipRect(d.dc, s3);
  EXPECT_EQ(GetClipRgn(d.dc, now), 0);
  DeleteObject(outer);
  DeleteObject(now);
}

}  // namespace
