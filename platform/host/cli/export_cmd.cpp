// cadhost export SHEET | PROJECT: runs the plug-in's "ExportToDwg" command on the sheet, or on the
// first sheet of a project (a .PrjSch file or a folder) with the project's sheets as the scope.
// Each drawing is written beside its sheet as DWG or DXF, as the options file's ExportOptions.Format
// says, in the release it names; the number of drawings written is printed.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "cli.h"
#include "host/client.h"
#include "host/text.h"
#include "vcl/forms.h"
#include "vcl/inifiles.h"
#include "win/kernel32.h"

namespace cadhost {
namespace {

namespace fs = std::filesystem;

// The plug-in's document-scope dialog, its list of choices and the choice of a project's sheets.
constexpr const char* kScopeDialog = "ChooseDocumentScopeForm";
constexpr const char* kScopeItems = "Group_Reset";
constexpr const char* kProjectScopeAnswer = "1";
// The plug-in's export setup dialog.
constexpr const char* kSetupDialog = "DlgExportSetup";

fs::file_time_type WriteTime(const fs::path& p) {
  std::error_code ec;
  const auto t = fs::last_write_time(p, ec);
  return ec ? fs::file_time_type::min() : t;
}

bool IsProject(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec) || host::SameTextA(p.extension().string(), ".PrjSch");
}

bool IsSheet(const std::u16string& path) {
  for (auto& [name, module] : host::TheClient().ServerModules())
    if (auto* m = dynamic_cast<host::ServerModule*>(module.get()))
      if (host::SameTextW(m->KindOfPath(path), u"SCH")) return true;
  return false;
}

bool Answered(const Options& options, const char* control) {
  for (const auto& [key, value] : options.answers)
    if (host::SameTextA(key, std::string(kScopeDialog) + "." + control)) return true;
  return false;
}

bool Pressed(const Options& options) {
  const std::string prefix = std::string(kScopeDialog) + ".";
  for (const auto& key : options.presses)
    if (key.size() > prefix.size() && host::SameTextA(key.substr(0, prefix.size()), prefix)) return true;
  return false;
}

int Export(const Options& options, const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{"export takes a sheet or a project"};
  const fs::path target = fs::absolute(args[0]).lexically_normal();
  std::error_code ec;
  if (!fs::exists(target, ec)) {
    std::fprintf(stderr, "cadhost: %s does not exist\n", target.string().c_str());
    return kExitFailed;
  }
  const bool project = IsProject(target);

  Session session(options);
  if (!session.LoadPlugin()) return kExitFailed;
  if (!session.OpenDocuments()) return kExitFailed;

  // The sheets the command may write: the project's, or the one given, and every open sheet.
  host::Client& client = host::TheClient();
  std::vector<fs::path> sheets;
  if (project) {
    std::string error;
    host::Project* p = client.TheWorkspace().LoadProject(host::Utf8ToWide(target.string()), &error);
    if (!p) {
      std::fprintf(stderr, "cadhost: cannot open the project %s: %s\n", target.string().c_str(), error.c_str());
      return kExitFailed;
    }
    for (const auto& d : p->Documents())
      if (IsSheet(d->Path()) && fs::is_regular_file(host::WideToUtf8(d->Path()), ec))
        sheets.push_back(host::WideToUtf8(d->Path()));
    if (sheets.empty()) {
      std::fprintf(stderr, "cadhost: the project %s has no sheet\n", target.string().c_str());
      return kExitFailed;
    }
  } else {
    if (!fs::is_regular_file(target, ec)) {
      std::fprintf(stderr, "cadhost: %s is not a sheet\n", target.string().c_str());
      return kExitFailed;
    }
    sheets.push_back(target);
  }
  // The command is given the first sheet, current.
  std::string error;
  auto first = client.OpenDocumentFile(host::Utf8ToWide(sheets.front().string()), u"", &error);
  if (!first) {
    std::fprintf(stderr, "cadhost: cannot open %s: %s\n", sheets.front().string().c_str(), error.c_str());
    return kExitFailed;
  }
  client.Show(first.get());
  for (host::Document* d : client.OpenDocuments())
    if (host::SameTextW(d->Kind(), u"SCH")) sheets.push_back(host::WideToUtf8(d->FileName()));
  std::sort(sheets.begin(), sheets.end());
  sheets.erase(std::unique(sheets.begin(), sheets.end()), sheets.end());

  // The document scope is this sheet, or the project's sheets, unless the command line answers it.
  if (!Answered(options, kScopeItems) && project)
    vcl::dialog_answers::Set(std::string(kScopeDialog) + "." + kScopeItems, kProjectScopeAnswer);
  if (!Pressed(options)) vcl::dialog_answers::Press(std::string(kScopeDialog) + ".Button_Ok");
  // The export setup dialog keeps the options file's values and is confirmed, unless answered.
  bool setupPressed = false;
  for (const auto& key : options.presses)
    if (host::SameTextA(key.substr(0, key.find('.')), kSetupDialog)) setupPressed = true;
  if (!setupPressed) vcl::dialog_answers::Press(std::string(kSetupDialog) + ".butOK");

  // The format the options file holds, as the plug-in reads it (0 DWG, the default, or 1 DXF); the
  // release is the plug-in's to check and the engine's to refuse.
  bool dwg = true;
  {
    const std::string ini = (fs::path(session.PluginSettingsFolder()) / "CadBridgeK4LX.ini").string();
    vcl::TIniFile file(win::ResolvePathCase(ini));
    dwg = static_cast<uint8_t>(file.ReadInteger("ExportOptions", "Format", 0)) == 0;
  }
  const char* extension = dwg ? ".dwg" : ".dxf";
  std::string parameters =
      "FileName=" + host::WideToUtf8(first->FileName()) + (dwg ? "|Format=DWG" : "|Format=DXF");
  std::map<fs::path, fs::file_time_type> before;
  for (const auto& s : sheets) before[s] = WriteTime(fs::path(s).replace_extension(extension));

  win::ComPtr<hostapi::ICommandLauncher> launcher;
  win::HRESULT hr = session.Plugin()->GetCommandLauncher(launcher.put());
  if (win::FAILED(hr) || !launcher) {
    session.ReportFailure("the plug-in's command launcher", win::FAILED(hr) ? hr : win::E_NOINTERFACE);
    return kExitFailed;
  }
  session.HoldStatusTexts(true);
  std::vector<char> buffer(std::max<size_t>(4096, parameters.size() + 1), 0);
  std::memcpy(buffer.data(), parameters.data(), parameters.size());
  hr = launcher->LaunchCommand("ExportToDwg", buffer.data(), static_cast<int32_t>(buffer.size()), client.CurrentView());
  if (win::FAILED(hr)) {
    session.ReportFailure("ExportToDwg", hr);
    return kExitFailed;
  }
  int written = 0;
  for (const auto& [sheet, time] : before) {
    const auto after = WriteTime(fs::path(sheet).replace_extension(extension));
    if (after != fs::file_time_type::min() && after != time) ++written;
  }
  if (written == 0) {
    std::fprintf(stderr, "cadhost: no drawing was written\n");
    return kExitFailed;
  }
  // the plug-in's line on each file written and its entities, then the count
  for (const std::string& text : session.HeldStatusTexts()) std::printf("%s\n", text.c_str());
  std::printf("%d drawing%s written\n", written, written == 1 ? "" : "s");
  return kExitOk;
}

Registrar reg("export", "export SHEET|PROJECT", Export);

}  // namespace
}  // namespace cadhost
