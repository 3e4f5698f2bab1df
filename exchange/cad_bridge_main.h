// The plug-in's server module "CadBridge" and its three commands.
#pragma once
#include <hostapi/interfaces.h>

#include <cstddef>
#include <string>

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

// The longest drawing path the import carries.
inline constexpr size_t kMaxDrawingPath = 255;
// A drawing path the import can carry in its parameter string: at most kMaxDrawingPath characters and
// no '|'. Otherwise an error box says why, and false.
bool CheckDrawingPath(const std::string& path);

// The factory: clears `module`, creates the server module and hands out its interface.
win::HRESULT CreateServerModule(hostapi::IClient* client, hostapi::IServerModule** module);

}  // namespace ex
