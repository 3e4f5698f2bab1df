// Fonts, text output and DrawText; exact pixels with the box face, sanity with the DejaVu faces.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sys/stat.h>

#include "gdi_test_util.h"

using namespace win;
using gditest::Canvas;
using gditest::S;
using gditest::TestFont;

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

struct WithFont {
  WithFont(HDC dc, HFONT f) : dc(dc), font(f), old(SelectObject(dc, f)) {}
  ~WithFont() {
    SelectObject(dc, old);
    DeleteObject(font);
  }
  HDC dc;
  HFONT font;
  HGDIOBJ old;
};

bool HaveDejaVu() {
  struct stat st;
  return ::stat("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", &st) == 0;
}

TEST(GdiText, ExtremeHeightsGiveSaneMetrics) {
  if (!HaveDejaVu()) GTEST_SKIP() << "DejaVu fonts missing";
  Canvas cv(10, 10);
  for (LONG height : {LONG(INT32_MIN), LONG(INT32_MAX), LONG(-100000000)}) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = height;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
    WithFont f(cv.dc, CreateFontIndirectA(&lf));
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(cv.dc, &tm));
    EXPECT_GT(tm.tmAscent, 0) << height;
    EXPECT_GT(tm.tmDescent, 0) << height;
    EXPECT_GT(tm.tmHeight, 0) << height;
  }
}

TEST(GdiText, BoxFaceMetricsComeFromTheLogfont) {
  Canvas cv(10, 10);
  WithFont f(cv.dc, TestFont(-12, 5));
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(cv.dc, &tm));
  EXPECT_EQ(tm.tmHeight, 12);
  EXPECT_EQ(tm.tmAscent, 9);
  EXPECT_EQ(tm.tmDescent, 3);
  EXPECT_EQ(tm.tmInternalLeading, 0);
  EXPECT_EQ(tm.tmAveCharWidth, 5);
  SIZE sz;
  GetTextExtentPoint32A(cv.dc, "abc d", 5, &sz);
  EXPECT_EQ(sz.cx, 25);
  EXPECT_EQ(sz.cy, 12);
  // a surrogate pair is one character
  GetTextExtentPoint32W(cv.dc, u"a\U0001F600b", 4, &sz);
  EXPECT_EQ(sz.cx, 15);
  SetTextCharacterExtra(cv.dc, 2);
  GetTextExtentPoint32A(cv.dc, "abc", 3, &sz);
  EXPECT_EQ(sz.cx, 21);
  ABC abc;
  GetCharABCWidthsW(cv.dc, 'x', 'x', &abc);
  EXPECT_EQ(abc.abcA, 0);
  EXPECT_EQ(abc.abcB, 5u);
  char face[40];
  GetTextFaceA(cv.dc, sizeof face, face);
  EXPECT_STREQ(face, "CB Test Fixed");
}

TEST(GdiText, TextOutPlacesBoxesByAlignment) {
  struct Case {
    UINT align;
    const char* ink;
  } cases[] = {
      {TA_LEFT | TA_TOP, "(10,5,30,14)"},      // 2 boxes of 10 x ascent 9
      {TA_RIGHT | TA_TOP, "(-10,5,10,14)"},
      {TA_CENTER | TA_TOP, "(0,5,20,14)"},
      {TA_LEFT | TA_BASELINE, "(10,-4,30,5)"},
      {TA_LEFT | TA_BOTTOM, "(10,-7,30,2)"},
  };
  for (const Case& c : cases) {
    Canvas cv(60, 30);
    SetViewportOrgEx(cv.dc, 20, 10, nullptr);  // logical (0,0) at device (20,10)
    WithFont f(cv.dc, TestFont(12, 10));
    SetBkMode(cv.dc, TRANSPARENT);
    SetTextAlign(cv.dc, c.align);
    TextOutA(cv.dc, 10, 5, "ab", 2);
    RECT ink = cv.Ink();
    ink.left -= 20, ink.right -= 20, ink.top -= 10, ink.bottom -= 10;
    EXPECT_EQ(S(ink), c.ink) << c.align;
    EXPECT_EQ(cv.Count(kBlack), 2 * 10 * 9) << c.align;
  }
}

TEST(GdiText, OpaqueBackgroundClippingAndUpdateCP) {
  Canvas cv(40, 20);
  WithFont f(cv.dc, TestFont(8, 4));
  SetBkColor(cv.dc, kRed);
  // the opaque mode fills the cell box: blank glyphs and the descent show the background
  TextOutA(cv.dc, 0, 0, "a b", 3);
  EXPECT_EQ(S(cv.Ink()), "(0,0,12,8)");
  EXPECT_EQ(cv.At(5, 1), kRed);   // the blank
  EXPECT_EQ(cv.At(1, 7), kRed);   // below the baseline
  EXPECT_EQ(cv.At(1, 1), kBlack);
  // ETO_CLIPPED keeps the glyphs inside the rectangle; ETO_OPAQUE fills it
  cv.Clear(kWhite);
  SetBkMode(cv.dc, TRANSPARENT);
  RECT r{2, 0, 6, 20};
  ExtTextOutA(cv.dc, 0, 10, ETO_CLIPPED | ETO_OPAQUE, &r, "xx", 2, nullptr);
  EXPECT_EQ(S(cv.Ink()), "(2,0,6,20)");
  EXPECT_EQ(cv.Count(kBlack), 4 * 6);
  // lpDx spaces the characters
  cv.Clear(kWhite);
  INT dx[2] = {10, 10};
  ExtTextOutA(cv.dc, 0, 0, 0, nullptr, "xx", 2, dx);
  EXPECT_EQ(cv.At(3, 0), kBlack);
  EXPECT_EQ(cv.At(5, 0), kWhite);
  EXPECT_EQ(cv.At(10, 0), kBlack);
  // TA_UPDATECP draws at the current position and moves it
  cv.Clear(kWhite);
  SetTextAlign(cv.dc, TA_UPDATECP);
  MoveToEx(cv.dc, 3, 0, nullptr);
  TextOutA(cv.dc, 100, 100, "x", 1);
  TextOutA(cv.dc, 100, 100, "x", 1);
  POINT cur;
  GetCurrentPositionEx(cv.dc, &cur);
  EXPECT_EQ(cur.x, 11);
  EXPECT_EQ(S(cv.Ink()), "(3,0,11,6)");
}

TEST(GdiText, EscapementRotatesTheBaseline) {
  Canvas cv(40, 40);
  LOGFONTA lf{};
  lf.lfHeight = 8;
  lf.lfWidth = 4;
  lf.lfEscapement = 900;  // reads upwards
  std::strcpy(lf.lfFaceName, "CB Test Fixed");
  WithFont f(cv.dc, CreateFontIndirectA(&lf));
  SetBkMode(cv.dc, TRANSPARENT);
  TextOutA(cv.dc, 10, 30, "abc", 3);
  // the cell's top edge lies on the left: the boxes span x 10..16 (ascent 6), y 18..30
  EXPECT_EQ(S(cv.Ink()), "(10,18,16,30)");
}

TEST(GdiText, DrawTextLayout) {
  Canvas cv(100, 60);
  WithFont f(cv.dc, TestFont(10, 5));
  struct Case {
    const char* text;
    UINT flags;
    RECT rect;
    const char* calc;
    int height;
  } cases[] = {
      {"hello", DT_SINGLELINE, {0, 0, 100, 60}, "(0,0,25,10)", 10},
      {"one\r\ntwo words", 0, {0, 0, 100, 60}, "(0,0,45,20)", 20},
      {"aaa bbb ccc", DT_WORDBREAK, {0, 0, 36, 60}, "(0,0,35,20)", 20},   // "aaa bbb" fits 35
      {"aaaaaaaaaa b", DT_WORDBREAK, {0, 0, 20, 60}, "(0,0,50,20)", 20},  // a long word stays whole
      {"&File", DT_SINGLELINE, {0, 0, 100, 60}, "(0,0,20,10)", 10},
      {"&File", DT_SINGLELINE | DT_NOPREFIX, {0, 0, 100, 60}, "(0,0,25,10)", 10},
      {"a&&b", DT_SINGLELINE, {0, 0, 100, 60}, "(0,0,15,10)", 10},
      {"abcdefghij", DT_SINGLELINE | DT_END_ELLIPSIS, {0, 0, 30, 60}, "(0,0,30,10)", 10},  // "abc..."
      {"a\tb", DT_SINGLELINE | DT_EXPANDTABS, {0, 0, 100, 60}, "(0,0,45,10)", 10},           // tab to 40
      // "C:\Pro...\readme.txt": the last part stays whole
      {"C:\\Program Files\\App\\readme.txt", DT_SINGLELINE | DT_PATH_ELLIPSIS, {0, 0, 100, 60}, "(0,0,100,10)", 10},
      {"C:\\Program Files\\App\\readme.txt", DT_SINGLELINE | DT_PATH_ELLIPSIS, {0, 0, 40, 60}, "(0,0,70,10)", 10},
  };
  for (const Case& c : cases) {
    RECT r = c.rect;
    EXPECT_EQ(DrawTextA(cv.dc, c.text, -1, &r, c.flags | DT_CALCRECT), c.height) << c.text;
    EXPECT_EQ(S(r), c.calc) << c.text;
  }
  EXPECT_EQ(cv.Count(kWhite), 100 * 60);  // measuring draws nothing
}

TEST(GdiText, DrawTextAlignsAndUnderlinesTheHotKey) {
  Canvas cv(60, 30);
  WithFont f(cv.dc, TestFont(10, 5));
  SetBkMode(cv.dc, TRANSPARENT);
  RECT r{0, 0, 60, 30};
  int h = DrawTextA(cv.dc, "ab", 2, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  EXPECT_EQ(h, 20);  // from the top of the rectangle to the bottom of the text
  // 10 wide at x 25, cell 10 high at y 10, boxes over the ascent (8)
  EXPECT_EQ(S(cv.Ink()), "(25,10,35,18)");
  cv.Clear(kWhite);
  r = RECT{0, 0, 60, 30};
  DrawTextA(cv.dc, "a&b", 3, &r, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
  EXPECT_EQ(S(cv.Ink()), "(50,20,60,30)");
  // the underline of "b" one pixel under the baseline (28), in the descent of its cell
  EXPECT_EQ(cv.At(57, 28), kWhite);
  EXPECT_EQ(cv.At(55, 29), kBlack);
  EXPECT_EQ(cv.At(59, 29), kBlack);
  EXPECT_EQ(cv.At(54, 29), kWhite);  // not under "a"
  // clipped to the rectangle unless DT_NOCLIP
  cv.Clear(kWhite);
  r = RECT{0, 0, 7, 30};
  DrawTextA(cv.dc, "abc", 3, &r, DT_SINGLELINE);
  EXPECT_EQ(S(cv.Ink()), "(0,0,7,8)");
  DrawTextA(cv.dc, "abc", 3, &r, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_EQ(S(cv.Ink()), "(0,0,15,8)");
}

TEST(GdiText, EllipsesShortenDifferently) {
  // blanks are the only gaps of the box face: "C:\Pro...\readme.txt" has none, "C:\Program Files..." one
  Canvas cv(100, 10);
  WithFont f(cv.dc, TestFont(10, 5));
  SetBkMode(cv.dc, TRANSPARENT);
  const char* path = "C:\\Program Files\\App\\readme.txt";
  RECT r{0, 0, 100, 10};
  DrawTextA(cv.dc, path, -1, &r, DT_SINGLELINE | DT_PATH_ELLIPSIS);
  EXPECT_EQ(cv.Count(kBlack, 0, 0, 100, 1), 100);
  cv.Clear(kWhite);
  DrawTextA(cv.dc, path, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_EQ(cv.Count(kBlack, 0, 0, 100, 1), 95);
  EXPECT_EQ(cv.At(52, 0), kWhite);  // the blank, tenth character
}

TEST(GdiText, DrawTextUnderAQuarterTurnReadsUpwards) {
  // the layout rectangle (0,0)-(30,10) mapped onto the screen rectangle (5,0)-(15,30), bottom to top
  Canvas cv(20, 40);
  WithFont f(cv.dc, TestFont(10, 5));
  SetBkMode(cv.dc, TRANSPARENT);
  SetGraphicsMode(cv.dc, GM_ADVANCED);
  const int L = 5, T = 0, B = 30;
  XFORM x{0, -1, 1, 0, float(L - T), float(L + B)};
  ASSERT_TRUE(SetWorldTransform(cv.dc, &x));
  RECT r{0, 0, 30, 10};
  DrawTextA(cv.dc, "abc", 3, &r, DT_SINGLELINE);
  // 15 long along the baseline, 8 (the ascent) across, starting at the bottom
  EXPECT_EQ(S(cv.Ink()), "(5,20,13,35)");
}

TEST(GdiText, DejaVuFacesHaveSensibleMetricsAndInk) {
  if (!HaveDejaVu()) GTEST_SKIP() << "DejaVu fonts not installed";
  EXPECT_NE(ResolveFontFile("Tahoma", FW_BOLD, false).find("DejaVuSans-Bold.ttf"), std::string::npos);
  EXPECT_NE(ResolveFontFile("Courier New", FW_NORMAL, true).find("DejaVuSansMono-Oblique.ttf"), std::string::npos);
  EXPECT_NE(ResolveFontFile("Times New Roman", FW_NORMAL, false).find("DejaVuSerif.ttf"), std::string::npos);
  EXPECT_EQ(ResolveFontFile("CB Test Fixed", FW_NORMAL, false), "");
  Canvas cv(120, 40);
  HFONT cellFont = CreateFontA(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HFONT charFont = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  TEXTMETRICW cell, chr;
  HGDIOBJ old = SelectObject(cv.dc, cellFont);
  GetTextMetricsW(cv.dc, &cell);
  SelectObject(cv.dc, charFont);
  GetTextMetricsW(cv.dc, &chr);
  // positive heights are cell heights, negative ones character heights
  EXPECT_NEAR(cell.tmHeight, 20, 1);
  EXPECT_EQ(chr.tmHeight - chr.tmInternalLeading, 20);
  EXPECT_GT(chr.tmHeight, cell.tmHeight);
  EXPECT_TRUE(chr.tmPitchAndFamily & TMPF_TRUETYPE);
  SIZE wide, narrow;
  GetTextExtentPoint32A(cv.dc, "WWW", 3, &wide);
  GetTextExtentPoint32A(cv.dc, "iii", 3, &narrow);
  EXPECT_GT(wide.cx, narrow.cx);
  SetBkMode(cv.dc, TRANSPARENT);
  TextOutA(cv.dc, 2, 2, "Hg", 2);
  RECT ink = cv.Ink();
  EXPECT_GE(ink.left, 2);
  EXPECT_LE(ink.right, 2 + wide.cx);
  EXPECT_GT(ink.bottom, 2 + chr.tmAscent);  // the g descends
  SelectObject(cv.dc, old);
  DeleteObject(cellFont);
  DeleteObject(charFont);
}

TEST(GdiText, TextStaysUprightOnAYUpPage) {
  if (!HaveDejaVu()) GTEST_SKIP() << "DejaVu fonts not installed";
  Canvas plain(60, 40), flipped(60, 40), doubled(120, 80);
  for (Canvas* cv : {&plain, &flipped, &doubled}) {
    HFONT f = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0, "Arial");
    SelectObject(cv->dc, f);
    SetBkMode(cv->dc, TRANSPARENT);
  }
  TextOutA(plain.dc, 10, 10, "Tg", 2);
  // y up, the origin at the bottom: logical (10, 30) is device (10, 10)
  SetMapMode(flipped.dc, MM_ANISOTROPIC);
  SetWindowExtEx(flipped.dc, 1, 1, nullptr);
  SetViewportExtEx(flipped.dc, 1, -1, nullptr);
  SetViewportOrgEx(flipped.dc, 0, 40, nullptr);
  TextOutA(flipped.dc, 10, 30, "Tg", 2);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(plain.At(x, y), flipped.At(x, y)) << x << "," << y;
  // a page scaled twice draws the glyphs twice as large
  SetMapMode(doubled.dc, MM_ANISOTROPIC);
  SetWindowExtEx(doubled.dc, 1, 1, nullptr);
  SetViewportExtEx(doubled.dc, 2, 2, nullptr);
  TextOutA(doubled.dc, 5, 5, "Tg", 2);
  RECT a = plain.Ink(), b = doubled.Ink();
  EXPECT_NEAR(b.bottom - b.top, 2 * (a.bottom - a.top), 2);
  EXPECT_NEAR(b.right - b.left, 2 * (a.right - a.left), 3);
  for (Canvas* cv : {&plain, &flipped, &doubled}) DeleteObject(SelectObject(cv->dc, GetStockObject(SYSTEM_FONT)));
}

TEST(GdiText, NonAntialiasedQualityGivesHardEdges) {
  if (!HaveDejaVu()) GTEST_SKIP() << "DejaVu fonts not installed";
  for (BYTE quality : {NONANTIALIASED_QUALITY, ANTIALIASED_QUALITY}) {
    Canvas cv(80, 30);
    HFONT f = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, quality, 0, "Tahoma");
    HGDIOBJ old = SelectObject(cv.dc, f);
    SetBkMode(cv.dc, TRANSPARENT);
    TextOutA(cv.dc, 2, 2, "Sample", 6);
    std::set<COLORREF> colours;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 80; ++x) colours.insert(cv.At(x, y));
    if (quality == NONANTIALIASED_QUALITY)
      EXPECT_EQ(colours.size(), 2u);
    else
      EXPECT_GT(colours.size(), 2u);
    SelectObject(cv.dc, old);
    DeleteObject(f);
  }
}

}  // namespace

namespace {

TEST(GdiText, HugeGlyphsAreFilledFromTheirOutlineWhereTheyShow) {
  if (!HaveDejaVu()) GTEST_SKIP() << "DejaVu fonts not installed";
  Canvas cv(200, 200);
  WithFont font(cv.dc, CreateFontA(-3000, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0, "Arial"));
  ABC abc{};
  ASSERT_TRUE(GetCharABCWidthsW(cv.dc, 'I', 'I', &abc));
  ASSERT_GT(abc.abcB, 200u);  // the stem is wider than the canvas
  SetBkMode(cv.dc, TRANSPARENT);
  SetTextAlign(cv.dc, TA_BASELINE);
  // the stem's left edge at x = 50, the baseline at y = 150
  ASSERT_TRUE(TextOutA(cv.dc, 50 - abc.abcA, 150, "I", 1));
  for (int x : {52, 120, 199}) EXPECT_EQ(cv.At(x, 100), kBlack) << x;
  for (int x : {0, 47}) EXPECT_EQ(cv.At(x, 100), kWhite) << x;
  EXPECT_EQ(cv.At(120, 153), kWhite);  // below the baseline
  // a glyph far off the canvas draws nothing
  Canvas off(200, 200);
  WithFont big(off.dc, CreateFontA(-3000, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
  SetBkMode(off.dc, TRANSPARENT);
  ASSERT_TRUE(TextOutA(off.dc, 100000000, 100000000, "Far away", 8));
  RECT ink = off.Ink();
  EXPECT_TRUE(IsRectEmpty(&ink));
  // a page scaled 10,000 times: the stem of a 100-unit "I" is a million pixels high and covers the canvas
  Canvas scaled(200, 200);
  WithFont small(scaled.dc, CreateFontA(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0, "Arial"));
  ASSERT_TRUE(GetCharABCWidthsW(scaled.dc, 'I', 'I', &abc));
  SetMapMode(scaled.dc, MM_ANISOTROPIC);
  SetWindowExtEx(scaled.dc, 1, 1, nullptr);
  SetViewportExtEx(scaled.dc, 10000, 10000, nullptr);
  SetBkMode(scaled.dc, TRANSPARENT);
  SetTextAlign(scaled.dc, TA_BASELINE);
  ASSERT_TRUE(TextOutA(scaled.dc, -abc.abcA - 1, 20, "I", 1));
  for (POINT p : {POINT{0, 0}, POINT{199, 0}, POINT{0, 199}, POINT{199, 199}}) EXPECT_EQ(scaled.At(p.x, p.y), kBlack);
}

}  // namespace
