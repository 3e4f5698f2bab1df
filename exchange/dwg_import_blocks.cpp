// Blocks of the drawing become components of the library beside the sheet.
#include <cstring>

#include <vcl/sysutils.h>

#include "dwg_engine.h"
#include "dwg_import.h"
#include "dwg_import_internal.h"
#include "rt_host.h"
#include "rt_progress.h"
#include "rt_server_implementation.h"
#include "rt_settings.h"
#include "rt_strings.h"
#include "sch_objects.h"

namespace ex {

using win::ComPtr;

namespace {

// Serves both as the iterator's filter and as the kind of object that NewLibraryComponent creates.
constexpr int32_t kKindComponent = 24;

// Returns a list that holds its own references, so a caller may remove components from the library
// while looping over it. It is empty if the host gives no iterator.
std::vector<ComPtr<hostapi::ISch_Component>> LibraryComponents(hostapi::ISch_Lib* library) {
  std::vector<ComPtr<hostapi::ISch_Component>> result;
  ComPtr<hostapi::ISch_Iterator> iterator;
  rt::OleCheck(library->CreateLibraryIterator(iterator.put()));
  if (!iterator) return result;
  try {
    rt::OleCheck(iterator->SetIterationDepth(0));
    rt::OleCheck(iterator->AddFilterObjectSet(hostapi::MkSet(kKindComponent)));
    ComPtr<hostapi::ISch_BasicContainer> object;
    rt::OleCheck(iterator->FirstObject(object.put()));
    while (object) {
      if (auto component = object.As<hostapi::ISch_Component>()) result.push_back(component);
      rt::OleCheck(iterator->NextObject(object.put()));
    }
  } catch (...) {
    // The iterator has to be handed back to the library on both paths. The result is not checked
    // here, so the first exception is the one that reaches the caller.
    library->DestroyIterator(iterator.get());
    throw;
  }
  library->DestroyIterator(iterator.get());
  return result;
}

// COM guarantees a stable pointer only for IUnknown, so two interface pointers to one object may
// differ until both are queried for it. A null argument never matches.
bool SameObject(win::IUnknown* a, win::IUnknown* b) {
  if (!a || !b) return false;
  ComPtr<win::IUnknown> ua, ub;
  a->QueryInterface(win::IID_of<win::IUnknown>, ua.put_void());
  b->QueryInterface(win::IID_of<win::IUnknown>, ub.put_void());
  return ua && ua.get() == ub.get();
}

// A name not yet in the block list: the name, else the name and the loop index, else that with a
// further counter. The suffix is kept whole: a long name gives way to it, so the candidates differ.
std::string UniqueBlockName(vcl::TStringList& list, const std::string& name, int32_t index) {
  if (list.IndexOf(name) < 0) return name;
  auto withSuffix = [&name](const std::string& suffix) {
    // The trial call to ShortStr shows how long the result may be, and the suffix's share is taken
    // from that. If nothing is cut, room equals the length of the name and the whole name is kept.
    const size_t room = rt::ShortStr(name + suffix).size() - suffix.size();
    return name.substr(0, room) + suffix;
  };
  // If "R" is taken at index 7, the candidates are "R7", then "R7_2", "R7_3" and so on until one
  // is free.
  std::string candidate = withSuffix(vcl::IntToStr(index));
  for (int n = 2; list.IndexOf(candidate) >= 0; ++n)
    candidate = withSuffix(vcl::IntToStr(index) + "_" + vcl::IntToStr(n));
  return candidate;
}

}  // namespace

bool IsModelSpaceName(const std::string& name) {
  return vcl::SameText(name, "*MODEL_SPACE") || vcl::SameText(name, "$MODEL_SPACE");
}

bool IsReservedBlockName(const std::string& name) {
  return IsModelSpaceName(name) || vcl::SameText(name, "*PAPER_SPACE") || vcl::SameText(name, "$PAPER_SPACE");
}

std::string TDWGImportObject::BlockName(const dwg::BlockHeaderRecord& header) {
  std::string name = detail::BlockHeaderName(header);
  // Headers with this flag get the first four handle bytes as eight hex digits, which keeps blocks
  // of the same name apart. On a little-endian machine the bytes 2A 01 00 00 after "*U" give
  // "*U0000012A".
  if (header.Flags & 1) {
    uint32_t handle = 0;
    std::memcpy(&handle, header.Handle.Bytes, sizeof handle);
    name += vcl::UpperCase(vcl::IntToHex(handle, 8));
  }
  return rt::ShortStr(name);
}

// Gives no result: a missing client, module or document ends it quietly, while a failed host call
// throws. The caller finds out by asking the server for the document at the same path.
void TDWGImportObject::OpenLibraryDocument(const std::string& kind, const std::string& path) {
  ComPtr<hostapi::IClient> client = rt::GetClient();
  if (!client) return;
  ComPtr<hostapi::IServerModule> module;
  rt::OleCheck(client->GetServerModuleByName(u"Sch", module.put()));
  if (!module) return;
  ComPtr<hostapi::IServerDocument> document;
  rt::OleCheck(module->CreateServerDocument(rt::AnsiToWide(kind), rt::PathToWide(path), document.put()));
  if (!document) return;
  if (TargetDocument) {
    if (ComPtr<hostapi::IWorkspace> workspace = detail::GetWorkspaceFromHost()) {
      std::u16string targetPath;
      rt::OleCheck(TargetDocument->GetFileName(targetPath));
      ComPtr<hostapi::IWorkspaceDocument> workspaceDocument;
      rt::OleCheck(workspace->GetWorkspaceDocument(targetPath, workspaceDocument.put()));
      // A sheet the workspace does not know only skips the step of adding the library to the
      // sheet's project; the library is still shown.
      if (workspaceDocument) {
        ComPtr<hostapi::IWorkspaceProject> project;
        rt::OleCheck(workspaceDocument->GetProject(project.put()));
        if (!project) return;
        std::u16string fileName;
        rt::OleCheck(document->GetFileName(fileName));
        rt::OleCheck(project->AddDocument(fileName));
      }
    }
  }
  rt::OleCheck(client->ShowDocument(document.get()));
}

void TDWGImportObject::NewLibraryComponent(const std::string& name) {
  // Cleared first, so that an early return cannot leave the previous block's component to receive
  // this block's entities.
  LibraryComponent = nullptr;
  ComPtr<hostapi::ISch_ServerInterface> server = rt::GetSchServer();
  if (!server || !LibraryDocument) return;
  ComPtr<hostapi::ISch_BasicContainer> object;
  rt::OleCheck(server->CreateSchObject(kKindComponent, 0, object.put()));
  auto component = object.As<hostapi::ISch_Component>();
  if (!component) return;
  LibraryComponent = component;
  rt::OleCheck(LibraryDocument->AddComponent(component.get()));
  rt::OleCheck(component->SetLibraryName(rt::AnsiToWide(name)));
  rt::OleCheck(component->SetDisplayMode(0));
  ComPtr<hostapi::ISch_Designator> designator;
  rt::OleCheck(component->GetDesignator(designator.put()));
  if (designator) rt::OleCheck(designator->SetText(u"U?"));
  hostapi::TLocation location;
  rt::OleCheck(component->GetLocation(location));
  ComPtr<hostapi::ISch_Parameter> comment;
  rt::OleCheck(component->GetComment(comment.put()));
  if (comment) {
    rt::OleCheck(comment->SetLocation(location));
    rt::OleCheck(comment->SetTextOption(true));
  }
  rt::OleCheck(component->SetPartCount(1));
  rt::OleCheck(component->SetCurrentPartId(1));
  rt::OleCheck(component->SetComponentOption(1));
}

void ConvertBlocksToComponents() {
  TDWGImportObject* import = ImportObject();
  const uint32_t drawing = CurrentDrawing();
  import->ProcessingBlocksFlag = false;
  const int32_t count = eda::edaNumBlockheaders(drawing);
  // A drawing normally has one header each for model and paper space, so two or fewer leave no
  // block to convert. LibraryDocument then stays empty.
  if (count <= 2) return;

  ComPtr<hostapi::ISch_ServerInterface> server = rt::GetSchServer();
  if (!server) return;
  ComPtr<hostapi::ISch_Document> current;
  rt::OleCheck(server->GetCurrentDocument(current.put()));
  if (!current) return;
  std::u16string sheetPath;
  rt::OleCheck(current->GetFileName(sheetPath));
  // The library takes the sheet's path with another extension, so a sheet without a path has no
  // place for one.
  if (sheetPath.empty()) return;
  import->LibraryPath = rt::ShortStr(vcl::ChangeFileExt(rt::WideToPath(sheetPath), kLibraryExtension));

  // Whether the library was there before (open in the host, or on disk).
  bool existed = vcl::FileExists(import->LibraryPath);
  // This has to be asked before OpenLibraryDocument, since afterwards the library is open in
  // either case.
  if (ComPtr<hostapi::IClient> client = rt::GetClient()) {
    ComPtr<hostapi::IServerDocument> open;
    rt::OleCheck(client->GetDocumentByPath(rt::PathToWide(import->LibraryPath), open.put()));
    existed = existed || static_cast<bool>(open);
  }
  import->OpenLibraryDocument("SchLib", import->LibraryPath);
  ComPtr<hostapi::ISch_Document> document;
  rt::OleCheck(server->GetDocumentByPath(rt::PathToWide(import->LibraryPath), document.put()));
  auto library = document.As<hostapi::ISch_Lib>();
  if (!library) return;
  import->LibraryDocument = library;
  import->LibraryCreated = !existed;
  import->InitialComponents = LibraryComponents(library.get());

  import->XOffset = 0;
  import->YOffset = 0;
  // While this scope lives, SchObjects() returns the library's builder; it ends with the function,
  // before ConvertDrawing sets up the one for the sheet.
  detail::TBuilderScope scope(std::make_unique<TSchObjects>(nullptr, import->LibraryPath));
  TSchObjects* builder = scope.Builder();

  eda::edaStartBlockheaderGet(drawing);
  for (int32_t i = 1; i <= count; ++i) {
    import->ProcessingBlocksFlag = true;
    dwg::BlockHeaderRecord header{};
    // The call takes no index and relies on the sequence begun by edaStartBlockheaderGet, so it
    // must run once per pass, also for headers that are skipped.
    if (!eda::edaGetBlockheader(drawing, &header) || header.Skip != 0) {
      ZoomAll();
      import->ProcessingBlocksFlag = false;
      continue;
    }
    std::string name = TDWGImportObject::BlockName(header);
    if (IsReservedBlockName(name)) {
      import->ProcessingBlocksFlag = false;
      continue;
    }
    name = UniqueBlockName(*import->BlockList, name, i);
    import->NewLibraryComponent(name);
    import->BlockList->Add(name);

    // The drawing's own name is tested because name may carry a suffix by now. A block without
    // entities still keeps its empty component and its entry in BlockList.
    if (header.EntityList != 0 && !IsModelSpaceName(detail::BlockHeaderName(header))) {
      import->ResetCounters();
      builder->SetCurrentComponent(import->LibraryComponent.get());
      // The component's origin is the block's base point.
      double baseX = 0, baseY = 0;
      // With base point (5, 3) the map gets C = -5 and F = -3, so the point (5, 3) lands on (0,
      // 0).
      detail::BlockBasePoint(header, baseX, baseY);
      import->Transform = TDwgTransform::Insert(0, 0, 1, 1, 0, baseX, baseY);
      // Undoes both settings also when an entity throws; a transform left behind would shift
      // whatever is converted next.
      struct TReset {
        TDWGImportObject* import;
        TSchObjects* builder;
        ~TReset() {
          import->Transform = TDwgTransform{};
          builder->SetCurrentComponent(nullptr);
        }
      } reset{import, builder};
      rt::StartHostProgress("Processing Blocks - Creating Components for " + name,
                            eda::edaNumEntities(drawing, header.Handle.Bytes));
      // The lambda captures nothing: the target component and the transform are already set in the
      // shared builder and import object.
      detail::WalkEntities(header.EntityList, [](const dwg::EntityHeader& entity, const uint8_t* record) {
        ConvertEntity(entity, record);
        rt::StepHostProgress();
      });
      rt::EndHostProgress();
    }
    ZoomAll();
    import->ProcessingBlocksFlag = false;
  }

  // The empty component a new library starts with goes; an existing library keeps all it had.
  if (import->BlockList->Count() > 0 && import->LibraryCreated) {
    // The list was taken before the loop added components. Passing the object itself matters
    // because a block of the drawing may also be called Component_1, and that one must stay.
    for (auto& initial : import->InitialComponents) {
      std::u16string libraryName;
      rt::OleCheck(initial->GetLibraryName(libraryName));
      if (vcl::SameText(rt::WideToAnsi(libraryName), "Component_1")) {
        RemoveLibraryComponent(library.get(), "Component_1", initial.get());
        break;
      }
    }
  }
  if (builder->Outside()) import->AnyOutside = true;
  // A failed save ends the import here, before anything from model space is placed on the sheet.
  if (!SaveLibraryDocument(library.get(), true))
    throw vcl::EAbort(vcl::Format("Unable to save '%s'.", import->LibraryPath));
  RefreshLibraryViews(library.get());
  rt::OleCheck(library->RefreshGraphics());
}

bool SaveLibraryDocument(hostapi::ISch_Lib* library, bool changed) {
  ComPtr<hostapi::IClient> client = rt::GetClient();
  if (!library || !client) return false;
  std::u16string path;
  rt::OleCheck(library->GetFileName(path));
  ComPtr<hostapi::IServerDocument> document;
  rt::OleCheck(client->GetDocumentByPath(path, document.put()));
  bool saved = false;
  if (document) {
    rt::OleCheck(document->MarkChanged(changed));
    bool isChanged = false;
    rt::OleCheck(document->IsChanged(isChanged));
    // A document that does not count as changed needs no writing and is reported as saved.
    if (!isChanged) return true;
    win::HRESULT hr = document->SaveWithKind(u"BINARY", saved);
    // A failed call overrides whatever it left in the flag, so the user gets the message below.
    if (win::FAILED(hr)) saved = false;
  }
  if (!saved) rt::ShowErrorDialog(vcl::Format("Unable to save '%s'.", rt::WideToAnsi(path)));
  return saved;
}

void RefreshLibraryViews(hostapi::ISch_Lib* library) {
  ComPtr<hostapi::IClient> client = rt::GetClient();
  if (!library || !client) return;
  std::u16string path;
  rt::OleCheck(library->GetFileName(path));
  ComPtr<hostapi::IServerDocument> document;
  rt::OleCheck(client->GetDocumentByPath(path, document.put()));
  if (!document) return;
  int32_t count = 0;
  rt::OleCheck(document->GetViewCount(count));
  for (int32_t i = 0; i < count; ++i) {
    ComPtr<hostapi::IServerDocumentView> view;
    rt::OleCheck(document->GetView(i, view.put()));
    if (view) rt::OleCheck(view->Redraw());
  }
}

// The library must not be null. A locked library is left as it is, without an error.
void RemoveLibraryComponent(hostapi::ISch_Lib* library, const std::string& name, hostapi::ISch_Component* which) {
  bool locked = false;
  rt::OleCheck(library->GetLockState(locked));
  if (locked) return;
  for (const auto& component : LibraryComponents(library)) {
    std::u16string libraryName;
    rt::OleCheck(component->GetLibraryName(libraryName));
    // When an object is given, the name plays no part in the match. The loop stops at the first
    // hit, so at most one component goes.
    bool match = which ? SameObject(component.get(), which) : vcl::SameText(rt::WideToAnsi(libraryName), name);
    if (match) {
      rt::OleCheck(library->RemoveComponent(component.get()));
      break;
    }
  }
}

}  // namespace ex
