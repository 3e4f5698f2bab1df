// cadhost run NAME [PARAMETERS]: launches a plug-in command through the module's launcher.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "cli.h"
#include "host/client.h"

namespace cadhost {
namespace {

int Run(const Options& options, const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) throw UsageError{"run takes a command name and an optional parameter string"};
  Options withWrites = options;
  withWrites.writes = options.open;  // a command may save any document it was given
  Session session(withWrites);
  if (!session.LoadPlugin()) return kExitFailed;
  if (!session.OpenDocuments()) return kExitFailed;

  win::ComPtr<hostapi::ICommandLauncher> launcher;
  win::HRESULT hr = session.Plugin()->GetCommandLauncher(launcher.put());
  if (win::FAILED(hr) || !launcher) {
    session.ReportFailure("the plug-in's command launcher", win::FAILED(hr) ? hr : win::E_NOINTERFACE);
    return kExitFailed;
  }
  // The host hands commands a buffer of its own, as large as the plug-in's.
  const std::string& params = args.size() > 1 ? args[1] : std::string();
  std::vector<char> buffer(std::max<size_t>(4096, params.size() + 1), 0);
  std::memcpy(buffer.data(), params.data(), params.size());
  hr = launcher->LaunchCommand(args[0].c_str(), buffer.data(), static_cast<int32_t>(buffer.size()),
                               host::TheClient().CurrentView());
  if (win::FAILED(hr)) {
    session.ReportFailure(args[0], hr);
    return kExitFailed;
  }
  return kExitOk;
}

Registrar reg("run", "run NAME [PARAMETERS]", Run);

}  // namespace
}  // namespace cadhost
