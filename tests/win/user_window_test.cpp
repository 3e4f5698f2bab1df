// Windows: creation and destruction order, positions and the messages they send, frames, z-order,
// relations, regions.
#include "user_test_util.h"

using namespace win;
using namespace usertest;

namespace {

// Checks how the window manager creates, moves, shows, orders and destroys windows, and which
// messages it sends on the way. RecProc logs a message before any handler or default processing,
// so a test can clear Log(), make one call and read the sequence back with MessagesOf. The log is
// shared by all windows of the "Rec" classes and has to be filtered by handle. Through Handlers()
// a test can also step in, by changing a structure in passing or by destroying the window.
// Expected coordinates are built from the classic sizes: sizing frame 4, dialog frame 3, edge 2,
// border 1, caption 19.
class WindowTest : public UserTest {};

TEST_F(WindowTest, CreateSendsMessagesInWindowsOrder) {
  HWND top = Top("Main", 10, 20, 300, 200);
  ASSERT_TRUE(IsWindow(top));
  auto msgs = MessagesOf(top);
  EXPECT_TRUE(InOrder(msgs, {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                             WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS,
                             WM_WINDOWPOSCHANGED}))
      << "got " << msgs.size() << " messages";
  // InOrder allows other messages in between, so this adds that WM_NCCREATE follows the size
  // limits directly.
  EXPECT_EQ(IndexOf(msgs, WM_NCCREATE), IndexOf(msgs, WM_GETMINMAXINFO) + 1);
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(GetFocus(), top);
  EXPECT_TRUE(IsWindowVisible(top));

  // WM_SIZE carries the client size, WM_MOVE the client origin
  RECT c;
  GetClientRect(top, &c);
  // The loop checks whatever WM_SIZE entries it finds and would pass with none; the InOrder check
  // above makes sure that there is one. The same holds for WM_MOVE below.
  for (auto& e : Log())
    if (e.hwnd == top && e.msg == WM_SIZE) {
      EXPECT_EQ(LOWORD(e.lp), c.right);
      EXPECT_EQ(HIWORD(e.lp), c.bottom);
    }
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  for (auto& e : Log())
    if (e.hwnd == top && e.msg == WM_MOVE) {
      EXPECT_EQ(GET_X_LPARAM(e.lp), origin.x);
      EXPECT_EQ(GET_Y_LPARAM(e.lp), origin.y);
    }

  Log().clear();
  // For a child the id 7 goes in through the menu argument of CreateWindowExA.
  HWND child = Child(top, 5, 6, 50, 40, WS_CHILD | WS_VISIBLE, 7);
  auto cm = MessagesOf(child);
  EXPECT_TRUE(InOrder(cm, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                           WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
  // The child has no sizing frame and is not activated, so neither the tracking limits nor
  // activation messages may appear.
  EXPECT_FALSE(Has(cm, WM_GETMINMAXINFO));
  EXPECT_FALSE(Has(cm, WM_ACTIVATE));
  bool notified = false;
  // The parent hears of the new child through WM_PARENTNOTIFY: the event in the low word, the
  // child's id in the high word and its handle in lParam.
  for (auto& e : Log())
    if (e.hwnd == top && e.msg == WM_PARENTNOTIFY && LOWORD(e.wp) == WM_CREATE && HIWORD(e.wp) == 7 &&
        reinterpret_cast<HWND>(e.lp) == child)
      notified = true;
  EXPECT_TRUE(notified);
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  EXPECT_EQ(GetDlgItem(top, 7), child);
}

TEST_F(WindowTest, CreationRefusedByTheWindowOrAHookLeavesNothing) {
  // A failed creation returns null, so the procedure has to save the handle while the window still
  // exists. It is static because the procedure can't capture.
  static HWND seen = nullptr;
  Handlers().clear();
  // WM_CREATE answering -1 fails the creation
  struct Refuse {
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_CREATE) {
        seen = h;
        return -1;
      }
      return DefWindowProcA(h, m, w, l);
    }
  };
  WNDCLASSA wc;
  wc.lpfnWndProc = Refuse::Proc;
  wc.lpszClassName = "Refuse";
  ASSERT_NE(RegisterClassA(&wc), 0);
  EXPECT_EQ(CreateWindowExA(0, "Refuse", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  ASSERT_NE(seen, nullptr);
  EXPECT_FALSE(IsWindow(seen));

  struct Cbt {
    static LRESULT Proc(int code, WPARAM w, LPARAM l) {
      // Any nonzero answer to HCBT_CREATEWND refuses the window.
      if (code == HCBT_CREATEWND) return 1;
      return CallNextHookEx(nullptr, code, w, l);
    }
  };
  HHOOK hook = SetWindowsHookExA(WH_CBT, Cbt::Proc, nullptr, 0);
  EXPECT_EQ(Top("x", 0, 0, 100, 100), nullptr);
  // Removed first, so that the next failure comes from the unknown class and not from the hook.
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  // 1407 is the Windows error for a window class that can't be found.
  EXPECT_EQ(GetLastError(), 1407u);
}

TEST_F(WindowTest, SetWindowPosMessagesDependOnWhatChanged) {
  HWND top = Top("Main", 10, 20, 300, 200, WS_POPUP | WS_VISIBLE);
  struct Case {
    const char* name;
    int x, y, cx, cy;
    UINT flags;
    bool calcSize, move, size;
  };
  // The cases run on one window and build on each other, so their order matters. "nothing" repeats
  // the place and size that "both" has just set, and therefore must not cause a move, a size or a
  // new client calculation. "frame" changes neither, yet SWP_FRAMECHANGED forces the calculation.
  const Case cases[] = {
      {"move", 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER, false, true, false},
      {"resize", 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER, true, false, true},
      {"both", 1, 2, 150, 90, SWP_NOZORDER, true, true, true},
      {"nothing", 1, 2, 150, 90, SWP_NOZORDER, false, false, false},
      {"frame", 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED, true, false, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Log().clear();
    ASSERT_TRUE(SetWindowPos(top, nullptr, c.x, c.y, c.cx, c.cy, c.flags));
    auto m = MessagesOf(top);
    ASSERT_GE(m.size(), 2u);
    EXPECT_EQ(m.front(), WM_WINDOWPOSCHANGING);
    EXPECT_EQ(Has(m, WM_NCCALCSIZE), c.calcSize);
    EXPECT_EQ(Has(m, WM_MOVE), c.move);
    EXPECT_EQ(Has(m, WM_SIZE), c.size);
    // The client area must be worked out before the window hears that its position has changed.
    if (c.calcSize) {
      EXPECT_LT(IndexOf(m, WM_NCCALCSIZE), IndexOf(m, WM_WINDOWPOSCHANGED));
    }
    // WM_SIZE comes out of the default handling of WM_WINDOWPOSCHANGED, so it is logged after it.
    // A procedure that answers that message itself would get no WM_SIZE or WM_MOVE.
    if (c.size) {
      EXPECT_GT(IndexOf(m, WM_SIZE), IndexOf(m, WM_WINDOWPOSCHANGED));
    }
  }
  // The "frame" case passed zeros, but with SWP_NOMOVE and SWP_NOSIZE, so the rectangle is still
  // the one from "both".
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right - r.left, 150);
  EXPECT_EQ(r.bottom - r.top, 90);

  // the procedure may change the place while it changes
  Handlers()[top] = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT&) {
    // WM_WINDOWPOSCHANGING hands over the live structure, and what the procedure writes there
    // wins: a width of 120 is asked for and 77 results.
    if (m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(l)->cx = 77;
    return false;
  };
  SetWindowPos(top, nullptr, 0, 0, 120, 60, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(top, &r);
  EXPECT_EQ(r.right - r.left, 77);
}

TEST_F(WindowTest, SizeableWindowsKeepTheTrackingLimits) {
  HWND h = Top("t", 0, 0, 50, 10);  // below the classic minimum of 112 x 27
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMINTRACK));
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMINTRACK));
  // The handler raises only the minimum height. The request of 300 x 40 therefore keeps its width,
  // which is above the limit of 112, and gets a height of 80.
  Handlers()[h] = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT&) {
    if (m == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize.y = 80;
    return false;
  };
  SetWindowPos(h, nullptr, 0, 0, 300, 40, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 80);
  HWND popup = Top("p", 0, 0, 50, 10, WS_POPUP);  // popups without a sizing frame are left alone
  GetWindowRect(popup, &r);
  EXPECT_EQ(r.right - r.left, 50);
}

TEST_F(WindowTest, FramesOfTheClassicDesktop) {
  struct Case {
    const char* name;
    DWORD style, ex;
    RECT client;  // in window coordinates of a 200x100 window
  };
  // The client rectangles are sums of the frame parts. The dialog's top is 3 + 19 = 22, the
  // sizeable window's 4 + 19 = 23 and the tool window's, with its small caption, 4 + 15 = 19.
  // Scroll bars take 16 from the right and the bottom: 200 - 16 = 184 and 100 - 16 = 84.
  const Case cases[] = {
      {"popup", WS_POPUP, 0, {0, 0, 200, 100}},
      {"border", WS_POPUP | WS_BORDER, 0, {1, 1, 199, 99}},
      {"client edge", WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 198, 98}},
      {"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, {3, 22, 197, 97}},
      {"sizeable", WS_OVERLAPPEDWINDOW, 0, {4, 23, 196, 96}},
      {"tool", WS_POPUP | WS_CAPTION | WS_THICKFRAME, WS_EX_TOOLWINDOW, {4, 19, 196, 96}},
      {"scroll bars", WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {0, 0, 184, 84}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = CreateWindowExA(c.ex, "Rec", "t", c.style, 50, 60, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    RECT cr;
    GetClientRect(h, &cr);
    POINT o{0, 0};
    ClientToScreen(h, &o);
    // The client origin comes back in screen coordinates, so the window's position (50, 60) is
    // subtracted.
    EXPECT_EQ(o.x - 50, c.client.left);
    EXPECT_EQ(o.y - 60, c.client.top);
    EXPECT_EQ(cr.right, c.client.right - c.client.left);
    EXPECT_EQ(cr.bottom, c.client.bottom - c.client.top);
    RECT adj{0, 0, cr.right, cr.bottom};
    // The way back: the client size must grow to 200 x 100 again. AdjustWindowRectEx doesn't
    // account for scroll bars, so their styles are masked out and that case is left out of the
    // comparison.
    AdjustWindowRectEx(&adj, c.style & ~(WS_VSCROLL | WS_HSCROLL), FALSE, c.ex);
    if (!(c.style & (WS_VSCROLL | WS_HSCROLL))) {
      EXPECT_EQ(adj.right - adj.left, 200);
      EXPECT_EQ(adj.bottom - adj.top, 100);
    }
    DestroyWindow(h);
  }
}

TEST_F(WindowTest, HitTestOfTheFrame) {
  HWND h = Top("t", 100, 100, 300, 200);  // frame 4, caption 19
  struct Case {
    int x, y;
    LRESULT ht;
  };
  // The window covers x 100 to 399 and y 100 to 299. Points within 4 of an edge hit the frame, and
  // near two edges the corner. A y of 110 lies in the caption, which runs from 104 to 122, so
  // there x decides between the system menu, the plain caption and the buttons.
  const Case cases[] = {
      {150, 150, HTCLIENT}, {101, 200, HTLEFT},      {398, 200, HTRIGHT},   {250, 101, HTTOP},
      {250, 298, HTBOTTOM}, {101, 101, HTTOPLEFT},   {398, 298, HTBOTTOMRIGHT}, {250, 110, HTCAPTION},
      {390, 110, HTCLOSE},  {106, 110, HTSYSMENU},   {360, 110, HTMAXBUTTON}, {345, 110, HTMINBUTTON},
      {50, 50, HTNOWHERE},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(WORD(c.x), WORD(c.y))), c.ht);
  }
}

TEST_F(WindowTest, DestroyGoesParentFirstThenChildrenLastAndForgetsState) {
  HWND top = Top("t", 0, 0, 300, 200);
  HWND a = Child(top, 0, 0, 50, 50);
  HWND b = Child(a, 0, 0, 10, 10);
  // Focus, capture, a timer and a posted message all refer to windows about to be destroyed, so
  // the destruction has to clear each of them.
  SetFocus(b);
  SetCapture(a);
  SetTimer(b, 1, 100, nullptr);
  PostMessageA(b, WM_USER, 0, 0);
  Log().clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> order;
  // Reads the log across all windows, since the order between parent and children is the point:
  // WM_DESTROY goes down the tree and WM_NCDESTROY comes back up.
  for (auto& e : Log())
    if (e.msg == WM_DESTROY || e.msg == WM_NCDESTROY) order.emplace_back(e.hwnd, e.msg);
  std::vector<std::pair<HWND, UINT>> want{{top, WM_DESTROY},   {a, WM_DESTROY},   {b, WM_DESTROY},
                                          {b, WM_NCDESTROY}, {a, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(order, want);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(b));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  MSG m;
  // Five periods of the timer, so one that outlived its window would give a message here.
  clock::Advance(500);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // no timer, no posted message left
  // A send to a dead handle reaches no procedure and answers 0.
  EXPECT_EQ(SendMessageA(b, WM_USER, 0, 0), 0);
  EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(WindowTest, WindowDestroyedInsideItsOwnHandlerIsSafe) {
  HWND top = Top("t", 0, 0, 300, 200);
  HWND c = Child(top, 10, 10, 50, 50);
  Handlers()[c] = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m == WM_LBUTTONDOWN || m == WM_USER) {
      DestroyWindow(h);
      // Returning true keeps RecProc from calling the default procedure for a window that no
      // longer exists.
      return true;
    }
    return false;
  };
  EXPECT_EQ(SendMessageA(c, WM_USER, 0, 0), 0);
  EXPECT_FALSE(IsWindow(c));
  HWND d = Child(top, 10, 10, 50, 50);
  // The entry in Handlers() outlives the window, so the handler can still be copied from the dead
  // handle.
  Handlers()[d] = Handlers()[c];
  // The children start at (10, 10), so (20, 20) lies inside. It is converted because the parent
  // has a frame and Click takes screen points.
  POINT p{20, 20};
  ClientToScreen(top, &p);
  // The press destroys the target, so the release that follows has to find another window; the
  // parent must survive it.
  input::Click(p.x, p.y);
  input::Pump();
  EXPECT_FALSE(IsWindow(d));
  EXPECT_TRUE(IsWindow(top));
  // close through the default procedure
  SendMessageA(top, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(top));
}

TEST_F(WindowTest, ZOrderKeepsTheTopmostBandAndChildrenInCreationOrder) {
  HWND a = Top("a", 0, 0, 100, 100);
  HWND b = Top("b", 0, 0, 100, 100);
  HWND t = Top("t", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
  HWND c = Top("c", 0, 0, 100, 100);
  // New windows go to the top of their band, so the order from the top is t, c, b, a: the topmost
  // t stays above c, although c was created later.
  HWND top = GetTopWindow(nullptr);
  EXPECT_EQ(top, t);
  EXPECT_EQ(GetWindow(t, GW_HWNDNEXT), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), b);
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(t, GW_HWNDNEXT), a);  // never above the topmost one
  // Joining the topmost band puts c above t and sets the style bit as well.
  SetWindowPos(c, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(nullptr), c);
  EXPECT_TRUE(GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // Children are added at the bottom, unlike top-level windows, so the first one created is in
  // front.
  HWND k1 = Child(a, 0, 0, 10, 10), k2 = Child(a, 0, 0, 10, 10), k3 = Child(a, 0, 0, 10, 10);
  EXPECT_EQ(GetWindow(a, GW_CHILD), k1);
  EXPECT_EQ(GetWindow(k1, GW_HWNDNEXT), k2);
  EXPECT_EQ(GetWindow(k2, GW_HWNDNEXT), k3);
  BringWindowToTop(k3);
  EXPECT_EQ(GetWindow(a, GW_CHILD), k3);
  std::vector<HWND> seen;
  // The enumeration follows the current z-order, so the raised k3 comes first and not in its order
  // of creation.
  EnumChildWindows(
      a, [](HWND h, LPARAM l) { reinterpret_cast<std::vector<HWND>*>(l)->push_back(h); return TRUE; },
      reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{k3, k1, k2}));
  EXPECT_EQ(FindWindowA("Rec", "b"), b);
  EXPECT_EQ(FindWindowA(nullptr, "nobody"), nullptr);
}

TEST_F(WindowTest, RelationsOwnersAndWindowWords) {
  HWND owner = Top("o", 0, 0, 100, 100);
  // For a popup the parent argument names its owner. GetParent reports that owner, while
  // GetAncestor with GA_PARENT gives the desktop, and IsChild is false.
  HWND popup = CreateWindowExA(0, "Rec", "p", WS_POPUP, 0, 0, 50, 50, owner, nullptr, nullptr, nullptr);
  HWND child = Child(owner, 0, 0, 10, 10);
  EXPECT_EQ(GetParent(popup), owner);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
  EXPECT_EQ(GetAncestor(popup, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetParent(child), owner);
  EXPECT_EQ(GetAncestor(child, GA_ROOT), owner);
  EXPECT_TRUE(IsChild(owner, child));
  EXPECT_FALSE(IsChild(owner, popup));
  EXPECT_EQ(GetWindowLongPtrA(popup, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(owner));

  SetWindowLongPtrA(child, GWLP_USERDATA, 1234);
  EXPECT_EQ(GetWindowLongPtrA(child, GWLP_USERDATA), 1234);
  Log().clear();
  SetWindowLongA(child, GWL_STYLE, GetWindowLongA(child, GWL_STYLE) | WS_BORDER);
  EXPECT_TRUE(InOrder(MessagesOf(child), {WM_STYLECHANGING, WM_STYLECHANGED}));
  auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(child, GWLP_WNDPROC));
  EXPECT_EQ(proc, &RecProc);

  EXPECT_TRUE(SetPropA(child, "Key", reinterpret_cast<HANDLE>(5)));
  // Property names ignore case, so three spellings reach one entry.
  EXPECT_EQ(GetPropA(child, "key"), reinterpret_cast<HANDLE>(5));
  EXPECT_EQ(RemovePropA(child, "KEY"), reinterpret_cast<HANDLE>(5));
  EXPECT_EQ(GetPropA(child, "Key"), nullptr);

  SetWindowTextA(owner, "Caption");
  // Room for four characters and the zero: the text is cut to "Capt" and the count is 4, while the
  // length query still gives the full 7.
  char buf[5];
  EXPECT_EQ(GetWindowTextA(owner, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "Capt");
  EXPECT_EQ(GetWindowTextLengthA(owner), 7);
  char16_t wbuf[16];
  EXPECT_EQ(GetWindowTextW(owner, wbuf, 16), 7);
  EXPECT_EQ(std::u16string(wbuf), u"Caption");

  // owned windows go with their owner
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(popup));
}

TEST_F(WindowTest, WindowRegionClipsHitTesting) {
  HWND back = Top("back", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND front = Top("front", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  ASSERT_EQ(GetTopWindow(nullptr), front);
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), front);
  // Only the square from 50 to 150 of the front window is left, so (5, 5) falls through to the
  // window behind. The region belongs to the window from here on and must not be deleted by the
  // test.
  EXPECT_EQ(SetWindowRgn(front, CreateRectRgn(50, 50, 150, 150), TRUE), 1);
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), back);
  EXPECT_EQ(WindowFromPoint(POINT{60, 60}), front);
  // GetWindowRgn copies into a region that must already exist. The copy stays with the caller, who
  // deletes it.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(GetWindowRgn(front, copy), ERROR);
  RECT box;
  GetRgnBox(copy, &box);
  EXPECT_EQ(box.left, 50);
  EXPECT_EQ(box.right, 150);
  DeleteObject(copy);
  SetWindowRgn(front, nullptr, TRUE);
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), front);
  // Once the region is removed, ERROR means that the window has none.
  EXPECT_EQ(GetWindowRgn(front, CreateRectRgn(0, 0, 0, 0)), ERROR);
}

TEST_F(WindowTest, ChildrenFromPointsAndMappedCoordinates) {
  HWND top = Top("t", 100, 100, 300, 200, WS_POPUP | WS_VISIBLE);
  // Three children cover the same square, with the first one created in front. Each added skip
  // flag takes away the front candidate, so the answer goes from hidden to off to on.
  HWND hidden = Child(top, 10, 10, 50, 50, WS_CHILD);
  HWND off = Child(top, 10, 10, 50, 50, WS_CHILD | WS_VISIBLE | WS_DISABLED);
  HWND on = Child(top, 10, 10, 50, 50);
  HWND inner = Child(on, 5, 5, 10, 10);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{20, 20}, CWP_ALL), hidden);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{20, 20}, CWP_SKIPINVISIBLE), off);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{20, 20}, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED), on);
  // A point in the parent but in no child gives the parent itself; x = 400 is outside its width of
  // 300 and gives null.
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{200, 150}, CWP_ALL), top);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{400, 150}, CWP_ALL), nullptr);
  EXPECT_EQ(RealChildWindowFromPoint(top, POINT{20, 20}), off);
  POINT pts[2] = {{0, 0}, {3, 4}};
  // The inner window lies at 10 + 5 = 15 in the parent on both axes, so (0, 0) becomes (15, 15)
  // and (3, 4) becomes (18, 19).
  MapWindowPoints(inner, top, pts, 2);
  EXPECT_EQ(pts[0].x, 15);
  EXPECT_EQ(pts[1].y, 19);
  // A null target means the screen. The count of 1 maps only the first point: 15 + 100 = 115.
  MapWindowPoints(top, nullptr, pts, 1);
  EXPECT_EQ(pts[0].x, 115);
  POINT sp{120, 121};
  ScreenToClient(inner, &sp);
  EXPECT_EQ(sp.x, 5);
  EXPECT_EQ(sp.y, 6);
}

TEST_F(WindowTest, ShowHideMaximizeAndDeferredPositions) {
  HWND h = Top("t", 10, 10, 300, 200, WS_OVERLAPPEDWINDOW);
  EXPECT_FALSE(IsWindowVisible(h));
  // ShowWindow returns whether the window was visible before, not whether the call worked: FALSE
  // here and TRUE for the later hide.
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(GetActiveWindow(), h);
  ShowWindow(h, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(h));
  RECT r;
  GetWindowRect(h, &r);
  // A maximized window pushes its frame of 4 past the work area on each side: left 0 - 4, right
  // 1024 + 4, bottom 738 + 4.
  EXPECT_EQ(r.left, -4);
  EXPECT_EQ(r.right, 1028);
  EXPECT_EQ(r.bottom, 742);  // work area 738 plus the frame
  ShowWindow(h, SW_RESTORE);
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 310);
  EXPECT_TRUE(ShowWindow(h, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(h));
  // No other window exists that could become active.
  EXPECT_EQ(GetActiveWindow(), nullptr);

  HWND p = Top("p", 0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND c1 = Child(p, 0, 0, 10, 10), c2 = Child(p, 0, 0, 10, 10);
  HDWP d = BeginDeferWindowPos(2);
  // The handle is taken anew from each call, because DeferWindowPos may return a different one.
  d = DeferWindowPos(d, c1, nullptr, 5, 5, 20, 20, SWP_NOZORDER);
  d = DeferWindowPos(d, c2, nullptr, 30, 30, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  RECT before;
  GetWindowRect(c1, &before);
  EXPECT_EQ(before.right - before.left, 10);  // nothing moves before the end
  EXPECT_TRUE(EndDeferWindowPos(d));
  GetWindowRect(c1, &r);
  EXPECT_EQ(r.right - r.left, 20);
  GetWindowRect(c2, &r);
  EXPECT_EQ(r.left, 30);
}

TEST_F(WindowTest, EnableWindowSendsEnableAndMovesFocusAway) {
  HWND top = Top("t", 0, 0, 300, 200);
  HWND c = Child(top, 0, 0, 50, 50);
  SetFocus(c);
  ASSERT_EQ(GetFocus(), c);
  Log().clear();
  // EnableWindow returns whether the window was disabled before, so disabling gives FALSE and
  // enabling it again gives TRUE.
  EXPECT_FALSE(EnableWindow(c, FALSE));
  EXPECT_TRUE(Has(MessagesOf(c), WM_ENABLE));
  EXPECT_FALSE(IsWindowEnabled(c));
  EXPECT_NE(GetFocus(), c);
  EXPECT_EQ(SetFocus(c), nullptr);  // a disabled window takes no focus
  EXPECT_TRUE(EnableWindow(c, TRUE));
  EXPECT_TRUE(IsWindowEnabled(c));
}

}  // namespace
