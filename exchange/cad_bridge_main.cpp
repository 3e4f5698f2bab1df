/*
 * Registers the three commands of the plug-in with its server module and provides the factory
 * through which the host obtains that module.
 */
#include "cad_bridge_main.h"

#include "rt_exception_routing.h"

namespace ex {

TCadBridgeServerModule::TCadBridgeServerModule(hostapi::IClient* client) : TServerModule(client, "CadBridge") {
  CommandLauncher()->RegisterCommand("ExportToDwg", RunExportToDwg);
  CommandLauncher()->RegisterCommand("ImportFromDwg", RunImportFromDwg);
  CommandLauncher()->RegisterCommand("Setup", RunSetup);
}

win::ComPtr<hostapi::IServerDocument> TCadBridgeServerModule::NewDocumentInstance(const std::u16string&,
                                                                                  const std::u16string&) {
  return {};
}

void RunSetup(hostapi::IServerDocumentView*, const char*) {}

win::HRESULT CreateServerModule(hostapi::IClient* client, hostapi::IServerModule** module) {
  if (module) *module = nullptr;
  return rt::HostCall([&] {
    auto* m = new TCadBridgeServerModule(client);
    hostapi::IServerModule* intf = m;
    // This reference belongs to the caller. Without a place to store the interface nobody takes it
    // over, so it is released again below.
    intf->AddRef();
    if (module)
      *module = intf;
    else
      intf->Release();
  });
}

}  // namespace ex
