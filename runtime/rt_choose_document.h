// Listing and visiting the host's documents of one kind: the open ones through the server
// modules, a project's ones through the workspace (opening those that are not open yet).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include <hostapi/interfaces.h>
#include <vcl/classes.h>

namespace rt {

// Full paths of the matching documents; none (null) when nothing matches. Kinds ("SCH") compare
// without letter case; an empty kind matches every document.
using TDocumentList = std::unique_ptr<vcl::TStringList>;
using TDocumentProcedure = std::function<void(hostapi::IServerDocument* document)>;

TDocumentList ListOpenDocumentsOfKind(const std::string& kind);
TDocumentList ListProjectDocumentsOfKind(const std::string& kind, hostapi::IWorkspaceProject* project);
TDocumentList ListProjectDocumentsOfKindForPath(const std::string& kind, const std::string& path);

// Each walk lists first and visits afterwards, so documents the procedure opens or closes do not
// disturb it. A host failure or an exception of the procedure ends the walk and passes on.
void ForEachOpenDocumentOfKind(const std::string& kind, const TDocumentProcedure& procedure);
// The documents of the kind in the project of `document`; closed ones are opened (and shown when
// showOpened is true, the given document being shown again at the end).
void ForEachProjectDocumentOfKind(const std::string& kind, hostapi::IServerDocument* document,
                                  const TDocumentProcedure& procedure, bool showOpened);

}  // namespace rt
