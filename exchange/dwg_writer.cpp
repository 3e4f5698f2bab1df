#include "dwg_writer.h"

#include <cmath>
#include <cstring>

#include "dwg_engine.h"
#include "rt_progress.h"
#include "rt_strings.h"

namespace ex {

namespace {

constexpr double kPi = 3.14159265358979323846;
double Rad(double deg) { return deg * kPi / 180.0; }

struct EntityBuffers {
  alignas(8) uint8_t header[dwg::EntityHeaderSize];
  alignas(8) uint8_t record[dwg::EntityRecordSize];
};

}  // namespace

TBulgeSegment ArcToBulgeSegment(double cx, double cy, double r, double startDeg, double endDeg) {
  const double a = Rad(startDeg), b = Rad(endDeg);
  double sweep = b > a ? b - a : 2 * kPi - a + b;
  if (std::nearbyint(endDeg) == 0 && std::nearbyint(startDeg) == 360) sweep = 2 * kPi;
  TBulgeSegment s{};
  s.bulge = std::tan(sweep / 4);
  s.fullCircle = std::nearbyint(sweep * 180.0 / kPi) == 360;
  if (s.fullCircle) {
    s.x1 = cx + r;
    s.y1 = cy;
    s.x2 = cx - r;
    s.y2 = cy;
  } else {
    s.x1 = std::nearbyint(cx + r * std::cos(b));
    s.y1 = std::nearbyint(cy + r * std::sin(b));
    s.x2 = std::nearbyint(cx + r * std::cos(a));
    s.y2 = std::nearbyint(cy + r * std::sin(a));
  }
  return s;
}

TDXFInterface::TDXFInterface() = default;

TDXFInterface::~TDXFInterface() {
  try {
    if (DwgEngineLoaded()) eda::edaCloseAd2();
    FreeDwgEngine();
  } catch (...) {
  }
  SetDwgEngineLoaded(false);
}

bool TDXFInterface::StartEngine() { return StartDwgEngine(); }

void TDXFInterface::NewDrawing(const std::string& outputPath, int16_t release, int32_t units, int32_t minX,
                               int32_t minY, int32_t maxX, int32_t maxY) {
  outputPath_ = outputPath;
  unitsPerInch_ = 10000000;
  scale_ = units == 0 ? 1.0 : 25.4;
  entityCount_ = 0;
  release_ = release;
  drawing_ = eda::edaNewFile(0, 0, 0, release);
  if (auto* h = static_cast<dwg::DrawingHeader*>(eda::edaHeaderPointer(drawing_))) {
    h->ExtMin = {Conv(minX), Conv(minY), 0};
    h->ExtMax = {Conv(maxX), Conv(maxY), 0};
    h->Measurement = static_cast<int16_t>(units);
    h->Field126B = 1;
  }
  dwg::ObjectHandle block{};
  eda::edaFindBlockheaderByName(drawing_, "*MODEL_SPACE", block.Bytes);
  modelSpace_ = eda::edaEntityList(drawing_, block.Bytes);
}

bool TDXFInterface::SaveDrawing(int16_t release, int16_t format) {
  int16_t saved = eda::edaSaveFile(drawing_, outputPath_.c_str(), format, release, 0, 6, 1, 49);
  const char* reason = saved ? nullptr : eda::edaErrorStr(eda::edaError());
  saveError_ = reason ? reason : "";
  eda::edaCloseFile(drawing_);
  drawing_ = 0;
  if (saved)
    rt::SendStatusBarCommand(rt::StatusCode::FirstText,
                             u"Wrote '" + rt::PathToWide(outputPath_) +
                                 rt::AnsiToWide("': " + std::to_string(entityCount_) + " entities."));
  return saved != 0;
}

void TDXFInterface::AddLayer(const std::string& name, int16_t colour) {
  alignas(8) uint8_t buffer[dwg::LayerRecordSize] = {};
  auto* layer = reinterpret_cast<dwg::LayerRecord*>(buffer);
  eda::edaSetDefaultLayer(drawing_, layer);
  layer->Color = colour;
  std::string n = name.substr(0, sizeof layer->Name - 1);
  std::memcpy(layer->Name, n.c_str(), n.size() + 1);
  eda::edaGenerateObjhandle(drawing_, layer->Handle.Bytes);
  eda::edaAddLayer(drawing_, layer);
}

template <class Record, class Fill>
void TDXFInterface::WriteEntity(int16_t type, const std::string* layer, Fill fill) {
  EntityBuffers b;  // the engine's defaults fill both
  auto* header = reinterpret_cast<dwg::EntityHeader*>(b.header);
  header->EntType = type;
  eda::edaSetEntityDefaults(drawing_, b.header, b.record);
  fill(*reinterpret_cast<Record*>(b.record));
  if (layer) eda::edaFindLayerByName(drawing_, layer->c_str(), header->Layer.Bytes);
  eda::edaGenerateObjhandle(drawing_, header->Handle.Bytes);
  eda::edaAddEntityToList(drawing_, modelSpace_, b.header, b.record);
  ++entityCount_;
}

void TDXFInterface::BeginPolyline(const std::string& layer, bool closed, double width) {
  const double w = Conv(width);
  WriteEntity<dwg::PolylineRecord>(19, &layer, ([&](dwg::PolylineRecord& r) {
                r.StartWidth = w;
                r.EndWidth = w;
                r.Field18 = 8;
                r.Flags = closed ? 1 : 0;
              }));
}

void TDXFInterface::AddVertex(const std::string& layer, double x, double y, double width, double bulge) {
  const double w = Conv(width);
  WriteEntity<dwg::VertexRecord>(20, &layer, ([&](dwg::VertexRecord& r) {
                r.X = Conv(x);
                r.Y = Conv(y);
                r.Z = 0;
                r.StartWidth = w;
                r.EndWidth = w;
                r.Bulge = bulge;
              }));
}

void TDXFInterface::EndPolyline() {
  WriteEntity<dwg::VertexRecord>(17, nullptr, ([](dwg::VertexRecord&) {}));
}

void TDXFInterface::AddPolyline(const TVertexList& points, const std::string& layer, double width, double bulge,
                                bool closed) {
  if (points.Count() < 2) return;
  BeginPolyline(layer, closed, width);
  for (size_t i = 0; i < points.Count(); ++i) AddVertex(layer, points[i].first, points[i].second, width, bulge);
  EndPolyline();
}

void TDXFInterface::AddDot(int32_t x, int32_t y, int32_t diameter, const std::string& layer) {
  const int32_t w = diameter / 2;
  BeginPolyline(layer, true, w);
  const int32_t h = (diameter - w) / 2;
  AddVertex(layer, double(x) - h, y, w, 1);
  AddVertex(layer, double(x) + h, y, w, 1);
  EndPolyline();
}

void TDXFInterface::AddArc(double cx, double cy, double radius, double startDeg, double endDeg, double width,
                           const std::string& layer) {
  if (radius == 0) return;
  TBulgeSegment s = ArcToBulgeSegment(cx, cy, radius, startDeg, endDeg);
  if (width == 0 && release_ >= 5) {
    // Release 13 on: an arc with no width is exactly a circle or an arc entity (and its ends,
    // of diameter 0, would draw nothing)
    if (s.fullCircle) {
      AddCircle(cx, cy, radius, layer);
      return;
    }
    WriteEntity<dwg::ArcRecord>(8, &layer, ([&](dwg::ArcRecord& r) {
                  r.Center.X = Conv(cx);
                  r.Center.Y = Conv(cy);
                  r.Radius = Conv(radius);
                  r.StartAngle = Rad(startDeg);
                  r.EndAngle = Rad(endDeg);
                }));
    return;
  }
  if (s.fullCircle) {
    BeginPolyline(layer, true, width);
    AddVertex(layer, s.x1, s.y1, width, 1);
    AddVertex(layer, s.x2, s.y2, width, 1);
  } else {
    BeginPolyline(layer, false, width);
    AddVertex(layer, s.x1, s.y1, width, -s.bulge);
    AddVertex(layer, s.x2, s.y2, width, 0);
  }
  EndPolyline();
  const auto d = static_cast<int32_t>(std::trunc(width));
  AddDot(static_cast<int32_t>(s.x1), static_cast<int32_t>(s.y1), d, layer);
  AddDot(static_cast<int32_t>(s.x2), static_cast<int32_t>(s.y2), d, layer);
}

void TDXFInterface::AddArcSegments(double cx, double cy, double rx, double ry, double startDeg, double endDeg,
                                   double width, const std::string& layer) {
  double sweep = endDeg - startDeg;
  if (sweep < 0) sweep += 360;
  BeginPolyline(layer, false, width);
  const int n = static_cast<int>(std::ceil(sweep / 5));
  for (int i = 0; i <= n; ++i) {
    double angle = i == n ? endDeg : startDeg + 5.0 * i;
    AddVertex(layer, cx + rx * std::cos(Rad(angle)), cy + ry * std::sin(Rad(angle)), width, 0);
  }
  EndPolyline();
}

void TDXFInterface::AddSolid(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                             const std::string& layer) {
  WriteEntity<dwg::QuadRecord>(11, &layer, ([&](dwg::QuadRecord& r) {
                r.Corner1 = {Conv(x1), Conv(y1), r.Corner1.Z};
                r.Corner2 = {Conv(x2), Conv(y2), r.Corner2.Z};
                r.Corner3 = {Conv(x3), Conv(y3), r.Corner3.Z};
                r.Corner4 = r.Corner3;
              }));
}

void TDXFInterface::AddCircle(double cx, double cy, double radius, const std::string& layer) {
  WriteEntity<dwg::CircleRecord>(3, &layer, ([&](dwg::CircleRecord& r) {
                r.Center.X = Conv(cx);
                r.Center.Y = Conv(cy);
                r.Radius = Conv(radius);
              }));
}

void TDXFInterface::AddEllipse(double cx, double cy, double rx, double ry, const std::string& layer) {
  WriteEntity<dwg::EllipseRecord>(5, &layer, ([&](dwg::EllipseRecord& r) {
                r.Center.X = Conv(cx);
                r.Center.Y = Conv(cy);
                if (rx >= ry) {
                  r.MajorAxis = {Conv(rx), 0, r.MajorAxis.Z};
                  r.Ratio = rx != 0 ? ry / rx : 1.0;
                } else {
                  r.MajorAxis = {0, Conv(ry), r.MajorAxis.Z};
                  r.Ratio = rx / ry;
                }
              }));
}

void TDXFInterface::AddText(double x, double y, double widthFactor, double height, double rotationDeg,
                            const std::string& text, const std::string& layer) {
  WriteEntity<dwg::TextRecord>(7, &layer, ([&](dwg::TextRecord& r) {
                r.Insertion.X = Conv(x);
                r.Insertion.Y = Conv(y);
                r.Height = Conv(height);
                r.Rotation = Rad(rotationDeg);
                r.WidthFactor = widthFactor;
                r.Byte39 = 0;
                std::string t = rt::ShortStr(text).substr(0, sizeof r.Text - 1);
                std::memcpy(r.Text, t.c_str(), t.size() + 1);
              }));
}

}  // namespace ex
