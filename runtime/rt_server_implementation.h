// The server module the host receives, its command launcher and process control, and the two
// global holders of the host's client and of the plug-in's module.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <hostapi/interfaces.h>
#include <win/com.h>

namespace rt {

using hostapi::IClient;
using hostapi::IServerDocument;
using hostapi::IServerDocumentView;
using hostapi::IServerModule;
using win::HRESULT;

// Global holders: plain pointers without a reference; the host keeps both objects alive.
void SetClient(IClient* client);
void SetServerModule(IServerModule* module);
win::ComPtr<IClient> GetClient();
win::ComPtr<IServerModule> GetServerModule();

// Procedures without arguments run after the module is created and before it is destroyed.
extern std::function<void()> ModuleCreationHook;
extern std::function<void()> ModuleDestructionHook;

// The class library's application window and idle processing, as the module uses them.
void SetApplicationHandle(win::HWND handle);
win::HWND GetApplicationHandle();
extern std::function<void(win::MSG&)> ApplicationIdleHook;

// This library's own instance handle.
win::HINSTANCE PluginInstance();

// An interfaced object whose reference counting changes nothing; its owner decides its life.
template <class... Interfaces>
class TInterfacedObjectNoRef : public Interfaces... {
 public:
  win::ULONG AddRef() override { return 0; }
  win::ULONG Release() override { return 0; }
  virtual ~TInterfacedObjectNoRef() = default;
};

using TRunProcedure = std::function<void(IServerDocumentView* view, const char* parameters)>;
using TStateProcedure = std::function<void(IServerDocumentView* view, const char* parameters, int32_t& first,
                                           int32_t& second, int32_t& third, bool& fourth, bool& fifth)>;

struct TCommandHandler {
  TRunProcedure Run;
  TStateProcedure State;
};

class TCommandLauncher : public TInterfacedObjectNoRef<hostapi::ICommandLauncher> {
 public:
  explicit TCommandLauncher(std::string moduleName) : moduleName_(std::move(moduleName)) {}

  // A name already registered (without letter case) keeps its first handler.
  void RegisterCommand(const std::string& name, TRunProcedure run, TStateProcedure state = {});
  TRunProcedure FindRunProcedure(const std::string& name) const;
  size_t CommandCount() const { return commands_.size(); }

  HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  HRESULT LaunchCommand(const char* command, char* parameters, int32_t size, IServerDocumentView* context) override;
  HRESULT GetCommandState(const char* command, const char* parameters, IServerDocumentView* context,
                          int32_t& first, int32_t& second, int32_t& third, bool& fourth, bool& fifth) override;

 private:
  struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  std::string moduleName_;
  std::map<std::string, std::unique_ptr<TCommandHandler>, CaseLess> commands_;
};

class TProcessControl : public TInterfacedObjectNoRef<hostapi::IProcessControl> {
 public:
  HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  HRESULT GetProcessDepth(int32_t& depth) override;
  HRESULT LeaveProcess(win::IUnknown* sender, int32_t value) override;
  HRESULT EnterProcess(win::IUnknown* sender, int32_t value) override;
  HRESULT SetProcessDepth(int32_t depth) override;

 private:
  int32_t depth_ = 0;
};

class TServerModule : public hostapi::IServerModule, public hostapi::IServerModuleOptions {
 public:
  TServerModule(IClient* client, const std::string& moduleName);
  virtual ~TServerModule();
  TServerModule(const TServerModule&) = delete;
  TServerModule& operator=(const TServerModule&) = delete;

  TCommandLauncher* CommandLauncher() const { return launcher_.get(); }
  const std::string& ModuleName() const { return moduleName_; }

  // IUnknown
  HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override;
  win::ULONG Release() override;

  // IServerModule
  HRESULT Idle() override;
  HRESULT ReceiveNotification(win::IUnknown* notification) override;
  HRESULT CreateServerDocument(const std::u16string& kind, const std::u16string& path,
                               IServerDocument** document) override;
  HRESULT DestroyServerDocument(IServerDocument* document) override;
  HRESULT GetClient(IClient** client) override;
  HRESULT GetCommandLauncher(hostapi::ICommandLauncher** launcher) override;
  HRESULT GetDocumentCount(int32_t& count) override;
  HRESULT GetDocument(int32_t index, IServerDocument** document) override;
  HRESULT GetModuleHandle(win::HINSTANCE& handle) override;
  HRESULT GetModuleName(std::u16string& name) override;
  HRESULT GetProcessControl(hostapi::IProcessControl** control) override;
  HRESULT GetHostObjectCount(int32_t& count) override;
  HRESULT GetHostObject(int32_t index, win::IUnknown** object) override;
  HRESULT CreateDocumentOptionsView(const std::u16string& name, hostapi::IDocumentOptionsView** view) override;
  HRESULT CreateOptionalObject(const win::GUID& kind, win::IUnknown** object) override;
  HRESULT CreateOptionalObjectEx(const win::GUID& kind, const std::u16string& name,
                                 win::IUnknown** object) override;
  HRESULT RemoveHostObject(win::IUnknown* object) override;
  HRESULT AddHostObject(win::IUnknown* object) override;
  HRESULT CreateServerDocumentEx(const std::u16string& kind, const std::u16string& path, bool flag,
                                 IServerDocument** document) override;

  // IServerModuleOptions
  HRESULT CreateOptionsPage(const std::u16string& name, hostapi::IOptionsPage** page) override;
  HRESULT NotifyOptionsFirst() override;
  HRESULT NotifyOptionsSecond() override;

 protected:
  // Extension points, in the base class's slot order.
  virtual win::ComPtr<IServerDocument> NewDocumentInstance(const std::u16string& kind, const std::u16string& path) = 0;
  virtual win::ComPtr<IServerDocument> DoCreateDocument(const std::u16string& kind, const std::u16string& path,
                                                        bool flag);
  virtual void InitializeModule() {}
  virtual std::unique_ptr<TCommandLauncher> CreateCommandLauncher();
  virtual void AfterInitializeModule() {}
  // Returns no form in the base class; no options page class is registered.
  virtual bool CreateDocumentOptionsForm(const std::u16string& name) { (void)name; return false; }

 private:
  IClient* client_ = nullptr;  // held without a reference
  std::vector<win::ComPtr<IServerDocument>> documents_;
  std::string moduleName_;
  std::vector<win::ComPtr<win::IUnknown>> hostObjects_;
  std::unique_ptr<TCommandLauncher> launcher_;
  std::unique_ptr<TProcessControl> processControl_;
  std::atomic<win::ULONG> refCount_{0};
};

}  // namespace rt
