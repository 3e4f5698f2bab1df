// The schematic server's interfaces ("SCH"), as plug-ins see them. Every method returns an HRESULT
// except ISch_FontManager::GetFontId; wide texts are UTF-16; out interfaces are I** and carry one
// reference for the caller. Coordinates are host units (10,000 to the mil), y up; angles are degrees.
#pragma once
#include <cstdint>
#include <string>

#include "hostapi/interfaces.h"
#include "win/com.h"

namespace hostapi {

using TColor = uint32_t;      // 0x00BBGGRR
using TObjectSet = uint64_t;  // bit n for object kind n (0 to 63)

struct TLocation {
  int32_t X = 0;
  int32_t Y = 0;
  friend constexpr bool operator==(const TLocation&, const TLocation&) = default;
};

// Object kinds: the numbers CreateSchObject and the iterators take.
enum TObjectId : int32_t {
  eFirstObjectID = 0,
  eClipBoardContainer = 1,
  eNote = 2,
  eProbe = 3,
  eRectangle = 4,
  eLine = 5,
  eConnectionLine = 6,
  eBusEntry = 7,
  eArc = 8,
  eEllipticalArc = 9,
  eRoundRectangle = 10,
  eImage = 11,
  ePie = 12,
  eTextFrame = 13,
  eEllipse = 14,
  eJunction = 15,
  ePolygon = 16,
  ePolyline = 17,
  eWire = 18,
  eBus = 19,
  eBezier = 20,
  eLabel = 21,
  eNetLabel = 22,
  eDesignator = 23,
  eSchComponent = 24,
  eParameter = 25,
  eParameterSet = 26,
  eParameterList = 27,
  eSheetName = 28,
  eSheetFileName = 29,
  eSheet = 30,
  eSchLib = 31,
  eSymbol = 32,
  eNoERC = 33,
  eErrorMarker = 34,
  ePin = 35,
  ePort = 36,
  ePowerObject = 37,
  eSheetEntry = 38,
  eSheetSymbol = 39,
  eTemplate = 40,
  eTaskHolder = 41,
  eMapDefiner = 42,
  eImplementationMap = 43,
  eImplementation = 44,
  eImplementationsList = 45,
  eCrossSheetConnector = 46,
  eCompileMask = 47,
  eBusSystemComponent = 48,
  eBusSystemLink = 49,
  eBusSystemDesignator = 50,
  eHarnessConnector = 51,
  eHarnessEntry = 52,
  eHarnessConnectorType = 53,
  eSignalHarness = 54,
  eBusSystemPort = 55,
  eHighLevelCodeSymbol = 56,
  eHighLevelCodeEntry = 57,
  eBusSystemPinGroup = 58,
  eBlanket = 59,
  eLastObjectId = 60,
};

constexpr TObjectSet MkSet(int32_t kind) { return kind >= 0 && kind < 64 ? TObjectSet(1) << kind : 0; }

// Size classes: line widths (0, 100,000, 300,000, 500,000 units) and junction sizes.
enum TSize : int32_t { eSmallest = 0, eSmall = 1, eMedium = 2, eLarge = 3 };

enum TLineStyle : int32_t { eLineStyleSolid = 0, eLineStyleDashed = 1, eLineStyleDotted = 2 };

// Iteration depth: 0 the container's own children, 1 two levels, 2 every level (the default).
enum TIterationDepth : int32_t { eIterateFirstLevel = 0, eIterateTwoLevels = 1, eIterateAllLevels = 2 };

// Pin symbols (outer and inner).
enum TPinSymbol : int32_t {
  ePinSymbolNone = 0,
  ePinSymbolDot = 1,
  ePinSymbolInputFlow = 2,
  ePinSymbolOutputFlow = 33,
  ePinSymbolBidirectionalFlow = 34,
};

enum TPinElectrical : int32_t {
  ePinInput = 0,
  ePinInputOutput = 1,
  ePinOutput = 2,
  ePinOpenCollector = 3,
  ePinPassive = 4,
  ePinPower = 7,
};

// Standard sheet styles; the size of each is the host's.
enum TSheetStyle : int32_t {
  eSheetA4 = 0,
  eSheetA3 = 1,
  eSheetA2 = 2,
  eSheetA1 = 3,
  eSheetA0 = 4,
  eSheetA = 5,
  eSheetB = 6,
  eSheetC = 7,
  eSheetD = 8,
  eSheetE = 9,
  eSheetLetter = 10,
};

struct ISch_BasicContainer;
struct ISch_Iterator;
struct ISch_GraphicalObject;
struct ISch_Document;
struct ISch_Lib;
struct ISch_Component;
struct ISch_Designator;
struct ISch_Parameter;
struct ISch_FontManager;
struct ISch_Preferences;
struct ISch_Connection;
struct IConnectionsArray;

// Every schematic object, and every document.
struct ISch_BasicContainer : win::IUnknown {
  virtual HRESULT GetObjectId(int32_t& kind) = 0;
  // The container takes the object; it leaves any container it was in.
  virtual HRESULT AddSchObject(ISch_BasicContainer* object) = 0;
  virtual HRESULT RemoveSchObject(ISch_BasicContainer* object) = 0;
  virtual HRESULT CreateIterator(ISch_Iterator** iterator) = 0;
  // Ends the iterator: it yields nothing afterwards.
  virtual HRESULT DestroyIterator(ISch_Iterator* iterator) = 0;
  // None for a free object and for a document.
  virtual HRESULT GetOwner(ISch_BasicContainer** owner) = 0;
};

// Walks a container. Without a filter every kind passes; filter sets add up.
struct ISch_Iterator : win::IUnknown {
  virtual HRESULT SetIterationDepth(int32_t depth) = 0;
  virtual HRESULT AddFilterObjectSet(TObjectSet kinds) = 0;
  virtual HRESULT ApplyFilter() = 0;
  // None at the end.
  virtual HRESULT FirstObject(ISch_BasicContainer** object) = 0;
  virtual HRESULT NextObject(ISch_BasicContainer** object) = 0;
};

struct ISch_GraphicalObject : ISch_BasicContainer {
  virtual HRESULT GetLocation(TLocation& location) = 0;
  virtual HRESULT SetLocation(const TLocation& location) = 0;
  virtual HRESULT GetColor(TColor& color) = 0;
  virtual HRESULT SetColor(TColor color) = 0;
  virtual HRESULT GetAreaColor(TColor& color) = 0;
  virtual HRESULT SetAreaColor(TColor color) = 0;
  virtual HRESULT GetOwnerPartId(int32_t& id) = 0;
  virtual HRESULT SetOwnerPartId(int32_t id) = 0;
  virtual HRESULT GetOwnerPartDisplayMode(uint8_t& mode) = 0;
  virtual HRESULT SetOwnerPartDisplayMode(uint8_t mode) = 0;
  virtual HRESULT GetSelection(bool& selected) = 0;
  virtual HRESULT SetSelection(bool selected) = 0;
  // Turns the object (and its children) counter-clockwise about centre by quarter turns (0 to 3).
  virtual HRESULT RotateBy90(const TLocation& centre, int32_t quarterTurns) = 0;
  virtual HRESULT MoveBy(const TLocation& delta) = 0;
};

struct ISch_ParametrizedGroup : ISch_GraphicalObject {};

// A sheet (kind 30) or a library (kind 31).
struct ISch_Document : ISch_ParametrizedGroup {
  virtual HRESULT GetFileName(std::u16string& path) = 0;
  // The sheet's size: the custom size when custom sheets are on, else the style's.
  virtual HRESULT GetSheetSizeX(int32_t& width) = 0;
  virtual HRESULT GetSheetSizeY(int32_t& height) = 0;
  virtual HRESULT GetSheetStyle(int32_t& style) = 0;
  virtual HRESULT SetSheetStyle(int32_t style) = 0;
  virtual HRESULT GetUseCustomSheet(bool& on) = 0;
  virtual HRESULT SetUseCustomSheet(bool on) = 0;
  virtual HRESULT GetCustomSheetWidth(int32_t& width) = 0;
  virtual HRESULT SetCustomSheetWidth(int32_t width) = 0;
  virtual HRESULT GetCustomSheetHeight(int32_t& height) = 0;
  virtual HRESULT SetCustomSheetHeight(int32_t height) = 0;
  // The area that holds objects: the sheet's size, or a library's work area.
  virtual HRESULT GetExtentX(int32_t& extent) = 0;
  virtual HRESULT GetExtentY(int32_t& extent) = 0;
  // Sheet template parts; the import turns all four off after a custom size.
  virtual HRESULT GetTitleBlockOn(bool& on) = 0;
  virtual HRESULT SetTitleBlockOn(bool on) = 0;
  virtual HRESULT GetReferenceZonesOn(bool& on) = 0;
  virtual HRESULT SetReferenceZonesOn(bool on) = 0;
  virtual HRESULT GetBorderOn(bool& on) = 0;
  virtual HRESULT SetBorderOn(bool on) = 0;
  virtual HRESULT GetShowTemplateGraphics(bool& on) = 0;
  virtual HRESULT SetShowTemplateGraphics(bool on) = 0;
  // The document's display option: its visible grid.
  virtual HRESULT GetDisplayOption(bool& on) = 0;
  virtual HRESULT SetDisplayOption(bool on) = 0;
  virtual HRESULT RefreshGraphics() = 0;
};

struct ISch_Lib : ISch_Document {
  virtual HRESULT AddComponent(ISch_Component* component) = 0;
  virtual HRESULT RemoveComponent(ISch_Component* component) = 0;
  virtual HRESULT GetLockState(bool& locked) = 0;
  virtual HRESULT SetLockState(bool locked) = 0;
  // Walks the library's components (and, deeper, their objects).
  virtual HRESULT CreateLibraryIterator(ISch_Iterator** iterator) = 0;
  virtual HRESULT GetComponentCount(int32_t& count) = 0;
};

struct ISch_Rectangle : ISch_GraphicalObject {
  virtual HRESULT GetCorner(TLocation& corner) = 0;
  virtual HRESULT SetCorner(const TLocation& corner) = 0;
  virtual HRESULT GetLineWidth(int32_t& size) = 0;
  virtual HRESULT SetLineWidth(int32_t size) = 0;
  virtual HRESULT GetIsSolid(bool& solid) = 0;
  virtual HRESULT SetIsSolid(bool solid) = 0;
};

struct ISch_RoundRectangle : ISch_Rectangle {
  virtual HRESULT GetCornerXRadius(int32_t& radius) = 0;
  virtual HRESULT SetCornerXRadius(int32_t radius) = 0;
  virtual HRESULT GetCornerYRadius(int32_t& radius) = 0;
  virtual HRESULT SetCornerYRadius(int32_t radius) = 0;
};

// A straight line from the location to the corner.
struct ISch_Line : ISch_GraphicalObject {
  virtual HRESULT GetCorner(TLocation& corner) = 0;
  virtual HRESULT SetCorner(const TLocation& corner) = 0;
  virtual HRESULT GetLineWidth(int32_t& size) = 0;
  virtual HRESULT SetLineWidth(int32_t size) = 0;
  virtual HRESULT GetLineStyle(int32_t& style) = 0;
  virtual HRESULT SetLineStyle(int32_t style) = 0;
};

// Centred at the location.
struct ISch_Ellipse : ISch_GraphicalObject {
  virtual HRESULT GetRadius(int32_t& radius) = 0;
  virtual HRESULT SetRadius(int32_t radius) = 0;
  virtual HRESULT GetSecondaryRadius(int32_t& radius) = 0;
  virtual HRESULT SetSecondaryRadius(int32_t radius) = 0;
  virtual HRESULT GetLineWidth(int32_t& size) = 0;
  virtual HRESULT SetLineWidth(int32_t size) = 0;
  virtual HRESULT GetIsSolid(bool& solid) = 0;
  virtual HRESULT SetIsSolid(bool solid) = 0;
};

// Centred at the location; counter-clockwise from the start angle to the end angle.
struct ISch_Arc : ISch_GraphicalObject {
  virtual HRESULT GetRadius(int32_t& radius) = 0;
  virtual HRESULT SetRadius(int32_t radius) = 0;
  virtual HRESULT GetStartAngle(double& angle) = 0;
  virtual HRESULT SetStartAngle(double angle) = 0;
  virtual HRESULT GetEndAngle(double& angle) = 0;
  virtual HRESULT SetEndAngle(double angle) = 0;
  virtual HRESULT GetLineWidth(int32_t& size) = 0;
  virtual HRESULT SetLineWidth(int32_t size) = 0;
};

// The radius runs along x, the secondary radius along y.
struct ISch_EllipticalArc : ISch_Arc {
  virtual HRESULT GetSecondaryRadius(int32_t& radius) = 0;
  virtual HRESULT SetSecondaryRadius(int32_t radius) = 0;
};

struct ISch_Pie : ISch_Arc {
  virtual HRESULT GetIsSolid(bool& solid) = 0;
  virtual HRESULT SetIsSolid(bool solid) = 0;
};

// Vertices are numbered from 1; the location is the first vertex.
struct ISch_Polyline : ISch_GraphicalObject {
  virtual HRESULT GetVerticesCount(int32_t& count) = 0;
  virtual HRESULT SetVerticesCount(int32_t count) = 0;
  virtual HRESULT GetVertex(int32_t index, TLocation& vertex) = 0;
  virtual HRESULT SetVertex(int32_t index, const TLocation& vertex) = 0;
  virtual HRESULT GetLineWidth(int32_t& size) = 0;
  virtual HRESULT SetLineWidth(int32_t size) = 0;
  virtual HRESULT GetLineStyle(int32_t& style) = 0;
  virtual HRESULT SetLineStyle(int32_t style) = 0;
};

struct ISch_Polygon : ISch_GraphicalObject {
  virtual HRESULT GetVerticesCount(int32_t& count) = 0;
  virtual HRESULT SetVerticesCount(int32_t count) = 0;
  virtual HRESULT GetVertex(int32_t index, TLocation& vertex) = 0;
  virtual HRESULT SetVertex(int32_t index, const TLocation& vertex) = 0;
  virtual HRESULT GetLineWidth(int32_t& size) = 0;
  virtual HRESULT SetLineWidth(int32_t size) = 0;
  virtual HRESULT GetIsSolid(bool& solid) = 0;
  virtual HRESULT SetIsSolid(bool solid) = 0;
};

// Wires and buses are polylines that connect.
struct ISch_Wire : ISch_Polyline {};
struct ISch_Bus : ISch_Polyline {};

// Text anchored at its location; the orientation is in quarter turns (0 to 3).
struct ISch_Label : ISch_GraphicalObject {
  virtual HRESULT GetText(std::u16string& text) = 0;
  virtual HRESULT SetText(const std::u16string& text) = 0;
  virtual HRESULT GetFontId(int32_t& id) = 0;
  virtual HRESULT SetFontId(int32_t id) = 0;
  virtual HRESULT GetOrientation(int32_t& quarterTurns) = 0;
  virtual HRESULT SetOrientation(int32_t quarterTurns) = 0;
};

struct ISch_NetLabel : ISch_Label {};

// The text option: the text is placed automatically next to its owner.
struct ISch_ComplexText : ISch_Label {
  virtual HRESULT GetTextOption(bool& on) = 0;
  virtual HRESULT SetTextOption(bool on) = 0;
};

// The parameter option: the text is hidden.
struct ISch_Parameter : ISch_ComplexText {
  virtual HRESULT GetName(std::u16string& name) = 0;
  virtual HRESULT SetName(const std::u16string& name) = 0;
  virtual HRESULT GetParameterOption(bool& on) = 0;
  virtual HRESULT SetParameterOption(bool on) = 0;
};

struct ISch_Designator : ISch_Parameter {};

struct ISch_Junction : ISch_GraphicalObject {
  virtual HRESULT GetSize(int32_t& size) = 0;
  virtual HRESULT SetSize(int32_t size) = 0;
};

// A pin starts at its location and runs its length in the direction of its orientation
// (quarter turns counter-clockwise from +x); the far end is its electrical end.
struct ISch_Pin : ISch_GraphicalObject {
  virtual HRESULT GetOrientation(int32_t& quarterTurns) = 0;
  virtual HRESULT SetOrientation(int32_t quarterTurns) = 0;
  virtual HRESULT GetPinLength(int32_t& length) = 0;
  virtual HRESULT SetPinLength(int32_t length) = 0;
  virtual HRESULT GetOuterSymbol(int32_t& symbol) = 0;
  virtual HRESULT SetOuterSymbol(int32_t symbol) = 0;
  virtual HRESULT GetInnerSymbol(int32_t& symbol) = 0;
  virtual HRESULT SetInnerSymbol(int32_t symbol) = 0;
  virtual HRESULT GetElectricalType(int32_t& type) = 0;
  virtual HRESULT SetElectricalType(int32_t type) = 0;
  virtual HRESULT GetName(std::u16string& name) = 0;
  virtual HRESULT SetName(const std::u16string& name) = 0;
  virtual HRESULT GetDesignator(std::u16string& designator) = 0;
  virtual HRESULT SetDesignator(const std::u16string& designator) = 0;
};

// A component holds its primitives, pins, designator and comment as children.
struct ISch_Component : ISch_ParametrizedGroup {
  virtual HRESULT GetLibraryName(std::u16string& name) = 0;
  virtual HRESULT SetLibraryName(const std::u16string& name) = 0;
  virtual HRESULT GetDesignator(ISch_Designator** designator) = 0;
  virtual HRESULT GetComment(ISch_Parameter** comment) = 0;
  virtual HRESULT GetUniqueId(std::u16string& id) = 0;
  virtual HRESULT SetUniqueId(const std::u16string& id) = 0;
  virtual HRESULT GetComponentOption(int32_t& option) = 0;
  virtual HRESULT SetComponentOption(int32_t option) = 0;
  virtual HRESULT GetPartCount(int32_t& count) = 0;
  virtual HRESULT SetPartCount(int32_t count) = 0;
  virtual HRESULT GetCurrentPartId(int32_t& id) = 0;
  virtual HRESULT SetCurrentPartId(int32_t id) = 0;
  virtual HRESULT GetDisplayMode(uint8_t& mode) = 0;
  virtual HRESULT SetDisplayMode(uint8_t mode) = 0;
};

// Fonts by their attributes; the same attributes give the same id. Sizes are in units of
// 100,000 host units (a size of 10 is a cell 0.1 inch high); rotation in degrees.
struct ISch_FontManager : win::IUnknown {
  // Returns the id directly (1 and up).
  virtual int32_t GetFontId(int32_t size, int32_t rotation, bool underline, bool italic, bool bold,
                            bool strikeOut, const std::u16string& name) = 0;
  virtual HRESULT GetFontCount(int32_t& count) = 0;
  // Fails for an unknown id.
  virtual HRESULT GetFontSpec(int32_t id, int32_t& size, int32_t& rotation, bool& underline, bool& italic,
                              bool& bold, bool& strikeOut, std::u16string& name) = 0;
};

// Editor preferences. Display option A: copies and pictures are drawn in black and white;
// display option B: selected objects are drawn highlighted. Junction size A is that of wire
// junctions, B that of bus junctions.
struct ISch_Preferences : win::IUnknown {
  virtual HRESULT GetPinTypeArrows(bool& on) = 0;
  virtual HRESULT SetPinTypeArrows(bool on) = 0;
  virtual HRESULT GetJunctionSizeA(int32_t& size) = 0;
  virtual HRESULT SetJunctionSizeA(int32_t size) = 0;
  virtual HRESULT GetJunctionSizeB(int32_t& size) = 0;
  virtual HRESULT SetJunctionSizeB(int32_t size) = 0;
  virtual HRESULT GetDisplayOptionA(bool& on) = 0;
  virtual HRESULT SetDisplayOptionA(bool on) = 0;
  virtual HRESULT GetDisplayOptionB(bool& on) = 0;
  virtual HRESULT SetDisplayOptionB(bool on) = 0;
  virtual HRESULT GetShowTemplate(bool& on) = 0;
  virtual HRESULT SetShowTemplate(bool on) = 0;
};

// A point where wires (or buses) meet.
struct ISch_Connection : win::IUnknown {
  virtual HRESULT GetLocation(TLocation& location) = 0;
  // Wire arms that meet there: an end counts 1, a wire passing through counts 2.
  virtual HRESULT GetObjectCount(int32_t& count) = 0;
  // True when a placed junction stands there.
  virtual HRESULT GetIsManual(bool& manual) = 0;
};

struct IConnectionsArray : win::IUnknown {
  virtual HRESULT GetCount(int32_t& count) = 0;
  virtual HRESULT GetItem(int32_t index, ISch_Connection** item) = 0;
};

// Offered by a sheet: A the wire connections, B the bus connections, computed when asked.
struct ISch_SheetConnectivity : win::IUnknown {
  virtual HRESULT GetConnectionsA(IConnectionsArray** connections) = 0;
  virtual HRESULT GetConnectionsB(IConnectionsArray** connections) = 0;
};

// The schematic server; the module named "SCH" offers it.
struct ISch_ServerInterface : win::IUnknown {
  // None when no schematic document is current.
  virtual HRESULT GetCurrentDocument(ISch_Document** document) = 0;
  // An open schematic document (sheet or library) by path, compared without case; none otherwise.
  virtual HRESULT GetDocumentByPath(const std::u16string& path, ISch_Document** document) = 0;
  // A new free object of a placeable kind; other kinds fail with E_INVALIDARG.
  virtual HRESULT CreateSchObject(int32_t kind, int32_t flags, ISch_BasicContainer** object) = 0;
  // A free copy of the library's component of that name (without case); none when there is none.
  virtual HRESULT LoadLibraryComponent(const std::u16string& name, const std::u16string& libraryPath,
                                       ISch_Component** component) = 0;
  virtual HRESULT GetFontManager(ISch_FontManager** manager) = 0;
  virtual HRESULT GetPreferences(ISch_Preferences** preferences) = 0;
};

}  // namespace hostapi

#define HOSTAPI_SCH_IID(I, g) \
  template <>                 \
  inline constexpr win::GUID win::IID_of<hostapi::I> = win::MakeGUID(g)
HOSTAPI_SCH_IID(ISch_ServerInterface, "{3E4C887F-1547-445E-A912-A85213A54D37}");
HOSTAPI_SCH_IID(ISch_BasicContainer, "{C2A5E3D1-7B40-4F86-9E21-5D0B8A6C3F14}");
HOSTAPI_SCH_IID(ISch_Iterator, "{8D61F0B2-3C9E-4A57-B184-E27A05D9C6F3}");
HOSTAPI_SCH_IID(ISch_GraphicalObject, "{79FAF40A-C417-4229-998F-7E2F9DD04C2A}");
HOSTAPI_SCH_IID(ISch_ParametrizedGroup, "{4F0C9A7E-61D2-4B38-A5F9-0E83C1B27D46}");
HOSTAPI_SCH_IID(ISch_Document, "{1011CD37-AD0B-49F0-B6E3-272FECDB7C0E}");
HOSTAPI_SCH_IID(ISch_Lib, "{B93E1F6A-2D05-4C7B-8A64-F1D27E0A953C}");
HOSTAPI_SCH_IID(ISch_Rectangle, "{0F4CD403-AE47-4C2B-8904-BE799C275BCE}");
HOSTAPI_SCH_IID(ISch_RoundRectangle, "{6E2B8D40-A17C-4F93-B05E-3C9A14F28D67}");
HOSTAPI_SCH_IID(ISch_Line, "{A4D71C29-5E83-4B06-9F1A-72C0E5B36D81}");
HOSTAPI_SCH_IID(ISch_Ellipse, "{50286CCC-CFCB-4CB6-98AE-A573995272D8}");
HOSTAPI_SCH_IID(ISch_Arc, "{873AC957-C4D2-455A-86C3-F60C085E4186}");
HOSTAPI_SCH_IID(ISch_EllipticalArc, "{14C5EC56-E59A-4A03-9FD4-FE7648F834D8}");
HOSTAPI_SCH_IID(ISch_Pie, "{D05F3A82-9B14-4E6C-A723-18E6B4C0F95A}");
HOSTAPI_SCH_IID(ISch_Polyline, "{6AA95A00-601D-4BD4-937F-5FDC84CD7939}");
HOSTAPI_SCH_IID(ISch_Polygon, "{84021242-90F1-4E18-90F0-99EA8E38E575}");
HOSTAPI_SCH_IID(ISch_Wire, "{2C8E4B17-F6A3-4D90-8B52-C41E7A09D3F6}");
HOSTAPI_SCH_IID(ISch_Bus, "{93B0D6E4-1A2F-4C85-B7E6-0D5C38A1F427}");
HOSTAPI_SCH_IID(ISch_Label, "{8244E83D-FC57-4C3E-8612-F2AB672B1149}");
HOSTAPI_SCH_IID(ISch_NetLabel, "{5A17C3E9-B84D-4F20-96C1-E3F0A25B7D48}");
HOSTAPI_SCH_IID(ISch_ComplexText, "{E7C2905B-3F6A-4D1E-A8B3-5296D0C4E71F}");
HOSTAPI_SCH_IID(ISch_Parameter, "{1B94F6D2-C075-4A3E-9D28-B6E1A3570C9D}");
HOSTAPI_SCH_IID(ISch_Designator, "{F3A06E8C-42D9-4B71-85E0-A9C7D21B64F5}");
HOSTAPI_SCH_IID(ISch_Junction, "{07D5B2A9-E6C1-4F38-B94D-2A81F0C7E356}");
HOSTAPI_SCH_IID(ISch_Pin, "{C8E13F70-5D2B-4A96-81F4-6B0E9D27A3C5}");
HOSTAPI_SCH_IID(ISch_Component, "{176E4210-AE60-445E-9BF2-A57815DC9EAF}");
HOSTAPI_SCH_IID(ISch_FontManager, "{3D9A27F1-84E6-4C0B-A5D3-F71B02E6C948}");
HOSTAPI_SCH_IID(ISch_Preferences, "{A61E4C08-D7B3-4295-8F1A-0C53E9B72D64}");
HOSTAPI_SCH_IID(ISch_Connection, "{4B8F0E25-96D1-4A7C-B3E8-D20A5C61F794}");
HOSTAPI_SCH_IID(IConnectionsArray, "{E05C7A93-2B68-4F1D-9A47-83F6D1C0B25E}");
HOSTAPI_SCH_IID(ISch_SheetConnectivity, "{7F17C746-17FF-47FA-B636-EF96692869C3}");
#undef HOSTAPI_SCH_IID
