// The plug-in's one export, and the start-up and shut-down of its units.
#include <hostapi/server_factory.h>

#include "cad_bridge_main.h"
#include "rt_units.h"

extern "C" __attribute__((visibility("default"))) win::HRESULT ServerFactory(hostapi::IClient* client,
                                                                          hostapi::IServerModule** module) {
  return ex::CreateServerModule(client, module);
}

namespace {
__attribute__((constructor)) void LibraryLoad() { rt::InitializeUnits(); }
__attribute__((destructor)) void LibraryUnload() { rt::FinalizeUnits(); }
}  // namespace
