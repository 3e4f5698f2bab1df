// Look mode, scheme colours, colour arithmetic, themed edit colours and the parent background.
#include <gtest/gtest.h>

#include <memory>

#include "test_dib.h"
#include "vcl/forms.h"
#include "win/user_settings.h"
#include "xp_colors.h"
#include "xp_control_utils.h"
#include "xp_utils.h"

using namespace ctl;
using ctltest::Dib;
using ctltest::LookScope;

namespace {

// Themes win over everything else: rows with themes on give xlmThemed whatever the Luna flag and
// version. With themes off, Luna is honoured only up to version 5.0; from 5.1 on, or with the flag
// off, the result is xlmClassic.
TEST(LookMode, TruthTable) {
  LookScope restore(0);
  struct Case {
    bool themes, luna;
    win::DWORD vmaj, vmin;
    TXPLookMode mode;
  } cases[] = {
      {true, true, 5, 0, xlmThemed},   {true, false, 5, 1, xlmThemed},   {true, true, 6, 0, xlmThemed},
      {false, true, 5, 1, xlmClassic}, {false, true, 6, 0, xlmClassic},  {false, true, 5, 0, xlmLuna},
      {false, true, 4, 0, xlmLuna},    {false, false, 5, 0, xlmClassic}, {false, false, 5, 1, xlmClassic},
  };
  for (const Case& c : cases) {
    vcl::ThemeServices()->SetThemesEnabled(c.themes);
    UseLunaLook = c.luna;
    win::settings::SetVersion(c.vmaj, c.vmin, 1);
    EXPECT_EQ(GetXPLookMode(), c.mode) << c.themes << c.luna << c.vmaj << "." << c.vmin;
    // The minor number counts only when the major one is 5, so 6.0 passes with minor 0 while 5.0
    // does not.
    EXPECT_EQ(IsWindowsXPOrLater(), c.vmaj > 5 || (c.vmaj == 5 && c.vmin > 0));
  }
}

TEST(LookMode, SchemeColoursPerMode) {
  int before = win::GetSystemMetrics(win::SM_CXHSCROLL);
  // 21 differs from the fixed 17 expected in look 1, so the two size checks can tell a constant
  // from the system metric.
  win::settings::SetSystemMetric(win::SM_CXHSCROLL, 21);
  {
    LookScope luna(1);
    // Colours are held as 0xBBGGRR: 0xC56A31 below is red 0x31, green 0x6A, blue 0xC5.
    EXPECT_EQ(XPColorWindow, 0xFFFFFFu);
    EXPECT_EQ(XPColorFace, 0xDEEBEFu);
    EXPECT_EQ(XPColorSelection, 0xC56A31u);
    EXPECT_EQ(XPColorSelectionText, 0xFFFFFFu);
    EXPECT_EQ(XPColorBorder, 0xBFC3C4u);
    EXPECT_EQ(XPColorDisabled, 0xEDF1F1u);
    EXPECT_EQ(XPColorGrayText, 0x92A1A1u);
    EXPECT_EQ(XPScrollBarSize, 17);
  }
  // Looks 0 and 2 share one scheme, and it holds the system colour identifiers themselves, not the
  // RGB values they resolve to.
  for (int look : {0, 2}) {
    LookScope scope(look);
    EXPECT_EQ(XPColorWindow, vcl::clWindow) << look;
    EXPECT_EQ(XPColorFace, vcl::clBtnFace);
    EXPECT_EQ(XPColorSelection, vcl::clHighlight);
    EXPECT_EQ(XPColorSelectionText, vcl::clHighlightText);
    EXPECT_EQ(XPColorBorder, vcl::clBtnShadow);
    EXPECT_EQ(XPColorDisabled, vcl::clBtnHighlight);
    EXPECT_EQ(XPColorGrayText, vcl::clGrayText);
    EXPECT_EQ(XPScrollBarSize, 21);
  }
  win::settings::SetSystemMetric(win::SM_CXHSCROLL, before);
}

TEST(LookMode, ThemedEditColoursOnlyInModeTwo) {
  LookScope scope(2);
  vcl::TThemeServices* t = vcl::ThemeServices();
  // State 4 is given only a fill and state 6 only a text colour, so every other lookup has no
  // theme colour to return.
  t->SetThemeColor(t->GetElementDetails(vcl::teEdit, 1, 4), TMT_FILLCOLOR, 0x112233);
  t->SetThemeColor(t->GetElementDetails(vcl::teEdit, 1, 6), TMT_TEXTCOLOR, 0x445566);
  struct Case {
    bool enabled, readOnly;
    int state;
    TColor fill, text;
  } cases[] = {{false, false, 4, 0x112233, 1}, {false, true, 4, 0x112233, 1}, {true, false, 1, 2, 1},
               {true, true, 6, 2, 0x445566}};
  for (const Case& c : cases) {
    t->ClearCalls();
    // These start values show through where the theme has no colour. An enabled read-only edit
    // asks for state 6, keeps fill 2 and gets text 0x445566; a disabled one asks for state 4 even
    // when read-only.
    TColor fill = 2, text = 1;
    GetThemedEditColors(c.enabled, c.readOnly, fill, text);
    EXPECT_EQ(fill, c.fill);
    EXPECT_EQ(text, c.text);
    ASSERT_EQ(t->Calls().size(), 2u);
    EXPECT_EQ(t->Calls()[0], "GetThemeColor 1 1 " + std::to_string(c.state) + " 3802");
    EXPECT_EQ(t->Calls()[1], "GetThemeColor 1 1 " + std::to_string(c.state) + " 3803");
  }
  // The fill for state 4 is still registered here, so an unchanged 2 and an empty call list show
  // that the theme isn't consulted outside mode 2.
  LookScope::Set(0);
  t->ClearCalls();
  TColor fill = 2, text = 1;
  GetThemedEditColors(false, false, fill, text);
  EXPECT_EQ(fill, 2u);
  EXPECT_TRUE(t->Calls().empty());
  t->ClearThemeColors();
}

TEST(Colors, HslOfGreysAndColours) {
  uint8_t h = 99, s = 99, l = 99;
  RGBToHSL(0x808080, h, s, l);
  EXPECT_EQ(h, 0);  // defined for greys
  EXPECT_EQ(s, 0);
  EXPECT_EQ(l, 128);
  // With saturation 0 the hue of 77 has no effect, and each byte is the lightness, 200 = 0xC8.
  EXPECT_EQ(HSLToRGB(77, 0, 200), 0xC8C8C8u);
  RGBToHSL(0x0000FF, h, s, l);  // pure red
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 255);
  EXPECT_EQ(l, 128);
  RGBToHSL(0xFF0000, h, s, l);  // pure blue: 4/6 of the circle
  EXPECT_EQ(h, 170);
  // Lightness 128 of 255 is slightly above one half, so the smallest channel comes out as 1
  // instead of 0, and pure red doesn't survive the round trip exactly.
  EXPECT_EQ(HSLToRGB(0, 255, 128), 0x0101FFu);
  // Hue, saturation and lightness are each rounded to a byte, hence the tolerance of 3 per
  // channel.
  for (TColor c : {TColor(0x3C8AE1), TColor(0xC56A31), TColor(0x10F020)}) {
    RGBToHSL(c, h, s, l);
    TColor back = HSLToRGB(h, s, l);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(int((back >> shift) & 0xFF), int((c >> shift) & 0xFF), 3) << std::hex << c;
  }
  uint8_t h2, s2, l2;
  RGBToHSL(vcl::clBtnFace, h, s, l);  // system colours are resolved
  RGBToHSL(vcl::ColorToRGB(vcl::clBtnFace), h2, s2, l2);
  EXPECT_EQ(l, l2);
  EXPECT_EQ(h, h2);
}

TEST(Colors, BlendColorsRoundsEachByte) {
  EXPECT_EQ(BlendColors(0x000000, 0xFFFFFF, 0.5), 0x808080u);  // 127.5 rounds to even
  // The factor is the share of the second colour: 0x10 + 0.25 * 0x20 = 0x18, 0x20 stays, and 0x30
  // - 0.25 * 0x20 = 0x28.
  EXPECT_EQ(BlendColors(0x102030, 0x302010, 0.25), 0x182028u);
  EXPECT_EQ(BlendColors(vcl::clBtnFace, 0, 1.0), 0u);
}

TEST(CheckBoxSize, FromTheSystemBitmap) {
  win::POINT p = GetCheckBoxSize();
  EXPECT_EQ(p.x, 13);
  EXPECT_EQ(p.y, 13);
}

TEST(ParentBackground, ParentPaintsUnderTheControl) {
  std::unique_ptr<vcl::TForm> f(vcl::CreateFormNew<vcl::TForm>(nullptr));
  f->SetBounds(0, 0, 100, 80);
  f->SetColor(0x0000FF);
  auto* c = new vcl::TCustomControl(f.get());
  c->SetParent(f.get());
  c->SetBounds(20, 10, 30, 20);
  Dib d(30, 20);
  d.Fill(0x00FF00);
  // The clip is in the control's own coordinates with an exclusive right edge, so column 9 is
  // painted and column 10 keeps the green fill.
  win::RECT clip{0, 0, 10, 20};
  PaintParentBackground(c, d.dc, &clip);
  EXPECT_EQ(d.At(0, 0), 0x0000FFu);
  EXPECT_EQ(d.At(9, 19), 0x0000FFu);
  EXPECT_EQ(d.At(10, 0), 0x00FF00u);  // outside the clip
  // A null clip means the whole control, so its far corner is painted too.
  PaintParentBackground(c, d.dc, nullptr);
  EXPECT_EQ(d.At(29, 19), 0x0000FFu);
  // The parent paints in its own coordinates while the control sits at (20, 10); any shift of the
  // DC's origin has to be undone before returning.
  win::POINT org;
  win::GetWindowOrgEx(d.dc, &org);
  EXPECT_EQ(org.x, 0);
  EXPECT_EQ(org.y, 0);
  // Without a parent there is nothing to paint, and the DC keeps its green. This control has no
  // owner either, so the test deletes it, whereas the form frees the one above.
  auto* lone = new vcl::TCustomControl(nullptr);
  d.Fill(0x00FF00);
  PaintParentBackground(lone, d.dc, nullptr);
  EXPECT_EQ(d.At(5, 5), 0x00FF00u);
  delete lone;
}

}  // namespace
