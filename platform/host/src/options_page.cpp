/*
 * Provides a native window that hosts the form of an options page and acts as the form's holder.
 * Embed attaches a page, Apply and Cancel then pass through to it, and Close detaches the form and
 * lets go of both.
 */
#include "host/options_page.h"

#include <win/user32.h>

#include "host/record.h"

namespace host {

OptionsPageWindow::OptionsPageWindow() {
  static const char* kClass = "CadHostOptionsPage";
  win::WNDCLASSA wc;
  wc.lpfnWndProc = win::DefWindowProcA;
  wc.lpszClassName = kClass;
  win::WNDCLASSA existing;
  // The class outlives a single window, so a second instance finds it already registered.
  if (!win::GetClassInfoA(nullptr, kClass, &existing)) win::RegisterClassA(&wc);
  window_ = win::CreateWindowExA(0, kClass, "Preferences", win::WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                                 nullptr, nullptr, nullptr);
}

OptionsPageWindow::~OptionsPageWindow() {
  if (window_) win::DestroyWindow(window_);
}

win::HRESULT OptionsPageWindow::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<hostapi::IExternalFormHolder>)
    return HandOut(static_cast<hostapi::IExternalFormHolder*>(this), out);
  return win::E_NOINTERFACE;
}

win::HRESULT OptionsPageWindow::GetParentWindow(win::HWND& window) {
  if (win::HRESULT hr = Record("IExternalFormHolder.GetParentWindow")) return hr;
  window = window_;
  return win::S_OK;
}

win::HRESULT OptionsPageWindow::Embed(hostapi::IOptionsPage* page) {
  if (!page) return win::E_POINTER;
  win::ComPtr<hostapi::IExternalForm> form;
  // Asked before any member changes, so a page without IExternalForm leaves the current one in
  // place.
  if (win::HRESULT hr = page->QueryInterface(win::IID_of<hostapi::IExternalForm>, form.put_void())) return hr;
  page_ = win::ComPtr<hostapi::IOptionsPage>(page);
  form_ = form;
  // The holder goes first, so the form has a GetParentWindow to ask when it is shown. A failure
  // from here on keeps page_ and form_, and Close can still detach them.
  if (win::HRESULT hr = form_->SetHolder(this)) return hr;
  if (win::HRESULT hr = form_->ShowInParent()) return hr;
  return page_->LoadOptions();
}

win::HRESULT OptionsPageWindow::Apply() { return page_ ? page_->SaveOptions() : win::E_UNEXPECTED; }

win::HRESULT OptionsPageWindow::Cancel() { return page_ ? page_->CancelChanges() : win::E_UNEXPECTED; }

// Both references are dropped even when SetHolder fails.
win::HRESULT OptionsPageWindow::Close() {
  win::HRESULT hr = form_ ? form_->SetHolder(nullptr) : win::S_OK;
  form_.reset();
  page_.reset();
  return hr;
}

}  // namespace host
