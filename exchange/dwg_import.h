// The import of one DWG/DXF drawing into the current schematic sheet: the import object with the
// state the converters share, the driver, and the conversion of blocks, entities and inserts.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <hostapi/interfaces.h>
#include <hostapi/sch.h>
#include <vcl/classes.h>
#include <win/com.h>

#include "dwg_records.h"

namespace ex {

class TSchObjects;

inline constexpr const char* kImportSection = "ImportOptions";
inline constexpr const char* kLibraryExtension = ".SchLib";

// Host units per inch and the factor between drawing values and host units.
inline constexpr double kHostUnitsPerDwgUnit = 100000.0;

// 2D affine map from a block's coordinates to model-space drawing coordinates:
// x' = A*x + B*y + C, y' = D*x + E*y + F.
struct TDwgTransform {
  double A = 1, B = 0, C = 0, D = 0, E = 1, F = 0;
  void Apply(double x, double y, double& ox, double& oy) const {
    ox = A * x + B * y + C;
    oy = D * x + E * y + F;
  }
  void ApplyVector(double x, double y, double& ox, double& oy) const {
    ox = A * x + B * y;
    oy = D * x + E * y;
  }
  double Determinant() const { return A * E - B * D; }
  bool IsIdentity() const { return A == 1 && B == 0 && C == 0 && D == 0 && E == 1 && F == 0; }
  // this ∘ other: other applied first.
  TDwgTransform Compose(const TDwgTransform& other) const;
  // An insert: scale, then rotate (radians), then move to the insertion point; the block's base
  // point goes to the insertion point.
  static TDwgTransform Insert(double x, double y, double sx, double sy, double rotation, double baseX,
                              double baseY);
};

class TDWGImportObject : public vcl::TComponent {
  VCL_CLASS(TDWGImportObject, vcl::TComponent)
 public:
  explicit TDWGImportObject(vcl::TComponent* owner);
  ~TDWGImportObject() override;

  // Published state, in declaration order.
  std::string FileName;
  int32_t DwgFactor = 100;
  double ScaleFactor = 1.0;
  double UnitFactor = 1.0;
  double InsertScaleXFactor = 1.0;
  double InsertScaleYFactor = 1.0;
  int32_t ArcCount = 0, LineCount = 0, PLineCount = 0, TextCount = 0, CircleCount = 0, SolidCount = 0,
          DimensionCount = 0, SplineCount = 0;
  int16_t ErrorCode = 0;
  std::string ErrorString;
  bool ProcessingBlocksFlag = false;
  std::unique_ptr<vcl::TStringList> BlockList;
  bool ExplodeBlocks = false;
  int32_t Left = 0, Bottom = 0, Right = 0, Top = 0;
  int32_t XOffset = 0, YOffset = 0;
  int32_t OriginX = 0, OriginY = 0;

  // Options read straight from the options file, section "ImportOptions", at every call.
  static bool ReadIniBool(const std::string& key);
  static std::string ReadIniString(const std::string& key, const std::string& fallback = "1");

  void SetExtents(const dwg::DrawingHeader& header);
  void GrowSheet(int32_t right, int32_t top);
  void ZoomDocument();
  void ReportEngineError(const std::string& caption);
  void ResetCounters();

  void OpenLibraryDocument(const std::string& kind, const std::string& path);
  void NewLibraryComponent(const std::string& name);
  static std::string BlockName(const dwg::BlockHeaderRecord& header);

  // k of the coordinate rule: host units per drawing unit.
  double CoordFactor() const { return DwgFactor / UnitFactor * kHostUnitsPerDwgUnit; }

  win::ComPtr<hostapi::ISch_Document> TargetDocument;
  win::ComPtr<hostapi::IServerDocumentView> CurrentView;
  win::ComPtr<hostapi::ISch_Lib> LibraryDocument;
  win::ComPtr<hostapi::ISch_Component> LibraryComponent;
  std::string LibraryPath;
  bool SheetGrown = false;
  // The library did not exist (open or on disk) before the import made it.
  bool LibraryCreated = false;
  // The components the library held right after it was opened or created.
  std::vector<win::ComPtr<hostapi::ISch_Component>> InitialComponents;

  // Block coordinates to model space while inserts are exploded (identity in model space).
  TDwgTransform Transform;
  // Handles of the blocks being exploded, outermost first (a block met again inserts itself).
  std::vector<std::array<uint8_t, 8>> ExplodeStack;
  // Blocks found inserting themselves (each reported once).
  std::vector<std::string> RecursiveBlocks;
  // The nesting limit was met (reported once).
  bool DepthLimitReported = false;
  // Some builder dropped an object outside its bounds (blocks and model space).
  bool AnyOutside = false;
  // Entities of kinds the import does not convert (dimensions, OLE frames, unknown kinds).
  int NotConvertedCount = 0;
  // Entities converted through exploded inserts so far, and whether the limit was reported.
  int64_t ExplodedEntities = 0;
  bool ExplodeLimitReported = false;

  // The layer handle of the last entity whose layer the engine found (the drawing does not change
  // while it is converted: the same handle is found again).
  std::array<uint8_t, 8> LayerFound{};
  bool AnyLayerFound = false;
  // The same for the text style of the last text.
  std::array<uint8_t, 8> StyleFound{};
  bool AnyStyleFound = false;

  // Old-style polyline being collected (head, vertices, end).
  struct TPolyVertex {
    double X, Y, Bulge;
  };
  struct TOldPolyline {
    bool Active = false;
    bool Closed = false;
    bool Skip = false;
    double Width = 0;
    std::vector<TPolyVertex> Vertices;
  } OldPolyline;
};

// The one import running, its drawing and its builder (none between imports).
TDWGImportObject* ImportObject();
uint32_t CurrentDrawing();
TSchObjects* SchObjects();

// Entry of the import command: the parameter string's "FileName" names the drawing. Returns false
// when the import failed (a message has been shown); everything it took is released either way.
bool ImportFromDwgFile(const char* parameters);
bool ImportDrawing(const char* parameters);
void ConvertDrawing();
// "Imported 'F': placed N (Kind n, ...); left out M (a outside the sheet, b of kinds not converted);
// C library components made."
std::u16string ImportSummary(const TDWGImportObject& import, const TSchObjects& placed);
void ZoomAll();

// Blocks to library components.
void ConvertBlocksToComponents();
// False when the library could not be saved (reported to the user).
bool SaveLibraryDocument(hostapi::ISch_Lib* library, bool changed);
void RefreshLibraryViews(hostapi::ISch_Lib* library);
// Removes `component` (or, when null, the first component named `name`) from the library.
void RemoveLibraryComponent(hostapi::ISch_Lib* library, const std::string& name,
                            hostapi::ISch_Component* component = nullptr);

// Entities.
void ConvertModelSpace();
void ConvertEntity(const dwg::EntityHeader& header, const uint8_t* record);
double LineAngleDegrees(double px, double py, double cx, double cy);

// Exploded inserts. Inserts nested many times over multiply: past this many entities converted
// through inserts in one import, further inserts are left out and the user is told once.
int64_t ExplodedEntityLimit();
void SetExplodedEntityLimit(int64_t limit);
void ExplodeBlock(const dwg::BlockHeaderRecord& header, bool makeComponent, double rotation);
void ConvertInsertEntity(const dwg::EntityHeader& header, const uint8_t* record, double rotation);

// Reserved names of model and paper space (letter case ignored).
bool IsModelSpaceName(const std::string& name);
bool IsReservedBlockName(const std::string& name);

// The plain message box of the class library (one OK button).
void ShowPlainMessage(const std::string& message);

}  // namespace ex
