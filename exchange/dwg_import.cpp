/*
 * Runs the import of one drawing into the current schematic sheet, from the command's parameter
 * string to the summary in the status bar. ImportFromDwgFile creates the import object and
 * publishes it, ImportDrawing starts the engine and loads the file, and ConvertDrawing turns first
 * the blocks, unless they are to be exploded, and then model space into host objects. These steps
 * share the running import, its drawing and its builder through three file-level variables, which
 * must be set before conversion starts. Scope objects reset them and release the engine, also when
 * an exception ends the run.
 */
#include "dwg_import.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <hostapi/server_factory.h>
#include <vcl/inifiles.h>
#include <vcl/sysutils.h>
#include <win/kernel32.h>

#include "cad_options.h"
#include "dwg_engine.h"
#include "dwg_import_internal.h"
#include "rt_host.h"
#include "rt_param.h"
#include "rt_progress.h"
#include "rt_server_implementation.h"
#include "rt_settings.h"
#include "rt_strings.h"
#include "sch_objects.h"

namespace ex {

using win::ComPtr;

namespace {

TDWGImportObject* g_import = nullptr;
uint32_t g_drawing = 0;
TSchObjects* g_builder = nullptr;

constexpr int32_t kMinSheetWidth = 95000000;
constexpr int32_t kMinSheetHeight = 75000000;

// Releases what an import took, also when it ends by an exception.
struct TDrawingGuard {
  uint32_t drawing;
  ~TDrawingGuard() {
    if (drawing == 0) return;
    // A destructor that throws during unwinding ends the program, so a failed close is swallowed
    // and g_drawing is still cleared.
    try {
      eda::edaCloseFile(drawing);
    } catch (...) {
    }
    g_drawing = 0;
  }
};

// ImportDrawing declares this guard before the TDrawingGuard, so it is destroyed later and the
// drawing is closed while the engine is still up.
struct TEngineGuard {
  ~TEngineGuard() {
    try {
      eda::edaCloseAd2();
    } catch (...) {
    }
  }
};

}  // namespace

namespace detail {

TBuilderScope::TBuilderScope(std::unique_ptr<TSchObjects> builder)
    : builder_(std::move(builder)), previous_(g_builder) {
  g_builder = builder_.get();
}

// The body runs before the members are destroyed, so SchObjects() no longer returns this builder
// when it is deleted. Restoring the previous one lets scopes nest.
TBuilderScope::~TBuilderScope() { g_builder = previous_; }

// Without a host client this does nothing, but a client that cannot launch processes, or a launch
// that fails, raises an exception.
void RunHostProcess(const std::string& process, char* parameters, int32_t size, win::IUnknown* context) {
  ComPtr<hostapi::IClient> client = rt::GetClient();
  if (!client) return;
  auto launcher = client.As<hostapi::IProcessLauncher>();
  if (!launcher) throw vcl::EInvalidCast("Interface not supported");
  rt::OleCheck(launcher->LaunchProcess(process.c_str(), parameters, size, context));
}

ComPtr<hostapi::IWorkspace> GetWorkspaceFromHost() {
  using GetWorkspaceProc = win::HRESULT (*)(hostapi::IWorkspace**);
  static GetWorkspaceProc entry = nullptr;
  ComPtr<hostapi::IWorkspace> workspace;
  // A found entry point is kept for later calls, while a miss is looked up again each time.
  // GetModuleHandleA finds only modules the process has already loaded, so the result can be empty
  // and callers must test it.
  if (!entry) {
    win::HMODULE module = win::GetModuleHandleA(hostapi::kWorkspaceModuleName);
    if (module) entry = reinterpret_cast<GetWorkspaceProc>(win::GetProcAddress(module, hostapi::kGetWorkspaceName));
  }
  if (entry) rt::OleCheck(entry(workspace.put()));
  return workspace;
}

}  // namespace detail

TDWGImportObject* ImportObject() { return g_import; }
uint32_t CurrentDrawing() { return g_drawing; }
TSchObjects* SchObjects() { return g_builder; }

void ShowPlainMessage(const std::string& message) {
  rt::ShowDialogWithCaption("", message, rt::mtCustom, {rt::mbOK});
}

// ---- transforms ---------------------------------------------------------------------------

TDwgTransform TDwgTransform::Compose(const TDwgTransform& o) const {
  // The other map's translation passes through this map's linear part before this translation is
  // added. With A = 2, B = 0, C = 10 here and C = 3 there, the new C is 2*3 + 0 + 10 = 16.
  TDwgTransform r;
  r.A = A * o.A + B * o.D;
  r.B = A * o.B + B * o.E;
  r.C = A * o.C + B * o.F + C;
  r.D = D * o.A + E * o.D;
  r.E = D * o.B + E * o.E;
  r.F = D * o.C + E * o.F + F;
  return r;
}

TDwgTransform TDwgTransform::Insert(double x, double y, double sx, double sy, double rotation, double baseX,
                                    double baseY) {
  double c = std::cos(rotation), s = std::sin(rotation);
  TDwgTransform t;
  t.A = c * sx;
  t.B = -s * sy;
  t.D = s * sx;
  t.E = c * sy;
  // The base point maps to the insertion point.
  t.C = x - (t.A * baseX + t.B * baseY);
  // Example: a turn of 90 degrees, both scales 2, insertion at (10, 0) and base (1, 1) give A = E
  // = 0, B = -2, D = 2, so C = 10 + 2 = 12 and F = 0 - 2 = -2. The base then maps to (-2 + 12, 2 -
  // 2) = (10, 0).
  t.F = y - (t.D * baseX + t.E * baseY);
  return t;
}

// ---- the import object --------------------------------------------------------------------

TDWGImportObject::TDWGImportObject(vcl::TComponent* owner) : vcl::TComponent(owner) {
  DwgFactor = 100;
  InsertScaleXFactor = 1.0;
  InsertScaleYFactor = 1.0;
  // a scale that is not a positive number would put every point on the origin, or nowhere
  const std::string scale = ReadIniString("Scale");
  // A missing key or a refused options file yields "1", which passes. When this throws, the
  // destructor does not run, so the sheet is not marked changed.
  if (!vcl::TryStrToFloat(scale, ScaleFactor) || !std::isfinite(ScaleFactor) || ScaleFactor <= 0)
    throw vcl::EAbort(vcl::Format("The option ImportOptions.Scale is '%s'; it must be a positive number, written with "
                                  "'%s' as decimal separator.",
                                  scale, std::string(1, vcl::DecimalSeparator)));
  // A Scale of 1.5 turns 100 into 150. CoordFactor builds on this value, so it must be settled
  // before coordinates are converted.
  DwgFactor = detail::RoundSaturated(DwgFactor * ScaleFactor);
  BlockList = std::make_unique<vcl::TStringList>();
  // In a sorted list dupError makes Add raise an exception for a name already present, so names
  // must be made unique before they are added.
  BlockList->SetSorted(true);
  BlockList->SetDuplicates(vcl::dupError);
  if (ComPtr<hostapi::ISch_ServerInterface> server = rt::GetSchServer()) {
    ComPtr<hostapi::ISch_Document> document;
    rt::OleCheck(server->GetCurrentDocument(document.put()));
    TargetDocument = document;
  }
  if (ComPtr<hostapi::IClient> client = rt::GetClient()) rt::OleCheck(client->GetCurrentView(CurrentView.put()));
  SheetGrown = false;
}

// The document is fetched again by path because MarkChanged is called on the server document, not
// on the schematic interface in TargetDocument.
TDWGImportObject::~TDWGImportObject() {
  // The target is marked changed, also when nothing was imported.
  try {
    ComPtr<hostapi::IClient> client = rt::GetClient();
    if (TargetDocument && client) {
      std::u16string path;
      rt::OleCheck(TargetDocument->GetFileName(path));
      ComPtr<hostapi::IServerDocument> document;
      rt::OleCheck(client->GetDocumentByPath(path, document.put()));
      if (document) rt::OleCheck(document->MarkChanged(true));
    }
  } catch (...) {
  }
}

bool TDWGImportObject::ReadIniBool(const std::string& key) {
  // The fallback is the ExplodeBlocks option already loaded, whatever the key. The file stores
  // integers, and any value but 0 counts as true.
  if (Options().FileRefused) return Options().ExplodeBlocks;
  vcl::TIniFile ini(OptionsFileName());
  return ini.ReadInteger(kImportSection, key, Options().ExplodeBlocks ? 1 : 0) != 0;
}

std::string TDWGImportObject::ReadIniString(const std::string& key, const std::string& fallback) {
  if (Options().FileRefused) return fallback;
  vcl::TIniFile ini(OptionsFileName());
  return rt::ShortStr(ini.ReadString(kImportSection, key, fallback));
}

void TDWGImportObject::ResetCounters() {
  ArcCount = LineCount = PLineCount = TextCount = CircleCount = SolidCount = DimensionCount = SplineCount = 0;
}

void TDWGImportObject::SetExtents(const dwg::DrawingHeader& header) {
  // CoordFactor divides by UnitFactor, so ConvertDrawing sets that first. In a metric drawing with
  // DwgFactor 100, an extent of 254 becomes 254 / 25.4 * 100 * 100000 = 100000000.
  const double k = CoordFactor();
  double x0 = header.ExtMin.X, x1 = header.ExtMax.X, y0 = header.ExtMin.Y, y1 = header.ExtMax.Y;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  Left = detail::RoundSaturated(x0 * k);
  Right = detail::RoundSaturated(x1 * k);
  Bottom = detail::RoundSaturated(y0 * k);
  Top = detail::RoundSaturated(y1 * k);
}

void TDWGImportObject::GrowSheet(int32_t right, int32_t top) {
  if (!TargetDocument) return;
  int32_t width = 0, height = 0;
  rt::OleCheck(TargetDocument->GetSheetSizeX(width));
  rt::OleCheck(TargetDocument->GetSheetSizeY(height));
  // One side too small is enough to set both. Objects reaching 120000000 by 50000000 on a sheet of
  // 100000000 by 80000000 give a width of 120000000 and leave the height at 80000000.
  if (width < right || height < top) {
    // Never smaller than the sheet was, nor than the minimum custom sheet.
    int32_t newWidth = std::max({right, kMinSheetWidth, width});
    int32_t newHeight = std::max({top, kMinSheetHeight, height});
    SheetGrown = true;
    rt::OleCheck(TargetDocument->SetUseCustomSheet(true));
    rt::OleCheck(TargetDocument->SetCustomSheetWidth(newWidth));
    rt::OleCheck(TargetDocument->SetCustomSheetHeight(newHeight));
    rt::OleCheck(TargetDocument->SetTitleBlockOn(false));
    rt::OleCheck(TargetDocument->SetReferenceZonesOn(false));
    rt::OleCheck(TargetDocument->SetBorderOn(false));
    rt::OleCheck(TargetDocument->SetShowTemplateGraphics(false));
  }
  ZoomDocument();
}

void TDWGImportObject::ZoomDocument() {
  char parameters[256] = "";
  detail::RunHostProcess("SCH:ZoomDocument", parameters, 255, CurrentView.get());
}

void ZoomAll() {
  char parameters[4096] = "Action=All";  // the rest zero
  TDWGImportObject* import = ImportObject();
  detail::RunHostProcess("Sch:Zoom", parameters, 4096, import ? import->CurrentView.get() : nullptr);
}

void TDWGImportObject::ReportEngineError(const std::string& caption) {
  ErrorCode = 0;
  ErrorString.clear();
  ErrorCode = static_cast<int16_t>(eda::edaError());
  const char* text = eda::edaErrorStr(ErrorCode);
  ErrorString = rt::ShortStr(text ? text : "");
  std::string tail = rt::ShortStr(" Error code is " + vcl::IntToStr(eda::edaError()) + ": " + ErrorString);
  ShowPlainMessage(caption + " " + tail);
}

// ---- the driver ---------------------------------------------------------------------------

bool ImportFromDwgFile(const char* parameters) {
  bool ok;
  {
    std::unique_ptr<TDWGImportObject> import(new TDWGImportObject(nullptr));
    // Its instance is declared after import and so destroyed before it: g_import is put back while
    // the import object still exists.
    struct TCurrent {
      TDWGImportObject* previous;
      ~TCurrent() {
        g_import = previous;
        // A progress display left open by an interrupted pass is closed.
        try {
          rt::EndHostProgress();
        } catch (...) {
        }
      }
    } current{g_import};
    g_import = import.get();
    ok = ImportDrawing(parameters);
  }
  // progress stops where the work stopped: nothing is "finished" after a failed load
  if (!ok) return false;
  rt::StartHostProgress("Import Finished", 1);
  rt::StepHostProgress();
  rt::EndHostProgress();
  return ok;
}

namespace {
// What the engine changed while it read the drawing, told to the user once the drawing is read.
std::vector<std::string>* g_engineWarnings = nullptr;

void CollectEngineWarning(const char* text) {
  // The engine calls this while it reads the file, so no exception may leave it; a warning that
  // cannot be stored is dropped.
  try {
    if (g_engineWarnings && text) g_engineWarnings->emplace_back(text);
  } catch (...) {
  }
}

struct TEngineWarnings {
  std::vector<std::string> texts;
  TEngineWarnings() {
    g_engineWarnings = &texts;
    eda::edaSetAd2WarningFn(CollectEngineWarning);
  }
  ~TEngineWarnings() {
    g_engineWarnings = nullptr;
    try {
      eda::edaSetAd2WarningFn(nullptr);
    } catch (...) {
    }
  }
};
}  // namespace

bool ImportDrawing(const char* parameters) {
  TDWGImportObject* import = ImportObject();
  std::string fileName;
  // Having nothing to import is not a failure: without a running import, a FileName or a target
  // sheet the result is true.
  if (!import || !rt::GetParameterValueShort(parameters, "FileName", fileName) || !import->TargetDocument)
    return true;
  import->FileName = rt::ShortStr(fileName);

  std::string library = kEngineLibraryName, data = kEngineDataName;
  if (!FindSupportFile(library) || !FindSupportFile(data)) {
    rt::ShowErrorDialog(kComponentMissing);
    return false;
  }
  LoadDwgEngine(library);
  if (!DwgEngineLoaded()) return false;
  int16_t ignored = 0;
  if (eda::edaInitAd2(data.c_str(), 0, &ignored) != 1) return false;
  // Created only once edaInitAd2 has succeeded, so the returns above do not shut the engine down
  // and those below do.
  TEngineGuard engine;
  eda::edaSetupDwgRead();
  eda::edaSetupDxfRead();
  uint32_t drawing = 0;
  std::vector<std::string> warnings;
  {
    // The callback is active during the load alone. The texts are swapped out before the collector
    // dies, and their dialogs open only after the engine has finished reading.
    TEngineWarnings told;
    drawing = eda::edaLoadFile(import->FileName.c_str(), 1, 0);
    warnings.swap(told.texts);
  }
  if (drawing == 0) {
    // the engine's own reason follows the message
    const char* reason = eda::edaErrorStr(eda::edaError());
    rt::ShowErrorDialog(vcl::Format("Unable to load '%s'.", rt::PathToAnsi(import->FileName)) +
                        (reason && *reason ? std::string(" ") + reason + "." : std::string()));
    return false;
  }
  TDrawingGuard drawingGuard{drawing};
  g_drawing = drawing;
  for (const std::string& w : warnings) rt::ShowDialogWithCaption("Warning", w, rt::mtWarning, {rt::mbOK});
  ConvertDrawing();
  return true;
}

void ConvertDrawing() {
  TDWGImportObject* import = ImportObject();
  import->ExplodeBlocks = TDWGImportObject::ReadIniBool("ExplodeBlocks");
  const auto* header = static_cast<const dwg::DrawingHeader*>(eda::edaHeaderPointer(CurrentDrawing()));
  if (!header) throw vcl::Exception("The drawing has no header");
  import->UnitFactor = header->Measurement != 0 ? 25.4 : 1.0;
  import->SetExtents(*header);

  if (!import->ExplodeBlocks) {
    // Blocks go first so that the library and BlockList are filled before model space is
    // converted. LibraryDocument stays empty if this step returned early, and then nothing is
    // saved.
    ConvertBlocksToComponents();
    if (import->LibraryDocument && !SaveLibraryDocument(import->LibraryDocument.get(), true))
      throw vcl::EAbort(vcl::Format("Unable to save '%s'.", rt::PathToAnsi(import->LibraryPath)));
  }

  std::u16string path;
  rt::OleCheck(import->TargetDocument->GetFileName(path));
  detail::TBuilderScope builder(std::make_unique<TSchObjects>(nullptr, rt::WideToPath(path)));
  ConvertModelSpace();
  // The sheet grows to what was placed on it, not to the drawing's recorded extents.
  const TSchObjects& placed = *builder.Builder();
  if (placed.PlacedCount() > 0)
    import->GrowSheet(placed.PlacedRight(), placed.PlacedTop());
  else
    import->ZoomDocument();
  ZoomAll();
  if (import->SheetGrown) rt::ShowInformationDialog("Sheet size was increased to fit all objects.");
  // The block builder no longer exists here, which is why its result was kept in AnyOutside.
  if (builder.Builder()->Outside() || import->AnyOutside)
    rt::ShowInformationDialog(
        "Objects found with negative coordinates or beyond maximum sheet size, these objects have not been "
        "imported.");
  rt::SendStatusBarCommand(rt::StatusCode::FirstText, ImportSummary(*import, placed));
}

std::u16string ImportSummary(const TDWGImportObject& import, const TSchObjects& placed) {
  std::string kinds;
  for (const auto& [kind, count] : placed.PlacedByKind())
    kinds += (kinds.empty() ? "" : ", ") + std::string(kind) + " " + std::to_string(count);
  // The outside count comes from the model-space builder alone; objects dropped while blocks were
  // converted are flagged in AnyOutside instead.
  const int outside = placed.OutsideCount(), other = import.NotConvertedCount;
  std::string text = "': placed " +
                     (kinds.empty() ? std::string("nothing") : std::to_string(placed.PlacedCount()) + " (" + kinds + ")");
  text += "; left out " + std::to_string(outside + other) + " (" + std::to_string(outside) + " outside the sheet, " +
          std::to_string(other) + " of kinds not converted)";
  const int components = import.BlockList ? import.BlockList->Count() : 0;
  text += "; " + std::to_string(components) + " library component" + (components == 1 ? "" : "s") + " made.";
  // The file name and the rest need different conversions and are joined only here, so the text
  // starts with the quote that closes the name.
  return u"Imported '" + rt::PathToWide(import.FileName) + rt::AnsiToWide(text);
}

}  // namespace ex
