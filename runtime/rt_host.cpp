/*
 * Reaches two host services through the client object: the schematic server and the status bar.
 * Both functions do nothing without a client, while a failing host call becomes an exception
 * through OleCheck.
 */
#include "rt_host.h"

#include "rt_progress.h"
#include "rt_server_implementation.h"

namespace rt {

win::ComPtr<hostapi::ISch_ServerInterface> GetSchServer() {
  win::ComPtr<IClient> client = GetClient();
  if (!client) return {};
  win::ComPtr<IServerModule> module;
  OleCheck(client->GetServerModuleByName(u"SCH", module.put()));
  return module.As<hostapi::ISch_ServerInterface>();
}

void SendStatusBarCommand(int32_t code, const std::u16string& text) {
  win::ComPtr<IClient> client = GetClient();
  if (!client) return;
  win::ComPtr<hostapi::IGUIManager> gui;
  OleCheck(client->GetGUIManager(gui.put()));
  if (gui) OleCheck(gui->SetStatusBarState(code, text));
}

}  // namespace rt
