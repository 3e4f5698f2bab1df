// Hidden utility windows that hand their messages to a method (AllocateHWnd).
#include <win/user32.h>

#include "vcl/classes.h"

namespace vcl {

namespace {

const char* const kUtilWindowClass = "TPUtilWindow";

win::LRESULT UtilWndProc(win::HWND wnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  auto* method = reinterpret_cast<TWndMethod*>(win::GetWindowLongPtrA(wnd, win::GWLP_USERDATA));
  if (!method || !*method) return win::DefWindowProcA(wnd, msg, wParam, lParam);
  TMessage m{msg, wParam, lParam, 0};
  (*method)(m);
  return m.Result;
}

void RegisterUtilClass() {
  win::WNDCLASSA existing;
  if (win::GetClassInfoA(nullptr, kUtilWindowClass, &existing)) {
    if (existing.lpfnWndProc == &UtilWndProc) return;
    win::UnregisterClassA(kUtilWindowClass, nullptr);
  }
  win::WNDCLASSA cls;
  cls.lpfnWndProc = &UtilWndProc;
  cls.lpszClassName = kUtilWindowClass;
  win::RegisterClassA(&cls);
}

}  // namespace

win::HWND AllocateHWnd(TWndMethod Method) {
  RegisterUtilClass();
  win::HWND wnd = win::CreateWindowExA(win::WS_EX_TOOLWINDOW, kUtilWindowClass, "", win::WS_POPUP, 0, 0, 0, 0,
                                       nullptr, nullptr, nullptr, nullptr);
  if (!wnd) throw EOutOfResources("Error creating window device context");
  if (Method)
    win::SetWindowLongPtrA(wnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(new TWndMethod(std::move(Method))));
  return wnd;
}

void DeallocateHWnd(win::HWND Wnd) {
  if (!Wnd) return;
  auto* method = reinterpret_cast<TWndMethod*>(win::GetWindowLongPtrA(Wnd, win::GWLP_USERDATA));
  win::DestroyWindow(Wnd);
  delete method;
}

}  // namespace vcl
