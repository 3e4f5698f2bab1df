// cadhost import DRAWING SHEET: opens (or creates) the sheet, makes it current, runs the plug-in's
// "ImportFromDwg" command on the drawing, then saves the sheet and the library beside it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cli.h"
#include "host/client.h"
#include "host/text.h"

namespace cadhost {
namespace {

namespace fs = std::filesystem;

bool SaveOpenDocument(const std::string& path, bool required) {
  host::Document* document = host::TheClient().FindDocument(host::Utf8ToWide(path));
  if (!document) {
    if (required) std::fprintf(stderr, "cadhost: %s is not open\n", path.c_str());
    return !required;
  }
  std::string reason;
  if (!document->Save(u"BINARY", &reason)) {
    std::fprintf(stderr, "cadhost: cannot save %s: %s\n", path.c_str(), reason.c_str());
    return false;
  }
  return true;
}

int Import(const Options& options, const std::vector<std::string>& args) {
  if (args.size() != 2) throw UsageError{"import takes a drawing and a sheet"};
  const std::string drawing = fs::absolute(args[0]).lexically_normal().string();
  const std::string sheet = fs::absolute(args[1]).lexically_normal().string();

  // A missing sheet is made by the schematic server as an empty one.
  const std::string library = fs::path(sheet).replace_extension(".SchLib").string();
  Options withSheet = options;
  withSheet.open.insert(withSheet.open.begin(), sheet);
  withSheet.writes = {sheet, library};
  Session session(withSheet);
  if (!session.LoadPlugin()) return kExitFailed;
  if (!session.OpenDocuments()) return kExitFailed;

  win::ComPtr<hostapi::ICommandLauncher> launcher;
  win::HRESULT hr = session.Plugin()->GetCommandLauncher(launcher.put());
  if (win::FAILED(hr) || !launcher) {
    session.ReportFailure("the plug-in's command launcher", win::FAILED(hr) ? hr : win::E_NOINTERFACE);
    return kExitFailed;
  }
  const std::string parameters = "DXFFileName=" + drawing;
  std::vector<char> buffer(std::max<size_t>(4096, parameters.size() + 1), 0);
  std::memcpy(buffer.data(), parameters.data(), parameters.size());
  hr = launcher->LaunchCommand("ImportFromDwg", buffer.data(), static_cast<int32_t>(buffer.size()),
                               host::TheClient().CurrentView());
  if (win::FAILED(hr)) {
    session.ReportFailure("ImportFromDwg", hr);
    return kExitFailed;
  }

  if (!SaveOpenDocument(sheet, true)) return kExitFailed;
  if (!SaveOpenDocument(library, false)) return kExitFailed;
  return kExitOk;
}

Registrar reg("import", "import DRAWING SHEET", Import);

}  // namespace
}  // namespace cadhost
