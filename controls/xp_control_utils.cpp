#include "xp_control_utils.h"

#include "common_graphics.h"
#include "vcl/themes.h"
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
  parent->DoubleBuffered = false;
  win::HRGN clip = nullptr;
  if (Clip) BeginClipRect(DC, *Clip, clip, false);
  win::POINT old{};
  win::OffsetWindowOrgEx(DC, Control->Left(), Control->Top(), &old);
  try {
    parent->Perform(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(DC), 0);
    if (Control->Is<vcl::TWinControl>()) parent->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(DC), 0);
  } catch (...) {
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

win::POINT GetCheckBoxSize() { return XPCheckBoxSize; }

namespace {

void ReadCheckBoxSize() {
  win::HBITMAP b = win::LoadBitmapA(nullptr, win::MAKEINTRESOURCEA(win::OBM_CHECKBOXES));
  if (!b) return;
  win::BITMAP bm{};
  if (win::GetObjectA(b, sizeof bm, &bm)) XPCheckBoxSize = {bm.bmWidth / 4, bm.bmHeight / 3};
  win::DeleteObject(b);
}

const bool started = [] {
  UpdateXPColorScheme();
  ReadCheckBoxSize();
  return true;
}();

}  // namespace

}  // namespace ctl
