/*
 * Builds schematic primitives and library components in a host document or in the current
 * component, from coordinates in host units. The constructor finds the document and fixes the
 * bounds that later tests use. The primitive methods share one path: reset the per-object tally,
 * test the bounds, create the host object, copy the public drawing state onto it and hand it to
 * Attach. Colours, fill, line-width class and font id must therefore be set before the call that
 * draws. Objects that fail the bounds are counted and dropped, and a failing host call raises
 * through OleCheck.
 */
#include "sch_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <vcl/sysutils.h>
#include <win/user32.h>

#include "cad_options.h"
#include "dwg_import.h"
#include "dwg_import_internal.h"
#include "rt_host.h"
#include "rt_schematic_tables.h"
#include "rt_strings.h"

namespace ex {

using hostapi::TLocation;
using win::ComPtr;

namespace {

// The host's own object kind numbers: they are passed to CreateSchObject and compared with what
// GetObjectId returns, so they can't be renumbered here.
constexpr int32_t kKindRectangle = 4;
constexpr int32_t kKindArc = 8;
constexpr int32_t kKindEllipticalArc = 9;
constexpr int32_t kKindEllipse = 14;
constexpr int32_t kKindPolygon = 16;
constexpr int32_t kKindPolyline = 17;
constexpr int32_t kKindLabel = 21;
constexpr int32_t kKindDesignator = 23;
constexpr int32_t kKindParameter = 25;
constexpr int32_t kKindSheet = 30;
constexpr int32_t kKindLibrary = 31;

// Font heights beyond this many pixels are fitted as this height.
constexpr int32_t kMaxFittedFontHeight = 20000;

// Only exactly 90, 180 and 270 turn anything. Other angles, such as 45, 360 or -90, count as no
// rotation.
int32_t QuarterTurns(int32_t rotation) {
  switch (rotation) {
    case 90: return 1;
    case 180: return 2;
    case 270: return 3;
    default: return 0;
  }
}

// The setting may hold a fraction, so it is read as text and scaled by 10000: "2.5" becomes 25000.
// The fallback goes through the same conversion and is thus in the unscaled unit of the setting.
int32_t Threshold(const std::string& key, int32_t fallback) {
  std::string text = TDWGImportObject::ReadIniString(key, vcl::IntToStr(fallback));
  return detail::RoundSaturated(vcl::StrToFloat(text) * 10000.0);
}

// Maps a class to its width, scales that and maps it back. The sign of the scale is dropped
// because a mirrored component has a negative one. Classes outside 0 to 3, and a class whose width
// is zero, come back unchanged.
int32_t ClassOfScaledWidth(int32_t cls, double scale) {
  if (cls < 0 || cls > 3) return cls;
  int32_t w = rt::LineWidthByClass[cls];
  if (w == 0) return cls;
  int32_t scaled = detail::RoundSaturated(w * std::fabs(scale));
  if (scaled == 0) return 0;
  // Classes 1 and 2 need an exact match with their table width; other non-zero widths become class
  // 3.
  if (scaled == rt::LineWidthByClass[1]) return 1;
  if (scaled == rt::LineWidthByClass[2]) return 2;
  return 3;
}

// A mirroring scale must not make a radius negative: 300 at -0.5 gives 150.
int32_t ScaledRadius(int32_t radius, double scale) { return detail::RoundSaturated(radius * std::fabs(scale)); }

}  // namespace

// Without a server or a document the constructor returns early and the four bounds stay zero, so
// only the point (0, 0) passes InBounds.
TSchObjects::TSchObjects(vcl::TComponent* owner, const std::string& targetPath)
    : vcl::TComponent(owner), FTargetPath(targetPath) {
  // The width thresholds are read before the server is asked for, so WidthClass works even when no
  // document is found.
  const TOptions& options = Options();
  FSmallest = Threshold("ImportSmallest", options.ImportSmallest);
  FSmall = Threshold("ImportSmall", options.ImportSmall);
  FMedium = Threshold("ImportMedium", options.ImportMedium);

  FServer = rt::GetSchServer();
  ComPtr<hostapi::ISch_ServerInterface>& server = FServer;
  if (!server) return;
  ComPtr<hostapi::ISch_Document> document;
  // SameText against an empty string is the test for "use the current document".
  if (vcl::SameText(FTargetPath, ""))
    rt::OleCheck(server->GetCurrentDocument(document.put()));
  else
    rt::OleCheck(server->GetDocumentByPath(rt::PathToWide(FTargetPath), document.put()));
  FTargetDocument = document.As<hostapi::ISch_Document>();
  if (!FTargetDocument) return;

  int32_t kind = 0;
  rt::OleCheck(FTargetDocument->GetObjectId(kind));
  if (kind == kKindSheet) {
    // The drawing's extents, and at least the sheet itself: objects on the sheet are kept.
    int32_t width = 0, height = 0;
    rt::OleCheck(FTargetDocument->GetSheetSizeX(width));
    rt::OleCheck(FTargetDocument->GetSheetSizeY(height));
    TDWGImportObject* import = ImportObject();
    // A missing import object counts as extent 0, which leaves the sheet size alone to decide.
    FRight = std::max(import ? import->Right : 0, width);
    FTop = std::max(import ? import->Top : 0, height);
  } else {
    rt::OleCheck(FTargetDocument->GetExtentX(FRight));
    rt::OleCheck(FTargetDocument->GetExtentY(FTop));
    // Mirrors the extents to the negative side: extents of 5000 by 3000 allow x from -5000 to 5000
    // and y from -3000 to 3000. For other kinds the left and bottom bounds stay 0.
    if (kind == kKindLibrary) {
      // Library components are drawn about their origin.
      FLeft = -FRight;
      FBottom = -FTop;
    }
  }
}

// Members are destroyed in reverse order of declaration, which would release the server before the
// component; clearing it here lets the component go first.
TSchObjects::~TSchObjects() { FCurrentComponent = nullptr; }

// While a component is set, Attach adds new primitives to it; null sends them to the target
// document again.
void TSchObjects::SetCurrentComponent(hostapi::ISch_Component* component) {
  FCurrentComponent = ComPtr<hostapi::ISch_Component>(component);
}

// Each threshold is the exclusive upper limit of its class, and the order of the tests needs them
// ascending. With thresholds 10, 20 and 30, a width of 9 is class 0, 10 is class 1 and 30 is class
// 3.
int32_t TSchObjects::WidthClass(int64_t width) const {
  if (width < FSmallest) return 0;
  if (width < FSmall) return 1;
  if (width < FMedium) return 2;
  return 3;
}

// May run several times for one object, yet counts it once, until BeginObject clears the
// per-object flag. FOutside is not cleared there and records that something was left out at some
// time.
void TSchObjects::MarkOutside() {
  FOutside = true;
  if (!FObjectOutside) ++FOutsideCount;
  FObjectOutside = true;
}

// Must come before the first bounds test of an object; otherwise the object inherits the outside
// flag and reach of the one before. INT32_MIN stands for "nothing reached yet", so the first point
// wins the maximum.
void TSchObjects::BeginObject() {
  FObjectOutside = false;
  FObjectRight = FObjectTop = INT32_MIN;
}

// Keeps the pointer, not a copy, so the name must live as long as the builder. Comparing addresses
// first is the quick path; the text comparison catches equal names stored at different addresses.
void TSchObjects::Placed(const char* kind) {
  auto same = std::find_if(FPlaced.begin(), FPlaced.end(), [kind](const auto& p) { return p.first == kind; });
  if (same == FPlaced.end())
    same = std::find_if(FPlaced.begin(), FPlaced.end(), [kind](const auto& p) { return std::strcmp(p.first, kind) == 0; });
  if (same == FPlaced.end())
    FPlaced.emplace_back(kind, 1);
  else
    ++same->second;
  // The reach of the object is merged only now, so an object that was dropped never widens the
  // placed extents.
  FPlacedRight = std::max(FPlacedRight, FObjectRight);
  FPlacedTop = std::max(FPlacedTop, FObjectTop);
}

std::map<std::string, int> TSchObjects::PlacedByKind() const {
  std::map<std::string, int> byKind;
  for (const auto& [kind, count] : FPlaced) byKind[kind] += count;
  return byKind;
}

int TSchObjects::PlacedCount() const {
  int n = 0;
  for (const auto& [kind, count] : FPlaced) n += count;
  return n;
}

// Testing two opposite corners is enough because the bounds are an axis-parallel box. If the first
// is outside, the second is not tested.
bool TSchObjects::RectInBounds(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return InBounds(x1, y1) && InBounds(x2, y2);
}

// Gives null without a server, and callers then leave without drawing. They ask the result for the
// specific interface with As, and test that too.
ComPtr<hostapi::ISch_BasicContainer> TSchObjects::NewObject(int32_t kind) {
  ComPtr<hostapi::ISch_BasicContainer> object;
  if (!FServer) return object;
  rt::OleCheck(FServer->CreateSchObject(kind, 0, object.put()));
  return object;
}

// The last step of the primitive methods. With a current component, the object takes over its part
// and display mode before it is added, and it is not counted by Placed. With neither component nor
// document, nothing happens.
void TSchObjects::Attach(hostapi::ISch_GraphicalObject* object) {
  if (FCurrentComponent) {
    int32_t part = 0;
    uint8_t mode = 0;
    rt::OleCheck(FCurrentComponent->GetCurrentPartId(part));
    rt::OleCheck(FCurrentComponent->GetDisplayMode(mode));
    rt::OleCheck(object->SetOwnerPartId(part));
    rt::OleCheck(object->SetOwnerPartDisplayMode(mode));
    rt::OleCheck(FCurrentComponent->AddSchObject(object));
  } else if (FTargetDocument) {
    rt::OleCheck(FTargetDocument->AddSchObject(object));
    int32_t kind = 0;
    rt::OleCheck(object->GetObjectId(kind));
    // A kind number outside the name table is tallied as "Object" instead of indexing past its
    // end.
    Placed(kind >= 0 && size_t(kind) < rt::SchObjectKindNames.size() ? rt::SchObjectKindNames[size_t(kind)] : "Object");
  }
}

void TSchObjects::AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  BeginObject();
  if (!RectInBounds(x1, y1, x2, y2)) return;
  auto rect = NewObject(kKindRectangle).As<hostapi::ISch_Rectangle>();
  if (!rect) return;
  rt::OleCheck(rect->SetLocation({x1, y1}));
  rt::OleCheck(rect->SetCorner({x2, y2}));
  rt::OleCheck(rect->SetColor(Color));
  rt::OleCheck(rect->SetAreaColor(AreaColor));
  rt::OleCheck(rect->SetIsSolid(Fill));
  rt::OleCheck(rect->SetLineWidth(LineWidthClass));
  Attach(rect.get());
}

// Only the centre is tested against the bounds, so an ellipse may stick out of them. The radii
// enter the placed extents through Reach.
void TSchObjects::AddEllipse(int32_t x, int32_t y, double radius, double secondaryRadius) {
  BeginObject();
  if (!InBounds(x, y)) return;
  int32_t r1 = 0, r2 = 0;
  // A radius that doesn't fit 32 bits is counted as outside, like a centre beyond the bounds.
  if (!detail::RoundToInt32(radius, r1) || !detail::RoundToInt32(secondaryRadius, r2)) {
    MarkOutside();
    return;
  }
  // Summed in 64 bits because centre plus radius can pass the 32-bit limit: 2000000000 +
  // 1000000000 is 3000000000, which Reach then clamps to 2147483647.
  Reach(int64_t(x) + std::abs(int64_t(r1)), int64_t(y) + std::abs(int64_t(r2)));
  auto ellipse = NewObject(kKindEllipse).As<hostapi::ISch_Ellipse>();
  if (!ellipse) return;
  rt::OleCheck(ellipse->SetLocation({x, y}));
  rt::OleCheck(ellipse->SetRadius(r1));
  rt::OleCheck(ellipse->SetSecondaryRadius(r2));
  rt::OleCheck(ellipse->SetColor(Color));
  rt::OleCheck(ellipse->SetAreaColor(AreaColor));
  rt::OleCheck(ellipse->SetIsSolid(Fill));
  rt::OleCheck(ellipse->SetLineWidth(LineWidthClass));
  Attach(ellipse.get());
}

// The reach is that of the full circle, whatever the angles, so the extents may be larger than the
// visible arc.
void TSchObjects::AddArc(int32_t x, int32_t y, int32_t radius, double startAngle, double endAngle) {
  BeginObject();
  if (!InBounds(x, y)) return;
  Reach(int64_t(x) + std::abs(int64_t(radius)), int64_t(y) + std::abs(int64_t(radius)));
  auto arc = NewObject(kKindArc).As<hostapi::ISch_Arc>();
  if (!arc) return;
  rt::OleCheck(arc->SetLocation({x, y}));
  rt::OleCheck(arc->SetRadius(radius));
  rt::OleCheck(arc->SetStartAngle(startAngle));
  rt::OleCheck(arc->SetEndAngle(endAngle));
  rt::OleCheck(arc->SetLineWidth(LineWidthClass));
  rt::OleCheck(arc->SetColor(Color));
  Attach(arc.get());
}

void TSchObjects::AddEllipticalArc(int32_t x, int32_t y, int32_t radius, int32_t secondaryRadius,
                                   double startAngle, double endAngle) {
  BeginObject();
  if (!InBounds(x, y)) return;
  // The primary radius runs along x and the secondary along y.
  Reach(int64_t(x) + std::abs(int64_t(radius)), int64_t(y) + std::abs(int64_t(secondaryRadius)));
  auto arc = NewObject(kKindEllipticalArc).As<hostapi::ISch_EllipticalArc>();
  if (!arc) return;
  rt::OleCheck(arc->SetLocation({x, y}));
  rt::OleCheck(arc->SetRadius(radius));
  rt::OleCheck(arc->SetSecondaryRadius(secondaryRadius));
  rt::OleCheck(arc->SetStartAngle(startAngle));
  rt::OleCheck(arc->SetEndAngle(endAngle));
  rt::OleCheck(arc->SetLineWidth(LineWidthClass));
  rt::OleCheck(arc->SetColor(Color));
  Attach(arc.get());
}

namespace {

// Sets the vertices while they are inside; true when every one was.
template <class Poly>
bool FillVertices(TSchObjects& builder, Poly* poly, const TSchPointBuffer& points, int32_t count) {
  // Clamped to the buffer size, as the count comes from the caller and the loop indexes the fixed
  // array with it.
  count = std::clamp(count, 0, kSchPointBufferSize);
  // Starts false so that a shape with no vertices is reported as not inside and its caller doesn't
  // attach it.
  bool allInside = false;
  rt::OleCheck(poly->SetVerticesCount(count));
  int32_t n = 0;
  // The count is read back and the smaller one used, so no vertex is set that the host has not
  // made room for.
  rt::OleCheck(poly->GetVerticesCount(n));
  n = std::min(n, count);
  for (int32_t i = 1; i <= n; ++i) {
    const TSchPoint& p = points[i - 1];
    // InBounds also marks the object outside. The loop stops at the first such vertex, leaving the
    // shape partly filled, so callers must not attach it.
    if (!builder.InBounds(p.X, p.Y)) {
      allInside = false;
      break;
    }
    allInside = true;
    // Host vertices are numbered from 1, the buffer from 0.
    rt::OleCheck(poly->SetVertex(i, {p.X, p.Y}));
  }
  return allInside;
}

}  // namespace

// The bounds are tested vertex by vertex while filling, hence after the host object exists. An
// object that fails is simply not attached, so one point outside drops the whole polyline.
void TSchObjects::AddPolyline(const TSchPointBuffer& points, int32_t count) {
  BeginObject();
  auto poly = NewObject(kKindPolyline).As<hostapi::ISch_Polyline>();
  if (!poly) return;
  bool allInside = FillVertices(*this, poly.get(), points, count);
  rt::OleCheck(poly->SetColor(Color));
  rt::OleCheck(poly->SetLineStyle(LineStyle));
  rt::OleCheck(poly->SetLineWidth(LineWidthClass));
  if (allInside) Attach(poly.get());
}

void TSchObjects::AddPolygon(const TSchPointBuffer& points, int32_t count) {
  BeginObject();
  auto poly = NewObject(kKindPolygon).As<hostapi::ISch_Polygon>();
  if (!poly) return;
  bool allInside = FillVertices(*this, poly.get(), points, count);
  rt::OleCheck(poly->SetLineWidth(LineWidthClass));
  rt::OleCheck(poly->SetIsSolid(Fill));
  rt::OleCheck(poly->SetColor(Color));
  rt::OleCheck(poly->SetAreaColor(AreaColor));
  if (allInside) Attach(poly.get());
}

void TSchObjects::AddLabel(int32_t x, int32_t y, int32_t rotation, const std::string& text) {
  BeginObject();
  if (!InBounds(x, y)) return;
  auto label = NewObject(kKindLabel).As<hostapi::ISch_Label>();
  if (!label) return;
  rt::OleCheck(label->SetLocation({x, y}));
  int32_t turns = QuarterTurns(rotation);
  rt::OleCheck(label->SetFontId(FontId));
  // The location is read back from the host and serves as the pivot, so the label turns about its
  // own anchor.
  TLocation at;
  rt::OleCheck(label->GetLocation(at));
  rt::OleCheck(label->RotateBy90(at, turns));
  rt::OleCheck(label->SetText(rt::AnsiToWide(rt::ShortStr(text))));
  rt::OleCheck(label->SetColor(LabelColor));
  Attach(label.get());
}

// Loads a block from the library, moves and turns it, numbers and scales it, then adds it to the
// document. Only the placement point is tested against the bounds and enters the extents; the
// component's body is not measured.
void TSchObjects::PlaceComponent(int32_t x, int32_t y, int32_t rotation, const std::string& blockName,
                                 double scaleX, double scaleY) {
  BeginObject();
  if (!InBounds(x, y)) return;
  int32_t turns = QuarterTurns(rotation);
  hostapi::ISch_ServerInterface* server = FServer.get();
  if (!server) return;
  TDWGImportObject* import = ImportObject();
  std::string libraryPath = import ? import->LibraryPath : std::string();
  // Without a running import, the library is looked for beside the target document, under the same
  // name with the library extension.
  if (!import && FTargetDocument) {
    std::u16string path;
    rt::OleCheck(FTargetDocument->GetFileName(path));
    libraryPath = vcl::ChangeFileExt(rt::WideToPath(path), kLibraryExtension);
  }
  // Components usually come from one library, so the wide form of its path is converted again only
  // when the path changes.
  if (libraryPath != FLibraryPath) {
    FLibraryPath = libraryPath;
    FLibraryPathWide = rt::PathToWide(libraryPath);
  }
  ComPtr<hostapi::ISch_Component> loaded;
  rt::OleCheck(server->LoadLibraryComponent(rt::AnsiToWide(rt::ShortStr(blockName)), FLibraryPathWide, loaded.put()));
  auto component = loaded.As<hostapi::ISch_Component>();
  if (!component) return;

  // Without a workspace the component keeps the id it was loaded with.
  if (ComPtr<hostapi::IWorkspace> workspace = detail::GetWorkspaceFromHost()) {
    std::u16string id;
    rt::OleCheck(workspace->GenerateUniqueId(id));
    rt::OleCheck(component->SetUniqueId(id));
  }
  rt::OleCheck(component->SetComponentOption(1));

  TLocation origin;
  rt::OleCheck(component->GetLocation(origin));
  // The move is relative: a component loaded at (100, 200) and placed at (1000, 500) moves by
  // (900, 300).
  TLocation delta{static_cast<int32_t>(int64_t(x) - origin.X), static_cast<int32_t>(int64_t(y) - origin.Y)};
  rt::OleCheck(component->MoveBy(delta));
  // Turned about the placement point, where the component's origin now lies.
  if (turns != 0) rt::OleCheck(component->RotateBy90({x, y}, turns));

  ComPtr<hostapi::ISch_Designator> designator;
  rt::OleCheck(component->GetDesignator(designator.put()));
  if (designator) {
    rt::OleCheck(designator->SetTextOption(true));
    rt::OleCheck(designator->SetParameterOption(false));
  }
  ComPtr<hostapi::ISch_Parameter> comment;
  rt::OleCheck(component->GetComment(comment.put()));
  if (comment) rt::OleCheck(comment->SetTextOption(true));
  if (designator) rt::OleCheck(designator->SetText(rt::AnsiToWide(vcl::Format("U%d", FDesignatorCounter))));
  // Advances even if the component has no designator, so numbers follow the components loaded,
  // starting at U1. The early returns above use up no number.
  ++FDesignatorCounter;

  ScaleComponentPrimitives(component.get(), scaleX, scaleY);

  // A running import's target document takes precedence over the builder's own. The current
  // component is not consulted here.
  hostapi::ISch_Document* target = import ? import->TargetDocument.get() : FTargetDocument.get();
  if (target) {
    rt::OleCheck(target->AddSchObject(component.get()));
    Placed("SchComponent");
  }
}

// Changes only radii and line-width classes, not positions. Primary radii and widths follow
// scaleX, secondary radii follow scaleY. Two zero scales mean "not given" and leave the component
// alone.
void ScaleComponentPrimitives(hostapi::ISch_Component* component, double scaleX, double scaleY) {
  if (!component || (scaleX == 0.0 && scaleY == 0.0)) return;
  // At a scale of one (either sign) every radius and width class stays what it is.
  if (std::fabs(scaleX) == 1.0 && std::fabs(scaleY) == 1.0) return;
  ComPtr<hostapi::ISch_Iterator> iterator;
  rt::OleCheck(component->CreateIterator(iterator.put()));
  if (!iterator) return;
  // The iterator belongs to the component and must be handed back to it on both the normal and the
  // failing path.
  auto destroy = [&] { component->DestroyIterator(iterator.get()); };
  try {
    rt::OleCheck(iterator->SetIterationDepth(0));
    // Designators and parameters are kept out of the walk.
    hostapi::TObjectSet kinds =
        rt::PlaceableObjectKinds & ~(hostapi::MkSet(kKindDesignator) | hostapi::MkSet(kKindParameter));
    rt::OleCheck(iterator->AddFilterObjectSet(kinds));
    ComPtr<hostapi::ISch_BasicContainer> object;
    rt::OleCheck(iterator->FirstObject(object.put()));
    while (object) {
      if (!object.As<hostapi::ISch_GraphicalObject>()) break;
      int32_t kind = 0;
      rt::OleCheck(object->GetObjectId(kind));
      if (kind == kKindArc || kind == kKindEllipticalArc) {
        // Elliptical arcs are also reached through the plain arc interface for the width and
        // primary radius; only the secondary radius needs their own.
        auto arc = object.As<hostapi::ISch_Arc>();
        int32_t width = 0, radius = 0;
        rt::OleCheck(arc->GetLineWidth(width));
        rt::OleCheck(arc->SetLineWidth(ClassOfScaledWidth(width, scaleX)));
        rt::OleCheck(arc->GetRadius(radius));
        rt::OleCheck(arc->SetRadius(ScaledRadius(radius, scaleX)));
        if (kind == kKindEllipticalArc) {
          auto elliptical = object.As<hostapi::ISch_EllipticalArc>();
          int32_t secondary = 0;
          rt::OleCheck(elliptical->GetSecondaryRadius(secondary));
          rt::OleCheck(elliptical->SetSecondaryRadius(ScaledRadius(secondary, scaleY)));
        }
      } else if (kind == kKindEllipse) {
        auto ellipse = object.As<hostapi::ISch_Ellipse>();
        int32_t width = 0, radius = 0, secondary = 0;
        rt::OleCheck(ellipse->GetLineWidth(width));
        rt::OleCheck(ellipse->SetLineWidth(ClassOfScaledWidth(width, scaleX)));
        rt::OleCheck(ellipse->GetRadius(radius));
        rt::OleCheck(ellipse->SetRadius(ScaledRadius(radius, scaleX)));
        rt::OleCheck(ellipse->GetSecondaryRadius(secondary));
        rt::OleCheck(ellipse->SetSecondaryRadius(ScaledRadius(secondary, scaleY)));
      }
      // A null object after the last one ends the loop.
      rt::OleCheck(iterator->NextObject(object.put()));
    }
  } catch (...) {
    destroy();
    throw;
  }
  destroy();
}

win::TEXTMETRICA GetArialMetrics(int32_t height) {
  win::LOGFONTA font;
  font.lfHeight = height;
  std::strncpy(font.lfFaceName, "Arial", sizeof font.lfFaceName - 1);
  win::HFONT handle = win::CreateFontIndirectA(&font);
  win::TEXTMETRICA metrics;
  win::HDC dc = win::GetDC(nullptr);
  if (dc) {
    win::HGDIOBJ old = win::SelectObject(dc, handle);
    win::GetTextMetricsA(dc, &metrics);
    // The old font must be selected back before DeleteObject, since GDI does not delete a font
    // still selected into a device context.
    win::SelectObject(dc, old);
    win::ReleaseDC(nullptr, dc);
  }
  if (handle) win::DeleteObject(handle);
  return metrics;
}

namespace {

// The "Arial" metrics of the first height from `height` on whose ascent reaches 1.1 times it.
win::TEXTMETRICA FitArialMetrics(int32_t height) {
  win::TEXTMETRICA metrics = GetArialMetrics(std::clamp(height, -kMaxFittedFontHeight, kMaxFittedFontHeight));
  // Zero and negative heights are not fitted; their metrics are returned as measured.
  if (height <= 0) return metrics;
  int32_t h = std::min(height, kMaxFittedFontHeight);
  // For a height of 100 the target ascent is 110, and heights 101, 102 and so on are tried until
  // one reaches it.
  const int32_t target = detail::RoundSaturated(1.1 * h);
  // The first height whose ascent reaches the target: a few single steps, then a bounded search
  // (the ascent grows with the height; heights past the limit are not rendered larger).
  for (int step = 0; step < 64 && metrics.tmAscent < target; ++step) metrics = GetArialMetrics(++h);
  if (metrics.tmAscent >= target) return metrics;
  // From here low is a height known to fall short. High doubles until it reaches the target or the
  // limit of 40000. A height of 1000 enters with low at 1064 and tries 2128 next.
  int32_t low = h, high = h;
  win::TEXTMETRICA highMetrics = metrics;
  while (highMetrics.tmAscent < target && high < 2 * kMaxFittedFontHeight) {
    low = high;
    high = std::min(high * 2, 2 * kMaxFittedFontHeight);
    highMetrics = GetArialMetrics(high);
  }
  // Even the largest height falls short, so its metrics are the closest available.
  if (highMetrics.tmAscent < target) return highMetrics;
  // Halves the gap while low stays short and high reaches the target. At a gap of 1, high is the
  // first height that fits, and highMetrics already holds its metrics.
  while (high - low > 1) {
    int32_t mid = low + (high - low) / 2;
    win::TEXTMETRICA m = GetArialMetrics(mid);
    if (m.tmAscent >= target) {
      high = mid;
      highMetrics = m;
    } else {
      low = mid;
    }
  }
  return highMetrics;
}

}  // namespace

// Fitting can create dozens of fonts, so results are kept per height. The font name plays no part,
// as the measuring is done with Arial whatever the name.
win::TEXTMETRICA TSchObjects::FitFontMetrics(int32_t height, const std::string&) {
  // the metrics of a face and height stay what they were
  auto known = FFitted.find(height);
  if (known != FFitted.end()) return known->second;
  win::TEXTMETRICA fitted = FitArialMetrics(height);
  FFitted.emplace(height, fitted);
  return fitted;
}

// Sets FontId on success. On failure it returns false, swallows the exception and leaves the
// previous FontId in force, so text can still be drawn.
bool TSchObjects::FontIdForMetrics(const win::TEXTMETRICA& metrics, const std::string& fontName) {
  try {
    if (!FFonts) {
      if (!FServer) return false;
      // The font manager is fetched at first use and kept for later calls.
      rt::OleCheck(FServer->GetFontManager(FFonts.put()));
    }
    hostapi::ISch_FontManager* fonts = FFonts.get();
    if (!fonts) return false;
    // 700 is the Windows weight for bold; lighter weights, semi-bold included, count as regular.
    bool bold = metrics.tmWeight >= 700;
    bool underline = metrics.tmUnderlined == 1;
    bool italic = metrics.tmItalic == 1;
    bool strikeOut = metrics.tmStruckOut == 1;
    // the font manager gives a font once added the same id again: the last answer is kept
    const TFontKey key{metrics.tmHeight, bold, underline, italic, strikeOut, fontName};
    if (!FLastFont || !(FLastFont->first == key)) {
      const int32_t id = fonts->GetFontId(metrics.tmHeight, 0, underline, italic, bold, strikeOut, rt::AnsiToWide(fontName));
      // Stored only after GetFontId has returned, so a failed request doesn't replace the
      // remembered font.
      FLastFont.emplace(key, id);
    }
    FontId = FLastFont->second;
    return true;
  } catch (...) {
    return false;
  }
}

// Values too large for 32 bits stop at the limit instead of wrapping round.
int32_t ToSchCoord(double value) { return detail::RoundSaturated(value * kHostUnitsPerDwgUnit); }

// Integer division cuts toward zero, so fractions are lost on the way back: 150000 gives 1 and
// -150000 gives -1.
int32_t FromSchCoord(int32_t value) { return value / 100000; }

}  // namespace ex
