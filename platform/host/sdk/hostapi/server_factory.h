// The one entry a plug-in exports: the host calls it with its client and receives the module.
#pragma once
#include "hostapi/interfaces.h"

namespace hostapi {

// extern "C" HRESULT ServerFactory(IClient* client, IServerModule** module);
using ServerFactory_t = win::HRESULT (*)(IClient* client, IServerModule** module);
inline constexpr const char* kServerFactoryName = "ServerFactory";

// The export of the workspace module "DovivizavUdiruzo.DLL".
using GetWorkspace_t = win::HRESULT (*)(IWorkspace** workspace);
inline constexpr const char* kWorkspaceModuleName = "DovivizavUdiruzo.DLL";
inline constexpr const char* kGetWorkspaceName = "GetWorkspace";

}  // namespace hostapi
