// The import and export commands.
#include "cad_bridge_main.h"

namespace ex {

void RunExportToDwg(hostapi::IServerDocumentView*, const char*) {}

void RunImportFromDwg(hostapi::IServerDocumentView*, const char*) {}

}  // namespace ex
