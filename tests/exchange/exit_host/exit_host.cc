// A host that loads the plug-in and ends, either freeing it first ("free") or simply returning
// from main with the library still loaded ("exit"): exit_host SETTINGS PLUGIN free|exit
#include <cstdio>
#include <string>

#include "host/client.h"
#include "win/shell32.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  win::settings::SetSpecialFolder(win::CSIDL_APPDATA, argv[1]);
  host::TheClient().CreateMainWindow();
  win::ComPtr<hostapi::IServerModule> module;
  std::string error;
  if (win::FAILED(host::TheClient().LoadPlugin(argv[2], &module, &error))) {
    std::fprintf(stderr, "exit_host: %s\n", error.c_str());
    return 1;
  }
  module = nullptr;
  if (std::string(argv[3]) == "free") host::TheClient().UnloadPlugins();
  return 0;
}
