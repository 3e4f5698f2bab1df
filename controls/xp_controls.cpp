/*
 * Registers the message handlers of the library's controls, prints a control with its frame into a
 * given device context, and redirects GetWindowDC for that time. Handlers are registered while
 * static objects are built and withdrawn when they are destroyed. WMPrint runs the inherited
 * handler first, then sets XPPrintingNonClient and XPPrintDC and sends WM_NCPAINT, so that frame
 * painting that asks for a window DC gets the print DC from HookedGetWindowDC.
 */
#include "xp_controls.h"

#include <cstring>
#include <vector>

#include "win/user32.h"

namespace ctl {

rt::TCodeHook GetWindowDCHook;
bool XPPrintingNonClient = false;
win::HDC XPPrintDC = nullptr;

namespace {
struct TRegisteredHandlers {
  std::vector<std::pair<const vcl::TClass*, win::UINT>> list;
  ~TRegisteredHandlers() {
    for (auto& [cls, msg] : list) vcl::SetMessageHandler(cls, msg, nullptr);
  }
};
// A function-local static is built at its first use, so static initialisers of other source files
// can register handlers before this file's own statics exist.
TRegisteredHandlers& RegisteredHandlers() {
  static TRegisteredHandlers r;
  return r;
}
}  // namespace

void XPRegisterMessageHandler(const vcl::TClass* Cls, win::UINT Msg, vcl::TMessageHandler Handler) {
  RegisteredHandlers().list.emplace_back(Cls, Msg);
  vcl::RegisterMessageHandler(Cls, Msg, std::move(Handler));
}

bool TXPCustomControl::registered_ = [] {
  XPRegisterMessage<TXPCustomControl>(win::WM_ERASEBKGND, &TXPCustomControl::WMEraseBkgnd);
  XPRegisterMessage<TXPCustomControl>(XPM_MODIFIED, &TXPCustomControl::WMModifiedQuery);
  XPRegisterMessage<TXPCustomControl>(win::WM_PRINT, &TXPCustomControl::WMPrint);
  XPRegisterMessage<TXPCustomControl>(win::WM_PRINTCLIENT, &TXPCustomControl::WMPrintClient);
  return true;
}();

// The search starts at Cls->parent, not at the object's own class, which would find the calling
// handler again and recurse without end.
void InheritedMessage(const vcl::TClass* Cls, vcl::TControl* Self, vcl::TMessage& Message) {
  if (Cls->parent)
    if (const vcl::TMessageHandler* h = vcl::FindMessageHandler(Cls->parent, Message.Msg)) {
      (*h)(Self, Message);
      return;
    }
  Self->DefaultHandler(Message);
}

TXPCustomControl::TXPCustomControl(vcl::TComponent* AOwner) : vcl::TCustomControl(AOwner) {
  ControlStyle.Include(vcl::csDisplayDragImage);
}

void TXPCustomControl::SetSmoothDraw(bool Value) {
  if (FSmoothDraw == Value) return;
  FSmoothDraw = Value;
  SmoothDrawChanged();
}

void TXPCustomControl::SmoothDrawChanged() { Invalidate(); }
bool TXPCustomControl::GetModified() { return false; }
void TXPCustomControl::StoreModified() {}

// The result 1 tells Windows that the background is dealt with, so it is not filled before
// painting.
void TXPCustomControl::WMEraseBkgnd(vcl::TMessage& Message) { Message.Result = 1; }

void TXPCustomControl::WMModifiedQuery(vcl::TMessage& Message) {
  if (Message.WParam == 1)
    Message.Result = GetModified() ? 1 : 0;
  else if (Message.WParam == 2)
    StoreModified();
}

void TXPCustomControl::WMPrint(vcl::TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  win::HDC dc = reinterpret_cast<win::HDC>(Message.WParam);
  ControlState.Include(vcl::csPaintCopy);
  int saved = win::SaveDC(dc);
  XPPrintingNonClient = true;
  XPPrintDC = dc;
  auto done = [&] {
    XPPrintingNonClient = false;
    XPPrintDC = nullptr;
    win::RestoreDC(dc, saved);
    ControlState.Exclude(vcl::csPaintCopy);
  };
  try {
    // A WParam of 1 asks for the whole frame to be painted rather than a region of it.
    vcl::TMessage nc{win::WM_NCPAINT, 1, 0, 0};
    WindowProc(nc);
  } catch (...) {
    done();
    throw;
  }
  done();
  Message.Result = 1;
}

void TXPCustomControl::WMPrintClient(vcl::TMessage& Message) {
  if (Message.Result != 0 || ((Message.LParam & win::PRF_CHECKVISIBLE) && !Visible())) {
    DefaultHandler(Message);
    return;
  }
  win::HDC dc = reinterpret_cast<win::HDC>(Message.WParam);
  ControlState.Include(vcl::csPaintCopy);
  int saved = win::SaveDC(dc);
  try {
    PaintHandler(Message);
  } catch (...) {
    win::RestoreDC(dc, saved);
    ControlState.Exclude(vcl::csPaintCopy);
    throw;
  }
  win::RestoreDC(dc, saved);
  ControlState.Exclude(vcl::csPaintCopy);
}

// ---- GetWindowDC redirection ----

win::HDC HookedGetWindowDC(win::HWND Window) {
  if (XPPrintingNonClient) return XPPrintDC;
  // The address is read before the hook is taken out, and tells below whether there was a hook to
  // put back.
  void* entry = GetWindowDCHook.Address;
  // With the hook still in place the call below would land in this function again.
  rt::RemoveCodeHook(GetWindowDCHook);
  win::HDC dc = nullptr;
  try {
    dc = win::GetWindowDC(Window);
  } catch (...) {
    InstallGetWindowDCHook();
    throw;
  }
  if (entry) InstallGetWindowDCHook();
  return dc;
}

bool InstallGetWindowDCHook() {
  unsigned char* entry = win::detail::GetWindowDCEntry();
  return rt::InstallFarCodeHook(entry, reinterpret_cast<const void*>(&HookedGetWindowDC), GetWindowDCHook);
}

void RemoveGetWindowDCHook() {
  rt::RemoveCodeHook(GetWindowDCHook);
  GetWindowDCHook.Address = nullptr;
}

namespace {
struct HookLifetime {
  HookLifetime() { InstallGetWindowDCHook(); }
  ~HookLifetime() { RemoveGetWindowDCHook(); }
} hookLifetime;
}  // namespace

}  // namespace ctl
