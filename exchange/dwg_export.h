// The export of one schematic document to a DWG or DXF file: the drawing writer with the document
// attached, its junctions and pin symbols, and the conversion of the editor's metafile copy.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <hostapi/interfaces.h>
#include <hostapi/sch.h>
#include <win/com.h>
#include <win/emf.h>

#include "dwg_writer.h"

namespace ex {

inline constexpr const char* kSheetLayer = "Sheet";
inline constexpr int16_t kSheetLayerColour = 250;
inline constexpr uint64_t kJunctionKinds = uint64_t(1) << hostapi::eJunction;
inline constexpr uint64_t kPinKinds = uint64_t(1) << hostapi::ePin;

// A font record seen in the metafile.
struct TFontInfo {
  int32_t Index = 0;
  std::string FaceName;
  int32_t CellHeight = 0;
  int32_t TextHeight = 0;
  int32_t AverageWidth = 0;
  double WidthFactor = 0;
  int32_t Rotation = 0;
  int32_t Descent = 0;
};

// Text metrics as the screen measures them (pixels).
struct TFontMetrics {
  int32_t Height = 0;
  int32_t Descent = 0;
  int32_t InternalLeading = 0;
  int32_t AveCharWidth = 0;
};

class TExportObject : public TDXFInterface {
 public:
  explicit TExportObject(hostapi::IServerDocument* document);
  ~TExportObject() override;

  // The whole export. True when a drawing was written; false when there was nothing to export
  // (no schematic view of the document, no engine) or the save failed.
  bool Export();
  // True when the export made a drawing and the save failed.
  bool SaveFailed() const { return saveFailed_; }
  void SetupSheet();
  void AddSheetLayer();
  void ExportConnectivity();
  void ExportManualJunctions();
  void ExportAutomaticJunctions();
  void ExportPins();
  void SaveDocumentOptions(bool templateFlag);
  void RestoreDocumentOptions();
  // Select all, deselect the objects of the kinds (bit n for kind n), copy, deselect.
  void CopyToClipboard(uint64_t kinds);
  void ConvertClipboardMetafile();
  // The walk over an enhanced metafile (what ConvertClipboardMetafile does with the clipboard's).
  void ConvertMetafile(win::HENHMETAFILE metafile);

  // ---- metafile records ----
  void ResetMetafileState();
  void ConvertMetafileRecord(const win::ENHMETARECORD* record);
  void AddFontInfo(int32_t index, const std::string& faceName, int32_t descent, int32_t rotation,
                   double widthFactor, int32_t averageWidth, int32_t textHeight, int32_t cellHeight);
  // The font recorded last under the index (an index is reused once its font is deleted); null
  // when none.
  const TFontInfo* FindFontInfo(int32_t index) const;
  void MapPenWidth(const win::EMRCREATEPEN& pen);
  void ConvertMetafileText(const win::ENHMETARECORD* record);
  // The text's width in host units with the current face at the current cell height.
  int32_t MeasureTextWidth(const std::string& text) const;

  const std::string& DocumentPath() const { return documentPath_; }
  const std::string& ExportPath() const { return outputPath_; }
  hostapi::ISch_Document* SchDocument() const { return schDocument_.get(); }
  const std::vector<TFontInfo>& FontRecords() const { return fonts_; }

  // Sheet rectangle (host units).
  int32_t SheetLeft = 0, SheetBottom = 0, SheetWidth = 0, SheetHeight = 0;

  // Metafile state.
  int32_t CurrentX = 0, CurrentY = 0;
  std::string FaceName;
  int32_t PenWidth = 0;
  bool Mapped = false;
  int32_t WindowExtentY = 0;
  int32_t ViewportOrgX = 0, ViewportOrgY = 0;
  int32_t Divisor = 0;
  int32_t WindowOrgX = 0, WindowOrgY = 0;
  int32_t MultiplierX = 1, MultiplierY = 1;
  int32_t CellHeight = 1000000;
  int32_t TextHeight = 0;
  int32_t AverageWidth = 500000;
  double WidthFactor = 0;
  int32_t Rotation = 0;
  int32_t Descent = 0;
  int32_t WindowExtentCounter = 0;
  int32_t FirstWindowExtentX = 0, FirstWindowExtentY = 0;
  int32_t ViewportExtentX = 0, ViewportExtentY = 0;
  uint16_t TextAlignment = 8;

 private:
  // The points of a polyline or polygon record (those inside it), then the polyline they give.
  void RecordPoints(const win::ENHMETARECORD* record, bool small);
  void Polyline(bool polygon);
  void Line(int32_t x, int32_t y);
  void WindowExtent(int32_t cx, int32_t cy);
  void FontRecord(const win::ENHMETARECORD* record);
  void SelectFont(uint32_t index);
  void Ellipse(const win::RECTL& box);
  void Rectangle(const win::RECTL& box);
  void RoundRect(const win::RECTL& box, const win::SIZEL& corner);
  void ArcRecord(const win::RECTL& box, const win::POINTL& start, const win::POINTL& end, bool pie);
  void Dot(int32_t x, int32_t y, int32_t diameter);
  void PinSymbols(hostapi::ISch_Pin* pin);

  win::ComPtr<hostapi::IServerDocument> document_;
  std::string documentPath_;
  std::string outputPath_;
  win::ComPtr<hostapi::ISch_Document> schDocument_;
  bool saveFailed_ = false;
  bool savedOptionsValid_ = false;
  bool savedDisplayA_ = false, savedDisplayB_ = false, savedShowTemplate_ = false, savedDocumentOption_ = false;
  std::vector<TFontInfo> fonts_;
  // kept from record to record, so that no record allocates
  std::vector<win::POINTL> points_;
  TVertexList vertices_;
};

// Where a pin symbol sits: the location plus the symbol's distance along the pin's direction.
hostapi::TLocation PinSymbolOffset(int32_t symbol, int32_t orientation, hostapi::TLocation location);
// Angle in degrees, 0 to under 360, of the vector from the first point to the second.
double VectorAngleDegrees(double x1, double y1, double x2, double y2);
// The metrics of a font of the height (host units above 99,999 are taken as hundred-thousandths)
// and face on the screen.
TFontMetrics GetFontMetrics(int32_t height, const std::string& faceName);
// UTF-16 text as the drawing's 8-bit text: Windows-1252 where it has the character, else "\U+XXXX"
// (with unicodeEscapes; "?" without, and for characters outside the basic plane). At most maxChars
// characters of the source and 255 bytes; the text ends at a zero character.
std::string DrawingTextFromWide(const std::u16string& text, size_t maxChars = 255, bool unicodeEscapes = true);

// The export of one document: true when it wrote a drawing (the export command counts those); a
// failed save is reported with an error message.
bool ExportOneDocument(hostapi::IServerDocument* document);

}  // namespace ex
