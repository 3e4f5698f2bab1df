/*
 * Paints a container panel in one of eight kinds and keeps its window shape, client area and
 * colours in step with its properties. A setter stores its value and asks for a repaint, in many
 * cases only if the current kind shows that property. Paint then picks the routine for the kind,
 * AdjustClientRect keeps child controls off the decoration, and UpdateRegion rounds the corners of
 * the money kind. The window must exist before a region can be set, so the shape is renewed on
 * each size message. Readers registered at the end feed the same setters from form descriptions.
 */
#include "xp_panels.h"

#include <algorithm>
#include <cmath>

#include "common_graphics.h"
#include "vcl/themes.h"
#include "win/gdi.h"
#include "win/user32.h"
#include "xp_colors.h"
#include "xp_control_utils.h"
#include "xp_graphics.h"
#include "xp_registry.h"
#include "xp_utils.h"

namespace ctl {

using namespace vcl;

namespace {

bool IsDesigning(const TComponent* c) { return c->ComponentState().Contains(csDesigning); }
bool IsLoading(const TComponent* c) { return c->ComponentState().Contains(csLoading); }

// LineTo leaves out the end point: from (0, 0) to (5, 0) it colours x = 0 to 4, so callers pass
// one past the last pixel. The old pen goes back before the new one is deleted, because GDI must
// not delete an object that is still selected.
void Line(win::HDC dc, win::COLORREF c, int x0, int y0, int x1, int y1) {
  win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, c);
  win::HGDIOBJ old = win::SelectObject(dc, pen);
  win::MoveToEx(dc, x0, y0, nullptr);
  win::LineTo(dc, x1, y1);
  win::SelectObject(dc, old);
  win::DeleteObject(pen);
}

// The null brush keeps the inside untouched, which lets frames be nested. Rectangle excludes right
// and bottom, so a frame of (0, 0, W, H) ends at pixel W - 1, H - 1.
void Outline(win::HDC dc, win::COLORREF c, const TRect& r) {
  win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, c);
  win::HGDIOBJ op = win::SelectObject(dc, pen), ob = win::SelectObject(dc, win::GetStockObject(win::NULL_BRUSH));
  win::Rectangle(dc, r.left, r.top, r.right, r.bottom);
  win::SelectObject(dc, op);
  win::SelectObject(dc, ob);
  win::DeleteObject(pen);
}

// The figure is not closed, so three points give two sides of a frame. The storage of an
// initializer list is contiguous, which is why begin() can be passed as an array.
void Polyline(win::HDC dc, win::COLORREF c, std::initializer_list<win::POINT> pts) {
  win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, c);
  win::HGDIOBJ old = win::SelectObject(dc, pen);
  win::Polyline(dc, pts.begin(), int(pts.size()));
  win::SelectObject(dc, old);
  win::DeleteObject(pen);
}

// Lightness of row (or column) i of n of the wavy shading, limited to 0..255, ties to even.
uint8_t WaveLightness(uint8_t l, int i, int n) {
  // Lightness falls by almost 20 over the whole length with a ripple of up to 3 on top. With l =
  // 200 and n = 10, i = 0 gives 200 - 0 + 2.88, rounded to 203, and i = 5 gives 200 - 10 + 0 =
  // 190. Dividing by 2.0 keeps the half for odd n.
  double v = l - 20.0 * i / n + 3.0 * std::sin(i - n / 2.0);
  // The clamp has to come before the cast, since converting a negative double to uint8_t is
  // undefined: l = 5, i = 9, n = 10 gives about -15, which becomes 0.
  return uint8_t(std::nearbyint(std::clamp(v, 0.0, 255.0)));
}

}  // namespace

TXPCustomExtPanel::TXPCustomExtPanel(TComponent* AOwner) : TXPCustomControl(AOwner), FBitmap(new TBitmap) {
  FWidth = 185;
  FHeight = 41;
  ControlStyle.Include(csAcceptsControls);
  ControlStyle.Exclude(csOpaque);
  SetColor(TColor(0xD8E9EC));
  // Replaces the colour just set with XPColorFace and leaves the flag on, even if the colour
  // change before it has switched the flag off.
  SetUseDefaultColor(true);
  SetParentColor(false);
  SetTabStop(false);
  // SetBitmap and direct edits of the bitmap don't invalidate the panel themselves; this handler
  // does it for both.
  FBitmap->OnChange = [this](TObject*) { Invalidate(); };
}

// FBitmap is freed only after this body has run. Detaching the handler first keeps a late change
// from calling Invalidate on a panel that is being torn down.
TXPCustomExtPanel::~TXPCustomExtPanel() { FBitmap->OnChange = nullptr; }

// The kind decides the window shape, the room left for child controls and the picture, so all
// three are renewed, with the region first.
void TXPCustomExtPanel::SetKind(TXPExtPanelKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  UpdateRegion();
  Realign();
  Invalidate();
}

// AdjustClientRect insets the children by this width, so they must be realigned as well as
// repainted.
void TXPCustomExtPanel::SetBorderWidth(int Value) {
  if (FBorderWidth == Value) return;
  FBorderWidth = Value;
  Realign();
  Invalidate();
}

// The value is stored under any kind but repaints only while a gradient shows; a later switch to a
// gradient kind repaints through SetKind.
void TXPCustomExtPanel::SetBeginColor(TColor Value) {
  if (FBeginColor == Value) return;
  FBeginColor = Value;
  RepaintIf(HasGradientKind());
}
void TXPCustomExtPanel::SetEndColor(TColor Value) {
  if (FEndColor == Value) return;
  FEndColor = Value;
  RepaintIf(HasGradientKind());
}
void TXPCustomExtPanel::SetGradientStyle(TGradientPanelStyle Value) {
  if (FGradientStyle == Value) return;
  FGradientStyle = Value;
  RepaintIf(HasGradientKind());
}
void TXPCustomExtPanel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  RepaintIf(HasBitmapKind());
}
void TXPCustomExtPanel::SetLayout(TTextLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  RepaintIf(HasBitmapKind());
}
void TXPCustomExtPanel::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  RepaintIf(HasBitmapKind());
}
void TXPCustomExtPanel::SetBitmapTransparent(bool Value) {
  if (FBitmapTransparent == Value) return;
  FBitmapTransparent = Value;
  if (HasBitmapKind()) {
    FBitmap->SetTransparent(Value);
    Invalidate();
  }
}
void TXPCustomExtPanel::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  if (HasBitmapKind()) {
    // csOpaque tells the VCL that the control covers its whole area, which a see-through panel
    // must not claim.
    if (Value) ControlStyle.Exclude(csOpaque);
    else ControlStyle.Include(csOpaque);
  }
  Invalidate();
}
void TXPCustomExtPanel::SetBorderColor(TColor Value) {
  if (FBorderColor == Value) return;
  FBorderColor = Value;
  RepaintIf(FKind == epkSimple);
}
void TXPCustomExtPanel::SetShowBorder(bool Value) {
  if (FShowBorder == Value) return;
  FShowBorder = Value;
  RepaintIf(FKind == epkSimple);
}
void TXPCustomExtPanel::SetShowBottom(bool Value) {
  if (FShowBottom == Value) return;
  FShowBottom = Value;
  RepaintIf(FKind == epkSimple);
}
void TXPCustomExtPanel::SetShowLeft(bool Value) {
  if (FShowLeft == Value) return;
  FShowLeft = Value;
  RepaintIf(FKind == epkSimple);
}
void TXPCustomExtPanel::SetShowRight(bool Value) {
  if (FShowRight == Value) return;
  FShowRight = Value;
  RepaintIf(FKind == epkSimple);
}
void TXPCustomExtPanel::SetShowTop(bool Value) {
  if (FShowTop == Value) return;
  FShowTop = Value;
  Invalidate();
}

void TXPCustomExtPanel::SetUseDefaultColor(bool Value) {
  // Only false to false is skipped. Setting true again is let through on purpose of the condition,
  // so that the colour returns to XPColorFace even when the flag is already on.
  if (FUseDefaultColor == Value && !Value) return;
  if (Value) SetColor(XPColorFace);
  // Stored after SetColor, because the colour change runs CMColorChanged, which can clear the
  // flag.
  FUseDefaultColor = Value;
  Invalidate();
}

void TXPCustomExtPanel::Loaded() {
  TXPCustomControl::Loaded();
  // With the flag on, the face colour wins over a Color read from the form.
  if (FUseDefaultColor) SetColor(XPColorFace);
}

void TXPCustomExtPanel::CMColorChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // A colour set by hand ends the use of the default. While a form loads at run time the flag is
  // left alone, so that reading Color doesn't cancel it before Loaded looks at it.
  if (IsDesigning(this) || !IsLoading(this)) FUseDefaultColor = false;
}

void TXPCustomExtPanel::CMTextChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // The money kind is the only one whose painting includes the caption.
  RepaintIf(FKind == epkMSMoney);
}

void TXPCustomExtPanel::WMSize(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // A region has a fixed size and doesn't grow with the window, so it is rebuilt for the new one.
  UpdateRegion();
}

void TXPCustomExtPanel::WMDestroy(TMessage& Message) {
  // Detached while the handle is still valid. FRegion is then merely forgotten, as the region
  // belonged to the window and a later window needs a new one.
  if (FRegion && HandleAllocated()) win::SetWindowRgn(Handle(), nullptr, win::FALSE);
  FRegion = nullptr;
  InheritedMessage(StaticClass(), this, Message);
}

win::HRGN TXPCustomExtPanel::CreateRegion() {
  TRect r = ClientRect();
  // A rounded region built from the bare size would end one pixel short at the right and bottom,
  // hence the + 1: a panel of 185 by 41 passes 186 and 42.
  return win::CreateRoundRectRgn(0, 0, r.Width() + 1, r.Height() + 1, 5, 5);
}

// Without a window this does nothing. Otherwise the old region is removed before a new one is
// made, so FRegion is null whenever the style isn't the money one. IsMoneyStyle and CreateRegion
// are virtual, so a descendant can alter when and how the panel is shaped.
void TXPCustomExtPanel::UpdateRegion() {
  if (!HandleAllocated()) return;
  if (FRegion) {
    win::SetWindowRgn(Handle(), nullptr, win::FALSE);  // frees the old one
    FRegion = nullptr;
  }
  if (IsMoneyStyle()) {
    FRegion = CreateRegion();
    win::SetWindowRgn(Handle(), FRegion, win::TRUE);  // the window owns it from now on
  }
}

// Gives the area for child controls. For the money kind at 185 by 41 with no border width, the
// inset of 7 gives (7, 7, 178, 34), left moves to 67, and a text height of 13 moves top to 27,
// below the caption and its line.
void TXPCustomExtPanel::AdjustClientRect(TRect& Rect) {
  TXPCustomControl::AdjustClientRect(Rect);
  win::InflateRect(&Rect, -FBorderWidth, -FBorderWidth);
  if (FKind == epkBackground) {
    win::InflateRect(&Rect, -3, -3);
  } else if (FKind == epkMSMoney) {
    win::InflateRect(&Rect, -7, -7);
    Rect.left += 60;
    // Measuring text needs a canvas with a window behind it; without one the caption height is
    // left out.
    if (HandleAllocated()) {
      Canvas()->SetFont(Font());
      Rect.top += Canvas()->TextHeight("Wj") + 7;
    }
  }
}

void TXPCustomExtPanel::Paint() {
  // A handler replaces the built-in painting altogether, whatever the kind.
  if (OnPaint) {
    OnPaint(this);
    return;
  }
  win::HDC dc = Canvas()->Handle();
  switch (FKind) {
    case epkBackground: PaintBackgroundFrame(dc); break;
    case epkBitmap: PaintBitmap(dc, true); break;
    case epkGradient: PaintGradient(dc); break;
    case epkSimple: PaintSimple(dc); break;
    case epkMSMoney: PaintMoney(dc); break;
    case epkWavy: PaintWaves(dc, false); break;
    case epkGradientWithBitmap:
      // The gradient goes first and the bitmap is drawn without a background, which would cover
      // the gradient.
      PaintGradient(dc);
      PaintBitmap(dc, false);
      break;
    case epkVerticalWavy: PaintWaves(dc, true); break;
  }
}

void TXPCustomExtPanel::FillWithColor(win::HDC DC, const TRect& R) {
  // ColorToRGB is needed because a TColor may name a system colour, which GDI can't use as a
  // colour value.
  win::HBRUSH b = win::CreateSolidBrush(ColorToRGB(FColor));
  win::FillRect(DC, &R, b);
  win::DeleteObject(b);
}

void TXPCustomExtPanel::PaintBackgroundFrame(win::HDC DC) {
  TRect r = ClientRect();
  int W = r.Width(), H = r.Height();
  switch (GetXPLookMode()) {
    case xlmClassic: win::DrawFrameControl(DC, &r, win::DFC_BUTTON, win::DFCS_BUTTONPUSH); break;
    case xlmLuna: {
      Outline(DC, win::RGB(255, 247, 247), TRect(0, 0, W, H));
      Outline(DC, win::RGB(255, 247, 247), TRect(1, 1, W - 1, H - 1));
      Line(DC, win::RGB(160, 159, 156), 2, 2, W - 2, 2);
      Line(DC, win::RGB(160, 159, 156), 2, H - 3, W - 2, H - 3);
      Line(DC, win::RGB(187, 186, 184), 2, 3, 2, H - 3);
      Line(DC, win::RGB(187, 186, 184), W - 3, 3, W - 3, H - 3);
      Polyline(DC, win::RGB(255, 255, 255), {{3, H - 4}, {3, 3}, {W - 3, 3}});
      Polyline(DC, win::RGB(216, 216, 216), {{W - 4, 4}, {W - 4, H - 4}, {3, H - 4}});
      TRect in(4, 4, W - 3, H - 3);
      win::HBRUSH b = win::CreateSolidBrush(win::RGB(236, 233, 216));
      win::FillRect(DC, &in, b);
      win::DeleteObject(b);
      break;
    }
    case xlmThemed: {
      TThemeServices* t = ThemeServices();
      t->DrawElement(DC, t->GetElementDetails(teTab, TABP_PANE, 0), r);
      break;
    }
  }
}

// WithBackground is false when something already painted, the gradient, must stay visible around
// the bitmap. In the designer the panel counts as not transparent, so its own colour shows.
void TXPCustomExtPanel::PaintBitmap(win::HDC DC, bool WithBackground) {
  TRect client = ClientRect();
  bool designing = IsDesigning(this);
  if (WithBackground) {
    if (FTransparent && !designing) PaintParentBackground(this, DC, nullptr);
    if (FBitmap->Empty() || SuppressContent()) {
      FillWithColor(DC, client);
      return;
    }
  }
  // Can only be true without a background, since the branch above has returned already; the
  // gradient is then left as it is.
  if (FBitmap->Empty() || SuppressContent()) return;
  int bw = FBitmap->Width(), bh = FBitmap->Height();
  TRect target = client;
  if (!FStretch) {
    // In a client 185 wide, a bitmap 25 wide starts at 160 when right-aligned and at 80 when
    // centred. One 205 wide, centred, starts at -10 and is cut off on both sides.
    int x = FAlignment == taRightJustify ? client.Width() - bw : FAlignment == taCenter ? (client.Width() - bw) / 2 : 0;
    int y = FLayout == tlCenter ? (client.Height() - bh) / 2 : FLayout == tlBottom ? client.Height() - bh + 1 : 0;
    target = TRect(x, y, x + bw, y + bh);
  }
  if (WithBackground && (!FTransparent || designing)) {
    win::HRGN saved = nullptr;
    // A bitmap with see-through pixels needs the colour beneath it, so the clip around the fill is
    // used only for an opaque one, which covers its own area.
    if (!FBitmapTransparent) BeginClipRect(DC, target, saved, true);
    FillWithColor(DC, client);
    if (!FBitmapTransparent) EndClipRect(DC, saved);
  }
  win::HDC src = FBitmap->Canvas()->Handle();
  // Stretching is tested first, so a stretched bitmap is copied with all its pixels even if
  // BitmapTransparent is set.
  if (FStretch) {
    win::StretchBlt(DC, target.left, target.top, target.Width(), target.Height(), src, 0, 0, bw, bh, win::SRCCOPY);
  } else if (FBitmapTransparent) {
    // The top left pixel of the bitmap names the colour that is left out.
    TransparentBlit(DC, target.left, target.top, bw, bh, src, 0, 0, TColor(win::GetPixel(src, 0, 0)));
  } else {
    win::BitBlt(DC, target.left, target.top, bw, bh, src, 0, 0, win::SRCCOPY);
  }
}

void TXPCustomExtPanel::PaintGradient(win::HDC DC) {
  TRect client = ClientRect();
  if (FGradientStyle == gsTopShadow) {
    // Blend factors for the four top rows, which form the shadow; from row 4 down the plain panel
    // colour takes over.
    const double f[] = {0, 0.6, 0.8, 0.95};
    for (int y = 0; y < 4; ++y)
      Line(DC, ColorToRGB(BlendColors(FBeginColor, FEndColor, f[y])), 0, y, client.Width(), y);
    FillWithColor(DC, TRect(0, 4, client.Width(), client.Height()));
    return;
  }
  GradientFillRect(DC, client, ColorToRGB(FBeginColor), ColorToRGB(FEndColor), FGradientStyle == gsLeftToRight);
}

void TXPCustomExtPanel::PaintSimple(win::HDC DC) {
  TRect r = ClientRect();
  if (!FTransparent || IsDesigning(this)) FillWithColor(DC, r);
  else PaintParentBackground(this, DC, nullptr);
  if (!FShowBorder) return;
  win::COLORREF c = ColorToRGB(FBorderColor);
  if (FShowTop) Line(DC, c, r.left, r.top, r.right, r.top);
  // Bottom and right are exclusive, so the last visible row of a panel 41 high is 40.
  if (FShowBottom) Line(DC, c, r.left, r.bottom - 1, r.right, r.bottom - 1);
  if (FShowLeft) Line(DC, c, r.left, r.top, r.left, r.bottom);
  if (FShowRight) Line(DC, c, r.right - 1, r.top, r.right - 1, r.bottom);
}

// Draws lines one pixel thick with fixed hue and saturation and takes each lightness from
// WaveLightness. With a size of 0 the loop doesn't run, so that function never divides by zero.
void TXPCustomExtPanel::PaintWaves(win::HDC DC, bool Vertical) {
  TRect r = ClientRect();
  uint8_t h = 0, s = 0, l = 0;
  RGBToHSL(FColor, h, s, l);
  int n = Vertical ? r.Width() : r.Height();
  for (int i = 0; i < n; ++i) {
    win::COLORREF c = ColorToRGB(HSLToRGB(h, s, WaveLightness(l, i, n)));
    if (Vertical) Line(DC, c, i, 0, i, r.Height());
    else Line(DC, c, 0, i, r.Width(), i);
  }
}

void TXPCustomExtPanel::PaintMoney(win::HDC DC) {
  PaintWaves(DC, false);
  if (SuppressContent()) return;
  uint8_t h = 0, s = 0, l = 0;
  RGBToHSL(FColor, h, s, l);
  // Two thirds of the lightness gives a darker shade of the same hue: 216 becomes 144. The product
  // is computed as int, so l * 2 can't overflow a byte.
  TColor captionColor = HSLToRGB(h, s, uint8_t(l * 2 / 3));
  TFont bold;
  // Works on a copy, so that making it bold leaves the panel's own font unchanged.
  bold.Assign(Font());
  TFontStyles st = bold.Style();
  st.Include(fsBold);
  bold.SetStyle(st);
  TRect client = ClientRect();
  // The left edge of 67 is the 7 + 60 that AdjustClientRect reserves, which lines the caption up
  // with the child controls; change both together.
  TRect cap(67, 7, client.Width(), client.Height());
  XPDrawTextDC(DC, cap, AnsiToWide(Caption()), 2, 0x04, 1, 0, captionColor, &bold);
  win::HGDIOBJ old = win::SelectObject(DC, bold.Handle());
  TRect m(0, 0, client.Width(), client.Height());
  // DT_CALCRECT only measures and draws nothing. The fixed sample with a tall and a descending
  // letter makes the height independent of the caption: 13 pixels would put the line at y = 20.
  win::DrawTextA(DC, "Wj", 2, &m, win::DT_CALCRECT);
  // The font must leave the device context before bold goes out of scope.
  win::SelectObject(DC, old);
  int y = m.Height() + 7;
  Line(DC, ColorToRGB(captionColor), 67, y, client.Width() - 7, y);
}

// The initialiser runs during static initialisation, so the registrations are made without an
// explicit call. The class offered to forms is TXPExtPanel, while messages and properties are tied
// to its base.
bool TXPCustomExtPanel::registered_ = [] {
  using C = TXPCustomExtPanel;
  XPRegisterComponentClass<TXPExtPanel>();
  XPRegisterMessage<C>(CM_COLORCHANGED, &C::CMColorChanged);
  XPRegisterMessage<C>(CM_TEXTCHANGED, &C::CMTextChanged);
  XPRegisterMessage<C>(win::WM_SIZE, &C::WMSize);
  XPRegisterMessage<C>(win::WM_DESTROY, &C::WMDestroy);
  XPRegisterProperty<C>("Kind", [](C& c, TReader& r) {
    // The position of a name is cast to the enum, so the order must match TXPExtPanelKind. An
    // unknown name matches nothing and leaves the kind as it was.
    static const char* names[] = {"epkBackground", "epkBitmap", "epkGradient",           "epkSimple",
                                  "epkMSMoney",    "epkWavy",   "epkGradientWithBitmap", "epkVerticalWavy"};
    std::string v = r.ReadIdent();
    for (int i = 0; i < 8; ++i)
      if (SameText(v, names[i])) c.SetKind(TXPExtPanelKind(i));
  });
  XPRegisterProperty<C>("GradientStyle", [](C& c, TReader& r) {
    std::string v = r.ReadIdent();
    // Any name other than the first two ends up as gsTopShadow.
    c.SetGradientStyle(SameText(v, "gsLeftToRight") ? gsLeftToRight
                       : SameText(v, "gsTopToBottom") ? gsTopToBottom
                                                      : gsTopShadow);
  });
  XPRegisterProperty<C>("BeginColor", [](C& c, TReader& r) { c.SetBeginColor(TColor(r.ReadInteger())); });
  XPRegisterProperty<C>("EndColor", [](C& c, TReader& r) { c.SetEndColor(TColor(r.ReadInteger())); });
  XPRegisterProperty<C>("BorderColor", [](C& c, TReader& r) { c.SetBorderColor(TColor(r.ReadInteger())); });
  XPRegisterProperty<C>("BorderWidth", [](C& c, TReader& r) { c.SetBorderWidth(int(r.ReadInteger())); });
  XPRegisterProperty<C>("BitmapTransparent", [](C& c, TReader& r) { c.SetBitmapTransparent(r.ReadBoolean()); });
  XPRegisterProperty<C>("Stretch", [](C& c, TReader& r) { c.SetStretch(r.ReadBoolean()); });
  XPRegisterProperty<C>("Transparent", [](C& c, TReader& r) { c.SetTransparent(r.ReadBoolean()); });
  XPRegisterProperty<C>("ShowBorder", [](C& c, TReader& r) { c.SetShowBorder(r.ReadBoolean()); });
  XPRegisterProperty<C>("ShowTop", [](C& c, TReader& r) { c.SetShowTop(r.ReadBoolean()); });
  XPRegisterProperty<C>("ShowBottom", [](C& c, TReader& r) { c.SetShowBottom(r.ReadBoolean()); });
  XPRegisterProperty<C>("ShowLeft", [](C& c, TReader& r) { c.SetShowLeft(r.ReadBoolean()); });
  XPRegisterProperty<C>("ShowRight", [](C& c, TReader& r) { c.SetShowRight(r.ReadBoolean()); });
  XPRegisterProperty<C>("UseDefaultColor", [](C& c, TReader& r) { c.SetUseDefaultColor(r.ReadBoolean()); });
  // Hands out the panel's own bitmap object, the one that carries the OnChange handler.
  XPRegisterObjectProperty<C, TBitmap>("Bitmap", [](C& c) { return c.Bitmap(); });
  return true;
}();

}  // namespace ctl
