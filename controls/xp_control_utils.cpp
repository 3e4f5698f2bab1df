/*
 * Keeps the shared scheme colours, scroll-bar size and check-box size current, and supplies
 * helpers that paint and lay out controls. A static initialiser fills the shared values and
 * creates a hidden listener window. When that window receives WM_SYSCOLORCHANGE, XPSysColorChanged
 * picks the scheme again and then reloads the images in the cache. Images enter the cache through
 * CreateXPAlphaImage and must leave through FreeXPAlphaImage, because the cache holds plain
 * pointers that the next colour change follows.
 */
#include "xp_control_utils.h"

#include <algorithm>
#include <memory>

#include "alpha_image.h"
#include "common_graphics.h"
#include "rt_utils.h"
#include "vcl/sysutils.h"
#include "vcl/themes.h"
#include "xp_graphics.h"
#include "win/gdi_user.h"

namespace ctl {

TColor XPColorWindow = vcl::clWindow;
TColor XPColorFace = vcl::clBtnFace;
TColor XPColorSelection = vcl::clHighlight;
TColor XPColorSelectionText = vcl::clHighlightText;
TColor XPColorBorder = vcl::clBtnShadow;
TColor XPColorDisabled = vcl::clBtnHighlight;
TColor XPColorGrayText = vcl::clGrayText;
int XPScrollBarSize = 17;
win::POINT XPCheckBoxSize{13, 13};

void UpdateXPColorScheme() {
  if (GetXPLookMode() == xlmLuna) {
    // TColor values are in blue-green-red order: the selection colour 0xC56A31 is red 49, green
    // 106, blue 197.
    XPColorWindow = 0xFFFFFF;
    XPColorFace = 0xDEEBEF;
    XPColorSelection = 0xC56A31;
    XPColorSelectionText = 0xFFFFFF;
    XPColorBorder = 0xBFC3C4;
    XPColorDisabled = 0xEDF1F1;
    XPColorGrayText = 0x92A1A1;
    XPScrollBarSize = 17;
    return;
  }
  XPColorWindow = vcl::clWindow;
  XPColorFace = vcl::clBtnFace;
  XPColorSelection = vcl::clHighlight;
  XPColorSelectionText = vcl::clHighlightText;
  XPColorBorder = vcl::clBtnShadow;
  XPColorDisabled = vcl::clBtnHighlight;
  XPColorGrayText = vcl::clGrayText;
  XPScrollBarSize = win::GetSystemMetrics(win::SM_CXHSCROLL);
}

TColor GetParentColor(vcl::TControl* Control) {
  return Control->Parent() ? Control->Parent()->Color() : Control->Color();
}

void GetThemedEditColors(bool Enabled, bool ReadOnly, TColor& FillColor, TColor& TextColor) {
  if (GetXPLookMode() != xlmThemed) return;
  constexpr int EP_EDITTEXT = 1, ETS_NORMAL = 1, ETS_DISABLED = 4, ETS_READONLY = 6;
  // Disabled wins over read-only, so an edit that is both gets state 4.
  int state = !Enabled ? ETS_DISABLED : ReadOnly ? ETS_READONLY : ETS_NORMAL;
  vcl::TThemeServices* t = vcl::ThemeServices();
  vcl::TThemedElementDetails d = t->GetElementDetails(vcl::teEdit, EP_EDITTEXT, state);
  TColor c;
  if (t->GetThemeColor(d, TMT_FILLCOLOR, c)) FillColor = vcl::ColorToRGB(c);
  if (t->GetThemeColor(d, TMT_TEXTCOLOR, c)) TextColor = vcl::ColorToRGB(c);
}

void PaintParentBackground(vcl::TControl* Control, win::HDC DC, const win::RECT* Clip) {
  vcl::TWinControl* parent = Control->Parent();
  if (!parent) return;
  int saved = win::SaveDC(DC);
  bool buffered = parent->DoubleBuffered;
  // A double-buffered VCL parent can skip the erase for a DC passed in this way, so buffering is
  // off while it paints.
  parent->DoubleBuffered = false;
  win::HRGN clip = nullptr;
  // The clip is set before the origin moves, which is why Clip is in the control's coordinates and
  // not the parent's.
  if (Clip) BeginClipRect(DC, *Clip, clip, false);
  win::POINT old{};
  // For a control at (40, 25), the parent's point (40, 25) now lands on the control's (0, 0).
  win::OffsetWindowOrgEx(DC, Control->Left(), Control->Top(), &old);
  try {
    parent->Perform(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(DC), 0);
    if (Control->Is<vcl::TWinControl>()) parent->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(DC), 0);
  } catch (...) {
    // Undoes the steps in the same order as the normal exit below, so a change to one must be made
    // to both. RestoreDC does not cover DoubleBuffered, which belongs to the parent.
    win::SetWindowOrgEx(DC, old.x, old.y, nullptr);
    if (Clip) EndClipRect(DC, clip);
    parent->DoubleBuffered = buffered;
    win::RestoreDC(DC, saved);
    throw;
  }
  win::SetWindowOrgEx(DC, old.x, old.y, nullptr);
  if (Clip) EndClipRect(DC, clip);
  parent->DoubleBuffered = buffered;
  win::RestoreDC(DC, saved);
}

void CalcGlyphCaptionLayout(vcl::TCanvas* Canvas, const win::RECT& Client, vcl::TFont* Font, const std::string& Caption,
                            win::POINT GlyphSize, vcl::TButtonLayout Layout, int Margin, int Spacing,
                            win::POINT& TotalSize, win::POINT& GlyphPos, win::RECT& TextBounds, uint8_t TextFlags) {
  const bool across = Layout == vcl::blGlyphLeft || Layout == vcl::blGlyphRight;
  if (Font) Canvas->SetFont(Font);
  win::SIZE text{0, 0};
  if (!Caption.empty()) {
    win::RECT r = Client;
    if (GlyphSize.x > 0 && GlyphSize.y > 0) {
      // The caption is measured in the room the glyph leaves. A spacing of -1 counts as 0 here
      // because it is worked out only after the text size is known.
      int g = (across ? GlyphSize.x : GlyphSize.y) + (Spacing > 0 ? Spacing : 0);
      switch (Layout) {
        case vcl::blGlyphLeft: r.left += g; break;
        case vcl::blGlyphRight: r.right -= g; break;
        case vcl::blGlyphTop: r.top += g; break;
        case vcl::blGlyphBottom: r.bottom -= g; break;
      }
    }
    XPMeasureText(Canvas, r, vcl::AnsiToWide(Caption), text, 0, TextFlags, Font);
  }
  const int cw = Client.right - Client.left, ch = Client.bottom - Client.top;
  win::POINT g{0, 0}, t{0, 0};
  if (across) {
    // Across the layout direction both parts are centred, but an odd pixel is split differently:
    // with 17 spare pixels a glyph starts at 9 and a text at 8.
    g.y = (ch - GlyphSize.y + 1) / 2;
    t.y = (ch - text.cy) / 2;
  } else {
    g.x = (cw - GlyphSize.x + 1) / 2;
    t.x = (cw - text.cx) / 2;
  }
  // the modes follow the given margin and spacing; without text or glyph nothing separates them
  const bool noGap = text.cx == 0 || GlyphSize.x == 0;
  int spacing = noGap ? 0 : Spacing;
  const int client = across ? cw : ch, glyph = across ? GlyphSize.x : GlyphSize.y, len = across ? text.cx : text.cy;
  const int cross = across ? std::max<int>(GlyphSize.y, text.cy) : std::max<int>(GlyphSize.x, text.cx);
  int total = -1;
  if (Margin == -1 && Spacing == -1) {
    // Splits the free room into three: client 100, glyph 16 and text 40 leave 44, so margin and
    // spacing are 14 and a left glyph's text starts at 44. The total, 56, leaves out the gap.
    total = glyph + len;
    Margin = (client - total) / 3;
    spacing = noGap ? 0 : Margin;
  } else if (Margin == -1) {
    // Centres glyph, gap and text as one block: with spacing 4 in the same client the total is 60,
    // the margin 20 and the text starts at 40. A block wider than the client gives a negative
    // margin.
    total = glyph + spacing + len;
    Margin = (client - total) / 2;
  } else if (Spacing == -1) {
    // Here the total is the room beyond the glyph, and the text is centred in it: margin 10 leaves
    // 74, so the spacing is 17.
    total = client - (Margin + glyph);
    spacing = noGap ? 0 : (total - len) / 2;
  }
  if (total != -1) TotalSize = across ? win::POINT{total, cross} : win::POINT{cross, total};
  switch (Layout) {
    case vcl::blGlyphLeft:
      g.x = Margin;
      t.x = Margin + GlyphSize.x + spacing;
      break;
    case vcl::blGlyphRight:
      g.x = cw - (Margin + GlyphSize.x);
      t.x = g.x - (spacing + text.cx);
      break;
    case vcl::blGlyphTop:
      g.y = Margin;
      t.y = Margin + GlyphSize.y + spacing;
      break;
    case vcl::blGlyphBottom:
      g.y = ch - (Margin + GlyphSize.y);
      t.y = g.y - (spacing + text.cy);
      break;
  }
  GlyphPos = {g.x + Client.left, g.y + Client.top};
  TextBounds.left = t.x + Client.left;
  TextBounds.top = t.y + Client.top;
  TextBounds.right = TextBounds.left + text.cx;
  TextBounds.bottom = TextBounds.top + text.cy;
}

win::POINT GetCheckBoxSize() { return XPCheckBoxSize; }

std::vector<TAlphaImage*>& XPAlphaImageCache() {
  static std::vector<TAlphaImage*> cache;
  return cache;
}

void LoadXPAlphaImage(TAlphaImage* Image, const std::string& ResName) {
  // Reloading brings back the four key colours, which an earlier recolouring has replaced; without
  // it a second colour change would find nothing to match.
  Image->Load(ResName);
  ReplaceAlphaImageColor(Image, 0xFFFFFF, vcl::clBtnHighlight);
  ReplaceAlphaImageColor(Image, 0xC0C0C0, vcl::clBtnFace);
  ReplaceAlphaImageColor(Image, 0x808080, vcl::clBtnShadow);
  ReplaceAlphaImageColor(Image, 0x000000, vcl::clBtnText);
}

void CreateXPAlphaImage(TAlphaImage*& Image, const std::string& ResName) {
  // Makes sure a live listener exists before the image starts to depend on it.
  XPColorListener();
  // If loading throws, the new image is freed and the caller's pointer stays as it was. On success
  // the old pointer is overwritten, not freed.
  auto image = std::make_unique<TAlphaImage>();
  LoadXPAlphaImage(image.get(), ResName);
  Image = image.release();
  auto& cache = XPAlphaImageCache();
  if (std::find(cache.begin(), cache.end(), Image) == cache.end()) cache.push_back(Image);
}

void FreeXPAlphaImage(TAlphaImage*& Image) {
  auto& cache = XPAlphaImageCache();
  // The entry goes before the image is deleted, so the cache never holds a freed image. A null
  // pointer passes through harmlessly.
  cache.erase(std::remove(cache.begin(), cache.end(), Image), cache.end());
  delete Image;
  Image = nullptr;
}

void XPSysColorChanged(win::MSG& Message) {
  if (Message.message != win::WM_SYSCOLORCHANGE) return;
  UpdateXPColorScheme();
  for (TAlphaImage* image : XPAlphaImageCache()) LoadXPAlphaImage(image, image->Name());
}

namespace {

// The listener's window may be gone (the window manager reset by a test) and its handle taken by
// another window: only a window that still points at the listener is its own.
bool OwnsWindow(rt::TCustomWndProcObject* l) {
  return l && win::IsWindow(l->Handle()) &&
         win::GetWindowLongPtrA(l->Handle(), win::GWLP_USERDATA) == reinterpret_cast<win::LONG_PTR>(l);
}

struct TListener {
  std::unique_ptr<rt::TCustomWndProcObject> object;
  ~TListener() {
    if (!OwnsWindow(object.get())) (void)object.release();  // its window is gone: nothing to destroy
  }
};

TListener& Listener() {
  static TListener l;
  return l;
}

}  // namespace

win::HWND XPColorListener() {
  auto& l = Listener().object;
  // Also true on the first call, when there is no object yet. A lost object is released, not
  // deleted, since its handle may now belong to another window.
  if (!OwnsWindow(l.get())) {
    (void)l.release();
    l = std::make_unique<rt::TCustomWndProcObject>();
    l->SetHandler([](win::MSG& m, win::LRESULT&, bool& handled) {
      XPSysColorChanged(m);
      // The handler only listens, so every message is left marked as unhandled.
      handled = false;
    });
  }
  return l->Handle();
}

namespace {

void ReadCheckBoxSize() {
  win::HBITMAP b = win::LoadBitmapA(nullptr, win::MAKEINTRESOURCEA(win::OBM_CHECKBOXES));
  if (!b) return;
  win::BITMAP bm{};
  // The bitmap is a sheet of 4 by 3 glyphs: 52 by 39 pixels give 13 by 13. If loading fails, the
  // preset 13 by 13 stays.
  if (win::GetObjectA(b, sizeof bm, &bm)) XPCheckBoxSize = {bm.bmWidth / 4, bm.bmHeight / 3};
  win::DeleteObject(b);
}

// Runs during static initialisation and stays below the variables it fills, since initialisers in
// one file run from top to bottom.
const bool started = [] {
  UpdateXPColorScheme();
  ReadCheckBoxSize();
  XPColorListener();
  return true;
}();

}  // namespace

}  // namespace ctl
