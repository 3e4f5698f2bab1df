// The base of the library's owner-drawn windowed controls.
#pragma once
#include "rt_utils.h"
#include "vcl/controls.h"

namespace ctl {

// wParam 1: answers 1 when the control was modified since the last store; wParam 2: stores.
inline constexpr win::UINT XPM_MODIFIED = win::WM_USER + 1;

class TXPCustomControl : public vcl::TCustomControl {
  VCL_CLASS(TXPCustomControl, vcl::TCustomControl)
 public:
  explicit TXPCustomControl(vcl::TComponent* AOwner);

  bool SmoothDraw() const { return FSmoothDraw; }
  void SetSmoothDraw(bool Value);

  virtual void SmoothDrawChanged();
  virtual bool GetModified();
  virtual void StoreModified();

 protected:
  void WMEraseBkgnd(vcl::TMessage& Message);
  void WMModifiedQuery(vcl::TMessage& Message);
  void WMPrint(vcl::TMessage& Message);
  void WMPrintClient(vcl::TMessage& Message);

  bool FSmoothDraw = false;

 private:
  static bool registered_;
};

// Runs the handler that the ancestors of Cls declare for the message (the "inherited" handler of a
// message method of Cls), else the object's DefaultHandler.
void InheritedMessage(const vcl::TClass* Cls, vcl::TControl* Self, vcl::TMessage& Message);

// Registers a message handler of a library class with the class library, and takes it out again
// when the library unloads (the class library outlives the plug-in).
void XPRegisterMessageHandler(const vcl::TClass* Cls, win::UINT Msg, vcl::TMessageHandler Handler);
// Registers Method as the handler of Msg for class T.
template <class T>
void XPRegisterMessage(win::UINT Msg, void (T::*Method)(vcl::TMessage&)) {
  XPRegisterMessageHandler(T::StaticClass(), Msg,
                           [Method](vcl::TObject* self, vcl::TMessage& m) { (static_cast<T*>(self)->*Method)(m); });
}

// The GetWindowDC redirection while a control prints its frame.
extern rt::TCodeHook GetWindowDCHook;
extern bool XPPrintingNonClient;
extern win::HDC XPPrintDC;
win::HDC HookedGetWindowDC(win::HWND Window);
// Puts the redirection in place (done at start-up; again after the window manager was reset).
bool InstallGetWindowDCHook();
void RemoveGetWindowDCHook();

}  // namespace ctl
