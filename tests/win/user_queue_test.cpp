// The queue: priorities, filters, timers on the manual clock, waits, the stuck-loop guard, hooks
// of sending and taking.
#include "user_test_util.h"

using namespace win;
using namespace usertest;

namespace {

// Feeds the message queue from a single thread and checks what comes out, in which order and at
// which clock reading. Work goes in through posts, synthetic input, invalidation and timers, and
// comes out through input::Pump, PeekMessageA or GetMessageA. The base fixture switches to the
// manual clock, so time moves only by clock::Advance, PumpFor or a blocking wait, and due times
// can be compared exactly. Window messages are observed through Handlers(), keyed by window. Hook
// and timer procedures are plain functions without captures, so they record in statics that a test
// clears before use.
class QueueTest : public UserTest {};

TEST_F(QueueTest, TimersFireOnTheManualClockAtTheTimesAsked) {
  HWND h = Top("t", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  input::Pump();
  ULONGLONG start = clock::Now();
  std::vector<std::pair<UINT_PTR, ULONGLONG>> ticks;
  Handlers()[h] = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT&) {
    // Stores the elapsed time, not the absolute clock value. Returning false afterwards lets the
    // default procedure see the message too.
    if (m == WM_TIMER) ticks.emplace_back(wp, clock::Now() - start);
    return false;
  };
  ASSERT_EQ(SetTimer(h, 1, 100, nullptr), 1u);
  ASSERT_EQ(SetTimer(h, 2, 250, nullptr), 2u);
  // One millisecond short of the first period, so a timer that fires early shows up here.
  clock::Advance(99);
  input::Pump();
  EXPECT_TRUE(ticks.empty());
  // 99 + 901 = 1000, which holds ten periods of timer 1 and four of timer 2. PumpFor delivers each
  // tick at its own due time, where a plain Advance would jump over them.
  input::PumpFor(901);  // up to 1000
  // Both timers are due at 500 and at 1000, and timer 1 comes first each time.
  std::vector<std::pair<UINT_PTR, ULONGLONG>> want{{1, 100}, {1, 200}, {2, 250}, {1, 300}, {1, 400}, {1, 500},
                                                   {2, 500}, {1, 600}, {1, 700}, {2, 750}, {1, 800}, {1, 900},
                                                   {1, 1000}, {2, 1000}};
  EXPECT_EQ(ticks, want);

  // a late loop gets one WM_TIMER, and the timer keeps its beat
  ticks.clear();
  KillTimer(h, 2);
  clock::Advance(350);  // 1350: ticks at 1100, 1200, 1300 were missed
  input::Pump();
  ASSERT_EQ(ticks.size(), 1u);
  // The beat counts from the old due times: 1350 + 50 reaches the tick at 1400. If the late
  // delivery had restarted the period, the next tick would be at 1450 and the count would stay at
  // 1.
  clock::Advance(50);  // 1400
  input::Pump();
  EXPECT_EQ(ticks.size(), 2u);
  EXPECT_TRUE(KillTimer(h, 1));
  EXPECT_FALSE(KillTimer(h, 1));
}

TEST_F(QueueTest, TimerProcsAndThreadTimersRunThroughDispatch) {
  static std::vector<UINT_PTR> calls;
  calls.clear();
  struct P {
    static void Proc(HWND, UINT m, UINT_PTR id, DWORD) {
      EXPECT_EQ(m, WM_TIMER);
      calls.push_back(id);
    }
  };
  // Without a window the manager picks the id, so the returned value is what KillTimer and the
  // procedure's id have to match.
  UINT_PTR id = SetTimer(nullptr, 0, 50, P::Proc);
  ASSERT_NE(id, 0u);
  clock::Advance(50);
  EXPECT_EQ(input::Pump(), 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], id);
  KillTimer(nullptr, id);
  // Two full periods, so a timer that survived KillTimer would have to show up in the next pump.
  clock::Advance(100);
  EXPECT_EQ(input::Pump(), 0);
  EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x1234), 1, 10, nullptr), 0u);  // unknown window
}

TEST_F(QueueTest, PostedBeforeInputBeforePaintBeforeTimers) {
  HWND h = Top("t", 0, 0, 200, 100, WS_POPUP | WS_VISIBLE);
  input::Pump();
  // The four sources are filled in the reverse of the expected order, so the result can't come
  // from plain arrival order.
  SetTimer(h, 1, 10, nullptr);
  clock::Advance(10);
  InvalidateRect(h, nullptr, TRUE);
  input::ClickClient(h, 5, 5);
  PostMessageA(h, WM_USER + 1, 0, 0);
  std::vector<UINT> order;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    // Dispatching is part of the loop's end condition: WM_PAINT comes back for as long as the
    // window has an invalid area, and it is the default procedure that validates it.
    DispatchMessageA(&m);
  }
  std::vector<UINT> want{WM_USER + 1, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_PAINT, WM_TIMER};
  EXPECT_EQ(order, want);

  // filters by window and range; PM_NOREMOVE leaves the message
  HWND other = Top("o", 0, 0, 10, 10, WS_POPUP);
  PostMessageA(other, WM_USER + 2, 0, 0);
  PostMessageA(h, WM_USER + 3, 0, 0);
  // The message for the other window was posted first, so the window filter has to pass over it.
  // The peek by range below then finds the same WM_USER + 3 again, because this one doesn't remove
  // it.
  EXPECT_TRUE(PeekMessageA(&m, h, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 3);
  EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 3);
  EXPECT_FALSE(PeekMessageA(&m, h, 0, 0, PM_REMOVE));
  EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, other);
}

TEST_F(QueueTest, ThreadMessagesPositionsAndTimesOfTakenMessages) {
  HWND h = Top("t", 100, 100, 200, 100, WS_POPUP | WS_VISIBLE);
  input::Pump();
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 9, 4, 5);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, h, 0, 0, PM_REMOVE));  // not a message of the window
  // A window handle of -1 selects just the messages that have no window, which a filter by a real
  // window skips.
  ASSERT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(intptr_t(-1)), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.message, WM_USER + 9u);
  EXPECT_EQ(DispatchMessageA(&m), 0);  // no window to go to

  clock::Advance(40);
  DWORD t = GetTickCount();
  input::Click(150, 130);
  // The click is taken 500 ms after it happened. GetMessageTime must still give the time of the
  // click, and GetMessagePos its screen point (150, 130), not the client point (50, 30).
  clock::Advance(500);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
  EXPECT_EQ(GetMessageTime(), LONG(t));
  EXPECT_EQ(GET_X_LPARAM(LPARAM(GetMessagePos())), 150);
  EXPECT_EQ(GET_Y_LPARAM(LPARAM(GetMessagePos())), 130);
  EXPECT_FALSE(InSendMessage());
  EXPECT_FALSE(UnregisterClassA("Rec", nullptr));  // a window of the class exists
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClassA("Rec", nullptr));
}

TEST_F(QueueTest, AltF4ClosesTheActiveWindow) {
  HWND h = Top("t", 0, 0, 200, 100);
  input::Pump();
  // Alt and F4 go in as a chord. No handler is set, so the default procedure turns them into a
  // close command and then destroys the window.
  input::Keys({VK_MENU, VK_F4});
  input::Pump();
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(QueueTest, ModalLoopWaitsOnTheManualClockUntilItsTimerEndsIt) {
  HWND h = Top("t", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  int ticks = 0;
  Handlers()[h] = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m == WM_TIMER && ++ticks == 3) {
      // Killed before quitting, so that the waits further down can be ended only by their timeout
      // or by the posted message.
      KillTimer(w, 7);
      PostQuitMessage(42);
    }
    return false;
  };
  SetTimer(h, 7, 300, nullptr);
  ULONGLONG start = clock::Now();
  MSG m;
  int loops = 0;
  // With an empty queue GetMessageA moves the clock to the next due timer, so three ticks of 300
  // end at exactly 900. It returns 0 for WM_QUIT, with the exit code left in m.wParam.
  while (GetMessageA(&m, nullptr, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
    ASSERT_LT(++loops, 1000);
  }
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 42u);
  EXPECT_EQ(clock::Now() - start, 900u);

  // MsgWaitForMultipleObjects times out on the manual clock
  start = clock::Now();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 250, QS_ALLINPUT), WAIT_TIMEOUT);
  EXPECT_EQ(clock::Now() - start, 250u);
  PostMessageA(h, WM_USER, 0, 0);
  // With no handles to wait for, a waiting message is reported as WAIT_OBJECT_0 + 0.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 250, QS_ALLINPUT), WAIT_OBJECT_0);
}

TEST_F(QueueTest, StuckLoopIsReportedInsteadOfHanging) {
  int calls = 0;
  clock::SetStuckHandler([&] {
    calls++;
    // The quit message gives the blocked GetMessageA something to return; the call then goes on
    // normally and yields 0.
    PostQuitMessage(3);
  });
  MSG m;
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));  // nothing can come: the handler ends the loop
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(m.wParam, 3u);

  // a loop kept alive only by a timer is stuck once the budget of idle time is spent
  HWND h = Top("t", 0, 0, 100, 100, WS_POPUP);
  SetTimer(h, 1, 1000, nullptr);
  // A budget of 10000 against a period of 1000 gives about ten ticks. The checks accept nine or
  // more and up to 11000 ms, so they don't fix which side of the last tick the report falls on.
  clock::SetStuckBudget(10000);
  calls = 0;
  ULONGLONG start = clock::Now();
  int timers = 0;
  while (GetMessageA(&m, nullptr, 0, 0)) {
    if (m.message == WM_TIMER) timers++;
    DispatchMessageA(&m);
    ASSERT_LT(timers, 100);
  }
  EXPECT_EQ(calls, 1);
  EXPECT_GE(timers, 9);
  EXPECT_LE(clock::Now() - start, 11000u);
  // The handler captures a local by reference, so it must be removed before the test returns.
  clock::SetStuckHandler(nullptr);
  clock::ResetStuckBudget();
}

TEST_F(QueueTest, ForegroundIdleHookRunsBeforeTheLoopWaits) {
  static int idles = 0;
  idles = 0;
  struct H {
    static LRESULT Proc(int code, WPARAM wp, LPARAM lp) {
      // The first idle call posts a thread message, which GetMessageA returns and the loop counts.
      // The queue is then empty again, and the second idle call posts the quit that ends the loop:
      // two idles, one message.
      if (++idles == 2) PostQuitMessage(0);
      else PostMessageA(nullptr, WM_USER, 0, 0);
      return CallNextHookEx(nullptr, code, wp, lp);
    }
  };
  HHOOK h = SetWindowsHookExA(WH_FOREGROUNDIDLE, H::Proc, nullptr, 0);
  MSG m;
  int got = 0;
  while (GetMessageA(&m, nullptr, 0, 0)) got++;
  EXPECT_EQ(idles, 2);
  EXPECT_EQ(got, 1);
  UnhookWindowsHookEx(h);
}

// Uses no fixture: the dying statement runs in a child process and sets up the manager and clock
// there itself.
TEST(QueueDeathTest, StuckLoopWithoutHandlerStopsWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ResetWindowManager();
        clock::SetManual(true);
        clock::SetStuckHandler(nullptr);
        MSG m;
        GetMessageA(&m, nullptr, 0, 0);
      },
      "can never come");
}

// Hooks see the traffic of the whole thread, so each procedure picks out one test message by
// number and passes the call on.
struct SendHooks {
  static std::vector<std::string>& Seen() {
    static std::vector<std::string> v;
    return v;
  }
  static LRESULT Before(int code, WPARAM wp, LPARAM lp) {
    auto* c = reinterpret_cast<CWPSTRUCT*>(lp);
    if (c->message == WM_USER + 5) Seen().push_back("before");
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  static LRESULT After(int code, WPARAM wp, LPARAM lp) {
    auto* c = reinterpret_cast<CWPRETSTRUCT*>(lp);
    if (c->message == WM_USER + 5) Seen().push_back("after " + std::to_string(c->lResult));
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  static LRESULT GetMsg(int code, WPARAM wp, LPARAM lp) {
    auto* m = reinterpret_cast<MSG*>(lp);
    if (m->message == WM_USER + 6 && wp == PM_REMOVE) m->wParam = 99;  // hooks may change the message
    return CallNextHookEx(nullptr, code, wp, lp);
  }
};

TEST_F(QueueTest, SendRunsAtOnceThroughTheHooks) {
  HWND h = Top("t", 0, 0, 100, 100, WS_POPUP);
  Handlers()[h] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m == WM_USER + 5) {
      SendHooks::Seen().push_back("proc");
      r = 17;
      return true;
    }
    return false;
  };
  SendHooks::Seen().clear();
  HHOOK a = SetWindowsHookExA(WH_CALLWNDPROC, SendHooks::Before, nullptr, 0);
  HHOOK b = SetWindowsHookExA(WH_CALLWNDPROCRET, SendHooks::After, nullptr, 0);
  HHOOK c = SetWindowsHookExA(WH_GETMESSAGE, SendHooks::GetMsg, nullptr, 0);
  // Nothing is pumped between the send and the check, so the hooks and the procedure must have run
  // inside the call. "after 17" shows that the second hook already sees the answer.
  EXPECT_EQ(SendMessageA(h, WM_USER + 5, 0, 0), 17);
  EXPECT_EQ(SendHooks::Seen(), (std::vector<std::string>{"before", "proc", "after 17"}));
  PostMessageA(h, WM_USER + 6, 1, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 99u);
  UnhookWindowsHookEx(a);
  UnhookWindowsHookEx(b);
  UnhookWindowsHookEx(c);
  SendHooks::Seen().clear();
  SendMessageA(h, WM_USER + 5, 0, 0);
  EXPECT_EQ(SendHooks::Seen(), (std::vector<std::string>{"proc"}));
  EXPECT_EQ(RegisterWindowMessageA("CB_Thing"), RegisterWindowMessageA("cb_thing"));
  EXPECT_GE(RegisterWindowMessageA("CB_Thing"), 0xC000u);
}

TEST_F(QueueTest, HooksChainNewestFirstAndMayUnhookThemselves) {
  static std::vector<int> order;
  static HHOOK first = nullptr;
  order.clear();
  struct H {
    static LRESULT A(int code, WPARAM wp, LPARAM lp) {
      order.push_back(1);
      return CallNextHookEx(nullptr, code, wp, lp);
    }
    static LRESULT B(int code, WPARAM wp, LPARAM lp) {
      order.push_back(2);
      // The handle is dead once this returns, yet CallNextHookEx below must still find the older
      // hook from it. The expected {2, 1} proves that it does.
      UnhookWindowsHookEx(first);  // the newest removes itself while it runs
      return CallNextHookEx(first, code, wp, lp);
    }
  };
  HWND h = Top("t", 0, 0, 10, 10, WS_POPUP);
  SetWindowsHookExA(WH_CALLWNDPROC, H::A, nullptr, 0);
  first = SetWindowsHookExA(WH_CALLWNDPROC, H::B, nullptr, 0);
  SendMessageA(h, WM_USER, 0, 0);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  order.clear();
  SendMessageA(h, WM_USER, 0, 0);
  EXPECT_EQ(order, (std::vector<int>{1}));
}

TEST_F(QueueTest, DialogKeysMoveTheFocusAndPressButtons) {
  HWND dlg = Top("d", 0, 0, 300, 200, WS_POPUP | WS_VISIBLE);
  HWND e1 = Child(dlg, 0, 0, 10, 10, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10);
  HWND e2 = Child(dlg, 20, 0, 10, 10, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 11);
  Child(dlg, 40, 0, 10, 10, WS_CHILD | WS_VISIBLE, 12);  // no tab stop
  SetFocus(e1);
  input::Pump();
  std::vector<WORD> commands;
  Handlers()[dlg] = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT&) {
    if (m == WM_COMMAND) commands.push_back(LOWORD(wp));
    return false;
  };
  // Stands in for a dialog's message loop. A message that IsDialogMessageA has handled must not be
  // dispatched again.
  auto run = [&] {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessageA(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
  };
  input::Key(VK_TAB);
  run();
  EXPECT_EQ(GetFocus(), e2);
  input::Key(VK_TAB);
  run();
  EXPECT_EQ(GetFocus(), e1);
  // Shift+Tab goes backwards from the first tab stop and wraps to the last one, again passing over
  // the child without WS_TABSTOP.
  input::Keys({VK_SHIFT, VK_TAB});
  run();
  EXPECT_EQ(GetFocus(), e2);
  // The dialog has no buttons at all, so Return and Escape fall back to IDOK and IDCANCEL.
  input::Key(VK_RETURN);
  input::Key(VK_ESCAPE);
  run();
  EXPECT_EQ(commands, (std::vector<WORD>{IDOK, IDCANCEL}));
}

}  // namespace
