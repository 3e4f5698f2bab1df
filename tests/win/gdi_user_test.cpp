// The painting helpers: system colours, edges, focus rectangles, frame controls, icons.
#include <gtest/gtest.h>

#include <string>

#include "gdi_test_util.h"

using namespace win;
using gditest::Canvas;
using gditest::S;

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);
// Row and Col recognise these three by exact value, so the edge tests hold only while the system
// palette has its defaults. ClassicSystemColoursAndTheirBrushes checks the same values against
// GetSysColor.
const COLORREF kFace = RGB(212, 208, 200), kShadow = RGB(128, 128, 128), kDark = RGB(64, 64, 64);

// One letter per pixel of row y: W white, F face, S shadow, D dark shadow, . other.
std::string Row(const Canvas& cv, int y) {
  std::string s;
  for (int x = 0; x < cv.w(); ++x) {
    COLORREF c = cv.At(x, y);
    // Only exact matches get a letter: a shade one step off shows up as '.', just like a pixel
    // that was never painted.
    s += c == kWhite ? 'W' : c == kFace ? 'F' : c == kShadow ? 'S' : c == kDark ? 'D' : c == kBlack ? 'B' : '.';
  }
  return s;
}
// The same letters as Row, read from top to bottom down column x; B marks black in both.
std::string Col(const Canvas& cv, int x) {
  std::string s;
  for (int y = 0; y < cv.h(); ++y) {
    COLORREF c = cv.At(x, y);
    s += c == kWhite ? 'W' : c == kFace ? 'F' : c == kShadow ? 'S' : c == kDark ? 'D' : c == kBlack ? 'B' : '.';
  }
  return s;
}

TEST(GdiUser, RectangleArithmetic) {
  RECT a{0, 0, 10, 10}, b{5, 5, 15, 15}, r;
  EXPECT_TRUE(IntersectRect(&r, &a, &b));
  EXPECT_EQ(S(r), "(5,5,10,10)");
  RECT far{20, 20, 30, 30};
  EXPECT_FALSE(IntersectRect(&r, &a, &far));
  EXPECT_TRUE(IsRectEmpty(&r));
  UnionRect(&r, &a, &b);
  EXPECT_EQ(S(r), "(0,0,15,15)");
  RECT left{0, 0, 4, 10};
  // The cut spans the full height of a, so what remains is still one rectangle and can be returned
  // exactly.
  EXPECT_TRUE(SubtractRect(&r, &a, &left));
  EXPECT_EQ(S(r), "(4,0,10,10)");
  EXPECT_TRUE(SubtractRect(&r, &a, &b));  // a corner cut leaves the rectangle
  EXPECT_EQ(S(r), "(0,0,10,10)");
  // The negative dx shrinks and the positive dy grows: (0,0,10,10) becomes (2,-1,8,11), and the
  // offset then makes it (3,0,9,12).
  InflateRect(&r, -2, 1);
  OffsetRect(&r, 1, 1);
  EXPECT_EQ(S(r), "(3,0,9,12)");
  EXPECT_TRUE(PtInRect(&r, POINT{3, 0}));
  // The right edge is exclusive: x = 9 is already outside, while the left and top edges at (3,0)
  // belong to the rectangle.
  EXPECT_FALSE(PtInRect(&r, POINT{9, 5}));
}

TEST(GdiUser, ClassicSystemColoursAndTheirBrushes) {
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), kFace);
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), kShadow);
  EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), kDark);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), kWhite);
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  EXPECT_EQ(face, GetSysColorBrush(COLOR_BTNFACE));
  INT idx = COLOR_BTNFACE;
  COLORREF green = RGB(0, 200, 0);
  // This changes state shared beyond this test's canvas. The checks up to ResetSysColors are
  // EXPECTs, which carry on after a failure, so the defaults come back for later tests.
  SetSysColors(1, &idx, &green);
  Canvas cv(2, 2);
  RECT r{0, 0, 2, 2};
  FillRect(cv.dc, &r, face);  // the same brush follows the new colour
  EXPECT_EQ(cv.At(0, 0), green);
  // system colours as TColor values resolve too
  SetTextColor(cv.dc, 0xFF000000 | COLOR_BTNFACE);
  SetPixel(cv.dc, 1, 1, 0x80000000 | COLOR_BTNFACE);
  EXPECT_EQ(cv.At(1, 1), green);
  ResetSysColors();
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), kFace);
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_TRUE(DeleteObject(face));  // stock: stays
  EXPECT_EQ(GetObjectType(face), OBJ_BRUSH);
}

TEST(GdiUser, DrawEdgeRaisedAndSunkenPixels) {
  Canvas cv(6, 5);
  // A near-black that is none of the named colours, so untouched pixels read as '.' and can't pass
  // for painted ones.
  cv.Clear(RGB(1, 1, 1));
  RECT r{0, 0, 6, 5};
  DrawEdge(cv.dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  // outer: 3D light (face colour) top-left, dark shadow bottom-right; inner: highlight, shadow
  EXPECT_EQ(Row(cv, 0), "FFFFFD");
  EXPECT_EQ(Row(cv, 1), "FWWWSD");
  EXPECT_EQ(Row(cv, 2), "FWFFSD");
  EXPECT_EQ(Row(cv, 3), "FSSSSD");
  EXPECT_EQ(Row(cv, 4), "DDDDDD");
  cv.Clear(RGB(1, 1, 1));
  DrawEdge(cv.dc, &r, EDGE_SUNKEN, BF_RECT);
  EXPECT_EQ(Row(cv, 0), "SSSSSW");
  EXPECT_EQ(Row(cv, 1), "SDDDFW");
  EXPECT_EQ(Row(cv, 2), "SD..FW");  // no BF_MIDDLE: the inside is left alone
  EXPECT_EQ(Row(cv, 4), "WWWWWW");
  EXPECT_EQ(Col(cv, 0), "SSSSW");
}

TEST(GdiUser, DrawEdgeSidesFlagsAndAdjust) {
  Canvas cv(6, 4);
  cv.Clear(RGB(1, 1, 1));
  RECT r{0, 0, 6, 4};
  DrawEdge(cv.dc, &r, BDR_RAISEDINNER, BF_BOTTOM | BF_RIGHT | BF_ADJUST);
  // Only the two requested sides move, each by the one pixel of the single inner edge.
  EXPECT_EQ(S(r), "(0,0,5,3)");
  EXPECT_EQ(Row(cv, 0), ".....S");
  EXPECT_EQ(Row(cv, 3), "SSSSSS");
  r = RECT{0, 0, 6, 4};
  cv.Clear(RGB(1, 1, 1));
  DrawEdge(cv.dc, &r, EDGE_ETCHED, BF_RECT | BF_ADJUST | BF_FLAT);
  // The etched edge is two pixels thick on each side: 6 - 4 leaves a width of 2, and 4 - 4 leaves
  // no height.
  EXPECT_EQ(S(r), "(2,2,4,2)");
  EXPECT_EQ(Row(cv, 0), "SSSSSS");
  EXPECT_EQ(Row(cv, 1), "SFFFFS");
}

TEST(GdiUser, FocusRectangleIsDottedAndUndoesItself) {
  Canvas cv(6, 4);
  SetTextColor(cv.dc, kBlack);
  SetBkColor(cv.dc, kWhite);
  RECT r{0, 0, 6, 4};
  DrawFocusRect(cv.dc, &r);
  // The dots fall where x + y is odd, and the pattern runs on round the corners: row 0 starts
  // white, row 1 black.
  EXPECT_EQ(Row(cv, 0), "WBWBWB");
  EXPECT_EQ(Row(cv, 1), "BWWWWW");
  EXPECT_EQ(Row(cv, 2), "WWWWWB");
  EXPECT_EQ(Row(cv, 3), "BWBWBW");
  DrawFocusRect(cv.dc, &r);
  // Drawing inverts the dots, so the second identical call restores all 6 x 4 pixels.
  EXPECT_EQ(cv.Count(kWhite), 24);
}

TEST(GdiUser, FrameControls) {
  Canvas a(13, 13), b(13, 13);
  RECT r{0, 0, 13, 13};
  DrawFrameControl(a.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK);
  DrawFrameControl(b.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  EXPECT_EQ(Row(a, 0), "SSSSSSSSSSSSW");
  // With no black in the unchecked box, the 21 black pixels of the checked one can only be the
  // mark.
  EXPECT_EQ(a.Count(kBlack), 0);
  EXPECT_EQ(b.Count(kBlack), 21);  // the check mark
  // The two-pixel sunken border leaves a 9 x 9 white field.
  EXPECT_EQ(a.Count(kWhite, 2, 2, 11, 11), 81);
  // a push button: raised, its face filled; ADJUSTRECT gives the inside
  Canvas c(10, 8);
  RECT pr{0, 0, 10, 8};
  DrawFrameControl(c.dc, &pr, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
  // The raised edge takes two pixels from each side of 10 x 8.
  EXPECT_EQ(S(pr), "(2,2,8,6)");
  EXPECT_EQ(c.At(5, 4), kFace);
  EXPECT_EQ(c.At(9, 7), kDark);
  // a scroll arrow points down: its widest row above its tip
  Canvas d(16, 16);
  RECT sr{0, 0, 16, 16};
  DrawFrameControl(d.dc, &sr, DFC_SCROLL, DFCS_SCROLLDOWN);
  // Starts inside out, so the first black pixel sets all four sides. The scan over 2..13 keeps
  // clear of the button's border.
  RECT ink{16, 16, 0, 0};
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x)
      if (d.At(x, y) == kBlack) ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y),
                                           std::max<LONG>(ink.right, x + 1), std::max<LONG>(ink.bottom, y + 1)};
  // If no black pixel was found, left is still 16 and right 0; stop before counting in a
  // meaningless box.
  ASSERT_LT(ink.left, ink.right);
  EXPECT_EQ(d.Count(kBlack, ink.left, ink.top, ink.right, ink.top + 1), ink.right - ink.left);
  EXPECT_EQ(d.Count(kBlack, ink.left, ink.bottom - 1, ink.right, ink.bottom), 1);
}

TEST(GdiUser, DrawIconExUsesMaskAndColour) {
  // a 2x1 icon: left pixel opaque red, right pixel transparent
  unsigned char maskBits[2] = {0x40, 0};  // mask 0 1
  // The leftmost pixel is the highest bit, so 0x40 gives 0 then 1; the second byte pads the row to
  // 16 bits.
  HBITMAP mask = CreateBitmap(2, 1, 1, 1, maskBits);
  Canvas colour(2, 1);
  // The transparent pixel must be black in the colour bitmap: where the mask is 1, the classic
  // AND/XOR drawing keeps the destination only if the colour is zero.
  colour.Clear(RGB(0, 0, 0));
  SetPixel(colour.dc, 0, 0, RGB(255, 0, 0));
  ICONINFO ii;
  ii.hbmMask = mask;
  ii.hbmColor = colour.bmp;
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  Canvas cv(4, 2);
  cv.Clear(RGB(0, 0, 255));
  // Stretching 2x1 to 4x2 turns each icon pixel into a 2x2 block: columns 0 and 1 red, columns 2
  // and 3 the blue background.
  ASSERT_TRUE(DrawIconEx(cv.dc, 0, 0, icon, 4, 2, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(cv.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(cv.At(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(cv.At(2, 0), RGB(0, 0, 255));
  EXPECT_EQ(cv.At(3, 1), RGB(0, 0, 255));
  EXPECT_TRUE(DestroyIcon(icon));
  // The handle is dead after the first call, so destroying it again must report failure.
  EXPECT_FALSE(DestroyIcon(icon));
  // The test deletes the mask itself; the colour bitmap belongs to its Canvas, whose destructor
  // deletes it.
  DeleteObject(mask);
}

}  // namespace
