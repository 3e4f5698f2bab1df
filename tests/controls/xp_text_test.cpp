// Caption text: the smooth renderer with the fixed-metrics test font, ellipses, hot keys, rotation,
// the glyph cache, and the system path.
#include <gtest/gtest.h>

#include "smooth_text.h"
#include "test_dib.h"
#include "xp_graphics.h"

using namespace ctl;
using ctltest::Dib;
using win::COLORREF;
using win::RGB;

namespace {

// The test face: a visible character is a box of advance x ascent; cell |height|, descent cell/4,
// advance cell/2, underline one row under the baseline.
struct TextFixture : ::testing::Test {
  void SetUp() override {
    ClearSmoothCache();
    font.SetName("CB Test Fixed");
    font.SetHeight(-16);
    font.SetColor(vcl::clBlack);
    canvas.SetHandle(dib.dc);
    canvas.SetFont(&font);
    dib.Fill(0xFFFFFF);
  }
  void TearDown() override {
    canvas.SetHandle(nullptr);
    ClearSmoothCache();
  }
  // Rows y0..y1 and columns x0..x1 (inclusive) all have the colour.
  bool Block(int x0, int y0, int x1, int y1, COLORREF c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (dib.At(x, y) != c) return false;
    return true;
  }
  Dib dib{120, 60};
  vcl::TCanvas canvas;
  vcl::TFont font;
};

TEST_F(TextFixture, BoxGlyphCoverage) {
  TSmoothGlyph g;
  RenderSmoothGlyph(&font, u'A', g);
  ASSERT_EQ(g.Width, 8);
  ASSERT_EQ(g.Height, 16);
  EXPECT_EQ(g.Advance, 8);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(g.Mask[size_t(y * 8 + x)], y < 12 ? 0 : 255) << x << "," << y;
  // height 10 is 8 points: the set's copy is 11 pixels high, and the font grows by its size
  // (8 x 16 = 128 pt, 171 px, ascent 129, advance 85), so the right column and the baseline row
  // are partly covered
  vcl::TFont small;
  small.SetName("CB Test Fixed");
  small.SetHeight(-10);
  RenderSmoothGlyph(&small, u'A', g);
  ASSERT_EQ(g.Width, 6);
  ASSERT_EQ(g.Height, 11);
  EXPECT_EQ(g.Advance, 6);
  EXPECT_EQ(g.Mask[0], 0);
  EXPECT_EQ(g.Mask[5], 175);           // 5 of 16 columns inked
  EXPECT_EQ(g.Mask[8 * 6 + 0], 239);   // 1 of 16 rows
  EXPECT_EQ(g.Mask[8 * 6 + 5], 250);   // 5 of 256
  EXPECT_EQ(g.Mask[9 * 6 + 0], 255);
  EXPECT_EQ(g.Mask[10 * 6 + 5], 255);
  EXPECT_EQ(SmoothSupersampleFactor(50), 16);
  EXPECT_EQ(SmoothSupersampleFactor(51), 8);
  EXPECT_EQ(SmoothSupersampleFactor(100), 8);
  EXPECT_EQ(SmoothSupersampleFactor(101), 4);
}

TEST_F(TextFixture, SmoothTextBlendsInTheColour) {
  XPDrawText(&canvas, win::RECT{0, 0, 120, 60}, u"AB", 0, XPTF_SMOOTH, 0, 0, vcl::clDefault, &font);
  EXPECT_TRUE(Block(0, 0, 15, 11, 0x000000));
  EXPECT_TRUE(Block(0, 12, 20, 20, 0xFFFFFF));
  EXPECT_EQ(dib.At(16, 0), 0xFFFFFFu);
  // partial coverage over white: (255 x 175 + 255 x 80) >> 8 = 254 for red, (255 x 175) >> 8 = 174 for the others
  vcl::TFont small;
  small.Assign(&font);
  small.SetHeight(-10);
  small.SetColor(0x0000FF);
  dib.Fill(0xFFFFFF);
  XPDrawText(&canvas, win::RECT{0, 0, 120, 60}, u"A", 0, XPTF_SMOOTH, 0, 0, vcl::clDefault, &small);
  EXPECT_EQ(dib.At(0, 0), 0x0000FFu);
  EXPECT_EQ(dib.At(5, 0), RGB(254, 174, 174));
}

TEST_F(TextFixture, HotKeyIsUnderlinedUnlessNoPrefix) {
  XPDrawText(&canvas, win::RECT{0, 0, 120, 60}, u"&Open", 0, XPTF_SMOOTH, 0, 0, vcl::clBlack, &font);
  for (int x = 0; x < 8; ++x) EXPECT_NE(dib.At(x, 12), 0xFFFFFFu) << x;  // under the 'O', to its right edge
  EXPECT_TRUE(Block(8, 12, 31, 15, 0xFFFFFF));   // nothing under "pen"
  EXPECT_TRUE(Block(32, 0, 40, 11, 0xFFFFFF));   // four characters
  vcl::TFont u;
  u.Assign(&font);
  u.SetStyle(vcl::TFontStyles{vcl::fsUnderline});
  EXPECT_NE(FindSmoothSymbolSet(&u), 0);         // a cache entry of its own
  EXPECT_NE(FindSmoothSymbolSet(&u), FindSmoothSymbolSet(&font));
  dib.Fill(0xFFFFFF);
  XPDrawText(&canvas, win::RECT{0, 0, 120, 60}, u"&Open", 0, XPTF_SMOOTH | XPTF_NOPREFIX, 0, 0, vcl::clBlack, &font);
  EXPECT_TRUE(Block(0, 0, 39, 11, 0x000000));    // five characters, '&' included
  EXPECT_TRUE(Block(0, 12, 39, 15, 0xFFFFFF));
  win::SIZE size;
  XPMeasureText(&canvas, win::RECT{0, 0, 120, 60}, u"&Open", size, 0, XPTF_SMOOTH, &font);
  EXPECT_EQ(size.cx, 32);
  EXPECT_EQ(size.cy, 16);
  XPMeasureText(&canvas, win::RECT{0, 0, 120, 60}, u"&Open", size, 0, XPTF_SMOOTH | XPTF_ROTATED, &font);
  EXPECT_EQ(size.cx, 16);
  EXPECT_EQ(size.cy, 32);
}

TEST_F(TextFixture, EllipsisModes) {
  struct Case {
    const char16_t* text;
    int mode, width;
    const char16_t* out;
  } cases[] = {
      {u"C:\\Program Files\\App\\readme.txt", 1, 160, u"C:\\Pro...\\readme.txt"},
      {u"C:\\Program Files\\App\\readme.txt", 1, 80, u"...\\readme.txt"},  // shortest form, still too wide
      {u"abcdefghijklmnop", 1, 80, u"abcdefg..."},                         // no "\": as mode 2
      {u"abcdefghijklmnop", 2, 80, u"abcdefg..."},
      {u"abcdefghijklmnop", 3, 80, u"abcdefg..."},
      {u"abcdefghijklmnop", 2, 8, u"a..."},
      {u"abcdefghijklmnop", 0, 8, u"abcdefghijklmnop"},  // mode 0 never shortens (and ends)
      {u"abc", 2, 80, u"abc"},
  };
  for (const Case& c : cases) {
    int w = 0;
    EXPECT_EQ(SmoothEllipsisText(&canvas, c.text, win::RECT{0, 0, c.width, 20}, c.mode, 0, w), c.out)
        << c.mode << " " << c.width;
    EXPECT_EQ(w, 8 * int(std::u16string(c.out).size()));
  }
  // drawn: mode 0 in a narrow rectangle draws and clips
  XPDrawText(&canvas, win::RECT{0, 0, 8, 20}, u"abcdefghijklmnop", 0, XPTF_SMOOTH, 0, 0, vcl::clBlack, &font);
  EXPECT_EQ(dib.At(4, 4), 0u);
  EXPECT_EQ(dib.At(30, 4), 0xFFFFFFu);
}

TEST_F(TextFixture, WrappedLinesKeepLongWordsWhole) {
  std::u16string text = u"aa bbbbbbbbbb cc\r\nd";
  std::vector<std::u16string> lines;
  std::vector<bool> hard;
  while (!text.empty()) {
    std::u16string line;
    bool h;
    FitSmoothLines(&canvas, win::RECT{0, 0, 40, 100}, text, line, h);
    lines.push_back(line);
    hard.push_back(h);
  }
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"aa ", u"bbbbbbbbbb", u" cc", u"d"}));
  EXPECT_EQ(hard, (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(SmoothTextHeight(&canvas, u"aa bbbbbbbbbb cc\r\nd", win::RECT{0, 0, 40, 100}, XPTF_WORDWRAP), 64);
  EXPECT_EQ(SmoothTabTextWidth(&canvas, u"ab\r\nabcd\r\nc"), 32);
  size_t pos = 0;
  std::vector<std::u16string> words;
  std::u16string src = u"a_1,\r\nxy";
  for (std::u16string w; !(w = SplitSmoothWords(src, pos)).empty();) words.push_back(w);
  EXPECT_EQ(words, (std::vector<std::u16string>{u"a_1", u",", u"\r\n", u"xy"}));
  // right-aligned lines inside the block (as wide as "aaa " with its blank), one "X" height apart
  XPDrawText(&canvas, win::RECT{0, 0, 40, 60}, u"aaa bb", 0, XPTF_SMOOTH | XPTF_WORDWRAP, 0, 1, vcl::clBlack, &font);
  EXPECT_TRUE(Block(16, 0, 39, 11, 0));
  EXPECT_TRUE(Block(0, 0, 15, 15, 0xFFFFFF));
  EXPECT_TRUE(Block(24, 16, 39, 27, 0));
  EXPECT_TRUE(Block(0, 16, 23, 31, 0xFFFFFF));
}

TEST_F(TextFixture, RotatedSmoothAndSystemTextSitTheSameWay) {
  for (uint8_t smooth : {uint8_t(0), XPTF_SMOOTH}) {
    dib.Fill(0xFFFFFF);
    XPDrawText(&canvas, win::RECT{0, 0, 40, 40}, u"A", 0, uint8_t(smooth | XPTF_ROTATED), 0, 0, vcl::clBlack, &font);
    EXPECT_TRUE(Block(0, 32, 11, 39, 0)) << int(smooth);  // bottom to top: at the bottom
    EXPECT_TRUE(Block(12, 32, 20, 39, 0xFFFFFF)) << int(smooth);
    EXPECT_TRUE(Block(0, 0, 39, 31, 0xFFFFFF)) << int(smooth);
    dib.Fill(0xFFFFFF);
    XPDrawText(&canvas, win::RECT{0, 0, 40, 40}, u"A", 0, uint8_t(smooth | XPTF_ROTATED | XPTF_TOPDOWN), 0, 0,
               vcl::clBlack, &font);
    EXPECT_TRUE(Block(28, 0, 39, 7, 0)) << int(smooth);  // top to bottom: at the top, ink to the right
    EXPECT_TRUE(Block(0, 0, 27, 39, 0xFFFFFF)) << int(smooth);
    win::XFORM x;
    win::GetWorldTransform(dib.dc, &x);
    EXPECT_EQ(x.eM11, 1.0f);
    EXPECT_EQ(win::GetGraphicsMode(dib.dc), win::GM_COMPATIBLE);
  }
}

TEST_F(TextFixture, SystemPathAlignsEmbossesAndDrawsFocus) {
  XPDrawText(&canvas, win::RECT{10, 10, 60, 40}, u"AB", 0, 0, 2, 1, vcl::clBlack, &font);  // bottom right
  EXPECT_TRUE(Block(44, 24, 59, 35, 0));
  EXPECT_EQ(dib.At(43, 24), 0xFFFFFFu);
  dib.Fill(0x808000);
  XPDrawText(&canvas, win::RECT{0, 0, 60, 40}, u"A", 0, XPTF_DISABLED, 0, 0, vcl::clBlack, &font);
  EXPECT_EQ(dib.At(0, 0), vcl::ColorToRGB(vcl::clBtnShadow));
  EXPECT_EQ(dib.At(8, 12), vcl::ColorToRGB(vcl::clBtnHighlight));
  for (uint8_t smooth : {uint8_t(0), XPTF_SMOOTH}) {
    dib.Fill(0xFFFFFF);
    XPDrawText(&canvas, win::RECT{10, 10, 60, 40}, u"", 0, uint8_t(smooth | XPTF_FOCUS), 0, 0, vcl::clBlack, &font);
    EXPECT_TRUE(Block(0, 0, 119, 59, 0xFFFFFF)) << "empty text draws nothing";
    XPDrawText(&canvas, win::RECT{10, 10, 60, 40}, u"A", 0, uint8_t(smooth | XPTF_FOCUS), 0, 0, vcl::clBlack, &font);
    EXPECT_NE(dib.At(10, 9), 0xFFFFFFu) << int(smooth);  // the dotted focus rectangle one pixel outside
    EXPECT_NE(dib.At(18, 11), 0xFFFFFFu) << int(smooth);
    EXPECT_EQ(dib.At(19, 11), 0xFFFFFFu) << int(smooth);
    EXPECT_EQ(dib.At(20, 30), 0xFFFFFFu);
  }
}

TEST_F(TextFixture, CacheReplacesSlotsInTurnAndNeverTheOneDrawing) {
  vcl::TFont big;
  big.SetName("CB Test Fixed");
  big.SetHeight(-300);  // 150 x 300 masks
  ASSERT_EQ(AddSmoothSymbolSet(&font), 1);
  ASSERT_EQ(AddSmoothSymbolSet(&big), 2);
  for (char16_t c = u'A'; c < u'A' + 23; ++c) SmoothSymbolSet(2)->Glyph(c);
  ASSERT_GT(SmoothCachedArea(), kSmoothAreaLimit);
  // drawing in slot 1 with a hot key: the underlined font is added, replacing slot 2, not slot 1
  XPDrawText(&canvas, win::RECT{0, 0, 120, 60}, u"&Open", 0, XPTF_SMOOTH, 0, 0, vcl::clBlack, &font);
  EXPECT_EQ(FindSmoothSymbolSet(&font), 1);
  EXPECT_EQ(FindSmoothSymbolSet(&big), 0);
  EXPECT_EQ(SmoothLastReplaced(), 2);
  EXPECT_NE(dib.At(0, 12), 0xFFFFFFu);
  // over the limit again: the next slot after 2 goes, then the turn wraps round to slot 1
  ASSERT_EQ(AddSmoothSymbolSet(&big), 3);
  for (char16_t c = u'A'; c < u'A' + 23; ++c) SmoothSymbolSet(3)->Glyph(c);
  vcl::TFont big2;
  big2.Assign(&big);
  big2.SetHeight(-299);
  EXPECT_EQ(AddSmoothSymbolSet(&big2), 3);
  EXPECT_EQ(SmoothLastReplaced(), 3);
  for (char16_t c = u'A'; c < u'A' + 23; ++c) SmoothSymbolSet(3)->Glyph(c);
  EXPECT_EQ(AddSmoothSymbolSet(&big), 1);
  EXPECT_EQ(SmoothLastReplaced(), 1);
  EXPECT_EQ(FindSmoothSymbolSet(&font), 0);
}

}  // namespace

namespace {

TEST_F(TextFixture, GlyphAndCaptionLayout) {
  const win::RECT client{10, 5, 110, 35};  // 100 x 30
  win::POINT total{-7, -7}, glyph{};
  win::RECT text{};
  // empty caption: the glyph alone, a third of the free space from the edge
  CalcGlyphCaptionLayout(&canvas, client, &font, "", {16, 16}, vcl::blGlyphLeft, -1, -1, total, glyph, text, 0);
  EXPECT_EQ(glyph.x, 10 + 28);
  EXPECT_EQ(glyph.y, 5 + 7);
  EXPECT_EQ(text.right - text.left, 0);
  EXPECT_EQ(total.x, 16);
  // "AB" is 16 wide: margin = spacing = (100 - 32) / 3
  CalcGlyphCaptionLayout(&canvas, client, &font, "AB", {16, 16}, vcl::blGlyphLeft, -1, -1, total, glyph, text, 0);
  EXPECT_EQ(glyph.x, 10 + 22);
  EXPECT_EQ(text.left, 10 + 60);
  EXPECT_EQ(text.top, 5 + 7);
  EXPECT_EQ(text.right, 10 + 76);
  EXPECT_EQ(total.x, 32);
  EXPECT_EQ(total.y, 16);
  // margin given: the text centred in what is left
  CalcGlyphCaptionLayout(&canvas, client, &font, "AB", {16, 16}, vcl::blGlyphRight, 4, -1, total, glyph, text, 0);
  EXPECT_EQ(glyph.x, 10 + 80);
  EXPECT_EQ(text.left, 10 + 80 - 32 - 16);
  // both given: total left alone
  total = {-7, -7};
  CalcGlyphCaptionLayout(&canvas, client, &font, "&AB", {16, 16}, vcl::blGlyphTop, 2, 3, total, glyph, text, 0);
  EXPECT_EQ(total.x, -7);
  EXPECT_EQ(glyph.y, 5 + 2);
  EXPECT_EQ(glyph.x, 10 + 42);
  EXPECT_EQ(text.top, 5 + 2 + 16 + 3);
  EXPECT_EQ(text.left, 10 + 42);  // "AB" measured without the marker
  // no glyph: no spacing
  CalcGlyphCaptionLayout(&canvas, client, &font, "AB", {0, 0}, vcl::blGlyphLeft, 4, 10, total, glyph, text, 0);
  EXPECT_EQ(text.left, 10 + 4);
}

}  // namespace
