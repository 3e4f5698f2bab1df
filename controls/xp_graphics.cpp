/*
 * Draws stretched skins, colour-keyed and alpha bitmaps, two-colour gradients and aligned or
 * rotated text on GDI device contexts. Gradient calls go through two procedure pointers, which
 * hold pixel-by-pixel versions until a static object finds GradientFill in msimg32, and get them
 * back when it is destroyed. Text is first measured, then placed by the code's own arithmetic and
 * drawn, either here or by the smooth text routines when XPTF_SMOOTH is set.
 */
#include "xp_graphics.h"

#include <algorithm>
#include <cmath>

#include "win/gdi_user.h"
#include "win/kernel32.h"
#include "common_graphics.h"
#include "smooth_text.h"
#include "xp_str_utils.h"

using namespace win;
using vcl::ColorToRGB;

namespace ctl {

namespace {

using GradientFillFn = BOOL (*)(HDC, TRIVERTEX*, ULONG, LPVOID, ULONG, ULONG);

// Keeps the library loaded for as long as gGradientFill points into it; the two are set and
// cleared together by InitGradientFill and DoneGradientFill.
HMODULE gMsimg32 = nullptr;
GradientFillFn gGradientFill = nullptr;

// Per-pixel alpha, premultiplied source, constant alpha 255 (the value 0x01FF0000).
constexpr BLENDFUNCTION kBlend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

// Without alpha the pixels replace the destination as they are; with it the source must be
// premultiplied, as kBlend demands.
void Copy(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, bool alpha) {
  if (alpha)
    AlphaBlit(dst, x, y, w, h, src, sx, sy);
  else
    BitBlt(dst, x, y, w, h, src, sx, sy, SRCCOPY);
}

void Stretch(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, bool alpha) {
  // a band with no room left is skipped (a negative size would mirror it)
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  if (alpha)
    AlphaStretchBlit(dst, x, y, w, h, src, sx, sy, sw, sh);
  else
    StretchBlt(dst, x, y, w, h, src, sx, sy, sw, sh, SRCCOPY);
}

// A COLORREF has red in its lowest byte, so k = 0, 1, 2 picks red, green, blue: for RGB(10, 20,
// 30), k = 1 gives 20.
BYTE Channel(COLORREF c, int k) { return BYTE(c >> (8 * k)); }

// The cast drops the high bits, so 256 would become 0; callers whose sums can leave 0..255 clamp
// first.
COLORREF Make(const int ch[3]) { return RGB(BYTE(ch[0]), BYTE(ch[1]), BYTE(ch[2])); }

// A monochrome mask of the source area: 1 where the source has the key colour.
struct KeyMask {
  // Relies on GDI's colour to monochrome rule: pixels equal to the source DC's background colour
  // become 1 and others 0. That is why the key is set as the background of src for the length of
  // the blit, then put back.
  KeyMask(HDC src, int sx, int sy, int sw, int sh, int w, int h, COLORREF key, bool stretch) {
    bitmap = CreateBitmap(w, h, 1, 1, nullptr);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
    COLORREF oldBk = SetBkColor(src, key);
    if (stretch)
      StretchBlt(dc, 0, 0, w, h, src, sx, sy, sw, sh, SRCCOPY);
    else
      BitBlt(dc, 0, 0, w, h, src, sx, sy, SRCCOPY);
    SetBkColor(src, oldBk);
  }
  ~KeyMask() {
    // The bitmap has to be selected out first, since GDI does not delete one that is still in a
    // DC.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  HBITMAP bitmap;
  HDC dc;
  HGDIOBJ old;
};

}  // namespace

// Draws a skin cell at any size: corners keep their size, edges stretch along one axis and the
// middle along both. S is the cell within the bitmap, while inner is measured from the cell's own
// corner. A 15 x 16 cell with inner {4, 4, 11, 12} has margins of 4 all round and a 7 x 8 middle;
// on a 40 x 20 target that middle covers 32 x 12. The bitmap must not be selected into another DC
// at the time.
void NineSliceBlit(const RECT& D, const RECT& inner, const RECT& S, HDC dc, HBITMAP bitmap, bool alpha) {
  int cw = S.right - S.left, ch = S.bottom - S.top;
  int L = inner.left, T = inner.top, R = cw - inner.right, B = ch - inner.bottom;
  int IW = inner.right - inner.left, IH = inner.bottom - inner.top;
  int DW = D.right - D.left, DH = D.bottom - D.top;
  SetStretchBltMode(dc, HALFTONE);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bitmap);
  // top-left, left edge, bottom-left
  Copy(dc, D.left, D.top, L, T, mem, S.left, S.top, alpha);
  Stretch(dc, D.left, D.top + T, L, DH - T - B, mem, S.left, S.top + T, L, IH, alpha);
  Copy(dc, D.left, D.bottom - B, L, B, mem, S.left, S.top + inner.bottom, alpha);
  // top edge, middle, bottom edge
  Stretch(dc, D.left + L, D.top, DW - L - R, T, mem, S.left + L, S.top, IW, T, alpha);
  Stretch(dc, D.left + L, D.top + T, DW - L - R, DH - T - B, mem, S.left + L, S.top + T, IW, IH, alpha);
  Stretch(dc, D.left + L, D.bottom - B, DW - L - R, B, mem, S.left + L, S.top + inner.bottom, IW, B, alpha);
  // top-right, right edge, bottom-right
  Copy(dc, D.right - R, D.top, R, T, mem, S.right - R, S.top, alpha);
  Stretch(dc, D.right - R, D.top + T, R, DH - T - B, mem, S.left + inner.right, S.top + T, R, IH, alpha);
  Copy(dc, D.right - R, D.bottom - B, R, B, mem, S.left + inner.right, S.top + inner.bottom, alpha);
  SelectObject(mem, old);
  DeleteDC(mem);
}

// The source needs 32 bits per pixel with colours already multiplied by their alpha, or edges come
// out too bright.
void AlphaBlit(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy) {
  AlphaBlend(dst, x, y, width, height, src, sx, sy, width, height, kBlend);
}

void AlphaStretchBlit(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh) {
  AlphaBlend(dst, x, y, width, height, src, sx, sy, sw, sh, kBlend);
}

void TransparentBlit(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, TColor key) {
  if (width <= 0 || height <= 0) return;
  // The key goes through ColorToRGB first, so a system colour is compared by its actual value.
  KeyMask mask(src, sx, sy, width, height, width, height, ColorToRGB(key), false);
  // the source where the mask is 0, the destination where it is 1
  MaskBlt(dst, x, y, width, height, src, sx, sy, mask.bitmap, 0, 0, 0xCCAA0029);
}

// Keeps the destination under key pixels by XOR, AND, XOR. With destination 0x0F and source 0x33
// the first step gives 0x3C; where the mask is white the last step turns it back to 0x0F, and
// where it is black the AND leaves 0, so the last step gives 0x33. Both stretches need the same
// arguments, or they would not cancel.
void TransparentStretchBlit(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                            TColor key) {
  if (width <= 0 || height <= 0) return;
  KeyMask mask(src, sx, sy, sw, sh, width, height, ColorToRGB(key), true);
  // A monochrome source takes its colours from the destination DC: 1 becomes the background colour
  // and 0 the text colour. White keeps and black clears in the AND below.
  COLORREF oldBk = SetBkColor(dst, RGB(255, 255, 255)), oldText = SetTextColor(dst, RGB(0, 0, 0));
  StretchBlt(dst, x, y, width, height, src, sx, sy, sw, sh, SRCINVERT);
  BitBlt(dst, x, y, width, height, mask.dc, 0, 0, SRCAND);
  StretchBlt(dst, x, y, width, height, src, sx, sy, sw, sh, SRCINVERT);
  SetBkColor(dst, oldBk);
  SetTextColor(dst, oldText);
}

// ---- gradients ---------------------------------------------------------------------------------------

TGradientFillRectProc GradientFillRectProc = SoftGradientFillRect;
// Both pointers start with the soft versions, so a gradient drawn before gStartup is built still
// works.
TGradientFill4Proc GradientFill4Proc = SoftGradientFill4;

void GradientFillRect(vcl::TCanvas* Canvas, const RECT& r, TColor start, TColor end, bool horizontal) {
  GradientFillRectProc(Canvas->Handle(), r, start, end, horizontal);
}

void GradientFillRect(HDC dc, const RECT& r, TColor start, TColor end, bool horizontal) {
  GradientFillRectProc(dc, r, start, end, horizontal);
}

// Computes one row or column pixel by pixel and spreads it with blits, which is far cheaper than
// setting each pixel. Both end colours are reached exactly: a channel from 0 to 100 over 5 pixels
// gives 0, 25, 50, 75, 100. An empty rectangle draws nothing.
void SoftGradientFillRect(HDC dc, const RECT& r, TColor start, TColor end, bool horizontal) {
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  COLORREF c0 = ColorToRGB(start), c1 = ColorToRGB(end);
  int len = horizontal ? w : h;
  int n = len - 1;
  for (int i = 0; i < len; ++i) {
    int ch[3];
    for (int k = 0; k < 3; ++k) {
      int a = Channel(c0, k), b = Channel(c1, k);
      // a one-pixel run is the start colour
      ch[k] = n == 0 ? a : int(std::nearbyint(a + double(i) * (b - a) / n));
    }
    if (horizontal)
      SetPixel(dc, r.left + i, r.top, Make(ch));
    else
      SetPixel(dc, r.left, r.top + i, Make(ch));
  }
  // the first row (or column) copied to the rest
  if (horizontal)
    for (int y = 1; y < h; ++y) BitBlt(dc, r.left, r.top + y, w, 1, dc, r.left, r.top, SRCCOPY);
  else
    for (int x = 1; x < w; ++x) BitBlt(dc, r.left + x, r.top, 1, h, dc, r.left, r.top, SRCCOPY);
}

// The four numbers are the share of c2 at each corner, 0 for pure c1 and 1 for pure c2. Each row
// blends the left and right edge shares, then goes across between them. On 3 x 3 pixels with tl 0,
// tr and bl 0.5 and br 1, the middle row runs from 0.25 to 0.75 and its centre gets 0.5.
void SoftGradientFill4(HDC dc, const RECT& r, TColor c1, TColor c2, float tl, float tr, float bl, float br) {
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  COLORREF a = ColorToRGB(c1), b = ColorToRGB(c2);
  for (int row = 0; row < h; ++row) {
    // A single row takes the bottom corners' shares; the test also avoids a division by zero.
    double v = h == 1 ? 1.0 : double(row) / (h - 1);
    double left = tl + (bl - tl) * v, right = tr + (br - tr) * v;
    for (int col = 0; col < w; ++col) {
      double u = left + (right - left) * col / (w == 1 ? 1 : w - 1);
      int ch[3];
      for (int k = 0; k < 3; ++k)
        ch[k] = std::clamp(int(std::nearbyint(Channel(a, k) + (Channel(b, k) - Channel(a, k)) * u)), 0, 255);
      SetPixel(dc, r.left + col, r.top + row, Make(ch));
    }
  }
}

namespace {

// TRIVERTEX channels have 16 bits, so the 8-bit value goes in the high byte: 0x80 becomes 0x8000.
TRIVERTEX Vertex(LONG x, LONG y, COLORREF c) {
  TRIVERTEX v;
  v.x = x;
  v.y = y;
  v.Red = COLOR16(GetRValue(c) << 8);
  v.Green = COLOR16(GetGValue(c) << 8);
  v.Blue = COLOR16(GetBValue(c) << 8);
  v.Alpha = 0;
  return v;
}

// Here f is the share of b. Clamping keeps a share outside 0..1 from wrapping round in Make.
COLORREF Mix(COLORREF a, COLORREF b, float f) {
  int ch[3];
  for (int k = 0; k < 3; ++k) ch[k] = std::clamp(int(std::nearbyint((1 - f) * Channel(a, k) + f * Channel(b, k))), 0, 255);
  return Make(ch);
}

}  // namespace

void MsimgGradientFillRect(HDC dc, const RECT& r, TColor start, TColor end, bool horizontal) {
  if (!gGradientFill) return;
  TRIVERTEX v[2] = {Vertex(r.left, r.top, ColorToRGB(start)), Vertex(r.right, r.bottom, ColorToRGB(end))};
  // The numbers are indices into v: the upper-left and the lower-right corner.
  GRADIENT_RECT g{0, 1};
  gGradientFill(dc, v, 2, &g, 1, horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

// Splits the rectangle along the diagonal from top right to bottom left, so the result differs
// slightly from the soft version. With tl 1 and the other shares 0, the centre lies on that
// diagonal and gets 0, where SoftGradientFill4 gives 0.25.
void MsimgGradientFill4(HDC dc, const RECT& r, TColor c1, TColor c2, float tl, float tr, float bl, float br) {
  if (!gGradientFill) return;
  COLORREF a = ColorToRGB(c1), b = ColorToRGB(c2);
  TRIVERTEX v[4] = {Vertex(r.left, r.top, Mix(a, b, tl)), Vertex(r.right, r.top, Mix(a, b, tr)),
                    Vertex(r.left, r.bottom, Mix(a, b, bl)), Vertex(r.right, r.bottom, Mix(a, b, br))};
  GRADIENT_TRIANGLE first{0, 1, 2}, second{3, 1, 2};
  gGradientFill(dc, v, 4, &first, 1, GRADIENT_FILL_TRIANGLE);
  gGradientFill(dc, v, 4, &second, 1, GRADIENT_FILL_TRIANGLE);
}

// May be called again: the library is loaded only if no handle is held, so the single FreeLibrary
// in DoneGradientFill balances it. If the library or its export is not found, the soft versions
// stay.
void InitGradientFill() {
  GradientFillRectProc = SoftGradientFillRect;
  GradientFill4Proc = SoftGradientFill4;
  if (!gMsimg32) gMsimg32 = LoadLibraryA("msimg32.dll");
  if (gMsimg32) gGradientFill = reinterpret_cast<GradientFillFn>(GetProcAddress(gMsimg32, "GradientFill"));
  if (gGradientFill) {
    GradientFillRectProc = MsimgGradientFillRect;
    GradientFill4Proc = MsimgGradientFill4;
  }
}

void DoneGradientFill() {
  if (gMsimg32) FreeLibrary(gMsimg32);
  gMsimg32 = nullptr;
  gGradientFill = nullptr;
  // Without this a gradient drawn late in shutdown would find gGradientFill null and draw nothing.
  GradientFillRectProc = SoftGradientFillRect;
  GradientFill4Proc = SoftGradientFill4;
}

namespace {
struct Startup {
  Startup() { InitGradientFill(); }
  ~Startup() { DoneGradientFill(); }
} gStartup;
}  // namespace

// ---- text ----

namespace {

// Ellipsis runs from 0 to 3: none, path, end, word; other values count as none. Vertical alignment
// has no flag here because XPDrawTextDC moves the text block itself.
win::UINT DrawTextFlags(int Ellipsis, uint8_t Flags) {
  win::UINT f = (Flags & XPTF_WORDWRAP) ? win::DT_WORDBREAK : win::DT_SINGLELINE;
  static const win::UINT ellipsis[4] = {0, win::DT_PATH_ELLIPSIS, win::DT_END_ELLIPSIS, win::DT_WORD_ELLIPSIS};
  if (Ellipsis >= 0 && Ellipsis <= 3) f |= ellipsis[Ellipsis];
  if (Flags & XPTF_NOPREFIX) f |= win::DT_NOPREFIX;
  return f;
}

// The order is left, right, centre, unlike VAlign, where 1 is the middle and 2 the bottom.
const win::UINT kHAlign[3] = {win::DT_LEFT, win::DT_RIGHT, win::DT_CENTER};

}  // namespace

// A null Font means the canvas's own, and clDefault means the colour of whichever font is used, so
// the colour is settled only after the font.
void XPDrawText(vcl::TCanvas* Canvas, const win::RECT& R, const std::u16string& Text, int Ellipsis, uint8_t Flags,
                int VAlign, int HAlign, TColor Color, vcl::TFont* Font) {
  vcl::TFont* font = Font ? Font : Canvas->Font();
  if (Color == vcl::clDefault) Color = font->Color();
  if (Flags & XPTF_SMOOTH)
    SmoothDrawTextEx(Canvas, R, Text, Ellipsis, Flags, VAlign, HAlign, Color, Font);
  else
    XPDrawTextDC(Canvas->Handle(), R, Text, Ellipsis, Flags, VAlign, HAlign, Color, font);
}

void XPDrawTextDC(win::HDC DC, const win::RECT& R, const std::u16string& Text, int Ellipsis, uint8_t Flags,
                  int VAlign, int HAlign, TColor Color, vcl::TFont* Font) {
  if (Text.empty()) return;
  int saved = win::SaveDC(DC);
  win::HRGN clip = nullptr;
  // Undoes everything on leaving the function. The world transform must be identity before GDI
  // accepts the return to compatible mode, and this happens before the clipping ends and the DC is
  // restored. The region is held by reference because BeginClipRect is called after this object is
  // built.
  struct Restore {
    win::HDC dc;
    int saved;
    win::HRGN& clip;
    bool rotated = false;
    ~Restore() {
      if (rotated) {
        win::ModifyWorldTransform(dc, nullptr, win::MWT_IDENTITY);
        win::SetGraphicsMode(dc, win::GM_COMPATIBLE);
      }
      EndClipRect(dc, clip);
      win::RestoreDC(dc, saved);
    }
  } restore{DC, saved, clip};
  if (Font) win::SelectObject(DC, Font->Handle());
  win::RECT c = R;
  // One pixel of room on each side for the shifted highlight of disabled text and for the focus
  // frame, which both reach outside the text.
  win::InflateRect(&c, 1, 1);
  BeginClipRect(DC, c, clip, false);
  const bool rotated = Flags & XPTF_ROTATED;
  win::RECT layout = R;
  // Rotated text is laid out as if upright, in a rectangle with width and height exchanged: {10,
  // 20, 30, 120} becomes {10, 20, 110, 40}, and the transform below turns it back onto R.
  if (rotated) layout = {R.left, R.top, R.left + (R.bottom - R.top), R.top + (R.right - R.left)};
  win::SetBkMode(DC, win::TRANSPARENT);
  const win::UINT flags = DrawTextFlags(Ellipsis, Flags);
  win::RECT calc = layout;
  // Only measures: calc receives the size of the text and nothing is drawn. It runs before the
  // transform is set, so the size is the upright one.
  win::DrawTextW(DC, Text.c_str(), int(Text.size()), &calc, flags | win::DT_CALCRECT);
  const int tw = calc.right - calc.left, th = calc.bottom - calc.top;
  if (rotated) {
    restore.rotated = true;
    win::SetGraphicsMode(DC, win::GM_ADVANCED);
    const float L = float(R.left), T = float(R.top), Rr = float(R.right), B = float(R.bottom);
    // In the example above, text running upwards maps x' = y - 10 and y' = 130 - x, so the
    // layout's corner (10, 20) lands on (10, 120), the bottom left of R. With XPTF_TOPDOWN the
    // same corner lands on (30, 20), the top right.
    win::XFORM x = (Flags & XPTF_TOPDOWN) ? win::XFORM{0, 1, -1, 0, T + Rr, T - L} : win::XFORM{0, -1, 1, 0, L - T, L + B};
    win::SetWorldTransform(DC, &x);
  }
  win::RECT text{layout.left, layout.top, layout.left + tw, layout.top + th};
  const int lw = layout.right - layout.left, lh = layout.bottom - layout.top;
  // With a layout 100 wide and text 40 wide, right moves it by 60 and centre by 30. Text larger
  // than the layout gets a negative offset and is cut by the clip region.
  if (HAlign == 1) win::OffsetRect(&text, lw - tw, 0);
  if (HAlign == 2) win::OffsetRect(&text, (lw - tw) / 2, 0);
  if (VAlign == 1) win::OffsetRect(&text, 0, (lh - th) / 2);
  if (VAlign == 2) win::OffsetRect(&text, 0, lh - th);
  // The block is already in place; the flag is still needed to align the lines of wrapped text
  // with each other inside it.
  const win::UINT draw = flags | kHAlign[HAlign >= 0 && HAlign <= 2 ? HAlign : 0];
  // Disabled text ignores Color: a highlight copy one pixel right and down goes first, so the
  // shadow-coloured text lies on top.
  if (Flags & XPTF_DISABLED) {
    win::RECT moved = text;
    win::OffsetRect(&moved, 1, 1);
    win::SetTextColor(DC, vcl::ColorToRGB(vcl::clBtnHighlight));
    win::DrawTextW(DC, Text.c_str(), int(Text.size()), &moved, draw);
    win::SetTextColor(DC, vcl::ColorToRGB(vcl::clBtnShadow));
  } else {
    win::SetTextColor(DC, vcl::ColorToRGB(Color));
  }
  win::DrawTextW(DC, Text.c_str(), int(Text.size()), &text, draw);
  if (Flags & XPTF_FOCUS) {
    win::RECT focus;
    // Limits the frame to the layout, so overlong text does not push it out of view.
    win::IntersectRect(&focus, &text, &layout);
    win::InflateRect(&focus, 1, 1);
    win::SetTextColor(DC, vcl::ColorToRGB(vcl::clWindowFrame));
    win::SetBkColor(DC, vcl::ColorToRGB(vcl::clBtnFace));
    win::DrawFocusRect(DC, &focus);
  }
}

void XPMeasureText(vcl::TCanvas* Canvas, const win::RECT& R, const std::u16string& Text, win::SIZE& Size, int Ellipsis,
                   uint8_t Flags, vcl::TFont* Font) {
  // The font is assigned to the canvas and stays there after the call.
  if (Font) Canvas->SetFont(Font);
  if (Flags & XPTF_SMOOTH) {
    std::u16string t = (Flags & XPTF_NOPREFIX) ? Text : StripHotkeyW(Text);
    // The text is measured upright; the rotation is accounted for once, by the exchange at the
    // end.
    uint8_t f = uint8_t(Flags & ~(XPTF_ROTATED | XPTF_TOPDOWN));
    Size.cx = SmoothTextWidth(Canvas, t, R, f);
    Size.cy = SmoothTextHeight(Canvas, t, R, f);
  } else {
    win::RECT calc = R;
    win::HDC dc = Canvas->Handle();
    // The font is selected explicitly so that the measure uses it whatever the DC holds, and the
    // former one is put back.
    win::HGDIOBJ old = win::SelectObject(dc, Canvas->Font()->Handle());
    win::DrawTextW(dc, Text.c_str(), int(Text.size()), &calc, DrawTextFlags(Ellipsis, Flags) | win::DT_CALCRECT);
    win::SelectObject(dc, old);
    Size.cx = calc.right - calc.left;
    Size.cy = calc.bottom - calc.top;
  }
  // Upright text of 80 x 14 takes up 14 x 80 once rotated, in either direction.
  if (Flags & XPTF_ROTATED) std::swap(Size.cx, Size.cy);
}

}  // namespace ctl
