// The schematic object builder: makes host primitives, places library components, keeps the bounds
// test and the drawing state (line-width class, fill, font) that the entity conversion sets.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <hostapi/sch.h>
#include <vcl/classes.h>
#include <win/com.h>
#include <win/gdi.h>

namespace ex {

inline constexpr int kSchPointBufferSize = 50;

struct TSchPoint {
  int32_t X = 0;
  int32_t Y = 0;
};
using TSchPointBuffer = std::array<TSchPoint, kSchPointBufferSize>;

class TSchObjects : public vcl::TComponent {
  VCL_CLASS(TSchObjects, vcl::TComponent)
 public:
  // An empty path means the schematic server's current document.
  TSchObjects(vcl::TComponent* owner, const std::string& targetPath);
  ~TSchObjects() override;

  bool InBounds(int32_t x, int32_t y) {
    const bool inside = FLeft <= x && x <= FRight && FBottom <= y && y <= FTop;
    if (!inside)
      MarkOutside();
    else
      Reach(x, y);
    return inside;
  }
  bool RectInBounds(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // An object left out for a reason of its own (coordinates beyond the host's range).
  void MarkOutside();

  void AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void AddEllipse(int32_t x, int32_t y, double radius, double secondaryRadius);
  void AddPolyline(const TSchPointBuffer& points, int32_t count);
  void AddPolygon(const TSchPointBuffer& points, int32_t count);
  void AddArc(int32_t x, int32_t y, int32_t radius, double startAngle, double endAngle);
  void AddEllipticalArc(int32_t x, int32_t y, int32_t radius, int32_t secondaryRadius, double startAngle,
                        double endAngle);
  void AddLabel(int32_t x, int32_t y, int32_t rotation, const std::string& text);
  void PlaceComponent(int32_t x, int32_t y, int32_t rotation, const std::string& blockName, double scaleX,
                      double scaleY);

  win::TEXTMETRICA FitFontMetrics(int32_t height, const std::string& fontName);
  bool FontIdForMetrics(const win::TEXTMETRICA& metrics, const std::string& fontName);

  // Drawing state.
  bool Fill = false;
  int32_t LineWidthClass = 1;
  int32_t LineStyle = 0;
  uint32_t Color = 0;
  uint32_t AreaColor = 0;
  uint32_t LabelColor = 0;
  int32_t FontId = 0;

  int32_t DefaultLineWidthClass() const { return FDefaultLineWidthClass; }
  int32_t SmallestThreshold() const { return FSmallest; }
  int32_t SmallThreshold() const { return FSmall; }
  int32_t MediumThreshold() const { return FMedium; }
  // Class 0 to 3 of a width in host units.
  int32_t WidthClass(int64_t width) const;
  bool Outside() const { return FOutside; }
  // What the builder put on its target document itself (not into components): objects by kind
  // name, objects left out by the bounds, and the largest x and y of the points placed.
  std::map<std::string, int> PlacedByKind() const;
  int PlacedCount() const;
  int OutsideCount() const { return FOutsideCount; }
  int32_t PlacedRight() const { return FPlacedRight; }
  int32_t PlacedTop() const { return FPlacedTop; }
  int32_t DesignatorCounter() const { return FDesignatorCounter; }

  hostapi::ISch_Document* TargetDocument() const { return FTargetDocument.get(); }
  hostapi::ISch_Component* CurrentComponent() const { return FCurrentComponent.get(); }
  void SetCurrentComponent(hostapi::ISch_Component* component);
  int32_t LeftBound() const { return FLeft; }
  int32_t BottomBound() const { return FBottom; }
  int32_t RightBound() const { return FRight; }
  int32_t TopBound() const { return FTop; }

 private:
  void Attach(hostapi::ISch_GraphicalObject* object);
  // Starts the tally of one object; Placed counts it as placed on the target document.
  void BeginObject();
  void Placed(const char* kind);
  void Reach(int64_t x, int64_t y) {
    FObjectRight = static_cast<int32_t>(std::clamp<int64_t>(std::max<int64_t>(FObjectRight, x), INT32_MIN, INT32_MAX));
    FObjectTop = static_cast<int32_t>(std::clamp<int64_t>(std::max<int64_t>(FObjectTop, y), INT32_MIN, INT32_MAX));
  }
  win::ComPtr<hostapi::ISch_BasicContainer> NewObject(int32_t kind);

  win::ComPtr<hostapi::ISch_Document> FTargetDocument;
  win::ComPtr<hostapi::ISch_Component> FCurrentComponent;
  std::string FTargetPath;
  int32_t FDesignatorCounter = 1;
  bool FOutside = false;
  bool FObjectOutside = false;
  int FOutsideCount = 0;
  // Objects placed by kind name (names of static tables and literals, met again by address).
  std::vector<std::pair<const char*, int>> FPlaced;
  // The schematic server and its font manager, asked once.
  win::ComPtr<hostapi::ISch_ServerInterface> FServer;
  win::ComPtr<hostapi::ISch_FontManager> FFonts;
  // The library of the components placed, and the same as wide text.
  std::string FLibraryPath;
  std::u16string FLibraryPathWide;
  // The last font asked of the font manager and its id.
  struct TFontKey {
    int32_t height;
    bool bold, underline, italic, strikeOut;
    std::string name;
    bool operator==(const TFontKey&) const = default;
  };
  std::optional<std::pair<TFontKey, int32_t>> FLastFont;
  // Fitted metrics by logical-font height.
  std::unordered_map<int32_t, win::TEXTMETRICA> FFitted;
  int32_t FPlacedRight = INT32_MIN, FPlacedTop = INT32_MIN;
  int32_t FObjectRight = INT32_MIN, FObjectTop = INT32_MIN;
  int32_t FLeft = 0, FBottom = 0, FRight = 0, FTop = 0;
  int32_t FDefaultLineWidthClass = 1;
  int32_t FSmallest = 0, FSmall = 0, FMedium = 0;
};

// "Arial" text metrics for a logical-font height (cell height in pixels when positive).
win::TEXTMETRICA GetArialMetrics(int32_t height);

// Drawing values and host units (factor 100,000).
int32_t ToSchCoord(double value);
int32_t FromSchCoord(int32_t value);

// Rescales the arcs, elliptical arcs and ellipses of a placed component.
void ScaleComponentPrimitives(hostapi::ISch_Component* component, double scaleX, double scaleY);

}  // namespace ex
