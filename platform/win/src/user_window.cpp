// Window classes, the window table, relations, geometry, show and position, creation and destruction.
#include <algorithm>
#include <cstring>

#include "user_internal.h"
#include "win/gdi.h"
#include "win/kernel32.h"
#include "win/winnls.h"

namespace win::user {

// ---------------------------------------------------------------------------------------------
// Rectangle sets

bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// Right and bottom edges lie outside, so two rectangles that share an edge never both claim a
// point: {0,0,10,10} holds (9,9) but not (10,9).
bool RectContains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
// Takes the larger left and top and the smaller right and bottom. Rectangles that are apart or
// only touch would give an inverted or zero-width result; that is turned into the all-zero
// rectangle, so callers need only test RectEmpty.
RECT RectIntersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (RectEmpty(r)) return RECT{};
  return r;
}
RECT RectOffset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Appends the part of a that b leaves uncovered, as up to four pieces that do not overlap:
// full-width bands above and below the overlap, then side strips only as tall as the overlap. With
// a {0,0,10,10} and b {3,3,6,6} the pieces are {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and {6,3,10,6}:
// 91 units of area, which is 100 less the 9 removed.
static void Subtract(const RECT& a, const RECT& b, std::vector<RECT>& out) {
  RECT i = RectIntersect(a, b);
  if (RectEmpty(i)) {
    out.push_back(a);
    return;
  }
  if (a.top < i.top) out.push_back(RECT{a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out.push_back(RECT{a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out.push_back(RECT{i.right, i.top, a.right, i.bottom});
}

// Keeps the region's rectangles disjoint. The new rectangle is cut by each one already held and
// only what remains is appended, so adding {5,0,15,10} to {0,0,10,10} stores just {10,0,15,10}. If
// nothing remains, the region is left as it was.
void Rgn::add(const RECT& r) {
  if (RectEmpty(r)) return;
  std::vector<RECT> pieces{r};
  for (auto& e : rects) {
    std::vector<RECT> next;
    for (auto& p : pieces) Subtract(p, e, next);
    pieces.swap(next);
    if (pieces.empty()) return;
  }
  rects.insert(rects.end(), pieces.begin(), pieces.end());
}
// Each rectangle is replaced by what is left of it. The pieces stay inside the rectangle they come
// from, so a disjoint region remains disjoint.
void Rgn::sub(const RECT& r) {
  if (RectEmpty(r)) return;
  std::vector<RECT> next;
  for (auto& e : rects) Subtract(e, r, next);
  rects.swap(next);
}
void Rgn::intersect(const RECT& r) {
  std::vector<RECT> next;
  for (auto& e : rects) {
    RECT i = RectIntersect(e, r);
    if (!RectEmpty(i)) next.push_back(i);
  }
  rects.swap(next);
}
// Intersects every pair of rectangles. If both regions are disjoint inside themselves, the results
// cannot overlap either, and no merging pass is needed.
void Rgn::intersect(const Rgn& o) {
  std::vector<RECT> next;
  for (auto& e : rects)
    for (auto& x : o.rects) {
      RECT i = RectIntersect(e, x);
      if (!RectEmpty(i)) next.push_back(i);
    }
  rects.swap(next);
}
void Rgn::offset(int dx, int dy) {
  for (auto& e : rects) e = RectOffset(e, dx, dy);
}
bool Rgn::contains(POINT p) const {
  for (auto& e : rects)
    if (RectContains(e, p)) return true;
  return false;
}
// Bounding rectangle of the region, all zero when it is empty. The search starts from the first
// rectangle and not from zero, since a zero start would pull the origin into the box of a region
// such as {5,5,8,8}.
RECT Rgn::box() const {
  if (rects.empty()) return RECT{};
  RECT b = rects[0];
  for (auto& e : rects) {
    b.left = std::min(b.left, e.left);
    b.top = std::min(b.top, e.top);
    b.right = std::max(b.right, e.right);
    b.bottom = std::max(b.bottom, e.bottom);
  }
  return b;
}

// ---------------------------------------------------------------------------------------------
// Text

std::u16string Widen(const std::string& s) {
  if (s.empty()) return {};
  // The first call has no buffer and only measures; the second fills a string of exactly that
  // length. Passing the source length explicitly lets embedded null characters through and leaves
  // the terminator out of the count. A failed measurement gives an empty string.
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0);
  std::u16string w(size_t(std::max(n, 0)), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), w.data(), n);
  return w;
}
std::string Narrow(const std::u16string& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(size_t(std::max(n, 0)), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}
std::u16string WideZ(LPCWSTR s) {
  // A null pointer gives an empty string, which lets CreateWindowExW pass a missing window name
  // straight through.
  std::u16string r;
  if (s)
    while (*s) r.push_back(*s++);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Table

State& S() {
  // Built on first use and never deleted, so the window table can still be reached while other
  // static objects are being destroyed at exit.
  static State* s = new State();
  return *s;
}

static LRESULT DesktopProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Procedure of both the desktop and the root of message-only windows. It draws nothing: it
  // answers that the background is done, and for WM_PAINT also validates the window so that its
  // update area does not stay pending.
  if (m == WM_ERASEBKGND || m == WM_PAINT) {
    if (m == WM_PAINT) ValidateRect(h, nullptr);
    return 1;
  }
  return DefWindowProcA(h, m, w, l);
}

static std::shared_ptr<WndClass> FindClass(LPCSTR name) {
  auto& s = S();
  // A class can be named by an atom carried in the pointer value itself. This test must come
  // first, because such a value, null included, cannot be passed to strcasecmp. Names compare
  // without regard to case, and the earliest entry in the class list wins.
  if (IS_INTRESOURCE(name)) {
    ATOM a = ATOM(reinterpret_cast<uintptr_t>(name));
    for (auto& c : s.classes)
      if (c->atom == a) return c;
    return nullptr;
  }
  for (auto& c : s.classes)
    if (strcasecmp(c->name.c_str(), name) == 0) return c;
  return nullptr;
}

static std::shared_ptr<Window> NewWindow() {
  // Takes the next handle, in steps of 4, and enters the window in the table, which is what keeps
  // it alive after the caller drops its pointer. The window is not yet linked to a parent; callers
  // fill in class, procedure and relations.
  auto& s = S();
  auto w = std::make_shared<Window>();
  w->hwnd = reinterpret_cast<HWND>(s.nextHandle);
  s.nextHandle += 4;
  s.windows[w->hwnd] = w;
  return w;
}

static ATOM AddClass(std::shared_ptr<WndClass> c);

void EnsureInit() {
  auto& s = S();
  // The desktop handle doubles as the mark that setup has run. It is set before the message root,
  // the cursor and the predefined classes are made, so a nested call during those steps returns at
  // once and does not start over.
  if (s.desktop) return;
  // Used only when no monitor was configured before the first call. The work area is 30 pixels
  // shorter than the screen, at the bottom.
  if (s.monitors.empty()) s.monitors.push_back(Monitor{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 738}, "\\\\.\\DISPLAY1"});
  auto dc = std::make_shared<WndClass>();
  dc->name = "#32769";
  dc->atom = 32769;
  dc->proc = DesktopProc;
  dc->system = true;
  s.classes.push_back(dc);
  auto d = NewWindow();
  d->cls = dc;
  d->proc = DesktopProc;
  d->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  // The desktop covers the union of all monitors: {0,0,1024,768} beside {1024,0,2048,768} gives
  // {0,0,2048,768}. A monitor to the left or above makes the left or top negative.
  RECT all = s.monitors[0].rc;
  for (auto& m : s.monitors) {
    all.left = std::min(all.left, m.rc.left);
    all.top = std::min(all.top, m.rc.top);
    all.right = std::max(all.right, m.rc.right);
    all.bottom = std::max(all.bottom, m.rc.bottom);
  }
  d->rect = d->client = all;
  s.desktop = d->hwnd;
  // A second root that holds message-only windows. It is not in the desktop's child list, so
  // EnumWindows and WindowAt, which walk that list, do not meet the windows below it.
  auto m = NewWindow();
  m->cls = dc;
  m->proc = DesktopProc;
  m->style = WS_POPUP;
  m->messageOnly = true;
  s.messageRoot = m->hwnd;
  s.cursorHandle = LoadCursorA(nullptr, IDC_ARROW);
  s.idleSince = Now();

  // Predefined classes: plain windows that draw nothing of their own (the class library draws).
  for (const char* n : {"STATIC", "BUTTON", "EDIT", "LISTBOX", "COMBOBOX", "SCROLLBAR", "#32770"}) {
    auto c = std::make_shared<WndClass>();
    c->name = n;
    c->proc = DefWindowProcA;
    c->system = true;
    c->style = CS_DBLCLKS | CS_GLOBALCLASS;
    c->cursor = s.cursorHandle;
    // A class background may be a system colour index plus one instead of a real brush; the added
    // one keeps index 0 distinct from a null brush.
    c->background = reinterpret_cast<HBRUSH>(uintptr_t(15 + 1));
    if (strcmp(n, "EDIT") == 0) c->background = reinterpret_cast<HBRUSH>(uintptr_t(5 + 1));
    if (strcmp(n, "#32770") == 0) {
      // Set before AddClass, which hands out a number from the counter only while the atom is
      // still zero.
      c->atom = 32770;
      c->wndExtra = 30;
    }
    AddClass(c);
  }
}

Window* Find(HWND h) {
  // Null, unknown and dead handles all give null. The pointer returned owns nothing: a message
  // sent afterwards may run code that destroys the window, so callers look the handle up again
  // after each send, or hold the result of Keep.
  if (!h) return nullptr;
  auto& s = S();
  auto it = s.windows.find(h);
  if (it == s.windows.end() || it->second->dead) return nullptr;
  return it->second.get();
}
std::shared_ptr<Window> Keep(HWND h) {
  // Shares ownership, so the object's memory outlives its removal from the table. It does not stop
  // the window from being destroyed, and unlike Find it still returns one marked dead while the
  // table holds it.
  auto& s = S();
  auto it = s.windows.find(h);
  if (it == s.windows.end()) return nullptr;
  return it->second;
}

bool IsTopLevel(const Window* w) { return w && (w->parent == S().desktop || w->parent == S().messageRoot); }

HWND Root(HWND h) {
  Window* w = Find(h);
  // The two roots and unknown handles come back unchanged. Other windows climb until the parent is
  // a root; a chain that breaks on the way gives null.
  if (!w || h == S().desktop || h == S().messageRoot) return h;
  while (w && !IsTopLevel(w)) w = Find(w->parent);
  return w ? w->hwnd : nullptr;
}

POINT ClientOrigin(const Window* w) {
  // Screen position of a window's client area. Rectangles are stored relative to the parent's
  // client area, so the offsets add up along the chain: a child at (10,20) in a window whose
  // client area starts at (104,130) has its origin at (114,150). The roots add nothing, which
  // keeps desktop coordinates equal to screen coordinates even when the desktop's left edge is
  // negative.
  POINT p{0, 0};
  while (w && w->hwnd != S().desktop && w->hwnd != S().messageRoot) {
    p.x += w->client.left;
    p.y += w->client.top;
    w = Find(w->parent);
  }
  return p;
}
static POINT ParentOrigin(const Window* w) { return ClientOrigin(Find(w->parent)); }
// The window rectangle lies in the parent's client coordinates, so it is the parent's origin that
// is added, not the window's own. The roots have no parent to add and are returned as stored.
RECT ScreenWindowRect(const Window* w) {
  if (w->hwnd == S().desktop || w->hwnd == S().messageRoot) return w->rect;
  POINT o = ParentOrigin(w);
  return RectOffset(w->rect, o.x, o.y);
}
RECT ScreenClientRect(const Window* w) {
  if (w->hwnd == S().desktop || w->hwnd == S().messageRoot) return w->client;
  POINT o = ParentOrigin(w);
  return RectOffset(w->client, o.x, o.y);
}

bool ReallyVisible(const Window* w) {
  // Visible only if the window and each ancestor up to the desktop carry WS_VISIBLE. A
  // message-only window, or a chain that ends before the desktop, counts as hidden.
  while (w) {
    if (w->hwnd == S().desktop) return true;
    if (!(w->style & WS_VISIBLE) || w->messageOnly) return false;
    w = Find(w->parent);
  }
  return false;
}

bool InTree(HWND root, HWND h) {
  // A window belongs to its own tree. The climb stops at the top-level window, so the desktop is
  // not counted as the root of everything, and ownership plays no part: an owned popup is outside
  // its owner's tree.
  for (Window* w = Find(h); w; w = Find(w->parent)) {
    if (w->hwnd == root) return true;
    if (IsTopLevel(w)) break;
  }
  return false;
}

void ResizeSurface(Window* w) {
  // Only top-level windows that are not message-only have a surface, sized to the whole window
  // with its frame. Others drop theirs, which matters when SetParent turns a top-level window into
  // a child.
  if (!IsTopLevel(w) || w->messageOnly) {
    w->surface.reset();
    return;
  }
  int cw = std::max(0L, long(w->rect.right - w->rect.left)), ch = std::max(0L, long(w->rect.bottom - w->rect.top));
  if (!w->surface) w->surface = std::make_shared<detail::Surface>(cw, ch);
  else if (w->surface->width != cw || w->surface->height != ch) w->surface->Resize(cw, ch);
}

static ATOM AddClass(std::shared_ptr<WndClass> c) {
  // Adds without looking for duplicates; RegisterCommon has to do that first. An atom already set
  // is kept. The extra bytes start at zero, and a negative count is taken as none.
  auto& s = S();
  if (!c->atom) c->atom = s.nextAtom++;
  c->extra.assign(size_t(std::max(0, c->clsExtra)), 0);
  s.classes.push_back(c);
  return c->atom;
}

// ---------------------------------------------------------------------------------------------
// Frame metrics

void DefNonClientSize(const Window* w, RECT* r) {
  // Shrinks r from the window rectangle to the client rectangle, from the outside in: frame,
  // caption, edges, scroll bars. DefWindowProcA aside, AdjustWindowRectEx relies on it to measure
  // a frame, so a change here alters both directions.
  DWORD st = w->style, ex = w->exStyle;
  int b = 0;
  // Exactly one frame width applies. A caption style includes WS_DLGFRAME, so a captioned window
  // gets the dialog frame unless WS_THICKFRAME makes it sizeable; WS_EX_DLGMODALFRAME wins over
  // both.
  if ((ex & WS_EX_DLGMODALFRAME) || ((st & WS_DLGFRAME) && !(st & WS_THICKFRAME))) b = GetSystemMetrics(SM_CXDLGFRAME);
  else if (st & WS_THICKFRAME) b = GetSystemMetrics(SM_CXFRAME);
  else if (st & WS_BORDER) b = GetSystemMetrics(SM_CXBORDER);
  r->left += b;
  r->right -= b;
  r->top += b;
  r->bottom -= b;
  // WS_CAPTION is two bits, border and dialog frame. The full comparison is needed because one of
  // them alone means a frame without a title.
  if ((st & WS_CAPTION) == WS_CAPTION)
    r->top += GetSystemMetrics((ex & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  int e = 0;
  if (ex & WS_EX_CLIENTEDGE) e += GetSystemMetrics(SM_CXEDGE);
  if (ex & WS_EX_STATICEDGE) e += GetSystemMetrics(SM_CXBORDER);
  r->left += e;
  r->right -= e;
  r->top += e;
  r->bottom -= e;
  if (st & WS_VSCROLL) r->right -= GetSystemMetrics(SM_CXVSCROLL);
  if (st & WS_HSCROLL) r->bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // A window smaller than its own frame gets an empty client area instead of an inverted
  // rectangle.
  if (r->right < r->left) r->right = r->left;
  if (r->bottom < r->top) r->bottom = r->top;
}

// ---------------------------------------------------------------------------------------------
// Calls into window procedures

LRESULT CallProc(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  if (!w || !w->proc) return 0;
  // The procedure may destroy its own window, so a shared reference holds the object until the
  // call returns. sendDepth counts how deeply such calls are nested.
  auto keep = Keep(w->hwnd);
  S().sendDepth++;
  LRESULT r = w->proc(w->hwnd, msg, wp, lp);
  S().sendDepth--;
  return r;
}

LRESULT Send(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return SendMessageA(h, msg, wp, lp); }

// ---------------------------------------------------------------------------------------------
// Z-order

static void Unlink(Window* w) {
  // Removes the handle from the parent's child list; a handle that is not there does no harm. The
  // second branch reaches a parent that Find no longer returns because it is marked dead but that
  // is still in the table.
  if (Window* p = Find(w->parent)) {
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), w->hwnd), c.end());
  } else if (auto kp = Keep(w->parent)) {
    auto& c = kp->children;
    c.erase(std::remove(c.begin(), c.end(), w->hwnd), c.end());
  }
}

static bool IsTopmost(HWND h) {
  Window* w = Find(h);
  return w && (w->exStyle & WS_EX_TOPMOST);
}

// Places w among its siblings: after = HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST or a sibling.
static void Link(Window* w, HWND after) {
  Window* p = Find(w->parent);
  if (!p) return;
  auto& c = p->children;
  // The child list runs from front to back. The window is taken out before its new place is worked
  // out, so it cannot appear twice and the positions below are counted without it.
  c.erase(std::remove(c.begin(), c.end(), w->hwnd), c.end());
  bool top = IsTopLevel(w);
  // For a top-level window the two topmost values change the style bit and then act as HWND_TOP,
  // so the code below sees the new band. For a child they mean only HWND_TOP.
  if (top && after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST, after = HWND_TOP;
  else if (top && after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST, after = HWND_TOP;
  else if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) after = HWND_TOP;
  size_t pos;
  if (after == HWND_TOP) {
    // Topmost windows form a band at the front of the list. An ordinary window brought to the top
    // stops just behind it: with topmost A and B before C, a new D goes to position 2, giving A,
    // B, D, C.
    pos = 0;
    if (top && !(w->exStyle & WS_EX_TOPMOST))
      while (pos < c.size() && IsTopmost(c[pos])) pos++;
  } else if (after == HWND_BOTTOM) {
    pos = c.size();
    // A topmost window sent to the bottom goes to the end of its band, still in front of ordinary
    // windows.
    if (top && (w->exStyle & WS_EX_TOPMOST)) {
      pos = 0;
      while (pos < c.size() && IsTopmost(c[pos])) pos++;
    }
  } else {
    auto it = std::find(c.begin(), c.end(), after);
    // The window goes directly behind the sibling named, or to the front if that handle is not a
    // sibling. For top-level windows the position is then held to the right side of the band's
    // end: at most there for a topmost window, at least there for an ordinary one.
    pos = it == c.end() ? 0 : size_t(it - c.begin()) + 1;
    if (top) {
      // keep the topmost band first
      size_t band = 0;
      while (band < c.size() && IsTopmost(c[band])) band++;
      if (w->exStyle & WS_EX_TOPMOST) pos = std::min(pos, band);
      else pos = std::max(pos, band);
    }
  }
  c.insert(c.begin() + long(std::min(pos, c.size())), w->hwnd);
}

// ---------------------------------------------------------------------------------------------
// Position

static void GetMinMax(Window* w, MINMAXINFO* mm) {
  auto& s = S();
  // The defaults come from the first monitor. The maximised size exceeds the work area by one
  // frame on each side and starts at minus one frame, so the frame falls outside: a 1024 by 738
  // work area with a frame of 4 gives 1032 by 746 at (-4,-4).
  const Monitor& m = s.monitors[0];
  int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
  *mm = MINMAXINFO{};
  mm->ptMaxSize = POINT{m.work.right - m.work.left + 2 * fx, m.work.bottom - m.work.top + 2 * fy};
  mm->ptMaxPosition = POINT{-fx, -fy};
  mm->ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mm->ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  // The window may rewrite the limits, or destroy itself, while handling this message. Callers
  // must look the handle up again before they use the window.
  Send(w->hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(mm));
}

// True for windows with a sizing frame and for overlapped ones, which have neither the popup nor
// the child style.
static bool WantsMinMax(const Window* w) { return (w->style & WS_THICKFRAME) || !(w->style & (WS_POPUP | WS_CHILD)); }

// Carries out every move, resize, z-order change, show and hide. It settles the request, offers it
// to the window in WM_WINDOWPOSCHANGING, works out the client area, stores the result, marks areas
// for repainting, moves focus and activation, and reports with WM_WINDOWPOSCHANGED. Because sent
// messages can destroy the window, w is looked up again after them.
static BOOL DoSetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(h);
  if (!w || h == S().desktop) return FALSE;
  auto keep = Keep(h);
  // A request to show a visible window or hide a hidden one is dropped here, so from now on either
  // flag stands for a real change of visibility.
  bool visible = (w->style & WS_VISIBLE) != 0;
  if (visible) flags &= ~SWP_SHOWWINDOW;
  else flags &= ~SWP_HIDEWINDOW;
  if ((flags & SWP_SHOWWINDOW) && (flags & SWP_HIDEWINDOW)) flags &= ~SWP_HIDEWINDOW;
  if (IsChild(GetParent(h), h) || !IsTopLevel(w)) {
    if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) after = HWND_TOP;
  }
  WINDOWPOS wp{h, after, x, y, cx, cy, flags};
  // With these flags the caller's numbers are meaningless. The current ones are filled in, so that
  // the message handler sees real values and the new rectangle can be computed without special
  // cases.
  if (flags & SWP_NOMOVE) wp.x = w->rect.left, wp.y = w->rect.top;
  if (flags & SWP_NOSIZE) wp.cx = w->rect.right - w->rect.left, wp.cy = w->rect.bottom - w->rect.top;
  if (wp.cx < 0) wp.cx = 0;
  if (wp.cy < 0) wp.cy = 0;
  if (!(flags & SWP_NOZORDER) && after == h) wp.flags |= SWP_NOZORDER;
  if (!(wp.flags & SWP_NOSENDCHANGING)) {
    Send(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!(w = Find(h))) return FALSE;
  }
  // The handler of WM_WINDOWPOSCHANGING may have written new values into wp, so the sizes are
  // limited a second time.
  if (wp.cx < 0) wp.cx = 0;
  if (wp.cy < 0) wp.cy = 0;
  RECT oldRect = w->rect, oldClient = w->client;
  RECT newRect{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
  // The no-move and no-size flags are raised when the rectangle turns out the same, even if the
  // caller asked for a change. Later steps and the final message can then trust them to skip work.
  if (newRect.left == oldRect.left && newRect.top == oldRect.top) wp.flags |= SWP_NOMOVE;
  if (newRect.right - newRect.left == oldRect.right - oldRect.left &&
      newRect.bottom - newRect.top == oldRect.bottom - oldRect.top)
    wp.flags |= SWP_NOSIZE;

  RECT newClient;
  // The window is asked for its client area when its size changes or SWP_FRAMECHANGED is set. Only
  // a request without either skips the question, since the frame then keeps its thickness.
  if ((wp.flags & (SWP_NOSIZE | SWP_FRAMECHANGED)) != SWP_NOSIZE) {
    NCCALCSIZE_PARAMS p;
    // On entry the three rectangles are the new window, the old window and the old client area,
    // all in parent coordinates; on return the first one holds the new client area. The handler
    // gets a copy of wp, so changes made there do not alter this request.
    p.rgrc[0] = newRect;
    p.rgrc[1] = oldRect;
    p.rgrc[2] = oldClient;
    WINDOWPOS copy = wp;
    p.lppos = &copy;
    Send(h, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    if (!(w = Find(h))) return FALSE;
    newClient = p.rgrc[0];
  } else {
    newClient = RectOffset(oldClient, newRect.left - oldRect.left, newRect.top - oldRect.top);
  }
  if (newClient.right - newClient.left == oldClient.right - oldClient.left &&
      newClient.bottom - newClient.top == oldClient.bottom - oldClient.top)
    wp.flags |= SWP_NOCLIENTSIZE;
  if (newClient.left == oldClient.left && newClient.top == oldClient.top) wp.flags |= SWP_NOCLIENTMOVE;

  // Area of the parent that the window leaves (for repainting what was under it).
  Rgn exposed;
  Window* parent = Find(w->parent);
  bool top = IsTopLevel(w);
  // Concerns only children that were visible, since a top-level window has a surface of its own.
  // The old rectangle is already in the parent's client coordinates, which InvalidateTree is given
  // together with the parent.
  if (!top && visible && !(wp.flags & SWP_NOREDRAW) &&
      ((wp.flags & SWP_HIDEWINDOW) || !(wp.flags & SWP_NOMOVE) || !(wp.flags & SWP_NOSIZE) ||
       !(wp.flags & SWP_NOZORDER)))
    exposed.add(oldRect);

  // The rectangles must be stored before ResizeSurface, which reads the size from the window, and
  // before the invalidation below, which works on the window in its new place.
  w->rect = newRect;
  w->client = newClient;
  if (!(wp.flags & SWP_NOZORDER)) Link(w, wp.hwndInsertAfter);
  if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (wp.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  if (top) ResizeSurface(w);

  // A client area can change size while the window does not, for example when a frame style was
  // changed and SWP_FRAMECHANGED given; this also calls for a full repaint.
  bool sized = !(wp.flags & SWP_NOSIZE) || !(wp.flags & SWP_NOCLIENTSIZE);
  if (!(wp.flags & SWP_NOREDRAW)) {
    if ((wp.flags & SWP_SHOWWINDOW) || (wp.flags & SWP_FRAMECHANGED) || sized) InvalidateWindowArea(w, true);
    else if (!(wp.flags & SWP_NOMOVE) && !top) InvalidateWindowArea(w, true);
    if (!top && (w->style & WS_VISIBLE) && !(wp.flags & SWP_NOZORDER)) InvalidateWindowArea(w, true);
  }
  if (parent && !exposed.empty()) {
    // The parent repaints only what the window really left: moving {0,0,10,10} to {4,0,14,10}
    // exposes {0,0,4,10}. A window now hidden exposes all of its old rectangle.
    if (w->style & WS_VISIBLE) exposed.sub(w->rect);
    if (!exposed.empty()) InvalidateTree(parent, &exposed, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }

  if (wp.flags & SWP_HIDEWINDOW) {
    // A hidden window, or a child inside it, must not keep the mouse capture or the focus. Focus
    // leaves a top-level window altogether but passes from a child to its parent; a hidden active
    // window hands activation on.
    if (S().capture && InTree(h, S().capture)) ReleaseCapture();
    if (S().focus && InTree(h, S().focus)) {
      if (top) ChangeFocus(nullptr);
      else SetFocus(w->parent);
    }
    if (top && S().active == h) ActivateOther(h);
  }
  // The calls above can run window code that destroys this window. The position was already
  // applied by then, so the result is still success.
  if (!(w = Find(h))) return TRUE;
  if (!(wp.flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE)) {
    // A child is only told that it was activated; a top-level window becomes the active one unless
    // it is message-only, disabled or active already.
    if ((w->style & (WS_CHILD | WS_POPUP)) == WS_CHILD) Send(h, WM_CHILDACTIVATE, 0, 0);
    else if (top && !w->messageOnly && S().active != h && !(w->style & WS_DISABLED)) SetActive(h, false);
  }
  if (!(w = Find(h))) return TRUE;
  Send(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  return TRUE;
}

void ActivateOther(HWND leaving) {
  auto& s = S();
  Window* l = Find(leaving);
  HWND next = nullptr;
  // The owner is preferred if it can be used, so closing a dialog returns to the window it belongs
  // to. Otherwise the desktop's children are tried from front to back, passing over hidden,
  // disabled, tool and no-activate windows. If none fits, SetActive receives null.
  if (l && l->owner) {
    Window* o = Find(l->owner);
    if (o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) next = l->owner;
  }
  if (!next) {
    Window* d = Find(s.desktop);
    for (HWND c : d->children) {
      Window* cw = Find(c);
      if (c != leaving && cw && (cw->style & WS_VISIBLE) && !(cw->style & WS_DISABLED) &&
          !(cw->exStyle & WS_EX_TOOLWINDOW) && !(cw->exStyle & WS_EX_NOACTIVATE)) {
        next = c;
        break;
      }
    }
  }
  SetActive(next, false);
}

}  // namespace win::user

namespace win {
using namespace win::user;

// ---------------------------------------------------------------------------------------------
// Classes

static ATOM RegisterCommon(std::shared_ptr<WndClass> c) {
  EnsureInit();
  auto& s = S();
  // A name is taken if an application class already has it for the same instance, or has it with
  // CS_GLOBALCLASS for any instance. Case is ignored, and predefined classes do not count, as they
  // are replaced below.
  for (auto& e : s.classes)
    if (!e->name.empty() && strcasecmp(e->name.c_str(), c->name.c_str()) == 0 && !e->system &&
        (e->inst == c->inst || (e->style & CS_GLOBALCLASS))) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  // A class of the application hides the predefined one of the same name.
  for (auto it = s.classes.begin(); it != s.classes.end(); ++it)
    if ((*it)->system && (*it)->name != "#32769" && strcasecmp((*it)->name.c_str(), c->name.c_str()) == 0) {
      // Windows already made from the predefined class hold their own reference to it and go on
      // working. The loop must end here, because erasing invalidates the iterator.
      s.classes.erase(it);
      break;
    }
  return AddClass(c);
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName) return 0;
  auto c = std::make_shared<WndClass>();
  // Strings are copied, so the caller's buffers need not outlive the call. A class named by atom
  // is stored with an empty name, for which GetClassNameA produces a number instead.
  c->name = IS_INTRESOURCE(wc->lpszClassName) ? std::string() : wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->clsExtra = wc->cbClsExtra;
  c->wndExtra = wc->cbWndExtra;
  c->inst = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) c->menuName = wc->lpszMenuName;
  return RegisterCommon(c);
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName) return 0;
  WNDCLASSA a;
  // The narrowed name must live until RegisterClassA has copied it. The class is then found again
  // by its atom and marked as Unicode, which makes CreateCommon send its windows the wide creation
  // structure.
  std::string name = Narrow(WideZ(wc->lpszClassName));
  a.style = wc->style;
  a.lpfnWndProc = wc->lpfnWndProc;
  a.cbClsExtra = wc->cbClsExtra;
  a.cbWndExtra = wc->cbWndExtra;
  a.hInstance = wc->hInstance;
  a.hIcon = wc->hIcon;
  a.hCursor = wc->hCursor;
  a.hbrBackground = wc->hbrBackground;
  a.lpszClassName = name.c_str();
  ATOM r = RegisterClassA(&a);
  if (r)
    for (auto& c : S().classes)
      if (c->atom == r) c->unicode = true;
  return r;
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  // A size that does not match exactly is refused. The plain structure has no small icon, so it is
  // set afterwards on the class with the returned atom.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) return 0;
  WNDCLASSA a;
  a.style = wc->style;
  a.lpfnWndProc = wc->lpfnWndProc;
  a.cbClsExtra = wc->cbClsExtra;
  a.cbWndExtra = wc->cbWndExtra;
  a.hInstance = wc->hInstance;
  a.hIcon = wc->hIcon;
  a.hCursor = wc->hCursor;
  a.hbrBackground = wc->hbrBackground;
  a.lpszMenuName = wc->lpszMenuName;
  a.lpszClassName = wc->lpszClassName;
  ATOM r = RegisterClassA(&a);
  if (r)
    for (auto& c : S().classes)
      if (c->atom == r) c->iconSm = wc->hIconSm;
  return r;
}

BOOL UnregisterClassA(LPCSTR name, HINSTANCE) {
  EnsureInit();
  auto c = FindClass(name);
  // Predefined classes cannot be removed, nor can one that a live window still uses; the second
  // case also sets an error code. The instance is ignored: the name alone selects the class.
  if (!c || c->system) return FALSE;
  for (auto& [h, w] : S().windows)
    if (!w->dead && w->cls == c) {
      SetLastError(1412);  // ERROR_CLASS_HAS_WINDOWS
      return FALSE;
    }
  auto& v = S().classes;
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
  return TRUE;
}
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE inst) {
  std::string n = Narrow(WideZ(name));
  return UnregisterClassA(n.c_str(), inst);
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR name, WNDCLASSA* wc) {
  EnsureInit();
  auto c = FindClass(name);
  if (!c || !wc) return FALSE;
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->clsExtra;
  wc->cbWndExtra = c->wndExtra;
  wc->hInstance = c->inst;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  // The menu name points into the class object and is valid only while that object exists and the
  // name is unchanged. The class name is simply the caller's own pointer handed back.
  wc->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
  wc->lpszClassName = name;
  return TRUE;
}
BOOL GetClassInfoExA(HINSTANCE inst, LPCSTR name, WNDCLASSEXA* wc) {
  WNDCLASSA a;
  if (!wc || !GetClassInfoA(inst, name, &a)) return FALSE;
  wc->style = a.style;
  wc->lpfnWndProc = a.lpfnWndProc;
  wc->cbClsExtra = a.cbClsExtra;
  wc->cbWndExtra = a.cbWndExtra;
  wc->hInstance = a.hInstance;
  wc->hIcon = a.hIcon;
  wc->hCursor = a.hCursor;
  wc->hbrBackground = a.hbrBackground;
  wc->lpszMenuName = a.lpszMenuName;
  wc->lpszClassName = name;
  wc->hIconSm = FindClass(name)->iconSm;
  return TRUE;
}

int GetClassNameA(HWND h, LPSTR buf, int n) {
  Window* w = Find(h);
  if (!w || !buf || n <= 0) return 0;
  // Copies at most n - 1 characters and always terminates: BUTTON with a buffer of 4 gives BUT and
  // returns 3. A class without a name is reported as # followed by its atom.
  std::string name = w->cls->name.empty() ? "#" + std::to_string(w->cls->atom) : w->cls->name;
  int len = std::min<int>(int(name.size()), n - 1);
  memcpy(buf, name.data(), size_t(len));
  buf[len] = 0;
  return len;
}

ULONG_PTR GetClassLongPtrA(HWND h, int i) {
  Window* w = Find(h);
  if (!w) return 0;
  auto& c = *w->cls;
  // Named fields use the constants listed here; any other index is a byte offset into the class's
  // extra bytes and is accepted only if a whole LONG_PTR fits there. The value is copied with
  // memcpy because the offset need not be aligned.
  switch (i) {
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(c.menuName.c_str());
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSm);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.inst);
    case GCL_CBWNDEXTRA: return ULONG_PTR(c.wndExtra);
    case GCL_CBCLSEXTRA: return ULONG_PTR(c.clsExtra);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCW_ATOM: return c.atom;
  }
  if (i >= 0 && size_t(i) + sizeof(LONG_PTR) <= c.extra.size()) {
    LONG_PTR v;
    memcpy(&v, c.extra.data() + i, sizeof v);
    return ULONG_PTR(v);
  }
  return 0;
}

ULONG_PTR SetClassLongPtrA(HWND h, int i, LONG_PTR v) {
  Window* w = Find(h);
  if (!w) return 0;
  ULONG_PTR old = GetClassLongPtrA(h, i);
  // The class is shared, so a change reaches all its windows, with one exception: each window
  // copied the procedure when it was created, so a new GCLP_WNDPROC affects only windows created
  // later. Fields that can be read but not set end in the default case and return 0.
  auto& c = *w->cls;
  switch (i) {
    case GCLP_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(v); break;
    case GCLP_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(v); break;
    case GCLP_HICON: c.icon = reinterpret_cast<HICON>(v); break;
    case GCLP_HICONSM: c.iconSm = reinterpret_cast<HICON>(v); break;
    case GCLP_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(v); break;
    case GCL_STYLE: c.style = UINT(v); break;
    default:
      if (i >= 0 && size_t(i) + sizeof(LONG_PTR) <= c.extra.size()) memcpy(c.extra.data() + i, &v, sizeof v);
      else return 0;
  }
  return old;
}
DWORD GetClassLongA(HWND h, int i) { return DWORD(GetClassLongPtrA(h, i)); }
DWORD SetClassLongA(HWND h, int i, LONG v) { return DWORD(SetClassLongPtrA(h, i, v)); }

// ---------------------------------------------------------------------------------------------
// Creation

static HWND CreateCommon(DWORD ex, LPCSTR className, const std::string& title, DWORD style, int x, int y, int cx,
                         int cy, HWND parentArg, HMENU menu, HINSTANCE inst, LPVOID param, bool wide) {
  // Creates in a fixed order: settle relations and size, enter the window in the table, ask the
  // hook, link it to its parent, apply size limits, send the creation messages, tell the
  // ancestors, and show it last. After each message the handle is checked again, since its handler
  // may have destroyed the window.
  EnsureInit();
  auto& s = S();
  auto cls = FindClass(className);
  if (!cls) {
    SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
    return nullptr;
  }
  // The parent argument has three meanings. HWND_MESSAGE puts the window under the message root;
  // with WS_CHILD it is the real parent and must exist; otherwise it names an owner, and the
  // window itself stays under the desktop.
  HWND parent = s.desktop, owner = nullptr;
  bool messageOnly = false;
  if (parentArg == HWND_MESSAGE) {
    parent = s.messageRoot;
    messageOnly = true;
  } else if (style & WS_CHILD) {
    if (!Find(parentArg) || parentArg == s.desktop) {
      if (parentArg != s.desktop) {
        SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD
        return nullptr;
      }
    } else {
      parent = parentArg;
    }
  } else if (parentArg) {
    if (!Find(parentArg)) {
      SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
      return nullptr;
    }
    // Only top-level windows own others: given a button in a dialog, the dialog becomes the owner.
    owner = GetAncestor(parentArg, GA_ROOT);
  }
  // Decided by the actual parent, not by the style bit: a WS_CHILD window placed directly on the
  // desktop is handled as top-level.
  bool child = parent != s.desktop && parent != s.messageRoot;
  if (!child && !(style & WS_POPUP)) {
    style |= WS_CLIPSIBLINGS | WS_CAPTION;
    ex |= WS_EX_WINDOWEDGE;
  }
  if (!child && !(style & WS_CHILD)) {
    // default places and sizes
    const Monitor& m = s.monitors[0];
    // Only x is tested, and y is ignored when x asks for the default. Successive windows step down
    // and right and start again after eight: with a caption of 18 and a frame of 4 the offsets are
    // 0, 22, 44 and so on up to 154, then 0.
    if (x == CW_USEDEFAULT) {
      if (style & WS_POPUP) x = y = 0;
      else {
        int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        x = m.work.left + step * (s.cascade % 8);
        y = m.work.top + step * (s.cascade % 8);
        s.cascade++;
      }
    }
    if (cx == CW_USEDEFAULT) {
      if (style & WS_POPUP) cx = cy = 0;
      else {
        // Three quarters of the work area, rounded down: 1024 by 738 gives 768 by 553. As with the
        // position, the width alone decides and the height is then ignored.
        cx = (m.work.right - m.work.left) * 3 / 4;
        cy = (m.work.bottom - m.work.top) * 3 / 4;
      }
    }
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
  }
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;

  auto w = NewWindow();
  HWND h = w->hwnd;
  w->cls = cls;
  w->proc = cls->proc;
  w->unicode = cls->unicode;
  // The window starts hidden whatever was asked. Showing it at the end is then a real change that
  // sends the usual messages, while the creation structure still reports the requested style.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = ex;
  w->parent = parent;
  w->owner = owner;
  w->messageOnly = messageOnly;
  w->inst = inst;
  // For a child the menu argument carries its numeric identifier, the value GetDlgItem searches
  // for.
  w->id = child ? reinterpret_cast<UINT_PTR>(menu) : 0;
  w->extra.assign(size_t(std::max(0, cls->wndExtra)), 0);
  w->rect = w->client = w->normal = RECT{x, y, x + cx, y + cy};

  CREATESTRUCTA cs;
  cs.lpCreateParams = param;
  cs.hInstance = inst;
  cs.hMenu = menu;
  cs.hwndParent = parentArg == HWND_MESSAGE ? HWND_MESSAGE : (child ? parent : owner);
  cs.cy = cy;
  cs.cx = cx;
  cs.y = y;
  cs.x = x;
  cs.style = LONG(style);
  cs.lpszName = title.c_str();
  cs.lpszClass = className;
  cs.dwExStyle = ex;
  std::u16string wtitle = Widen(title), wclass = Widen(IS_INTRESOURCE(className) ? std::string() : className);
  CREATESTRUCTW csw;
  // The two structures differ only in the character type of their strings, so one is copied whole
  // and the two string pointers are replaced. The wide strings are locals that live until the
  // creation messages have been sent.
  memcpy(static_cast<void*>(&csw), &cs, sizeof cs);
  csw.lpszName = wtitle.c_str();
  csw.lpszClass = IS_INTRESOURCE(className) ? reinterpret_cast<LPCWSTR>(className) : wclass.c_str();
  LPARAM csParam = w->unicode ? reinterpret_cast<LPARAM>(&csw) : reinterpret_cast<LPARAM>(&cs);
  (void)wide;

  auto fail = [&]() -> HWND {
    // The window may have destroyed itself while handling the message that failed, so it is
    // destroyed here only if it still exists.
    if (Find(h)) DestroyWindow(h);
    return nullptr;
  };

  if (HasHooks(WH_CBT)) {
    CBT_CREATEWNDA cbt{&cs, child ? HWND_BOTTOM : HWND_TOP};
    // A nonzero answer cancels creation. The window is in no child list yet and has received no
    // message, so removing it from the table is enough. Otherwise the hook may have changed the
    // position and size in cs, which are read back.
    if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(h), reinterpret_cast<LPARAM>(&cbt))) {
      w->dead = true;
      s.windows.erase(h);
      return nullptr;
    }
    x = cs.x, y = cs.y, cx = cs.cx, cy = cs.cy;
    w->rect = w->client = w->normal = RECT{x, y, x + cx, y + cy};
  }
  // Linked before the first message so that relations answer during creation.
  if (Window* p = Find(parent)) {
    // A new child goes behind its siblings, so children made in order are also listed in that
    // order. A new top-level window goes to the front of its band.
    if (child) p->children.push_back(h);
    else Link(w.get(), HWND_TOP);
  }
  if (!child) ResizeSurface(w.get());

  if (WantsMinMax(w.get())) {
    MINMAXINFO mm;
    GetMinMax(w.get(), &mm);
    if (!Find(h)) return nullptr;
    // std::clamp needs its lower bound not to exceed the upper one, which a window's answer does
    // not guarantee; the inner maximum lets the minimum win. Both creation structures then get the
    // final size before WM_NCCREATE carries them.
    cx = std::clamp<int>(cx, mm.ptMinTrackSize.x, std::max(mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x));
    cy = std::clamp<int>(cy, mm.ptMinTrackSize.y, std::max(mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y));
    w->rect = w->client = w->normal = RECT{x, y, x + cx, y + cy};
    cs.cx = csw.cx = cx;
    cs.cy = csw.cy = cy;
  }
  // Either creation message can refuse the window, but by different values: WM_NCCREATE by
  // returning 0, WM_CREATE by returning -1.
  if (!Send(h, WM_NCCREATE, 0, csParam)) return fail();
  if (!Find(h)) return nullptr;
  // With FALSE the message carries a single rectangle, the window on entry and the client area on
  // return. Until now the client area was equal to the whole window.
  RECT rc = w->rect;
  Send(h, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
  if (!Find(h)) return nullptr;
  w->client = rc;
  if (!child) ResizeSurface(w.get());
  if (Send(h, WM_CREATE, 0, csParam) == -1) return fail();
  if (!Find(h)) return nullptr;
  Send(h, WM_SIZE, SIZE_RESTORED,
       MAKELPARAM(WORD(w->client.right - w->client.left), WORD(w->client.bottom - w->client.top)));
  Send(h, WM_MOVE, 0, MAKELPARAM(WORD(w->client.left), WORD(w->client.top)));
  if (!Find(h)) return nullptr;
  if (child && !(ex & WS_EX_NOPARENTNOTIFY)) {
    for (HWND p = parent; p && p != s.desktop;) {
      Window* pw = Find(p);
      if (!pw) break;
      Send(p, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, WORD(w->id)), reinterpret_cast<LPARAM>(h));
      // The notice climbs from parent to grandparent and ends after the first ancestor that is not
      // itself a child or that has WS_EX_NOPARENTNOTIFY.
      if (!(pw->style & WS_CHILD) || (pw->exStyle & WS_EX_NOPARENTNOTIFY)) break;
      p = pw->parent;
    }
    if (!Find(h)) return nullptr;
  }
  if (style & WS_VISIBLE) {
    int cmd = (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
    // ShowWindow computes the maximised or minimised place only if the style bit is not yet set,
    // so the bits are cleared here and set again there.
    w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
    ShowWindow(h, cmd);
  }
  return Find(h) ? h : nullptr;
}

HWND CreateWindowExA(DWORD ex, LPCSTR cls, LPCSTR name, DWORD style, int x, int y, int cx, int cy, HWND parent,
                     HMENU menu, HINSTANCE inst, LPVOID param) {
  if (!cls) return nullptr;
  return CreateCommon(ex, cls, name ? name : "", style, x, y, cx, cy, parent, menu, inst, param, false);
}
HWND CreateWindowExW(DWORD ex, LPCWSTR cls, LPCWSTR name, DWORD style, int x, int y, int cx, int cy, HWND parent,
                     HMENU menu, HINSTANCE inst, LPVOID param) {
  if (!cls) return nullptr;
  // A class given by atom must be passed on as the same pointer value; reading it as a string
  // would follow an invalid address.
  std::string c = IS_INTRESOURCE(cls) ? std::string() : Narrow(WideZ(cls));
  LPCSTR cp = IS_INTRESOURCE(cls) ? reinterpret_cast<LPCSTR>(cls) : c.c_str();
  return CreateCommon(ex, cp, Narrow(WideZ(name)), style, x, y, cx, cy, parent, menu, inst, param, true);
}

// ---------------------------------------------------------------------------------------------
// Destruction

static void SendDestroy(HWND h) {
  // Parents get WM_DESTROY before their children, while the whole tree still exists. The child
  // list is copied because a handler may change it, and each child is marked so that a
  // DestroyWindow call on it from its handler is refused.
  Send(h, WM_DESTROY, 0, 0);
  Window* w = Find(h);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids)
    if (Window* cw = Find(c)) {
      cw->destroying = true;
      SendDestroy(c);
    }
}

// Second half of destruction, from the bottom up: children are released first, then the window
// gets WM_NCDESTROY as its last message, then every shared reference to its handle is cleared and
// it leaves the table.
static void FreeWindow(HWND h) {
  Window* w = Find(h);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) FreeWindow(c);
  if (!(w = Find(h))) return;
  Send(h, WM_NCDESTROY, 0, 0);
  auto& s = S();
  // The table may hold the last reference, and erasing the entry at the end would free the object
  // while it is still in use here.
  auto keep = Keep(h);
  w = keep.get();
  // These are plain assignments without messages. Changes that windows should hear about are made
  // earlier, in DestroyWindow.
  if (s.capture == h) s.capture = nullptr;
  if (s.focus == h) s.focus = nullptr;
  if (s.active == h) s.active = nullptr;
  if (s.caret.hwnd == h) DestroyCaret();
  if (s.clipOwner == h) s.clipOwner = nullptr;
  if (s.clipOpener == h) s.clipOpener = nullptr;
  if (s.track.hwnd == h) s.track = {};
  KillTimersFor(h);
  DropMessagesFor(h);
  if (auto it = s.systemMenus.find(h); it != s.systemMenus.end()) {
    DestroyMenu(it->second);
    s.systemMenus.erase(it);
  }
  if (auto it = s.windowMenus.find(h); it != s.windowMenus.end()) {
    if (it->second) DestroyMenu(it->second);
    s.windowMenus.erase(it);
  }
  FreeWindowRegion(w);
  Unlink(w);
  // Owned windows lose their owner.
  for (auto& [oh, ow] : s.windows)
    if (ow->owner == h) ow->owner = nullptr;
  // DestroyWindow and others may still hold the object through Keep; this mark is how they learn
  // that the window is gone.
  w->dead = true;
  w->children.clear();
  w->surface.reset();
  s.windows.erase(h);
}

}  // namespace win

namespace win {

BOOL DestroyWindow(HWND h) {
  auto& s = S();
  Window* w = Find(h);
  // The roots cannot be destroyed, and the destroying mark turns away a second call made from a
  // message handler while the first is still running.
  if (!w || h == s.desktop || h == s.messageRoot || w->destroying) return FALSE;
  auto keep = Keep(h);
  if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(h), 0)) return FALSE;
  w->destroying = true;
  bool top = IsTopLevel(w);
  if (!top && !(w->exStyle & WS_EX_NOPARENTNOTIFY)) {
    Send(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, WORD(w->id)), reinterpret_cast<LPARAM>(h));
  }
  // Hiding first lets the normal path repaint what lay beneath and move focus, capture and
  // activation while the window can still answer messages.
  if (w->style & WS_VISIBLE) {
    if (top)
      SetWindowPos(h, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    else
      SetWindowPos(h, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  }
  // The steps above run window code. The test reads the object that keep holds, which remains
  // valid even if the handle has already left the table.
  if (w->dead) return TRUE;
  if (s.focus && InTree(h, s.focus)) {
    if (top) ChangeFocus(nullptr);
    else SetFocus(w->parent);
  }
  if (top && s.active == h) ActivateOther(h);
  // Owned windows go first.
  if (top) {
    // Collected before destroying, since each DestroyWindow removes entries from the table being
    // walked. Windows owned by these in turn are handled by the recursion.
    std::vector<HWND> owned;
    for (auto& [oh, ow] : s.windows)
      if (!ow->dead && ow->owner == h) owned.push_back(oh);
    for (HWND o : owned) DestroyWindow(o);
  }
  if (w->dead) return TRUE;
  if (s.capture && InTree(h, s.capture)) ReleaseCapture();
  // WM_DESTROY goes down the tree before anything is released, so a parent's handler can still use
  // its children.
  SendDestroy(h);
  FreeWindow(h);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Window words

static LONG_PTR GetLong(HWND h, int i) {
  Window* w = Find(h);
  if (!w) {
    SetLastError(1400);
    return 0;
  }
  switch (i) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->inst);
    // A top-level window reports its owner here, a child its parent; SetLong follows the same
    // split and changes only an owner.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(IsTopLevel(w) ? w->owner : w->parent);
    case GWLP_ID: return LONG_PTR(w->id);
    case GWL_STYLE: return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE: return LONG_PTR(LONG(w->exStyle));
    case GWLP_USERDATA: return w->userdata;
  }
  if (i >= 0 && size_t(i) + sizeof(LONG_PTR) <= w->extra.size()) {
    LONG_PTR v;
    memcpy(&v, w->extra.data() + i, sizeof v);
    return v;
  }
  // A smaller slot at the end of the extra bytes is read as a LONG: with 12 extra bytes and an
  // 8-byte LONG_PTR, index 8 leaves room for only 4 bytes and is served here.
  if (i >= 0 && size_t(i) + sizeof(LONG) <= w->extra.size()) {
    LONG v;
    memcpy(&v, w->extra.data() + i, sizeof v);
    return v;
  }
  SetLastError(1413);  // ERROR_INVALID_INDEX
  return 0;
}

// size is 4 for the LONG functions and the pointer size for the others; it decides the range check
// and how many extra bytes are written. The previous value is returned, which is what a caller
// replacing the procedure needs in order to pass messages on.
static LONG_PTR SetLong(HWND h, int i, LONG_PTR v, size_t size) {
  Window* w = Find(h);
  if (!w) {
    SetLastError(1400);
    return 0;
  }
  LONG_PTR old = GetLong(h, i);
  switch (i) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(v); return old;
    case GWLP_HINSTANCE: w->inst = reinterpret_cast<HINSTANCE>(v); return old;
    case GWLP_HWNDPARENT:
      if (IsTopLevel(w)) w->owner = reinterpret_cast<HWND>(v);
      return old;
    case GWLP_ID: w->id = UINT_PTR(v); return old;
    case GWLP_USERDATA: w->userdata = v; return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      // The window may alter styleNew before it is stored. Storing does not recompute the frame or
      // repaint: a change of frame style takes effect on the client area only with a later
      // SetWindowPos that has SWP_FRAMECHANGED.
      STYLESTRUCT ss{DWORD(old), DWORD(v)};
      auto keep = Keep(h);
      Send(h, WM_STYLECHANGING, WPARAM(LONG_PTR(i)), reinterpret_cast<LPARAM>(&ss));
      if (!(w = Find(h))) return 0;
      if (i == GWL_STYLE) w->style = ss.styleNew;
      else w->exStyle = ss.styleNew;
      Send(h, WM_STYLECHANGED, WPARAM(LONG_PTR(i)), reinterpret_cast<LPARAM>(&ss));
      return old;
    }
  }
  if (i >= 0 && size_t(i) + size <= w->extra.size()) {
    // Writing only the LONG leaves the neighbouring bytes alone, which may belong to another slot.
    if (size == sizeof(LONG)) {
      LONG l = LONG(v);
      memcpy(w->extra.data() + i, &l, size);
    } else {
      memcpy(w->extra.data() + i, &v, size);
    }
    return old;
  }
  SetLastError(1413);
  return 0;
}

LONG_PTR GetWindowLongPtrA(HWND h, int i) { return GetLong(h, i); }
LONG_PTR SetWindowLongPtrA(HWND h, int i, LONG_PTR v) { return SetLong(h, i, v, sizeof(LONG_PTR)); }
LONG GetWindowLongA(HWND h, int i) { return LONG(GetLong(h, i)); }
LONG SetWindowLongA(HWND h, int i, LONG v) { return LONG(SetLong(h, i, v, sizeof(LONG))); }
LONG_PTR GetWindowLongPtrW(HWND h, int i) { return GetLong(h, i); }
LONG_PTR SetWindowLongPtrW(HWND h, int i, LONG_PTR v) { return SetLong(h, i, v, sizeof(LONG_PTR)); }
LONG GetWindowLongW(HWND h, int i) { return LONG(GetLong(h, i)); }
LONG SetWindowLongW(HWND h, int i, LONG v) { return LONG(SetLong(h, i, v, sizeof(LONG))); }
BOOL IsWindowUnicode(HWND h) {
  Window* w = Find(h);
  return w && w->unicode;
}

// ---------------------------------------------------------------------------------------------
// Properties

static bool SameProp(const std::string& key, LPCSTR name) {
  // Properties named by atom are kept as # and the number, so atom 5 and the string #5 are the
  // same property. Other names compare without regard to case.
  if (IS_INTRESOURCE(name)) return key == "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  return strcasecmp(key.c_str(), name) == 0;
}
static std::string PropKey(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  return name;
}

// An existing property gets the new value, so a name occurs once in the list. The handle is only
// stored; removing the property or destroying the window's list does not close it.
BOOL SetPropA(HWND h, LPCSTR name, HANDLE data) {
  Window* w = Find(h);
  if (!w || !name) return FALSE;
  for (auto& p : w->props)
    if (SameProp(p.first, name)) {
      p.second = data;
      return TRUE;
    }
  w->props.emplace_back(PropKey(name), data);
  return TRUE;
}
HANDLE GetPropA(HWND h, LPCSTR name) {
  Window* w = Find(h);
  if (!w || !name) return nullptr;
  for (auto& p : w->props)
    if (SameProp(p.first, name)) return p.second;
  return nullptr;
}
HANDLE RemovePropA(HWND h, LPCSTR name) {
  Window* w = Find(h);
  if (!w || !name) return nullptr;
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (SameProp(it->first, name)) {
      HANDLE d = it->second;
      w->props.erase(it);
      return d;
    }
  return nullptr;
}
int EnumPropsA(HWND h, PROPENUMPROCA fn) {
  Window* w = Find(h);
  if (!w || !fn) return -1;
  // The callback may add or remove properties, so a copy is walked; one removed on the way is
  // still reported. The result is the callback's last answer, or -1 if there was nothing to
  // report.
  auto copy = w->props;
  int r = -1;
  for (auto& p : copy) {
    r = fn(h, p.first.c_str(), p.second);
    if (!r) break;
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Text

int GetWindowTextA(HWND h, LPSTR buf, int n) {
  if (!buf || n <= 0) return 0;
  // Terminated first, so a caller that ignores the result still finds an empty string when the
  // window does not exist. The text itself comes from the window's answer to WM_GETTEXT.
  buf[0] = 0;
  if (!Find(h)) return 0;
  return int(SendMessageA(h, WM_GETTEXT, WPARAM(n), reinterpret_cast<LPARAM>(buf)));
}
int GetWindowTextW(HWND h, LPWSTR buf, int n) {
  if (!buf || n <= 0) return 0;
  buf[0] = 0;
  if (!Find(h)) return 0;
  return int(SendMessageW(h, WM_GETTEXT, WPARAM(n), reinterpret_cast<LPARAM>(buf)));
}
int GetWindowTextLengthA(HWND h) { return Find(h) ? int(SendMessageA(h, WM_GETTEXTLENGTH, 0, 0)) : 0; }
int GetWindowTextLengthW(HWND h) { return Find(h) ? int(SendMessageW(h, WM_GETTEXTLENGTH, 0, 0)) : 0; }
BOOL SetWindowTextA(HWND h, LPCSTR s) {
  if (!Find(h)) return FALSE;
  return SendMessageA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s ? s : "")) != 0;
}
BOOL SetWindowTextW(HWND h, LPCWSTR s) {
  if (!Find(h)) return FALSE;
  return SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s ? s : u"")) != 0;
}

// ---------------------------------------------------------------------------------------------
// State

BOOL IsWindow(HWND h) { return Find(h) != nullptr; }
BOOL IsWindowVisible(HWND h) {
  Window* w = Find(h);
  return w && ReallyVisible(w);
}
BOOL IsWindowEnabled(HWND h) {
  Window* w = Find(h);
  return w && !(w->style & WS_DISABLED);
}
// Climbs only through windows with WS_CHILD, so ownership does not count, and a window is not its
// own child.
BOOL IsChild(HWND parent, HWND h) {
  Window* w = Find(h);
  if (!w || !parent) return FALSE;
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}
BOOL IsIconic(HWND h) {
  Window* w = Find(h);
  return w && (w->style & WS_MINIMIZE);
}
BOOL IsZoomed(HWND h) {
  Window* w = Find(h);
  return w && (w->style & WS_MAXIMIZE);
}

// Returns whether the window was disabled before, not whether the call worked. If the state
// already matches, no message is sent.
BOOL EnableWindow(HWND h, BOOL enable) {
  Window* w = Find(h);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  auto keep = Keep(h);
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    Send(h, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    // Sent while the window is still enabled, so it can end a drag or other mode before input is
    // cut off. The disabled style is set before the focus moves.
    Send(h, WM_CANCELMODE, 0, 0);
    if (!(w = Find(h))) return FALSE;
    w->style |= WS_DISABLED;
    auto& s = S();
    if (s.focus && InTree(h, s.focus)) {
      if (IsTopLevel(w)) ChangeFocus(nullptr);
      else SetFocus(nullptr);
    }
    if (s.capture == h) ReleaseCapture();
    Send(h, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

// Turns a show command into flags and a target rectangle for SetWindowPos. placement says that
// target is a new place to be applied; without it only visibility, order and activation can
// change. The result is whether the window was visible before.
BOOL ShowWindow(HWND h, int cmd) {
  Window* w = Find(h);
  if (!w || h == S().desktop) return FALSE;
  auto keep = Keep(h);
  bool was = (w->style & WS_VISIBLE) != 0;
  bool child = (w->style & WS_CHILD) != 0;
  UINT swp = 0;
  bool show = true;
  RECT target = w->rect;
  bool placement = false;
  switch (cmd) {
    case SW_HIDE:
      if (!was) return FALSE;
      show = false;
      swp = SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER;
      break;
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
      swp = SWP_SHOWWINDOW | SWP_FRAMECHANGED;
      if (cmd != SW_SHOWMINIMIZED) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
      if (!(w->style & WS_MINIMIZE)) {
        // The normal rectangle is saved only when leaving the normal state. A maximised window
        // that is then minimised keeps the rectangle from before it was maximised.
        if (!(w->style & WS_MAXIMIZE)) w->normal = w->rect;
        w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        // A minimised window is moved far off the screen instead of being hidden, so WS_VISIBLE
        // remains set.
        target = RECT{-32000, -32000, -32000 + GetSystemMetrics(SM_CXMINIMIZED),
                      -32000 + GetSystemMetrics(SM_CYMINIMIZED)};
        placement = true;
      }
      break;
    case SW_SHOWMAXIMIZED:
      swp = SWP_SHOWWINDOW | SWP_FRAMECHANGED;
      if (!(w->style & WS_MAXIMIZE)) {
        if (!(w->style & WS_MINIMIZE)) w->normal = w->rect;
        w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        if (child) {
          Window* p = Find(w->parent);
          // A maximised child fills its parent's client area, whose coordinates start at 0.
          target = RECT{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
        } else {
          MINMAXINFO mm;
          GetMinMax(w, &mm);
          if (!(w = Find(h))) return FALSE;
          MONITORINFO mi;
          GetMonitorInfoA(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi);
          // The position from the size limits is relative to the work area: (-4,-4) with 1032 by
          // 746 on a work area starting at 0 gives {-4,-4,1028,742}, with the frame outside the
          // work area.
          target = RECT{mi.rcWork.left + mm.ptMaxPosition.x, mi.rcWork.top + mm.ptMaxPosition.y,
                        mi.rcWork.left + mm.ptMaxPosition.x + mm.ptMaxSize.x,
                        mi.rcWork.top + mm.ptMaxPosition.y + mm.ptMaxSize.y};
        }
        placement = true;
      }
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE:
      swp = SWP_SHOWWINDOW | (cmd == SW_SHOWNOACTIVATE ? SWP_NOACTIVATE : 0);
      if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        target = w->normal;
        placement = true;
        swp |= SWP_FRAMECHANGED;
      }
      break;
    case SW_SHOWNA:
      swp = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;
      break;
    case SW_SHOW:
    default:
      swp = SWP_SHOWWINDOW;
      break;
  }
  if (!placement) swp |= SWP_NOSIZE | SWP_NOMOVE;
  if (child) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
  // Nothing would change on screen, so no position messages are sent; a visible top-level window
  // is still activated if the command asks for it.
  if (show == was && !placement) {
    if (show && !child && !(swp & SWP_NOACTIVATE) && S().active != h) SetActive(h, false);
    return was;
  }
  if (show != was) {
    // Sent only when visibility really flips, and before it does.
    Send(h, WM_SHOWWINDOW, show, 0);
    if (!(w = Find(h))) return was;
  }
  SetWindowPos(h, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top, swp);
  if ((w = Find(h)) && placement) {
    WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    if (kind != SIZE_RESTORED)
      Send(h, WM_SIZE, kind,
           MAKELPARAM(WORD(w->client.right - w->client.left), WORD(w->client.bottom - w->client.top)));
  }
  return was;
}

BOOL ShowOwnedPopups(HWND h, BOOL show) {
  // Gathered first because showing or hiding runs window code that may add or remove table
  // entries. Only direct possessions are covered, not windows owned by those.
  std::vector<HWND> owned;
  for (auto& [oh, ow] : S().windows)
    if (!ow->dead && ow->owner == h) owned.push_back(oh);
  for (HWND o : owned) ShowWindow(o, show ? SW_SHOWNOACTIVATE : SW_HIDE);
  return TRUE;
}

BOOL GetWindowPlacement(HWND h, WINDOWPLACEMENT* p) {
  Window* w = Find(h);
  if (!w || !p) return FALSE;
  p->flags = 0;
  // The order of the tests matters: hidden wins over minimised, and minimised over maximised.
  p->showCmd = !(w->style & WS_VISIBLE) ? SW_HIDE
               : (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
               : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                          : SW_SHOWNORMAL;
  p->ptMinPosition = POINT{-1, -1};
  p->ptMaxPosition = POINT{-1, -1};
  p->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normal : w->rect;
  return TRUE;
}
BOOL SetWindowPlacement(HWND h, const WINDOWPLACEMENT* p) {
  Window* w = Find(h);
  if (!w || !p) return FALSE;
  const RECT& r = p->rcNormalPosition;
  // In a minimised or maximised window the rectangle is only remembered, and is used once
  // SW_RESTORE or a similar command brings the window back. Otherwise it is applied at once,
  // before the show command.
  if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) w->normal = r;
  else SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(h, int(p->showCmd));
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Relations

HWND GetDesktopWindow() {
  EnsureInit();
  return S().desktop;
}

HWND GetParent(HWND h) {
  Window* w = Find(h);
  if (!w) return nullptr;
  // A child answers with its parent and a popup with its owner. An overlapped window gives null
  // even if it has an owner, which GetWindow with GW_OWNER still reports.
  if (w->style & WS_CHILD) return IsTopLevel(w) ? nullptr : w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

HWND SetParent(HWND h, HWND np) {
  auto& s = S();
  Window* w = Find(h);
  if (!w || h == s.desktop) return nullptr;
  if (!np) np = s.desktop;
  if (np == HWND_MESSAGE) np = s.messageRoot;
  Window* p = Find(np);
  // A window cannot move under itself or one of its own descendants; that would make a loop which
  // the climbing functions could not leave.
  if (!p || InTree(h, np)) return nullptr;
  HWND old = w->parent;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  // Hidden under the old parent and shown under the new one, so both places are repainted by the
  // usual path.
  if (wasVisible) ShowWindow(h, SW_HIDE);
  if (!(w = Find(h))) return nullptr;
  Unlink(w);
  w->parent = np;
  w->messageOnly = np == s.messageRoot;
  if (np == s.desktop || np == s.messageRoot) {
    Link(w, HWND_TOP);
  } else {
    // The child goes in front of its new siblings, and loses its owner because only top-level
    // windows have one.
    p->children.insert(p->children.begin(), h);
    w->owner = nullptr;
  }
  ResizeSurface(w);
  if (wasVisible) ShowWindow(h, SW_SHOWNOACTIVATE);
  InvalidateWindowArea(w, true);
  return old == s.desktop ? s.desktop : old;
}

HWND GetAncestor(HWND h, UINT flags) {
  auto& s = S();
  Window* w = Find(h);
  if (!w || h == s.desktop) return nullptr;
  switch (flags) {
    // Gives the stored parent, so a top-level window answers with the desktop here where GetParent
    // gives null or its owner.
    case GA_PARENT: return w->parent;
    case GA_ROOT: return Root(h);
    case GA_ROOTOWNER: {
      HWND r = Root(h);
      // GetParent of a root leads to its owner, so this climbs from dialog to owner to the owner's
      // owner.
      for (HWND o = GetParent(r); o; o = GetParent(r)) r = o;
      return r;
    }
  }
  return nullptr;
}

// Sibling answers follow the child list, where the first entry is in front. GW_ENABLEDPOPUP
// instead takes the first suitable window the table yields, whatever its place in the z-order.
HWND GetWindow(HWND h, UINT cmd) {
  Window* w = Find(h);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  if (cmd == GW_ENABLEDPOPUP) {
    for (auto& [oh, ow] : S().windows)
      if (!ow->dead && ow->owner == h && (ow->style & WS_VISIBLE) && !(ow->style & WS_DISABLED)) return oh;
    return nullptr;
  }
  Window* p = Find(w->parent);
  if (!p) return nullptr;
  auto& c = p->children;
  auto it = std::find(c.begin(), c.end(), h);
  if (it == c.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return c.front();
    case GW_HWNDLAST: return c.back();
    case GW_HWNDNEXT: return it + 1 == c.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == c.begin() ? nullptr : *(it - 1);
  }
  return nullptr;
}
HWND GetTopWindow(HWND h) { return GetWindow(h ? h : GetDesktopWindow(), GW_CHILD); }
HWND GetNextWindow(HWND h, UINT cmd) { return GetWindow(h, cmd); }
HWND GetLastActivePopup(HWND h) {
  HWND a = S().active;
  if (a && a != h) {
    Window* aw = Find(a);
    if (aw && aw->owner == h) return a;
  }
  return h;
}

BOOL EnumWindows(WNDENUMPROC fn, LPARAM lp) {
  EnsureInit();
  // A copy of the list is walked, so the callback may create, destroy or reorder windows. Those
  // destroyed meanwhile are skipped and new ones are not visited.
  std::vector<HWND> list = Find(S().desktop)->children;
  for (HWND c : list)
    if (Find(c) && !fn(c, lp)) return FALSE;
  return TRUE;
}
BOOL EnumThreadWindows(DWORD, WNDENUMPROC fn, LPARAM lp) { return EnumWindows(fn, lp); }

// Lists each window before its own children and siblings from front to back. All handles are
// gathered before EnumChildWindows makes its first callback.
static void Descendants(HWND h, std::vector<HWND>& out) {
  Window* w = Find(h);
  if (!w) return;
  for (HWND c : w->children) {
    out.push_back(c);
    Descendants(c, out);
  }
}
BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lp) {
  EnsureInit();
  std::vector<HWND> list;
  Descendants(parent ? parent : S().desktop, list);
  for (HWND c : list)
    if (Find(c) && !fn(c, lp)) return FALSE;
  return TRUE;
}

// A null class or name matches anything. The class ignores case, the title does not, and the title
// is compared with the stored text without asking the window.
static bool Matches(Window* w, LPCSTR cls, LPCSTR name) {
  if (cls) {
    if (IS_INTRESOURCE(cls)) {
      if (w->cls->atom != ATOM(reinterpret_cast<uintptr_t>(cls))) return false;
    } else if (strcasecmp(w->cls->name.c_str(), cls) != 0) {
      return false;
    }
  }
  if (name && w->text != name) return false;
  return true;
}
HWND FindWindowA(LPCSTR cls, LPCSTR name) { return FindWindowExA(nullptr, nullptr, cls, name); }
HWND FindWindowExA(HWND parent, HWND after, LPCSTR cls, LPCSTR name) {
  EnsureInit();
  Window* p = Find(parent ? parent : S().desktop);
  if (parent == HWND_MESSAGE) p = Find(S().messageRoot);
  if (!p) return nullptr;
  auto list = p->children;
  auto it = list.begin();
  // The search starts behind the given window, so passing each result back in walks through all
  // matches. A handle that is not a direct child of the parent ends the search with null.
  if (after) {
    it = std::find(list.begin(), list.end(), after);
    if (it == list.end()) return nullptr;
    ++it;
  }
  for (; it != list.end(); ++it)
    if (Window* w = Find(*it); w && Matches(w, cls, name)) return *it;
  return nullptr;
}

DWORD GetWindowThreadProcessId(HWND h, DWORD* pid) {
  // Every live window is reported as belonging to the calling process and thread. In line with
  // that, EnumThreadWindows ignores its thread argument.
  if (!Find(h)) return 0;
  if (pid) *pid = GetCurrentProcessId();
  return GetCurrentThreadId();
}

int GetDlgCtrlID(HWND h) {
  Window* w = Find(h);
  return w && (w->style & WS_CHILD) ? int(w->id) : 0;
}
HWND GetDlgItem(HWND dlg, int id) {
  Window* w = Find(dlg);
  if (!w) return nullptr;
  // Looks only at direct children; if two share an identifier, the front one is returned.
  for (HWND c : w->children)
    if (Window* cw = Find(c); cw && int(cw->id) == id) return c;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Geometry

BOOL GetClientRect(HWND h, RECT* r) {
  Window* w = Find(h);
  if (!w || !r) return FALSE;
  *r = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}
BOOL GetWindowRect(HWND h, RECT* r) {
  Window* w = Find(h);
  if (!w || !r) return FALSE;
  *r = ScreenWindowRect(w);
  return TRUE;
}
BOOL ClientToScreen(HWND h, POINT* p) {
  Window* w = Find(h);
  if (!w || !p) return FALSE;
  POINT o = ClientOrigin(w);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}
BOOL ScreenToClient(HWND h, POINT* p) {
  Window* w = Find(h);
  if (!w || !p) return FALSE;
  POINT o = ClientOrigin(w);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}
int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT n) {
  EnsureInit();
  POINT a{0, 0}, b{0, 0};
  // Null and the desktop both stand for screen coordinates. From an origin of (114,150) to one of
  // (100,100) the shift is (14,50), so (5,5) becomes (19,55). The shift is also returned, x in the
  // low word and y in the high word, so a result of 0 can mean either failure or no shift.
  if (from && from != S().desktop) {
    Window* w = Find(from);
    if (!w) return 0;
    a = ClientOrigin(w);
  }
  if (to && to != S().desktop) {
    Window* w = Find(to);
    if (!w) return 0;
    b = ClientOrigin(w);
  }
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < n; i++) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  return MAKELONG(WORD(SHORT(dx)), WORD(SHORT(dy)));
}

BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL, DWORD ex) {
  if (!r) return FALSE;
  Window probe;
  probe.style = style;
  probe.exStyle = ex;
  // The frame is measured, not calculated: DefNonClientSize shrinks a square too large to be
  // clamped, and the loss on each side is added to r. A frame of 4 and a caption of 18 turn
  // {0,0,100,100} into {-4,-22,104,104}. Scroll bars are left out, and the menu argument has no
  // effect.
  RECT big{0, 0, 10000, 10000};
  RECT c = big;
  probe.style &= ~(WS_VSCROLL | WS_HSCROLL);
  DefNonClientSize(&probe, &c);
  r->left -= c.left - big.left;
  r->top -= c.top - big.top;
  r->right += big.right - c.right;
  r->bottom += big.bottom - c.bottom;
  return TRUE;
}
BOOL AdjustWindowRect(RECT* r, DWORD style, BOOL menu) { return AdjustWindowRectEx(r, style, menu, 0); }

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  return DoSetWindowPos(h, after, x, y, cx, cy, flags);
}
BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint) {
  return SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {
struct DeferList {
  std::vector<WINDOWPOS> items;
};
}  // namespace
// Open batches by handle. The handle is the address of the list, but it is looked up as a key
// before use, so an unknown or finished one is detected and not followed.
static std::unordered_map<HDWP, std::unique_ptr<DeferList>>& Defers() {
  static auto* m = new std::unordered_map<HDWP, std::unique_ptr<DeferList>>();
  return *m;
}
HDWP BeginDeferWindowPos(int n) {
  if (n < 0) return nullptr;
  auto d = std::make_unique<DeferList>();
  HDWP h = reinterpret_cast<HDWP>(d.get());
  Defers()[h] = std::move(d);
  return h;
}
HDWP DeferWindowPos(HDWP d, HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  auto it = Defers().find(d);
  if (it == Defers().end()) return nullptr;
  if (!Find(h)) {
    // One missing window discards the whole batch, and its handle is then invalid. Callers must go
    // on with the handle returned by each call.
    Defers().erase(it);
    return nullptr;
  }
  for (auto& e : it->second->items)
    if (e.hwnd == h) {
      // a later call for the same window merges into the first
      if (!(flags & SWP_NOMOVE)) e.x = x, e.y = y, e.flags &= ~SWP_NOMOVE;
      if (!(flags & SWP_NOSIZE)) e.cx = cx, e.cy = cy, e.flags &= ~SWP_NOSIZE;
      if (!(flags & SWP_NOZORDER)) e.hwndInsertAfter = after, e.flags &= ~SWP_NOZORDER;
      // These flags add up over the merged calls. If the first call only moves a window and a
      // later one only sizes it, the single entry does both, so the window is positioned once.
      e.flags |= flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED);
      return d;
    }
  it->second->items.push_back(WINDOWPOS{h, after, x, y, cx, cy, flags});
  return d;
}
BOOL EndDeferWindowPos(HDWP d) {
  auto it = Defers().find(d);
  if (it == Defers().end()) return FALSE;
  // The list is taken out and the batch closed before any window moves, because window code run
  // below may open batches of its own and disturb the iterator. One failure does not stop the
  // remaining entries.
  auto items = std::move(it->second->items);
  Defers().erase(it);
  BOOL ok = TRUE;
  for (auto& e : items)
    if (!SetWindowPos(e.hwnd, e.hwndInsertAfter, e.x, e.y, e.cx, e.cy, e.flags)) ok = FALSE;
  return ok;
}

BOOL BringWindowToTop(HWND h) { return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// ---------------------------------------------------------------------------------------------
// Hit testing

// The window under a screen point in the children of `parent` (its client coordinates are not
// needed: everything here works in screen coordinates).
static HWND ChildAt(Window* parent, POINT pt, UINT skip) {
  // The first match from the front wins, and its own children are not searched. A window region is
  // stored relative to the window's top left corner, so the point is shifted before the test.
  for (HWND c : parent->children) {
    Window* cw = Find(c);
    if (!cw) continue;
    if ((skip & CWP_SKIPINVISIBLE) && !(cw->style & WS_VISIBLE)) continue;
    if ((skip & CWP_SKIPDISABLED) && (cw->style & WS_DISABLED)) continue;
    if ((skip & CWP_SKIPTRANSPARENT) && (cw->exStyle & WS_EX_TRANSPARENT)) continue;
    RECT r = ScreenWindowRect(cw);
    if (!RectContains(r, pt)) continue;
    if (cw->hasRgn && !cw->windowRgn.contains(POINT{pt.x - r.left, pt.y - r.top})) continue;
    return c;
  }
  return nullptr;
}

HWND ChildWindowFromPointEx(HWND h, POINT pt, UINT flags) {
  Window* w = Find(h);
  if (!w) return nullptr;
  POINT o = ClientOrigin(w);
  POINT sp{pt.x + o.x, pt.y + o.y};
  RECT cr = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  RECT wr = ScreenWindowRect(w);
  // A point outside the window gives null, while one inside it but on no child gives the window
  // itself.
  if (!RectContains(RectOffset(cr, o.x, o.y), sp) && !RectContains(wr, sp)) return nullptr;
  HWND c = ChildAt(w, sp, flags);
  return c ? c : h;
}
HWND ChildWindowFromPoint(HWND h, POINT pt) { return ChildWindowFromPointEx(h, pt, CWP_ALL); }
HWND RealChildWindowFromPoint(HWND h, POINT pt) {
  Window* w = Find(h);
  if (!w) return nullptr;
  POINT o = ClientOrigin(w);
  POINT sp{pt.x + o.x, pt.y + o.y};
  for (HWND c : w->children) {
    Window* cw = Find(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    RECT r = ScreenWindowRect(cw);
    if (!RectContains(r, sp)) continue;
    if (cw->hasRgn && !cw->windowRgn.contains(POINT{sp.x - r.left, sp.y - r.top})) continue;
    // group boxes are looked through
    if (strcasecmp(cw->cls->name.c_str(), "BUTTON") == 0 && (cw->style & 0xF) == 7) continue;
    // A child that calls itself transparent at this point is passed over and the search goes on
    // behind it. The coordinates are packed as signed 16-bit values, so negative ones survive.
    if (Send(c, WM_NCHITTEST, 0, MAKELPARAM(WORD(SHORT(sp.x)), WORD(SHORT(sp.y)))) == HTTRANSPARENT) continue;
    return c;
  }
  return h;
}

}  // namespace win

namespace win::user {

// Search of the window under a point as mouse input sees it: the deepest visible child whose
// WM_NCHITTEST does not answer HTTRANSPARENT; disabled children give the point to their parent.
static bool HitIn(Window* w, POINT pt, HWND& out, LRESULT& ht) {
  HWND self = w->hwnd;
  RECT cr = ScreenClientRect(w);
  if (RectContains(cr, pt)) {
    // Children are tried before the window itself, and only inside the client area. The list is
    // copied because the hit-test messages may change it.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) {
      Window* cw = Find(c);
      if (!cw || !(cw->style & WS_VISIBLE)) continue;
      RECT r = ScreenWindowRect(cw);
      if (!RectContains(r, pt)) continue;
      if (cw->hasRgn && !cw->windowRgn.contains(POINT{pt.x - r.left, pt.y - r.top})) continue;
      // Ends the search among the children, so a sibling lying behind the disabled one does not
      // receive the point.
      if (cw->style & WS_DISABLED) break;
      // A child that declines, along with everything inside it, leaves the point to the next
      // sibling behind it.
      if (HitIn(cw, pt, out, ht)) return true;
      if (!Find(self)) return false;
    }
  }
  ht = Send(self, WM_NCHITTEST, 0, MAKELPARAM(WORD(SHORT(pt.x)), WORD(SHORT(pt.y))));
  if (ht == HTTRANSPARENT || !Find(self)) return false;
  out = self;
  return true;
}

HWND WindowAt(POINT pt, LRESULT* htOut) {
  EnsureInit();
  auto& s = S();
  std::vector<HWND> tops = Find(s.desktop)->children;
  for (HWND t : tops) {
    Window* tw = Find(t);
    if (!tw || !(tw->style & WS_VISIBLE)) continue;
    RECT r = ScreenWindowRect(tw);
    if (!RectContains(r, pt)) continue;
    if (tw->hasRgn && !tw->windowRgn.contains(POINT{pt.x - r.left, pt.y - r.top})) continue;
    // A disabled top-level window takes the point without being asked, with HTERROR as the mark,
    // so input does not fall through to windows behind it.
    if (tw->style & WS_DISABLED) {
      if (htOut) *htOut = HTERROR;
      return t;
    }
    HWND out = nullptr;
    LRESULT ht = HTNOWHERE;
    // If the whole tree under this window declines, the search goes on with the next top-level
    // window behind it.
    if (HitIn(tw, pt, out, ht)) {
      if (htOut) *htOut = ht;
      return out;
    }
  }
  if (htOut) *htOut = HTNOWHERE;
  return nullptr;
}

// Names the part of the window under a screen point, testing outside, client area, frame, caption
// and scroll bars in that order. It uses the same metrics as DefNonClientSize, and the two must
// agree or clicks would miss the parts they are aimed at.
LRESULT HitTest(Window* w, POINT pt) {
  RECT wr = ScreenWindowRect(w);
  if (!RectContains(wr, pt)) return HTNOWHERE;
  RECT cr = ScreenClientRect(w);
  if (RectContains(cr, pt)) return HTCLIENT;
  DWORD st = w->style, ex = w->exStyle;
  RECT in = wr;
  if (st & WS_THICKFRAME) {
    int f = GetSystemMetrics(SM_CXFRAME);
    // Corner zones reach along each edge by a caption plus a frame, since a square of the frame's
    // width would be hard to hit. With a frame of 4 and a caption of 18, in a window at (0,0)
    // sized 200 by 100, the point (2,15) is the top left corner and (2,50) the left edge.
    int corner = GetSystemMetrics(SM_CYCAPTION) + f;
    in = RECT{wr.left + f, wr.top + f, wr.right - f, wr.bottom - f};
    // A maximised window offers no sizing edges; its frame falls through to the tests below.
    if (!RectContains(in, pt) && !(st & WS_MAXIMIZE)) {
      bool left = pt.x < wr.left + corner, right = pt.x >= wr.right - corner;
      bool top = pt.y < wr.top + corner, bottom = pt.y >= wr.bottom - corner;
      if (pt.y < in.top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
      if (pt.y >= in.bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
      if (pt.x < in.left) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
      return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
  } else if ((ex & WS_EX_DLGMODALFRAME) || (st & WS_DLGFRAME)) {
    int f = GetSystemMetrics(SM_CXDLGFRAME);
    in = RECT{wr.left + f, wr.top + f, wr.right - f, wr.bottom - f};
    if (!RectContains(in, pt)) return HTBORDER;
  } else if (st & WS_BORDER) {
    int f = GetSystemMetrics(SM_CXBORDER);
    in = RECT{wr.left + f, wr.top + f, wr.right - f, wr.bottom - f};
    if (!RectContains(in, pt)) return HTBORDER;
  }
  if ((st & WS_CAPTION) == WS_CAPTION) {
    int ch = GetSystemMetrics((ex & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    if (pt.y < in.top + ch - 1) {
      int bw = GetSystemMetrics((ex & WS_EX_TOOLWINDOW) ? SM_CXSMSIZE : SM_CXSIZE);
      // Buttons are slots of equal width counted from the right. With the inner edge at 196 and
      // slots of 18, close covers 178 to 195, maximise 160 to 177 and minimise 142 to 159. Either
      // box style reserves both of the last two slots, and help appears only when neither is set.
      int right = in.right;
      if (st & WS_SYSMENU) {
        if (!(ex & WS_EX_TOOLWINDOW) && pt.x < in.left + bw) return HTSYSMENU;
        if (pt.x >= right - bw) return HTCLOSE;
        right -= bw;
        if (ex & WS_EX_CONTEXTHELP && !(st & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
          if (pt.x >= right - bw) return HTHELP;
          right -= bw;
        }
        if ((st & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) && !(ex & WS_EX_TOOLWINDOW)) {
          if (pt.x >= right - bw) return HTMAXBUTTON;
          right -= bw;
          if (pt.x >= right - bw) return HTMINBUTTON;
        }
      }
      return HTCAPTION;
    }
  }
  if (st & WS_VSCROLL) {
    int sw = GetSystemMetrics(SM_CXVSCROLL);
    // Scroll bars lie just outside the client rectangle, where DefNonClientSize set space aside.
    // The square where the two bars meet belongs to neither and is reported as border.
    if (pt.x >= cr.right && pt.x < cr.right + sw && pt.y >= cr.top && pt.y < cr.bottom) return HTVSCROLL;
  }
  if (st & WS_HSCROLL) {
    int sh = GetSystemMetrics(SM_CYHSCROLL);
    if (pt.y >= cr.bottom && pt.y < cr.bottom + sh && pt.x >= cr.left && pt.x < cr.right) return HTHSCROLL;
  }
  return HTBORDER;
}

}  // namespace win::user

namespace win {

HWND WindowFromPoint(POINT pt) {
  LRESULT ht;
  // The hit code is not passed on. A disabled top-level window is returned like any other, while a
  // disabled child gives way to its parent.
  HWND h = user::WindowAt(pt, &ht);
  if (h && ht == HTERROR) return h;
  return h;
}

}  // namespace win
