// Input: mouse hooks, hit testing, capture, activation and focus on click, keys and characters.
#include "user_test_util.h"
#include "win/user_imm.h"

using namespace win;
using namespace usertest;

namespace {

// Drives small window trees with simulated mouse, wheel, key and input-method events and checks
// which messages reach which window. The input:: calls mostly queue events, input::Pump() delivers
// them, and the tests then read the shared Log(), where each entry holds window, message and
// parameters. Tests clear the log between creating windows and acting, so that set-up traffic
// doesn't count. A function put in Handlers() sees a window's messages first: returning true with
// a result replaces the default handling, returning false lets it go on. clock::Advance() sets the
// time between clicks, which decides whether two presses pair up.
class InputTest : public UserTest {};

// The hook procedure is a plain function pointer and can't capture a test's locals, so its state
// sits in function statics. They outlive a test, so a test has to reset them before use and switch
// Eat() off again at the end.
struct HookLog {
  static std::vector<std::pair<UINT, HWND>>& Seen() {
    static std::vector<std::pair<UINT, HWND>> v;
    return v;
  }
  static bool& Eat() {
    static bool e = false;
    return e;
  }
  // Adds an entry with the message number 0xFFFF to the common log, with the mouse message in wp,
  // so that a test can compare the hook's place with the window's by index. With Eat() on it
  // returns 1 for a left press, which drops that message; releases and moves still go down the
  // chain.
  static LRESULT Proc(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION) {
      auto* mh = reinterpret_cast<MOUSEHOOKSTRUCT*>(lp);
      Seen().emplace_back(UINT(wp), mh->hwnd);
      Log().push_back(Rec{mh->hwnd, 0xFFFF, wp, 0});  // the hook's turn in the common log
      if (Eat() && wp == WM_LBUTTONDOWN) return 1;
    }
    return CallNextHookEx(nullptr, code, wp, lp);
  }
};

TEST_F(InputTest, MouseHookSeesTheClickBeforeTheWindowAndCanEatIt) {
  HWND top = Top("t", 100, 100, 300, 200);
  HWND c = Child(top, 10, 10, 100, 50);
  input::Pump();
  HookLog::Seen().clear();
  HookLog::Eat() = false;
  HHOOK hook = SetWindowsHookExA(WH_MOUSE, HookLog::Proc, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  Log().clear();
  input::ClickClient(c, 20, 15);
  EXPECT_TRUE(Log().empty()) << "input waits in the queue until a loop takes it";
  input::Pump();
  // -1 stands for "not found". The two loops take the first matching index, so the later
  // comparison is between the hook's first sight of the press and the window's.
  long hookAt = -1;
  for (size_t i = 0; i < Log().size(); i++)
    if (Log()[i].msg == 0xFFFF && Log()[i].wp == WM_LBUTTONDOWN) {
      hookAt = long(i);
      break;
    }
  long procAt = -1;
  for (size_t i = 0; i < Log().size(); i++)
    if (Log()[i].hwnd == c && Log()[i].msg == WM_LBUTTONDOWN) {
      procAt = long(i);
      break;
    }
  ASSERT_GE(hookAt, 0);
  ASSERT_GE(procAt, 0);
  EXPECT_LT(hookAt, procAt);
  for (auto& e : Log())
    if (e.hwnd == c && e.msg == WM_LBUTTONDOWN) {
      // The click was given in the child's client coordinates, turned into a screen position on
      // the way, and must come back as the same 20 and 15.
      EXPECT_EQ(GET_X_LPARAM(e.lp), 20);
      EXPECT_EQ(GET_Y_LPARAM(e.lp), 15);
      EXPECT_TRUE(e.wp & MK_LBUTTON);
    }

  HookLog::Eat() = true;
  Log().clear();
  input::ClickClient(c, 30, 15);
  input::Pump();
  EXPECT_FALSE(Has(MessagesOf(c), WM_LBUTTONDOWN));
  // The hook swallows the press alone, so the release still arrives and the window sees an up
  // without a down.
  EXPECT_TRUE(Has(MessagesOf(c), WM_LBUTTONUP));
  UnhookWindowsHookEx(hook);
  HookLog::Eat() = false;
}

TEST_F(InputTest, CaptureAndHitTesting) {
  HWND top = Top("t", 100, 100, 300, 200);
  HWND a = Child(top, 10, 10, 100, 50);
  HWND glass = Child(top, 10, 10, 100, 50);  // created later, so below a
  HWND off = Child(top, 150, 10, 100, 50, WS_CHILD | WS_VISIBLE | WS_DISABLED);
  input::Pump();
  // Point (20, 20) of the parent is (10, 10) in both a and glass, which cover the same rectangle;
  // the one higher in the order wins.
  EXPECT_EQ(WindowFromPoint([&] { POINT p{20, 20}; ClientToScreen(top, &p); return p; }()), a);

  // a child answering HTTRANSPARENT lets the point through to the window below it
  Handlers()[a] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m == WM_NCHITTEST) {
      // Returning true makes r the answer to the hit test; with false the default would answer for
      // a and the point would never reach glass.
      r = HTTRANSPARENT;
      return true;
    }
    return false;
  };
  Log().clear();
  input::ClickClient(top, 20, 20);
  input::Pump();
  EXPECT_FALSE(Has(MessagesOf(a), WM_LBUTTONDOWN));
  EXPECT_TRUE(Has(MessagesOf(glass), WM_LBUTTONDOWN));
  // From here on a has to act as an ordinary window again, as it takes the capture below.
  Handlers().erase(a);

  // the parent hears of a press on its child
  bool parentHeard = false;
  // WM_PARENTNOTIFY carries the child's event in the low word of wp and the point in the parent's
  // client coordinates: x is 20 here, where the child itself would see 10.
  for (auto& e : Log())
    if (e.hwnd == top && e.msg == WM_PARENTNOTIFY && LOWORD(e.wp) == WM_LBUTTONDOWN && GET_X_LPARAM(e.lp) == 20)
      parentHeard = true;
  EXPECT_TRUE(parentHeard);

  // a disabled child gives its clicks to the parent, in the parent's coordinates
  Log().clear();
  // The disabled child starts at x = 150, so this press is 10 pixels inside it. Finding 160 in the
  // message shows that the point was not converted to the child's coordinates.
  input::ClickClient(top, 160, 20);
  input::Pump();
  EXPECT_FALSE(Has(MessagesOf(off), WM_LBUTTONDOWN));
  bool parentGot = false;
  for (auto& e : Log())
    if (e.hwnd == top && e.msg == WM_LBUTTONDOWN && GET_X_LPARAM(e.lp) == 160) parentGot = true;
  EXPECT_TRUE(parentGot);

  // with the capture every mouse message goes to the capturing window, in its client coordinates
  SetCapture(a);
  Log().clear();
  input::MoveTo(50, 60);  // outside everything
  input::Pump();
  bool moved = false;
  for (auto& e : Log())
    if (e.hwnd == a && e.msg == WM_MOUSEMOVE) {
      POINT o{0, 0};
      ClientToScreen(a, &o);
      // The window lies to the right of and below the point, so both expected values are negative.
      // GET_X_LPARAM and GET_Y_LPARAM keep the sign, which LOWORD and HIWORD would lose.
      EXPECT_EQ(GET_X_LPARAM(e.lp), 50 - o.x);
      EXPECT_EQ(GET_Y_LPARAM(e.lp), 60 - o.y);
      moved = true;
    }
  EXPECT_TRUE(moved);
  // While a window holds the capture, mouse moves don't ask it for a cursor.
  EXPECT_FALSE(Has(MessagesOf(a), WM_SETCURSOR));
  Log().clear();
  SetCapture(glass);
  // There is no Pump() between SetCapture and this check: the loser is told during the call
  // itself, not through the queue. The same holds for ReleaseCapture below.
  EXPECT_TRUE(Has(MessagesOf(a), WM_CAPTURECHANGED));
  ReleaseCapture();
  EXPECT_TRUE(Has(MessagesOf(glass), WM_CAPTURECHANGED));
  EXPECT_EQ(GetCapture(), nullptr);

  // over the frame the messages are the non-client ones, in screen coordinates
  Log().clear();
  input::Click(250, 110);  // caption
  input::Pump();
  bool nc = false;
  for (auto& e : Log())
    if (e.hwnd == top && e.msg == WM_NCLBUTTONDOWN) {
      EXPECT_EQ(e.wp, WPARAM(HTCAPTION));
      // The window's left edge is at 100, so a client-relative x would be about 150; 250 shows
      // that the value is the screen position.
      EXPECT_EQ(GET_X_LPARAM(e.lp), 250);
      nc = true;
    }
  EXPECT_TRUE(nc);
}

TEST_F(InputTest, ClickActivatesAndFocusesAsWindowsDoes) {
  HWND a = Top("a", 0, 0, 300, 200);
  HWND aChild = Child(a, 10, 10, 50, 50);
  HWND b = Top("b", 400, 0, 300, 200);
  HWND bChild = Child(b, 10, 10, 50, 50);
  // Gives a the activation and its child the focus, so that the click on b has something to take
  // away from both.
  SetActiveWindow(a);
  SetFocus(aChild);
  input::Pump();
  ASSERT_EQ(GetActiveWindow(), a);
  Log().clear();
  input::ClickClient(bChild, 5, 5);
  input::Pump();
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), b);  // the default WM_ACTIVATE focuses the window itself
  auto bc = MessagesOf(bChild);
  EXPECT_TRUE(InOrder(MessagesOf(bChild, true), {WM_MOUSEACTIVATE, WM_SETCURSOR, WM_LBUTTONDOWN}));
  EXPECT_TRUE(Has(bc, WM_LBUTTONDOWN));
  EXPECT_TRUE(Has(MessagesOf(b), WM_MOUSEACTIVATE));  // passed on to the parent by the default
  EXPECT_TRUE(InOrder(MessagesOf(a), {WM_NCACTIVATE, WM_ACTIVATE}));
  EXPECT_TRUE(Has(MessagesOf(aChild), WM_KILLFOCUS));
  for (auto& e : Log()) {
    if (e.hwnd == a && e.msg == WM_ACTIVATE) {
      // The low word of wp tells how the activation changed. The window that loses it gets
      // WA_INACTIVE, and the one gained by mouse gets WA_CLICKACTIVE rather than WA_ACTIVE.
      EXPECT_EQ(LOWORD(e.wp), WA_INACTIVE);
    }
    if (e.hwnd == b && e.msg == WM_ACTIVATE) {
      EXPECT_EQ(LOWORD(e.wp), WA_CLICKACTIVE);
    }
  }
  // activation came before the click itself
  long act = -1, down = -1;
  // The tests for a negative index keep the first match of each message, so later repeats can't
  // move the two positions that are compared.
  for (size_t i = 0; i < Log().size(); i++) {
    if (act < 0 && Log()[i].hwnd == b && Log()[i].msg == WM_ACTIVATE) act = long(i);
    if (down < 0 && Log()[i].hwnd == bChild && Log()[i].msg == WM_LBUTTONDOWN) down = long(i);
  }
  EXPECT_LT(act, down);

  // MA_NOACTIVATEANDEAT keeps the activation and swallows the click
  Handlers()[aChild] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m == WM_MOUSEACTIVATE) {
      // The child answers for itself, so the question isn't passed up to its parent a, and the
      // default answer, which would activate a, never comes into play.
      r = MA_NOACTIVATEANDEAT;
      return true;
    }
    return false;
  };
  Log().clear();
  input::ClickClient(aChild, 5, 5);
  input::Pump();
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_FALSE(Has(MessagesOf(aChild), WM_LBUTTONDOWN));

  // a click on a disabled window (the owner of a modal dialog) beeps and delivers nothing
  EnableWindow(a, FALSE);
  // Beeps are counted from here. The click is a press and a release, yet one beep is expected, so
  // the release must stay silent.
  ClearBeeps();
  Log().clear();
  input::ClickClient(a, 100, 100);
  input::Pump();
  EXPECT_FALSE(Has(MessagesOf(a), WM_LBUTTONDOWN));
  EXPECT_EQ(RecordedBeeps().size(), 1u);
  EXPECT_EQ(GetActiveWindow(), b);
}

TEST_F(InputTest, FocusMessagesCarryTheOtherWindow) {
  HWND top = Top("t", 0, 0, 300, 200);
  HWND x = Child(top, 0, 0, 10, 10), y = Child(top, 20, 0, 10, 10);
  SetFocus(x);
  Log().clear();
  EXPECT_EQ(SetFocus(y), x);
  // Both children belong to the same top-level window, so no activation messages mix in: the log
  // holds exactly the loss and then the gain. In wp the loser finds the window that gets the
  // focus, and the winner the one that had it.
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0].hwnd, x);
  EXPECT_EQ(Log()[0].msg, WM_KILLFOCUS);
  EXPECT_EQ(reinterpret_cast<HWND>(Log()[0].wp), y);
  EXPECT_EQ(Log()[1].hwnd, y);
  EXPECT_EQ(Log()[1].msg, WM_SETFOCUS);
  EXPECT_EQ(reinterpret_cast<HWND>(Log()[1].wp), x);

  // focusing a window of another top-level window activates that one first
  HWND other = Top("o", 0, 300, 100, 100);
  HWND oc = Child(other, 0, 0, 10, 10);
  // Makes sure that the activation is on the first window, so that focusing a child of the other
  // one really has to move it.
  SetActiveWindow(top);
  SetFocus(oc);
  EXPECT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(GetFocus(), oc);

  // another application taking over deactivates everything
  Log().clear();
  input::SwitchToOtherApplication();
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  bool app = false;
  for (auto& e : Log())
    if (e.msg == WM_ACTIVATEAPP && e.wp == FALSE) app = true;
  EXPECT_TRUE(app);
}

TEST_F(InputTest, TypingGivesKeysAndCharactersToTheFocus) {
  HWND top = Top("t", 0, 0, 300, 200);
  HWND edit = Child(top, 0, 0, 100, 20);
  SetFocus(edit);
  input::Pump();
  Log().clear();
  input::Type("aB!\xE9");  // the last one (e acute) has no key here
  input::Pump();
  std::string chars;
  std::vector<UINT> keys;
  for (auto& e : Log()) {
    if (e.hwnd != edit) continue;
    // Characters arrive as single bytes in wp, so the accented letter must come through as 0xE9
    // although no key produces it.
    if (e.msg == WM_CHAR) chars += char(e.wp);
    if (e.msg == WM_KEYDOWN || e.msg == WM_KEYUP) keys.push_back(e.msg);
  }
  EXPECT_EQ(chars, "aB!\xE9");
  // Typing "B" and "!" needs Shift; once the queue is empty it must be up again, or later keys
  // would be shifted too.
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
  bool sawShift = false;
  for (auto& e : Log())
    if (e.msg == WM_KEYDOWN && e.wp == VK_SHIFT) sawShift = true;
  EXPECT_TRUE(sawShift);

  // Ctrl+C is a control character; Alt makes system keys
  Log().clear();
  input::Keys({VK_CONTROL, 'C'});
  input::Keys({VK_MENU, 'F'});
  input::Pump();
  std::vector<std::pair<UINT, WPARAM>> got;
  for (auto& e : Log())
    if (e.hwnd == edit && (e.msg == WM_CHAR || e.msg == WM_SYSKEYDOWN || e.msg == WM_SYSCHAR))
      got.emplace_back(e.msg, e.wp);
  // Ctrl+C gives the character 3, since 'C' is 0x43 and Ctrl takes away 0x40. Alt+F gives a
  // lower-case 'f' because Shift is up. The filter above leaves out the releases and the plain
  // WM_KEYDOWNs of the Ctrl pair.
  std::vector<std::pair<UINT, WPARAM>> want{{WM_CHAR, 3}, {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'F'}, {WM_SYSCHAR, 'f'}};
  EXPECT_EQ(got, want);

  // the key state follows the messages taken; the physical state, while input waits in the
  // queue, follows the input taken so far (Shift is held while the arrow is handled)
  SHORT keyState = 0, asyncState = 0;
  // The two states are read inside the handler because they matter while the arrow is being
  // handled. After Pump() Shift has been released again, and both would read as up.
  Handlers()[edit] = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT&) {
    if (m == WM_KEYDOWN && wp == VK_RIGHT) {
      keyState = GetKeyState(VK_SHIFT);
      asyncState = GetAsyncKeyState(VK_SHIFT);
    }
    return false;
  };
  input::Keys({VK_SHIFT, VK_RIGHT});
  // The keys are queued but not taken yet, so the thread's key state must not have changed.
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  input::Pump();
  EXPECT_TRUE(keyState & 0x8000);
  EXPECT_TRUE(asyncState & 0x8000);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
  input::KeyDown(VK_CONTROL);
  input::Pump();
  EXPECT_TRUE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
  // Lets go of Ctrl and pumps, so that the key isn't left held down.
  input::KeyUp(VK_CONTROL);
  input::Pump();
}

TEST_F(InputTest, KeyboardLayoutTables) {
  struct Case {
    char ch;
    // What VkKeyScanA returns: the key code in the low byte and the shift state in the high byte,
    // 1 for Shift and 2 for Ctrl. So '!' is 0x100 | '1' = 0x131, and the character 3 is 0x200 |
    // 'C' = 0x243. A character without a key gives -1.
    SHORT scan;
  };
  const Case cases[] = {{'a', 'A'}, {'A', 0x100 | 'A'}, {'1', '1'}, {'!', 0x100 | '1'}, {' ', VK_SPACE},
                        {'\r', VK_RETURN}, {'?', 0x100 | VK_OEM_2}, {'_', 0x100 | VK_OEM_MINUS}, {'\x03', 0x200 | 'C'}};
  for (auto& c : cases) EXPECT_EQ(VkKeyScanA(c.ch), c.scan) << c.ch;
  EXPECT_EQ(VkKeyScanA(char(0xE9)), -1);
  BYTE state[256] = {};
  WORD ch = 0;
  // In the state array the high bit (0x80) means that a key is down and the low bit (1) that it is
  // toggled on. Shift uses the first and Caps Lock the second.
  state[VK_SHIFT] = 0x80;
  EXPECT_EQ(ToAscii(VK_OEM_1, 0, state, &ch, 0), 1);
  EXPECT_EQ(ch, ':');
  // Shift has to be up again here, so that the capital Q can come from Caps Lock alone.
  state[VK_SHIFT] = 0;
  state[VK_CAPITAL] = 1;
  EXPECT_EQ(ToAscii('Q', 0, state, &ch, 0), 1);
  EXPECT_EQ(ch, 'Q');
  // The return value is the number of characters made; an arrow key makes none.
  EXPECT_EQ(ToAscii(VK_LEFT, 0, state, &ch, 0), 0);
  EXPECT_EQ(MapVirtualKeyA('A', MAPVK_VK_TO_VSC), 30u);
  EXPECT_EQ(MapVirtualKeyA(30, MAPVK_VSC_TO_VK), UINT('A'));
}

TEST_F(InputTest, DoubleClicksOnlyForClassesThatAskForThem) {
  HWND top = Top("t", 0, 0, 400, 200);
  HWND dbl = Child(top, 10, 10, 50, 50, WS_CHILD | WS_VISIBLE, 0, "Rec");
  HWND plain = Child(top, 100, 10, 50, 50, WS_CHILD | WS_VISIBLE, 0, "RecNoDbl");
  input::Pump();
  Log().clear();
  input::ClickClient(dbl, 5, 5);
  // One pixel away from the first press still counts as the same place, so this press pairs with
  // it.
  input::ClickClient(dbl, 6, 6);
  input::ClickClient(plain, 5, 5);
  clock::Advance(50);
  input::ClickClient(plain, 5, 5);
  // One millisecond over the limit: the last press on dbl must start a new click. Without the step
  // it could pair with an earlier one, and the count of one double click below would no longer
  // hold.
  clock::Advance(GetDoubleClickTime() + 1);
  input::ClickClient(dbl, 5, 5);
  input::Pump();
  auto d = MessagesOf(dbl);
  EXPECT_TRUE(InOrder(d, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN}));
  EXPECT_EQ(std::count(d.begin(), d.end(), WM_LBUTTONDBLCLK), 1);
  auto p = MessagesOf(plain);
  // The two presses are 50 ms apart on the same spot, yet a class that doesn't ask for double
  // clicks gets two ordinary presses.
  EXPECT_EQ(std::count(p.begin(), p.end(), WM_LBUTTONDOWN), 2);
  EXPECT_FALSE(Has(p, WM_LBUTTONDBLCLK));
}

TEST_F(InputTest, CaptionButtonsActOnReleaseOverTheButton) {
  HWND h = Top("t", 100, 100, 300, 200);  // close button at about (390, 110)
  input::Pump();
  // pressed, moved off, released: nothing
  input::MoveTo(390, 110);
  // The press, the move away and the release are all queued before Pump(), so whatever follows the
  // button while it is held finds the rest of the gesture waiting.
  input::ButtonDown();
  input::MoveTo(250, 150);
  input::ButtonUp();
  input::Pump();
  EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(GetCapture(), nullptr);
  Log().clear();
  clock::Advance(GetDoubleClickTime() + 1);  // a new click, not a double click
  input::Click(390, 110);
  input::Pump();
  bool sys = false;
  for (auto& e : Log())
    if (e.msg == WM_SYSCOMMAND && e.wp == SC_CLOSE) sys = true;
  EXPECT_TRUE(sys);
  // The default handling of SC_CLOSE goes as far as destroying the window, so a closed window is
  // the final proof that the button worked.
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(InputTest, CursorPositionFollowsTheInputBeingHandled) {
  // A popup without border or caption has its client area at the window's corner, so client and
  // screen positions are the same here.
  HWND top = Top("t", 0, 0, 300, 200, WS_POPUP | WS_VISIBLE);
  input::Pump();
  std::vector<LONG> seen;
  Handlers()[top] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m == WM_LBUTTONDOWN) {
      POINT p;
      GetCursorPos(&p);
      seen.push_back(p.x);
    }
    return false;
  };
  input::Click(10, 10);
  // Keeps the second click from being taken as a double click, which could arrive as
  // WM_LBUTTONDBLCLK and be missed by the handler.
  clock::Advance(1000);
  input::Click(200, 10);
  input::Pump();
  // Both clicks were queued before the first was handled. If GetCursorPos gave the newest queued
  // position, the first entry would be 200 instead of 10.
  EXPECT_EQ(seen, (std::vector<LONG>{10, 200}));
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 200);
}

TEST_F(InputTest, LoopInsideAnInputMessageDoesNotTakeTheSameInputAgain) {
  HWND a = Top("a", 0, 0, 200, 100);
  HWND b = Top("b", 300, 0, 200, 100);
  SetActiveWindow(a);
  input::Pump();
  int downs = 0;
  Handlers()[b] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
    // WM_MOUSEACTIVATE is sent before the press is delivered. If the press were still in the queue
    // at that time, this inner loop would deliver it and the outer one would do so again, making
    // downs 2.
    if (m == WM_MOUSEACTIVATE) input::Pump();  // a nested loop while the click is delivered
    if (m == WM_LBUTTONDOWN) downs++;
    return false;
  };
  input::ClickClient(b, 10, 10);
  input::Pump();
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(GetActiveWindow(), b);
}

TEST_F(InputTest, CaptionDragsMoveAndBordersSize) {
  HWND h = Top("t", 100, 100, 300, 200);
  input::Pump();
  Log().clear();
  input::MoveTo(250, 110);  // caption
  input::ButtonDown();
  input::MoveTo(270, 140);
  input::MoveTo(300, 160);
  input::ButtonUp();
  input::Pump();
  RECT r;
  GetWindowRect(h, &r);
  // The pointer goes from (250, 110) to (300, 160), 50 each way, so the corner moves from (100,
  // 100) to (150, 150) and the size stays.
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 150);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_TRUE(InOrder(MessagesOf(h), {WM_ENTERSIZEMOVE, WM_MOVING, WM_WINDOWPOSCHANGED, WM_EXITSIZEMOVE}));
  EXPECT_EQ(GetCapture(), nullptr);

  clock::Advance(1000);
  input::MoveTo(r.right - 2, 250);  // right border
  input::ButtonDown();
  // r still holds the rectangle from after the move, with its right edge at 450. The pointer goes
  // from 448 to 478, so the width grows by 30 to 330. The 10 pixels downwards must not count, as
  // the right border changes the width alone.
  input::MoveTo(r.right + 28, 260);
  input::ButtonUp();
  input::Pump();
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.right - r.left, 330);
  EXPECT_EQ(r.bottom - r.top, 200);
}

TEST_F(InputTest, WheelGoesToTheFocusAndMouseLeaveIsTracked) {
  HWND top = Top("t", 0, 0, 300, 200);
  HWND a = Child(top, 10, 10, 50, 50), b = Child(top, 100, 10, 50, 50);
  SetFocus(a);
  POINT p{20, 20};
  ClientToScreen(top, &p);
  // Puts the pointer inside a before tracking starts; a leave can be reported only for a window
  // that the pointer is over.
  input::MoveTo(p.x, p.y);
  input::Pump();
  TRACKMOUSEEVENT t;
  t.dwFlags = TME_LEAVE;
  t.hwndTrack = a;
  ASSERT_TRUE(TrackMouseEvent(&t));
  Log().clear();
  input::Wheel(-WHEEL_DELTA);
  // The click moves the pointer to b, and that move is what brings WM_MOUSELEAVE to a.
  input::ClickClient(b, 5, 5);
  input::Pump();
  bool wheel = false;
  for (auto& e : Log())
    if (e.hwnd == a && e.msg == WM_MOUSEWHEEL) {
      EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(e.wp), -120);
      wheel = true;
    }
  EXPECT_TRUE(wheel);
  EXPECT_TRUE(Has(MessagesOf(a), WM_MOUSELEAVE));
}

TEST_F(InputTest, InputMethodResultIsEchoedAsCharacters) {
  HWND top = Top("t", 0, 0, 200, 100);
  HWND edit = Child(top, 0, 0, 100, 20);
  SetFocus(edit);
  input::Pump();
  EXPECT_EQ(ImmGetContext(edit), nullptr);  // off by default
  input::ImeResult(u"\u00E9t\u00E9");
  // With the input method off, the result is dropped: nothing was queued, so there is nothing to
  // pump.
  EXPECT_EQ(input::Pump(), 0);

  imm::SetEnabled(true);
  HIMC imc = ImmGetContext(edit);
  ASSERT_NE(imc, nullptr);
  COMPOSITIONFORM cf;
  cf.dwStyle = CFS_POINT;
  cf.ptCurrentPos = POINT{7, 3};
  Log().clear();
  // The notification is looked for without a Pump(), so it has to be sent during this call.
  EXPECT_TRUE(ImmSetCompositionWindow(imc, &cf));
  bool notified = false;
  for (auto& e : Log())
    if (e.hwnd == edit && e.msg == WM_IME_NOTIFY && e.wp == IMN_SETCOMPOSITIONWINDOW) notified = true;
  EXPECT_TRUE(notified);
  ImmReleaseContext(edit, imc);

  // A start value that no result length can have, so a handler that never ran can't look like an
  // empty result.
  LONG bytes = -5;
  Handlers()[edit] = [&](HWND h, UINT m, WPARAM, LPARAM lp, LRESULT&) {
    if (m == WM_IME_COMPOSITION && (lp & GCS_RESULTSTR)) {
      HIMC c = ImmGetContext(h);
      // A null buffer with length 0 asks for the size, which is in bytes: three UTF-16 units of
      // two bytes make the 6 expected below.
      bytes = ImmGetCompositionStringW(c, GCS_RESULTSTR, nullptr, 0);
      ImmReleaseContext(h, c);
    }
    // The handler only looks. The default handling must still run, as it turns the result string
    // into the characters checked below.
    return false;
  };
  Log().clear();
  input::ImeResult(u"\u00E9t\u00E9");
  input::Pump();
  EXPECT_EQ(bytes, 6);
  std::string chars;
  for (auto& e : Log())
    if (e.hwnd == edit && e.msg == WM_CHAR) chars += char(e.wp);
  EXPECT_EQ(chars, "\xE9t\xE9");
  EXPECT_TRUE(InOrder(MessagesOf(edit), {WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_CHAR, WM_IME_ENDCOMPOSITION, WM_CHAR}));
}

}  // namespace
