// The import and export commands.
#include "cad_bridge_main.h"

#include <memory>
#include <string>
#include <vector>

#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <vcl/sysutils.h>

#include "cad_options.h"
#include "dlg_export_setup.h"
#include "dlg_import_setup.h"
#include "dwg_export.h"
#include "dwg_import.h"
#include "rt_choose_document.h"
#include "rt_choose_document_scope.h"
#include "rt_host.h"
#include "rt_param.h"
#include "rt_server_implementation.h"
#include "rt_settings.h"
#include "rt_strings.h"

namespace ex {

namespace {

// Documents exported during the current export command.
int32_t g_exportCounter = 0;

// The document loops take a function of one argument, so the count lives in g_exportCounter; a
// document that fails to export is not counted.
void ExportAndCount(hostapi::IServerDocument* document) {
  if (ExportOneDocument(document)) ++g_exportCounter;
}

// The documents to export: the parameter "Scope" when it names them ("Document" or 1, "Project"
// or 2, "Open" or 3), else the user's choice.
uint8_t ExportScope(const char* parameters) {
  std::string scope;
  if (rt::GetParameterValueShort(parameters, "Scope", scope)) {
    // Blanks and letter case do not matter: " project " gives 2. Any other text falls through to
    // the user's choice.
    scope = vcl::Trim(scope);
    if (scope == "1" || vcl::SameText(scope, "Document")) return 1;
    if (scope == "2" || vcl::SameText(scope, "Project")) return 2;
    if (scope == "3" || vcl::SameText(scope, "Open")) return 3;
  }
  return rt::ChooseDocumentScope("Export Documents");
}

}  // namespace

// A path of exactly 255 characters passes, one of 256 is refused. The length is tested first, so a
// path with both faults is reported only as too long.
bool CheckDrawingPath(const std::string& path) {
  std::string wrong;
  if (path.size() > kMaxDrawingPath)
    wrong = vcl::Format("The path of the drawing is longer than %d characters; it cannot be imported: '%s'.",
                        int(kMaxDrawingPath), rt::PathToAnsi(path));
  else if (path.find('|') != std::string::npos)
    wrong = vcl::Format("The path of the drawing contains '|', which a command parameter cannot carry: '%s'.",
                        rt::PathToAnsi(path));
  if (wrong.empty()) return true;
  rt::ShowErrorDialog(wrong);
  return false;
}

// Exports under a temporary document name. Without the parameter "FileName", or when no document
// is found for it, the command ends silently.
void RunExportToDwg(hostapi::IServerDocumentView*, const char* parameters) {
  g_exportCounter = 0;
  std::string fileName;
  if (!rt::GetParameterValueShort(parameters, "FileName", fileName)) return;
  win::ComPtr<hostapi::IClient> client = rt::GetClient();
  if (!client) return;
  win::ComPtr<hostapi::IServerDocument> document;
  rt::OleCheck(client->GetDocumentByPath(rt::PathToWide(fileName), document.put()));
  if (!document) return;
  std::string format;
  // the preselection is kept only when the user confirms the setup dialog
  const uint8_t savedFormat = Options().Format;
  // Only "DWG", in any letter case, selects 0; another text or a missing parameter selects 1.
  Options().Format = rt::GetParameterValueShort(parameters, "Format", format) && vcl::SameText(format, "DWG") ? 0 : 1;
  std::u16string path, unused;
  rt::OleCheck(document->GetFileName(path));
  // While the command runs, a document named "Main.sch" is called "Main.SCHDOC".
  rt::OleCheck(document->SetFileName(rt::PathToWide(vcl::ChangeFileExt(rt::WideToPath(path), ".SCHDOC")), unused));
  // Puts the old name back on every way out from here, the cancelled dialog and exceptions
  // included. It keeps a bare pointer and a reference, so it must be declared after the document
  // and path it uses.
  struct RestoreName {
    hostapi::IServerDocument* document;
    const std::u16string& path;
    ~RestoreName() {
      std::u16string ignored;
      document->SetFileName(path, ignored);
    }
  } restore{document.get(), path};
  if (!RunExportSetupDialog(Options())) {
    Options().Format = savedFormat;
    return;
  }
  switch (ExportScope(parameters)) {
    case 1: ExportAndCount(document.get()); break;
    case 2: rt::ForEachProjectDocumentOfKind("SCH", document.get(), ExportAndCount, true); break;
    case 3: rt::ForEachOpenDocumentOfKind("SCH", ExportAndCount); break;
    default: break;  // cancelled
  }
  if (g_exportCounter > 0)
    rt::ShowInformationDialog("Exported " + std::to_string(g_exportCounter) + " Schematic Document(s)");
}

// Imports into the current schematic document and does nothing without one. The drawing comes from
// the parameter "DXFFileName" or else from a file dialog; the setup dialog follows in both cases.
void RunImportFromDwg(hostapi::IServerDocumentView*, const char* parameters) {
  win::ComPtr<hostapi::ISch_ServerInterface> server = rt::GetSchServer();
  if (!server) return;
  win::ComPtr<hostapi::ISch_Document> document;
  rt::OleCheck(server->GetCurrentDocument(document.put()));
  if (!document) return;
  std::string drawing;
  if (!rt::GetParameterValue(parameters, "DXFFileName", drawing)) {
    std::u16string path;
    rt::OleCheck(document->GetFileName(path));
    std::unique_ptr<vcl::TOpenDialog> dialog(new vcl::TOpenDialog(nullptr));
    dialog->Title = "Import AutoCAD File";
    dialog->Filter = "AutoCAD files (*.DXF, *.DWG)|*.DXF;*.DWG";
    // Proposes the document's own name: "Main.SCHDOC" gives "Main.dwg".
    dialog->FileName = vcl::ChangeFileExt(vcl::ExtractFileName(rt::WideToPath(path)), ".dwg");
    if (!dialog->Execute()) return;
    drawing = dialog->FileName;
  }
  // Checked before the setup dialog, so the user does not choose options for a path that cannot be
  // passed on.
  if (!CheckDrawingPath(drawing)) return;
  if (!RunImportSetupDialog(Options(), drawing)) return;
  // Handles the messages still queued, such as repaints after the dialog closes, before the import
  // starts.
  vcl::Application->ProcessMessages();
  // The zeros make it an empty parameter string to begin with; a path of at most 255 characters
  // and its key fit well within 1024.
  std::vector<char> buffer(1024, '\0');
  rt::SetParameterValue(buffer.data(), buffer.size(), "FileName", drawing);
  if (!ImportFromDwgFile(buffer.data()))
    throw vcl::EAbort(vcl::Format("The drawing '%s' has not been imported.", rt::PathToAnsi(drawing)));
}

}  // namespace ex
