// Helpers of the window manager's tests: a window class that records its messages.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "win/windows.h"

namespace usertest {

struct Rec {
  win::HWND hwnd;
  win::UINT msg;
  win::WPARAM wp;
  win::LPARAM lp;
};

inline std::vector<Rec>& Log() {
  static std::vector<Rec> log;
  return log;
}

// Per-window handlers run before the default procedure; returning true answers `result`.
using Handler = std::function<bool(win::HWND, win::UINT, win::WPARAM, win::LPARAM, win::LRESULT&)>;
inline std::map<win::HWND, Handler>& Handlers() {
  static std::map<win::HWND, Handler> h;
  return h;
}

inline win::LRESULT RecProc(win::HWND h, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
  Log().push_back(Rec{h, m, wp, lp});
  auto it = Handlers().find(h);
  if (it != Handlers().end()) {
    win::LRESULT r = 0;
    Handler copy = it->second;
    if (copy(h, m, wp, lp, r)) return r;
  }
  return win::DefWindowProcA(h, m, wp, lp);
}

// Messages of one window in the order they came, without the noise of cursor and hit tests.
inline std::vector<win::UINT> MessagesOf(win::HWND h, bool all = false) {
  std::vector<win::UINT> r;
  for (auto& e : Log())
    if (e.hwnd == h && (all || (e.msg != win::WM_NCHITTEST && e.msg != win::WM_SETCURSOR && e.msg != win::WM_GETICON)))
      r.push_back(e.msg);
  return r;
}

inline bool Has(const std::vector<win::UINT>& v, win::UINT m) { return std::find(v.begin(), v.end(), m) != v.end(); }

// Index of the first m at or after `from`; -1 when absent.
inline long IndexOf(const std::vector<win::UINT>& v, win::UINT m, long from = 0) {
  for (size_t i = size_t(from); i < v.size(); i++)
    if (v[i] == m) return long(i);
  return -1;
}

// True when `want` appears in `v` in this order (other messages may come between).
inline bool InOrder(const std::vector<win::UINT>& v, const std::vector<win::UINT>& want) {
  long at = 0;
  for (auto m : want) {
    long i = IndexOf(v, m, at);
    if (i < 0) return false;
    at = i + 1;
  }
  return true;
}

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetWindowManager();
    win::clock::SetManual(true);
    Log().clear();
    Handlers().clear();
    win::WNDCLASSA wc;
    wc.style = win::CS_DBLCLKS;
    wc.lpfnWndProc = RecProc;
    wc.hbrBackground = win::CreateSolidBrush(win::RGB(255, 255, 255));
    wc.hCursor = win::LoadCursorA(nullptr, win::IDC_ARROW);
    wc.lpszClassName = "Rec";
    ASSERT_NE(win::RegisterClassA(&wc), 0);
    wc.style = 0;
    wc.lpszClassName = "RecNoDbl";
    ASSERT_NE(win::RegisterClassA(&wc), 0);
  }
  void TearDown() override {
    win::ResetWindowManager();
    Handlers().clear();
    win::clock::SetManual(false);
  }

  win::HWND Top(const char* title, int x, int y, int w, int h, win::DWORD style = win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE,
                win::DWORD ex = 0) {
    return win::CreateWindowExA(ex, "Rec", title, style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
  }
  win::HWND Child(win::HWND parent, int x, int y, int w, int h, win::DWORD style = win::WS_CHILD | win::WS_VISIBLE,
                  int id = 0, const char* cls = "Rec") {
    return win::CreateWindowExA(0, cls, "", style, x, y, w, h, parent,
                                reinterpret_cast<win::HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  }
};

}  // namespace usertest
