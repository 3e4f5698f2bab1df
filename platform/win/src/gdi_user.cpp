// Painting helpers of the window manager's library: system colours, focus rectangles, edges,
// frame controls and icons, in the classic look.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "win/gdi.h"
#include "win/gdi_user.h"
#include "win/internal/gdi_dc.h"
#include "win/internal/gdi_raster.h"

namespace win {
namespace detail {

namespace {

constexpr int kSysColors = 31;

const COLORREF kClassic[kSysColors] = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),    // COLOR_MENUHILIGHT
    RGB(212, 208, 200),  // COLOR_MENUBAR
};

struct SysColors {
  COLORREF colors[kSysColors];
  HBRUSH brushes[kSysColors] = {};
  SysColors() { std::memcpy(colors, kClassic, sizeof colors); }
};

SysColors& SC() {
  static SysColors* s = new SysColors;
  return *s;
}

}  // namespace

COLORREF ResolveColor(COLORREF c) {
  uint32_t hi = c >> 24;
  if ((hi == 0x80 || hi == 0xFF) && (c & 0x00FFFFFF) < uint32_t(kSysColors)) return SC().colors[c & 0xFF];
  return c & 0x00FFFFFF;
}

}  // namespace detail

using namespace detail;

DWORD GetSysColor(int nIndex) {
  if (nIndex < 0 || nIndex >= kSysColors) return 0;
  return SC().colors[nIndex];
}

HBRUSH GetSysColorBrush(int nIndex) {
  if (nIndex < 0 || nIndex >= kSysColors) return nullptr;
  SysColors& s = SC();
  if (!s.brushes[nIndex]) {
    auto b = std::make_unique<Brush>();
    b->style = BS_SOLID;
    b->color = s.colors[nIndex];
    b->stock = true;
    s.brushes[nIndex] = static_cast<HBRUSH>(AddObject(std::move(b)));
  }
  return s.brushes[nIndex];
}

BOOL SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues) {
  if (cElements < 0 || (cElements > 0 && (!lpaElements || !lpaRgbValues))) return FALSE;
  SysColors& s = SC();
  for (int i = 0; i < cElements; ++i) {
    int k = lpaElements[i];
    if (k < 0 || k >= kSysColors) continue;
    s.colors[k] = lpaRgbValues[i] & 0x00FFFFFF;
    if (Brush* b = Lookup<Brush>(s.brushes[k], OBJ_BRUSH)) b->color = s.colors[k];
  }
  return TRUE;
}

void ResetSysColors() {
  for (int k = 0; k < kSysColors; ++k) {
    INT idx = k;
    COLORREF c = kClassic[k];
    SetSysColors(1, &idx, &c);
  }
}

// ---- focus rectangles ------------------------------------------------------------------------------

BOOL DrawFocusRect(HDC hDC, const RECT* lprc) {
  DC* dc = LookupDC(hDC);
  if (!dc || !lprc) return FALSE;
  RECT d = ToDeviceRect(*dc, *lprc);
  if (d.right <= d.left || d.bottom <= d.top) return TRUE;
  // every other pixel of the frame inverted with the text (0) and background (1) colours
  Painter p(*dc);
  if (!p.Ok()) return TRUE;
  uint32_t c0 = p.t.ToNative(dc->s.textColor) & 0x00FFFFFF, c1 = p.t.ToNative(dc->s.bkColor) & 0x00FFFFFF;
  auto f = [&](int x, int y, uint32_t old) { return old ^ (((x + y) & 1) ? c1 : c0); };
  p.FillRect(RECT{d.left, d.top, d.right, d.top + 1}, f);
  if (d.bottom - d.top > 1) p.FillRect(RECT{d.left, d.bottom - 1, d.right, d.bottom}, f);
  p.FillRect(RECT{d.left, d.top + 1, d.left + 1, d.bottom - 1}, f);
  if (d.right - d.left > 1) p.FillRect(RECT{d.right - 1, d.top + 1, d.right, d.bottom - 1}, f);
  return TRUE;
}

// ---- edges ------------------------------------------------------------------------------------------

namespace {

void Solid(HDC hdc, RECT r, COLORREF c) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  HBRUSH b = CreateSolidBrush(c);
  FillRect(hdc, &r, b);
  DeleteObject(b);
}

}  // namespace

BOOL DrawEdge(HDC hdc, RECT* qrc, UINT edge, UINT grfFlags) {
  DC* dc = LookupDC(hdc);
  if (!dc || !qrc) return FALSE;
  RECT r = *qrc;
  bool soft = grfFlags & BF_SOFT, flat = grfFlags & BF_FLAT, mono = grfFlags & BF_MONO;
  struct Layer {
    int lt = -1, rb = -1;
  } outer, inner;
  if (edge & BDR_RAISEDOUTER)
    outer = {soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
  else if (edge & BDR_SUNKENOUTER)
    outer = {soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
  if (edge & BDR_RAISEDINNER)
    inner = {soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
  else if (edge & BDR_SUNKENINNER)
    inner = {soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
  if (mono) {
    if (outer.lt >= 0) outer = {COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
    if (inner.lt >= 0) inner = {COLOR_WINDOW, COLOR_WINDOW};
  } else if (flat) {
    if (outer.lt >= 0) outer = {COLOR_BTNSHADOW, COLOR_BTNSHADOW};
    if (inner.lt >= 0) inner = {COLOR_BTNFACE, COLOR_BTNFACE};
  }
  if (grfFlags & BF_DIAGONAL) {
    // a diagonal line from one corner to the other, the layers side by side
    int w = r.right - r.left, h = r.bottom - r.top;
    int n = std::min(w, h);
    bool up = (grfFlags & BF_DIAGONAL_ENDTOPRIGHT) == BF_DIAGONAL_ENDTOPRIGHT ||
              (grfFlags & BF_DIAGONAL_ENDBOTTOMLEFT) == BF_DIAGONAL_ENDBOTTOMLEFT;
    auto line = [&](int offset, int color) {
      if (color < 0) return;
      for (int i = 0; i < n; ++i) {
        int x = r.left + i, y = up ? r.bottom - 1 - i : r.top + i;
        SetPixel(hdc, x + offset, y, GetSysColor(color));
      }
    };
    line(0, outer.rb);
    line(1, inner.rb);
    if (grfFlags & BF_ADJUST) *qrc = r;
    return TRUE;
  }
  for (const Layer& layer : {outer, inner}) {
    if (layer.lt < 0) continue;
    COLORREF lt = GetSysColor(layer.lt), rb = GetSysColor(layer.rb);
    if (grfFlags & BF_LEFT) Solid(hdc, RECT{r.left, r.top, r.left + 1, r.bottom}, lt);
    if (grfFlags & BF_TOP) Solid(hdc, RECT{r.left, r.top, r.right, r.top + 1}, lt);
    if (grfFlags & BF_RIGHT) Solid(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, rb);
    if (grfFlags & BF_BOTTOM) Solid(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, rb);
    if (grfFlags & BF_LEFT) ++r.left;
    if (grfFlags & BF_TOP) ++r.top;
    if (grfFlags & BF_RIGHT) --r.right;
    if (grfFlags & BF_BOTTOM) --r.bottom;
  }
  if (grfFlags & BF_MIDDLE) Solid(hdc, r, GetSysColor(mono ? COLOR_WINDOW : COLOR_BTNFACE));
  if (grfFlags & BF_ADJUST) *qrc = r;
  return TRUE;
}

}  // namespace win
