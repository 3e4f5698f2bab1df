/*
 * Paints a dialog frame from skin images and supplies the sizes needed to lay it out. One shared
 * painter is created on first request; its constructor loads the images and builds the caption
 * font, whose measured height then determines the caption height. The paint methods keep no state
 * between calls: each takes a rectangle, a DC and the active flag, and the button painters add a
 * state that selects the image cell.
 */
#include "win_xp_form_theme.h"

#include <cstdio>

#include "rt_units.h"
#include "win/gdi_user.h"
#include "win/user32.h"
#include "win/user_nonclient.h"
#include "xp_graphics.h"

namespace ctl {

namespace {
// A function-local static is constructed on first call, so it does not depend on the
// initialisation order of other units.
std::unique_ptr<TFormThemeData>& Shared() {
  static std::unique_ptr<TFormThemeData> p;
  return p;
}
// The second function frees the painter when the unit shuts down. A later SharedFormThemeData call
// would create a new one.
const rt::UnitRegistration unit(rt::UnitOrder::Controls, "WinXPFormTheme", [] {}, [] { Shared().reset(); });
}  // namespace

TFormThemeData* TFormThemeData::SharedFormThemeData() {
  if (!Shared()) Shared() = std::make_unique<TFormThemeData_WinXP>();
  return Shared().get();
}

void AlphaBlendBitmapDC(win::HDC DC, int X, int Y, int Width, int Height, win::HBITMAP Bitmap, int SX, int SY, int SW,
                        int SH) {
  win::HDC mem = win::CreateCompatibleDC(nullptr);
  // A bitmap can be selected into only one DC at a time, so Bitmap must not be selected elsewhere
  // during the call. The old object goes back before DeleteDC, which releases the bitmap again;
  // the caller keeps ownership.
  win::HGDIOBJ old = win::SelectObject(mem, Bitmap);
  AlphaStretchBlit(DC, X, Y, Width, Height, mem, SX, SY, SW, SH);
  win::SelectObject(mem, old);
  win::DeleteDC(mem);
}

TFormThemeData_WinXP::TFormThemeData_WinXP() {
  win::NONCLIENTMETRICSA ncm;
  // 340 is the size of the ANSI structure without its last field, iPaddedBorderWidth. The size
  // argument of the call has to agree with it.
  ncm.cbSize = 340;
  win::SystemParametersInfoA(win::SPI_GETNONCLIENTMETRICS, 340, &ncm, 0);
  // Starts from the user's caption font, so weight and character set are kept and only face and
  // height change.
  win::LOGFONTA lf = ncm.lfCaptionFont;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Trebuchet MS");
  // A negative height asks for a character height of 13 pixels without internal leading. The full
  // line height is therefore measured below from the created font.
  lf.lfHeight = -13;
  FCaptionFont.SetHandle(win::CreateFontIndirectA(&lf));
  FSystemCaptionHeight = ncm.iCaptionHeight;
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, FCaptionFont.Handle());
  win::TEXTMETRICA tm{};
  win::GetTextMetricsA(dc, &tm);
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  FCaptionTextHeight = tm.tmHeight;
  // With the border of 4 this adds 12 pixels: a text height of 18 gives a caption of 30.
  FCaptionHeight = FCaptionTextHeight + 3 * FBorderWidth;
  FBottom.Load("FRAMEBOTTOM");
  FCaptionButton.Load("CAPTIONBUTTON");
  FCaption.Load("FRAMECAPTION");
  FCloseButton.Load("CLOSEBUTTON");
  FCloseGlyph.Load("CLOSEBUTTONGLYPH");
  FHelpGlyph.Load("HELPBUTTONGLYPH");
  FLeft.Load("FRAMELEFT");
  FMaxGlyph.Load("MAXBUTTONGLYPH");
  FMinGlyph.Load("MINBUTTONGLYPH");
  FRestoreGlyph.Load("RESTOREBUTTONGLYPH");
  FRight.Load("FRAMERIGHT");
}

// Indexes 1 and 2 depend on the font measured in the constructor; an unknown index gives 0.
int TFormThemeData_WinXP::GetFrameMetric(int Index) {
  switch (Index) {
    case 0: return FBorderWidth;
    case 1: return FCaptionHeight;
    case 2: return FCaptionTextHeight;
    case 3: return 2;
    case 4: return 6;
    case 5: return 6;
    case 6: return 3;
    case 7: return 16;
    case 8: return 8;
    case 9: return 4;
    case 10: return 2;
  }
  return 0;
}

void TFormThemeData_WinXP::PaintCaption(const win::RECT& R, win::HDC DC, bool Active) {
  // Cell 0 is the active look and cell 1 the inactive one, here and in the three edge painters.
  FCaption.DrawCell(DC, R, Active ? 0 : 1, 29, win::RECT{27, 9, 31, 13}, false);
}

void TFormThemeData_WinXP::PaintLeft(const win::RECT& R, win::HDC DC, bool Active) {
  FLeft.DrawCell(DC, R, Active ? 0 : 1, 31, win::RECT{1, 0, 4, 31}, false);
}

void TFormThemeData_WinXP::PaintRight(const win::RECT& R, win::HDC DC, bool Active) {
  FRight.DrawCell(DC, R, Active ? 0 : 1, 31, win::RECT{1, 0, 4, 31}, false);
}

void TFormThemeData_WinXP::PaintBottom(const win::RECT& R, win::HDC DC, bool Active) {
  FBottom.DrawCell(DC, R, Active ? 0 : 1, 5, win::RECT{4, 1, 45, 4}, false);
}

void TFormThemeData_WinXP::PaintButton(const TAlphaImage& Frame, const TAlphaImage& Glyph, const win::RECT& R,
                                       win::HDC DC, int State, bool Active) {
  // Cells 0 to 3 are the states of an active window, 4 to 7 those of an inactive one. Hot (1) in
  // an inactive window is cell 5, so its glyph starts at row 65 of the glyph image.
  const int cell = Active ? State : 4 + State;
  Frame.DrawCell(DC, R, cell, 21, win::RECT{4, 4, 17, 17}, true);
  // The glyph is inset by 4 pixels on each side, so a 21 x 21 button shows the 13 x 13 glyph
  // unscaled.
  AlphaBlendBitmapDC(DC, R.left + 4, R.top + 4, R.right - R.left - 8, R.bottom - R.top - 8, Glyph.Handle(), 0, cell * 13,
                     13, 13);
}

void TFormThemeData_WinXP::PaintCloseButton(const win::RECT& R, win::HDC DC, int State, bool Active) {
  PaintButton(FCloseButton, FCloseGlyph, R, DC, State, Active);
}
void TFormThemeData_WinXP::PaintHelpButton(const win::RECT& R, win::HDC DC, int State, bool Active) {
  PaintButton(FCaptionButton, FHelpGlyph, R, DC, State, Active);
}
void TFormThemeData_WinXP::PaintMaxButton(const win::RECT& R, win::HDC DC, int State, bool Active) {
  PaintButton(FCaptionButton, FMaxGlyph, R, DC, State, Active);
}
void TFormThemeData_WinXP::PaintMinButton(const win::RECT& R, win::HDC DC, int State, bool Active) {
  PaintButton(FCaptionButton, FMinGlyph, R, DC, State, Active);
}
void TFormThemeData_WinXP::PaintRestoreButton(const win::RECT& R, win::HDC DC, int State, bool Active) {
  PaintButton(FCaptionButton, FRestoreGlyph, R, DC, State, Active);
}

void TFormThemeData_WinXP::PaintCaptionText(const win::RECT& R, win::HDC DC, const std::string& Text) {
  win::HGDIOBJ old = win::SelectObject(DC, FCaptionFont.Handle());
  int mode = win::SetBkMode(DC, win::TRANSPARENT);
  const win::UINT flags = win::DT_SINGLELINE | win::DT_NOPREFIX | win::DT_END_ELLIPSIS;
  // The dark copy, one pixel down and right, must be drawn first so the white text covers it. Both
  // rectangles have the same width, so a long text gets its ellipsis at the same place.
  // DT_NOPREFIX shows "&" as it is.
  win::RECT shadow = R;
  win::OffsetRect(&shadow, 1, 1);
  win::COLORREF oldColor = win::SetTextColor(DC, 0x83180A);
  win::DrawTextA(DC, Text.c_str(), int(Text.size()), &shadow, flags);
  win::SetTextColor(DC, 0xFFFFFF);
  win::RECT r = R;
  win::DrawTextA(DC, Text.c_str(), int(Text.size()), &r, flags);
  win::SetTextColor(DC, oldColor);
  win::SetBkMode(DC, mode);
  win::SelectObject(DC, old);
}

void TFormThemeData_WinXP::PaintIcon(const win::RECT& R, win::HDC DC, win::HICON Icon, bool) {
  // the icon at the rectangle's size (as an image list of that size would draw it)
  if (Icon) win::DrawIconEx(DC, R.left, R.top, Icon, R.right - R.left, R.bottom - R.top, 0, nullptr, win::DI_NORMAL);
}

// The caller owns the returned region.
win::HRGN TFormThemeData_WinXP::CreateRegion(int Width, int Height) {
  win::HRGN rgn = win::CreateRectRgn(0, 0, Width, Height);
  // rounded top corners: 5, 3, 2, 1, 1 pixels off rows 0 to 4, on both sides
  const int cut[5] = {5, 3, 2, 1, 1};
  // For a width of 100, row 0 loses x 0 to 4 and 95 to 99, and row 4 only x 0 and 99. The one-row
  // regions are temporary and deleted on each pass.
  for (int y = 0; y < 5; ++y) {
    win::HRGN l = win::CreateRectRgn(0, y, cut[y], y + 1), r = win::CreateRectRgn(Width - cut[y], y, Width, y + 1);
    win::CombineRgn(rgn, rgn, l, win::RGN_DIFF);
    win::CombineRgn(rgn, rgn, r, win::RGN_DIFF);
    win::DeleteObject(l);
    win::DeleteObject(r);
  }
  return rgn;
}

}  // namespace ctl
