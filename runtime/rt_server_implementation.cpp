/*
 * Implements the module object that the host talks to, along with the command table and process
 * depth counter it hands out. Constructing TServerModule fills the global holders, makes the
 * launcher and process control, and runs the creation hook; its destructor runs the destruction
 * hook and lets go of what it holds. Host calls that can raise run their bodies inside HostCall.
 * The module is reference counted and deletes itself, while the launcher and process control
 * ignore counting and live as long as the module does. Documents and host objects are held by
 * counted pointers in two lists.
 */
#include "rt_server_implementation.h"

#include <dlfcn.h>
#include <strings.h>
#include <vcl/exceptions.h>
#include <vcl/sysutils.h>
#include <win/windows.h>
#include <win/user32.h>

#include "rt_exception_routing.h"
#include "rt_host.h"
#include "rt_progress.h"
#include "rt_strings.h"

namespace rt {

namespace {
IClient* gClient = nullptr;
IServerModule* gModule = nullptr;
win::HWND gApplicationHandle = nullptr;

// Gives out an interface without AddRef. That suits only the classes built on
// TInterfacedObjectNoRef, whose counting does nothing; TServerModule has to count in its own
// QueryInterface.
template <class I>
HRESULT Hand(I* p, void** out) {
  *out = static_cast<I*>(p);
  return win::S_OK;
}

}  // namespace

std::function<void()> ModuleCreationHook;
std::function<void()> ModuleDestructionHook;
std::function<void(win::MSG&)> ApplicationIdleHook;

void SetClient(IClient* client) { gClient = client; }
void SetServerModule(IServerModule* module) { gModule = module; }
// The result is empty while no client is set, so callers test it before use.
win::ComPtr<IClient> GetClient() { return win::ComPtr<IClient>(gClient); }
win::ComPtr<IServerModule> GetServerModule() { return win::ComPtr<IServerModule>(gModule); }

void SetApplicationHandle(win::HWND handle) { gApplicationHandle = handle; }
win::HWND GetApplicationHandle() { return gApplicationHandle; }

// Finds the library through the address of this very function: dladdr gives the path of the file
// that contains it, and the path gives the handle. The result is null if the lookup fails.
win::HINSTANCE PluginInstance() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&PluginInstance), &info) || !info.dli_fname) return nullptr;
  return win::GetModuleHandleA(info.dli_fname);
}

// ---- TCommandLauncher ----

bool TCommandLauncher::CaseLess::operator()(const std::string& a, const std::string& b) const {
  // This order makes names that differ only in letter case equal, so the map's find and count
  // ignore case too.
  return vcl::CompareText(a, b) < 0;
}

void TCommandLauncher::RegisterCommand(const std::string& name, TRunProcedure run, TStateProcedure state) {
  if (commands_.count(name)) return;
  commands_.emplace(name, std::make_unique<TCommandHandler>(TCommandHandler{std::move(run), std::move(state)}));
}

// Returns a copy, which is empty for an unknown name; the caller has to test it before calling.
TRunProcedure TCommandLauncher::FindRunProcedure(const std::string& name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? TRunProcedure() : it->second->Run;
}

HRESULT TCommandLauncher::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<hostapi::ICommandLauncher>) return Hand<hostapi::ICommandLauncher>(this, out);
  return win::E_NOINTERFACE;
}

// An unknown or null command does nothing, not even a refresh. After a known one has run, the
// host's current view is refreshed, which need not be the view passed as context.
HRESULT TCommandLauncher::LaunchCommand(const char* command, char* parameters, int32_t size,
                                        IServerDocumentView* context) {
  (void)size;  // the launcher never writes into the buffer
  return HostCall([&] {
    TRunProcedure run = FindRunProcedure(command ? command : "");
    if (!run) return;
    run(context, parameters);
    // The current view is asked for only after the run, because the command may have opened,
    // closed or switched views.
    win::ComPtr<IClient> client = GetClient();
    if (!client) return;
    win::ComPtr<IServerDocumentView> view;
    OleCheck(client->GetCurrentView(view.put()));
    if (view) {
      OleCheck(view->Refresh());
    } else {
      // With no view to refresh, an empty text is sent for each of the three codes.
      for (int32_t code : {1, 2, 3}) SendStatusBarCommand(code, u"");
    }
  });
}

HRESULT TCommandLauncher::GetCommandState(const char* command, const char* parameters, IServerDocumentView* context,
                                          int32_t& first, int32_t& second, int32_t& third, bool& fourth,
                                          bool& fifth) {
  return HostCall([&] {
    // The results are set before the lookup, so a command that is unknown or has no state
    // procedure still reports defined values. A state procedure needs to change only those that
    // differ.
    first = -1;
    second = 0;
    third = -1;
    fourth = false;
    fifth = false;
    auto it = commands_.find(command ? command : "");
    if (it != commands_.end() && it->second->State)
      it->second->State(context, parameters, first, second, third, fourth, fifth);
  });
}

// ---- TProcessControl ----

HRESULT TProcessControl::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<hostapi::IProcessControl>) return Hand<hostapi::IProcessControl>(this, out);
  return win::E_NOINTERFACE;
}
// The depth is a plain counter shared by the four methods below and above the launcher's control;
// the sender and value arguments play no part in it.
HRESULT TProcessControl::GetProcessDepth(int32_t& depth) {
  depth = depth_;
  return win::S_OK;
}
// Has to be paired with EnterProcess: two enters and two leaves bring the depth back to where it
// began.
HRESULT TProcessControl::LeaveProcess(win::IUnknown*, int32_t) {
  --depth_;
  return win::S_OK;
}
HRESULT TProcessControl::EnterProcess(win::IUnknown*, int32_t) {
  ++depth_;
  return win::S_OK;
}
HRESULT TProcessControl::SetProcessDepth(int32_t depth) {
  depth_ = depth;
  return win::S_OK;
}

// ---- TServerModule ----

TServerModule::TServerModule(IClient* client, const std::string& moduleName) {
  // Becomes true only once the creation hook has returned, so the handler below undoes a completed
  // creation and no other.
  bool created = false;
  // Held while it is made, so that a hook taking and dropping a reference does not free it.
  ++refCount_;
  try {
    SetClient(client);
    // The holder and the module name are set before the hook runs, because the hook may ask for
    // the module and its name, as the expression lists do.
    SetServerModule(static_cast<IServerModule*>(this));
    client_ = client;
    moduleName_ = moduleName;
    // Virtual calls during construction reach this class's own versions; subclasses of this
    // system override none of them.
    launcher_ = CreateCommandLauncher();
    processControl_ = std::make_unique<TProcessControl>();
    InitializeModule();
    AfterInitializeModule();
    if (ModuleCreationHook) {
      ModuleCreationHook();
      created = true;
    }
    // The window handle is fetched after the creation hook, so a hook cannot count on this
    // module's handle being set.
    if (client_) {
      win::HWND handle = nullptr;
      OleCheck(client_->GetApplicationHandle(handle));
      SetApplicationHandle(handle);
    }
    // Lowered directly and not through Release, which would delete the object on reaching 0. The
    // finished module therefore starts with a count of 0, and its first holder has to take a
    // reference.
    --refCount_;
  } catch (...) {
    --refCount_;
    // A module that failed to come into being leaves nothing behind in the holders.
    if (created && ModuleDestructionHook) {
      try {
        ModuleDestructionHook();
      } catch (...) {
      }
    }
    if (gModule == static_cast<IServerModule*>(this)) SetServerModule(nullptr);
    throw;
  }
}

// The hook runs first, while the module's members still exist. An exception leaving a destructor
// would end the process, so none gets past this point.
TServerModule::~TServerModule() {
  if (ModuleDestructionHook) {
    try {
      ModuleDestructionHook();
    } catch (...) {
    }
  }
  hostObjects_.clear();
  launcher_.reset();
  documents_.clear();
  processControl_.reset();
  // The holder is cleared only if it still names this module; another module may have taken its
  // place.
  if (gModule == static_cast<IServerModule*>(this)) SetServerModule(nullptr);
}

std::unique_ptr<TCommandLauncher> TServerModule::CreateCommandLauncher() {
  return std::make_unique<TCommandLauncher>(moduleName_);
}

// The flag is not used here; a subclass that needs it can override this method.
win::ComPtr<IServerDocument> TServerModule::DoCreateDocument(const std::u16string& kind, const std::u16string& path,
                                                             bool) {
  return NewDocumentInstance(kind, path);
}

// The two interfaces are separate bases with their own addresses, hence a cast for each. IUnknown
// is answered through IServerModule every time, since COM compares that pointer to decide whether
// two objects are the same.
HRESULT TServerModule::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<IServerModule>) {
    *out = static_cast<IServerModule*>(this);
  } else if (iid == win::IID_of<hostapi::IServerModuleOptions>) {
    *out = static_cast<hostapi::IServerModuleOptions*>(this);
  } else {
    return win::E_NOINTERFACE;
  }
  AddRef();
  return win::S_OK;
}

win::ULONG TServerModule::AddRef() { return ++refCount_; }

win::ULONG TServerModule::Release() {
  // The new count is kept in a local because the member is gone once the object is deleted.
  win::ULONG n = --refCount_;
  if (n == 0) delete this;
  return n;
}

HRESULT TServerModule::Idle() {
  return HostCall([&] {
    win::MSG msg{};
    // The message is only looked at and stays in the queue for the normal loop. With an empty
    // queue, neither the post nor the hook happens.
    if (win::PeekMessageA(&msg, nullptr, 0, 0, win::PM_NOREMOVE)) {
      win::PostMessageA(GetApplicationHandle(), win::WM_USER, 0, 0);
      if (ApplicationIdleHook) ApplicationIdleHook(msg);
    }
  });
}

HRESULT TServerModule::ReceiveNotification(win::IUnknown*) { return win::S_OK; }

HRESULT TServerModule::CreateServerDocument(const std::u16string& kind, const std::u16string& path,
                                            IServerDocument** document) {
  return CreateServerDocumentEx(kind, path, true, document);
}

// The document is notified while the list still holds its reference. If the notification fails,
// OleCheck raises and the document stays in the list. One that is not in the list is notified, but
// nothing is erased.
HRESULT TServerModule::DestroyServerDocument(IServerDocument* document) {
  return HostCall([&] {
    if (document) OleCheck(document->NotifyDestroying());
    for (auto it = documents_.begin(); it != documents_.end(); ++it)
      if (it->get() == document) {
        documents_.erase(it);
        break;
      }
  });
}

HRESULT TServerModule::GetClient(IClient** client) {
  return HostCall([&] {
    *client = client_;
    // The module keeps no reference of its own on the client, but the caller receives a counted
    // one, to be released as usual.
    if (client_) client_->AddRef();
  });
}

HRESULT TServerModule::GetCommandLauncher(hostapi::ICommandLauncher** launcher) {
  return HostCall([&] {
    *launcher = launcher_.get();
    if (launcher_) launcher_->AddRef();
  });
}

HRESULT TServerModule::GetDocumentCount(int32_t& count) {
  count = static_cast<int32_t>(documents_.size());
  return win::S_OK;
}

// Indexes run from 0 to count - 1, and others raise. The temporary pointer takes a reference and
// Detach passes it to the caller, so the list keeps its own.
HRESULT TServerModule::GetDocument(int32_t index, IServerDocument** document) {
  return HostCall([&] {
    *document = nullptr;
    if (index < 0 || index >= static_cast<int32_t>(documents_.size()))
      throw vcl::EListError(vcl::Format("List index out of bounds (%d)", {index}));
    *document = win::ComPtr<IServerDocument>(documents_[index]).Detach();
  });
}

HRESULT TServerModule::GetModuleHandle(win::HINSTANCE& handle) {
  handle = PluginInstance();
  return win::S_OK;
}

HRESULT TServerModule::GetModuleName(std::u16string& name) {
  return HostCall([&] { name = AnsiToWide(moduleName_); });
}

HRESULT TServerModule::GetProcessControl(hostapi::IProcessControl** control) {
  // No AddRef is needed, as the process control does not count; the pointer is valid only while
  // the module lives.
  return HostCall([&] { *control = processControl_.get(); });
}

HRESULT TServerModule::GetHostObjectCount(int32_t& count) {
  count = static_cast<int32_t>(hostObjects_.size());
  return win::S_OK;
}

HRESULT TServerModule::GetHostObject(int32_t index, win::IUnknown** object) {
  return HostCall([&] {
    *object = nullptr;
    if (index < 0 || index >= static_cast<int32_t>(hostObjects_.size()))
      throw vcl::EListError(vcl::Format("List index out of bounds (%d)", {index}));
    *object = win::ComPtr<win::IUnknown>(hostObjects_[index]).Detach();
  });
}

HRESULT TServerModule::CreateDocumentOptionsView(const std::u16string& name, hostapi::IDocumentOptionsView** view) {
  return HostCall([&] {
    *view = nullptr;
    CreateDocumentOptionsForm(name);  // no form exists in this system
  });
}

// Reports success with a null object, so the caller has to test the pointer and not just the
// result.
HRESULT TServerModule::CreateOptionalObject(const win::GUID&, win::IUnknown** object) {
  if (object) *object = nullptr;
  return win::S_OK;
}

HRESULT TServerModule::CreateOptionalObjectEx(const win::GUID&, const std::u16string&, win::IUnknown** object) {
  if (object) *object = nullptr;
  return win::S_OK;
}

// Compares raw pointers, so the object has to be given by the same interface pointer it was added
// with. One added twice needs two removals.
HRESULT TServerModule::RemoveHostObject(win::IUnknown* object) {
  return HostCall([&] {
    for (auto it = hostObjects_.begin(); it != hostObjects_.end(); ++it)
      if (it->get() == object) {
        hostObjects_.erase(it);
        break;
      }
  });
}

HRESULT TServerModule::AddHostObject(win::IUnknown* object) {
  return HostCall([&] { hostObjects_.emplace_back(object); });
}

HRESULT TServerModule::CreateServerDocumentEx(const std::u16string& kind, const std::u16string& path, bool flag,
                                              IServerDocument** document) {
  return HostCall([&] {
    *document = nullptr;
    win::ComPtr<IServerDocument> doc = DoCreateDocument(kind, path, flag);
    if (doc) {
      // The list takes its own reference here, and Detach then hands the first one to the caller.
      // When no document was made, the list stays unchanged and the caller gets null.
      documents_.push_back(doc);
      *document = doc.Detach();
    }
  });
}

HRESULT TServerModule::CreateOptionsPage(const std::u16string&, hostapi::IOptionsPage** page) {
  // No options-page class is registered in this system.
  if (page) *page = nullptr;
  return win::S_OK;
}

HRESULT TServerModule::NotifyOptionsFirst() { return win::S_OK; }
HRESULT TServerModule::NotifyOptionsSecond() { return win::S_OK; }

}  // namespace rt

#include "rt_client_api.h"
#include "rt_units.h"

namespace rt {
namespace {
// At load the client holder takes the host's client, without keeping a reference.
const UnitRegistration holdersUnit(
    UnitOrder::GlobalHolders, "GlobalHolders",
    [] {
      BindClientApi();
      IClient* client = nullptr;
      GetClientInterface(&client);
      // A null client is stored as well; GetClient then gives an empty pointer.
      SetClient(client);
      if (client) client->Release();
    },
    nullptr);
}  // namespace
}  // namespace rt
