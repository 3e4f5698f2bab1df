// The default window procedure, the GetWindowDC entry and the reset for tests.
#include <algorithm>
#include <cstring>

#include "user_internal.h"
#include "win/gdi.h"
#include "win/gdi_user.h"
#include "win/user_settings.h"

namespace win {
using namespace win::user;

namespace detail {
// Answers the messages that a window procedure leaves to the system. Both DefWindowProc forms
// share one switch and differ in a flag for wide text; a window's text is stored narrow and
// converted on the way in or out. Mouse work on the frame spans several messages: a press becomes
// a system command or a pressed button, the window remembers it, and release or loss of capture
// ends it. Handlers of nested messages may destroy the window, so it is looked up by handle again
// where still needed. The reset puts the shared window state, and the eight-byte buffer handed out
// here, back to starting values.
unsigned char* GetWindowDCEntry() {
  static unsigned char entry[8] = {0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90};
  return entry;
}
}  // namespace detail

static HCURSOR SizeCursor(LRESULT ht) {
  switch (ht) {
    case HTLEFT: case HTRIGHT: return LoadCursorA(nullptr, IDC_SIZEWE);
    case HTTOP: case HTBOTTOM: return LoadCursorA(nullptr, IDC_SIZENS);
    case HTTOPLEFT: case HTBOTTOMRIGHT: return LoadCursorA(nullptr, IDC_SIZENWSE);
    case HTTOPRIGHT: case HTBOTTOMLEFT: return LoadCursorA(nullptr, IDC_SIZENESW);
  }
  // Codes that are not a sizing edge or corner, such as HTCAPTION or HTCLOSE, get the plain arrow.
  return LoadCursorA(nullptr, IDC_ARROW);
}

static bool CaptionButton(LRESULT ht) { return ht == HTCLOSE || ht == HTMINBUTTON || ht == HTMAXBUTTON || ht == HTHELP; }

// Ends a move or resize, on button release or on loss of capture. The caller must not trust w
// afterwards, because the messages sent from here can destroy the window.
static void EndDrag(Window* w) {
  HWND h = w->hwnd;
  // Cleared before ReleaseCapture, so that a WM_CAPTURECHANGED caused by the release finds no drag
  // and does not enter EndDrag a second time.
  w->drag.ht = 0;
  if (S().capture == h) ReleaseCapture();
  if (Find(h)) SendMessageA(h, WM_EXITSIZEMOVE, 0, 0);
}

// Places the window for the cursor position pt, in screen coordinates. The new rectangle is always
// worked out from the one saved at the start of the drag, so rounding or a handler's adjustments
// do not add up from move to move. With HTTOPRIGHT, a start at (100, 100) and a cursor at (110,
// 95), right grows by 10 and top moves by -5 while left and bottom stay.
static void DragTo(Window* w, POINT pt) {
  HWND h = w->hwnd;
  int dx = pt.x - w->drag.start.x, dy = pt.y - w->drag.start.y;
  RECT r = w->drag.rect;
  LRESULT ht = w->drag.ht;
  if (ht == HTCAPTION) {
    r = RectOffset(r, dx, dy);
  } else {
    if (ht == HTLEFT || ht == HTTOPLEFT || ht == HTBOTTOMLEFT) r.left += dx;
    if (ht == HTRIGHT || ht == HTTOPRIGHT || ht == HTBOTTOMRIGHT) r.right += dx;
    if (ht == HTTOP || ht == HTTOPLEFT || ht == HTTOPRIGHT) r.top += dy;
    if (ht == HTBOTTOM || ht == HTBOTTOMLEFT || ht == HTBOTTOMRIGHT) r.bottom += dy;
  }
  // WM_MOVING and WM_SIZING carry screen coordinates
  POINT o{0, 0};
  // A child's rectangle is relative to its parent's client area, so the parent's origin is added
  // for the message and taken off again afterwards. For a top-level window the offset stays zero.
  if (!IsTopLevel(w))
    if (Window* p = Find(w->parent)) o = ClientOrigin(p);
  RECT sr = RectOffset(r, o.x, o.y);
  if (ht == HTCAPTION) SendMessageA(h, WM_MOVING, 0, reinterpret_cast<LPARAM>(&sr));
  else SendMessageA(h, WM_SIZING, WPARAM(ht - HTLEFT) + WMSZ_LEFT, reinterpret_cast<LPARAM>(&sr));
  // The handler may have destroyed the window while it looked at the rectangle.
  if (!Find(h)) return;
  // Taken from sr rather than the earlier r, because a WM_MOVING or WM_SIZING handler may change
  // the rectangle to snap or limit it.
  r = RectOffset(sr, -o.x, -o.y);
  SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | (ht == HTCAPTION ? SWP_NOSIZE : 0));
}

// Common body of both entry points. Handles that no longer name a window give 0, as do messages
// without a case here. In the wide form lp points to UTF-16 text where a message carries text.
static LRESULT DefProc(HWND h, UINT m, WPARAM wp, LPARAM lp, bool wide) {
  Window* w = Find(h);
  if (!w) return 0;
  auto keep = Keep(h);
  auto& s = S();
  switch (m) {
    case WM_NCCREATE: {
      if (lp) {
        if (wide) {
          auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
          // The name may be a small integer packed into the pointer instead of a string; reading
          // through it would fault.
          if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = Narrow(WideZ(cs->lpszName));
        } else {
          auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
          if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        }
      }
      return TRUE;
    }
    case WM_NCCALCSIZE:
      if (lp) {
        // With wp set, lp points to a NCCALCSIZE_PARAMS whose first rectangle is the proposed
        // window; otherwise lp is the rectangle itself. Either way it is shrunk in place to the
        // client area.
        RECT* r = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
        if (!(w->style & WS_MINIMIZE)) DefNonClientSize(w, r);
      }
      return 0;
    case WM_NCHITTEST:
      // GET_X_LPARAM and GET_Y_LPARAM keep the sign, which matters for points left of or above the
      // primary monitor.
      return HitTest(w, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    case WM_NCPAINT:
      DefNcPaint(w);
      return 0;
    case WM_NCACTIVATE:
      w->ncActive = wp != 0;
      if (ReallyVisible(w) && (w->style & (WS_CAPTION | WS_BORDER | WS_THICKFRAME))) DefNcPaint(w);
      return TRUE;
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND:
      return DefEraseBackground(w, reinterpret_cast<HDC>(wp));
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty BeginPaint and EndPaint pair validates the update region. Without it WM_PAINT
      // would keep coming back.
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_PRINT:
      DefPrint(w, reinterpret_cast<HDC>(wp), lp);
      return 0;
    case WM_PRINTCLIENT:
      return 0;
    case WM_SETTEXT:
      if (wide) w->text = Narrow(WideZ(reinterpret_cast<LPCWSTR>(lp)));
      else w->text = lp ? reinterpret_cast<LPCSTR>(lp) : "";
      // WS_CAPTION is two bits, one of them WS_BORDER, so the test compares with the whole mask; a
      // window with just a border has no title to redraw.
      if ((w->style & WS_CAPTION) == WS_CAPTION && ReallyVisible(w)) DefNcPaint(w);
      return TRUE;
    case WM_GETTEXT: {
      // Besides the null buffer this rules out a zero size, for which wp - 1 below would wrap to a
      // huge count.
      if (!lp || wp == 0) return 0;
      if (wide) {
        std::u16string t = Widen(w->text);
        // The size in wp counts the terminator, the returned length does not: with wp = 5,
        // "Window" is cut to "Wind" and 4 is returned.
        size_t n = std::min(t.size(), size_t(wp) - 1);
        auto* out = reinterpret_cast<LPWSTR>(lp);
        memcpy(out, t.data(), n * 2);
        out[n] = 0;
        return LRESULT(n);
      }
      size_t n = std::min(w->text.size(), size_t(wp) - 1);
      auto* out = reinterpret_cast<LPSTR>(lp);
      memcpy(out, w->text.data(), n);
      out[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
      return wide ? LRESULT(Widen(w->text).size()) : LRESULT(w->text.size());
    case WM_CLOSE:
      DestroyWindow(h);
      return 0;
    case WM_SETCURSOR: {
      if ((w->style & WS_CHILD) && !IsTopLevel(w)) {
        // The parent is asked first, so a TRUE from it overrides the child's own cursor. The chain
        // climbs as long as each parent passes the message on to this procedure.
        if (SendMessageA(w->parent, WM_SETCURSOR, wp, lp)) return TRUE;
        if (!(w = Find(h))) return 0;
      }
      // The hit code is signed: HTERROR is -2 and arrives as 0xFFFE, so without SHORT the
      // comparison below would never match.
      LRESULT ht = SHORT(LOWORD(DWORD_PTR(lp)));
      UINT msg = HIWORD(DWORD_PTR(lp));
      if (ht == HTERROR) {
        if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) MessageBeep(0);
        return FALSE;
      }
      if (ht == HTCLIENT) {
        if (w->cls->cursor) {
          SetCursor(w->cls->cursor);
          return TRUE;
        }
        return FALSE;
      }
      SetCursor(SizeCursor(ht));
      return TRUE;
    }
    case WM_MOUSEACTIVATE:
      if ((w->style & WS_CHILD) && !IsTopLevel(w)) {
        // A nonzero answer from the parent decides for the child; zero leaves the choice to the
        // code below.
        LRESULT r = SendMessageA(w->parent, WM_MOUSEACTIVATE, wp, lp);
        if (r) return r;
      }
      // A left press on the caption does not activate here, because WM_NCLBUTTONDOWN activates the
      // root window itself.
      return (HIWORD(DWORD_PTR(lp)) == WM_LBUTTONDOWN && SHORT(LOWORD(DWORD_PTR(lp))) == HTCAPTION) ? MA_NOACTIVATE
                                                                                                    : MA_ACTIVATE;
    case WM_ACTIVATE:
      // The low word of wp holds the activation state and the high word the minimized flag, so
      // testing the whole of wp would mistake a minimized window being deactivated for one being
      // activated.
      if (LOWORD(wp) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(h);
      return 0;
    case WM_NCLBUTTONDOWN: {
      LRESULT ht = LRESULT(wp);
      if (ht == HTCAPTION || ht == HTSYSMENU) {
        HWND root = Root(h);
        if (S().active != root) SetActive(root, true);
        // Activation runs other handlers, so the window is looked up again. A maximized window is
        // not moved.
        if (ht == HTCAPTION && (w = Find(h)) && !(w->style & WS_MAXIMIZE))
          SendMessageA(h, WM_SYSCOMMAND, SC_MOVE + WPARAM(HTCAPTION), lp);
      } else if (ht >= HTLEFT && ht <= HTBOTTOMRIGHT) {
        // The system command carries the edge in its low four bits as a WMSZ value: HTBOTTOMRIGHT
        // (17) becomes 17 - 10 + 1 = 8, WMSZ_BOTTOMRIGHT.
        if ((w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE))
          SendMessageA(h, WM_SYSCOMMAND, SC_SIZE + WPARAM(ht - HTLEFT + WMSZ_LEFT), lp);
      } else if (CaptionButton(ht)) {
        // A press only marks the button and captures the mouse. The command follows on release,
        // and only if the cursor is still over the same button.
        w->ncPressed = ht;
        SetCapture(h);
        if ((w = Find(h))) DefNcPaint(w);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (w->drag.ht) {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // Converted to screen coordinates because the client origin moves along with the window
        // during a drag and could not be compared with the starting point.
        ClientToScreen(h, &pt);
        DragTo(w, pt);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
      if (w->drag.ht) {
        EndDrag(w);
        return 0;
      }
      if (w->ncPressed) {
        LRESULT pressed = w->ncPressed;
        // Copied and cleared before the capture is released, so that the WM_CAPTURECHANGED case
        // does not treat the release as a cancelled press.
        w->ncPressed = 0;
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // WM_LBUTTONUP brings client coordinates, WM_NCLBUTTONUP screen coordinates; the hit test
        // needs the latter.
        if (m == WM_LBUTTONUP) ClientToScreen(h, &pt);
        if (s.capture == h) ReleaseCapture();
        if (!(w = Find(h))) return 0;
        DefNcPaint(w);
        // Letting go anywhere but on the pressed button cancels it.
        if (HitTest(w, pt) == pressed) {
          WPARAM cmd = pressed == HTCLOSE ? SC_CLOSE
                       : pressed == HTHELP ? SC_CONTEXTHELP
                       : pressed == HTMINBUTTON ? SC_MINIMIZE
                       : (w->style & WS_MAXIMIZE) ? SC_RESTORE
                                                  : SC_MAXIMIZE;
          // A button can be hit even when its command is not allowed, so the styles are checked
          // before the command is sent.
          bool enabled = pressed == HTCLOSE ? !(w->cls->style & CS_NOCLOSE)
                         : pressed == HTMINBUTTON ? (w->style & WS_MINIMIZEBOX) != 0
                         : pressed == HTMAXBUTTON ? (w->style & WS_MAXIMIZEBOX) != 0
                                                  : true;
          // Going through SHORT and WORD keeps negative coordinates: -5 is packed as 0xFFFB and
          // read back as -5.
          if (enabled) SendMessageA(h, WM_SYSCOMMAND, cmd, MAKELPARAM(WORD(SHORT(pt.x)), WORD(SHORT(pt.y))));
        }
      }
      return 0;
    case WM_CAPTURECHANGED:
      // lp is the window that gains the capture. If that is this window, nothing was lost and the
      // drag or press goes on.
      if (w->drag.ht && reinterpret_cast<HWND>(lp) != h) EndDrag(w);
      // EndDrag sends WM_EXITSIZEMOVE, whose handler may have destroyed the window.
      if (!(w = Find(h))) return 0;
      if (w->ncPressed && reinterpret_cast<HWND>(lp) != h) {
        w->ncPressed = 0;
        DefNcPaint(w);
      }
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wp == WPARAM(HTCAPTION) && (w->style & WS_MAXIMIZEBOX))
        SendMessageA(h, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lp);
      else if (wp == WPARAM(HTSYSMENU))
        SendMessageA(h, WM_SYSCOMMAND, SC_CLOSE, lp);
      else if (CaptionButton(LRESULT(wp)))
        return DefWindowProcA(h, WM_NCLBUTTONDOWN, wp, lp);  // a quick second press presses again
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are masked off because they carry the hit code or edge: SC_MOVE +
      // HTCAPTION still counts as SC_MOVE.
      switch (wp & 0xFFF0) {
        case SC_MOVE:
        case SC_SIZE:
          // A second command during a drag must not replace the saved start. For SC_SIZE the edge
          // is turned back into a hit code: 8 gives 8 - 1 + 10 = 17, HTBOTTOMRIGHT.
          if (!w->drag.ht && !(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) {
            // moving and sizing follow the mouse while it is held, without a loop of their own
            w->drag.ht = (wp & 0xFFF0) == SC_MOVE ? HTCAPTION : LRESULT(wp & 0xF) - LRESULT(WMSZ_LEFT) + HTLEFT;
            // The cursor and rectangle saved here are the fixed reference for each later DragTo.
            w->drag.start = PhysicalCursor();
            w->drag.rect = w->rect;
            SetCapture(h);
            SendMessageA(h, WM_ENTERSIZEMOVE, 0, 0);
          }
          break;
        case SC_CONTEXTHELP:
          // without a loop of its own: the input path turns the next click into WM_HELP
          s.contextHelp.root = Root(h);
          SetCursor(LoadCursorA(nullptr, IDC_HELP));
          break;
        case SC_CLOSE: SendMessageA(h, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(h, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(h, SW_RESTORE); break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 of lp says that Alt is down. The close command goes to the root window, so Alt+F4
      // works while a child has the focus, and it is posted so that it runs after this key has
      // been handled.
      if (wp == VK_F4 && (DWORD_PTR(lp) & (1u << 29))) PostMessageA(Root(h), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_F1 && !(GetKeyState(VK_CONTROL) & 0x8000)) {
        HELPINFO hi;
        hi.iContextType = 1;  // HELPINFO_WINDOW
        hi.iCtrlId = int(w->id);
        hi.hItemHandle = h;
        hi.MousePos = PhysicalCursor();
        SendMessageA(h, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
      }
      return 0;
    case WM_HELP:
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
      // Passed up one parent at a time until a window handles it or a top-level window is reached.
      if ((w->style & WS_CHILD) && !IsTopLevel(w)) return SendMessageA(w->parent, m, wp, lp);
      return 0;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // The button message has client coordinates, while WM_CONTEXTMENU takes screen coordinates.
      ClientToScreen(h, &p);
      SendMessageA(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(WORD(SHORT(p.x)), WORD(SHORT(p.y))));
      return 0;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* wpos = reinterpret_cast<WINDOWPOS*>(lp);
      // Size limits apply to windows with a sizing frame and to overlapped ones, but not to
      // minimized or maximized windows or when the size stays unchanged.
      if (wpos && !(wpos->flags & SWP_NOSIZE) && ((w->style & WS_THICKFRAME) || !(w->style & (WS_POPUP | WS_CHILD))) &&
          !(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
        MINMAXINFO mm;
        int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
        const RECT& work = s.monitors[0].work;
        // A maximized window hangs its frame over the edges of the work area: with a 1024 by 740
        // area and a frame of 4, the size is 1032 by 748 and the position (-4, -4).
        mm.ptMaxSize = POINT{work.right - work.left + 2 * fx, work.bottom - work.top + 2 * fy};
        mm.ptMaxPosition = POINT{-fx, -fy};
        mm.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mm.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
        SendMessageA(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
        // The window may have changed the limits in its WM_GETMINMAXINFO handler. std::clamp needs
        // an upper bound no lower than the lower one, so the minimum wins a conflict: with minimum
        // 200 and maximum 150 the width is 200.
        wpos->cx = std::clamp<int>(wpos->cx, mm.ptMinTrackSize.x, std::max(mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x));
        wpos->cy = std::clamp<int>(wpos->cy, mm.ptMinTrackSize.y, std::max(mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y));
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* wpos = reinterpret_cast<WINDOWPOS*>(lp);
      if (!wpos) return 0;
      // WM_MOVE and WM_SIZE originate here, so a window procedure that handles WM_WINDOWPOSCHANGED
      // without passing it on does not get them from this code.
      if (!(wpos->flags & SWP_NOCLIENTMOVE))
        SendMessageA(h, WM_MOVE, 0, MAKELPARAM(WORD(SHORT(w->client.left)), WORD(SHORT(w->client.top))));
      if (!(wpos->flags & SWP_NOCLIENTSIZE) && (w = Find(h))) {
        WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessageA(h, WM_SIZE, kind,
                     MAKELPARAM(WORD(w->client.right - w->client.left), WORD(w->client.bottom - w->client.top)));
      }
      return 0;
    }
    case WM_SETREDRAW:
      // Redraw is switched through the WS_VISIBLE bit itself. Turning it on again requests no
      // repaint, so the caller has to invalidate the window.
      if (wp) {
        w->style |= WS_VISIBLE;
      } else {
        w->style &= ~WS_VISIBLE;
      }
      return 0;
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(wp == ICON_BIG ? w->iconBig : w->iconSmall);
    case WM_SETICON: {
      // The previous handle goes back to the caller and is not destroyed here. Any wp other than
      // ICON_BIG means the small icon.
      HICON old = wp == ICON_BIG ? w->iconBig : w->iconSmall;
      (wp == ICON_BIG ? w->iconBig : w->iconSmall) = reinterpret_cast<HICON>(lp);
      if ((w->style & WS_CAPTION) == WS_CAPTION && ReallyVisible(w)) DefNcPaint(w);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wp);
      int back = (m == WM_CTLCOLOREDIT || m == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW
                 : m == WM_CTLCOLORSCROLLBAR                       ? COLOR_SCROLLBAR
                                                                   : COLOR_3DFACE;
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      // The text background matches the returned brush, so text blends into the control. The brush
      // belongs to the system and must not be deleted by the receiver.
      SetBkColor(dc, GetSysColor(back));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
    }
    case WM_CANCELMODE:
      // Drag and button state are not touched here; the WM_CAPTURECHANGED that follows the release
      // clears them.
      if (s.capture == h) ReleaseCapture();
      return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      return TRUE;
    case WM_IME_COMPOSITION:
      DefImeComposition(h, lp, wide);
      return 0;
    case WM_IME_CHAR:
      // echoed as characters; a double-byte character would come as its two bytes
      if (!wide && (wp & 0xFF00)) PostMessageA(h, WM_CHAR, (wp >> 8) & 0xFF, lp);
      PostMessageA(h, WM_CHAR, wide ? wp : (wp & 0xFF), lp);
      return 0;
    case WM_NOTIFYFORMAT:
      return w->unicode ? 2 : 1;  // NFR_UNICODE, NFR_ANSI
  }
  return 0;
}

LRESULT DefWindowProcA(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefProc(h, m, wp, lp, false); }
LRESULT DefWindowProcW(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefProc(h, m, wp, lp, true); }

// Destroys windows in the regular way first and clears the queues and tables after that, because
// handlers run during destruction can still post messages, set timers or change the focus.
void ResetWindowManager() {
  EnsureInit();
  auto& s = S();
  // top-level windows go with their children and owned windows
  for (int pass = 0; pass < 4; pass++) {
    // The handles are copied because DestroyWindow changes the child lists being walked. Handlers
    // may create new windows meanwhile, hence the repeated passes; their limit keeps a window that
    // recreates itself from looping forever.
    std::vector<HWND> tops;
    for (HWND t : Find(s.desktop)->children) tops.push_back(t);
    for (HWND t : Find(s.messageRoot)->children) tops.push_back(t);
    if (tops.empty()) break;
    for (HWND t : tops) DestroyWindow(t);
  }
  for (auto it = s.windows.begin(); it != s.windows.end();) {
    if (it->first != s.desktop && it->first != s.messageRoot) {
      // Whatever outlived the passes is dropped without further messages; only the desktop and the
      // message root stay.
      it->second->dead = true;
      it = s.windows.erase(it);
    } else {
      ++it;
    }
  }
  Find(s.desktop)->children.clear();
  Find(s.messageRoot)->children.clear();
  // System classes survive the reset, so standard controls need not be registered again.
  s.classes.erase(std::remove_if(s.classes.begin(), s.classes.end(), [](auto& c) { return !c->system; }),
                  s.classes.end());
  s.posted.clear();
  s.input.clear();
  s.quit = false;
  s.quitCode = 0;
  s.timers.clear();
  s.hooks.clear();
  s.hookStack.clear();
  s.focus = s.active = s.capture = nullptr;
  s.appActive = false;
  s.cascade = 0;
  std::fill(std::begin(s.keys), std::end(s.keys), BYTE(0));
  std::fill(std::begin(s.asyncKeys), std::end(s.asyncKeys), BYTE(0));
  std::fill(std::begin(s.takenKeys), std::end(s.takenKeys), BYTE(0));
  s.cursor = s.takenCursor = POINT{512, 384};
  s.cursorHandle = LoadCursorA(nullptr, IDC_ARROW);
  s.cursorShow = 0;
  s.lastClick = {};
  s.track = {};
  s.caret = CaretState{};
  s.beeps.clear();
  s.trackedMenus.clear();
  s.menuAnswer = 0;
  s.menuAnswerText.clear();
  s.menuAnswerByText = false;
  s.systemMenus.clear();
  s.windowMenus.clear();
  s.menus.clear();
  s.last = MSG{};
  s.idleSince = Now();
  ResetClipboard();
  ResetImm();
  clock::SetStuckHandler(nullptr);
  clock::ResetStuckBudget();
  settings::ResetSettings();
  // Undoes anything written through the pointer that GetWindowDCEntry returned.
  unsigned char* e = detail::GetWindowDCEntry();
  std::fill(e, e + 8, 0x90);
}

}  // namespace win
