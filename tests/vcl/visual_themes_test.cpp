// The theme services' own visual style: button parts by state, part sizes, texts and the parent's
// background under a control.
#include <gtest/gtest.h>

#include <memory>

#include "vcl/forms.h"
#include "vcl/themes.h"

using namespace vcl;

namespace {

// Draws themed buttons and texts into small bitmaps and compares single pixels, read back through
// the canvas handle, with the exact colours expected of the style. Part numbers, sizes and content
// rectangles are compared as plain values. The tests reach the theme object through
// ThemeServices() and do not free it, so a part size set on it stays in force for later queries
// until it is set again.
win::COLORREF Pixel(TBitmap& b, int x, int y) { return win::GetPixel(b.Canvas()->Handle(), x, y); }

TEST(VisualThemes, ButtonValuesMapToPartsAndStates) {
  TThemeServices* t = ThemeServices();
  // The rows take the ends of the state runs: check boxes have four states each for unchecked,
  // checked and mixed, so mixed disabled is 3 * 4 = 12, and a checked disabled radio button is 2 *
  // 4 = 8.
  struct Case {
    TThemedButton value;
    int part, state;
  } cases[] = {{tbPushButtonNormal, BP_PUSHBUTTON, 1},         {tbPushButtonDefaulted, BP_PUSHBUTTON, 5},
               {tbRadioButtonUncheckedNormal, BP_RADIOBUTTON, 1}, {tbRadioButtonCheckedDisabled, BP_RADIOBUTTON, 8},
               {tbCheckBoxUncheckedNormal, BP_CHECKBOX, 1},     {tbCheckBoxMixedDisabled, BP_CHECKBOX, 12},
               {tbGroupBoxNormal, BP_GROUPBOX, 1},              {tbGroupBoxDisabled, BP_GROUPBOX, 2}};
  for (const Case& c : cases) {
    TThemedElementDetails d = t->GetElementDetails(c.value);
    EXPECT_EQ(d.Element, teButton);
    EXPECT_EQ(d.Part, c.part) << int(c.value);
    EXPECT_EQ(d.State, c.state) << int(c.value);
  }
}

TEST(VisualThemes, CheckBoxStatesDrawTheirMarks) {
  TThemeServices* t = ThemeServices();
  // Fills the bitmap with fuchsia before drawing, so a pixel the style leaves alone shows a colour
  // that no check here expects.
  auto draw = [&](TThemedButton v, TBitmap& b) {
    b.SetSize(13, 13);
    b.Canvas()->Brush()->SetColor(clFuchsia);
    b.Canvas()->FillRect(Rect(0, 0, 13, 13));
    t->DrawElement(b.Canvas()->Handle(), t->GetElementDetails(v), Rect(0, 0, 13, 13));
  };
  TBitmap unchecked, checked, mixed, hot;
  draw(tbCheckBoxUncheckedNormal, unchecked);
  draw(tbCheckBoxCheckedNormal, checked);
  draw(tbCheckBoxMixedNormal, mixed);
  draw(tbCheckBoxUncheckedHot, hot);
  EXPECT_EQ(Pixel(unchecked, 0, 0), win::RGB(112, 112, 112));  // the frame
  EXPECT_EQ(Pixel(hot, 0, 0), win::RGB(60, 127, 177));
  // The same point is read from the unchecked box as well: the dark value there would mean it came
  // from the box and not from the tick.
  EXPECT_EQ(Pixel(checked, 5, 8), win::RGB(33, 33, 33));  // the tick's corner
  EXPECT_NE(Pixel(unchecked, 5, 8), win::RGB(33, 33, 33));
  // The box's pixels run from 0 to 12, so (6, 6) is its centre.
  EXPECT_EQ(Pixel(mixed, 6, 6), win::RGB(62, 102, 158));
}

TEST(VisualThemes, PushButtonCornersShowWhatIsUnder) {
  TThemeServices* t = ThemeServices();
  TBitmap b;
  b.SetSize(40, 20);
  b.Canvas()->Brush()->SetColor(clFuchsia);
  b.Canvas()->FillRect(Rect(0, 0, 40, 20));
  t->DrawElement(b.Canvas()->Handle(), t->GetElementDetails(tbPushButtonHot), Rect(0, 0, 40, 20));
  // clFuchsia reads back as (255, 0, 255), so the corner still holds the fill from before the
  // draw, while the next pixel along the top already has the hot frame. HasTransparentParts has to
  // agree with that corner.
  EXPECT_EQ(Pixel(b, 0, 0), win::RGB(255, 0, 255));
  EXPECT_EQ(Pixel(b, 1, 0), win::RGB(60, 127, 177));
  EXPECT_TRUE(t->HasTransparentParts(t->GetElementDetails(tbPushButtonHot)));
}

TEST(VisualThemes, PartSizesAreTheStylesUnlessSet) {
  TThemeServices* t = ThemeServices();
  win::SIZE s{};
  TRect r(0, 0, 50, 20);
  // The 50 x 20 rectangle has no effect on a check box, whose size comes from the style; the push
  // button further down takes the rectangle's size instead.
  ASSERT_TRUE(t->GetPartSize(nullptr, t->GetElementDetails(tbCheckBoxCheckedHot), &r, TS_DRAW, s));
  EXPECT_EQ(s.cx, 13);
  EXPECT_EQ(s.cy, 13);
  // The size is set for the part, without a state, and the query for the checked hot state has to
  // return it.
  t->SetPartSize(teButton, BP_CHECKBOX, {16, 15});
  t->GetPartSize(nullptr, t->GetElementDetails(tbCheckBoxCheckedHot), &r, TS_DRAW, s);
  EXPECT_EQ(s.cx, 16);
  EXPECT_EQ(s.cy, 15);
  t->SetPartSize(teButton, BP_CHECKBOX, {0, 0});
  t->GetPartSize(nullptr, t->GetElementDetails(tbPushButtonNormal), &r, TS_DRAW, s);
  EXPECT_EQ(s.cx, 50);
  EXPECT_EQ(s.cy, 20);
  TRect c = t->ContentRect(nullptr, t->GetElementDetails(tbPushButtonNormal), r);
  // The content lies 3 pixels inside the button: left is 0 + 3, bottom is 20 - 3 = 17.
  EXPECT_EQ(c.left, 3);
  EXPECT_EQ(c.bottom, 17);
}

TEST(VisualThemes, TextsTakeThePartsColourAndGreyWhenAsked) {
  TThemeServices* t = ThemeServices();
  TBitmap b;
  b.SetSize(60, 20);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(Rect(0, 0, 60, 20));
  win::HDC dc = b.Canvas()->Handle();
  TRect e;
  ASSERT_TRUE(t->GetTextExtent(dc, t->GetElementDetails(tbGroupBoxNormal), "Wg", win::DT_SINGLELINE, nullptr, e));
  EXPECT_GT(e.Width(), 0);
  EXPECT_GT(e.Height(), 0);
  // Counts pixels of exactly this colour, so blended edge pixels are left out. The bitmap is
  // captured by reference, and a later call sees what has been drawn since.
  auto count = [&](win::COLORREF c) {
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 60; ++x) n += Pixel(b, x, y) == c;
    return n;
  };
  t->DrawText(dc, t->GetElementDetails(tbGroupBoxNormal), "WWW", Rect(0, 0, 60, 20), win::DT_SINGLELINE, 0);
  EXPECT_GT(count(win::RGB(0, 70, 153)), 0);
  // Wipes the first text, whose blue pixels would otherwise make the zero count below fail.
  b.Canvas()->FillRect(Rect(0, 0, 60, 20));
  t->DrawText(dc, t->GetElementDetails(tbGroupBoxNormal), "WWW", Rect(0, 0, 60, 20), win::DT_SINGLELINE, DTT_GRAYED);
  EXPECT_EQ(count(win::RGB(0, 70, 153)), 0);
  EXPECT_GT(count(win::RGB(131, 131, 131)), 0);
}

TEST(VisualThemes, ParentBackgroundIsWhatTheParentPaints) {
  std::unique_ptr<TForm> f(CreateFormNew<TForm>(nullptr));
  f->SetBounds(10, 10, 200, 100);
  f->SetColor(TColor(win::RGB(10, 200, 30)));
  // The form owns the control and frees it, so the raw pointer is not deleted here.
  auto* child = new TCustomControl(f.get());
  child->SetParent(f.get());
  child->SetBounds(20, 20, 30, 30);
  f->Show();
  TBitmap b;
  // The bitmap is as large as the child, so its (5, 5) is a point inside the child, where the
  // form's colour has to appear.
  b.SetSize(30, 30);
  ThemeServices()->DrawParentBackground(child->Handle(), b.Canvas()->Handle(), nullptr, false);
  EXPECT_EQ(Pixel(b, 5, 5), win::RGB(10, 200, 30));
  f->Hide();
}

}  // namespace
