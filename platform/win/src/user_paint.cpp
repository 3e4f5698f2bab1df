// Painting: update regions, WM_PAINT, device contexts over the top-level surfaces, window regions
// and the classic non-client frame.
#include <algorithm>
#include <cstring>

#include "user_internal.h"
#include "win/gdi.h"
#include "win/gdi_user.h"
#include "win/user_nonclient.h"
#include "win/user_settings.h"

namespace win::user {

namespace {
// Keeps track of what each window still has to repaint and hands out device contexts whose clip
// matches what is visible. Invalidation adds to a window's update region and dirty flags. The
// paint search or an immediate update turns that state into WM_NCPAINT, WM_ERASEBKGND and
// WM_PAINT, and BeginPaint consumes it. A top-level window and its descendants share one surface,
// so drawing is translated to the root's window origin and clipped against ancestors, siblings and
// window regions. Sent messages can destroy windows, so handles are looked up again after a send.
// Captures first run pending paints, then read the surfaces.
struct DCInfo {
  HWND hwnd;
  bool window;
};
// Maps a DC made here to the window it was made for. ReleaseDC and WindowFromDC rely on it. The
// map is allocated once and never destroyed, so it stays usable while other statics are torn down
// at exit.
std::unordered_map<HDC, DCInfo>& DCs() {
  static auto* m = new std::unordered_map<HDC, DCInfo>();
  return *m;
}
// The desktop draws on its own surface, which MakeDC creates on first use. Until then the pointer
// is empty, and GetWindowSurface returns it that way for the desktop.
std::shared_ptr<detail::Surface>& DesktopSurface() {
  static auto* s = new std::shared_ptr<detail::Surface>();
  return *s;
}
}  // namespace

// Copies a GDI region into a rectangle list. A null handle or a failed query gives an empty
// region, so callers that must tell "no region" from "empty region" need a separate flag, as
// hasRgn does for windows.
Rgn RegionFromHandle(HRGN h) {
  Rgn r;
  if (!h) return r;
  // The first call, without a buffer, returns the size needed; the second fills a buffer of that
  // size.
  DWORD size = GetRegionData(h, 0, nullptr);
  if (!size) return r;
  std::vector<char> buf(size);
  auto* d = reinterpret_cast<RGNDATA*>(buf.data());
  if (!GetRegionData(h, size, d)) return r;
  const RECT* rects = reinterpret_cast<const RECT*>(d->Buffer);
  for (DWORD i = 0; i < d->rdh.nCount; i++) r.add(rects[i]);
  return r;
}

// Builds the union one rectangle at a time, starting from an empty region. The caller owns the
// returned handle and must delete it.
HRGN HandleFromRegion(const Rgn& r) {
  HRGN h = CreateRectRgn(0, 0, 0, 0);
  for (auto& x : r.rects) {
    HRGN t = CreateRectRgnIndirect(&x);
    CombineRgn(h, h, t, RGN_OR);
    DeleteObject(t);
  }
  return h;
}

// The handle, the flag and the rectangle copy describe one region and must change together. If
// hasRgn stayed set with an empty windowRgn, VisibleRegion would clip the whole window away.
void FreeWindowRegion(Window* w) {
  if (w->rgnHandle) DeleteObject(w->rgnHandle);
  w->rgnHandle = nullptr;
  w->hasRgn = false;
  w->windowRgn.clear();
}

static RECT ClientSize(const Window* w) {
  return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

// Adds an area to, or removes it from, the window's pending paint and carries it down to visible
// children. The region is in client coordinates, and null means the whole client area. No message
// is sent here; the recorded state is picked up later by FindIn, PaintNow or BeginPaint.
void InvalidateTree(Window* w, const Rgn* clientRgn, UINT flags) {
  if (!w) return;
  Rgn r;
  if (clientRgn) {
    r = *clientRgn;
    r.intersect(ClientSize(w));
  } else {
    r.add(ClientSize(w));
  }
  bool visible = ReallyVisible(w);
  // Hidden windows record nothing, so whatever shows a window must also invalidate it.
  if ((flags & RDW_INVALIDATE) && visible) {
    w->update.add(r);
    if (flags & RDW_ERASE) w->erase = true;
    if (flags & RDW_FRAME) w->ncDirty = true;
    if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
  }
  if (flags & RDW_VALIDATE) {
    w->update.sub(r);
    if (flags & RDW_NOERASE) w->erase = false;
    if (flags & RDW_NOFRAME) w->ncDirty = false;
    if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
    // An erase request makes no sense without an area to erase, so it goes when the last of the
    // update region is validated.
    if (w->update.empty()) w->erase = false;
  }
  // RDW_ALLCHILDREN wins over everything else. Without either child flag, children are included
  // unless the window has WS_CLIPCHILDREN, because painting such a window doesn't touch the pixels
  // under its children.
  bool kids = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
  if (!kids) return;
  std::vector<HWND> children = w->children;
  for (HWND c : children) {
    Window* cw = Find(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    Rgn part = r;
    // A child's rect and client are both in the parent's client coordinates. With rect
    // (10,10,110,60), client (12,12,108,58) and an incoming area (0,0,50,50), the part is
    // (10,10,50,50).
    part.intersect(cw->rect);
    if (part.empty()) continue;
    if (flags & RDW_INVALIDATE) {
      // Whatever falls on the child's rect but outside its client area hits the frame. Update
      // regions cover client pixels only, so frame damage is kept as the ncDirty flag.
      Rgn outside = part;
      outside.sub(cw->client);
      if (!outside.empty() && ReallyVisible(cw)) cw->ncDirty = true;
    }
    // Moves the part into the child's own client coordinates. The example above becomes
    // (-2,-2,38,38), which the recursive call trims to (0,0,38,38).
    part.offset(-cw->client.left, -cw->client.top);
    InvalidateTree(cw, &part, flags | ((flags & RDW_INVALIDATE) ? 0 : 0));
  }
}

// Marks the whole window, frame included, and all its visible descendants. Whether backgrounds are
// erased as well depends on the erase argument.
void InvalidateWindowArea(Window* w, bool erase) {
  InvalidateTree(w, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | (erase ? RDW_ERASE : 0));
  if (ReallyVisible(w)) w->ncDirty = true;
}

// A window can need painting for three reasons: a non-empty update region, a requested internal
// paint, or a damaged frame alone. PaintNow sends a different message for the last one.
bool NeedsPaint(const Window* w) {
  return !w->dead && !w->messageOnly && ReallyVisible(w) && (!w->update.empty() || w->internalPaint || w->ncDirty);
}

// Null matches every window, the handle value -1 matches none, and any other handle matches that
// window and its descendants.
static bool FilterMatchPaint(HWND filter, HWND h) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(intptr_t(-1))) return false;
  return h == filter || IsChild(filter, h);
}

// Searches depth first, a window before its children, for one that should get WM_PAINT. A window
// that doesn't match the filter is still descended into, while a hidden one ends the search of its
// whole subtree.
static HWND FindIn(HWND h, HWND filter) {
  Window* w = Find(h);
  if (!w || !(w->style & WS_VISIBLE)) return nullptr;
  if (FilterMatchPaint(filter, h)) {
    // Damage to the frame alone needs no WM_PAINT, so it is settled here and the search goes on.
    // The search can therefore run window procedures. The flag is cleared before the send so that
    // a new request made by the handler isn't lost.
    if (w->ncDirty && w->update.empty() && !w->internalPaint) {
      w->ncDirty = false;
      Send(h, WM_NCPAINT, 1, 0);
      if (!(w = Find(h))) return nullptr;
    }
    if (!w->update.empty() || w->internalPaint) return h;
  }
  // Works on a copy, because handlers run during the recursion can add or remove children.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids)
    if (HWND r = FindIn(c, filter)) return r;
  return nullptr;
}

HWND FindPaintWindow(HWND filter) {
  EnsureInit();
  std::vector<HWND> tops = Find(S().desktop)->children;
  for (HWND t : tops)
    if (HWND r = FindIn(t, filter)) return r;
  return nullptr;
}

// Lists the handles in tree order, parent first, so that parents are painted before the children
// drawn over them.
static void Collect(HWND h, std::vector<HWND>& out, bool kids) {
  Window* w = Find(h);
  if (!w) return;
  out.push_back(h);
  if (kids)
    for (HWND c : w->children) Collect(c, out, true);
}

// Paints synchronously. The list of handles is taken before any message goes out, so windows
// destroyed meanwhile are skipped and windows created meanwhile wait for a later pass.
void PaintNow(HWND h, bool children) {
  std::vector<HWND> list;
  Collect(h, list, children);
  for (HWND x : list) {
    Window* w = Find(x);
    if (!w || !NeedsPaint(w)) continue;
    // With client damage only WM_PAINT is sent, since BeginPaint sends WM_NCPAINT itself when the
    // frame is dirty too.
    if (w->update.empty() && !w->internalPaint) {
      w->ncDirty = false;
      Send(x, WM_NCPAINT, 1, 0);
    } else {
      Send(x, WM_PAINT, 0, 0);
    }
  }
}

static POINT SurfaceOrigin(const Window* root) {
  RECT r = ScreenWindowRect(root);
  return POINT{r.left, r.top};
}

// The visible part of a window in its top-level surface's coordinates.
static Rgn VisibleRegion(Window* w, bool windowArea, bool clipChildren, bool clipSiblings) {
  // Starts from the window's own area and cuts it down while walking up to the root. The result is
  // empty for a window that isn't visible.
  Rgn v;
  if (!ReallyVisible(w)) return v;
  Window* root = Find(Root(w->hwnd));
  if (!root) return v;
  POINT so = SurfaceOrigin(root);
  // Screen coordinates become surface coordinates by subtracting the root's top-left corner. With
  // the root at (100,100), a client area starting at (120,150) starts at (20,50) on the surface.
  auto toSurface = [&](RECT r) { return RectOffset(r, -so.x, -so.y); };
  v.add(toSurface(windowArea ? ScreenWindowRect(w) : ScreenClientRect(w)));
  for (Window* a = w; a;) {
    if (a != w) v.intersect(toSurface(ScreenClientRect(a)));
    if (a->hasRgn) {
      // Window regions are stored relative to the window's top-left corner, so the copy is shifted
      // to where that window lies on the surface. The regions of ancestors limit their descendants
      // as well.
      Rgn wr = a->windowRgn;
      RECT ar = toSurface(ScreenWindowRect(a));
      wr.offset(ar.left, ar.top);
      v.intersect(wr);
    }
    // Stops before looking at the root's siblings. Other top-level windows have surfaces of their
    // own, so overlap between them is no matter for clipping and is resolved in CaptureScreen.
    if (a == root) break;
    Window* p = Find(a->parent);
    if (!p) break;
    if ((a->style & WS_CLIPSIBLINGS) || (a == w && clipSiblings)) {
      // Children are stored topmost first, so the siblings ahead of this window in the list are
      // those lying over it. The loop ends on reaching the window itself.
      for (HWND sib : p->children) {
        if (sib == a->hwnd) break;
        Window* sw = Find(sib);
        if (sw && (sw->style & WS_VISIBLE)) v.sub(toSurface(ScreenWindowRect(sw)));
      }
    }
    a = p;
  }
  if (clipChildren)
    for (HWND c : w->children) {
      Window* cw = Find(c);
      if (cw && (cw->style & WS_VISIBLE)) v.sub(toSurface(ScreenWindowRect(cw)));
    }
  if (root->surface) v.intersect(RECT{0, 0, root->surface->width, root->surface->height});
  return v;
}

// A DC over the window's top-level surface; `extra` further limits drawing (surface coordinates).
static HDC MakeDC(Window* w, bool windowArea, bool clipChildren, bool clipSiblings, const Rgn* extra) {
  // All the DC functions here end in this one. The DC's origin is the window's or the client
  // area's top-left corner on the shared surface, and the DC is recorded so that ReleaseDC can
  // find it.
  auto& s = S();
  if (w->hwnd == s.desktop) {
    auto& ds = DesktopSurface();
    RECT r = w->rect;
    if (!ds) ds = std::make_shared<detail::Surface>(r.right - r.left, r.bottom - r.top);
    HDC dc = detail::CreateSurfaceDC(ds, POINT{0, 0}, {});
    DCs()[dc] = DCInfo{w->hwnd, windowArea};
    return dc;
  }
  Window* root = Find(Root(w->hwnd));
  if (!root) return nullptr;
  // The surface is created when first drawn on. If resizing gives none, a 0 by 0 surface stands
  // in, so there is still something to attach the DC to.
  if (!root->surface) ResizeSurface(root);
  if (!root->surface) root->surface = std::make_shared<detail::Surface>(0, 0);
  POINT so = SurfaceOrigin(root);
  RECT area = windowArea ? ScreenWindowRect(w) : ScreenClientRect(w);
  POINT origin{area.left - so.x, area.top - so.y};
  Rgn v = VisibleRegion(w, windowArea, clipChildren, clipSiblings);
  if (extra) v.intersect(*extra);
  std::vector<RECT> clip = v.rects;
  // A fully covered window passes one empty rectangle rather than an empty list, because an empty
  // list is what the unrestricted desktop DC passes.
  if (clip.empty()) clip.push_back(RECT{0, 0, 0, 0});
  HDC dc = detail::CreateSurfaceDC(root->surface, origin, clip);
  if (dc) DCs()[dc] = DCInfo{w->hwnd, windowArea};
  return dc;
}

static HDC ClientDC(Window* w) {
  return MakeDC(w, false, (w->style & WS_CLIPCHILDREN) != 0, (w->style & WS_CLIPSIBLINGS) != 0, nullptr);
}

// Limits drawing to the ring between window and client edges, so frame painting can't overwrite
// client contents. The origin is the window's corner, as PaintNonClient expects.
static HDC NonClientDC(Window* w) {
  Window* root = Find(Root(w->hwnd));
  Rgn nc;
  if (root) {
    POINT so = SurfaceOrigin(root);
    nc.add(RectOffset(ScreenWindowRect(w), -so.x, -so.y));
    nc.sub(RectOffset(ScreenClientRect(w), -so.x, -so.y));
  }
  return MakeDC(w, true, false, (w->style & WS_CLIPSIBLINGS) != 0, &nc);
}

// A class background may be a system colour index plus one instead of a brush handle. COLOR_WINDOW
// + 1 is 6, which gives the brush of index 5. Null passes through unchanged.
static HBRUSH RealBrush(HBRUSH b) {
  uintptr_t v = reinterpret_cast<uintptr_t>(b);
  if (v >= 1 && v <= 31) return GetSysColorBrush(int(v) - 1);
  return b;
}

// Read by PaintNonClient at each frame paint. Changing it invalidates nothing, so frames already
// drawn keep their look until they are next painted.
bool g_visualStyles = false;

namespace {

// Blends each channel linearly, t parts of n from a towards b. For channels 70 and 38 with t = 5
// and n = 20 the result is (70*15 + 38*5) / 20 = 62. A zero n is raised to 1 to avoid dividing by
// zero.
COLORREF MixColor(COLORREF a, COLORREF b, int t, int n) {
  auto m = [&](int sh) { return ((int((a >> sh) & 0xFF) * (n - t) + int((b >> sh) & 0xFF) * t) / std::max(n, 1)) & 0xFF; };
  return COLORREF(m(0) | m(8) << 8 | m(16) << 16);
}

void FillColor(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// The flat, visual-style frame: a vertical gradient caption, a one-colour border, flat buttons.
void PaintStyledNonClient(Window* w, HDC dc, bool active) {
  RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  DWORD st = w->style, ex = w->exStyle;
  const COLORREF top = active ? RGB(70, 126, 204) : RGB(164, 182, 210), bottom = active ? RGB(38, 86, 164) : RGB(140, 160, 192);
  const COLORREF outline = active ? RGB(24, 56, 118) : RGB(120, 138, 170);
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so a captioned window without WS_THICKFRAME
  // counts as a dialog frame. This is also why the caption tests compare both bits instead of
  // testing for non-zero.
  bool dlg = (ex & WS_EX_DLGMODALFRAME) || ((st & WS_DLGFRAME) && !(st & WS_THICKFRAME));
  int frame = (dlg || (st & WS_THICKFRAME)) ? GetSystemMetrics(dlg ? SM_CXDLGFRAME : SM_CXFRAME) : (st & WS_BORDER) ? 1 : 0;
  if (frame) {
    HBRUSH o = CreateSolidBrush(outline);
    FrameRect(dc, &r, o);
    DeleteObject(o);
    // r shrinks with each ring drawn. One outline pixel and frame - 1 filled ones leave it exactly
    // inside the frame.
    r.left++, r.top++, r.right--, r.bottom--;
    HBRUSH f = CreateSolidBrush(bottom);
    for (int i = 1; i < frame; i++) {
      FrameRect(dc, &r, f);
      r.left++, r.top++, r.right--, r.bottom--;
    }
    DeleteObject(f);
  }
  if ((st & WS_CAPTION) == WS_CAPTION) {
    bool tool = (ex & WS_EX_TOOLWINDOW) != 0;
    int ch = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
    // The gradient reaches up over the frame to just below the outline. With a frame of 4 and a
    // caption height of 19, r.top is 4 and the gradient covers rows 1 to 22, the last row being
    // exactly the bottom colour.
    RECT cap{r.left, r.top - frame + 1, r.right, r.top + ch - 1};
    for (int y = cap.top; y < cap.bottom + 1; ++y)
      FillColor(dc, RECT{cap.left, y, cap.right, y + 1}, MixColor(top, bottom, y - cap.top, cap.bottom - cap.top));
    int bs = ch - 6, x = cap.right - 3, textRight = cap.right - 3;
    auto button = [&](int kind, bool enabled) {  // 0 close, 1 max, 2 min, 3 help, 4 restore
      // Buttons are laid out from right to left, and each call moves x and the right limit of the
      // title. With bs = 13 and cap.right = 200, the first button covers 184 to 197, the text ends
      // at 181 and the next button covers 169 to 182.
      x -= bs;
      RECT b{x, r.top + 2, x + bs, r.top + 2 + bs};
      FillColor(dc, b, kind == 0 ? (active ? RGB(210, 80, 60) : RGB(196, 150, 150)) : MixColor(top, RGB(255, 255, 255), 1, 4));
      HPEN pen = CreatePen(PS_SOLID, 2, enabled ? RGB(255, 255, 255) : MixColor(top, RGB(255, 255, 255), 1, 2));
      HGDIOBJ old = SelectObject(dc, pen);
      int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2, k = bs / 4;
      if (kind == 0) {
        MoveToEx(dc, cx - k, cy - k, nullptr), LineTo(dc, cx + k + 1, cy + k + 1);
        MoveToEx(dc, cx + k, cy - k, nullptr), LineTo(dc, cx - k - 1, cy + k + 1);
      } else if (kind == 1 || kind == 4) {
        HGDIOBJ ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, cx - k, cy - k, cx + k + 1, cy + k + 1);
        SelectObject(dc, ob);
      } else if (kind == 2) {
        MoveToEx(dc, cx - k, cy + k, nullptr), LineTo(dc, cx + k + 1, cy + k);
      } else {
        MoveToEx(dc, cx - k + 1, cy - k + 1, nullptr), LineTo(dc, cx, cy - k), LineTo(dc, cx + k - 1, cy - k + 1);
        LineTo(dc, cx, cy), LineTo(dc, cx, cy + 1);
        MoveToEx(dc, cx, cy + k, nullptr), LineTo(dc, cx, cy + k + 1);
      }
      SelectObject(dc, old);
      DeleteObject(pen);
      textRight = x - 3;
      x -= 2;
    };
    if (st & WS_SYSMENU) {
      button(0, !(w->cls->style & CS_NOCLOSE));
      // If either box style is present both buttons are drawn, the absent one in its disabled
      // look.
      if ((st & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) && !tool) {
        button((st & WS_MAXIMIZE) ? 4 : 1, (st & WS_MAXIMIZEBOX) != 0);
        button(2, (st & WS_MINIMIZEBOX) != 0);
      } else if (ex & WS_EX_CONTEXTHELP) {
        button(3, true);
      }
    }
    int textLeft = cap.left + 4;
    if ((st & WS_SYSMENU) && !tool) {
      // Icons are tried in order: the window's small one, the class's small one, the window's big
      // one, the class's big one. The title is indented even when none is found.
      HICON icon = w->iconSmall ? w->iconSmall : w->cls->iconSm ? w->cls->iconSm : w->iconBig ? w->iconBig : w->cls->icon;
      if (icon) DrawIconEx(dc, cap.left + 2, r.top + (ch - 16) / 2, icon, 16, 16, 0, nullptr, DI_NORMAL);
      textLeft += 18;
    }
    if (!w->text.empty()) {
      // The DC may belong to a caller, as in DefPrint, so mode, colour and font are put back. The
      // font must be deselected before it is deleted.
      LOGFONTA lf = DefaultCaptionFont();
      HFONT font = CreateFontIndirectA(&lf);
      HGDIOBJ old = SelectObject(dc, font);
      int mode = SetBkMode(dc, TRANSPARENT);
      COLORREF color = SetTextColor(dc, active ? RGB(255, 255, 255) : RGB(232, 236, 244));
      RECT tr{textLeft, r.top, textRight, r.top + ch - 1};
      DrawTextA(dc, w->text.c_str(), int(w->text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      SetTextColor(dc, color);
      SetBkMode(dc, mode);
      SelectObject(dc, old);
      DeleteObject(font);
    }
  }
}
}  // namespace

// Draws the frame from the outside inwards, with r always holding what is left. The DC's origin
// must be the window's top-left corner. Windows without a full caption use the classic drawing
// even when visual styles are on.
void PaintNonClient(Window* w, HDC dc, bool active) {
  if (g_visualStyles && (w->style & WS_CAPTION) == WS_CAPTION) {
    PaintStyledNonClient(w, dc, active);
    return;
  }
  RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  DWORD st = w->style, ex = w->exStyle;
  int frame = 0;
  bool dlg = (ex & WS_EX_DLGMODALFRAME) || ((st & WS_DLGFRAME) && !(st & WS_THICKFRAME));
  if (dlg || (st & WS_THICKFRAME)) {
    frame = GetSystemMetrics(dlg ? SM_CXDLGFRAME : SM_CXFRAME);
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    HBRUSH face = GetSysColorBrush(COLOR_3DFACE);
    // DrawEdge has already taken two pixels on each side and shrunk r by them, so the fill starts
    // at 2. A frame of 4 gets two more rings.
    for (int i = 2; i < frame; i++) {
      FrameRect(dc, &r, face);
      r.left++, r.top++, r.right--, r.bottom--;
    }
  } else if (st & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    r.left++, r.top++, r.right--, r.bottom--;
  }
  if ((st & WS_CAPTION) == WS_CAPTION) {
    bool tool = (ex & WS_EX_TOOLWINDOW) != 0;
    int ch = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
    // The caption bar is one pixel shorter than the metric; the remaining row is the face-coloured
    // line below it.
    RECT cap{r.left, r.top, r.right, r.top + ch - 1};
    FillRect(dc, &cap, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    RECT line{r.left, cap.bottom, r.right, cap.bottom + 1};
    FillRect(dc, &line, GetSysColorBrush(COLOR_3DFACE));
    int bw = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE) - 2;
    int bh = GetSystemMetrics(tool ? SM_CYSMSIZE : SM_CYSIZE) - 4;
    int x = cap.right - 2;
    int textRight = cap.right - 2;
    // Places the buttons from right to left, as the styled frame does, with gap as the space left
    // before the next one. The zero gap after the maximize button makes it touch the minimize
    // button. ncPressed holds the hit-test code of the button shown pushed in.
    auto button = [&](UINT kind, bool enabled, LRESULT ht, int gap) {
      x -= bw;
      RECT b{x, cap.top + 2, x + bw, cap.top + 2 + bh};
      UINT state = kind | (enabled ? 0 : DFCS_INACTIVE) | (w->ncPressed == ht ? DFCS_PUSHED : 0);
      DrawFrameControl(dc, &b, DFC_CAPTION, state);
      textRight = x - 2;
      x -= gap;
    };
    if (st & WS_SYSMENU) {
      button(DFCS_CAPTIONCLOSE, !(w->cls->style & CS_NOCLOSE), HTCLOSE, 2);
      if ((st & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) && !tool) {
        button((st & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX, (st & WS_MAXIMIZEBOX) != 0, HTMAXBUTTON, 0);
        button((st & WS_MINIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN, (st & WS_MINIMIZEBOX) != 0, HTMINBUTTON, 2);
      } else if (ex & WS_EX_CONTEXTHELP) {
        button(DFCS_CAPTIONHELP, true, HTHELP, 2);
      }
    }
    int textLeft = cap.left + 2;
    if ((st & WS_SYSMENU) && !tool) {
      HICON icon = w->iconSmall ? w->iconSmall : w->cls->iconSm ? w->cls->iconSm : w->iconBig ? w->iconBig : w->cls->icon;
      if (icon) DrawIconEx(dc, cap.left + 1, cap.top + 1, icon, 16, 16, 0, nullptr, DI_NORMAL);
      textLeft += 18;
    }
    if (!w->text.empty()) {
      LOGFONTA lf = DefaultCaptionFont();
      if (tool) lf.lfWeight = 400;
      HFONT font = CreateFontIndirectA(&lf);
      HGDIOBJ old = SelectObject(dc, font);
      int mode = SetBkMode(dc, TRANSPARENT);
      COLORREF color = SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      RECT tr{textLeft, cap.top, textRight, cap.bottom};
      DrawTextA(dc, w->text.c_str(), int(w->text.size()), &tr,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | DT_LEFT);
      SetTextColor(dc, color);
      SetBkMode(dc, mode);
      SelectObject(dc, old);
      DeleteObject(font);
    }
    r.top += ch;
  }
  if (ex & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (ex & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if (st & (WS_VSCROLL | WS_HSCROLL)) {
    // The bars lie just outside the client area, so they are placed from the client rect, moved
    // into window coordinates.
    RECT c = RectOffset(w->client, -w->rect.left, -w->rect.top);
    HBRUSH bar = GetSysColorBrush(COLOR_SCROLLBAR);
    if (st & WS_VSCROLL) {
      RECT v{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
      FillRect(dc, &v, bar);
    }
    if (st & WS_HSCROLL) {
      RECT hb{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
      FillRect(dc, &hb, bar);
    }
    if ((st & WS_VSCROLL) && (st & WS_HSCROLL)) {
      RECT corner{c.right, c.bottom, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
      FillRect(dc, &corner, GetSysColorBrush(COLOR_3DFACE));
    }
  }
}

// Default frame painting. When the GetWindowDC entry has been redirected, the DC it returns is
// tried first; otherwise the DC is clipped to the frame.
void DefNcPaint(Window* w) {
  // A redirected GetWindowDC may hand out another DC for the frame (a control printing itself).
  if (detail::GetWindowDCEntry()[0] == 0xE9) {
    HWND h = w->hwnd;
    HDC other = GetWindowDC(h);
    if (!(w = Find(h))) return;
    // A DC not recorded for this window came from the redirection, so the frame goes there. Its
    // state is restored and it isn't released, since it wasn't made here.
    if (other && WindowFromDC(other) != h) {
      int sd = SaveDC(other);
      PaintNonClient(w, other, w->ncActive);
      RestoreDC(other, sd);
      return;
    }
    if (other) ReleaseDC(h, other);
  }
  HDC dc = NonClientDC(w);
  if (!dc) return;
  PaintNonClient(w, dc, w->ncActive);
  ReleaseDC(w->hwnd, dc);
}

// Returns 0 when the class has no background brush, which makes BeginPaint report in fErase that
// erasing is left to the painter.
LRESULT DefEraseBackground(Window* w, HDC dc) {
  HBRUSH br = RealBrush(w->cls->background);
  if (!br || !dc) return 0;
  RECT rc = ClientSize(w);
  FillRect(dc, &rc, br);
  return 1;
}

// Renders the window into a given DC: frame, background, client contents, then children. The
// window is looked up again between steps, because the messages can destroy it.
void DefPrint(Window* w, HDC dc, LPARAM flags) {
  HWND h = w->hwnd;
  if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(h)) return;
  if (flags & PRF_NONCLIENT) {
    int sd = SaveDC(dc);
    PaintNonClient(w, dc, w->ncActive);
    RestoreDC(dc, sd);
    if (!(w = Find(h))) return;
  }
  int sd = SaveDC(dc);
  // With the frame included, the client area moves in by the frame's thickness; without it, the
  // client area starts at the DC's origin.
  if (flags & PRF_NONCLIENT) OffsetViewportOrgEx(dc, w->client.left - w->rect.left, w->client.top - w->rect.top, nullptr);
  RECT c = ClientSize(w);
  IntersectClipRect(dc, 0, 0, c.right, c.bottom);
  if (flags & PRF_ERASEBKGND) Send(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  if ((flags & PRF_CLIENT) && Find(h)) Send(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags);
  if ((flags & PRF_CHILDREN) && (w = Find(h))) {
    // Children are printed in reverse list order, bottom to top, so that upper ones cover lower
    // ones.
    std::vector<HWND> kids(w->children.rbegin(), w->children.rend());
    for (HWND k : kids) {
      Window* kw = Find(k);
      if (!kw || !(kw->style & WS_VISIBLE)) continue;
      int s2 = SaveDC(dc);
      OffsetViewportOrgEx(dc, kw->rect.left, kw->rect.top, nullptr);
      IntersectClipRect(dc, 0, 0, kw->rect.right - kw->rect.left, kw->rect.bottom - kw->rect.top);
      // Child frames are part of the parent's client picture, so PRF_NONCLIENT is added even if
      // the caller asked for the client area alone.
      Send(k, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags | PRF_NONCLIENT);
      RestoreDC(dc, s2);
    }
  }
  RestoreDC(dc, sd);
}

}  // namespace win::user

namespace win {
using namespace win::user;

// A region takes precedence over a rectangle, and with neither the whole client area is used.
static Rgn ClientRgnFrom(Window* w, const RECT* r, HRGN rgn) {
  Rgn out;
  if (rgn) out = RegionFromHandle(rgn);
  else if (r) out.add(*r);
  else out.add(RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top});
  return out;
}

// The common entry for invalidating, validating and immediate updates. It records the change
// through InvalidateTree first, then sends messages if RDW_UPDATENOW or RDW_ERASENOW asks for it;
// the former wins when both are set.
BOOL RedrawWindow(HWND h, const RECT* r, HRGN rgn, UINT flags) {
  EnsureInit();
  if (!h) h = S().desktop;
  Window* w = Find(h);
  if (!w) return FALSE;
  // Invalidating the whole desktop, which a null handle also means, is passed on to each top-level
  // window with its frame.
  if (h == S().desktop && (flags & RDW_INVALIDATE) && !r && !rgn) {
    std::vector<HWND> tops = w->children;
    for (HWND t : tops) RedrawWindow(t, nullptr, nullptr, flags | RDW_FRAME);
    return TRUE;
  }
  Rgn area = ClientRgnFrom(w, r, rgn);
  if ((flags & RDW_FRAME) && !r && !rgn && (flags & RDW_INVALIDATE)) {
    if (ReallyVisible(w)) w->ncDirty = true;
  }
  // RDW_FRAME goes down the tree only along with RDW_ALLCHILDREN. Otherwise a request without a
  // rectangle or region marks this window's frame, and child frames are marked only where the area
  // touches them.
  UINT tflags = flags & ~RDW_FRAME;
  if ((flags & RDW_INVALIDATE) && (flags & RDW_FRAME) && (flags & RDW_ALLCHILDREN)) tflags |= RDW_FRAME;
  InvalidateTree(w, &area, tflags);
  if ((flags & RDW_VALIDATE) && (flags & RDW_NOFRAME)) w->ncDirty = false;
  bool kids = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
  if (flags & RDW_UPDATENOW) {
    PaintNow(h, kids);
  } else if (flags & RDW_ERASENOW) {
    std::vector<HWND> list;
    Collect(h, list, kids);
    for (HWND x : list) {
      Window* xw = Find(x);
      if (!xw || !ReallyVisible(xw)) continue;
      if (xw->ncDirty) {
        xw->ncDirty = false;
        Send(x, WM_NCPAINT, 1, 0);
        if (!(xw = Find(x))) continue;
      }
      // Erases now but leaves the update region in place, so WM_PAINT still follows. Clearing the
      // erase flag keeps BeginPaint from erasing the same area again.
      if (xw->erase && !xw->update.empty()) {
        xw->erase = false;
        Rgn upd = xw->update;
        Window* root = Find(Root(x));
        RECT cr = ScreenClientRect(xw), rr = ScreenWindowRect(root);
        // The update region is in client coordinates while MakeDC's extra clip is in surface
        // coordinates, hence the shift by the client's offset from the root.
        upd.offset(cr.left - rr.left, cr.top - rr.top);
        HDC dc = MakeDC(xw, false, (xw->style & WS_CLIPCHILDREN) != 0, (xw->style & WS_CLIPSIBLINGS) != 0, &upd);
        Send(x, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(x, dc);
      }
    }
  }
  return TRUE;
}

BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase) {
  if (h && !Find(h)) return FALSE;
  return RedrawWindow(h, r, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}
BOOL InvalidateRgn(HWND h, HRGN rgn, BOOL erase) {
  if (h && !Find(h)) return FALSE;
  if (!rgn) return InvalidateRect(h, nullptr, erase);
  return RedrawWindow(h, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}
// Child windows keep their pending updates, because RDW_NOCHILDREN stops the walk at this window.
BOOL ValidateRect(HWND h, const RECT* r) {
  if (h && !Find(h)) return FALSE;
  return RedrawWindow(h, r, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}
BOOL ValidateRgn(HWND h, HRGN rgn) {
  if (h && !Find(h)) return FALSE;
  return RedrawWindow(h, nullptr, rgn, RDW_VALIDATE | RDW_NOCHILDREN);
}
// Paints the window and all its descendants before returning. Windows with nothing pending get no
// message.
BOOL UpdateWindow(HWND h) {
  if (!Find(h)) return FALSE;
  return RedrawWindow(h, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Returns the bounding box in client coordinates. It has to be asked before BeginPaint, which
// empties the update region.
BOOL GetUpdateRect(HWND h, RECT* r, BOOL erase) {
  Window* w = Find(h);
  if (!w) return FALSE;
  if (erase && w->erase && !w->update.empty()) RedrawWindow(h, nullptr, nullptr, RDW_ERASENOW | RDW_NOCHILDREN);
  if (!(w = Find(h))) return FALSE;
  if (r) *r = w->update.box();
  return !w->update.empty();
}
// Copies the update region into the caller's region and returns its kind, NULLREGION if nothing is
// pending.
int GetUpdateRgn(HWND h, HRGN rgn, BOOL erase) {
  Window* w = Find(h);
  if (!w || !rgn) return ERROR;
  if (erase && w->erase && !w->update.empty()) RedrawWindow(h, nullptr, nullptr, RDW_ERASENOW | RDW_NOCHILDREN);
  if (!(w = Find(h))) return ERROR;
  HRGN copy = HandleFromRegion(w->update);
  int type = CombineRgn(rgn, copy, nullptr, RGN_COPY);
  DeleteObject(copy);
  return type;
}

// Turns the pending update into a clipped DC. The order matters: hide the caret, paint the frame,
// take over and clear the update state, then erase. EndPaint must follow to release the DC and
// show the caret again.
HDC BeginPaint(HWND h, PAINTSTRUCT* ps) {
  Window* w = Find(h);
  if (!w || !ps) return nullptr;
  auto keep = Keep(h);
  bool caret = S().caret.hwnd == h && HideCaret(h);
  if (w->ncDirty) {
    w->ncDirty = false;
    Send(h, WM_NCPAINT, 1, 0);
    if (!(w = Find(h))) return nullptr;
  }
  Rgn upd = w->update;
  bool erase = w->erase;
  // Cleared before the background is erased or the caller draws, so areas invalidated during
  // painting count as new. If the region stayed, the window would be found again for WM_PAINT
  // without end.
  w->update.clear();
  w->erase = false;
  w->internalPaint = false;
  Window* root = Find(Root(h));
  Rgn surf = upd;
  if (root) {
    RECT cr = ScreenClientRect(w), rr = ScreenWindowRect(root);
    // Shifts a copy for clipping while rcPaint keeps client coordinates. With the client area at
    // (8,30) on the surface, an update of (0,0,50,20) clips to (8,30,58,50).
    surf.offset(cr.left - rr.left, cr.top - rr.top);
  }
  HDC dc = MakeDC(w, false, (w->style & WS_CLIPCHILDREN) != 0, (w->style & WS_CLIPSIBLINGS) != 0, &surf);
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  ps->rcPaint = upd.box();
  ps->fErase = TRUE;
  ps->fRestore = caret;
  // A zero answer means the handler didn't erase, so fErase tells the painter to do it.
  if (erase && dc) ps->fErase = Send(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
}

BOOL EndPaint(HWND h, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  if (ps->hdc) ReleaseDC(h, ps->hdc);
  if (ps->fRestore) ShowCaret(h);
  return TRUE;
}

HDC GetDC(HWND h) {
  EnsureInit();
  Window* w = Find(h ? h : S().desktop);
  if (!w) return nullptr;
  return ClientDC(w);
}

// Works like GetDC, but flags can choose the whole window, force child or sibling clipping and
// apply a region. Flags add to the window's clip styles and don't switch them off.
HDC GetDCEx(HWND h, HRGN clip, DWORD flags) {
  EnsureInit();
  Window* w = Find(h ? h : S().desktop);
  if (!w) return nullptr;
  bool windowArea = (flags & DCX_WINDOW) != 0;
  bool kids = (flags & DCX_CLIPCHILDREN) || (w->style & WS_CLIPCHILDREN);
  bool sibs = (flags & DCX_CLIPSIBLINGS) || (w->style & WS_CLIPSIBLINGS);
  Rgn extra;
  const Rgn* ep = nullptr;
  Window* root = Find(Root(w->hwnd));
  // The handle value 1 is no real region; WM_NCPAINT uses it to mean the whole frame. It must be
  // neither read nor deleted.
  bool validClip = clip && reinterpret_cast<uintptr_t>(clip) > 1;
  if (validClip && root && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
    Rgn r = RegionFromHandle(clip);  // screen coordinates
    RECT rr = ScreenWindowRect(root);
    r.offset(-rr.left, -rr.top);
    if (flags & DCX_INTERSECTRGN) {
      extra = r;
    } else {
      // Excluding is done by starting from the whole surface and removing the region, so MakeDC
      // only has to intersect.
      extra.add(RECT{0, 0, root->surface ? root->surface->width : 0, root->surface ? root->surface->height : 0});
      extra.sub(r);
    }
    ep = &extra;
  }
  // The region now belongs to this function, so the caller must not use or delete it afterwards.
  if (validClip) DeleteObject(clip);
  if (h == S().desktop || !h) return MakeDC(w, windowArea, false, false, nullptr);
  return MakeDC(w, windowArea, kids, sibs, ep);
}

HDC GetWindowDC(HWND h) {
  unsigned char* entry = detail::GetWindowDCEntry();
  // If the entry starts with 0xE9, the next four bytes are a signed distance counted from the end
  // of the five-byte entry, and the call goes on to that address.
  if (entry[0] == 0xE9) {
    int32_t rel;
    memcpy(&rel, entry + 1, 4);
    auto target = reinterpret_cast<HDC (*)(HWND)>(entry + 5 + rel);
    return target(h);
  }
  EnsureInit();
  Window* w = Find(h ? h : S().desktop);
  if (!w) return nullptr;
  return MakeDC(w, true, false, (w->style & WS_CLIPSIBLINGS) != 0, nullptr);
}

// Finds the DC by its handle alone and ignores the window. A DC that isn't recorded, such as a
// memory DC, is left alone and gives 0.
int ReleaseDC(HWND, HDC dc) {
  auto it = DCs().find(dc);
  if (it == DCs().end()) return 0;
  DCs().erase(it);
  DeleteDC(dc);
  return 1;
}

HWND WindowFromDC(HDC dc) {
  auto it = DCs().find(dc);
  return it == DCs().end() ? nullptr : it->second.hwnd;
}

// No pixels are moved. Pending updates and, if asked, child windows are shifted, and the whole
// scrolled area is reported and invalidated for redrawing. Without SW_INVALIDATE the caller has to
// arrange the redraw.
int ScrollWindowEx(HWND h, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN rgnUpdate, RECT* rcUpdate,
                   UINT flags) {
  Window* w = Find(h);
  if (!w) return ERROR;
  RECT area = scroll ? *scroll : RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  if (clip) area = RectIntersect(area, *clip);
  // pending updates move with the contents
  Rgn moved;
  for (auto& r : w->update.rects) {
    // The part of a pending update inside the area moves along: with dy = -20, (0,50,100,60)
    // becomes (0,30,100,40). Parts outside stay where they are.
    RECT in = RectIntersect(r, area);
    if (!RectEmpty(in)) moved.add(RectOffset(in, dx, dy));
  }
  w->update.sub(area);
  w->update.add(moved);
  if (flags & SW_SCROLLCHILDREN) {
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) {
      Window* cw = Find(c);
      if (!cw) continue;
      // With no scroll rectangle all children move; otherwise just those whose top-left corner
      // lies in the area.
      if (!scroll || RectContains(area, POINT{cw->rect.left, cw->rect.top}))
        SetWindowPos(c, nullptr, cw->rect.left - w->client.left + dx, cw->rect.top - w->client.top + dy, 0, 0,
                     SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
  // the contents are drawn again rather than moved
  if (rcUpdate) *rcUpdate = area;
  if (rgnUpdate) SetRectRgn(rgnUpdate, area.left, area.top, area.right, area.bottom);
  if (flags & SW_INVALIDATE) {
    Rgn a;
    a.add(area);
    InvalidateTree(w, &a, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) |
                              ((flags & SW_SCROLLCHILDREN) ? RDW_ALLCHILDREN : 0));
  }
  return RectEmpty(area) ? NULLREGION : SIMPLEREGION;
}

// Children move only when no rectangle is given, that is, when the whole client area scrolls.
BOOL ScrollWindow(HWND h, int dx, int dy, const RECT* r, const RECT* clip) {
  return ScrollWindowEx(h, dx, dy, r, clip, nullptr, nullptr, SW_INVALIDATE | SW_ERASE | (r ? 0 : SW_SCROLLCHILDREN)) !=
         ERROR;
}

// Takes ownership of the region, so the caller must not delete it. The handle is kept for
// GetWindowRgn, and a rectangle copy relative to the window's corner is kept for clipping. Null
// removes the region.
int SetWindowRgn(HWND h, HRGN rgn, BOOL redraw) {
  Window* w = Find(h);
  if (!w) return 0;
  Rgn before;
  // Setting the same handle again must not delete it, since it stays in use.
  if (w->rgnHandle != rgn) {
    if (w->rgnHandle) DeleteObject(w->rgnHandle);
  }
  w->rgnHandle = rgn;
  w->hasRgn = rgn != nullptr;
  w->windowRgn = RegionFromHandle(rgn);
  SetWindowPos(h, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | (redraw ? 0 : SWP_NOREDRAW));
  if ((w = Find(h)) && redraw) {
    InvalidateWindowArea(w, true);
    if (!IsTopLevel(w))
      if (Window* p = Find(w->parent)) {
        Rgn a;
        a.add(w->rect);
        InvalidateTree(p, &a, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      }
  }
  return 1;
}

int GetWindowRgn(HWND h, HRGN rgn) {
  Window* w = Find(h);
  if (!w || !rgn || !w->hasRgn || !w->rgnHandle) return ERROR;
  return CombineRgn(rgn, w->rgnHandle, nullptr, RGN_COPY);
}

// Returns the live surface of the whole top-level tree, even for a child handle, after painting
// what is pending. This sends messages, so windows may be gone when it returns.
std::shared_ptr<detail::Surface> GetWindowSurface(HWND h) {
  EnsureInit();
  Window* w = Find(h);
  if (!w) return nullptr;
  HWND root = Root(h);
  Window* rw = Find(root);
  if (!rw) return nullptr;
  if (root == S().desktop) return DesktopSurface();
  ResizeSurface(rw);
  // Painting can invalidate other windows, so passes repeat until nothing is left. The limit of 50
  // ends the loop for a window that invalidates itself on each paint.
  for (int pass = 0; pass < 50; pass++) {
    std::vector<HWND> list;
    Collect(root, list, true);
    bool any = false;
    for (HWND x : list)
      if (Window* xw = Find(x); xw && NeedsPaint(xw)) any = true;
    if (!any) break;
    PaintNow(root, true);
  }
  rw = Find(root);
  return rw ? rw->surface : nullptr;
}

// Composes a screen picture by copying the visible top-level windows over a plain background,
// bottom to top. The area may reach beyond the windows, and an inverted one gives an empty
// picture.
std::shared_ptr<detail::Surface> CaptureScreen(const RECT& area) {
  EnsureInit();
  int w = std::max(0, int(area.right - area.left)), h = std::max(0, int(area.bottom - area.top));
  auto out = std::make_shared<detail::Surface>(w, h, 0xFF3A6EA5);  // the desktop's colour
  Window* desktop = Find(S().desktop);
  if (!desktop) return out;
  std::vector<HWND> order(desktop->children.rbegin(), desktop->children.rend());  // bottom first
  for (HWND top : order) {
    Window* tw = Find(top);
    if (!tw || !(tw->style & WS_VISIBLE) || tw->messageOnly) continue;
    auto surf = GetWindowSurface(top);
    if (!(tw = Find(top)) || !surf) continue;
    RECT r = ScreenWindowRect(tw);
    // A window of a class with a drop shadow darkens a band below and right of it.
    if (tw->cls && (tw->cls->style & CS_DROPSHADOW)) {
      const int band = 4;
      for (int y = r.top + band; y < r.bottom + band; y++)
        for (int x = r.left + band; x < r.right + band; x++) {
          // Skips pixels the window itself will cover. A 100 by 50 window at (0,0) shades columns
          // 100 to 103 and rows 50 to 53, starting 4 pixels in from the far corners.
          if (x < r.right && y < r.bottom) continue;
          int sx = x - area.left, sy = y - area.top;
          if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
          uint32_t& p = out->pixels[size_t(sy) * size_t(w) + size_t(sx)];
          // Halves all three channels at once; the mask drops bits shifted in from the
          // neighbouring channel. 0x3A6EA5 becomes 0x1D3752.
          p = 0xFF000000u | ((p >> 1) & 0x7F7F7Fu);
        }
    }
    for (int y = 0; y < surf->height; y++) {
      int sy = r.top + y - area.top;
      if (sy < 0 || sy >= h) continue;
      for (int x = 0; x < surf->width; x++) {
        int sx = r.left + x - area.left;
        if (sx < 0 || sx >= w) continue;
        // A top-level window's surface starts at its window corner, so surface coordinates can be
        // tested against the window region directly.
        if (tw->hasRgn && !tw->windowRgn.contains(POINT{x, y})) continue;
        out->pixels[size_t(sy) * size_t(w) + size_t(sx)] = surf->pixels[size_t(y) * size_t(surf->width) + size_t(x)] | 0xFF000000u;
      }
    }
  }
  return out;
}

bool SaveScreenPNG(const RECT& area, const std::string& path) {
  return detail::SaveSurfacePNG(*CaptureScreen(area), path);
}

// Works on a copy, so the inverted caret never gets into the live surface.
std::shared_ptr<detail::Surface> GetWindowPicture(HWND h) {
  auto s = GetWindowSurface(h);
  if (!s) return nullptr;
  auto copy = std::make_shared<detail::Surface>(*s);
  // a shown caret of a window in this tree is inverted, as on the screen
  CaretState c = GetCaretState();
  if (c.hwnd && c.hideCount == 0 && Root(c.hwnd) == Root(h) && IsWindowVisible(c.hwnd)) {
    RECT root, client;
    POINT at = c.pos, origin{0, 0};
    GetWindowRect(Root(h), &root);
    GetClientRect(c.hwnd, &client);
    ClientToScreen(c.hwnd, &at);
    ClientToScreen(c.hwnd, &origin);
    // Clips the caret to the client area in screen coordinates, then makes it relative to the root
    // window, where the surface begins.
    int x0 = std::max<int>(at.x, origin.x) - root.left, y0 = std::max<int>(at.y, origin.y) - root.top;
    int x1 = std::min<int>(at.x + c.width, origin.x + client.right) - root.left;
    int y1 = std::min<int>(at.y + c.height, origin.y + client.bottom) - root.top;
    for (int y = std::max(y0, 0); y < std::min(y1, copy->height); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, copy->width); ++x)
        copy->pixels[size_t(y) * size_t(copy->width) + size_t(x)] ^= 0x00FFFFFF;
  }
  return copy;
}

bool SaveWindowPNG(HWND h, const std::string& path) {
  auto s = GetWindowPicture(h);
  return s && detail::SaveSurfacePNG(*s, path);
}

}  // namespace win

namespace win::settings {
void SetVisualStyles(bool on) { user::g_visualStyles = on; }
bool VisualStyles() { return user::g_visualStyles; }
}  // namespace win::settings
