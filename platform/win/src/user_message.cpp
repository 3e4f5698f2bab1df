// Messages: sending, the queue, hooks, timers, the clock, focus, activation, capture and the
// default window procedure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "user_internal.h"
#include "win/gdi.h"
#include "win/kernel32.h"

namespace win::user {

// ---------------------------------------------------------------------------------------------
// Clock

namespace {
// Holds both time sources. In manual mode manualNow is the time itself and moves only when told
// to. In real mode the time is RealMs() plus offset. SetManual converts one into the other, so
// that time does not jump at the switch.
struct ClockState {
  bool manual = false;
  ULONGLONG manualNow = 0;
  long long offset = 0x100000;  // added to the real milliseconds
  std::function<void()> stuck;
  // The budgets limit how far past idleSince the next timer may lie before WaitFor gives up and
  // calls Stuck().
  DWORD budgetManual = 600000;  // simulated time costs nothing
  DWORD budgetReal = 30000;
  DWORD budget() const { return manual ? budgetManual : budgetReal; }
};
// The state is allocated once and never freed, so it can still be used while other static objects
// are being destroyed.
ClockState& C() {
  static ClockState* c = new ClockState();
  return *c;
}
// Counts from the first call, not from system start, and uses the steady clock so that a change of
// the wall time cannot move it backwards.
ULONGLONG RealMs() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return ULONGLONG(duration_cast<milliseconds>(steady_clock::now() - start).count());
}
}  // namespace

ULONGLONG Now() {
  auto& c = C();
  return c.manual ? c.manualNow : ULONGLONG((long long)RealMs() + c.offset);
}

// ---------------------------------------------------------------------------------------------
// Hooks

bool HasHooks(int type) {
  for (auto& h : S().hooks)
    if (h.type == type && !h.removed) return true;
  return false;
}

// Runs one hook procedure and records it on hookStack, which CallNextHookEx uses to find its place
// when the handle it gets is unknown.
static LRESULT RunHook(size_t index, int code, WPARAM wp, LPARAM lp) {
  auto& s = S();
  // This has to be a copy: the procedure may install a hook, which inserts at the front of the
  // list and would leave a reference pointing at the wrong entry or at freed memory.
  Hook h = s.hooks[index];
  s.hookStack.push_back(h.handle);
  s.hookDepth++;
  LRESULT r = h.proc(code, wp, lp);
  s.hookDepth--;
  s.hookStack.pop_back();
  // Only the outermost call erases removed hooks. Until then a hook that unhooked itself keeps its
  // place in the list, so its CallNextHookEx can still find the hooks behind it.
  if (s.hookDepth == 0)
    s.hooks.erase(std::remove_if(s.hooks.begin(), s.hooks.end(), [](const Hook& x) { return x.removed; }),
                  s.hooks.end());
  return r;
}

// Starts only the first live hook of the type, which is the newest, since new hooks go to the
// front. The others run only if that procedure calls CallNextHookEx. Without a hook the result is
// 0, which callers read as "no objection".
LRESULT CallHooks(int type, int code, WPARAM wp, LPARAM lp) {
  auto& s = S();
  for (size_t i = 0; i < s.hooks.size(); i++)
    if (s.hooks[i].type == type && !s.hooks[i].removed) return RunHook(i, code, wp, lp);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Queue helpers

void DropMessagesFor(HWND h) {
  auto& q = S().posted;
  q.erase(std::remove_if(q.begin(), q.end(), [h](const MSG& m) { return m.hwnd == h; }), q.end());
}

void KillTimersFor(HWND h) {
  auto& t = S().timers;
  t.erase(std::remove_if(t.begin(), t.end(), [h](const Timer& x) { return x.hwnd == h; }), t.end());
}

// The sequence number lets Retrieve find the event again after the queue has shifted. Moving
// idleSince gives the waiting loop a fresh stuck budget.
void PostInput(const InputEvent& e) {
  EnsureInit();
  auto& s = S();
  s.input.push_back(e);
  s.input.back().seq = s.nextInputSeq++;
  s.idleSince = Now();
}

// A null filter accepts everything, the value -1 accepts only messages without a window, and a
// window accepts its own messages and those of its descendants.
static bool FilterMatch(HWND filter, HWND target) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(intptr_t(-1))) return target == nullptr;
  return target == filter || IsChild(filter, target);
}
// Only 0 and 0 together mean "no range". A pair such as lo 5 and hi 0 matches nothing.
static bool RangeMatch(UINT lo, UINT hi, UINT m) {
  if (lo == 0 && hi == 0) return true;
  return m >= lo && m <= hi;
}

// Probe only asks whether something is there and takes nothing out. Peek hands out a message but
// leaves it in place, and Remove takes it.
enum class Take { Probe, Peek, Remove };

// Picks the timer that has been due longest. If two are due at 100 with orders 3 and 5, the one
// with order 3 wins. The pointer leads into the timer list and is good only until that list
// changes.
static Timer* DueTimer(HWND filter) {
  auto& s = S();
  ULONGLONG now = Now();
  Timer* best = nullptr;
  for (auto& t : s.timers) {
    if (t.due > now || !FilterMatch(filter, t.hwnd)) continue;
    if (!best || t.due < best->due || (t.due == best->due && t.order < best->order)) best = &t;
  }
  return best;
}

// Looks at the sources in a fixed order: posted messages, input, quit, painting, timers. WM_QUIT
// is therefore held back while a matching posted message or input event remains, and timers wait
// until nothing that matches needs painting.
static bool Retrieve(MSG* out, HWND filter, UINT lo, UINT hi, Take take) {
  EnsureInit();
  auto& s = S();
  // posted messages
  auto takePosted = [&] {
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
      if (!FilterMatch(filter, it->hwnd) || !RangeMatch(lo, hi, it->message)) continue;
      *out = *it;
      // Erasing invalidates the iterator, so the function must return right after it.
      if (take == Take::Remove) s.posted.erase(it);
      return true;
    }
    return false;
  };
  if (takePosted()) return true;
  // input
  for (size_t i = 0; i < s.input.size();) {
    MSG m;
    bool discard = false;
    InputEvent e = s.input[i];
    // This first pass, in mode 0, finds the target window so that the filter can be checked before
    // the event is removed from the queue.
    bool target = TranslateInput(e, &m, 0, discard);
    // Input that does not match stays queued and the scan goes on, so a filtered call can take a
    // later event ahead of an earlier one.
    if (target && (!FilterMatch(filter, m.hwnd) || !RangeMatch(lo, hi, m.message))) {
      i++;
      continue;
    }
    if (take == Take::Probe) {
      if (!target) {
        i++;
        continue;
      }
      *out = m;
      return true;
    }
    // taken out before its messages are sent, so that a loop inside them cannot take it again
    if (take == Take::Remove || !target) {
      s.input.erase(s.input.begin() + long(i));
      TakePhysical(e);
    }
    // The second pass uses mode 2 if the event has been taken out and mode 1 if it is still
    // queued. Messages sent in here can run a nested loop that changes s.input, which is why e is
    // a copy.
    bool ok = TranslateInput(e, &m, (take == Take::Remove || !target) ? 2 : 1, discard);
    if (!target || !ok) {
      // an event that reached no window may still have posted something (the mouse left a window)
      if (takePosted()) return true;
      continue;
    }
    if (discard) {
      // The index may be stale after the sends, so the event is looked up by its sequence number.
      // If it was already taken out, nothing is found and TakePhysical is not run a second time.
      auto pos = std::find_if(s.input.begin(), s.input.end(), [&](const InputEvent& x) { return x.seq == e.seq; });
      if (pos != s.input.end()) {
        s.input.erase(pos);
        TakePhysical(e);
      }
      continue;
    }
    *out = m;
    return true;
  }
  // Quit is a flag and not a queue entry. The message is built here, ignores the window filter,
  // and keeps coming back until a caller removes it.
  if (s.quit && RangeMatch(lo, hi, WM_QUIT)) {
    *out = MSG{nullptr, WM_QUIT, WPARAM(s.quitCode), 0, DWORD(Now()), PhysicalCursor()};
    if (take == Take::Remove) s.quit = false;
    return true;
  }
  if (RangeMatch(lo, hi, WM_PAINT)) {
    HWND p = nullptr;
    // Probing does its own scan and stops at the first window that fits. The choice of which
    // window paints next is left to FindPaintWindow, for calls that really hand out the message.
    if (take == Take::Probe) {
      for (auto& [h, w] : s.windows)
        if (!w->dead && NeedsPaint(w.get()) && FilterMatch(filter, h)) {
          p = h;
          break;
        }
    } else {
      p = FindPaintWindow(filter);
    }
    if (p) {
      *out = MSG{p, WM_PAINT, 0, 0, DWORD(Now()), PhysicalCursor()};
      // Nothing is cleared here even for Remove: WM_PAINT is produced again for as long as
      // NeedsPaint holds for the window.
      return true;
    }
  }
  if (RangeMatch(lo, hi, WM_TIMER)) {
    if (Timer* t = DueTimer(filter)) {
      *out = MSG{t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc), DWORD(Now()), PhysicalCursor()};
      if (take == Take::Remove) {
        // DueTimer guarantees that due is not after now, and SetTimer keeps elapse at or above the
        // minimum, so the subtraction cannot wrap and the division cannot be by zero.
        ULONGLONG now = Now();
        // periodic: the next tick on the timer's own grid after now
        ULONGLONG missed = (now - t->due) / t->elapse + 1;
        // With due 100, elapse 50 and now 230, missed is 130 / 50 + 1 = 3 and the next tick is at
        // 250. The ticks of 150 and 200 are folded into this one message instead of arriving in a
        // burst.
        t->due += missed * t->elapse;
      }
      return true;
    }
  }
  return false;
}

static bool Available(HWND filter = nullptr, UINT lo = 0, UINT hi = 0) {
  MSG m;
  return Retrieve(&m, filter, lo, hi, Take::Probe);
}

// Timers and painting are left out on purpose of this test: it tells Stuck() whether its handler
// supplied a posted message, input or a quit.
static bool HasQueued() {
  auto& s = S();
  return !s.posted.empty() || !s.input.empty() || s.quit;
}

// Gives the handler one chance to feed the loop. If the queue is still empty afterwards, even if
// the handler set a timer, the process is aborted. When this returns, the caller can go on
// waiting.
static void Stuck() {
  auto& c = C();
  if (c.stuck) {
    c.stuck();
    S().idleSince = Now();
    if (HasQueued()) return;
  }
  std::fprintf(stderr,
               "win: a message loop waits for input that can never come (%s); stopping.\n",
               S().timers.empty() ? "no messages, no timers" : "only timers fired for too long");
  std::fflush(stderr);
  std::abort();
}

// Waits until something can be taken from the queue: on the manual clock it jumps to the next
// timer, on the real clock it sleeps until then. With nothing that could ever arrive, the loop is
// stuck.
static bool WaitFor(DWORD timeout, HWND filter = nullptr, UINT lo = 0, UINT hi = 0) {
  auto& s = S();
  auto& c = C();
  ULONGLONG start = Now();
  // The idle hook runs once per wait, and only if there was nothing to take. The loop condition
  // then probes again, as the hook may have posted something.
  if (!Available(filter, lo, hi) && HasHooks(WH_FOREGROUNDIDLE)) CallHooks(WH_FOREGROUNDIDLE, HC_ACTION, 0, 0);
  while (!Available(filter, lo, hi)) {
    ULONGLONG now = Now();
    // A timeout of 0 makes this a plain poll, since the first pass already returns.
    if (timeout != INFINITE && now - start >= timeout) return false;
    // Only timers that the caller's filter and range would accept can end this wait. The others
    // are ignored, or the loop would wake for something it cannot take.
    ULONGLONG next = ~0ULL;
    for (auto& t : s.timers)
      if (FilterMatch(filter, t.hwnd) && RangeMatch(lo, hi, WM_TIMER)) next = std::min(next, t.due);
    ULONGLONG limit = timeout == INFINITE ? ~0ULL : start + timeout;
    if (next == ~0ULL && limit == ~0ULL) {
      Stuck();
      continue;
    }
    ULONGLONG until = std::min(next, limit);
    // Applies only if a timer, and not the caller's timeout, ends the wait. With idleSince 1000
    // and the manual budget of 600000, a timer due at 601000 is still waited for, and one due at
    // 601001 counts as stuck.
    if (until != limit && until > s.idleSince && until - s.idleSince > c.budget()) {
      Stuck();
      continue;
    }
    if (until > now) {
      // The manual clock jumps straight to the target. The real clock sleeps at most 50 ms at a
      // time and looks at the queue in between.
      if (c.manual) c.manualNow = until;
      else std::this_thread::sleep_for(std::chrono::milliseconds(std::min<ULONGLONG>(until - now, 50)));
    }
  }
  return true;
}

void IdleWait(bool (*)()) { WaitFor(INFINITE); }

// Last step of both PeekMessageA and GetMessageA. The hook runs first and gets the caller's own
// MSG, so s.last records any change it made.
static void Taken(MSG* m, UINT flags) {
  auto& s = S();
  if (HasHooks(WH_GETMESSAGE)) CallHooks(WH_GETMESSAGE, HC_ACTION, flags & PM_REMOVE, reinterpret_cast<LPARAM>(m));
  if (flags & PM_REMOVE) {
    s.last = *m;
    // Timer and paint messages do not restart the budget. Otherwise a loop kept alive by nothing
    // but a periodic timer would never be found stuck.
    if (m->message != WM_TIMER && m->message != WM_PAINT) s.idleSince = Now();
  }
}

// ---------------------------------------------------------------------------------------------
// Focus and activation

void ChangeFocus(HWND h) {
  auto& s = S();
  HWND old = s.focus;
  if (old == h) return;
  // The new focus is stored before anything is sent, so both windows see it from GetFocus() inside
  // their handlers.
  s.focus = h;
  if (old && Find(old)) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
  // The WM_KILLFOCUS handler may have moved the focus again. That nested call has sent its own
  // messages, so this one must not announce h as focused.
  if (s.focus != h) return;
  if (h && Find(h)) Send(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

static void SendActivateApp(bool active) {
  auto& s = S();
  // Works on a copy, because a handler may create, destroy or reorder top-level windows. Each one
  // is looked up again before its send.
  std::vector<HWND> tops = Find(s.desktop)->children;
  for (HWND t : tops)
    if (Find(t)) Send(t, WM_ACTIVATEAPP, active, active ? LPARAM(GetCurrentThreadId()) : 0);
}

// Deactivates the old window, switches s.active, raises the new window, announces the application,
// activates the new window and at last sets the focus. Every send may run code that destroys h or
// activates another window, so the state is checked again after each and the rest is dropped if h
// has lost its place.
void SetActive(HWND h, bool mouse) {
  auto& s = S();
  HWND old = s.active;
  if (h == old) return;
  if (h) {
    Window* w = Find(h);
    // a child window on the desktop (a floating list) is never the active window
    if (!w || !IsTopLevel(w) || w->messageOnly || (w->style & WS_CHILD)) return;
    if (HasHooks(WH_CBT)) {
      CBTACTIVATESTRUCT c{mouse, old};
      // A nonzero result from the hook refuses the activation. Nothing has been changed or sent at
      // this point, so no undo is needed.
      if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(h), reinterpret_cast<LPARAM>(&c))) return;
    }
  }
  if (old && Find(old)) {
    // s.active still names the old window during these two sends. It changes only afterwards.
    Send(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(h));
    if (Find(old))
      Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(h));
  }
  // If h was destroyed while the old window was being deactivated, the call carries on as a
  // request for no active window.
  if (h && !Find(h)) h = nullptr;
  s.active = h;
  if (!h) {
    // WM_ACTIVATEAPP goes out only when the application as a whole gains or loses activation, not
    // on a switch between two of its own windows.
    if (s.appActive) {
      s.appActive = false;
      SendActivateApp(false);
    }
    if (s.focus) ChangeFocus(nullptr);
    return;
  }
  Window* w = Find(h);
  // Raises the window only if it is not in front already. SWP_NOACTIVATE keeps the reordering from
  // starting another activation.
  if (Find(s.desktop)->children.empty() || Find(s.desktop)->children.front() != h)
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!s.appActive) {
    s.appActive = true;
    SendActivateApp(true);
  }
  if (!(w = Find(h)) || s.active != h) return;
  Send(h, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
  if (!Find(h) || s.active != h) return;
  Send(h, WM_ACTIVATE, MAKEWPARAM(mouse ? WA_CLICKACTIVE : WA_ACTIVE, IsIconic(h) ? 1 : 0),
       reinterpret_cast<LPARAM>(old));
  if (!Find(h) || s.active != h) return;
  // A WM_ACTIVATE handler may already have put the focus on a child of h, and that choice is kept.
  // A minimized window gets no focus.
  if (!s.focus || Root(s.focus) != h) {
    if (!IsIconic(h)) ChangeFocus(h);
    else ChangeFocus(nullptr);
  }
}

}  // namespace win::user

namespace win {
using namespace win::user;

// ---------------------------------------------------------------------------------------------
// Clock API

DWORD GetTickCount() { return DWORD(Now()); }
ULONGLONG GetTickCount64() { return Now(); }
DWORD timeGetTime() { return DWORD(Now()); }
// On the manual clock this returns at once with the time moved on. Moving idleSince as well keeps
// the slept time from being charged to the stuck budget. Timers that became due fire only when
// messages are next taken.
void Sleep(DWORD ms) {
  if (C().manual) {
    C().manualNow += ms;
    S().idleSince = Now();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}
BOOL QueryPerformanceFrequency(LARGE_INTEGER* f) {
  if (!f) return FALSE;
  // Ten million ticks a second make a tick 100 ns and a millisecond 10000 ticks, the factor used
  // in QueryPerformanceCounter. The two must be changed together.
  f->QuadPart = 10000000;
  return TRUE;
}
BOOL QueryPerformanceCounter(LARGE_INTEGER* c) {
  if (!c) return FALSE;
  if (C().manual) {
    c->QuadPart = LONGLONG(C().manualNow) * 10000;
  } else {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    c->QuadPart = LONGLONG(C().offset) * 10000 + duration_cast<nanoseconds>(steady_clock::now() - start).count() / 100;
  }
  return TRUE;
}

namespace clock {
void SetManual(bool manual) {
  auto& c = C();
  if (manual == c.manual) return;
  if (manual) {
    // Has to come before manual is set, because Now() would otherwise return the old manualNow.
    c.manualNow = Now();
    c.manual = true;
  } else {
    // Chosen so that Now() goes on from the manual time: with manualNow 5000 and RealMs() 2000 the
    // offset is 3000, and 2000 + 3000 gives 5000 again. The result can be negative, hence the
    // signed type.
    c.offset = (long long)c.manualNow - (long long)RealMs();
    c.manual = false;
  }
}
bool IsManual() { return C().manual; }
// On the real clock no time is added, but the stuck budget is still restarted.
void Advance(DWORD ms) {
  if (C().manual) C().manualNow += ms;
  S().idleSince = user::Now();
}
ULONGLONG Now() { return user::Now(); }
void SetStuckHandler(std::function<void()> handler) { C().stuck = std::move(handler); }
void SetStuckBudget(DWORD ms) { C().budgetManual = C().budgetReal = ms; }
// These numbers repeat the initial values in ClockState and must be kept equal to them.
void ResetStuckBudget() {
  C().budgetManual = 600000;
  C().budgetReal = 30000;
}
}  // namespace clock

// ---------------------------------------------------------------------------------------------
// Hooks API

HHOOK SetWindowsHookExA(int type, HOOKPROC proc, HINSTANCE, DWORD) {
  if (!proc || type < WH_MSGFILTER || type > WH_MOUSE_LL) return nullptr;
  auto& s = S();
  HHOOK h = reinterpret_cast<HHOOK>(s.nextHook);
  s.nextHook += 4;
  // Newest first is the order in which CallHooks and CallNextHookEx walk the list.
  s.hooks.insert(s.hooks.begin(), Hook{h, type, proc, false});
  return h;
}
HHOOK SetWindowsHookExW(int type, HOOKPROC proc, HINSTANCE m, DWORD t) { return SetWindowsHookExA(type, proc, m, t); }

// While any hook procedure is running the entry is only marked, and RunHook erases it when the
// outermost call ends. A marked hook is no longer called and cannot be unhooked twice.
BOOL UnhookWindowsHookEx(HHOOK hh) {
  auto& s = S();
  for (auto& h : s.hooks)
    if (h.handle == hh && !h.removed) {
      h.removed = true;
      if (s.hookDepth == 0)
        s.hooks.erase(std::remove_if(s.hooks.begin(), s.hooks.end(), [](const Hook& x) { return x.removed; }),
                      s.hooks.end());
      return TRUE;
    }
  return FALSE;
}

LRESULT CallNextHookEx(HHOOK hh, int code, WPARAM wp, LPARAM lp) {
  auto& s = S();
  HHOOK cur = hh;
  auto find = [&](HHOOK x) {
    for (size_t i = 0; i < s.hooks.size(); i++)
      if (s.hooks[i].handle == x) return long(i);
    return -1L;
  };
  long i = find(cur);
  // A null or unknown handle falls back to the hook now running, so procedures that do not pass
  // their own handle still continue the chain.
  if (i < 0 && !s.hookStack.empty()) i = find(s.hookStack.back());
  if (i < 0) return 0;
  int type = s.hooks[size_t(i)].type;
  // Continues behind the current hook with the next live one of the same type. In a list of mouse,
  // keyboard, mouse, the first entry leads to the third.
  for (size_t j = size_t(i) + 1; j < s.hooks.size(); j++)
    if (s.hooks[j].type == type && !s.hooks[j].removed) return RunHook(j, code, wp, lp);
  return 0;
}

BOOL CallMsgFilterA(MSG* m, int code) {
  if (HasHooks(WH_SYSMSGFILTER) && CallHooks(WH_SYSMSGFILTER, code, 0, reinterpret_cast<LPARAM>(m))) return TRUE;
  return HasHooks(WH_MSGFILTER) && CallHooks(WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(m)) ? TRUE : FALSE;
}
BOOL CallMsgFilterW(MSG* m, int code) { return CallMsgFilterA(m, code); }

// ---------------------------------------------------------------------------------------------
// Sending

static bool TextMessage(UINT m) { return m == WM_SETTEXT || m == WM_GETTEXT || m == WM_GETTEXTLENGTH || m == WM_CHAR; }

// Runs the procedure, converting text between a caller and a window of different character sets.
static LRESULT CallConverted(Window* w, UINT m, WPARAM wp, LPARAM lp, bool callerWide) {
  if (w->unicode == callerWide || !TextMessage(m)) return CallProc(w, m, wp, lp);
  if (m == WM_SETTEXT) {
    if (callerWide) {
      // The converted string must outlive the call, as the procedure is given a pointer into it.
      std::string a = Narrow(WideZ(reinterpret_cast<LPCWSTR>(lp)));
      return CallProc(w, m, wp, reinterpret_cast<LPARAM>(a.c_str()));
    }
    std::u16string u = Widen(reinterpret_cast<LPCSTR>(lp) ? reinterpret_cast<LPCSTR>(lp) : "");
    return CallProc(w, m, wp, reinterpret_cast<LPARAM>(u.c_str()));
  }
  if (m == WM_GETTEXT) {
    // Turns away a size of 0 here, so that wp - 1 below cannot wrap to a huge count.
    if (!lp || wp == 0) return 0;
    // the window's own length bounds the buffer, not the caller's size
    size_t len = size_t(std::max<LRESULT>(0, CallProc(w, WM_GETTEXTLENGTH, 0, 0)));
    // The procedure may have destroyed the window while answering the length request, so w must be
    // looked up again before its next use.
    if (!(w = Find(w->hwnd))) return 0;
    if (callerWide) {
      // Leaves two bytes per reported character and room for the terminator: a length of 5 gives
      // 12 bytes.
      std::vector<char> buf(len * 2 + 2, 0);
      CallProc(w, m, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
      std::u16string u = Widen(buf.data());
      // The caller's size includes the terminator. For "hello" and a size of 4, three characters
      // and a zero are written, and 3 is returned.
      size_t n = std::min(u.size(), size_t(wp) - 1);
      auto* out = reinterpret_cast<LPWSTR>(lp);
      memcpy(out, u.data(), n * 2);
      out[n] = 0;
      return LRESULT(n);
    }
    std::vector<char16_t> buf(len + 2, 0);
    CallProc(w, m, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
    std::string a = Narrow(buf.data());
    size_t n = std::min(a.size(), size_t(wp) - 1);
    auto* out = reinterpret_cast<LPSTR>(lp);
    memcpy(out, a.data(), n);
    out[n] = 0;
    return LRESULT(n);
  }
  if (m == WM_CHAR) {
    if (callerWide) {
      std::u16string u(1, char16_t(wp));
      std::string a = Narrow(u);
      // A character with no narrow form becomes '?'. The cast to BYTE stops values above 127 from
      // being sign-extended into a large wParam.
      return CallProc(w, m, a.empty() ? '?' : BYTE(a[0]), lp);
    }
    std::string a(1, char(wp));
    std::u16string u = Widen(a);
    return CallProc(w, m, u.empty() ? wp : u[0], lp);
  }
  return CallProc(w, m, wp, lp);
}

static LRESULT SendCommon(HWND h, UINT m, WPARAM wp, LPARAM lp, bool wide) {
  EnsureInit();
  if (h == HWND_BROADCAST) {
    // The list is copied because each send runs window code that may create or destroy top-level
    // windows.
    std::vector<HWND> tops = Find(S().desktop)->children;
    for (HWND t : tops)
      if (Find(t)) SendCommon(t, m, wp, lp, wide);
    return 0;
  }
  Window* w = Find(h);
  if (!w) {
    SetLastError(1400);
    return 0;
  }
  auto keep = Keep(h);
  if (HasHooks(WH_CALLWNDPROC)) {
    CWPSTRUCT cwp{lp, wp, m, h};
    CallHooks(WH_CALLWNDPROC, HC_ACTION, 1, reinterpret_cast<LPARAM>(&cwp));
    // The hook may have destroyed the window, so the old pointer must not be used.
    if (!(w = Find(h))) return 0;
  }
  LRESULT r = CallConverted(w, m, wp, lp, wide);
  if (HasHooks(WH_CALLWNDPROCRET)) {
    // The hook sees a copy of the result and its own return value is ignored, so it can watch the
    // outcome but not change it.
    CWPRETSTRUCT ret{r, lp, wp, m, h};
    CallHooks(WH_CALLWNDPROCRET, HC_ACTION, 1, reinterpret_cast<LPARAM>(&ret));
  }
  return r;
}

LRESULT SendMessageA(HWND h, UINT m, WPARAM wp, LPARAM lp) { return SendCommon(h, m, wp, lp, false); }
LRESULT SendMessageW(HWND h, UINT m, WPARAM wp, LPARAM lp) { return SendCommon(h, m, wp, lp, true); }
// The message is delivered directly, without regard to the flags or the timeout. The return value
// says only that the window existed, and the procedure's answer goes through result.
LRESULT SendMessageTimeoutA(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT, UINT, DWORD_PTR* result) {
  if (!Find(h) && h != HWND_BROADCAST) return 0;
  LRESULT r = SendMessageA(h, m, wp, lp);
  if (result) *result = DWORD_PTR(r);
  return 1;
}
BOOL SendNotifyMessageA(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (!Find(h) && h != HWND_BROADCAST) return FALSE;
  SendMessageA(h, m, wp, lp);
  return TRUE;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (!proc) return 0;
  auto keep = Keep(h);
  return proc(h, m, wp, lp);
}
LRESULT CallWindowProcW(WNDPROC proc, HWND h, UINT m, WPARAM wp, LPARAM lp) { return CallWindowProcA(proc, h, m, wp, lp); }

// ---------------------------------------------------------------------------------------------
// Posting and taking

BOOL PostThreadMessageA(DWORD, UINT m, WPARAM wp, LPARAM lp) {
  EnsureInit();
  // The thread id plays no part: the message joins the one shared queue with a null window, which
  // the filter value -1 selects.
  S().posted.push_back(MSG{nullptr, m, wp, lp, DWORD(Now()), S().cursor});
  return TRUE;
}

BOOL PostMessageA(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  EnsureInit();
  auto& s = S();
  if (!h) return PostThreadMessageA(GetCurrentThreadId(), m, wp, lp);
  if (h == HWND_BROADCAST) {
    // No copy of the list is needed, unlike in SendCommon, since posting runs no window code.
    for (HWND t : Find(s.desktop)->children) s.posted.push_back(MSG{t, m, wp, lp, DWORD(Now()), PhysicalCursor()});
    return TRUE;
  }
  if (!Find(h)) {
    SetLastError(1400);
    return FALSE;
  }
  s.posted.push_back(MSG{h, m, wp, lp, DWORD(Now()), PhysicalCursor()});
  s.idleSince = Now();
  return TRUE;
}
BOOL PostMessageW(HWND h, UINT m, WPARAM wp, LPARAM lp) { return PostMessageA(h, m, wp, lp); }

void PostQuitMessage(int code) {
  EnsureInit();
  // Only sets the flag that Retrieve turns into WM_QUIT. Two calls before it is taken give a
  // single message, with the later exit code.
  S().quit = true;
  S().quitCode = code;
}

BOOL PeekMessageA(MSG* m, HWND h, UINT lo, UINT hi, UINT flags) {
  if (!m) return FALSE;
  if (!Retrieve(m, h, lo, hi, (flags & PM_REMOVE) ? Take::Remove : Take::Peek)) return FALSE;
  Taken(m, flags);
  return TRUE;
}
BOOL PeekMessageW(MSG* m, HWND h, UINT lo, UINT hi, UINT flags) { return PeekMessageA(m, h, lo, hi, flags); }

BOOL GetMessageA(MSG* m, HWND h, UINT lo, UINT hi) {
  if (!m) return -1;
  // The null and -1 filters are not windows and skip the check. The error value -1 is nonzero, so
  // a loop that tests only for zero will not stop on it.
  if (h && h != reinterpret_cast<HWND>(intptr_t(-1)) && !Find(h)) {
    SetLastError(1400);
    return -1;
  }
  // WaitFor only probes. The event it found may still be discarded when it is really translated,
  // so taking is tried again until it succeeds.
  for (;;) {
    if (Retrieve(m, h, lo, hi, Take::Remove)) break;
    WaitFor(INFINITE, h, lo, hi);
  }
  Taken(m, PM_REMOVE);
  return m->message == WM_QUIT ? FALSE : TRUE;
}
BOOL GetMessageW(MSG* m, HWND h, UINT lo, UINT hi) { return GetMessageA(m, h, lo, hi); }

BOOL WaitMessage() {
  WaitFor(INFINITE);
  return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD n, const HANDLE*, BOOL, DWORD ms, DWORD) {
  // Only the message queue can be waited for. With no handles, the index that stands for "a
  // message is there" is 0, which makes it WAIT_OBJECT_0.
  if (n != 0) {
    SetLastError(87);  // ERROR_INVALID_PARAMETER
    return WAIT_FAILED;
  }
  return WaitFor(ms) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD GetQueueStatus(UINT flags) {
  EnsureInit();
  auto& s = S();
  DWORD st = 0;
  if (!s.posted.empty()) st |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  for (auto& e : s.input) st |= e.kind == InputEvent::Key ? QS_KEY : e.message == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
  for (auto& [h, w] : s.windows)
    if (!w->dead && NeedsPaint(w.get())) st |= QS_PAINT;
  if (DueTimer(nullptr)) st |= QS_TIMER;
  st &= flags;
  // Both halves carry the same bits, as no record is kept of what arrived since the last call.
  return MAKELONG(WORD(st), WORD(st));
}
BOOL GetInputState() { return !S().input.empty(); }
BOOL InSendMessage() { return FALSE; }
DWORD InSendMessageEx(LPVOID) { return 0; }
BOOL ReplyMessage(LRESULT) { return FALSE; }

LRESULT DispatchMessageA(const MSG* m) {
  if (!m) return 0;
  // For a timer with a callback, lParam holds the function pointer and no window procedure is
  // involved.
  if (m->message == WM_TIMER && m->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(m->lParam);
    bool known = false;
    // The pointer is called only if a timer with the same window, id and callback still exists,
    // since it may have been killed after the message was taken. The scan ends before the call
    // because the callback may change the list.
    for (auto& t : S().timers)
      if (t.hwnd == m->hwnd && t.id == m->wParam && t.proc == proc) known = true;
    if (!known) return 0;
    proc(m->hwnd, WM_TIMER, m->wParam, GetTickCount());
    return 0;
  }
  Window* w = Find(m->hwnd);
  if (!w) return 0;
  auto keep = Keep(m->hwnd);
  return CallConverted(w, m->message, m->wParam, m->lParam, false);
}
LRESULT DispatchMessageW(const MSG* m) {
  if (!m) return 0;
  Window* w = Find(m->hwnd);
  // Timer callbacks go through DispatchMessageA, so the check of the function pointer exists in
  // one place.
  if (!w || (m->message == WM_TIMER && m->lParam)) return DispatchMessageA(m);
  auto keep = Keep(m->hwnd);
  return CallConverted(w, m->message, m->wParam, m->lParam, true);
}

BOOL TranslateMessage(const MSG* m) {
  if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return FALSE;
  auto& s = S();
  UINT charMsg = m->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  // Here the character itself travels in the high word of lParam: 0x20AC0000 yields the character
  // 0x20AC. A window that is not Unicode gets its narrow form.
  if (m->wParam == VK_PACKET) {
    WCHAR ch = WCHAR(HIWORD(DWORD_PTR(m->lParam)));
    Window* w = Find(m->hwnd);
    WPARAM c = ch;
    if (w && !w->unicode) {
      std::string a = Narrow(std::u16string(1, ch));
      c = a.empty() ? '?' : BYTE(a[0]);
    }
    // Posted messages are taken before input, so the character arrives ahead of keys that are
    // still waiting in the input queue.
    s.posted.push_back(MSG{m->hwnd, charMsg, c, LPARAM(1), m->time, m->pt});
    return TRUE;
  }
  WORD ch = 0;
  UINT scan = (DWORD_PTR(m->lParam) >> 16) & 0xFF;
  // Only a result of exactly one character is posted. A key that gives none, a dead key or a pair
  // posts nothing, yet the function still returns TRUE.
  if (ToAscii(UINT(m->wParam), scan, s.keys, &ch, 0) == 1)
    s.posted.push_back(MSG{m->hwnd, charMsg, WPARAM(BYTE(ch)), m->lParam, m->time, m->pt});
  return TRUE;
}

UINT RegisterWindowMessageA(LPCSTR name) {
  if (!name || !*name) return 0;
  auto& s = S();
  std::string key(name);
  // Names are compared without regard to case, so "MyMsg" and "MYMSG" share one id. The cast
  // matters because toupper is undefined for negative values.
  for (auto& c : key) c = char(toupper(static_cast<unsigned char>(c)));
  auto it = s.windowMessages.find(key);
  if (it != s.windowMessages.end()) return it->second;
  UINT id = s.nextWindowMessage++;
  s.windowMessages[key] = id;
  return id;
}
UINT RegisterWindowMessageW(LPCWSTR name) {
  std::string a = Narrow(WideZ(name));
  return RegisterWindowMessageA(a.c_str());
}

DWORD GetMessagePos() {
  auto& p = S().last.pt;
  // Each coordinate is cut to 16 bits in two's complement, so -5 is packed as 0xFFFB and callers
  // must read it back as signed.
  return MAKELONG(WORD(SHORT(p.x)), WORD(SHORT(p.y)));
}
LONG GetMessageTime() { return LONG(S().last.time); }
LPARAM GetMessageExtraInfo() { return 0; }

// ---------------------------------------------------------------------------------------------
// Timers

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  EnsureInit();
  auto& s = S();
  if (h && !Find(h)) {
    SetLastError(1400);
    return 0;
  }
  // The lower bound also keeps elapse from being zero, which Retrieve divides by.
  elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  // Without a window, the id counts only if it names an existing timer of that kind, which is then
  // replaced. Otherwise a new id is handed out and must be taken from the return value.
  if (!h) {
    bool exists = false;
    for (auto& t : s.timers)
      if (!t.hwnd && t.id == id) exists = true;
    if (!exists) id = s.nextThreadTimer++;
  }
  // A repeated call restarts the timer in place: the period counts from now, but the old order
  // number is kept for ties.
  for (auto& t : s.timers)
    if (t.hwnd == h && t.id == id) {
      t.elapse = elapse;
      t.due = Now() + elapse;
      t.proc = proc;
      // Zero means failure to the caller, so a window timer with id 0 reports 1. It is still
      // stored, and must be killed, under id 0.
      return h ? (id ? id : 1) : id;
    }
  s.timers.push_back(Timer{h, id, elapse, Now() + elapse, proc, s.timerOrder++});
  return h ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND h, UINT_PTR id) {
  auto& t = S().timers;
  for (auto it = t.begin(); it != t.end(); ++it)
    if (it->hwnd == h && it->id == id) {
      t.erase(it);
      return TRUE;
    }
  return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Focus, activation, capture

HWND GetFocus() { return S().focus; }
HWND GetActiveWindow() { return S().active; }
HWND GetForegroundWindow() { return S().appActive ? S().active : nullptr; }

HWND SetFocus(HWND h) {
  auto& s = S();
  HWND prev = s.focus;
  if (!h) {
    if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_SETFOCUS, 0, reinterpret_cast<LPARAM>(prev))) return nullptr;
    ChangeFocus(nullptr);
    return prev;
  }
  Window* w = Find(h);
  if (!w) {
    SetLastError(1400);
    return nullptr;
  }
  if (h == prev) return prev;
  HWND top = h;
  // Climbs from h to its top-level window, and a single minimized or disabled window on the way
  // refuses the focus.
  for (Window* x = w; x; x = Find(x->parent)) {
    if (x->style & (WS_MINIMIZE | WS_DISABLED)) return nullptr;
    top = x->hwnd;
    if (IsTopLevel(x)) break;
  }
  if (HasHooks(WH_CBT) &&
      CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(h), reinterpret_cast<LPARAM>(prev)))
    return nullptr;
  Window* tw = Find(top);
  // The top-level window is activated first. That may put the focus on the top-level window
  // itself, and ChangeFocus then moves it on to h.
  if (top != s.active && tw && !tw->messageOnly) {
    SetActive(top, false);
    if (!Find(h)) return nullptr;
    // A handler run by the activation may already have focused h, and then there is nothing left
    // to do.
    if (s.focus == h) return prev;
  }
  ChangeFocus(h);
  return prev;
}

HWND SetActiveWindow(HWND h) {
  HWND old = S().active;
  if (h && !Find(h)) return nullptr;
  SetActive(h ? Root(h) : nullptr, false);
  return old;
}
BOOL SetForegroundWindow(HWND h) {
  if (!Find(h)) return FALSE;
  SetActive(Root(h), false);
  // Compares the outcome instead of assuming success, because a hook may refuse the activation and
  // a handler may redirect it.
  return S().active == Root(h);
}

HWND GetCapture() { return S().capture; }
HWND SetCapture(HWND h) {
  auto& s = S();
  HWND old = s.capture;
  if (h && !Find(h)) return nullptr;
  // Stored before the old owner is told, so its handler already sees the new capture.
  s.capture = h;
  if (old && old != h && Find(old)) Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
  return old;
}
BOOL ReleaseCapture() {
  auto& s = S();
  HWND old = s.capture;
  // Cleared before the message goes out. A handler that captures again therefore keeps its
  // capture.
  s.capture = nullptr;
  if (old && Find(old)) Send(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* t) {
  if (!t || t->cbSize != sizeof(TRACKMOUSEEVENT)) return FALSE;
  auto& s = S();
  if (t->dwFlags & TME_QUERY) {
    t->dwFlags = s.track.flags;
    t->hwndTrack = s.track.hwnd;
    return TRUE;
  }
  if (!Find(t->hwndTrack)) return FALSE;
  if (t->dwFlags & TME_CANCEL) {
    if (s.track.hwnd == t->hwndTrack) {
      // Cancels only the kinds asked for. When neither leave nor hover is left, the whole record
      // is reset, including the window.
      s.track.flags &= ~(t->dwFlags & ~TME_CANCEL);
      if (!(s.track.flags & (TME_LEAVE | TME_HOVER))) s.track = {};
    }
    return TRUE;
  }
  // the pointer must be over the window (client or non-client as asked), else leave comes at once
  LRESULT ht = HTNOWHERE;
  HWND under = WindowAt(PhysicalCursor(), &ht);
  bool nc = (t->dwFlags & TME_NONCLIENT) != 0;
  // Without TME_NONCLIENT the hit must be in the client area, and with it the hit must be outside
  // that area. A window that holds the capture counts as under the pointer in either case.
  bool over = under == t->hwndTrack && ((ht == HTCLIENT) != nc);
  if (s.capture == t->hwndTrack) over = true;
  if (!over && (t->dwFlags & TME_LEAVE)) {
    PostMessageA(t->hwndTrack, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  // There is a single tracking record, so a new request replaces the one before it, even one for
  // another window.
  s.track.hwnd = t->hwndTrack;
  s.track.flags = t->dwFlags & (TME_LEAVE | TME_HOVER | TME_NONCLIENT);
  return TRUE;
}

BOOL LockWindowUpdate(HWND) { return TRUE; }

// ---------------------------------------------------------------------------------------------
// Dialog keys

static void TabOrder(HWND parent, std::vector<HWND>& out) {
  Window* p = Find(parent);
  if (!p) return;
  for (HWND c : p->children) {
    Window* cw = Find(c);
    // Tested before descending, so a hidden or disabled container takes all its children out of
    // the order.
    if (!cw || !(cw->style & WS_VISIBLE) || (cw->style & WS_DISABLED)) continue;
    // A container with this style is not a stop itself. Its own children are listed at its
    // position instead.
    if (cw->exStyle & WS_EX_CONTROLPARENT) TabOrder(c, out);
    else if (cw->style & WS_TABSTOP) out.push_back(c);
  }
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL prev) {
  std::vector<HWND> order;
  TabOrder(dlg, order);
  if (order.empty()) return nullptr;
  auto it = std::find(order.begin(), order.end(), ctl);
  // If the control is not in the list, for example because nothing has the focus, the walk enters
  // at the end that fits the direction.
  if (it == order.end()) return prev ? order.back() : order.front();
  long i = long(it - order.begin()), n = long(order.size());
  // Adding n handles the negative remainder. Backwards from 0 with three items, -1 % 3 is -1, and
  // adding 3 gives 2, the last item. Forwards from 2, 3 % 3 gives 0.
  return order[size_t(((prev ? i - 1 : i + 1) % n + n) % n)];
}
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL prev) { return GetNextDlgTabItem(dlg, ctl, prev); }

// TRUE means the message has been dealt with, including the ordinary ones translated and
// dispatched at the end, so the caller must not dispatch it again.
BOOL IsDialogMessageA(HWND dlg, MSG* m) {
  if (!m || !Find(dlg)) return FALSE;
  if (m->hwnd != dlg && !IsChild(dlg, m->hwnd)) return FALSE;
  if (CallMsgFilterA(m, MSGF_DIALOGBOX)) return TRUE;
  LRESULT code = 0;
  // Asks the control which keys it wants for itself. For other messages code stays 0, which claims
  // nothing.
  if (m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST)
    code = SendMessageA(m->hwnd, WM_GETDLGCODE, m->wParam, reinterpret_cast<LPARAM>(m));
  if (m->message == WM_KEYDOWN && !(code & DLGC_WANTALLKEYS)) {
    switch (m->wParam) {
      case VK_TAB:
        if (!(code & DLGC_WANTTAB)) {
          bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
          if (HWND n = GetNextDlgTabItem(dlg, GetFocus(), shift)) SetFocus(n);
          return TRUE;
        }
        // A control that wants Tab gets it as an ordinary key through the dispatch below.
        break;
      case VK_RETURN: {
        LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
        // Uses the id the dialog reports, if the high word confirms that there is one, and IDOK
        // otherwise.
        WORD id = HIWORD(DWORD_PTR(def)) == DC_HASDEFID ? LOWORD(DWORD_PTR(def)) : WORD(IDOK);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
        return TRUE;
      }
      case VK_ESCAPE:
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
        return TRUE;
    }
  }
  // Swallows the characters that belong to Tab, Enter and Escape, so they do not reach a control
  // that did not ask for characters as text.
  if (m->message == WM_CHAR && !(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) &&
      (m->wParam == '\t' || m->wParam == '\r' || m->wParam == 27))
    return TRUE;
  TranslateMessage(m);
  DispatchMessageA(m);
  return TRUE;
}
BOOL IsDialogMessageW(HWND dlg, MSG* m) { return IsDialogMessageA(dlg, m); }

}  // namespace win
