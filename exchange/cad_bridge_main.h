// The plug-in's server module "CadBridge" and its three commands.
#pragma once
#include <hostapi/interfaces.h>

#include "rt_server_implementation.h"

namespace ex {

class TCadBridgeServerModule : public rt::TServerModule {
 public:
  explicit TCadBridgeServerModule(hostapi::IClient* client);

 protected:
  win::ComPtr<hostapi::IServerDocument> NewDocumentInstance(const std::u16string& kind,
                                                            const std::u16string& path) override;
};

void RunExportToDwg(hostapi::IServerDocumentView* view, const char* parameters);
void RunImportFromDwg(hostapi::IServerDocumentView* view, const char* parameters);
void RunSetup(hostapi::IServerDocumentView* view, const char* parameters);

// The factory: clears `module`, creates the server module and hands out its interface.
win::HRESULT CreateServerModule(hostapi::IClient* client, hostapi::IServerModule** module);

}  // namespace ex
