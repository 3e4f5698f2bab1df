// A minimal client for unit tests of the run-time: records status-bar texts and view refreshes.
#pragma once
#include <hostapi/interfaces.h>

#include <string>
#include <utility>
#include <vector>

namespace testing_host {

using namespace hostapi;
using win::HRESULT;

// The count starts at one for whoever declares the object, and Release only lowers and reports it,
// never deleting, so a fake can be a local or a member. A surplus or missing reference shows in
// refs and destroys nothing.
template <class I>
struct Counted : I {
  win::ULONG refs = 1;
  HRESULT QueryInterface(const win::GUID& iid, void** out) override {
    if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<I>) {
      *out = static_cast<I*>(this);
      AddRef();
      return win::S_OK;
    }
    *out = nullptr;
    return win::E_NOINTERFACE;
  }
  win::ULONG AddRef() override { return ++refs; }
  win::ULONG Release() override { return --refs; }
};

struct FakeGUI : Counted<IGUIManager> {
  // Each call is appended in order, code with text, so repeated or identical texts stay visible as
  // separate entries.
  std::vector<std::pair<int32_t, std::u16string>> status;
  HRESULT SetStatusBarState(int32_t code, const std::u16string& text) override {
    status.emplace_back(code, text);
    return win::S_OK;
  }
  HRESULT ProcessKey(int32_t, int32_t, int32_t, int32_t, bool& handled) override {
    handled = false;
    return win::S_OK;
  }
  HRESULT UpdateInterfaceState() override { return win::S_OK; }
};

struct FakeView : Counted<IServerDocumentView> {
  int refreshes = 0;
  HRESULT GetViewName(std::u16string& name) override {
    name = u"view";
    return win::S_OK;
  }
  HRESULT GetViewState(bool, std::u16string& state) override {
    state.clear();
    return win::S_OK;
  }
  HRESULT GetDocument(IServerDocument** d) override {
    *d = nullptr;
    return win::S_OK;
  }
  HRESULT Refresh() override {
    ++refreshes;
    return win::S_OK;
  }
  HRESULT Redraw() override { return win::S_OK; }
};

struct FakeClient : Counted<IClient> {
  FakeGUI gui;
  // Not owned. While it is null, GetCurrentView still succeeds and hands out null.
  FakeView* currentView = nullptr;
  // A test sets this to make GetApplicationHandle fail; the handle is written even then, so
  // callers must go by the result.
  HRESULT applicationHandleResult = win::S_OK;
  IServerModule* sch = nullptr;

  HRESULT GetApplicationHandle(win::HWND& h) override {
    h = reinterpret_cast<win::HWND>(0x1234);
    return applicationHandleResult;
  }
  HRESULT GetMainWindowHandle(win::HWND& h) override {
    h = nullptr;
    return win::S_OK;
  }
  HRESULT GetCurrentView(IServerDocumentView** v) override {
    *v = currentView;
    // The caller gets a reference of its own to release, as COM requires for a returned interface.
    if (currentView) currentView->AddRef();
    return win::S_OK;
  }
  HRESULT GetGUIManager(IGUIManager** m) override {
    *m = &gui;
    // The added reference does not keep the manager alive: it is a member and ends with this
    // client.
    gui.AddRef();
    return win::S_OK;
  }
  HRESULT GetNavigationManager(INavigationManager** m) override {
    *m = nullptr;
    return win::S_OK;
  }
  HRESULT GetOptionsManager(IOptionsManager** m) override {
    *m = nullptr;
    return win::S_OK;
  }
  HRESULT GetServerModuleCount(int32_t& c) override {
    c = 0;
    return win::S_OK;
  }
  HRESULT GetServerModule(int32_t, IServerModule** m) override {
    *m = nullptr;
    // Agrees with the module count of zero: no index is valid. The lookups by name and path
    // succeed with null instead.
    return win::E_INVALIDARG;
  }
  // Only the exact name "SCH" finds a module, and only if sch was set. Other names give S_OK with
  // null, so the pointer has to be tested.
  HRESULT GetServerModuleByName(const std::u16string& name, IServerModule** m) override {
    *m = name == u"SCH" ? sch : nullptr;
    if (*m) (*m)->AddRef();
    return win::S_OK;
  }
  HRESULT GetDocumentByPath(const std::u16string&, IServerDocument** d) override {
    *d = nullptr;
    return win::S_OK;
  }
  HRESULT GetDocumentKind(const std::u16string&, std::u16string& k) override {
    k.clear();
    return win::S_OK;
  }
  HRESULT OpenDocument(const std::u16string&, const std::u16string&, IServerDocument** d) override {
    *d = nullptr;
    return win::S_OK;
  }
  HRESULT ShowDocument(IServerDocument*) override { return win::S_OK; }
  HRESULT GetShuttingDown(bool& s) override {
    s = false;
    return win::S_OK;
  }
  HRESULT GetDialogFont(int32_t, bool& valid, std::u16string&, int32_t&, int32_t&, win::COLORREF&,
                        int32_t&) override {
    // The other output parameters stay untouched, so they mean nothing when valid is false.
    valid = false;
    return win::S_OK;
  }
  HRESULT GetHelpFileForTopic(const std::u16string&, std::u16string& f) override {
    f.clear();
    return win::S_OK;
  }
};

}  // namespace testing_host
