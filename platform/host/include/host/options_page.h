// The host's preferences window that carries a plug-in's options page inside it.
#pragma once
#include <hostapi/interfaces.h>
#include <win/com.h>

#include "host/com_object.h"

namespace host {

class OptionsPageWindow : public RefCounted, public hostapi::IExternalFormHolder {
 public:
  OptionsPageWindow();
  ~OptionsPageWindow() override;

  win::HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return Retain(); }
  win::ULONG Release() override { return Drop(); }
  win::HRESULT GetParentWindow(win::HWND& window) override;

  win::HWND Window() const { return window_; }
  // Takes the page, places its form in this window and has it load its options.
  win::HRESULT Embed(hostapi::IOptionsPage* page);
  // The window's OK and Cancel: the page saves, or drops its changes.
  win::HRESULT Apply();
  win::HRESULT Cancel();
  // Takes the form out of the window and lets the page go.
  win::HRESULT Close();

 private:
  win::HWND window_ = nullptr;
  win::ComPtr<hostapi::IOptionsPage> page_;
  win::ComPtr<hostapi::IExternalForm> form_;
};

}  // namespace host
