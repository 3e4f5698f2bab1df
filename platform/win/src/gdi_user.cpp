// Painting helpers of the window manager's library: system colours, focus rectangles, edges,
// frame controls and icons, in the classic look.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "win/gdi.h"
#include "win/gdi_user.h"
#include "win/internal/gdi_dc.h"
#include "win/internal/gdi_raster.h"
#include "win/user32.h"

namespace win {
namespace detail {

namespace {

// Keeps one process-wide table of system colours, with brushes made on demand, and paints the
// classic controls from it. Edges, frames and glyphs look their colours up by index while
// painting, so a change stored by SetSysColors shows at the next paint. DrawFrameControl picks the
// kind of control and leaves the pixels to helpers such as PushFrame, Radio and CaptionGlyph,
// which build on DrawEdge, FrameRect and single pixels. Icons live in a second table keyed by
// their handle: CreateIconIndirect enters copies of the caller's bitmaps, DrawIconEx paints from
// them and DestroyIcon frees them.
constexpr int kSysColors = 31;

// The position in the table is the colour index itself, so the order must not change.
// ResetSysColors also reads this table, which is why it stays constant and SysColors works on a
// copy.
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

// The live colours start as a copy of the classic ones. A brush slot stays null until
// GetSysColorBrush is first asked for that index.
struct SysColors {
  COLORREF colors[kSysColors];
  HBRUSH brushes[kSysColors] = {};
  SysColors() { std::memcpy(colors, kClassic, sizeof colors); }
};

// Built on first use and never deleted, so the table can still be used by code that runs during
// static destruction at exit.
SysColors& SC() {
  static SysColors* s = new SysColors;
  return *s;
}

}  // namespace

// A colour whose top byte is 0x80 or 0xFF and whose low 24 bits are below 31 is taken as a system
// colour index: 0x80000005 gives entry 5, the window colour. Otherwise the top byte is dropped, so
// 0xFF0000FF becomes plain 0x0000FF, because 255 is no valid index.
COLORREF ResolveColor(COLORREF c) {
  uint32_t hi = c >> 24;
  if ((hi == 0x80 || hi == 0xFF) && (c & 0x00FFFFFF) < uint32_t(kSysColors)) return SC().colors[c & 0xFF];
  return c & 0x00FFFFFF;
}

}  // namespace detail

using namespace detail;

DWORD GetSysColor(int nIndex) {
  // An index out of range gives 0, which a caller can't tell from real black.
  if (nIndex < 0 || nIndex >= kSysColors) return 0;
  return SC().colors[nIndex];
}

HBRUSH GetSysColorBrush(int nIndex) {
  if (nIndex < 0 || nIndex >= kSysColors) return nullptr;
  SysColors& s = SC();
  // One brush per index is made on the first request and then shared by later callers, so the
  // painters here use it without deleting it.
  if (!s.brushes[nIndex]) {
    auto b = std::make_unique<Brush>();
    b->style = BS_SOLID;
    b->color = s.colors[nIndex];
    b->stock = true;
    s.brushes[nIndex] = static_cast<HBRUSH>(AddObject(std::move(b)));
  }
  return s.brushes[nIndex];
}

// Stores the colours without telling any window; SetSysColors adds the message. Indices out of
// range are skipped and the rest of the list still takes effect. If an index occurs twice, the
// later value wins.
static void StoreSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues) {
  SysColors& s = SC();
  for (int i = 0; i < cElements; ++i) {
    int k = lpaElements[i];
    if (k < 0 || k >= kSysColors) continue;
    s.colors[k] = lpaRgbValues[i] & 0x00FFFFFF;
    // The existing brush is recoloured in place rather than replaced, so a handle a caller already
    // holds paints in the new colour.
    if (Brush* b = Lookup<Brush>(s.brushes[k], OBJ_BRUSH)) b->color = s.colors[k];
  }
}

// Every top-level window hears of the change, as on Windows.
BOOL SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues) {
  // A count of zero is accepted even with null arrays: nothing is stored, but the windows still
  // get the message.
  if (cElements < 0 || (cElements > 0 && (!lpaElements || !lpaRgbValues))) return FALSE;
  StoreSysColors(cElements, lpaElements, lpaRgbValues);
  // The windows are collected first and messaged afterwards, because a handler may create or
  // destroy windows, which would disturb a running enumeration. For the same reason each handle is
  // tested again just before its message is sent.
  std::vector<HWND> tops;
  EnumWindows([](HWND h, LPARAM l) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&tops));
  for (HWND h : tops)
    if (IsWindow(h)) SendMessageA(h, WM_SYSCOLORCHANGE, 0, 0);
  return TRUE;
}

// Goes through StoreSysColors one entry at a time so that brushes already handed out return to the
// classic colours too. No WM_SYSCOLORCHANGE is sent from here.
void ResetSysColors() {
  for (int k = 0; k < kSysColors; ++k) {
    INT idx = k;
    COLORREF c = kClassic[k];
    StoreSysColors(1, &idx, &c);
  }
}

// ---- rectangle arithmetic --------------------------------------------------------------------------

BOOL SetRect(RECT* r, int l, int t, int rr, int b) {
  if (!r) return FALSE;
  *r = RECT{l, t, rr, b};
  return TRUE;
}
BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(RECT* d, const RECT* s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
// Negative amounts shrink the rectangle, and nothing stops the sides from crossing: a width of 4
// inflated by -3 ends up as -2, which IsRectEmpty reports as empty.
BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx, r->right += dx, r->top -= dy, r->bottom += dy;
  return TRUE;
}
BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
  return TRUE;
}
// A null pointer counts as empty, and so does a rectangle with crossed sides, not just one of zero
// size.
BOOL IsRectEmpty(const RECT* r) { return !r || r->left >= r->right || r->top >= r->bottom; }
BOOL IntersectRect(RECT* d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // The result is built in a local, so d may be the same rectangle as a or b. Rectangles that
  // merely touch don't intersect: {0,0,10,10} and {10,0,20,10} give left 10 and right 10, which is
  // empty.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *d = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *d = r;
  return TRUE;
}
BOOL UnionRect(RECT* d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // An empty rectangle must not take part in the minimum and maximum, or its position would
  // stretch the result. The union of {0,0,0,0} and {5,5,9,9} is therefore {5,5,9,9}.
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    *d = RECT{0, 0, 0, 0};
    return FALSE;
  }
  if (ea) return CopyRect(d, b);
  if (eb) return CopyRect(d, a);
  *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
            std::max(a->bottom, b->bottom)};
  return TRUE;
}
BOOL SubtractRect(RECT* d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // Working on a copy of a lets d be the same rectangle as a or b. Taking {0,0,4,10} from
  // {0,0,10,10} leaves {4,0,10,10}, while {3,0,6,10} would split it in two and leaves it whole. If
  // b covers a, left moves to the right side and the result is empty, hence FALSE.
  RECT r = *a, x;
  // only a cut that takes a whole side off changes the rectangle
  if (IntersectRect(&x, a, b)) {
    if (x.top == r.top && x.bottom == r.bottom) {
      if (x.left == r.left) r.left = x.right;
      else if (x.right == r.right) r.right = x.left;
    } else if (x.left == r.left && x.right == r.right) {
      if (x.top == r.top) r.top = x.bottom;
      else if (x.bottom == r.bottom) r.bottom = x.top;
    }
  }
  *d = r;
  return !IsRectEmpty(&r);
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  // A null on either side gives FALSE, even when both are null.
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL PtInRect(const RECT* r, POINT p) {
  // The left and top sides belong to the rectangle, the right and bottom don't, so adjoining
  // rectangles never both claim a point.
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

// ---- focus rectangles ------------------------------------------------------------------------------

BOOL DrawFocusRect(HDC hDC, const RECT* lprc) {
  DC* dc = LookupDC(hDC);
  if (!dc || !lprc) return FALSE;
  RECT r = *lprc;
  // An empty rectangle is a success with nothing drawn.
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  // every other pixel of the frame inverted: a checkered pattern in the text (0) and background (1)
  // colours, PATINVERT
  static const unsigned char checker[16] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
  // Rows of a bitmap made by CreateBitmap are padded to 16 bits, which is why a zero byte follows
  // each pattern byte.
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, checker);
  HBRUSH brush = CreatePatternBrush(pattern);
  HGDIOBJ old = SelectObject(hDC, brush);
  int w = r.right - r.left, h = r.bottom - r.top;
  // PATINVERT is an exclusive or, so drawing the same rectangle again removes it. That also means
  // no pixel may be covered twice in one call: the side strips leave out the corner rows, and the
  // tests on h and w skip a strip that would fall on one already drawn.
  PatBlt(hDC, r.left, r.top, w, 1, PATINVERT);
  if (h > 1) PatBlt(hDC, r.left, r.bottom - 1, w, 1, PATINVERT);
  if (h > 2) {
    PatBlt(hDC, r.left, r.top + 1, 1, h - 2, PATINVERT);
    if (w > 1) PatBlt(hDC, r.right - 1, r.top + 1, 1, h - 2, PATINVERT);
  }
  // The brush has to leave the DC before it can be deleted.
  SelectObject(hDC, old);
  DeleteObject(brush);
  DeleteObject(pattern);
  return TRUE;
}

// ---- edges ------------------------------------------------------------------------------------------

namespace {

// Takes a plain colour and makes a brush for this one fill. The early return matters to DrawEdge,
// whose rectangle can shrink to nothing or cross over when it is only a pixel or two wide.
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
  // One ring of the edge: lt is the colour index for left and top, rb for right and bottom. The
  // value -1 marks a missing ring, since 0 is a valid colour index.
  struct Layer {
    int lt = -1, rb = -1;
  } outer, inner;
  // If the raised and the sunken bit of a ring are both set, raised wins. The soft style swaps in
  // other shades but keeps the same rings.
  if (edge & BDR_RAISEDOUTER)
    outer = {soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
  else if (edge & BDR_SUNKENOUTER)
    outer = {soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
  if (edge & BDR_RAISEDINNER)
    inner = {soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
  else if (edge & BDR_SUNKENINNER)
    inner = {soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
  // Mono takes precedence over flat. Both recolour just the rings that were asked for, so they
  // never add one.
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
    // Each of these flags is several bits wide, so the whole value is compared; a test for a
    // single shared bit would also match the other diagonals.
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
  // The outer ring is painted first, then the rectangle shrinks by one pixel on the requested
  // sides and the inner ring goes inside it. With both rings and BF_RECT, {0,0,10,10} ends as
  // {2,2,8,8}. Right and bottom are painted last, so they own the top right and bottom left corner
  // pixels.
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
  // Here r is what the rings left over, so the fill doesn't paint over them, and BF_ADJUST hands
  // the same inner rectangle back to the caller.
  if (grfFlags & BF_MIDDLE) Solid(hdc, r, GetSysColor(mono ? COLOR_WINDOW : COLOR_BTNFACE));
  if (grfFlags & BF_ADJUST) *qrc = r;
  return TRUE;
}

}  // namespace win

// ---- frame controls -----------------------------------------------------------------------------

namespace win {

namespace {

void Px(HDC hdc, int x, int y, int color) { SetPixelV(hdc, x, y, GetSysColor(color)); }

// Fills through the shared system brush, so there is nothing to delete, unlike in Solid. Callers
// may pass a rectangle inset past its own size; it is skipped.
void Box(HDC hdc, RECT r, int color) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  FillRect(hdc, &r, GetSysColorBrush(color));
}

// A square of the smaller side, centred in the rectangle.
RECT Square(const RECT& r) {
  // For a rectangle 20 wide and 13 high the side is 13 and the square starts 3 pixels in from the
  // left; the odd pixel stays on the right.
  int w = r.right - r.left, h = r.bottom - r.top, s = std::min(w, h);
  RECT q{r.left + (w - s) / 2, r.top + (h - s) / 2, 0, 0};
  q.right = q.left + s;
  q.bottom = q.top + s;
  return q;
}

// A triangle pointing in direction dir (0 up, 1 down, 2 left, 3 right) with its tip at the centre.
void Arrow(HDC hdc, const RECT& r, int dir, int color, int shift) {
  int w = r.right - r.left, h = r.bottom - r.top, s = std::min(w, h);
  // The size follows the smaller side but is at least two rows. With a side of 16, n is 3, so the
  // rows hold 1, 3, 5 and 7 pixels; for direction 0 they lie from 2 above to 1 below the centre.
  int n = std::max(1, (s - 4) / 4);
  int cx = r.left + w / 2 + shift, cy = r.top + h / 2 + shift;
  for (int i = 0; i <= n; ++i) {
    // row i from the tip has 2i+1 pixels
    for (int k = -i; k <= i; ++k) {
      int x = cx, y = cy;
      switch (dir) {
        case 0: x += k, y += i - n / 2 - 1; break;
        case 1: x += k, y += n / 2 - i; break;
        case 2: x += i - n / 2 - 1, y += k; break;
        default: x += n / 2 - i, y += k; break;
      }
      Px(hdc, x, y, color);
    }
  }
}

void CheckMark(HDC hdc, int x0, int y0, int color) {
  // The mark has a fixed size of 7 by 7 and doesn't scale, so callers centre it by starting at (s
  // - 7) / 2.
  static const char* const rows[7] = {"......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X...."};
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x)
      if (rows[y][x] == 'X') Px(hdc, x0 + x, y0 + y, color);
}

// The rectangle comes by value and no BF_ADJUST is passed, so the caller's rectangle keeps its
// full size for placing the glyph afterwards.
void PushFrame(HDC hdc, RECT r, UINT state) {
  if (state & DFCS_PUSHED) {
    if (state & DFCS_FLAT) {
      DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE);
    } else {
      // pushed: one dark frame, then a shadow line inside
      FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DDKSHADOW));
      RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      FrameRect(hdc, &in, GetSysColorBrush(COLOR_BTNSHADOW));
      RECT mid{in.left + 1, in.top + 1, in.right - 1, in.bottom - 1};
      Box(hdc, mid, COLOR_BTNFACE);
    }
  } else {
    DrawEdge(hdc, &r, (state & DFCS_FLAT) ? BDR_RAISEDINNER : EDGE_RAISED,
             BF_RECT | BF_MIDDLE | ((state & DFCS_FLAT) ? BF_FLAT : 0));
  }
}

// Each pixel is coloured by its distance from the centre. For a side of 13 the centre is 6 and the
// radius 6.5: beyond 6.25 nothing is drawn, beyond 5.25 lies the outer ring, beyond 4.25 the inner
// ring, and a checked button has its dot up to about 2.4. The order of the tests matters, as each
// relies on the earlier ones having failed.
void Radio(HDC hdc, const RECT& q, UINT state) {
  int s = q.right - q.left;
  if (s <= 0) return;
  double c = (s - 1) / 2.0, r0 = s / 2.0;
  bool face = state & (DFCS_PUSHED | DFCS_INACTIVE);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      double dx = x - c, dy = y - c, d = std::sqrt(dx * dx + dy * dy);
      if (d > r0 - 0.25) continue;
      // Splits the rings along the diagonal, so the light seems to come from the top left and the
      // button looks sunken.
      bool topLeft = dx + dy < 0;
      int color;
      if (d > r0 - 1.25)
        color = topLeft ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
      else if (d > r0 - 2.25)
        color = topLeft ? COLOR_3DDKSHADOW : COLOR_3DLIGHT;
      else if ((state & DFCS_CHECKED) && d <= s / 6.0 + 0.25)
        color = (state & DFCS_INACTIVE) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT;
      else
        color = face ? COLOR_BTNFACE : COLOR_WINDOW;
      Px(hdc, q.left + x, q.top + y, color);
    }
}

void CaptionGlyph(HDC hdc, RECT r, UINT which, int color, int shift) {
  int w = r.right - r.left, h = r.bottom - r.top;
  // The glyph takes half of the smaller side, but no less than 4 pixels. In a 16 by 14 button s is
  // 7, starting 4 pixels from the left and 3 from the top.
  int s = std::max(4, std::min(w, h) / 2);
  int x0 = r.left + (w - s) / 2 + shift, y0 = r.top + (h - s) / 2 + shift;
  switch (which) {
    case DFCS_CAPTIONCLOSE:
      // Each row sets two neighbouring pixels for both diagonals, which makes the strokes of the
      // cross two pixels wide.
      for (int i = 0; i < s; ++i) {
        Px(hdc, x0 + i, y0 + i, color);
        Px(hdc, x0 + i + 1, y0 + i, color);
        Px(hdc, x0 + s - 1 - i, y0 + i, color);
        Px(hdc, x0 + s - i, y0 + i, color);
      }
      break;
    case DFCS_CAPTIONMIN:
      Box(hdc, RECT{x0, y0 + s - 2, x0 + s * 3 / 4, y0 + s}, color);
      break;
    case DFCS_CAPTIONMAX: {
      RECT b{x0, y0, x0 + s, y0 + s};
      FrameRect(hdc, &b, GetSysColorBrush(color));
      // A second row under the top line of the frame makes it look like a thick title bar.
      Box(hdc, RECT{x0, y0 + 1, x0 + s, y0 + 2}, color);
      break;
    }
    case DFCS_CAPTIONRESTORE: {
      // Each of the two small windows has two thirds of the glyph's side: with s = 7, t is 4, so
      // they overlap by one row and one column. The front one is filled with the face colour
      // before its frame is drawn, which hides the part of the back one beneath it.
      int t = s * 2 / 3;
      RECT back{x0 + s - t, y0, x0 + s, y0 + t};
      FrameRect(hdc, &back, GetSysColorBrush(color));
      RECT front{x0, y0 + s - t, x0 + t, y0 + s};
      Box(hdc, front, COLOR_BTNFACE);
      FrameRect(hdc, &front, GetSysColorBrush(color));
      Box(hdc, RECT{front.left, front.top + 1, front.right, front.top + 2}, color);
      break;
    }
    default: {  // help: a question mark
      static const char* const q[7] = {".XXX.", "X...X", "....X", "...X.", "..X..", ".....", "..X.."};
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
          if (q[y][x] == 'X') Px(hdc, r.left + (w - 5) / 2 + x + shift, r.top + (h - 7) / 2 + y + shift, color);
    }
  }
}

}  // namespace

BOOL DrawFrameControl(HDC hdc, RECT* lprc, UINT uType, UINT uState) {
  if (!detail::LookupDC(hdc) || !lprc) return FALSE;
  RECT r = *lprc;
  bool inactive = uState & DFCS_INACTIVE;
  // A pushed control moves its arrow or caption glyph one pixel right and down, as if it went in
  // with the button.
  int shift = (uState & DFCS_PUSHED) ? 1 : 0;
  switch (uType) {
    case DFC_BUTTON: {
      // The low byte holds the kind of control, while the state flags such as pushed, checked and
      // inactive lie above it.
      UINT kind = uState & 0xFF;
      if (kind & DFCS_BUTTONPUSH) {
        PushFrame(hdc, r, uState);
        // The caller's rectangle changes only when DFCS_ADJUSTRECT is set, and then shrinks by the
        // two-pixel frame on each side.
        if (uState & DFCS_ADJUSTRECT) *lprc = RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        return TRUE;
      }
      RECT q = Square(r);
      if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
        Radio(hdc, q, uState);
        return TRUE;
      }
      // check box (two- or three-state)
      RECT box = q;
      DrawEdge(hdc, &box, EDGE_SUNKEN, BF_RECT);
      RECT in{q.left + 2, q.top + 2, q.right - 2, q.bottom - 2};
      // A checked three-state box stands for the undetermined state, so it gets a grey ground and,
      // below, a shadow-coloured mark even when enabled.
      bool grey = inactive || (uState & DFCS_PUSHED) || ((kind & DFCS_BUTTON3STATE) && (uState & DFCS_CHECKED));
      Box(hdc, in, grey ? COLOR_BTNFACE : COLOR_WINDOW);
      if (uState & DFCS_CHECKED) {
        int color = inactive || (kind & DFCS_BUTTON3STATE) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT;
        int s = in.right - in.left;
        CheckMark(hdc, in.left + (s - 7) / 2, in.top + (s - 7) / 2, color);
      }
      return TRUE;
    }
    case DFC_SCROLL: {
      UINT kind = uState & 0xFF;
      if (kind == DFCS_SCROLLSIZEGRIP || kind == DFCS_SCROLLSIZEGRIPRIGHT) {
        Box(hdc, r, COLOR_BTNFACE);
        int s = std::min(r.right - r.left, r.bottom - r.top);
        for (int k = 0; k < s - 1; k += 4)
          for (int i = 0; i <= k; ++i) {
            Px(hdc, r.right - 1 - k + i, r.bottom - 1 - i, COLOR_BTNHIGHLIGHT);
            Px(hdc, r.right - k + i, r.bottom - 1 - i, COLOR_BTNSHADOW);
            Px(hdc, r.right + 1 - k + i, r.bottom - 1 - i, COLOR_BTNSHADOW);
          }
        return TRUE;
      }
      if (uState & DFCS_PUSHED) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        Box(hdc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_BTNFACE);
      } else {
        PushFrame(hdc, r, uState & DFCS_FLAT);
      }
      int dir = kind == DFCS_SCROLLUP ? 0 : kind == DFCS_SCROLLLEFT ? 2 : kind == DFCS_SCROLLRIGHT ? 3 : 1;
      // The disabled look is an embossed glyph: a light copy one pixel right and down, then the
      // dark one over it. In the opposite order the light copy would cover parts of the dark one.
      // Captions below do the same.
      if (inactive) {
        Arrow(hdc, r, dir, COLOR_BTNHIGHLIGHT, 1);
        Arrow(hdc, r, dir, COLOR_BTNSHADOW, 0);
      } else {
        Arrow(hdc, r, dir, COLOR_BTNTEXT, shift);
      }
      return TRUE;
    }
    case DFC_CAPTION: {
      PushFrame(hdc, r, uState);
      UINT which = uState & 0xFF;
      if (inactive) {
        CaptionGlyph(hdc, r, which, COLOR_BTNHIGHLIGHT, 1);
        CaptionGlyph(hdc, r, which, COLOR_BTNSHADOW, 0);
      } else {
        CaptionGlyph(hdc, r, which, COLOR_BTNTEXT, shift);
      }
      return TRUE;
    }
    case DFC_MENU:
    case DFC_POPUPMENU: {
      // the glyph in black on white, as a mask
      HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      FillRect(hdc, &r, white);
      UINT which = uState & 0xFF;
      RECT q = Square(r);
      int s = q.right - q.left;
      if (which == DFCS_MENUCHECK) {
        CheckMark(hdc, q.left + (s - 7) / 2, q.top + (s - 7) / 2, COLOR_WINDOWFRAME);
      } else if (which == DFCS_MENUBULLET) {
        double c = (s - 1) / 2.0, rad = s / 6.0 + 0.5;
        for (int y = 0; y < s; ++y)
          for (int x = 0; x < s; ++x)
            if ((x - c) * (x - c) + (y - c) * (y - c) <= rad * rad) Px(hdc, q.left + x, q.top + y, COLOR_WINDOWFRAME);
      } else {
        // DFCS_MENUARROWRIGHT is the arrow for right-to-left menus, so it points left (2); other
        // values get the usual arrow to the right (3).
        Arrow(hdc, r, which == DFCS_MENUARROWRIGHT ? 2 : 3, COLOR_WINDOWFRAME, 0);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// ---- icons -----------------------------------------------------------------------------------------

namespace {

// The icon owns both bitmaps but has no destructor for them, so whoever removes an entry must
// delete them first, as DestroyIcon does. A null color marks a monochrome icon, whose mask holds
// both halves.
struct Icon {
  HBITMAP mask = nullptr, color = nullptr;
  int width = 0, height = 0;
  DWORD xHot = 0, yHot = 0;
  BOOL isIcon = TRUE;
};

// The handle is the address of the Icon. Callers look it up here before using it, so an unknown or
// destroyed handle ends in FALSE instead of being followed as a pointer.
std::unordered_map<void*, std::unique_ptr<Icon>>& Icons() {
  static auto* m = new std::unordered_map<void*, std::unique_ptr<Icon>>;
  return *m;
}

// A private copy of a bitmap's pixels (also while the bitmap is selected into a DC).
HBITMAP CopyBitmap(HBITMAP src) {
  detail::Bitmap* from = detail::Lookup<detail::Bitmap>(src, OBJ_BITMAP);
  if (!from) return nullptr;
  auto copy = std::make_unique<detail::Bitmap>();
  copy->width = from->width;
  copy->height = from->height;
  copy->bpp = from->bpp;
  copy->stride = from->stride;
  copy->topDown = from->topDown;
  copy->dib = from->dib;
  copy->storage = from->storage;
  copy->palette[0] = from->palette[0];
  copy->palette[1] = from->palette[1];
  return static_cast<HBITMAP>(detail::AddObject(std::move(copy)));
}

}  // namespace

HICON CreateIconIndirect(const ICONINFO* ii) {
  if (!ii || !ii->hbmMask) return nullptr;
  BITMAP bm;
  if (!GetObjectA(ii->hbmMask, sizeof bm, &bm)) return nullptr;
  auto icon = std::make_unique<Icon>();
  // The icon keeps copies, so the caller still owns the bitmaps passed in and may delete them
  // afterwards.
  icon->mask = CopyBitmap(ii->hbmMask);
  icon->color = ii->hbmColor ? CopyBitmap(ii->hbmColor) : nullptr;
  icon->width = bm.bmWidth;
  // a mask without colour holds the AND mask above the XOR mask
  icon->height = ii->hbmColor ? bm.bmHeight : bm.bmHeight / 2;
  icon->xHot = ii->xHotspot;
  icon->yHot = ii->yHotspot;
  icon->isIcon = ii->fIcon;
  // The address must be read before the move, which leaves icon null.
  void* key = icon.get();
  Icons().emplace(key, std::move(icon));
  return static_cast<HICON>(key);
}

BOOL GetIconInfo(HICON hIcon, ICONINFO* ii) {
  auto it = Icons().find(hIcon);
  if (it == Icons().end() || !ii) return FALSE;
  ii->fIcon = it->second->isIcon;
  ii->xHotspot = it->second->xHot;
  ii->yHotspot = it->second->yHot;
  // The caller gets fresh copies and has to delete them; the icon's own bitmaps aren't handed out.
  ii->hbmMask = CopyBitmap(it->second->mask);
  ii->hbmColor = CopyBitmap(it->second->color);
  return TRUE;
}

BOOL DestroyIcon(HICON hIcon) {
  auto it = Icons().find(hIcon);
  if (it == Icons().end()) return FALSE;
  // Erasing the entry frees just the Icon record, so its bitmaps go first, while their handles can
  // still be read.
  DeleteObject(it->second->mask);
  if (it->second->color) DeleteObject(it->second->color);
  Icons().erase(it);
  return TRUE;
}

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT, HBRUSH hbrFlickerFreeDraw,
                UINT diFlags) {
  auto it = Icons().find(hIcon);
  if (it == Icons().end() || !detail::LookupDC(hdc)) return FALSE;
  const Icon& ic = *it->second;
  // A size of zero means the icon's own size, or 32 with DI_DEFAULTSIZE. An explicit size wins in
  // both cases.
  int w = cxWidth ? cxWidth : ic.width, h = cyWidth ? cyWidth : ic.height;
  if (diFlags & DI_DEFAULTSIZE) w = cxWidth ? cxWidth : 32, h = cyWidth ? cyWidth : 32;
  // With neither the mask nor the image asked for, both are drawn.
  if (!(diFlags & DI_NORMAL)) diFlags |= DI_NORMAL;
  if (hbrFlickerFreeDraw) {
    RECT r{xLeft, yTop, xLeft + w, yTop + h};
    FillRect(hdc, &r, hbrFlickerFreeDraw);
  }
  HDC mem = CreateCompatibleDC(hdc);
  int oldMode = SetStretchBltMode(hdc, COLORONCOLOR);
  // Blitting a monochrome bitmap to a colour DC turns 0 bits into the text colour and 1 bits into
  // the background colour. Black and white are set so that SRCAND clears the screen where the mask
  // is 0 and keeps it where it is 1. The old colours are put back at the end.
  COLORREF oldText = SetTextColor(hdc, RGB(0, 0, 0)), oldBk = SetBkColor(hdc, RGB(255, 255, 255));
  // per-pixel alpha when the colour bitmap's alpha says something: GDI drawing leaves it opaque
  bool alpha = false;
  if (ic.color) {
    detail::Bitmap* cb = detail::Lookup<detail::Bitmap>(ic.color, OBJ_BITMAP);
    bool any0 = false, anyFF = false;
    if (cb && cb->bpp == 32)
      for (int y = 0; y < cb->height && !alpha; ++y)
        for (int x = 0; x < cb->width; ++x) {
          uint8_t a = cb->Row(y)[x * 4 + 3];
          if (a == 0)
            any0 = true;
          else if (a == 255)
            anyFF = true;
          else
            alpha = true;
        }
    // One value between 1 and 254 settles it; 0 and 255 count only if both occur. An image whose
    // alpha is 0 throughout, or 255 throughout, goes through the mask instead.
    alpha = alpha || (any0 && anyFF);
  }
  if (alpha && (diFlags & DI_IMAGE)) {
    // premultiply a copy, then blend
    HBITMAP pm = CopyBitmap(ic.color);
    detail::Bitmap* b = detail::Lookup<detail::Bitmap>(pm, OBJ_BITMAP);
    for (int y = 0; y < b->height; ++y) {
      uint8_t* p = b->Row(y);
      // AlphaBlend expects colours already multiplied by their alpha. The 127 rounds to the
      // nearest value: 200 at alpha 128 becomes (25600 + 127) / 255 = 100. The copy keeps the icon
      // unchanged, so drawing it again doesn't multiply twice.
      for (int x = 0; x < b->width; ++x, p += 4)
        for (int k = 0; k < 3; ++k) p[k] = uint8_t((p[k] * p[3] + 127) / 255);
    }
    HGDIOBJ old = SelectObject(mem, pm);
    AlphaBlend(hdc, xLeft, yTop, w, h, mem, 0, 0, ic.width, ic.height, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    SelectObject(mem, old);
    DeleteObject(pm);
  } else {
    HGDIOBJ old = SelectObject(mem, ic.mask);
    // The mask must come before the image: it blackens the icon's shape, and the exclusive or with
    // black then leaves the image's own colours.
    if (diFlags & DI_MASK) StretchBlt(hdc, xLeft, yTop, w, h, mem, 0, 0, ic.width, ic.height, SRCAND);
    if (diFlags & DI_IMAGE) {
      if (ic.color) {
        SelectObject(mem, ic.color);
        // Without the mask pass there is no blackened ground to combine with, so the image is
        // copied straight over.
        StretchBlt(hdc, xLeft, yTop, w, h, mem, 0, 0, ic.width, ic.height, (diFlags & DI_MASK) ? SRCINVERT : SRCCOPY);
      } else {
        // In a monochrome icon the XOR half starts ic.height rows down in the mask bitmap, which
        // is still selected.
        StretchBlt(hdc, xLeft, yTop, w, h, mem, 0, ic.height, ic.width, ic.height, SRCINVERT);
      }
    }
    SelectObject(mem, old);
  }
  SetTextColor(hdc, oldText);
  SetBkColor(hdc, oldBk);
  SetStretchBltMode(hdc, oldMode);
  DeleteDC(mem);
  return TRUE;
}

// Zero sizes together with DI_DEFAULTSIZE draw the icon at 32 by 32, whatever its own size.
BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon) { return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE); }

HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
  // The name is compared as an integer resource id and never read as a string. Anything but the
  // stock check box sheet gives null.
  if (hInstance || reinterpret_cast<uintptr_t>(lpBitmapName) != OBM_CHECKBOXES) return nullptr;
  constexpr int cell = 13;
  HDC screen = GetDC(nullptr);
  // The bitmap is made to match the screen, because a new memory DC holds a monochrome bitmap and
  // would yield a monochrome sheet. It measures 52 by 39 pixels, and the caller owns it.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 4 * cell, 3 * cell);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  // rows: check boxes, radio buttons, 3-state boxes; columns: plain, checked, pushed, pushed checked
  const UINT kinds[3] = {DFCS_BUTTONCHECK, DFCS_BUTTONRADIO, DFCS_BUTTON3STATE};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) {
      RECT r{col * cell, row * cell, col * cell + cell, row * cell + cell};
      // Bit 0 of the column means checked and bit 1 pushed, so column 3 is both.
      UINT state = kinds[row] | ((col & 1) ? DFCS_CHECKED : 0) | ((col & 2) ? DFCS_PUSHED : 0);
      DrawFrameControl(dc, &r, DFC_BUTTON, state);
    }
  // The sheet is taken out of the DC before the DC goes, so the caller receives a bitmap that is
  // free to be selected elsewhere.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bmp;
}

}  // namespace win
