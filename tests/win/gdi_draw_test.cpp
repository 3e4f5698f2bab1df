// Lines, shapes, pens, brushes and raster operations of two operands.
#include <gtest/gtest.h>

#include "gdi_test_util.h"

using namespace win;
using gditest::Canvas;
using gditest::S;

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

TEST(GdiLines, LineToLeavesOutTheLastPixelAndMovesThePosition) {
  Canvas cv(10, 10);
  MoveToEx(cv.dc, 1, 1, nullptr);
  LineTo(cv.dc, 6, 1);
  EXPECT_EQ(cv.Count(kBlack), 5);
  EXPECT_EQ(cv.At(1, 1), kBlack);
  EXPECT_EQ(cv.At(5, 1), kBlack);
  EXPECT_EQ(cv.At(6, 1), kWhite);
  POINT cur;
  GetCurrentPositionEx(cv.dc, &cur);
  EXPECT_EQ(cur.x, 6);
  // a diagonal covers one pixel per step
  cv.Clear(kWhite);
  MoveToEx(cv.dc, 0, 0, nullptr);
  LineTo(cv.dc, 4, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cv.At(i, i), kBlack) << i;
  EXPECT_EQ(cv.Count(kBlack), 4);
  // a closed polyline covers every corner once
  cv.Clear(kWhite);
  POINT box[] = {{1, 1}, {8, 1}, {8, 8}, {1, 8}, {1, 1}};
  Polyline(cv.dc, box, 5);
  EXPECT_EQ(cv.Count(kBlack), 28);
  EXPECT_EQ(S(cv.Ink()), "(1,1,9,9)");
}

TEST(GdiLines, Rop2XorTwiceRestores) {
  Canvas cv(10, 3);
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ old = SelectObject(cv.dc, red);
  SetROP2(cv.dc, R2_XORPEN);
  MoveToEx(cv.dc, 0, 1, nullptr);
  LineTo(cv.dc, 10, 1);
  EXPECT_EQ(cv.At(3, 1), RGB(0, 255, 255));  // white xor red
  MoveToEx(cv.dc, 0, 1, nullptr);
  LineTo(cv.dc, 10, 1);
  EXPECT_EQ(cv.Count(kWhite), 30);
  // R2_NOT ignores the pen colour, R2_NOP leaves everything
  SetROP2(cv.dc, R2_NOT);
  MoveToEx(cv.dc, 0, 0, nullptr);
  LineTo(cv.dc, 10, 0);
  EXPECT_EQ(cv.At(5, 0), kBlack);
  SetROP2(cv.dc, R2_NOP);
  MoveToEx(cv.dc, 0, 2, nullptr);
  LineTo(cv.dc, 10, 2);
  EXPECT_EQ(cv.At(5, 2), kWhite);
  SelectObject(cv.dc, old);
  DeleteObject(red);
}

TEST(GdiLines, DashedPensAndOpaqueGaps) {
  Canvas cv(40, 2);
  HPEN dot = CreatePen(PS_DOT, 1, kBlack);
  HGDIOBJ old = SelectObject(cv.dc, dot);
  SetBkMode(cv.dc, TRANSPARENT);
  MoveToEx(cv.dc, 0, 0, nullptr);
  LineTo(cv.dc, 12, 0);
  // three on, three off
  const char* expect = "XXX...XXX...";
  for (int x = 0; x < 12; ++x) EXPECT_EQ(cv.At(x, 0) == kBlack, expect[x] == 'X') << x;
  SetBkMode(cv.dc, OPAQUE);
  SetBkColor(cv.dc, kRed);
  MoveToEx(cv.dc, 0, 1, nullptr);
  LineTo(cv.dc, 12, 1);
  EXPECT_EQ(cv.At(4, 1), kRed);
  EXPECT_EQ(cv.At(7, 1), kBlack);
  SelectObject(cv.dc, old);
  DeleteObject(dot);
}

TEST(GdiLines, GeometricPenEndCaps) {
  struct Case {
    DWORD cap;
    const char* ink;
  } cases[] = {{PS_ENDCAP_FLAT, "(10,8,20,12)"}, {PS_ENDCAP_SQUARE, "(8,8,22,12)"}, {PS_ENDCAP_ROUND, "(8,8,22,12)"}};
  int square = 0;
  for (const Case& c : cases) {
    Canvas cv(30, 20);
    LOGBRUSH lb{BS_SOLID, kBlack, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | c.cap, 4, &lb, 0, nullptr);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(GetObjectType(pen), OBJ_EXTPEN);
    HGDIOBJ old = SelectObject(cv.dc, pen);
    MoveToEx(cv.dc, 10, 10, nullptr);
    LineTo(cv.dc, 20, 10);
    EXPECT_EQ(S(cv.Ink()), c.ink) << c.cap;
    int n = cv.Count(kBlack);
    if (c.cap == PS_ENDCAP_FLAT) {
      EXPECT_EQ(n, 40);
    } else if (c.cap == PS_ENDCAP_SQUARE) {
      EXPECT_EQ(n, 56);
      square = n;
    } else {
      EXPECT_LT(n, square);  // the corners are cut
      EXPECT_GT(n, 40);
    }
    SelectObject(cv.dc, old);
    DeleteObject(pen);
  }
}

TEST(GdiShapes, RectangleBordersAndInteriors) {
  struct Case {
    const char* name;
    int pen;  // 0 null, else width
    int style;
    const char* ink;
    int black, red;
  } cases[] = {
      {"thin pen", 1, PS_SOLID, "(2,2,8,7)", 18, 12},   // border 6x5 frame, inside 4x3
      {"no pen", 0, PS_NULL, "(2,2,7,6)", 0, 20},       // one pixel smaller
      {"inside frame", 2, PS_INSIDEFRAME, "(2,2,8,7)", 28, 2},
      {"wide pen", 3, PS_SOLID, "(1,1,9,8)", 0, 0},  // centred on the outline
  };
  for (const Case& c : cases) {
    Canvas cv(12, 10);
    HPEN pen = CreatePen(c.style, c.pen, kBlack);
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ op = SelectObject(cv.dc, pen), ob = SelectObject(cv.dc, brush);
    Rectangle(cv.dc, 2, 2, 8, 7);
    EXPECT_EQ(S(cv.Ink()), c.ink) << c.name;
    if (c.black || c.red) {
      EXPECT_EQ(cv.Count(kBlack), c.black) << c.name;
      EXPECT_EQ(cv.Count(kRed), c.red) << c.name;
    }
    SelectObject(cv.dc, op);
    SelectObject(cv.dc, ob);
    DeleteObject(pen);
    DeleteObject(brush);
  }
}

TEST(GdiShapes, EllipseStaysInItsBoxAndIsSymmetric) {
  Canvas cv(30, 20);
  HBRUSH brush = CreateSolidBrush(kRed);
  HGDIOBJ ob = SelectObject(cv.dc, brush);
  Ellipse(cv.dc, 2, 3, 24, 17);
  EXPECT_EQ(S(cv.Ink()), "(2,3,24,17)");
  for (int y = 3; y < 17; ++y)
    for (int x = 2; x < 24; ++x) ASSERT_EQ(cv.At(x, y), cv.At(25 - x, 19 - y)) << x << "," << y;
  EXPECT_EQ(cv.At(13, 10), kRed);
  EXPECT_EQ(cv.At(2, 3), kWhite);  // corners stay out
  EXPECT_EQ(cv.At(2, 10), kBlack);  // the outline at the left end
  SelectObject(cv.dc, ob);
  DeleteObject(brush);
}

TEST(GdiShapes, PolygonFillModesAndPies) {
  Canvas cv(20, 20);
  SelectObject(cv.dc, GetStockObject(NULL_PEN));
  SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
  POINT pts[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {15, 5}, {15, 15}, {5, 15}};
  INT counts[] = {4, 4};
  PolyPolygon(cv.dc, pts, counts, 2);
  EXPECT_EQ(cv.At(7, 7), kWhite);  // ALTERNATE leaves the overlap
  EXPECT_EQ(cv.At(2, 2), kBlack);
  SetPolyFillMode(cv.dc, WINDING);
  PolyPolygon(cv.dc, pts, counts, 2);
  EXPECT_EQ(cv.At(7, 7), kBlack);
  // a quarter pie: the top-right quarter of the circle, counterclockwise from 3 to 12 o'clock
  cv.Clear(kWhite);
  Pie(cv.dc, 0, 0, 20, 20, 20, 10, 10, 0);
  EXPECT_EQ(cv.At(14, 5), kBlack);
  EXPECT_EQ(cv.At(5, 5), kWhite);
  EXPECT_EQ(cv.At(14, 14), kWhite);
  SetArcDirection(cv.dc, AD_CLOCKWISE);  // the other three quarters
  cv.Clear(kWhite);
  Pie(cv.dc, 0, 0, 20, 20, 20, 10, 10, 0);
  EXPECT_EQ(cv.At(14, 5), kWhite);
  EXPECT_EQ(cv.At(5, 5), kBlack);
  EXPECT_EQ(cv.At(14, 14), kBlack);
}

TEST(GdiShapes, BrushesAndRectangleHelpers) {
  Canvas cv(16, 16);
  // system colour index + 1 as a brush
  RECT all{0, 0, 16, 16};
  FillRect(cv.dc, &all, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  EXPECT_EQ(cv.At(8, 8), RGB(212, 208, 200));
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, kBlue);
  SetBkMode(cv.dc, TRANSPARENT);
  FillRect(cv.dc, &all, hatch);
  EXPECT_EQ(cv.Count(kBlue), 16 * 2 + 16 * 2 - 4);  // two rows and two columns of 16
  EXPECT_EQ(cv.Count(RGB(212, 208, 200)), 256 - 60);
  // a pattern brush repeats its bitmap from the brush origin
  HBITMAP pat = CreateBitmap(2, 2, 1, 1, nullptr);  // black, then set one bit
  unsigned char bits[4] = {0x80, 0, 0, 0};  // rows of 2 bytes, word aligned
  HBITMAP pat2 = CreateBitmap(2, 2, 1, 1, bits);
  HBRUSH pb = CreatePatternBrush(pat2);
  SetTextColor(cv.dc, kBlack);  // 0 bits
  SetBkColor(cv.dc, kRed);      // 1 bits
  FillRect(cv.dc, &all, pb);
  EXPECT_EQ(cv.At(0, 0), kRed);
  EXPECT_EQ(cv.At(1, 0), kBlack);
  EXPECT_EQ(cv.At(2, 2), kRed);
  EXPECT_EQ(cv.Count(kRed), 64);
  RECT frame{2, 2, 6, 6};
  cv.Clear(kWhite);
  FrameRect(cv.dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(cv.Count(kBlack), 12);
  EXPECT_EQ(cv.At(3, 3), kWhite);
  InvertRect(cv.dc, &frame);
  EXPECT_EQ(cv.At(3, 3), kBlack);
  EXPECT_EQ(cv.At(2, 2), kWhite);
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(hatch), static_cast<HGDIOBJ>(pat), static_cast<HGDIOBJ>(pat2),
                    static_cast<HGDIOBJ>(pb)})
    DeleteObject(o);
}

TEST(GdiShapes, HugeShapesAreDrawnWhereTheyShow) {
  // a zoomed-in drawing: shapes far larger than the bitmap
  Canvas cv(20, 20);
  SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
  Ellipse(cv.dc, -2000000, -2000000, 2000000, 2000000);
  EXPECT_EQ(cv.Count(kBlack), 400);
  cv.Clear(kWhite);
  HPEN wide = CreatePen(PS_SOLID, 4, kRed);
  HGDIOBJ old = SelectObject(cv.dc, wide);
  POINT line[] = {{-3000000, 10}, {3000000, 10}, {3000000, 3000000}};
  Polyline(cv.dc, line, 3);
  EXPECT_EQ(cv.Count(kRed), 20 * 4);  // rows 8 to 11
  EXPECT_EQ(cv.At(5, 8), kRed);
  EXPECT_EQ(cv.At(5, 12), kWhite);
  SelectObject(cv.dc, old);
  DeleteObject(wide);
}

TEST(GdiLines, LinesFarBeyondTheSurfaceAreWalkedOnlyWhereTheyShow) {
  Canvas cv(40, 3);
  // a dotted line across two billion pixels: cut at the surface, the pattern keeps its phase
  HPEN dot = CreatePen(PS_DOT, 1, kBlack);
  HGDIOBJ old = SelectObject(cv.dc, dot);
  SetBkMode(cv.dc, TRANSPARENT);
  MoveToEx(cv.dc, -1200000000, 1, nullptr);
  LineTo(cv.dc, 1200000000, 1);
  // three on, three off, from wherever the phase stands
  int firstSix = 0;
  for (int x = 0; x < 6; ++x) firstSix += cv.At(x, 1) == kBlack;
  EXPECT_EQ(firstSix, 3);
  for (int x = 0; x + 6 < 40; ++x) EXPECT_EQ(cv.At(x, 1), cv.At(x + 6, 1)) << x;
  int row = 0;
  for (int x = 0; x < 40; ++x) row += cv.At(x, 1) == kBlack;
  EXPECT_EQ(cv.Count(kBlack), row);
  SelectObject(cv.dc, old);
  DeleteObject(dot);
  // a round-capped pen a billion pixels wide covers the surface
  cv.Clear(kWhite);
  LOGBRUSH lb{BS_SOLID, kRed, 0};
  HPEN huge = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND, 1000000000, &lb, 0, nullptr);
  old = SelectObject(cv.dc, huge);
  MoveToEx(cv.dc, 10, 1, nullptr);
  LineTo(cv.dc, 11, 1);
  EXPECT_EQ(cv.Count(kRed), 40 * 3);
  SelectObject(cv.dc, old);
  DeleteObject(huge);
}

// The pieces of a wide stroke that lie wholly outside the surface (its far joins and segments) are not
// made; what shows is the same as the crossing segment alone gives.
TEST(GdiLines, WideStrokesFarOutsideShowOnlyTheirCrossingPart) {
  for (DWORD join : {DWORD(PS_JOIN_ROUND), DWORD(PS_JOIN_BEVEL)}) {
    LOGBRUSH lb{BS_SOLID, kRed, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | join, 6, &lb, 0, nullptr);
    Canvas whole(40, 20), alone(40, 20);
    HGDIOBJ old = SelectObject(whole.dc, pen);
    const POINT far[] = {{-3000000, -3000000}, {-2000000, 2000000}, {-1000000, 10}, {1000000, 10}, {2000000, -5000000}};
    Polyline(whole.dc, far, 5);
    SelectObject(whole.dc, old);
    old = SelectObject(alone.dc, pen);
    MoveToEx(alone.dc, -1000000, 10, nullptr);
    LineTo(alone.dc, 1000000, 10);
    SelectObject(alone.dc, old);
    DeleteObject(pen);
    EXPECT_EQ(whole.Count(kRed), 40 * 6) << join;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(whole.At(x, y), alone.At(x, y)) << join << " " << x << "," << y;
  }
}

TEST(GdiShapes, OneAndTwentyFourBitTargets) {
  Canvas mono(16, 4, 1), rgb(5, 2, 24);
  RECT r{0, 0, 8, 4};
  FillRect(mono.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(mono.At(7, 3), kBlack);
  EXPECT_EQ(mono.At(8, 0), kWhite);
  // colours go to the nearer of the two palette entries
  EXPECT_EQ(SetPixel(mono.dc, 9, 0, RGB(40, 40, 40)), kBlack);
  EXPECT_EQ(SetPixel(mono.dc, 10, 0, RGB(200, 200, 200)), kWhite);
  EXPECT_EQ(GetPixel(mono.dc, 9, 0), kBlack);
  EXPECT_EQ(SetPixel(rgb.dc, 4, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(rgb.At(4, 1), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(rgb.dc, 4, 1), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(rgb.dc, 5, 1), CLR_INVALID);  // outside
}

TEST(GdiShapes, PathsFillAndStroke) {
  Canvas cv(12, 12);
  SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
  BeginPath(cv.dc);
  MoveToEx(cv.dc, 1, 1, nullptr);
  LineTo(cv.dc, 9, 1);
  LineTo(cv.dc, 9, 9);
  LineTo(cv.dc, 1, 9);
  CloseFigure(cv.dc);
  EndPath(cv.dc);
  EXPECT_EQ(cv.Count(kBlack), 0);  // nothing drawn while recording the path
  EXPECT_TRUE(FillPath(cv.dc));
  EXPECT_EQ(S(cv.Ink()), "(1,1,9,9)");
  EXPECT_FALSE(FillPath(cv.dc));  // the path is used up
}

}  // namespace
