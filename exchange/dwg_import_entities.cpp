// Entities of model space and of blocks become schematic primitives; inserts are placed as
// components or exploded into the primitives of their block.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include <vcl/sysutils.h>

#include "dwg_engine.h"
#include "dwg_import.h"
#include "dwg_import_internal.h"
#include "rt_host.h"
#include "rt_progress.h"
#include "rt_strings.h"
#include "sch_objects.h"

namespace ex {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegrees = 180.0 / kPi;
// Inserts nested deeper than this are not followed.
constexpr size_t kMaxInsertDepth = 64;
// Vertices kept of one old-style polyline.
constexpr size_t kMaxOldPolylineVertices = 1000000;
// Segments of a full turn when a rotated ellipse is drawn as polylines.
constexpr int kSegmentsPerTurn = 96;
// ExplodeInsert compares the running count with this limit only when an insert starts, so a block
// already being walked is finished and the total can end above the limit.
int64_t g_explodedEntityLimit = 1000000;

// The bytes are copied instead of cast, so p needs no particular alignment. T must be trivially
// copyable and p must have at least sizeof(T) readable bytes.
template <class T>
T Record(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

struct TDPoint {
  double X = 0, Y = 0;
};

TDWGImportObject& Import() { return *ImportObject(); }
TSchObjects* Builder() { return SchObjects(); }

// A whole number (or one that is not finite) as a 32-bit integer; false when it does not fit.
inline bool WholeToInt32(double v, int32_t& out) {
  // The test is written as a negated range check so that NaN, which fails both comparisons, is
  // rejected too. The cast below is defined only for values inside the range.
  if (!(v >= static_cast<double>(INT32_MIN) && v <= static_cast<double>(INT32_MAX))) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// The import's factors and offsets for a run of points (read once, not per point).
struct THostScale {
  double unit, dwg, x, y;
  bool inch;
  explicit THostScale(const TDWGImportObject& im)
      : unit(im.UnitFactor), dwg(im.DwgFactor), x(im.XOffset), y(im.YOffset), inch(im.UnitFactor == 1.0) {}
  // v / unit factor × dwg factor × 100,000 (a division by one, the factor of inch drawings, is
  // left out: it gives v itself)
  double Conv(double v) const { return (inch ? v : v / unit) * dwg * kHostUnitsPerDwgUnit; }
};

// A drawing value in host units (the rule of the import: v / unit factor × dwg factor × 100,000).
double Conv(double v) { return THostScale(Import()).Conv(v); }

// A model-space point in host units; false when it does not fit. (A rounded value less a whole
// offset is whole, or too large for 32 bits, so it needs no second rounding.)
inline bool ToHostPoint(const THostScale& k, const TDPoint& p, TSchPoint& out) {
  // Each coordinate is rounded before its offset is taken off. When Y does not fit, out.X has
  // already been written, so callers must not use the point after a false result.
  return WholeToInt32(detail::NearestEven(k.Conv(p.X)) - k.x, out.X) &&
         WholeToInt32(detail::NearestEven(k.Conv(p.Y)) - k.y, out.Y);
}

// The same, and the object is left out when it does not fit.
bool HostPoint(const TDPoint& p, TSchPoint& out) {
  if (ToHostPoint(THostScale(Import()), p, out)) return true;
  if (Builder()) Builder()->MarkOutside();
  return false;
}


// The result depends on the transform in force at the time of the call: ExplodeInsert replaces it
// for the entities of a block and puts it back afterwards.
TDPoint ToModel(double x, double y) {
  TDPoint p;
  Import().Transform.Apply(x, y, p.X, p.Y);
  return p;
}

// Only the handle of the last layer found is remembered, so a run of entities on one layer costs a
// single seek. A failed seek leaves that memory as it was, and the next entity with the same
// handle seeks and reports again.
void LookUpLayer(const dwg::EntityHeader& header, bool report) {
  TDWGImportObject& im = Import();
  if (im.AnyLayerFound && std::memcmp(header.Layer.Bytes, im.LayerFound.data(), 8) == 0) return;
  dwg::LayerRecord layer{};
  if (!eda::edaSeekLayer(CurrentDrawing(), header.Layer.Bytes, &layer)) {
    if (report) im.ReportEngineError("Error Getting Layer");
    return;
  }
  std::memcpy(im.LayerFound.data(), header.Layer.Bytes, 8);
  im.AnyLayerFound = true;
}

// Host polylines through model-space points, in pieces of at most 50 points: each piece after the
// first begins with the last point of the piece before.
void AddPointSequence(const TDPoint* points, size_t n) {
  TSchObjects* b = Builder();
  if (!b || n == 0) return;
  const THostScale k(Import());
  // the builder reads the first `count` points of a piece only: the buffer is not cleared for each
  thread_local TSchPointBuffer buffer;
  if (n <= kSchPointBufferSize) {
    // one piece: converted straight into the buffer
    for (size_t i = 0; i < n; ++i)
      if (!ToHostPoint(k, points[i], buffer[i])) {
        // One point that does not fit drops the whole polyline; no shortened outline is drawn.
        b->MarkOutside();
        return;
      }
    b->AddPolyline(buffer, static_cast<int32_t>(n));
    return;
  }
  // All points are converted before the first piece is added, so a bad point near the end cannot
  // leave earlier pieces behind in the schematic.
  std::vector<TSchPoint> host(n);
  for (size_t i = 0; i < n; ++i)
    if (!ToHostPoint(k, points[i], host[i])) {
      b->MarkOutside();
      return;
    }
  size_t start = 0;
  // For 120 points the pieces cover indices 0 to 49, 49 to 98 and 98 to 119, that is 50, 50 and 22
  // points.
  do {
    size_t count = std::min<size_t>(kSchPointBufferSize, host.size() - start);
    std::copy_n(host.begin() + static_cast<std::ptrdiff_t>(start), count, buffer.begin());
    b->AddPolyline(buffer, static_cast<int32_t>(count));
    // The end is tested before start moves. Stepping by count - 1 leaves the shared last point
    // over, so without this test the loop would go on forever with pieces of one point.
    if (start + count >= host.size()) break;
    start += count - 1;
  } while (true);
}

void AddPointSequence(const std::vector<TDPoint>& points) { AddPointSequence(points.data(), points.size()); }

void AddSegment(const TDPoint& a, const TDPoint& c) {
  const TDPoint points[2] = {a, c};
  AddPointSequence(points, 2);
}

// cos and sin of the angles of a traced curve, kept for the next curve of the same start, sweep and
// segments (a full turn is the common one): the same values as computing them again.
struct TTraceAngles {
  // NaN equals nothing, so the first lookup cannot match and the tables are filled before they are
  // used.
  double start = std::numeric_limits<double>::quiet_NaN(), sweep = 0;
  int segments = 0;
  // A full turn of 96 segments has 97 points, because both its first and its last point are
  // stored.
  double cos[kSegmentsPerTurn + 1], sin[kSegmentsPerTurn + 1];
} g_traceAngles;

// The reference points to one shared table that the next call with other arguments overwrites, so
// it must be used up before then. Segments must lie between 1 and kSegmentsPerTurn; AddConic keeps
// to this by limiting the sweep to 360 degrees.
const TTraceAngles& TraceAngles(double s0, double sweep, int segments) {
  TTraceAngles& t = g_traceAngles;
  if (t.start == s0 && t.sweep == sweep && t.segments == segments) return t;
  for (int i = 0; i <= segments; ++i) {
    // The angles are evenly spaced and include both ends: a full turn in 96 segments advances 3.75
    // degrees at a time.
    double s = (s0 + sweep * i / segments) / kDegrees;
    t.cos[i] = std::cos(s);
    t.sin[i] = std::sin(s);
  }
  t.start = s0;
  t.sweep = sweep;
  t.segments = segments;
  return t;
}

// An ellipse or circle (or an arc of one) given in model space by its centre and two conjugate
// semi-diameters u and v: P(s) = centre + u cos s + v sin s, s from s0 to s1 degrees. Axis-parallel
// shapes become host ellipses and arcs; turned ellipses become polylines.
void AddConic(const TDPoint& centre, TDPoint u, TDPoint v, double s0, double s1, bool full) {
  TSchObjects* b = Builder();
  if (!b) return;
  // These are the squared lengths of u and v and their dot product. Together they give the squared
  // distance from the centre as (a + c) / 2 + (a - c) / 2 · cos 2s + d · sin 2s.
  const double a = u.X * u.X + u.Y * u.Y, c = v.X * v.X + v.Y * v.Y, d = u.X * v.X + u.Y * v.Y;
  // This is the parameter where the distance from the centre is greatest, so the axis computed
  // from it is the longer one. With u = (1, 0) and v = (0, 2), a - c is -3 and d is 0, which gives
  // 90 degrees and a major axis of (0, 2).
  const double tStar = 0.5 * std::atan2(2 * d, a - c);
  const double ct = std::cos(tStar), st = std::sin(tStar);
  TDPoint major{u.X * ct + v.X * st, u.Y * ct + v.Y * st};
  TDPoint minor{-u.X * st + v.X * ct, -u.Y * st + v.Y * ct};
  const double mLen = std::hypot(major.X, major.Y), nLen = std::hypot(minor.X, minor.Y);
  // The sign of the cross product tells which way the curve runs as s grows. A mirroring insert,
  // with one negative scale, makes it clockwise.
  const bool ccw = major.X * minor.Y - major.Y * minor.X >= 0;
  const double tDeg = tStar * kDegrees;
  // From here the range is measured from the major axis instead of from u.
  double n0 = s0 - tDeg, n1 = s1 - tDeg;
  // A clockwise range is negated and its ends swapped, so that it describes the same arc
  // counterclockwise: 0 to 90 becomes -90 to 0.
  if (!ccw) {
    double m0 = -n1, m1 = -n0;
    n0 = m0;
    n1 = m1;
  }
  double theta = std::atan2(major.Y, major.X) * kDegrees;
  // The tolerance is relative to the radius, so rounding in the transform does not turn a circle
  // into an ellipse, whatever the size of the drawing.
  const bool circle = std::fabs(mLen - nLen) <= 1e-9 * std::max(mLen, 1e-300);
  const double quarter = std::nearbyint(theta / 90.0) * 90.0;
  const bool aligned = circle || std::fabs(theta - quarter) < 1e-7;

  TSchPoint at;
  if (circle || aligned) {
    if (!HostPoint(centre, at)) return;
    // Snapping to the exact quarter turn removes the tiny error allowed by the alignment test. A
    // circle keeps its computed angle, since its major axis may point in any direction.
    if (!circle) theta = quarter;
    // Host ellipses take their radii along X and Y, so the longer length goes to rx only when the
    // major axis lies along X.
    const bool alongX = circle || std::fabs(major.X) >= std::fabs(major.Y);
    // Radii are lengths: a negative scale mirrors the centre, never the radius.
    const double rx = std::fabs(Conv(alongX ? mLen : nLen)), ry = std::fabs(Conv(alongX ? nLen : mLen));
    if (full) {
      b->AddEllipse(at.X, at.Y, rx, ry);
      return;
    }
    int32_t irx = 0, iry = 0;
    // Arcs take whole-number radii, so a radius too large for 32 bits drops the arc here. The full
    // ellipse above is handed over with unrounded radii.
    if (!detail::RoundToInt32(rx, irx) || !detail::RoundToInt32(ry, iry)) {
      b->MarkOutside();
      return;
    }
    // Adding theta turns angles from the major axis into angles from the X axis. With u = (1, 0),
    // v = (0, 2) and s from 0 to 90, the range is -90 to 0 from the major axis, theta is 90, and
    // the result is 0 to 90 again.
    if (circle)
      b->AddArc(at.X, at.Y, irx, n0 + theta, n1 + theta);
    else
      b->AddEllipticalArc(at.X, at.Y, irx, iry, n0 + theta, n1 + theta);
    return;
  }
  // Turned: a polyline through points of the curve.
  // Angles far from zero are taken modulo a turn, so the sweep is in (0, 360] and the trace bounded.
  double sweep = full ? 360.0 : std::fmod(s1 - s0, 360.0);
  // An arc across the zero direction has its end below its start: from 350 to 10 degrees the
  // remainder is -340, which becomes a sweep of 20. A remainder of zero becomes a full turn.
  if (!(sweep > 0)) sweep += 360.0;
  s0 = std::fmod(s0, 360.0);
  if (!std::isfinite(sweep) || !std::isfinite(s0)) return;
  // The segment count follows the sweep, so a quarter turn gets 24 segments. With a sweep of at
  // most 360 it cannot exceed 96, which is what the angle tables and the points array below can
  // hold.
  int segments = std::max(2, static_cast<int>(std::ceil(kSegmentsPerTurn * sweep / 360.0)));
  const TTraceAngles& angles = TraceAngles(s0, sweep, segments);
  TDPoint points[kSegmentsPerTurn + 1];
  for (int i = 0; i <= segments; ++i) {
    const double cs = angles.cos[i], sn = angles.sin[i];
    points[i] = {centre.X + u.X * cs + v.X * sn, centre.Y + u.Y * cs + v.Y * sn};
  }
  // The points are already in model space and need no ToModel. A full turn has 97 of them, which
  // AddPointSequence splits into pieces of 50 and 48.
  AddPointSequence(points, static_cast<size_t>(segments) + 1);
}

// A circle or arc of the block (centre, radius, angles in degrees).
void AddBlockCircle(double cx, double cy, double r, double s0, double s1, bool full) {
  // The two radius vectors go through the transform instead of a scaled radius, so uneven scales,
  // rotation and mirroring all reach AddConic. A radius of 5 under scales 2 and 1 gives
  // semi-diameters of length 10 and 5.
  const TDwgTransform& t = Import().Transform;
  TDPoint u, v;
  t.ApplyVector(r, 0, u.X, u.Y);
  t.ApplyVector(0, r, v.X, v.Y);
  AddConic(ToModel(cx, cy), u, v, s0, s1, full);
}

// The arc between two polyline vertices of the block with the bulge b (non-zero).
void AddBulgeArc(const TDPoint& p, const TDPoint& c, double bulge) {
  // The bulge is the tangent of a quarter of the included angle, hence 4 · atan: a bulge of 1 is a
  // half circle, and about 0.414 is a quarter circle.
  double p3[3] = {p.X, p.Y, 0}, c3[3] = {c.X, c.Y, 0};
  double cx = 0, cy = 0, r = 0;
  eda::edaCalcPlineArcCenter(p3, c3, 4 * std::atan(bulge), &cx, &cy, &r);
  double start, end;
  // A positive bulge runs counterclockwise from p to c and a negative one clockwise. Swapping the
  // ends for the negative case lets AddBlockCircle receive a counterclockwise arc either way.
  if (bulge > 0) {
    start = LineAngleDegrees(p.X, p.Y, cx, cy);
    end = LineAngleDegrees(c.X, c.Y, cx, cy);
  } else {
    start = LineAngleDegrees(c.X, c.Y, cx, cy);
    end = LineAngleDegrees(p.X, p.Y, cx, cy);
  }
  AddBlockCircle(cx, cy, r, start, end, false);
}

// Vertices of a polyline in block coordinates, with the bulge of the segment each one starts.
void AddBulgedPolyline(const std::vector<TDWGImportObject::TPolyVertex>& vertices, bool closed) {
  // Straight segments are transformed here, while arcs stay in block coordinates because
  // AddBlockCircle applies the transform itself. Transforming an arc's ends here would apply it
  // twice.
  auto segment = [](const TDWGImportObject::TPolyVertex& from, const TDWGImportObject::TPolyVertex& to) {
    TDPoint p{from.X, from.Y}, c{to.X, to.Y};
    if (from.Bulge == 0)
      AddSegment(ToModel(p.X, p.Y), ToModel(c.X, c.Y));
    else
      AddBulgeArc(p, c, from.Bulge);
  };
  for (size_t i = 1; i < vertices.size(); ++i) segment(vertices[i - 1], vertices[i]);
  // The closing segment takes its bulge from the last vertex. With fewer than two vertices nothing
  // is drawn.
  if (closed && vertices.size() >= 2) segment(vertices.back(), vertices.front());
}

// Width class of a polyline width in drawing units (under an exploded insert, with its x scale).
int32_t PolylineWidthClass(double width) {
  // InsertScaleXFactor is a length and so never negative, which means a mirrored insert does not
  // turn the width negative.
  TDWGImportObject& im = Import();
  int32_t w = detail::RoundSaturated(width / im.UnitFactor * im.InsertScaleXFactor * im.DwgFactor *
                                     kHostUnitsPerDwgUnit);
  return Builder() ? Builder()->WidthClass(w) : 0;
}

// A bulge of 1 or -1 stands for a half circle; the tolerance admits stored values that are off by
// rounding.
bool IsUnitBulge(double b) { return std::fabs(std::fabs(b) - 1.0) <= 1e-9; }

// The vertices sit in a blob that is read strictly in sequence: coordinates, then a bulge if the
// flag is set, then a pair of widths if that flag is set. The flags decide the layout, so each
// vertex must be read in exactly this way.
void ConvertLwPolyline(const uint8_t* record) {
  TSchObjects* b = Builder();
  if (!b) return;
  const auto rec = Record<dwg::LwPolylineRecord>(record);
  const detail::TBlobRead blob(rec.Blob);
  const uint32_t reader = blob.Reader();
  if (reader == 0) return;
  const bool bulges = rec.Flags & 0x10, widths = rec.Flags & 0x20, closed = rec.Flags & 0x200;
  const double width = std::isfinite(rec.ConstantWidth) ? rec.ConstantWidth : 0.0;
  b->LineWidthClass = PolylineWidthClass(width);
  const int32_t count = std::max(rec.NumVertices, 0);

  // One vertex from the blob; false when the blob holds no more.
  auto readVertex = [&](TDWGImportObject::TPolyVertex& v) {
    double xy[2] = {0, 0};
    if (!eda::edaReadBlob2Double(reader, xy)) return false;
    v = {xy[0], xy[1], 0};
    if (bulges && !eda::edaReadBlobDouble(reader, &v.Bulge)) return false;
    if (!std::isfinite(v.Bulge)) v.Bulge = 0;
    // The pair is read only to move past it. Left unread, it would be taken for the coordinates of
    // the next vertex.
    double pair[2];
    if (widths && !eda::edaReadBlob2Double(reader, pair)) return false;
    return true;
  };

  std::vector<TDWGImportObject::TPolyVertex> vertices;
  // The vertex count comes from the drawing and may be far larger than what the blob holds, so the
  // memory reserved ahead is capped. Longer polylines still grow the vector as they are read.
  vertices.reserve(static_cast<size_t>(std::min(count, 4096)));
  for (int32_t i = 0; i < count; ++i) {
    TDWGImportObject::TPolyVertex v;
    // When the blob ends early, the vertices read so far are kept and drawn.
    if (!readVertex(v)) break;
    vertices.push_back(v);
  }

  // Two half circles with bulges of the same sign complete one circle. Testing count as well keeps
  // a longer polyline cut short by its blob from being taken for one.
  if (bulges && closed && vertices.size() == 2 && count == 2 && IsUnitBulge(vertices[0].Bulge) &&
      IsUnitBulge(vertices[1].Bulge) && (vertices[0].Bulge > 0) == (vertices[1].Bulge > 0)) {
    // Two half circles: a disc as wide as the polyline, or a circle when it has no width.
    b->LineWidthClass = 0;
    double p3[3] = {vertices[0].X, vertices[0].Y, 0}, c3[3] = {vertices[1].X, vertices[1].Y, 0};
    double cx = 0, cy = 0, r = 0;
    // Both halves share a centre and radius, so calculating the first one is enough.
    eda::edaCalcPlineArcCenter(p3, c3, kPi, &cx, &cy, &r);
    b->Fill = width > 0;
    // The radius reaches the outer edge of the line. Vertices at (-1, 0) and (1, 0) give r = 1,
    // and a width of 2 makes a filled circle of radius 2.
    AddBlockCircle(cx, cy, width / 2 + r, 0, 360, true);
    b->Fill = false;
    return;
  }
  if (bulges) {
    AddBulgedPolyline(vertices, closed);
    return;
  }
  std::vector<TDPoint> points;
  points.reserve(vertices.size() + 1);
  for (const auto& v : vertices) points.push_back(ToModel(v.X, v.Y));
  if (closed && !vertices.empty()) {
    // The reader stands behind the last vertex, so it must go back to the start before the first
    // vertex can be read again to close the outline.
    eda::edaRewindBlob(reader);
    TDWGImportObject::TPolyVertex first;
    if (readVertex(first)) points.push_back(ToModel(first.X, first.Y));
  }
  AddPointSequence(points);
}

// The blob holds the knots, the control points, an extra value when flag 0x04 is set, and then the
// fit points. Knots and the extra value are read only to reach what follows them.
void ConvertSpline(const uint8_t* record) {
  TSchObjects* b = Builder();
  if (!b) return;
  const auto rec = Record<dwg::SplineRecord>(record);
  b->LineWidthClass = b->DefaultLineWidthClass();
  const detail::TBlobRead blob(rec.Blob);
  const uint32_t reader = blob.Reader();
  if (reader == 0) return;
  // This is shared by all the reads below: after the first failure no further read is tried, and
  // the points gathered until then are still drawn.
  bool more = true;
  for (uint32_t i = 0; more && i < rec.NumKnots; ++i) {
    double knot;
    more = eda::edaReadBlobDouble(reader, &knot) != 0;
  }
  auto readPoints = [&](uint32_t n) {
    std::vector<TDPoint> points;
    for (uint32_t i = 0; more && i < n; ++i) {
      double p[3] = {0, 0, 0};
      more = eda::edaReadBlob3Double(reader, p) != 0;
      if (more) points.push_back(ToModel(p[0], p[1]));
    }
    return points;
  };
  std::vector<TDPoint> control = readPoints(rec.NumControlPoints);
  if (more && (rec.Flags & 0x04)) {
    double extra;
    more = eda::edaReadBlobDouble(reader, &extra) != 0;
  }
  std::vector<TDPoint> fit = readPoints(rec.NumFitPoints);
  // Each list becomes a polyline of straight segments through its points, and an empty list draws
  // nothing.
  AddPointSequence(control);
  AddPointSequence(fit);
}

void ConvertText(const dwg::EntityHeader&, const uint8_t* record) {
  TSchObjects* b = Builder();
  TDWGImportObject& im = Import();
  const auto rec = Record<dwg::TextRecord>(record);
  // As with layers, the last style found is remembered by its handle to save repeated seeks. A
  // failed lookup is reported, but the text is still imported, since the font below does not
  // depend on the style.
  if (!im.AnyStyleFound || std::memcmp(rec.Style.Bytes, im.StyleFound.data(), 8) != 0) {
    dwg::ShapeFileRecord style{};
    if (eda::edaSeekShapefile(CurrentDrawing(), rec.Style.Bytes, &style)) {
      std::memcpy(im.StyleFound.data(), rec.Style.Bytes, 8);
      im.AnyStyleFound = true;
    } else {
      ShowPlainMessage("Error Reading Shape File data");
    }
  }
  if (!b) return;
  const TDwgTransform& t = im.Transform;
  double rotation = std::isfinite(rec.Rotation) ? rec.Rotation : 0.0;
  double heightScale = 1.0;
  double angleDegrees = rotation * kDegrees;
  if (!t.IsIdentity()) {
    double ux, uy;
    // The direction across the baseline is transformed to see how much the letters grow in height.
    // Unrotated text under a Y scale of 2 gives (0, 2), so the height doubles.
    t.ApplyVector(-std::sin(rotation), std::cos(rotation), ux, uy);
    heightScale = std::hypot(ux, uy);
    double dx, dy;
    t.ApplyVector(std::cos(rotation), std::sin(rotation), dx, dy);
    // atan2 gives -180 to 180. Adding a turn and taking the remainder maps -90 to 270, the form
    // the switch below expects.
    angleDegrees = std::fmod(std::atan2(dy, dx) * kDegrees + 360.0, 360.0);
  }
  // The height is not multiplied by kHostUnitsPerDwgUnit, unlike the position. The descent is
  // taken from the metrics fitted to this height, so it gets that factor only when it is added to
  // the position.
  int32_t height = detail::RoundSaturated(rec.Height * heightScale / im.UnitFactor * im.DwgFactor);
  win::TEXTMETRICA metrics = b->FitFontMetrics(height, "Arial");
  b->FontIdForMetrics(metrics, "Arial");
  int32_t angle = detail::RoundSaturated(angleDegrees);
  const double d = metrics.tmDescent;
  // The label is moved by the font's descent to below the baseline, where below turns with the
  // text: at 90 degrees it is towards positive X. An angle of 359.7 rounds to 360 and takes the
  // default, the same shift as for 0.
  double dx = 0, dy = -d;
  switch (angle) {
    case 90: dx = d, dy = 0; break;
    case 180: dx = 0, dy = d; break;
    case 270: dx = -d, dy = 0; break;
    default: break;
  }
  b->LineWidthClass = b->DefaultLineWidthClass();
  TDPoint p = ToModel(rec.Insertion.X, rec.Insertion.Y);
  int32_t x = 0, y = 0;
  if (!detail::RoundToInt32(std::nearbyint(Conv(p.X) + dx * kHostUnitsPerDwgUnit) - im.XOffset, x) ||
      !detail::RoundToInt32(std::nearbyint(Conv(p.Y) + dy * kHostUnitsPerDwgUnit) - im.YOffset, y)) {
    b->MarkOutside();
    return;
  }
  // A text that fills its field has no terminating zero, so the length is bounded by the size of
  // the field.
  std::string text(rec.Text, strnlen(rec.Text, sizeof rec.Text));
  b->AddLabel(x, y, angle, rt::ShortStr(text));
}

// Outline of a trace or solid: corners 1, 2, 4, 3.
std::vector<TDPoint> QuadOutline(const dwg::QuadRecord& q) {
  // The corners are stored in zigzag order, so 3 and 4 change places to follow the edge. Corners
  // (0, 0), (1, 0), (0, 1), (1, 1) become (0, 0), (1, 0), (1, 1), (0, 1), without the crossing
  // sides of the stored order.
  std::vector<TDPoint> pts = {ToModel(q.Corner1.X, q.Corner1.Y), ToModel(q.Corner2.X, q.Corner2.Y),
                              ToModel(q.Corner4.X, q.Corner4.Y), ToModel(q.Corner3.X, q.Corner3.Y)};
  // A triangle repeats corner 3 as corner 4.
  if (pts[2].X == pts[3].X && pts[2].Y == pts[3].Y) pts.pop_back();
  return pts;
}

void AddQuadPolygon(const std::vector<TDPoint>& outline) {
  TSchObjects* b = Builder();
  // An outline from QuadOutline has three or four points and so fits in one buffer. Nothing is
  // added unless all of them convert.
  TSchPointBuffer buffer{};
  for (size_t i = 0; i < outline.size(); ++i)
    if (!HostPoint(outline[i], buffer[i])) return;
  b->AddPolygon(buffer, static_cast<int32_t>(outline.size()));
}

// True when the outline is a rectangle with sides along the axes.
bool IsAxisRectangle(const std::vector<TSchPoint>& p) {
  if (p.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    const TSchPoint& a = p[i];
    const TSchPoint& c = p[(i + 1) % 4];
    if (a.X != c.X && a.Y != c.Y) return false;
    if (a.X == c.X && a.Y == c.Y) return false;
  }
  // Corners on one line can pass the loop, as (0, 0), (5, 0), (9, 0), (5, 0) do; they fail here
  // because the first and third share their Y.
  return p[0].X != p[2].X && p[0].Y != p[2].Y;
}

void ConvertQuad(const dwg::EntityHeader& header, const uint8_t* record, bool solid) {
  TSchObjects* b = Builder();
  if (!b) return;
  const auto q = Record<dwg::QuadRecord>(record);
  b->LineWidthClass = header.Value22 == 0.0 ? 0 : b->DefaultLineWidthClass();
  // A solid is filled in any case, a trace only when its line width class is 0.
  b->Fill = solid ? true : b->LineWidthClass == 0;
  std::vector<TDPoint> outline = QuadOutline(q);
  if (solid) {
    // The rectangle test works on rounded host coordinates, where equality is exact and a slant
    // smaller than the rounding disappears.
    std::vector<TSchPoint> host(outline.size());
    for (size_t i = 0; i < outline.size(); ++i)
      if (!HostPoint(outline[i], host[i])) {
        // Fill stays set in the shared builder, so this early exit must clear it as well, or later
        // shapes would be filled.
        b->Fill = false;
        return;
      }
    if (IsAxisRectangle(host))
      b->AddRectangle(host[0].X, host[0].Y, host[2].X, host[2].Y);
    else
      AddQuadPolygon(outline);
  } else {
    AddQuadPolygon(outline);
  }
  b->Fill = false;
}

void ConvertEllipse(const dwg::EntityHeader& header, const uint8_t* record) {
  TSchObjects* b = Builder();
  if (!b) return;
  const auto e = Record<dwg::EllipseRecord>(record);
  const double start = e.StartParam * kDegrees, end = e.EndParam * kDegrees;
  const double sweep = end - start;
  // A sweep that rounds to 360 whole degrees in either direction counts as closed, so 359.6 is
  // still a full ellipse. The finite test keeps NaN and infinity out of the rounding.
  const bool full = std::isfinite(sweep) && std::fabs(std::nearbyint(sweep)) == 360.0;
  const double ratio = std::isfinite(e.Ratio) ? e.Ratio : 1.0;
  const TDwgTransform& t = Import().Transform;
  TDPoint u, v;
  t.ApplyVector(e.MajorAxis.X, e.MajorAxis.Y, u.X, u.Y);
  // The second semi-axis is the major axis turned by 90 degrees and scaled by the ratio: (4, 0)
  // with ratio 0.5 gives (0, 2). It is built in block coordinates, because an uneven insert scale
  // can destroy the right angle.
  t.ApplyVector(-e.MajorAxis.Y * ratio, e.MajorAxis.X * ratio, v.X, v.Y);
  if (full) {
    b->LineWidthClass = header.Value22 == 0.0 ? 0 : b->DefaultLineWidthClass();
    // An ellipse is an outline: it is not filled.
    b->Fill = false;
    AddConic(ToModel(e.Center.X, e.Center.Y), u, v, 0, 360, true);
  } else {
    b->LineWidthClass = b->DefaultLineWidthClass();
    AddConic(ToModel(e.Center.X, e.Center.Y), u, v, start, end, false);
  }
}

// Needed ahead of its definition because the calls form a ring: ExplodeInsert walks a block
// through ExplodeBlock, whose entities can lead back to ConvertInsert.
void ExplodeInsert(const dwg::InsertRecord& insert, const dwg::BlockHeaderRecord& block);

void ConvertInsert(const uint8_t* record) {
  TDWGImportObject& im = Import();
  const auto insert = Record<dwg::InsertRecord>(record);
  dwg::BlockHeaderRecord block{};
  if (!eda::edaSeekBlockheader(CurrentDrawing(), insert.Block.Bytes, &block)) return;
  if (im.ExplodeBlocks) {
    ExplodeInsert(insert, block);
    return;
  }
  TSchObjects* b = Builder();
  std::string name = TDWGImportObject::BlockName(block);
  // No component is placed for a block that is not in BlockList or has flag bit 1 set, nor while a
  // library component is being built, when ProcessingBlocksFlag is set.
  if (!b || im.BlockList->IndexOf(name) < 0 || im.ProcessingBlocksFlag || (block.Flags & 1)) return;
  TSchPoint at;
  if (!HostPoint(ToModel(insert.Insertion.X, insert.Insertion.Y), at)) return;
  double rotation = std::isfinite(insert.Rotation) ? insert.Rotation : 0.0;
  b->PlaceComponent(at.X, at.Y, detail::RoundSaturated(rotation * kDegrees), name, insert.XScale, insert.YScale);
}

// An old-style polyline arrives as separate entities: this start, its vertices and a sequence end.
// The state in OldPolyline joins them, and clearing the vertices here discards those of a polyline
// that was not drawn.
void BeginOldPolyline(const uint8_t* record) {
  TDWGImportObject& im = Import();
  const auto rec = Record<dwg::PolylineRecord>(record);
  if (rec.Flags & 1) ++im.PLineCount;
  auto& pl = im.OldPolyline;
  pl.Active = true;
  pl.Closed = rec.Flags & 1;
  // Polygon meshes and polyface meshes are not outlines.
  pl.Skip = (rec.Flags & (16 | 64)) != 0;
  pl.Width = std::isfinite(rec.StartWidth) ? rec.StartWidth : 0.0;
  pl.Vertices.clear();
}

void AddOldVertex(const uint8_t* record) {
  auto& pl = Import().OldPolyline;
  // Vertices outside an open polyline are ignored. Those beyond the limit are dropped too, but the
  // polyline is still drawn from the ones kept.
  if (!pl.Active || pl.Vertices.size() >= kMaxOldPolylineVertices) return;
  const auto v = Record<dwg::VertexRecord>(record);
  if (!std::isfinite(v.X) || !std::isfinite(v.Y)) return;
  pl.Vertices.push_back({v.X, v.Y, std::isfinite(v.Bulge) ? v.Bulge : 0.0});
}

void EndOldPolyline() {
  auto& pl = Import().OldPolyline;
  // A sequence end without an open polyline does nothing.
  if (!pl.Active) return;
  pl.Active = false;
  TSchObjects* b = Builder();
  if (!b || pl.Skip || pl.Vertices.empty()) return;
  b->LineWidthClass = PolylineWidthClass(pl.Width);
  // A single bulge sends the polyline segment by segment through AddBulgedPolyline; without one it
  // goes out as a continuous run of points.
  bool bulged = std::any_of(pl.Vertices.begin(), pl.Vertices.end(), [](const auto& v) { return v.Bulge != 0; });
  if (bulged) {
    AddBulgedPolyline(pl.Vertices, pl.Closed);
  } else {
    std::vector<TDPoint> points;
    points.reserve(pl.Vertices.size() + 1);
    for (const auto& v : pl.Vertices) points.push_back(ToModel(v.X, v.Y));
    if (pl.Closed && pl.Vertices.size() >= 2) points.push_back(points.front());
    AddPointSequence(points);
  }
  pl.Vertices.clear();
}

void ConvertLine(const uint8_t* record) {
  TSchObjects* b = Builder();
  if (!b) return;
  const auto line = Record<dwg::LineRecord>(record);
  b->LineWidthClass = b->DefaultLineWidthClass();
  AddSegment(ToModel(line.Start.X, line.Start.Y), ToModel(line.End.X, line.End.Y));
}

void ConvertCircle(const uint8_t* record) {
  TSchObjects* b = Builder();
  if (!b) return;
  const auto c = Record<dwg::CircleRecord>(record);
  b->LineWidthClass = b->DefaultLineWidthClass();
  b->Fill = false;
  AddBlockCircle(c.Center.X, c.Center.Y, c.Radius, 0, 360, true);
}

void ConvertArc(const uint8_t* record) {
  TSchObjects* b = Builder();
  if (!b) return;
  const auto a = Record<dwg::ArcRecord>(record);
  b->LineWidthClass = b->DefaultLineWidthClass();
  AddBlockCircle(a.Center.X, a.Center.Y, a.Radius, a.StartAngle * kDegrees, a.EndAngle * kDegrees, false);
}

// The array can be compared by value, which the search through ExplodeStack relies on.
std::array<uint8_t, 8> HandleBytes(const dwg::ObjectHandle& h) {
  std::array<uint8_t, 8> bytes;
  std::memcpy(bytes.data(), h.Bytes, 8);
  return bytes;
}

void ExplodeInsert(const dwg::InsertRecord& insert, const dwg::BlockHeaderRecord& block) {
  TDWGImportObject& im = Import();
  const auto handle = HandleBytes(block.Handle);
  // The stack holds only the blocks being exploded at this moment. A block inserted twice side by
  // side is therefore accepted, while one that contains itself, directly or through others, is
  // caught.
  const bool recursive = std::find(im.ExplodeStack.begin(), im.ExplodeStack.end(), handle) != im.ExplodeStack.end();
  if (recursive) {
    std::string name = TDWGImportObject::BlockName(block);
    if (std::find(im.RecursiveBlocks.begin(), im.RecursiveBlocks.end(), name) == im.RecursiveBlocks.end()) {
      im.RecursiveBlocks.push_back(name);
      ShowPlainMessage(vcl::Format("Block '%s' inserts itself; the repeated insert has not been imported.", name));
    }
    return;
  }
  // With 64 blocks on the stack, the next level is refused. The message appears once, although
  // each insert at that depth is skipped.
  if (im.ExplodeStack.size() >= kMaxInsertDepth) {
    if (!im.DepthLimitReported) {
      im.DepthLimitReported = true;
      ShowPlainMessage(vcl::Format("Inserts are nested deeper than %d levels at block '%s'; the inserts below that level "
                                   "have not been imported.",
                                   int(kMaxInsertDepth), TDWGImportObject::BlockName(block)));
    }
    return;
  }
  if (im.ExplodedEntities >= g_explodedEntityLimit) {
    if (!im.ExplodeLimitReported) {
      im.ExplodeLimitReported = true;
      ShowPlainMessage("The drawing's inserts hold too many entities; the remaining inserts have not been imported.");
    }
    return;
  }
  const TDwgTransform savedTransform = im.Transform;
  const double savedScaleX = im.InsertScaleXFactor, savedScaleY = im.InsertScaleYFactor;
  const int32_t savedX = im.XOffset, savedY = im.YOffset;
  // An insert may come while an outer polyline is still open. Moving that state aside keeps the
  // block's own polylines from mixing with it.
  TDWGImportObject::TOldPolyline savedPolyline = std::move(im.OldPolyline);
  im.OldPolyline = {};
  // The destructor puts the outer state back on every way out, exceptions included. It holds the
  // polyline by reference, so savedPolyline must be declared before the guard and outlive it.
  struct TRestore {
    TDWGImportObject& im;
    TDwgTransform transform;
    double sx, sy;
    int32_t x, y;
    TDWGImportObject::TOldPolyline& polyline;
    ~TRestore() {
      im.Transform = transform;
      im.InsertScaleXFactor = sx;
      im.InsertScaleYFactor = sy;
      im.XOffset = x;
      im.YOffset = y;
      im.OldPolyline = std::move(polyline);
      im.ExplodeStack.pop_back();
    }
  };
  // The push must come before the guard is created, because the guard's destructor removes the
  // last entry.
  im.ExplodeStack.push_back(handle);
  TRestore restore{im, savedTransform, savedScaleX, savedScaleY, savedX, savedY, savedPolyline};

  auto finite = [](double v, double fallback) { return std::isfinite(v) ? v : fallback; };
  double baseX = 0, baseY = 0;
  detail::BlockBasePoint(block, baseX, baseY);
  const double rotation = finite(insert.Rotation, 0.0);
  // The insert's transform is combined with the one around it, so nested inserts accumulate.
  // Values that are not finite fall back to no shift, scale 1 and no rotation.
  im.Transform = savedTransform.Compose(TDwgTransform::Insert(
      finite(insert.Insertion.X, 0.0), finite(insert.Insertion.Y, 0.0), finite(insert.XScale, 1.0),
      finite(insert.YScale, 1.0), rotation, baseX, baseY));
  // The hypotenuse keeps the length and drops rotation and sign: A = 0 and D = -2 give a factor of
  // 2.
  im.InsertScaleXFactor = std::hypot(im.Transform.A, im.Transform.D);
  im.InsertScaleYFactor = std::hypot(im.Transform.B, im.Transform.E);
  // Offsets stay those of model space: the transform carries the insertion point.
  im.XOffset = im.OriginX;
  im.YOffset = im.OriginY;
  ExplodeBlock(block, false, rotation);
}

}  // namespace

namespace detail {

// The record buffer is local to the call, so a visitor that walks a nested block does not
// overwrite the entity of the outer walk. The end-of-block entity is still passed to the visitor
// before the walk stops.
void WalkEntities(uint32_t list, const std::function<void(const dwg::EntityHeader&, const uint8_t*)>& visit) {
  eda::edaStartEntityGet(list);
  alignas(8) uint8_t record[dwg::EntityRecordSize];
  for (;;) {
    dwg::EntityHeader header{};
    // Clearing the buffer each time keeps bytes of the previous entity from showing up in a
    // shorter record.
    std::memset(record, 0, sizeof record);
    if (eda::edaGetEntity(list, &header, record) != 1) break;
    visit(header, record);
    if (header.EntType == dwg::EntEndOfBlock) break;
  }
}

}  // namespace detail

int64_t ExplodedEntityLimit() { return g_explodedEntityLimit; }
void SetExplodedEntityLimit(int64_t limit) { g_explodedEntityLimit = limit; }

// The angle to the X axis is found without its sign and then placed by quadrant: dx = 3, dy = -3
// gives 45 and then 315. For dx = 0, the 90 set here becomes 270 when dy is negative. Two equal
// points give 90.
double LineAngleDegrees(double px, double py, double cx, double cy) {
  double dx = px - cx, dy = py - cy;
  double a = dx == 0 ? 90.0 : std::fabs(std::atan(dy / dx) * kDegrees);
  if (dx <= 0 && dy > 0) return 180 - a;
  if (dx < 0 && dy <= 0) return 180 + a;
  if (dx >= 0 && dy < 0) return 360 - a;
  return a;
}

void ConvertModelSpace() {
  TDWGImportObject& im = Import();
  const uint32_t drawing = CurrentDrawing();
  dwg::ObjectHandle handle{};
  if (!eda::edaFindBlockheaderByName(drawing, "*MODEL_SPACE", handle.Bytes) &&
      !eda::edaFindBlockheaderByName(drawing, "$MODEL_SPACE", handle.Bytes)) {
    ShowPlainMessage("Did Not find Model Space");
    handle = {};
  }
  dwg::BlockHeaderRecord header{};
  // A failed seek is reported but does not return. The name test below decides whether anything is
  // converted, and the refresh and the end of progress run either way.
  if (!eda::edaSeekBlockheader(drawing, handle.Bytes, &header)) {
    int32_t code = eda::edaError();
    const char* text = eda::edaErrorStr(code);
    im.ErrorString = rt::ShortStr("Error in locating Model Space block header  Error code is " +
                                  vcl::IntToStr(eda::edaError()) + ": " + (text ? text : ""));
    ShowPlainMessage(im.ErrorString);
  }
  im.ResetCounters();
  if (IsModelSpaceName(detail::BlockHeaderName(header))) {
    const auto* drawingHeader = static_cast<const dwg::DrawingHeader*>(eda::edaHeaderPointer(drawing));
    if (drawingHeader) im.SetExtents(*drawingHeader);
    // Model space starts without offsets and with a fresh transform, so nothing left from an
    // earlier block can shift its entities.
    im.XOffset = im.YOffset = im.OriginX = im.OriginY = 0;
    im.Transform = TDwgTransform{};
    rt::StartHostProgress("Processing Model Space Entities", eda::edaNumEntities(drawing, handle.Bytes));
    if (header.EntityList != 0)
      detail::WalkEntities(header.EntityList, [](const dwg::EntityHeader& entity, const uint8_t* record) {
        rt::StepHostProgress();
        ConvertEntity(entity, record);
      });
  }
  if (im.TargetDocument) rt::OleCheck(im.TargetDocument->RefreshGraphics());
  rt::EndHostProgress();
}

// Both model space and exploded blocks come through here, and the current transform makes the
// difference between them. Some kinds are passed over without being counted, while dimensions and
// unknown kinds raise NotConvertedCount.
void ConvertEntity(const dwg::EntityHeader& header, const uint8_t* record) {
  TDWGImportObject& im = Import();
  const uint32_t drawing = CurrentDrawing();
  switch (header.EntType) {
    case dwg::EntLine:
      ++im.LineCount;
      LookUpLayer(header, true);
      ConvertLine(record);
      return;
    case 2:
      LookUpLayer(header, false);
      return;
    case dwg::EntCircle:
      LookUpLayer(header, true);
      ++im.CircleCount;
      ConvertCircle(record);
      return;
    case dwg::EntEllipse:
      LookUpLayer(header, true);
      ++im.CircleCount;
      ConvertEllipse(header, record);
      return;
    case dwg::EntSpline:
      ++im.SplineCount;
      LookUpLayer(header, true);
      ConvertSpline(record);
      return;
    case dwg::EntText:
      LookUpLayer(header, true);
      ++im.TextCount;
      ConvertText(header, record);
      return;
    case dwg::EntArc:
      LookUpLayer(header, true);
      ++im.ArcCount;
      ConvertArc(record);
      return;
    case dwg::EntTrace:
      LookUpLayer(header, true);
      ConvertQuad(header, record, false);
      return;
    case dwg::EntSolid:
      LookUpLayer(header, true);
      ++im.SolidCount;
      ConvertQuad(header, record, true);
      return;
    case dwg::EntInsert:
      ConvertInsert(record);
      return;
    case dwg::EntPolyline:
      BeginOldPolyline(record);
      return;
    case dwg::EntVertex:
      LookUpLayer(header, true);
      AddOldVertex(record);
      return;
    case dwg::EntSequenceEnd:
      EndOldPolyline();
      return;
    case dwg::EntDimension:
      ++im.DimensionCount;
      ++im.NotConvertedCount;
      return;
    case 12:
    case dwg::EntEndOfBlock:
    case 15:
    case 16:
    case 31:
      return;
    default:
      break;
  }
  const int16_t type = header.EntType;
  // The engine gives the type number of lightweight polylines for each drawing, so it cannot be a
  // case label above.
  if (type == eda::edaLwplineEnttype(drawing)) {
    ++im.PLineCount;
    LookUpLayer(header, true);
    ConvertLwPolyline(record);
  } else {
    ++im.NotConvertedCount;  // OLE frames and kinds the engine does not describe
  }
}

void ConvertInsertEntity(const dwg::EntityHeader& header, const uint8_t* record, double) {
  // The insert's rotation is part of the import object's transform.
  ConvertEntity(header, record);
}

// With makeComponent the entities go into a new library component; without it they are added under
// the transform that ExplodeInsert has set.
void ExplodeBlock(const dwg::BlockHeaderRecord& header, bool makeComponent, double rotation) {
  TDWGImportObject& im = Import();
  const uint32_t drawing = CurrentDrawing();
  // The flag is cleared by a destructor so that an exception during the walk cannot leave it set,
  // which would stop ConvertInsert from placing components.
  struct TEnd {
    TDWGImportObject& im;
    ~TEnd() { im.ProcessingBlocksFlag = false; }
  } endFlag{im};
  if (header.Skip == 0) {
    const std::string name = TDWGImportObject::BlockName(header);
    if (makeComponent) {
      im.ProcessingBlocksFlag = true;
      im.NewLibraryComponent(name);
    }
    if (header.EntityList != 0 && !vcl::SameText(detail::BlockHeaderName(header), "*MODEL_SPACE")) {
      im.ResetCounters();
      // When blocks are exploded, this walk runs inside another one, so it neither starts nor ends
      // a progress display of its own.
      if (!im.ExplodeBlocks)
        rt::StartHostProgress("Processing Single Block - Creating Component for " + name,
                              eda::edaNumEntities(drawing, header.Handle.Bytes));
      detail::WalkEntities(header.EntityList, [&im, rotation](const dwg::EntityHeader& entity, const uint8_t* record) {
        // Each visited entity counts towards the limit, including nested inserts and the
        // end-of-block entity.
        ++im.ExplodedEntities;
        ConvertInsertEntity(entity, record, rotation);
        rt::StepHostProgress();
      });
      if (!im.ExplodeBlocks) rt::EndHostProgress();
    }
  }
  ZoomAll();
}

}  // namespace ex
