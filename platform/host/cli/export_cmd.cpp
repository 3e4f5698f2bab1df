// cadhost export SHEET: opens the sheet and runs the plug-in's "ExportToDwg" command on it; the
// drawing is written beside the sheet as DXF (the engine writes no DWG yet).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cli.h"
#include "host/client.h"
#include "vcl/inifiles.h"
#include "win/kernel32.h"

namespace cadhost {
namespace {

namespace fs = std::filesystem;

fs::file_time_type WriteTime(const fs::path& p) {
  std::error_code ec;
  const auto t = fs::last_write_time(p, ec);
  return ec ? fs::file_time_type::min() : t;
}

int Export(const Options& options, const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{"export takes a sheet"};
  const std::string sheet = fs::absolute(args[0]).lexically_normal().string();
  std::error_code ec;
  if (!fs::is_regular_file(sheet, ec)) {
    std::fprintf(stderr, "cadhost: %s does not exist\n", sheet.c_str());
    return kExitFailed;
  }

  // The engine writes no DWG yet: the drawing is always DXF.
  const fs::path drawing = fs::path(sheet).replace_extension(".dxf");
  Options withSheet = options;
  withSheet.open.insert(withSheet.open.begin(), sheet);
  withSheet.writes = {sheet, drawing.string()};
  Session session(withSheet);
  if (!session.LoadPlugin()) return kExitFailed;
  if (!session.OpenDocuments()) return kExitFailed;

  // The format the options file holds (0 DWG, 1 DXF); without one the command's own default.
  std::string parameters = "FileName=" + sheet;
  const std::string ini = (fs::path(session.PluginSettingsFolder()) / "CadBridgeK4LX.ini").string();
  {
    vcl::TIniFile file(win::ResolvePathCase(ini));
    const std::string format = file.ReadString("ExportOptions", "Format", "");
    // The engine writes no DWG yet: a DWG choice (the options' default) is written as DXF.
    if (format == "0" && !options.quiet)
      std::fprintf(stderr, "cadhost: DWG files are not written yet; writing DXF\n");
    parameters += "|Format=DXF";
  }
  const auto before = WriteTime(drawing);

  win::ComPtr<hostapi::ICommandLauncher> launcher;
  win::HRESULT hr = session.Plugin()->GetCommandLauncher(launcher.put());
  if (win::FAILED(hr) || !launcher) {
    session.ReportFailure("the plug-in's command launcher", win::FAILED(hr) ? hr : win::E_NOINTERFACE);
    return kExitFailed;
  }
  session.HoldStatusTexts(true);
  std::vector<char> buffer(std::max<size_t>(4096, parameters.size() + 1), 0);
  std::memcpy(buffer.data(), parameters.data(), parameters.size());
  hr = launcher->LaunchCommand("ExportToDwg", buffer.data(), static_cast<int32_t>(buffer.size()),
                               host::TheClient().CurrentView());
  if (win::FAILED(hr)) {
    session.ReportFailure("ExportToDwg", hr);
    return kExitFailed;
  }
  const auto after = WriteTime(drawing);
  if (after == fs::file_time_type::min() || after == before) {
    std::fprintf(stderr, "cadhost: %s was not written\n", drawing.string().c_str());
    return kExitFailed;
  }
  // the plug-in's line on the file written and its entities
  const std::string summary = session.LastStatusText();
  if (!summary.empty()) std::printf("%s\n", summary.c_str());
  return kExitOk;
}

Registrar reg("export", "export SHEET", Export);

}  // namespace
}  // namespace cadhost
