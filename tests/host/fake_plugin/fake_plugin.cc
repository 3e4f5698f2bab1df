// A plug-in for tests of the command-line host: a module "FakePlugin" whose commands exercise
// the host the way a real plug-in does, reaching the host's exports by name.
#include <atomic>
#include <cstring>
#include <string>

#include "hostapi/hostapi.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/user32.h"

namespace {

using hostapi::IClient;
using win::HRESULT;

// Set by ServerFactory and shared by Status, the launcher's commands and Module::GetClient. It is
// null until the factory has run.
IClient* g_client = nullptr;

// A null module name stands for the running program itself, so the lookup finds what the host
// executable exports. The cast checks nothing, so F must be the exact type of the export. A name
// that is not exported gives null, so the callers here test the pointer before they call it.
template <class F>
F Export(const char* name) {
  return reinterpret_cast<F>(win::GetProcAddress(win::GetModuleHandleA(nullptr), name));
}

// Copies one char to one UTF-16 unit without decoding, so the text comes out right for ASCII; a
// two-byte UTF-8 letter would become two units.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The commands report their findings through this text. The GUI manager is fetched anew for each
// message and released on return; with no client or no manager the message is dropped without an
// error.
void Status(int32_t code, const std::u16string& text) {
  win::ComPtr<hostapi::IGUIManager> gui;
  if (g_client && win::SUCCEEDED(g_client->GetGUIManager(gui.put())) && gui) gui->SetStatusBarState(code, text);
}

// Lives inside Module as a member, so its lifetime is the module's and not a matter of its own
// reference count.
class Launcher : public hostapi::ICommandLauncher {
 public:
  HRESULT QueryInterface(const win::GUID& iid, void** out) override {
    if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<hostapi::ICommandLauncher>) {
      *out = static_cast<hostapi::ICommandLauncher*>(this);
      return win::S_OK;
    }
    *out = nullptr;
    return win::E_NOINTERFACE;
  }
  // Constant counts: a release must not delete an object that is part of another one. This is also
  // why QueryInterface above adds no reference.
  win::ULONG AddRef() override { return 1; }
  win::ULONG Release() override { return 1; }

  // Compares the command name exactly, case included, and runs the first match. Null arguments are
  // read as empty strings, and a name that matches nothing ends in S_OK at the bottom.
  HRESULT LaunchCommand(const char* command, char* parameters, int32_t, hostapi::IServerDocumentView*) override {
    std::string name = command ? command : "";
    std::string params = parameters ? parameters : "";
    if (name == "Succeed") return win::S_OK;
    if (name == "Echo") {
      Status(1, Widen("echo:" + params));
      return win::S_OK;
    }
    if (name == "Fail") {
      // The text is set before the failing code is returned, so the host already has it when the
      // call comes back. Without the export the code alone is reported.
      if (auto set = Export<hostapi::ClientAPI_SetErrorInfo_t>("ClientAPI_SetErrorInfo"))
        set(u"Something broke", u"report line", nullptr);
      return win::E_UNEXPECTED;
    }
    if (name == "Handled") {
      // An error handed to the host while the command goes on.
      if (auto set = Export<hostapi::ClientAPI_SetErrorInfo_t>("ClientAPI_SetErrorInfo")) set(u"Dialog error", u"", nullptr);
      if (auto handle = Export<hostapi::ClientAPI_HandleException_t>("ClientAPI_HandleException")) handle(0);
      // Cleared after the handler has run, so that the text is not left behind for a command that
      // returns S_OK.
      if (auto clear = Export<hostapi::ClientAPI_ClearErrorInfo_t>("ClientAPI_ClearErrorInfo")) clear();
      return win::S_OK;
    }
    if (name == "MainWindow") {
      win::HWND main = nullptr, app = nullptr;
      g_client->GetMainWindowHandle(main);
      g_client->GetApplicationHandle(app);
      // Both handles start as null, so a getter that leaves its handle untouched ends in
      // "window:no". The main window must also exist; the application handle need only be set.
      Status(1, main && app && win::IsWindow(main) ? u"window:yes" : u"window:no");
      return win::S_OK;
    }
    if (name == "Progress") {
      Status(-3, u"");
      Status(-5, u"Working");
      for (int i = 0; i < 100; ++i) Status(-7, u"");
      Status(-6, u"");
      Status(-4, u"");
      return win::S_OK;
    }
    if (name == "Exports") {
      // Counts the host exports that cannot be bound by name.
      win::HMODULE exe = win::GetModuleHandleA(nullptr);
      int missing = 0;
      // A comparison adds 1 for a name that is not found. Two absent names over both lists give
      // "missing:2", and "missing:0" means that all were bound.
      for (const char* n : hostapi::kClientApiNames) missing += win::GetProcAddress(exe, n) == nullptr;
      for (const char* n : hostapi::kVfsApiNames) missing += win::GetProcAddress(exe, n) == nullptr;
      Status(1, Widen("missing:" + std::to_string(missing)));
      return win::S_OK;
    }
    if (name == "CurrentDocument") {
      win::ComPtr<hostapi::IServerDocumentView> view;
      // A failed call ends the command, but success with a null view is an ordinary answer: no
      // document is open, and the text becomes "current:none".
      if (win::FAILED(g_client->GetCurrentView(view.put()))) return win::E_FAIL;
      std::u16string file;
      if (view) {
        win::ComPtr<hostapi::IServerDocument> doc;
        view->GetDocument(doc.put());
        if (doc) doc->GetFileName(file);
      }
      Status(1, u"current:" + (file.empty() ? u"none" : file));
      return win::S_OK;
    }
    if (name == "ReadIni") {
      // Shows an options file value: "SECTION.KEY" in the parameters, the file in the settings folder.
      char folder[1024] = {};
      if (auto appdata = Export<void (*)(char*, int32_t)>("ClientAPI_GetUserAppDataFolder")) appdata(folder, sizeof folder);
      std::string ini = std::string(folder) + "/Tarvex2004/CadBridgeK4LX.ini";
      // Splits at the first dot: "A.B.C" gives section "A" and key "B.C". Without a dot, find
      // returns npos, and npos + 1 wraps to 0, so the whole text serves as both section and key.
      size_t dot = params.find('.');
      char value[256] = {};
      win::GetPrivateProfileStringA(params.substr(0, dot).c_str(), params.substr(dot + 1).c_str(), "(none)", value,
                                    sizeof value, ini.c_str());
      Status(1, Widen(std::string("ini:") + value));
      return win::S_OK;
    }
    if (name == "RegWrite" || name == "RegRead") {
      // A value under HKEY_CURRENT_USER\Software\FakePlugin: written from the parameters, or shown.
      win::HKEY key = nullptr;
      // Opens the key if it is there and creates it if not, so RegRead works before a RegWrite has
      // run and then shows "reg:(none)".
      if (win::RegCreateKeyA(win::HKEY_CURRENT_USER, "Software\\FakePlugin", &key) != 0) return win::E_FAIL;
      if (name == "RegWrite") {
        // The size of a REG_SZ value counts the closing null: "abc" is stored as 4 bytes.
        win::RegSetValueExA(key, "Value", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(params.c_str()),
                            static_cast<win::DWORD>(params.size() + 1));
      } else {
        char value[256] = {};
        // One byte less than the zeroed buffer is offered, so the text ends in a null even if the
        // stored value has none.
        win::DWORD size = sizeof value - 1, type = 0;
        if (win::RegQueryValueExA(key, "Value", nullptr, &type, reinterpret_cast<win::BYTE*>(value), &size) != 0)
          std::strcpy(value, "(none)");
        Status(1, Widen(std::string("reg:") + value));
      }
      win::RegCloseKey(key);
      return win::S_OK;
    }
    return win::S_OK;
  }
  HRESULT GetCommandState(const char*, const char*, hostapi::IServerDocumentView*, int32_t& a, int32_t& b,
                          int32_t& c, bool& d, bool& e) override {
    a = -1, b = 0, c = -1, d = e = false;
    return win::S_OK;
  }
};

// A module without documents or host objects: the counts are 0, the getters by index fail, and the
// creating methods return S_OK with a null pointer. Callers must therefore test the pointer as
// well as the code.
class Module final : public hostapi::IServerModule {
 public:
  HRESULT QueryInterface(const win::GUID& iid, void** out) override {
    if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<hostapi::IServerModule>) {
      *out = static_cast<hostapi::IServerModule*>(this);
      AddRef();
      return win::S_OK;
    }
    *out = nullptr;
    return win::E_NOINTERFACE;
  }
  win::ULONG AddRef() override { return ++refs_; }
  win::ULONG Release() override {
    // The new count is kept in a local because refs_ is gone after the delete. The atomic
    // decrement lets one caller alone see zero.
    win::ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  HRESULT Idle() override { return win::S_OK; }
  HRESULT ReceiveNotification(win::IUnknown*) override { return win::S_OK; }
  HRESULT CreateServerDocument(const std::u16string&, const std::u16string&, hostapi::IServerDocument** d) override {
    *d = nullptr;
    return win::S_OK;
  }
  HRESULT DestroyServerDocument(hostapi::IServerDocument*) override { return win::S_OK; }
  HRESULT GetClient(IClient** c) override {
    *c = g_client;
    // The caller gets a reference of its own and has to release it.
    if (g_client) g_client->AddRef();
    return win::S_OK;
  }
  // Hands out the member without adding a reference, so the caller must keep the module alive
  // while it uses the launcher.
  HRESULT GetCommandLauncher(hostapi::ICommandLauncher** l) override {
    *l = &launcher_;
    return win::S_OK;
  }
  HRESULT GetDocumentCount(int32_t& n) override {
    n = 0;
    return win::S_OK;
  }
  HRESULT GetDocument(int32_t, hostapi::IServerDocument** d) override {
    *d = nullptr;
    return win::E_UNEXPECTED;
  }
  HRESULT GetModuleHandle(win::HINSTANCE& h) override {
    h = nullptr;
    return win::S_OK;
  }
  HRESULT GetModuleName(std::u16string& name) override {
    name = u"FakePlugin";
    return win::S_OK;
  }
  HRESULT GetProcessControl(hostapi::IProcessControl** p) override {
    *p = nullptr;
    return win::S_OK;
  }
  HRESULT GetHostObjectCount(int32_t& n) override {
    n = 0;
    return win::S_OK;
  }
  HRESULT GetHostObject(int32_t, win::IUnknown** o) override {
    *o = nullptr;
    return win::E_UNEXPECTED;
  }
  HRESULT CreateDocumentOptionsView(const std::u16string&, hostapi::IDocumentOptionsView** v) override {
    *v = nullptr;
    return win::S_OK;
  }
  HRESULT CreateOptionalObject(const win::GUID&, win::IUnknown** o) override {
    *o = nullptr;
    return win::S_OK;
  }
  HRESULT CreateOptionalObjectEx(const win::GUID&, const std::u16string&, win::IUnknown** o) override {
    *o = nullptr;
    return win::S_OK;
  }
  HRESULT RemoveHostObject(win::IUnknown*) override { return win::S_OK; }
  HRESULT AddHostObject(win::IUnknown*) override { return win::S_OK; }
  HRESULT CreateServerDocumentEx(const std::u16string&, const std::u16string&, bool,
                                 hostapi::IServerDocument** d) override {
    *d = nullptr;
    return win::S_OK;
  }

 private:
  // Starts at zero; the AddRef in ServerFactory makes it 1.
  std::atomic<win::ULONG> refs_{0};
  Launcher launcher_;
};

}  // namespace

// C linkage keeps the name unmangled, so it can be looked up as "ServerFactory". A further call
// makes another Module but replaces the client that they share.
extern "C" HRESULT ServerFactory(IClient* client, hostapi::IServerModule** module) {
  if (module) *module = nullptr;
  g_client = client;
  auto* m = new Module;
  // This reference belongs to the caller, whose matching Release deletes the module.
  m->AddRef();
  *module = m;
  return win::S_OK;
}
