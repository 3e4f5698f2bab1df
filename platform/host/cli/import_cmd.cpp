// cadhost import DRAWING SHEET: opens (or creates) the sheet, makes it current, runs the plug-in's
// "ImportFromDwg" command on the drawing, then saves the sheet and the library beside it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cli.h"
#include "host/client.h"
#include "host/sch_module.h"
#include "host/text.h"
#include "vcl/forms.h"

namespace cadhost {
namespace {

namespace fs = std::filesystem;

// The plug-in's import setup dialog.
constexpr const char* kImportDialog = "DlgImportSetup";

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

// Objects on the open sheet at `path` (0 when it is not open).
size_t ObjectsOn(const std::string& path) {
  auto* sch = dynamic_cast<host::SchDocument*>(host::TheClient().FindDocument(host::Utf8ToWide(path)));
  return sch ? sch->Sch().children.size() : 0;
}

int Import(const Options& options, const std::vector<std::string>& args) {
  if (args.size() != 2) throw UsageError{"import takes a drawing and a sheet"};
  const std::string drawing = fs::absolute(args[0]).lexically_normal().string();
  const std::string sheet = fs::absolute(args[1]).lexically_normal().string();
  // the command's parameter string separates its entries with '|'
  if (drawing.find('|') != std::string::npos) {
    std::fprintf(stderr, "cadhost: the drawing's path %s contains '|', which a command parameter cannot carry\n",
                 drawing.c_str());
    return kExitFailed;
  }

  // A missing sheet is made by the schematic server as an empty one.
  const std::string library = fs::path(sheet).replace_extension(".SchLib").string();
  Options withSheet = options;
  withSheet.open.insert(withSheet.open.begin(), sheet);
  withSheet.writes = {sheet, library};
  Session session(withSheet);
  if (!session.LoadPlugin()) return kExitFailed;
  if (!session.OpenDocuments()) return kExitFailed;
  const size_t objectsBefore = ObjectsOn(sheet);
  session.HoldStatusTexts(true);

  win::ComPtr<hostapi::ICommandLauncher> launcher;
  win::HRESULT hr = session.Plugin()->GetCommandLauncher(launcher.put());
  if (win::FAILED(hr) || !launcher) {
    session.ReportFailure("the plug-in's command launcher", win::FAILED(hr) ? hr : win::E_NOINTERFACE);
    return kExitFailed;
  }
  // The import setup dialog keeps the options file's values and is confirmed, unless the command
  // line answers it.
  bool pressed = false;
  for (const auto& key : options.presses)
    if (host::SameTextA(key.substr(0, key.find('.')), kImportDialog)) pressed = true;
  if (!pressed) vcl::dialog_answers::Press(std::string(kImportDialog) + ".Button3");
  const std::string parameters = "DXFFileName=" + drawing;
  std::vector<char> buffer(std::max<size_t>(4096, parameters.size() + 1), 0);
  std::memcpy(buffer.data(), parameters.data(), parameters.size());
  hr = launcher->LaunchCommand("ImportFromDwg", buffer.data(), static_cast<int32_t>(buffer.size()),
                               host::TheClient().CurrentView());
  if (win::FAILED(hr)) {
    // a save the plug-in asked for and the host could not do: the system's reason
    for (const std::string& path : {sheet, library})
      if (host::Document* d = host::TheClient().FindDocument(host::Utf8ToWide(path)); d && !d->LastSaveError().empty())
        std::fprintf(stderr, "cadhost: %s\n", d->LastSaveError().c_str());
    session.ReportFailure("ImportFromDwg", hr);
    return kExitFailed;
  }
  // the plug-in's summary of what it placed and left out
  const std::string summary = session.LastStatusText();
  if (!summary.empty()) std::printf("%s\n", summary.c_str());
  std::fflush(stdout);

  // A sheet that received nothing stays as it was (and a missing one is not made).
  host::Document* made = host::TheClient().FindDocument(host::Utf8ToWide(library));
  const bool libraryMade = made && made->SaveCount() > 0;
  if (ObjectsOn(sheet) == objectsBefore) {
    if (libraryMade) return SaveOpenDocument(library, false) ? kExitOk : kExitFailed;
    std::fprintf(stderr, "cadhost: nothing was placed on %s; it is left as it was\n", sheet.c_str());
    return kExitFailed;
  }
  if (!SaveOpenDocument(sheet, true)) return kExitFailed;
  if (!SaveOpenDocument(library, false)) return kExitFailed;
  return kExitOk;
}

Registrar reg("import", "import DRAWING SHEET", Import);

}  // namespace
}  // namespace cadhost
