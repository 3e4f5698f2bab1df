/*
 * Finds the host's documents of a kind as lists of paths, then turns each path back into a
 * document through the client to visit it. Open documents are found through the loaded server
 * modules, those of a project through its logical documents, and both routes share KindMatches and
 * Append. Only the paths pass from listing to visiting, so no document is held in between. Failed
 * host calls raise through OleCheck.
 */
#include "rt_choose_document.h"

#include <vcl/comobj.h>
#include <vcl/sysutils.h>

#include "rt_address.h"
#include "rt_server_implementation.h"
#include "rt_strings.h"

namespace rt {

using hostapi::IServerDocument;
using vcl::OleCheck;
using win::ComPtr;

namespace {

// Kind texts travel as short strings.
bool KindMatches(const std::string& wanted, const std::u16string& kind) {
  return wanted.empty() || vcl::SameText(ShortStr(wanted), ShortStr(WideToAnsi(kind)));
}

// Creating the list on the first match is what makes null mean no match, and the walks test for
// exactly that. Repeated paths are not filtered out here.
void Append(TDocumentList& list, const std::u16string& path) {
  if (!list) list = std::make_unique<vcl::TStringList>();
  list->Add(WideToPath(path));
}

// For the walks, which cannot go on without a client. They call it after the null check on the
// list, so with nothing to visit a missing client does not raise.
ComPtr<hostapi::IClient> Client() {
  ComPtr<hostapi::IClient> client = GetClient();
  if (!client) throw vcl::EInvalidOperation("No host client");
  return client;
}

}  // namespace

TDocumentList ListOpenDocumentsOfKind(const std::string& kind) {
  TDocumentList list;
  ForEachLoadedDocument([&](IServerDocument* document) {
    std::u16string documentKind, fileName;
    OleCheck(document->GetKind(documentKind));
    if (KindMatches(kind, documentKind)) {
      OleCheck(document->GetFileName(fileName));
      Append(list, fileName);
    }
    return true;
  });
  return list;
}

TDocumentList ListProjectDocumentsOfKind(const std::string& kind, hostapi::IWorkspaceProject* project) {
  TDocumentList list;
  if (!project) return list;
  ComPtr<hostapi::IClient> client = GetClient();
  if (!client) return list;
  int32_t count = 0;
  OleCheck(project->GetLogicalDocumentCount(count));
  for (int32_t i = 0; i < count; ++i) {
    ComPtr<hostapi::IWorkspaceDocument> document;
    OleCheck(project->GetLogicalDocument(i, document.put()));
    if (!document) continue;
    std::u16string path, documentKind;
    OleCheck(document->GetFullPath(path));
    // The kind comes from the client by path, since a project's document need not be open and may
    // have no IServerDocument to ask.
    OleCheck(client->GetDocumentKind(path, documentKind));
    if (KindMatches(kind, documentKind)) Append(list, path);
  }
  return list;
}

TDocumentList ListProjectDocumentsOfKindForPath(const std::string& kind, const std::string& path) {
  ComPtr<hostapi::IWorkspace> workspace;
  OleCheck(GetWorkspaceFromHost(workspace));
  if (!workspace) return nullptr;
  const std::u16string widePath = PathToWide(path);
  ComPtr<hostapi::IWorkspaceProject> project;
  ComPtr<hostapi::IWorkspaceDocument> document;
  // A path the workspace knows as a document leads to that document's project; otherwise the path
  // is tried as that of a project. If no project comes back, the listing answers null.
  OleCheck(workspace->GetWorkspaceDocument(widePath, document.put()));
  if (document)
    OleCheck(document->GetProject(project.put()));
  else
    OleCheck(workspace->GetProjectByPath(widePath, project.put()));
  return ListProjectDocumentsOfKind(kind, project.get());
}

void ForEachOpenDocumentOfKind(const std::string& kind, const TDocumentProcedure& procedure) {
  TDocumentList list = ListOpenDocumentsOfKind(kind);
  if (!list) return;
  ComPtr<hostapi::IClient> client = Client();
  for (int i = 0; i < list->Count(); ++i) {
    ComPtr<IServerDocument> document;
    OleCheck(client->GetDocumentByPath(PathToWide(list->Strings(i)), document.put()));
    if (document) procedure(document.get());
  }
}

void ForEachProjectDocumentOfKind(const std::string& kind, IServerDocument* document,
                                  const TDocumentProcedure& procedure, bool showOpened) {
  if (!document) return;
  std::u16string fileName;
  OleCheck(document->GetFileName(fileName));
  TDocumentList list = ListProjectDocumentsOfKindForPath(kind, WideToPath(fileName));
  if (!list) return;
  ComPtr<hostapi::IClient> client = Client();
  for (int i = 0; i < list->Count(); ++i) {
    const std::u16string path = PathToWide(list->Strings(i));
    ComPtr<IServerDocument> each;
    OleCheck(client->GetDocumentByPath(path, each.put()));
    if (!each) {
      OleCheck(client->OpenDocument(AnsiToWide(kind), path, each.put()));
      // Reached only for a document opened just above; one that was open already is visited
      // without being shown.
      if (showOpened && each) OleCheck(client->ShowDocument(each.get()));
    }
    if (each) procedure(each.get());
  }
  if (showOpened) OleCheck(client->ShowDocument(document));
}

}  // namespace rt
