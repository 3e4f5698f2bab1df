/*
 * Checks that a message-only style helper window passes sent and posted messages to a callback,
 * lets it set the result, and stops existing once deallocated.
 */
#include <gtest/gtest.h>

#include <win/user32.h>

#include "vcl/classes.h"

using namespace vcl;

TEST(AllocateHWnd, HandsMessagesToTheMethodUntilDeallocated) {
  std::vector<win::UINT> seen;
  win::HWND wnd = AllocateHWnd([&](TMessage& m) {
    seen.push_back(m.Msg);
    // Without this the sum 2 + 3 could not come back as the return value of SendMessageA.
    if (m.Msg == win::WM_USER + 1) m.Result = static_cast<win::LRESULT>(m.WParam + m.LParam);
  });
  ASSERT_NE(wnd, nullptr);
  EXPECT_TRUE(win::IsWindow(wnd));
  EXPECT_EQ(win::SendMessageA(wnd, win::WM_USER + 1, 2, 3), 5);

  // A posted message arrives through the thread's message loop.
  ASSERT_TRUE(win::PostMessageA(wnd, 45089, 0, 0));
  win::MSG msg;
  while (win::PeekMessageA(&msg, wnd, 0, 0, win::PM_REMOVE)) win::DispatchMessageA(&msg);
  EXPECT_NE(std::find(seen.begin(), seen.end(), 45089u), seen.end());

  DeallocateHWnd(wnd);
  EXPECT_FALSE(win::IsWindow(wnd));
  // The method is still attached while the window is being destroyed.
  EXPECT_NE(std::find(seen.begin(), seen.end(), win::WM_DESTROY), seen.end());

  // Without a method the window answers with default handling.
  win::HWND plain = AllocateHWnd(nullptr);
  EXPECT_EQ(win::SendMessageA(plain, win::WM_USER + 1, 2, 3), 0);
  DeallocateHWnd(plain);
}
