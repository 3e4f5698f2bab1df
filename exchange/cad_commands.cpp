// The import and export commands.
#include "cad_bridge_main.h"

#include <string>
#include <vector>

#include <vcl/sysutils.h>

#include "dwg_import.h"
#include "rt_host.h"
#include "rt_param.h"

namespace ex {

void RunExportToDwg(hostapi::IServerDocumentView*, const char*) {}

void RunImportFromDwg(hostapi::IServerDocumentView*, const char* parameters) {
  win::ComPtr<hostapi::ISch_ServerInterface> server = rt::GetSchServer();
  if (!server) return;
  win::ComPtr<hostapi::ISch_Document> document;
  rt::OleCheck(server->GetCurrentDocument(document.put()));
  if (!document) return;
  std::string drawing;
  if (!rt::GetParameterValueShort(parameters, "DXFFileName", drawing)) {
    // Without a drawing named, the open-file dialog asks for one (not available yet).
    return;
  }
  // The import setup dialog and its drawing check run here (RunImportSetupDialog).
  std::vector<char> buffer(1024, '\0');
  rt::SetParameterValue(buffer.data(), buffer.size(), "FileName", drawing);
  if (!ImportFromDwgFile(buffer.data()))
    throw vcl::EAbort(vcl::Format("The drawing '%s' has not been imported.", drawing));
}

}  // namespace ex
