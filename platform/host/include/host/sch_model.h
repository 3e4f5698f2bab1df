// The schematic editor's object model: one object class for every kind (primitives, components,
// sheets and libraries); the kind decides which interfaces it hands out.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/record.h"
#include "hostapi/sch.h"

namespace host {

using namespace hostapi;

class SchObject;
using SchPtr = win::ComPtr<SchObject>;

// Internal identity: QueryInterface with this id hands out the SchObject itself (no reference).
inline constexpr win::GUID IID_SchObjectSelf = win::MakeGUID("{5C1A0E77-0B3D-4E2A-9C6F-3A8D2B7E4F10}");

// The kind's name ("Polyline", "SchComponent", ...), "" outside 0 to 60.
const char* SchKindName(int32_t kind);
// The kind for a name (exact), -1 when unknown.
int32_t SchKindByName(const std::string& name);
// The kinds CreateSchObject makes.
bool IsPlaceableKind(int32_t kind);

// Widths of the size classes, radii of the junction sizes (host units).
int32_t LineWidthOfClass(int32_t size);
int32_t JunctionRadiusOfSize(int32_t size);

// Sheet style sizes (host units).
struct SheetSize {
  int32_t width, height;
};
SheetSize SheetStyleSize(int32_t style);
const char* SheetStyleName(int32_t style);
int32_t SheetStyleByName(const std::string& name);

// Work area of a library.
inline constexpr int32_t kLibraryExtent = 1'000'000'000;

TLocation RotateQuarterTurns(TLocation p, TLocation centre, int32_t turns);
// The far end of a pin `length` long at `from`, pointing `orientation` quarter turns from +X, in
// 64 bits (the document reader refuses pins whose end does not fit 32 bits).
void PinEnd(TLocation from, int32_t length, int32_t orientation, int64_t& x, int64_t& y);

// A text of an object: one pointer, null while empty (most objects have none of their texts).
class SchText {
 public:
  SchText() = default;
  SchText(const std::u16string& s) { Set(s); }
  SchText(const char16_t* s) { Set(s); }
  SchText(const SchText& o) { Set(o.str()); }
  SchText(SchText&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  SchText& operator=(const SchText& o) {
    if (this != &o) Set(o.str());
    return *this;
  }
  SchText& operator=(SchText&& o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  SchText& operator=(const std::u16string& s) { return Set(s), *this; }
  SchText& operator=(std::u16string&& s) { return Set(std::move(s)), *this; }
  SchText& operator=(const char16_t* s) { return Set(s), *this; }
  ~SchText() { delete p_; }

  const std::u16string& str() const { return p_ ? *p_ : Empty(); }
  operator const std::u16string&() const { return str(); }
  bool empty() const { return !p_; }
  size_t size() const { return str().size(); }
  friend bool operator==(const SchText& a, const SchText& b) { return a.str() == b.str(); }
  friend bool operator==(const SchText& a, const std::u16string& b) { return a.str() == b; }
  friend bool operator==(const SchText& a, const char16_t* b) { return a.str() == b; }

 private:
  static const std::u16string& Empty() {
    static const std::u16string e;
    return e;
  }
  template <class S>
  void Set(S&& s) {
    std::u16string v(std::forward<S>(s));
    if (v.empty()) {
      delete p_;
      p_ = nullptr;
    } else if (p_) {
      *p_ = std::move(v);
    } else {
      p_ = new std::u16string(std::move(v));
    }
  }
  std::u16string* p_ = nullptr;
};

// The data of one object; SchObject adds the interfaces.
struct SchData {
  int32_t kind = 0;
  TLocation location;
  TColor color = 0x000080;  // dark red, the host's line colour
  TColor areaColor = 0xB0FFFF;
  int32_t ownerPartId = 0;
  uint8_t ownerPartDisplayMode = 0;
  bool selected = false;

  TLocation corner;
  int32_t lineWidth = eSmall;
  int32_t lineStyle = eLineStyleSolid;
  bool solid = false;
  int32_t radius = 0, radius2 = 0;
  double startAngle = 0, endAngle = 360;
  int32_t cornerXRadius = 0, cornerYRadius = 0;
  std::vector<TLocation> vertices;

  SchText text;
  int32_t fontId = 1;
  int32_t orientation = 0;
  bool textOption = false;
  SchText name;
  bool parameterOption = false;

  int32_t junctionSize = eSmall;
  int32_t pinLength = 2'000'000;  // 200 mil
  int32_t outerSymbol = 0, innerSymbol = 0, electricalType = ePinPassive;
  SchText pinDesignator;

  SchText libraryName, uniqueId;
  int32_t componentOption = 0, partCount = 1, currentPartId = 1;
  uint8_t displayMode = 0;

  // Documents.
  SchText path;
  int32_t sheetStyle = eSheetA;
  bool useCustomSheet = false;
  int32_t customWidth = 0, customHeight = 0;
  bool titleBlockOn = true, referenceZonesOn = true, borderOn = true, templateGraphicsOn = true;
  bool gridOn = true;
  bool locked = false;
  bool changed = false;

  std::vector<SchPtr> children;
  SchObject* owner = nullptr;
};

class SchObject final : public SchData,
                        public ISch_RoundRectangle,
                        public ISch_Line,
                        public ISch_Ellipse,
                        public ISch_EllipticalArc,
                        public ISch_Pie,
                        public ISch_Polygon,
                        public ISch_Wire,
                        public ISch_Bus,
                        public ISch_NetLabel,
                        public ISch_Designator,
                        public ISch_Junction,
                        public ISch_Pin,
                        public ISch_Component,
                        public ISch_Lib,
                        public ISch_SheetConnectivity {
 public:
  // A new object of the kind with the host's defaults; a component gets its designator and comment.
  static SchPtr Create(int32_t kind);
  // A deep copy without owner.
  SchPtr Clone() const;

  bool IsDocument() const { return kind == eSheet || kind == eSchLib; }
  SchObject* Document();  // the document this object is in (itself for a document), or null
  SchObject* DesignatorChild() const;
  SchObject* CommentChild() const;
  // Adds a child (taken out of any container it was in); marks the document changed.
  void Add(SchObject* child);
  bool Remove(SchObject* child);
  void MarkDocumentChanged();
  int32_t SheetWidth() const;
  int32_t SheetHeight() const;

  // The host's own moves and turns (with children), not recorded as calls.
  void Shift(TLocation delta);
  void Turn(TLocation centre, int32_t quarterTurns);

  // From an interface of ours; null for foreign objects.
  static SchObject* From(win::IUnknown* unknown);

  // ---- IUnknown ---------------------------------------------------------------------------
  HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override;
  win::ULONG Release() override;

  // ---- ISch_BasicContainer ----------------------------------------------------------------
  HRESULT GetObjectId(int32_t& k) override;
  HRESULT AddSchObject(ISch_BasicContainer* object) override;
  HRESULT RemoveSchObject(ISch_BasicContainer* object) override;
  HRESULT CreateIterator(ISch_Iterator** iterator) override;
  HRESULT DestroyIterator(ISch_Iterator* iterator) override;
  HRESULT GetOwner(ISch_BasicContainer** o) override;

  // ---- ISch_GraphicalObject ---------------------------------------------------------------
  HRESULT GetLocation(TLocation& l) override;
  HRESULT SetLocation(const TLocation& l) override;
  HRESULT GetColor(TColor& c) override;
  HRESULT SetColor(TColor c) override;
  HRESULT GetAreaColor(TColor& c) override;
  HRESULT SetAreaColor(TColor c) override;
  HRESULT GetOwnerPartId(int32_t& id) override;
  HRESULT SetOwnerPartId(int32_t id) override;
  HRESULT GetOwnerPartDisplayMode(uint8_t& mode) override;
  HRESULT SetOwnerPartDisplayMode(uint8_t mode) override;
  HRESULT GetSelection(bool& s) override;
  HRESULT SetSelection(bool s) override;
  HRESULT RotateBy90(const TLocation& centre, int32_t quarterTurns) override;
  HRESULT MoveBy(const TLocation& delta) override;

  // ---- shapes -----------------------------------------------------------------------------
  HRESULT GetCorner(TLocation& c) override;
  HRESULT SetCorner(const TLocation& c) override;
  HRESULT GetLineWidth(int32_t& size) override;
  HRESULT SetLineWidth(int32_t size) override;
  HRESULT GetLineStyle(int32_t& style) override;
  HRESULT SetLineStyle(int32_t style) override;
  HRESULT GetIsSolid(bool& s) override;
  HRESULT SetIsSolid(bool s) override;
  HRESULT GetCornerXRadius(int32_t& r) override;
  HRESULT SetCornerXRadius(int32_t r) override;
  HRESULT GetCornerYRadius(int32_t& r) override;
  HRESULT SetCornerYRadius(int32_t r) override;
  HRESULT GetRadius(int32_t& r) override;
  HRESULT SetRadius(int32_t r) override;
  HRESULT GetSecondaryRadius(int32_t& r) override;
  HRESULT SetSecondaryRadius(int32_t r) override;
  HRESULT GetStartAngle(double& a) override;
  HRESULT SetStartAngle(double a) override;
  HRESULT GetEndAngle(double& a) override;
  HRESULT SetEndAngle(double a) override;
  HRESULT GetVerticesCount(int32_t& count) override;
  HRESULT SetVerticesCount(int32_t count) override;
  HRESULT GetVertex(int32_t index, TLocation& v) override;
  HRESULT SetVertex(int32_t index, const TLocation& v) override;

  // ---- texts ------------------------------------------------------------------------------
  HRESULT GetText(std::u16string& t) override;
  HRESULT SetText(const std::u16string& t) override;
  HRESULT GetFontId(int32_t& id) override;
  HRESULT SetFontId(int32_t id) override;
  HRESULT GetOrientation(int32_t& quarterTurns) override;
  HRESULT SetOrientation(int32_t quarterTurns) override;
  HRESULT GetTextOption(bool& on) override;
  HRESULT SetTextOption(bool on) override;
  HRESULT GetName(std::u16string& n) override;
  HRESULT SetName(const std::u16string& n) override;
  HRESULT GetParameterOption(bool& on) override;
  HRESULT SetParameterOption(bool on) override;

  // ---- junctions and pins -----------------------------------------------------------------
  HRESULT GetSize(int32_t& size) override;
  HRESULT SetSize(int32_t size) override;
  HRESULT GetPinLength(int32_t& length) override;
  HRESULT SetPinLength(int32_t length) override;
  HRESULT GetOuterSymbol(int32_t& s) override;
  HRESULT SetOuterSymbol(int32_t s) override;
  HRESULT GetInnerSymbol(int32_t& s) override;
  HRESULT SetInnerSymbol(int32_t s) override;
  HRESULT GetElectricalType(int32_t& t) override;
  HRESULT SetElectricalType(int32_t t) override;
  HRESULT GetDesignator(std::u16string& d) override;
  HRESULT SetDesignator(const std::u16string& d) override;

  // ---- components -------------------------------------------------------------------------
  HRESULT GetLibraryName(std::u16string& n) override;
  HRESULT SetLibraryName(const std::u16string& n) override;
  HRESULT GetDesignator(ISch_Designator** designator) override;
  HRESULT GetComment(ISch_Parameter** comment) override;
  HRESULT GetUniqueId(std::u16string& id) override;
  HRESULT SetUniqueId(const std::u16string& id) override;
  HRESULT GetComponentOption(int32_t& option) override;
  HRESULT SetComponentOption(int32_t option) override;
  HRESULT GetPartCount(int32_t& count) override;
  HRESULT SetPartCount(int32_t count) override;
  HRESULT GetCurrentPartId(int32_t& id) override;
  HRESULT SetCurrentPartId(int32_t id) override;
  HRESULT GetDisplayMode(uint8_t& mode) override;
  HRESULT SetDisplayMode(uint8_t mode) override;

  // ---- documents --------------------------------------------------------------------------
  HRESULT GetFileName(std::u16string& p) override;
  HRESULT GetSheetSizeX(int32_t& width) override;
  HRESULT GetSheetSizeY(int32_t& height) override;
  HRESULT GetSheetStyle(int32_t& style) override;
  HRESULT SetSheetStyle(int32_t style) override;
  HRESULT GetUseCustomSheet(bool& on) override;
  HRESULT SetUseCustomSheet(bool on) override;
  HRESULT GetCustomSheetWidth(int32_t& width) override;
  HRESULT SetCustomSheetWidth(int32_t width) override;
  HRESULT GetCustomSheetHeight(int32_t& height) override;
  HRESULT SetCustomSheetHeight(int32_t height) override;
  HRESULT GetExtentX(int32_t& extent) override;
  HRESULT GetExtentY(int32_t& extent) override;
  HRESULT GetTitleBlockOn(bool& on) override;
  HRESULT SetTitleBlockOn(bool on) override;
  HRESULT GetReferenceZonesOn(bool& on) override;
  HRESULT SetReferenceZonesOn(bool on) override;
  HRESULT GetBorderOn(bool& on) override;
  HRESULT SetBorderOn(bool on) override;
  HRESULT GetShowTemplateGraphics(bool& on) override;
  HRESULT SetShowTemplateGraphics(bool on) override;
  HRESULT GetDisplayOption(bool& on) override;
  HRESULT SetDisplayOption(bool on) override;
  HRESULT RefreshGraphics() override;
  HRESULT AddComponent(ISch_Component* component) override;
  HRESULT RemoveComponent(ISch_Component* component) override;
  HRESULT GetLockState(bool& l) override;
  HRESULT SetLockState(bool l) override;
  HRESULT CreateLibraryIterator(ISch_Iterator** iterator) override;
  HRESULT GetComponentCount(int32_t& count) override;
  HRESULT GetConnectionsA(IConnectionsArray** connections) override;
  HRESULT GetConnectionsB(IConnectionsArray** connections) override;

  // Counts of live objects, for leak checks in tests.
  static int64_t LiveCount();
  // Number of times RefreshGraphics was asked.
  int32_t refreshCount = 0;

  ~SchObject();

 private:
  SchObject();
  // The interface a call of the method is recorded under.
  const char* InterfaceOf(const char* method) const { return RecordingActive() ? InterfaceName(method) : ""; }
  const char* InterfaceName(const char* method) const;
  HRESULT Insert(SchObject* o);
  HRESULT Take(SchObject* o);
  std::atomic<win::ULONG> refs_{0};
};

// Points where wires (buses = false) or buses (true) of a sheet meet.
struct SchConnectionPoint {
  TLocation location;
  int32_t objectCount = 0;
  bool manual = false;
};
std::vector<SchConnectionPoint> ComputeConnections(SchObject& sheet, bool buses);

// Collects objects of a container as an iterator would (depth as TIterationDepth; kinds 0 = all).
std::vector<SchPtr> CollectObjects(SchObject& container, int32_t depth, TObjectSet kinds);

// The host rectangle the document's objects cover; false when it has none.
bool SchObjectBounds(const SchObject& document, int32_t& left, int32_t& bottom, int32_t& right, int32_t& top);
// The host rectangle a picture of the document shows: the sheet, or the objects of a library
// with a margin (and the origin).
void SchPictureArea(const SchObject& document, int32_t& left, int32_t& bottom, int32_t& right, int32_t& top);

// UTF-8 and UTF-16.
std::string ToUtf8(const std::u16string& s);
std::u16string FromUtf8(std::string_view s);

}  // namespace host
