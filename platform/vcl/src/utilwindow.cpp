// Hidden utility windows that hand their messages to a method (AllocateHWnd), and window
// procedures made from methods (MakeObjectInstance).
#include <array>
#include <memory>
#include <utility>

#include <win/user32.h>

#include "vcl/classes.h"

namespace vcl {

namespace {

const char* const kUtilWindowClass = "TPUtilWindow";

win::LRESULT UtilWndProc(win::HWND wnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  // The pointer is still zero for the messages sent while the window is being created, since
  // AllocateHWnd stores it afterwards; those get the default handling.
  auto* method = reinterpret_cast<TWndMethod*>(win::GetWindowLongPtrA(wnd, win::GWLP_USERDATA));
  if (!method || !*method) return win::DefWindowProcA(wnd, msg, wParam, lParam);
  // The result starts at 0. Once a method is attached nothing is passed on to DefWindowProc from
  // here, so the method must do that itself for messages it doesn't handle.
  TMessage m{msg, wParam, lParam, 0};
  (*method)(m);
  return m.Result;
}

void RegisterUtilClass() {
  win::WNDCLASSA existing;
  if (win::GetClassInfoA(nullptr, kUtilWindowClass, &existing)) {
    // Registering is repeated safely on each call. A class of the same name with another procedure
    // is replaced, or its windows would not reach UtilWndProc.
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
  // The window owns this heap copy until DeallocateHWnd. An empty Method stores nothing.
  if (Method)
    win::SetWindowLongPtrA(wnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(new TWndMethod(std::move(Method))));
  return wnd;
}

void DeallocateHWnd(win::HWND Wnd) {
  if (!Wnd) return;
  // Read while the window still exists. DestroyWindow sends its last messages to the method, so
  // the delete has to follow it.
  auto* method = reinterpret_cast<TWndMethod*>(win::GetWindowLongPtrA(Wnd, win::GWLP_USERDATA));
  win::DestroyWindow(Wnd);
  delete method;
}

namespace {

// Each instance is one of a fixed set of procedures, each bound to its own slot.
constexpr size_t kObjectInstances = 256;
std::array<std::unique_ptr<TWndMethod>, kObjectInstances>& InstanceSlots() {
  static auto* slots = new std::array<std::unique_ptr<TWndMethod>, kObjectInstances>();
  return *slots;
}

template <size_t I>
win::LRESULT InstanceProc(win::HWND wnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  TWndMethod* method = InstanceSlots()[I].get();
  if (!method || !*method) return win::DefWindowProcA(wnd, msg, wParam, lParam);
  TMessage m{msg, wParam, lParam, 0};
  TWndMethod keep = *method;  // the method may free its own instance
  keep(m);
  return m.Result;
}

template <size_t... I>
constexpr std::array<win::WNDPROC, sizeof...(I)> MakeInstanceProcs(std::index_sequence<I...>) {
  return {&InstanceProc<I>...};
}
// Entry i belongs to slot i; MakeObjectInstance and FreeObjectInstance rely on that.
constexpr auto kInstanceProcs = MakeInstanceProcs(std::make_index_sequence<kObjectInstances>());

}  // namespace

// Takes the first empty slot, so freed procedures are handed out again. A window must stop using
// one before it is freed, or it could reach the next owner's method.
TObjectInstance MakeObjectInstance(TWndMethod Method) {
  auto& slots = InstanceSlots();
  for (size_t i = 0; i < kObjectInstances; i++)
    if (!slots[i]) {
      slots[i] = std::make_unique<TWndMethod>(std::move(Method));
      return kInstanceProcs[i];
    }
  throw EOutOfResources("Too many window procedure instances");
}

// A pointer not in the table, null included, frees nothing.
void FreeObjectInstance(TObjectInstance Instance) {
  for (size_t i = 0; i < kObjectInstances; i++)
    if (kInstanceProcs[i] == Instance) InstanceSlots()[i].reset();
}

}  // namespace vcl
