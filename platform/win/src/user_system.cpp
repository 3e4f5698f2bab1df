// Settings and small services of the window manager: metrics, parameters, monitors, cursor, caret,
// sounds, menus, the clipboard and global memory.
#include <algorithm>
#include <cstring>

#include "user_internal.h"
#include "win/gdi.h"
#include "win/gdi_user.h"
#include "win/kernel32.h"
#include "win/winnls.h"
#include "win/user_nonclient.h"
#include "win/user_settings.h"

namespace win::user {

// Answers Win32 user and memory calls from in-process state instead of a real desktop. Settings,
// caret, menus and clipboard live in the record returned by S(), while global memory blocks sit in
// their own table. Metric and parameter queries look for an override in S() and otherwise give a
// built-in default, and the settings functions write those overrides and the monitor list. Monitor
// zero is the primary one, and its work area feeds several metrics. Menus and sounds are recorded
// rather than shown, so a popup is answered at once from a preset reply. Clipboard entries hold
// handles whose contents mostly live in the global memory table, and text is converted between its
// formats on demand.
static RECT VirtualScreen() {
  auto& m = S().monitors;
  RECT all = m[0].rc;
  for (auto& x : m) {
    all.left = std::min(all.left, x.rc.left);
    all.top = std::min(all.top, x.rc.top);
    all.right = std::max(all.right, x.rc.right);
    all.bottom = std::max(all.bottom, x.rc.bottom);
  }
  return all;
}

// Encodes a monitor index as a made-up handle: index 2 gives 0x50000 + 32 = 0x50020. The handle
// carries a position in the list, so after SetMonitors the same handle can mean another monitor.
static HMONITOR MonitorHandle(size_t i) { return reinterpret_cast<HMONITOR>(uintptr_t(0x50000 + 16 * i)); }
// Reverses MonitorHandle and rejects whatever it could not have produced: values below the base,
// values off the 16 step such as 0x50008, and indexes past the end of the current list. Callers
// test for -1.
static long MonitorIndex(HMONITOR h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v < 0x50000 || (v - 0x50000) % 16) return -1;
  size_t i = (v - 0x50000) / 16;
  return i < S().monitors.size() ? long(i) : -1;
}

}  // namespace win::user

namespace win {
using namespace win::user;

// ---------------------------------------------------------------------------------------------
// Metrics and parameters

int GetSystemMetrics(int i) {
  // Sets up the shared state before it is read; monitors[0] below needs at least one monitor in
  // the list.
  EnsureInit();
  auto& s = S();
  auto it = s.metricOverrides.find(i);
  // An override wins over each computed or fixed value below, and also works for an index the
  // switch does not know.
  if (it != s.metricOverrides.end()) return it->second;
  const Monitor& m = s.monitors[0];
  RECT v = VirtualScreen();
  switch (i) {
    case SM_CXSCREEN: return m.rc.right - m.rc.left;
    case SM_CYSCREEN: return m.rc.bottom - m.rc.top;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVTHUMB: case SM_CXHTHUMB: case SM_CYVSCROLL: case SM_CXHSCROLL:
      return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXFULLSCREEN: return m.work.right - m.work.left;
    // Asks through GetSystemMetrics rather than using 19 directly, so an overridden caption height
    // is taken off too. With the default work area this gives 738 - 0 - 19 = 719.
    case SM_CYFULLSCREEN: return m.work.bottom - m.work.top - GetSystemMetrics(SM_CYCAPTION);
    case SM_MOUSEPRESENT: return 1;
    case SM_CXMIN: case SM_CXMINTRACK: return 112;
    case SM_CYMIN: case SM_CYMINTRACK: return 27;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXMINSPACING: return 160;
    case SM_CYMINSPACING: return 24;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 14;
    case SM_CXMENUSIZE: case SM_CYMENUSIZE: return 18;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    // The largest tracking size spans all monitors plus 12 pixels, so a single 1024 wide screen
    // gives 1036. The maximized size further down uses just the primary work area plus 8, giving
    // 1032.
    case SM_CXMAXTRACK: return v.right - v.left + 12;
    case SM_CYMAXTRACK: return v.bottom - v.top + 12;
    case SM_CXMAXIMIZED: return m.work.right - m.work.left + 8;
    case SM_CYMAXIMIZED: return m.work.bottom - m.work.top + 8;
    case SM_NETWORK: return 3;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_XVIRTUALSCREEN: return v.left;
    case SM_YVIRTUALSCREEN: return v.top;
    case SM_CXVIRTUALSCREEN: return v.right - v.left;
    case SM_CYVIRTUALSCREEN: return v.bottom - v.top;
    case SM_CMONITORS: return int(s.monitors.size());
    case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_CXFOCUSBORDER: case SM_CYFOCUSBORDER: return 1;
  }
  return 0;
}

// Leaves the fields not set here at whatever LOGFONTA's own initialization gives them. PlainFont
// starts from this result, so a change of face or height reaches the menu, status, message and
// icon title fonts as well.
LOGFONTA DefaultCaptionFont() {
  LOGFONTA lf;
  lf.lfHeight = -11;
  lf.lfWeight = 700;
  lf.lfCharSet = 0;
  strcpy(lf.lfFaceName, "Tahoma");
  return lf;
}

static LOGFONTA PlainFont() {
  LOGFONTA lf = DefaultCaptionFont();
  lf.lfWeight = 400;
  return lf;
}

// Looks the action up in spiValues once, then lets each case decide whether that override counts.
// The work area and the fonts ignore it; the simple flags and numbers go through boolOut and
// uintOut, which prefer it to their default. A null output pointer makes the call fail for the
// queries that write through it.
BOOL SystemParametersInfoA(UINT action, UINT param, LPVOID pv, UINT) {
  EnsureInit();
  auto& s = S();
  auto it = s.spiValues.find(action);
  // Writes the override if there is one, else the given default. It captures the iterator by
  // reference, which is fine because the lambda does not outlive this call.
  auto boolOut = [&](UINT v) {
    if (!pv) return FALSE;
    *static_cast<BOOL*>(pv) = BOOL(it != s.spiValues.end() ? it->second : v);
    return TRUE;
  };
  auto uintOut = [&](UINT v) {
    if (!pv) return FALSE;
    *static_cast<UINT*>(pv) = it != s.spiValues.end() ? it->second : v;
    return TRUE;
  };
  switch (action) {
    case SPI_GETWORKAREA:
      if (!pv) return FALSE;
      *static_cast<RECT*>(pv) = s.monitors[0].work;
      return TRUE;
    case SPI_SETWORKAREA:
      if (!pv) return FALSE;
      // Changes the primary monitor alone. Later SM_CXFULLSCREEN, SM_CXMAXIMIZED and
      // GetMonitorInfoA results follow it, since they read the same rectangle.
      s.monitors[0].work = *static_cast<RECT*>(pv);
      return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICSA*>(pv);
      // Accepts the structure with or without four extra bytes at its end, because callers built
      // against different headers pass either size. A nonzero param must agree with cbSize; zero
      // means the caller left it out.
      if (!m || (m->cbSize != sizeof(NONCLIENTMETRICSA) && m->cbSize != sizeof(NONCLIENTMETRICSA) + 4) ||
          (param && param != m->cbSize))
        return FALSE;
      UINT size = m->cbSize;
      // Clears exactly the size the caller declared, including the four extra bytes if present,
      // which is why cbSize is saved first and put back afterwards.
      memset(static_cast<void*>(m), 0, size);
      m->cbSize = size;
      m->iBorderWidth = 1;
      // The sizes come from GetSystemMetrics, so metric overrides show up here without a separate
      // parameter override.
      m->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
      m->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
      m->iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
      m->iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
      m->lfCaptionFont = DefaultCaptionFont();
      m->iSmCaptionWidth = GetSystemMetrics(SM_CXSMSIZE);
      m->iSmCaptionHeight = GetSystemMetrics(SM_CYSMSIZE);
      m->lfSmCaptionFont = DefaultCaptionFont();
      m->iMenuWidth = GetSystemMetrics(SM_CXMENUSIZE);
      m->iMenuHeight = GetSystemMetrics(SM_CYMENUSIZE);
      m->lfMenuFont = PlainFont();
      m->lfStatusFont = PlainFont();
      m->lfMessageFont = PlainFont();
      return TRUE;
    }
    case SPI_GETICONTITLELOGFONT:
      if (!pv) return FALSE;
      *static_cast<LOGFONTA*>(pv) = PlainFont();
      return TRUE;
    case SPI_GETHIGHCONTRAST: {
      auto* h = static_cast<HIGHCONTRASTA*>(pv);
      if (!h) return FALSE;
      h->dwFlags = (it != s.spiValues.end() && it->second) ? HCF_HIGHCONTRASTON : 0;
      h->lpszDefaultScheme = nullptr;
      return TRUE;
    }
    case SPI_GETDRAGFULLWINDOWS: return boolOut(TRUE);
    case SPI_GETWHEELSCROLLLINES: return uintOut(3);
    case SPI_GETKEYBOARDCUES: return boolOut(TRUE);
    case SPI_GETGRADIENTCAPTIONS: return boolOut(FALSE);
    case SPI_GETHOTTRACKING: return boolOut(TRUE);
    case SPI_GETFONTSMOOTHING: return boolOut(TRUE);
    case SPI_GETFONTSMOOTHINGTYPE: return uintOut(1);
    case SPI_GETMENUSHOWDELAY: return uintOut(400);
    case SPI_GETMOUSEHOVERTIME: return uintOut(400);
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT: return uintOut(4);
    case SPI_GETKEYBOARDDELAY: return uintOut(1);
    case SPI_GETKEYBOARDSPEED: return uintOut(31);
    case SPI_GETFOCUSBORDERWIDTH:
    case SPI_GETFOCUSBORDERHEIGHT: return uintOut(1);
    case SPI_GETCOMBOBOXANIMATION:
    case SPI_GETMENUANIMATION:
    case SPI_GETLISTBOXSMOOTHSCROLLING:
    case SPI_GETMENUFADE:
    case SPI_GETSELECTIONFADE:
    case SPI_GETTOOLTIPANIMATION:
    case SPI_GETTOOLTIPFADE:
    case SPI_GETCURSORSHADOW:
    case SPI_GETUIEFFECTS:
    case SPI_GETSCREENREADER:
    case SPI_GETSCREENSAVERRUNNING:
    case SPI_GETACTIVEWINDOWTRACKING:
    case SPI_GETSNAPTODEFBUTTON:
    case SPI_GETSHOWSOUNDS:
    case SPI_GETKEYBOARDPREF:
      return boolOut(FALSE);
    case SPI_GETBEEP:
    case SPI_GETICONTITLEWRAP:
    case SPI_GETSHOWIMEUI:
      return boolOut(TRUE);
    case SPI_GETMENUDROPALIGNMENT: return boolOut(FALSE);
    case SPI_GETBORDER: return uintOut(1);
    case SPI_GETMOUSESPEED: return uintOut(10);
  }
  // An action without a case above still succeeds if SetSystemParameter gave it a value, which is
  // then written as a UINT. With no such value the call reports failure.
  if (it != s.spiValues.end() && pv) {
    *static_cast<UINT*>(pv) = it->second;
    return TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Monitors

static long Nearest(const RECT& r, DWORD flags) {
  auto& m = S().monitors;
  long best = -1;
  long long bestArea = 0;
  for (size_t i = 0; i < m.size(); i++) {
    RECT x = RectIntersect(m[i].rc, r);
    long long a = (long long)(x.right - x.left) * (x.bottom - x.top);
    // The strict comparison lets the earlier monitor win a tie. Emptiness is tested as well as
    // area because two negative sides would multiply to a positive number.
    if (!RectEmpty(x) && a > bestArea) best = long(i), bestArea = a;
  }
  if (best >= 0) return best;
  // a point or empty rectangle inside a monitor
  POINT p{r.left, r.top};
  for (size_t i = 0; i < m.size(); i++)
    if (RectContains(m[i].rc, p)) return long(i);
  if (flags == MONITOR_DEFAULTTOPRIMARY) return 0;
  if (flags != MONITOR_DEFAULTTONEAREST) return -1;
  // Negative means no distance has been measured yet, so the first monitor is taken
  // unconditionally.
  long long bestDist = -1;
  POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  for (size_t i = 0; i < m.size(); i++) {
    // Horizontal gap from the centre to the monitor, zero when it lies within the monitor's
    // columns. The right edge is exclusive, hence the + 1: for a monitor ending at 1024, x = 1023
    // gives 0, x = 1024 gives 1 and x = 1100 gives 77.
    long long dx = c.x < m[i].rc.left ? m[i].rc.left - c.x : c.x >= m[i].rc.right ? c.x - m[i].rc.right + 1 : 0;
    long long dy = c.y < m[i].rc.top ? m[i].rc.top - c.y : c.y >= m[i].rc.bottom ? c.y - m[i].rc.bottom + 1 : 0;
    // Squared distance is enough for comparing, and long long keeps the squares from overflowing.
    long long d = dx * dx + dy * dy;
    if (bestDist < 0 || d < bestDist) bestDist = d, best = long(i);
  }
  return best;
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
  EnsureInit();
  long i = Nearest(RECT{pt.x, pt.y, pt.x, pt.y}, flags);
  return i < 0 ? nullptr : MonitorHandle(size_t(i));
}
HMONITOR MonitorFromRect(const RECT* r, DWORD flags) {
  EnsureInit();
  if (!r) return nullptr;
  long i = Nearest(*r, flags);
  return i < 0 ? nullptr : MonitorHandle(size_t(i));
}
HMONITOR MonitorFromWindow(HWND h, DWORD flags) {
  EnsureInit();
  Window* w = Find(h);
  // An unknown window falls back to the primary monitor for each flag except
  // MONITOR_DEFAULTTONULL.
  if (!w) return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandle(0);
  // Measures the top-level window, so a child reports the monitor of the window it belongs to even
  // if the child itself lies elsewhere.
  RECT r = ScreenWindowRect(Find(Root(h)) ? Find(Root(h)) : w);
  // A minimized window is placed by its stored normal rectangle rather than by its current one.
  if (IsIconic(Root(h))) r = Find(Root(h))->normal;
  return MonitorFromRect(&r, flags);
}
BOOL GetMonitorInfoA(HMONITOR h, MONITORINFO* mi) {
  EnsureInit();
  long i = MonitorIndex(h);
  // cbSize tells which of the two structures the caller passed, so any other value is refused
  // before anything is written.
  if (i < 0 || !mi || (mi->cbSize != sizeof(MONITORINFO) && mi->cbSize != sizeof(MONITORINFOEXA))) return FALSE;
  const Monitor& m = S().monitors[size_t(i)];
  mi->rcMonitor = m.rc;
  mi->rcWork = m.work;
  mi->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
  if (mi->cbSize == sizeof(MONITORINFOEXA)) {
    auto* ex = static_cast<MONITORINFOEXA*>(mi);
    strncpy(ex->szDevice, m.name.c_str(), sizeof ex->szDevice - 1);
  }
  return TRUE;
}
BOOL GetMonitorInfoW(HMONITOR h, MONITORINFO* mi) {
  // Lets just the plain structure through, because the A version would write a narrow device name
  // into the larger one. A null pointer passes this test and is turned down by GetMonitorInfoA.
  if (mi && mi->cbSize != sizeof(MONITORINFO)) return FALSE;
  return GetMonitorInfoA(h, mi);
}
BOOL EnumDisplayMonitors(HDC, const RECT* clip, MONITORENUMPROC fn, LPARAM data) {
  EnsureInit();
  if (!fn) return FALSE;
  // Works on a copy, so a callback that changes the monitor list does not disturb the loop.
  auto list = S().monitors;
  for (size_t i = 0; i < list.size(); i++) {
    RECT r = list[i].rc;
    if (clip) {
      // With a clip rectangle the callback gets the visible part of the monitor, and monitors
      // wholly outside are skipped.
      r = RectIntersect(r, *clip);
      if (RectEmpty(r)) continue;
    }
    // A callback that returns FALSE stops the enumeration, and the whole call then returns FALSE
    // too.
    if (!fn(MonitorHandle(i), nullptr, &r, data)) return FALSE;
  }
  return TRUE;
}

namespace settings {
// Replaces the whole list; the first entry becomes the primary monitor and names are numbered from
// 1. An empty list gives one 1024 by 768 screen with 30 rows kept off the bottom of its work area,
// so monitors[0] exists after each call.
void SetMonitors(const std::vector<MonitorSetting>& ms) {
  EnsureInit();
  auto& s = S();
  s.monitors.clear();
  int n = 1;
  for (auto& m : ms) s.monitors.push_back(Monitor{m.rect, m.work, "\\\\.\\DISPLAY" + std::to_string(n++)});
  if (s.monitors.empty()) s.monitors.push_back(Monitor{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 738}, "\\\\.\\DISPLAY1"});
  Window* d = Find(s.desktop);
  // The desktop window covers the union of all monitors, so it must be resized after the list is
  // final.
  d->rect = d->client = VirtualScreen();
}
std::vector<MonitorSetting> GetMonitors() {
  EnsureInit();
  std::vector<MonitorSetting> r;
  for (auto& m : S().monitors) r.push_back(MonitorSetting{m.rc, m.work});
  return r;
}
void SetSystemMetric(int index, int value) { S().metricOverrides[index] = value; }
void SetSystemParameter(unsigned action, unsigned value) { S().spiValues[action] = value; }
// Drops the overrides and restores the timing defaults; the empty list makes SetMonitors put back
// its single default screen.
void ResetSettings() {
  auto& s = S();
  s.metricOverrides.clear();
  s.spiValues.clear();
  s.doubleClickTime = 500;
  s.caretBlink = 530;
  SetMonitors({});
}

namespace {
bool g_ghosting = true;
}
bool WindowsGhosting() { return g_ghosting; }
void SetWindowsGhosting(bool on) { g_ghosting = on; }
}  // namespace settings

void DisableProcessWindowsGhosting() { settings::SetWindowsGhosting(false); }

// user32.dll answers GetProcAddress for the functions a program looks up by name.
namespace {
// The value itself carries nothing: its initializer exists to run the registration during static
// initialization.
const bool kUser32 = [] {
  RegisterModule("user32.dll", {{"DisableProcessWindowsGhosting", reinterpret_cast<void*>(&DisableProcessWindowsGhosting)}});
  return true;
}();
}  // namespace

// ---------------------------------------------------------------------------------------------
// Cursor and icons

namespace {
// One predefined cursor. Its address in the static table serves as the cursor handle, so loading
// the same id twice yields the same handle and SystemCursorId can map it back.
struct SysCursor {
  WORD id;
  int unused;
};
// Returns the first entry of a table that lives as long as the program; an id of 0 marks the end,
// and the loops over it rely on that.
SysCursor* Cursors() {
  static SysCursor* c = [] {
    static SysCursor all[] = {{32512, 0}, {32513, 0}, {32514, 0}, {32515, 0}, {32516, 0}, {32640, 0},
                              {32641, 0}, {32642, 0}, {32643, 0}, {32644, 0}, {32645, 0}, {32646, 0},
                              {32648, 0}, {32649, 0}, {32650, 0}, {32651, 0}, {0, 0}};
    return all;
  }();
  return c;
}
}  // namespace

HCURSOR LoadCursorA(HINSTANCE inst, LPCSTR name) {
  // Handles only predefined cursors: no module, and a name that is really an integer id packed
  // into the pointer.
  if (inst || !IS_INTRESOURCE(name)) return nullptr;
  WORD id = WORD(reinterpret_cast<uintptr_t>(name));
  for (SysCursor* c = Cursors(); c->id; c++)
    if (c->id == id) return reinterpret_cast<HCURSOR>(c);
  return nullptr;
}
// Compares addresses without dereferencing the handle, so a foreign or null handle simply yields
// 0.
WORD SystemCursorId(HCURSOR h) {
  for (SysCursor* c = Cursors(); c->id; c++)
    if (reinterpret_cast<HCURSOR>(c) == h) return c->id;
  return 0;
}
HCURSOR SetCursor(HCURSOR h) {
  EnsureInit();
  HCURSOR old = S().cursorHandle;
  S().cursorHandle = h;
  return old;
}
HCURSOR GetCursor() {
  EnsureInit();
  return S().cursorHandle;
}
BOOL GetCursorPos(POINT* p) {
  EnsureInit();
  if (!p) return FALSE;
  *p = PhysicalCursor();
  return TRUE;
}
BOOL SetCursorPos(int x, int y) {
  input::MoveTo(x, y);
  return TRUE;
}
// Returns the counter after the change. Calls nest, so each hide needs a matching show, and the
// count can go below zero.
int ShowCursor(BOOL show) { return show ? ++S().cursorShow : --S().cursorShow; }
BOOL ClipCursor(const RECT*) { return TRUE; }
BOOL DestroyCursor(HCURSOR) { return TRUE; }

namespace detail {
// The stock icons, drawn by user_icons.cpp.
HICON StockIcon(WORD id);
}  // namespace detail

HICON LoadIconA(HINSTANCE inst, LPCSTR name) {
  if (inst || !IS_INTRESOURCE(name)) return nullptr;
  WORD id = WORD(reinterpret_cast<uintptr_t>(name));
  // Limits the request to the six consecutive ids 32512 to 32517 before asking for a stock icon.
  if (id < 32512 || id > 32517) return nullptr;
  return detail::StockIcon(id);
}

// ---------------------------------------------------------------------------------------------
// Caret

BOOL CreateCaret(HWND h, HBITMAP bmp, int w, int hgt) {
  if (!Find(h)) return FALSE;
  auto& c = S().caret;
  if (c.hwnd) DestroyCaret();
  c.hwnd = h;
  c.width = w ? w : GetSystemMetrics(SM_CXBORDER);
  c.height = hgt ? hgt : GetSystemMetrics(SM_CYBORDER);
  // The handle value 1 asks for a gray caret in Win32 and is not a real bitmap, so it must not
  // reach GetObjectA. A real bitmap's size replaces the width and height passed in.
  if (bmp && reinterpret_cast<uintptr_t>(bmp) > 1) {
    BITMAP bm;
    if (GetObjectA(bmp, sizeof bm, &bm)) c.width = bm.bmWidth, c.height = bm.bmHeight;
  }
  c.pos = POINT{0, 0};
  // A new caret starts hidden, and one ShowCaret call brings the count to 0.
  c.hideCount = 1;
  return TRUE;
}
BOOL DestroyCaret() {
  auto& c = S().caret;
  if (!c.hwnd) return FALSE;
  c = CaretState{};
  return TRUE;
}
// Hides add up: after CreateCaret and one HideCaret the count is 2, so two calls are needed before
// the caret shows. A null window accepts whichever caret exists. Fails when the count is already
// 0, which keeps it from going negative.
BOOL ShowCaret(HWND h) {
  auto& c = S().caret;
  if (!c.hwnd || (h && h != c.hwnd) || c.hideCount == 0) return FALSE;
  c.hideCount--;
  return TRUE;
}
BOOL HideCaret(HWND h) {
  auto& c = S().caret;
  if (!c.hwnd || (h && h != c.hwnd)) return FALSE;
  c.hideCount++;
  return TRUE;
}
BOOL SetCaretPos(int x, int y) {
  auto& c = S().caret;
  if (!c.hwnd) return FALSE;
  c.pos = POINT{x, y};
  return TRUE;
}
BOOL GetCaretPos(POINT* p) {
  if (!p) return FALSE;
  *p = S().caret.pos;
  return TRUE;
}
UINT GetCaretBlinkTime() { return S().caretBlink; }
BOOL SetCaretBlinkTime(UINT ms) {
  S().caretBlink = ms;
  return TRUE;
}
CaretState GetCaretState() { return S().caret; }

// ---------------------------------------------------------------------------------------------
// Sounds, double clicks, menus

BOOL MessageBeep(UINT type) {
  S().beeps.push_back(type);
  return TRUE;
}
const std::vector<UINT>& RecordedBeeps() { return S().beeps; }
void ClearBeeps() { S().beeps.clear(); }

UINT GetDoubleClickTime() { return S().doubleClickTime; }
BOOL SetDoubleClickTime(UINT ms) {
  // Zero restores the default of 500 milliseconds.
  S().doubleClickTime = ms ? ms : 500;
  return TRUE;
}

// Makes an empty menu under a fresh number. The handle is a key into the menus table, not a
// pointer, so it must be resolved with FindMenu. CreateMenu shares this, as bars and popups are
// stored alike.
HMENU CreatePopupMenu() {
  auto& s = S();
  HMENU h = reinterpret_cast<HMENU>(s.nextMenu);
  s.nextMenu += 4;
  s.menus[h] = Menu{};
  return h;
}
HMENU CreateMenu() { return CreatePopupMenu(); }

static Menu* FindMenu(HMENU m) {
  auto it = S().menus.find(m);
  return it == S().menus.end() ? nullptr : &it->second;
}
// The item at uPosition (by position or command), searching submenus for commands.
static Menu::Item* MenuItem(HMENU m, UINT pos, UINT flags, Menu** owner = nullptr, size_t* index = nullptr) {
  Menu* menu = FindMenu(m);
  if (!menu) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (pos >= menu->items.size()) return nullptr;
    if (owner) *owner = menu;
    if (index) *index = pos;
    return &menu->items[pos];
  }
  for (size_t i = 0; i < menu->items.size(); i++) {
    auto& it = menu->items[i];
    // A popup entry keeps its submenu handle in id, so it is searched rather than compared with
    // the command. It follows that a popup entry itself can be found by position only.
    if (it.flags & MF_POPUP) {
      if (auto* sub = MenuItem(reinterpret_cast<HMENU>(it.id), pos, flags, owner, index)) return sub;
    } else if (it.id == pos && !(it.flags & MF_SEPARATOR)) {
      if (owner) *owner = menu;
      if (index) *index = i;
      return &it;
    }
  }
  return nullptr;
}

static Menu::Item NewItem(UINT flags, UINT_PTR id, LPCSTR text) {
  // For separators, bitmaps and owner-drawn items the text argument need not be a string, so it is
  // not read.
  std::string t = (flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) || !text ? std::string() : std::string(text);
  // MF_BYPOSITION says how the caller found a place, not what the item is, so it is not stored.
  return Menu::Item{flags & ~MF_BYPOSITION, id, t};
}

BOOL AppendMenuA(HMENU m, UINT flags, UINT_PTR id, LPCSTR text) {
  Menu* menu = FindMenu(m);
  if (!menu) return FALSE;
  menu->items.push_back(NewItem(flags, id, text));
  return TRUE;
}
BOOL InsertMenuA(HMENU m, UINT pos, UINT flags, UINT_PTR id, LPCSTR text) {
  Menu* menu = FindMenu(m);
  if (!menu) return FALSE;
  // A position at or past the end appends: in a menu of three items, position 5 adds a fourth. A
  // command that is not found fails instead.
  if ((flags & MF_BYPOSITION) && (pos == UINT(-1) || pos >= menu->items.size())) {
    menu->items.push_back(NewItem(flags, id, text));
    return TRUE;
  }
  Menu* owner = nullptr;
  size_t index = 0;
  if (!MenuItem(m, pos, flags, &owner, &index)) return FALSE;
  // Inserts into the owner found by the search, so a command inside a submenu puts the new item
  // before it in that submenu.
  owner->items.insert(owner->items.begin() + long(index), NewItem(flags, id, text));
  return TRUE;
}
BOOL ModifyMenuA(HMENU m, UINT pos, UINT flags, UINT_PTR id, LPCSTR text) {
  Menu::Item* it = MenuItem(m, pos, flags);
  if (!it) return FALSE;
  *it = NewItem(flags, id, text);
  return TRUE;
}
static BOOL Remove(HMENU m, UINT pos, UINT flags, bool destroy) {
  Menu* owner = nullptr;
  size_t index = 0;
  Menu::Item* it = MenuItem(m, pos, flags, &owner, &index);
  if (!it) return FALSE;
  // DeleteMenu takes the attached submenu down with the entry, while RemoveMenu leaves it valid
  // for reuse. This has to happen before the erase, which ends the life of the item it points at.
  if (destroy && (it->flags & MF_POPUP)) DestroyMenu(reinterpret_cast<HMENU>(it->id));
  owner->items.erase(owner->items.begin() + long(index));
  return TRUE;
}
BOOL DeleteMenu(HMENU m, UINT pos, UINT flags) { return Remove(m, pos, flags, true); }
BOOL RemoveMenu(HMENU m, UINT pos, UINT flags) { return Remove(m, pos, flags, false); }
// Swaps only the two disabling bits, leaving the check mark and the rest alone, and returns their
// former value. A missing item gives all bits set, which cannot be mistaken for a former state.
// CheckMenuItem follows the same pattern with MF_CHECKED.
DWORD EnableMenuItem(HMENU m, UINT pos, UINT enable) {
  Menu::Item* it = MenuItem(m, pos, enable & MF_BYPOSITION);
  if (!it) return DWORD(-1);
  DWORD old = it->flags & (MF_GRAYED | MF_DISABLED);
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}
DWORD CheckMenuItem(HMENU m, UINT pos, UINT check) {
  Menu::Item* it = MenuItem(m, pos, check & MF_BYPOSITION);
  if (!it) return DWORD(-1);
  DWORD old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}
UINT GetMenuState(HMENU m, UINT pos, UINT flags) {
  Menu::Item* it = MenuItem(m, pos, flags);
  if (!it) return UINT(-1);
  if (it->flags & MF_POPUP) {
    Menu* sub = FindMenu(reinterpret_cast<HMENU>(it->id));
    // For a popup the item count goes above the low byte of flags: a plain popup with five items
    // gives 5 << 8 | 0x10 = 0x510.
    return (UINT(sub ? sub->items.size() : 0) << 8) | (it->flags & 0xFF) | MF_POPUP;
  }
  return it->flags & ~MF_POPUP;
}
UINT GetMenuItemID(HMENU m, int pos) {
  Menu::Item* it = pos < 0 ? nullptr : MenuItem(m, UINT(pos), MF_BYPOSITION);
  // A popup has no command of its own, since its id field holds a handle, so it answers -1 like a
  // missing item.
  if (!it || (it->flags & MF_POPUP)) return UINT(-1);
  return UINT(it->id);
}
int GetMenuStringA(HMENU m, UINT pos, LPSTR buf, int n, UINT flags) {
  Menu::Item* it = MenuItem(m, pos, flags);
  if (!it) return 0;
  // With no buffer the full length is returned, not counting the terminator.
  if (!buf || n <= 0) return int(it->text.size());
  // Leaves room for the terminator: with n = 4, "&Restore" is stored as "&Re" and 3 is returned.
  int len = std::min<int>(int(it->text.size()), n - 1);
  memcpy(buf, it->text.data(), size_t(len));
  buf[len] = 0;
  return len;
}
HMENU GetSubMenu(HMENU m, int pos) {
  Menu::Item* it = pos < 0 ? nullptr : MenuItem(m, UINT(pos), MF_BYPOSITION);
  return it && (it->flags & MF_POPUP) ? reinterpret_cast<HMENU>(it->id) : nullptr;
}
BOOL SetMenuDefaultItem(HMENU m, UINT item, UINT byPos) {
  Menu* menu = FindMenu(m);
  if (!menu) return FALSE;
  // The value -1 clears the default item and so skips the check that the item exists.
  if (item != UINT(-1) && !MenuItem(m, item, byPos ? MF_BYPOSITION : 0)) return FALSE;
  menu->defaultItem = item;
  return TRUE;
}
// Builds the system menu on first request and keeps it per window, so changes the program makes to
// it last. With revert set, the old menu is destroyed, a fresh one stored and null returned; the
// caller must ask again to get its handle.
HMENU GetSystemMenu(HWND h, BOOL revert) {
  auto& s = S();
  if (!Find(h)) return nullptr;
  auto it = s.systemMenus.find(h);
  // The stored handle may be stale if the program destroyed the menu, hence the IsMenu test before
  // reusing it.
  if (it != s.systemMenus.end() && IsMenu(it->second)) {
    if (!revert) return it->second;
    DestroyMenu(it->second);
  }
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenuA(m, MF_STRING, SC_MOVE, "&Move");
  AppendMenuA(m, MF_STRING, SC_SIZE, "&Size");
  AppendMenuA(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenuA(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  s.systemMenus[h] = m;
  return revert ? nullptr : m;
}
BOOL SetMenu(HWND h, HMENU m) {
  // A null menu is allowed and detaches the current one, as GetMenu then returns that null.
  if (!Find(h) || (m && !IsMenu(m))) return FALSE;
  S().windowMenus[h] = m;
  return TRUE;
}
HMENU GetMenu(HWND h) {
  auto it = S().windowMenus.find(h);
  return it == S().windowMenus.end() || !Find(h) ? nullptr : it->second;
}
BOOL DrawMenuBar(HWND h) { return Find(h) ? TRUE : FALSE; }
BOOL DestroyMenu(HMENU m) {
  Menu* menu = FindMenu(m);
  if (!menu) return FALSE;
  // Submenu handles are gathered first because erasing the menu also destroys its item list.
  // Erasing before descending also ends the recursion if a submenu refers back to this menu: by
  // then it is no longer found.
  std::vector<HMENU> subs;
  for (auto& it : menu->items)
    if (it.flags & MF_POPUP) subs.push_back(reinterpret_cast<HMENU>(it.id));
  S().menus.erase(m);
  for (HMENU sub : subs) DestroyMenu(sub);
  return TRUE;
}
int GetMenuItemCount(HMENU m) {
  Menu* menu = FindMenu(m);
  return menu ? int(menu->items.size()) : -1;
}
BOOL IsMenu(HMENU m) { return FindMenu(m) ? TRUE : FALSE; }

// Turns a menu caption into the text a user would read: "&Close\tAlt+F4" becomes "Close" and "A &&
// B" becomes "A & B". Everything from the tab on is dropped, as is a lone & at the end.
static std::string NoMarkers(const std::string& t) {
  std::string r;
  for (size_t i = 0; i < t.size(); i++) {
    if (t[i] == '\t') break;
    if (t[i] == '&' && i + 1 < t.size()) {
      r += t[++i];
      continue;
    }
    if (t[i] != '&') r += t[i];
  }
  return r;
}
// Returns the command of the first enabled item whose visible caption equals the given one, going
// into submenus where they occur. Popup captions are not matched themselves, and 0 stands for no
// match.
static UINT_PTR FindByText(HMENU m, const std::string& caption) {
  Menu* menu = FindMenu(m);
  if (!menu) return 0;
  for (auto& it : menu->items) {
    if (it.flags & MF_POPUP) {
      if (UINT_PTR r = FindByText(reinterpret_cast<HMENU>(it.id), caption)) return r;
    } else if (!(it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) && NoMarkers(it.text) == caption) {
      return it.id;
    }
  }
  return 0;
}

// Shows nothing and does not wait: it records the request, then acts as if the user had picked the
// preset answer. With TPM_RETURNCMD the command is the return value; otherwise it is posted to the
// owner as WM_COMMAND.
BOOL TrackPopupMenu(HMENU m, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  auto& s = S();
  Menu* menu = FindMenu(m);
  if (!menu) return FALSE;
  TrackedMenu t;
  t.menu = m;
  t.flags = flags;
  t.pt = POINT{x, y};
  t.owner = owner;
  // Copies the captions now, so the record stays readable after the program changes or destroys
  // the menu. Only the top level is recorded.
  for (auto& i : menu->items) t.items.push_back(i.text);
  s.trackedMenus.push_back(t);
  UINT_PTR answer = s.menuAnswerByText ? FindByText(m, s.menuAnswerText) : s.menuAnswer;
  if (flags & TPM_RETURNCMD) return BOOL(answer);
  // An answer of 0 stands for a dismissed menu, so nothing is posted.
  if (answer && owner) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(WORD(answer), 0), 0);
  return TRUE;
}
BOOL TrackPopupMenuEx(HMENU m, UINT flags, int x, int y, HWND owner, const void*) {
  return TrackPopupMenu(m, flags, x, y, 0, owner, nullptr);
}
const std::vector<TrackedMenu>& RecordedMenus() { return S().trackedMenus; }
// The answer stays in force for later popups until it is set again. It is used as given, without a
// check that the menu contains it, whereas a caption is looked up in each menu.
void SetPopupMenuAnswer(UINT_PTR command) {
  S().menuAnswer = command;
  S().menuAnswerByText = false;
}
void SetPopupMenuAnswerText(const std::string& caption) {
  S().menuAnswerText = caption;
  S().menuAnswerByText = true;
}

// ---------------------------------------------------------------------------------------------
// Global memory

namespace {
// One allocation and its lock count. size is the amount the caller asked for, which is 0 for an
// empty block even though data then holds one byte.
struct Block {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
  UINT flags = 0;
  int locks = 0;
};
std::unordered_map<HGLOBAL, Block>& Blocks() {
  // Allocated once and not deleted, so the table remains usable while other static objects are
  // being destroyed.
  static auto* m = new std::unordered_map<HGLOBAL, Block>();
  return *m;
}
uintptr_t& NextGlobal() {
  static uintptr_t n = 0x60010;
  return n;
}
}  // namespace

// A movable block gets an invented number as its handle, starting at 0x60010 and rising by 8, and
// must be locked to reach its bytes. A fixed block's handle is the data address itself, so callers
// can use it as a pointer directly.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  Block b;
  // Zero bytes still allocates one, so the block has an address of its own and a null pointer can
  // mean failure alone.
  b.data.reset(new (std::nothrow) uint8_t[bytes ? bytes : 1]);
  if (!b.data) {
    SetLastError(8);  // ERROR_NOT_ENOUGH_MEMORY
    return nullptr;
  }
  b.size = bytes;
  b.flags = flags;
  if (flags & GMEM_ZEROINIT) memset(b.data.get(), 0, bytes ? bytes : 1);
  HGLOBAL h;
  if (flags & GMEM_MOVEABLE) {
    h = reinterpret_cast<HGLOBAL>(NextGlobal());
    NextGlobal() += 8;
  } else {
    h = b.data.get();
  }
  // Moving the block passes on ownership without moving the bytes, so an address taken as the
  // handle above stays right.
  Blocks()[h] = std::move(b);
  return h;
}

HGLOBAL GlobalReAlloc(HGLOBAL h, size_t bytes, UINT flags) {
  auto it = Blocks().find(h);
  if (it == Blocks().end()) return nullptr;
  Block& b = it->second;
  if (!(b.flags & GMEM_MOVEABLE)) {
    if (b.locks) return nullptr;
    // A fixed block's address is its handle, so resizing means a new block and a new handle. The
    // request's own zeroing flag replaces the one from the original allocation.
    HGLOBAL n = GlobalAlloc((b.flags & ~GMEM_ZEROINIT) | (flags & GMEM_ZEROINIT), bytes);
    if (!n) return nullptr;
    memcpy(n, b.data.get(), std::min(b.size, bytes));
    // Erases by key because GlobalAlloc has just inserted into the table, which can rehash it and
    // invalidate the iterator. The reference b survives a rehash, so the copy before this is still
    // sound.
    Blocks().erase(h);
    return n;
  }
  std::unique_ptr<uint8_t[]> d(new (std::nothrow) uint8_t[bytes ? bytes : 1]);
  if (!d) return nullptr;
  // Zeroes everything first and then copies the old bytes over: growing from 10 to 20 keeps the
  // first 10 and leaves the last 10 zero.
  if (flags & GMEM_ZEROINIT) memset(d.get(), 0, bytes ? bytes : 1);
  memcpy(d.get(), b.data.get(), std::min(b.size, bytes));
  b.data = std::move(d);
  b.size = bytes;
  return h;
}

LPVOID GlobalLock(HGLOBAL h) {
  auto it = Blocks().find(h);
  if (it == Blocks().end()) {
    SetLastError(6);  // ERROR_INVALID_HANDLE
    return nullptr;
  }
  it->second.locks++;
  return it->second.data.get();
}
// TRUE means the block is still locked. After two locks the first unlock returns TRUE and the
// second FALSE, so FALSE does not by itself signal an error.
BOOL GlobalUnlock(HGLOBAL h) {
  auto it = Blocks().find(h);
  if (it == Blocks().end() || it->second.locks == 0) return FALSE;
  return --it->second.locks > 0;
}
// Null signals success, and passing null counts as success too; an unknown handle is handed back
// to show it was not freed.
HGLOBAL GlobalFree(HGLOBAL h) {
  if (!h) return nullptr;
  if (!Blocks().erase(h)) return h;
  return nullptr;
}
size_t GlobalSize(HGLOBAL h) {
  auto it = Blocks().find(h);
  return it == Blocks().end() ? 0 : it->second.size;
}
// Matches the start of a block only, by scanning the table; a pointer into the middle finds
// nothing.
HGLOBAL GlobalHandle(LPCVOID p) {
  for (auto& [h, b] : Blocks())
    if (b.data.get() == p) return h;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Clipboard

namespace detail {
// Supplied from outside through the setter, so freeing a metafile goes through whatever function
// was registered here.
static void (*gMetafileDeleter)(HENHMETAFILE) = nullptr;
void SetClipboardMetafileDeleter(void (*del)(HENHMETAFILE)) { gMetafileDeleter = del; }
void (*ClipboardMetafileDeleter())(HENHMETAFILE) { return gMetafileDeleter; }
}  // namespace detail

// Tells formats whose handle refers to a global memory block from those holding some other kind of
// object, which GlobalFree must not be given.
static bool MemoryFormat(UINT f) { return f != CF_BITMAP && f != CF_ENHMETAFILE && f != CF_METAFILEPICT; }

static void FreeClipData(const ClipEntry& e) {
  // Null data marks a format that was promised but not yet rendered, so there is nothing to
  // release.
  if (!e.data) return;
  if (MemoryFormat(e.format)) GlobalFree(e.data);
  else if (e.format == CF_BITMAP) DeleteObject(e.data);
  else if (e.format == CF_ENHMETAFILE) {
    if (auto del = detail::ClipboardMetafileDeleter()) del(static_cast<HENHMETAFILE>(e.data));
  }
}

BOOL OpenClipboard(HWND h) {
  auto& s = S();
  // The window that has the clipboard open may open it again; openings are not counted, so one
  // CloseClipboard ends them all.
  if (s.clipOpen && s.clipOpener != h) {
    SetLastError(5);  // ERROR_ACCESS_DENIED
    return FALSE;
  }
  s.clipOpen = true;
  s.clipOpener = h;
  return TRUE;
}
BOOL CloseClipboard() {
  auto& s = S();
  if (!s.clipOpen) {
    SetLastError(1418);  // ERROR_CLIPBOARD_NOT_OPEN
    return FALSE;
  }
  s.clipOpen = false;
  s.clipOpener = nullptr;
  return TRUE;
}
BOOL EmptyClipboard() {
  auto& s = S();
  if (!s.clipOpen) {
    SetLastError(1418);
    return FALSE;
  }
  // The former owner is told while its data still exists, and only if it is another window that is
  // still alive.
  if (s.clipOwner && s.clipOwner != s.clipOpener && Find(s.clipOwner)) Send(s.clipOwner, WM_DESTROYCLIPBOARD, 0, 0);
  for (auto& e : s.clip) FreeClipData(e);
  s.clip.clear();
  // Emptying is what makes the opener the owner, and delayed rendering later sends its request to
  // this window.
  s.clipOwner = s.clipOpener;
  s.clipSeq++;
  return TRUE;
}
// The clipboard takes over the handle and frees it when the entry is replaced or emptied, so the
// caller must not free it afterwards. Null data is stored as a promise that GetClipboardData asks
// the owner to fulfil.
HANDLE SetClipboardData(UINT f, HANDLE data) {
  auto& s = S();
  if (!s.clipOpen) {
    SetLastError(1418);
    return nullptr;
  }
  // Format 0 is refused because EnumClipboardFormats uses it for both the start and the end of the
  // list.
  if (f == 0) return nullptr;
  for (auto it = s.clip.begin(); it != s.clip.end(); ++it)
    if (it->format == f) {
      // Setting the same handle again must not free it, since it is about to be stored once more.
      if (it->data != data) FreeClipData(*it);
      s.clip.erase(it);
      break;
    }
  // a synthesized text form goes once the real one changes
  if (f == CF_TEXT || f == CF_UNICODETEXT || f == CF_OEMTEXT) {
    for (auto it = s.clip.begin(); it != s.clip.end();) {
      if (it->synthesized) {
        FreeClipData(*it);
        it = s.clip.erase(it);
      } else {
        ++it;
      }
    }
  }
  s.clip.push_back(ClipEntry{f, data, false});
  s.clipSeq++;
  return data;
}

static ClipEntry* FindClip(UINT f) {
  for (auto& e : S().clip)
    if (e.format == f) return &e;
  return nullptr;
}
static bool IsText(UINT f) { return f == CF_TEXT || f == CF_UNICODETEXT || f == CF_OEMTEXT; }
// Finds a real text entry to convert from. Synthesized ones are skipped, so a conversion starts
// from what a program supplied and not from an earlier conversion.
static ClipEntry* TextSource(UINT want) {
  for (auto& e : S().clip)
    if (IsText(e.format) && e.format != want && !e.synthesized) return &e;
  return nullptr;
}

// Reads up to the first zero but not past the block's size, so text without a terminator is still
// bounded. LockedWide does the same in two-byte units, ignoring an odd last byte.
static std::string LockedString(HANDLE h) {
  auto* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return {};
  size_t n = GlobalSize(h), len = 0;
  while (len < n && p[len]) len++;
  std::string r(p, len);
  GlobalUnlock(h);
  return r;
}
static std::u16string LockedWide(HANDLE h) {
  auto* p = static_cast<const char16_t*>(GlobalLock(h));
  if (!p) return {};
  size_t n = GlobalSize(h) / 2, len = 0;
  while (len < n && p[len]) len++;
  std::u16string r(p, len);
  GlobalUnlock(h);
  return r;
}
// Puts the bytes in a new movable block, the kind of handle clipboard data is expected to be. The
// clipboard entry built from it becomes its owner.
static HGLOBAL GlobalCopy(const void* data, size_t bytes) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!g) return nullptr;
  memcpy(GlobalLock(g), data, bytes);
  GlobalUnlock(g);
  return g;
}

// Returns the stored handle if there is one, asks the owner to render a promised format, and
// otherwise converts from another text format. The clipboard keeps ownership of the handle it
// returns.
HANDLE GetClipboardData(UINT f) {
  auto& s = S();
  if (!s.clipOpen) {
    SetLastError(1418);
    return nullptr;
  }
  ClipEntry* e = FindClip(f);
  if (e && !e->data && s.clipOwner && Find(s.clipOwner)) {
    Send(s.clipOwner, WM_RENDERFORMAT, f, 0);  // delayed rendering
    // The owner answers by calling SetClipboardData, which erases and re-adds the entry, so the
    // earlier pointer may no longer be valid.
    e = FindClip(f);
  }
  if (e) return e->data;
  if (!IsText(f)) return nullptr;
  ClipEntry* src = TextSource(f);
  if (!src || !src->data) return nullptr;
  HGLOBAL made = nullptr;
  if (f == CF_UNICODETEXT) {
    std::u16string w = Widen(LockedString(src->data));
    // Counts the terminator in bytes: "Hi" needs (2 + 1) * 2 = 6.
    made = GlobalCopy(w.c_str(), (w.size() + 1) * 2);
  } else {
    std::string a = src->format == CF_UNICODETEXT ? Narrow(LockedWide(src->data)) : LockedString(src->data);
    if (f == CF_OEMTEXT && src->format != CF_OEMTEXT) {
      // One extra character leaves room for the terminator, and assigning from o.c_str()
      // afterwards drops it again.
      std::string o(a.size() + 1, '\0');
      CharToOemA(a.c_str(), o.data());
      a = o.c_str();
    } else if (f == CF_TEXT && src->format == CF_OEMTEXT) {
      std::string o(a.size() + 1, '\0');
      OemToCharA(a.c_str(), o.data());
      a = o.c_str();
    }
    made = GlobalCopy(a.c_str(), a.size() + 1);
  }
  if (!made) return nullptr;
  // Keeping the result means the block is freed with the clipboard and a second request returns
  // the same handle. The sequence number stays put because the content has not changed.
  s.clip.push_back(ClipEntry{f, made, true});
  return made;
}

BOOL IsClipboardFormatAvailable(UINT f) {
  if (FindClip(f)) return TRUE;
  return IsText(f) && TextSource(f) ? TRUE : FALSE;
}

// Lists real entries in the order they were set, then the text formats that can be derived. With
// only CF_UNICODETEXT set the result is CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT. Stored conversions
// are left out of the first pass, so the list does not depend on whether one has been requested
// yet.
static std::vector<UINT> ClipFormats() {
  std::vector<UINT> r;
  for (auto& e : S().clip)
    if (!e.synthesized) r.push_back(e.format);
  bool text = false;
  for (UINT f : r) text |= IsText(f);
  if (text)
    for (UINT f : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT})
      if (std::find(r.begin(), r.end(), f) == r.end()) r.push_back(f);
  return r;
}

UINT EnumClipboardFormats(UINT f) {
  if (!S().clipOpen) {
    SetLastError(1418);
    return 0;
  }
  // Clears the error so a caller who gets 0 can tell the end of the list from a closed clipboard.
  SetLastError(0);
  auto list = ClipFormats();
  if (f == 0) return list.empty() ? 0 : list.front();
  auto it = std::find(list.begin(), list.end(), f);
  // A format missing from the list ends the enumeration just as the last one does.
  if (it == list.end() || ++it == list.end()) return 0;
  return *it;
}
// Includes the derivable text formats, so a single CF_TEXT entry counts as 3.
int CountClipboardFormats() { return int(ClipFormats().size()); }
DWORD GetClipboardSequenceNumber() { return S().clipSeq; }
HWND GetClipboardOwner() { return S().clipOwner; }
HWND GetOpenClipboardWindow() { return S().clipOpen ? S().clipOpener : nullptr; }

UINT RegisterClipboardFormatA(LPCSTR name) {
  if (!name || !*name) return 0;
  auto& s = S();
  for (auto& [n, id] : s.clipFormats)
    if (strcasecmp(n.c_str(), name) == 0) return id;
  UINT id = s.nextClipFormat++;
  s.clipFormats[name] = id;
  return id;
}
int GetClipboardFormatNameA(UINT f, LPSTR buf, int n) {
  if (!buf || n <= 0) return 0;
  // Searches the registered names by id; a format not in that table returns 0 and leaves the
  // buffer alone.
  for (auto& [name, id] : S().clipFormats)
    if (id == f) {
      int len = std::min<int>(int(name.size()), n - 1);
      memcpy(buf, name.data(), size_t(len));
      buf[len] = 0;
      return len;
    }
  return 0;
}

}  // namespace win

namespace win::user {

// Frees everything without needing the clipboard open and without notifying the owner. The
// sequence number moves on rather than restarting, so a number remembered from before does not
// match.
void ResetClipboard() {
  auto& s = S();
  for (auto& e : s.clip) FreeClipData(e);
  s.clip.clear();
  s.clipOpen = false;
  s.clipOpener = s.clipOwner = nullptr;
  s.clipSeq++;
}

}  // namespace win::user
