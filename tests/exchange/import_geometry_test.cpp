// Drawings read through the engine become primitives on the sheet, in host units.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "dwg_import_internal.h"
#include "import_host.h"
#include "sch_objects.h"

namespace importtest {
namespace {

using hostapi::eArc;
using hostapi::eEllipse;
using hostapi::eEllipticalArc;
using hostapi::eLabel;
using hostapi::ePolygon;
using hostapi::ePolyline;
using hostapi::eRectangle;
using Points = std::vector<std::pair<int32_t, int32_t>>;

// Host units to the inch, so one mil is 10000 units and 25000000 is 2.5 inches.
constexpr int32_t kInch = 10000000;

class Geometry : public ImportHost {
 protected:
  // The checks are EXPECT because the fatal ASSERT forms can only be used in functions returning
  // void. A failed import therefore still hands back the sheet, and the calling test goes on to
  // its own counts.
  host::SchObject* ImportInto(const std::string& fixture) {
    host::SchObject* sheet = OpenSheet();
    EXPECT_TRUE(sheet);
    EXPECT_TRUE(Import(Fixture(fixture)));
    return sheet;
  }
};

TEST_F(Geometry, LinesLandInHostUnits) {
  host::SchObject* sheet = ImportInto("lines.dxf");
  auto lines = Children(sheet, ePolyline);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Vertices(lines[0]), (Points{{0, 0}, {kInch, kInch}}));
  EXPECT_EQ(Vertices(lines[1]), (Points{{25000000, kInch}, {40000000, 20000000}}));
  EXPECT_EQ(lines[0]->lineWidth, 1);
  // Together with the two polylines above, this shows that nothing else was placed on the sheet.
  EXPECT_EQ(sheet->children.size(), 2u);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Geometry, MetricDrawingsAreInMillimetres) {
  host::SchObject* sheet = ImportInto("metric.dxf");
  auto lines = Children(sheet, ePolyline);
  ASSERT_EQ(lines.size(), 1u);
  // One inch is 25.4 millimetres. Read as inches, the same drawing would end 25.4 times further
  // out.
  EXPECT_EQ(Vertices(lines[0]), (Points{{0, 0}, {kInch, kInch}}));
}

TEST_F(Geometry, ScaleOptionMultipliesAndATinyScaleCollapses) {
  struct Case {
    const char* scale;
    int32_t x;
  };
  // The first line ends one inch out, so 1.5 gives 15000000. At 0.004 the exact result would be
  // 40000 units, but 0 is expected: the line shrinks to two equal vertices and is still placed,
  // not dropped.
  for (const Case& c : {Case{"1.5", 15000000}, Case{"0.004", 0}}) {
    SetOption("Scale", c.scale);
    host::SchObject* sheet = ImportInto("lines.dxf");
    auto lines = Children(sheet, ePolyline);
    ASSERT_EQ(lines.size(), 2u) << c.scale;
    EXPECT_EQ(Vertices(lines[0]), (Points{{0, 0}, {c.x, c.x}})) << c.scale;
    // The host is put back to its starting state and the saved sheet deleted, so the next scale
    // begins on an empty sheet and the count of two holds again.
    host::SchServer::Instance().CloseAll();
    host::ResetHost();
    host::StartBuiltInServers();
    std::filesystem::remove(SheetPath());
  }
}

TEST_F(Geometry, CirclesAndArcs) {
  host::SchObject* sheet = ImportInto("arcs.dxf");
  auto ellipses = Children(sheet, eEllipse);
  ASSERT_EQ(ellipses.size(), 1u);
  EXPECT_EQ(ellipses[0]->location, (hostapi::TLocation{20000000, 15000000}));
  // A circle arrives as an ellipse with two equal radii.
  EXPECT_EQ(ellipses[0]->radius(), 5000000);
  EXPECT_EQ(ellipses[0]->radius2(), 5000000);
  EXPECT_FALSE(ellipses[0]->solid);
  auto arcs = Children(sheet, eArc);
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_EQ(arcs[0]->location, (hostapi::TLocation{kInch, kInch}));
  EXPECT_EQ(arcs[0]->radius(), 2500000);
  EXPECT_DOUBLE_EQ(arcs[0]->startAngle(), 0.0);
  EXPECT_DOUBLE_EQ(arcs[0]->endAngle(), 90.0);
}

TEST_F(Geometry, EllipsesKeepTheirAxesAndAreNotFilled) {
  host::SchObject* sheet = ImportInto("ellipses.dxf");
  auto ellipses = Children(sheet, eEllipse);
  ASSERT_EQ(ellipses.size(), 1u);
  EXPECT_EQ(ellipses[0]->radius(), kInch);
  EXPECT_EQ(ellipses[0]->radius2(), 5000000);
  EXPECT_FALSE(ellipses[0]->solid);
  EXPECT_EQ(ellipses[0]->lineWidth, 0);

  // Major axis up: the x radius is the minor one, angles count from +x.
  auto arcs = Children(sheet, eEllipticalArc);
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_EQ(arcs[0]->location, (hostapi::TLocation{20000000, 15000000}));
  EXPECT_EQ(arcs[0]->radius(), 5000000);
  EXPECT_EQ(arcs[0]->radius2(), kInch);
  // Ellipse parameters count from the end of the major axis. That axis points up here, so
  // parameter 0 lies at 90 degrees on the sheet and a quarter turn later is 180.
  EXPECT_NEAR(arcs[0]->startAngle(), 90.0, 1e-9);
  EXPECT_NEAR(arcs[0]->endAngle(), 180.0, 1e-9);

  // The ellipse turned by 45 degrees is traced: every vertex lies on it.
  auto traced = Children(sheet, ePolyline);
  ASSERT_FALSE(traced.empty());
  size_t vertices = 0;
  for (auto* p : traced) {
    for (auto& v : p->vertices) {
      // Offsets from the centre at 2.5 by 1.5 inches, in inches.
      double dx = (v.X - 25000000) / 1e7, dy = (v.Y - 15000000) / 1e7;
      // The offset is turned back by 45 degrees onto the axes of the ellipse, whose half lengths
      // are 1 and 0.5. The end of the major axis, 0.7071 right and 0.7071 up, gives along 1 and
      // across 0, so the sum below is 1.
      double along = (dx + dy) / std::sqrt(2.0), across = (dy - dx) / std::sqrt(2.0);
      EXPECT_NEAR(along * along + (across / 0.5) * (across / 0.5), 1.0, 1e-5);
    }
    vertices += p->vertices.size();
  }
  // The minimum is for the sum over the pieces, which keeps the trace from being too coarse.
  // Vertices shared by two pieces count twice.
  EXPECT_GE(vertices, 48u);
  EXPECT_EQ(traced.front()->vertices.front(), traced.back()->vertices.back()) << "closed";
}

TEST_F(Geometry, TurnedArcsWithHugeAnglesAreTracedWithinOneTurn) {
  // End parameters of -1e20 and 1e300 radians: each arc is traced once, on the ellipse.
  host::SchObject* sheet = ImportInto("turned_huge_sweeps.dxf");
  auto traced = Children(sheet, ePolyline);
  ASSERT_FALSE(traced.empty());
  size_t vertices = 0;
  for (auto* p : traced) {
    for (auto& v : p->vertices) {
      double dx = (v.X - 25000000) / 1e7, dy = (v.Y - 15000000) / 1e7;
      double along = (dx + dy) / std::sqrt(2.0), across = (dy - dx) / std::sqrt(2.0);
      EXPECT_NEAR(along * along + (across / 0.5) * (across / 0.5), 1.0, 1e-5);
    }
    vertices += p->vertices.size();
  }
  // At most 100 vertices for each of the two arcs. Stepping through the turns contained in such
  // angles would go far beyond this bound.
  EXPECT_LE(vertices, 2u * 100u);
}

TEST_F(Geometry, TracesOfTheSameEllipseStartAndEndWhereTheirArcsDo) {
  // A full turn, the first quarter, the second quarter, the full turn again.
  host::SchObject* sheet = ImportInto("turned_turn_and_quarters.dxf");
  auto traced = Children(sheet, ePolyline);
  // A full turn takes two polylines and a quarter one, so 2 + 1 + 1 + 2 makes six. Indexes 0 and 1
  // are the first turn, 2 and 3 the quarters, 4 and 5 the last turn.
  ASSERT_EQ(traced.size(), 6u);
  // Cosine and sine of 45 degrees, the direction of the major axis.
  const double h = 0.7071067811865476;
  auto at = [&](double s) {  // the point of parameter s in host units
    // Centre plus major axis times cosine plus half-length minor axis times sine. Parameter 0
    // gives 32071068 by 22071068, and a quarter turn gives 21464466 by 18535534.
    return hostapi::TLocation{int32_t(std::lround((2.5 + h * std::cos(s) - 0.5 * h * std::sin(s)) * 1e7)),
                              int32_t(std::lround((1.5 + h * std::cos(s) + 0.5 * h * std::sin(s)) * 1e7))};
  };
  auto near = [](hostapi::TLocation a, hostapi::TLocation b) {
    // One unit of slack on each axis allows for rounding along a different calculation path.
    return std::abs(a.X - b.X) <= 1 && std::abs(a.Y - b.Y) <= 1;
  };
  const double pi = std::acos(-1.0);
  EXPECT_TRUE(near(traced[2]->vertices.front(), at(0)));
  EXPECT_TRUE(near(traced[2]->vertices.back(), at(pi / 2)));
  EXPECT_TRUE(near(traced[3]->vertices.front(), at(pi / 2)));
  EXPECT_TRUE(near(traced[3]->vertices.back(), at(pi)));
  // Quarters of equal sweep have to be divided into the same number of steps, wherever they start.
  EXPECT_EQ(traced[3]->vertices.size(), traced[2]->vertices.size());
  // the second full turn is the first one again
  EXPECT_EQ(traced[4]->vertices, traced[0]->vertices);
  EXPECT_EQ(traced[5]->vertices, traced[1]->vertices);
}

TEST_F(Geometry, SolidsAreRectanglesOnlyWhenTheyAreRectangles) {
  host::SchObject* sheet = ImportInto("quads.dxf");
  auto rects = Children(sheet, eRectangle);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0]->location, (hostapi::TLocation{kInch, kInch}));
  EXPECT_EQ(rects[0]->more().corner, (hostapi::TLocation{20000000, 20000000}));
  EXPECT_TRUE(rects[0]->solid);

  auto polygons = Children(sheet, ePolygon);
  // A triangle, an uneven four-sided solid and a trace. The exact count also shows that the
  // rectangle was not placed a second time as a polygon.
  ASSERT_EQ(polygons.size(), 3u);
  EXPECT_EQ(Vertices(polygons[0]), (Points{{30000000, kInch}, {40000000, kInch}, {35000000, 20000000}}));
  EXPECT_TRUE(polygons[0]->solid);
  EXPECT_EQ(Vertices(polygons[1]), (Points{{5000000, 5000000}, {15000000, 5000000}, {7000000, 12000000}, {15000000, kInch}}))
      << "corner 3 above corner 2 does not make a rectangle";
  // The trace: outlined through corners 1, 2, 4, 3, filled at the smallest width.
  EXPECT_EQ(Vertices(polygons[2]), (Points{{kInch, 25000000}, {30000000, 25000000}, {30000000, 26000000}, {kInch, 26000000}}));
  EXPECT_TRUE(polygons[2]->solid);
  EXPECT_EQ(polygons[2]->lineWidth, 0);
}

TEST_F(Geometry, TextsSitOnTheirBaselineAndTurn) {
  host::SchObject* sheet = ImportInto("text.dxf");
  ex::TSchObjects metrics(nullptr, "");
  // The descent is taken from the same font metrics code instead of being written as a number, so
  // the test follows the font found on the machine. One pixel counts as 100000 units: a descent of
  // 2 moves the label by 200000.
  const int32_t descent = metrics.FitFontMetrics(10, "Arial").tmDescent * 100000;
  auto labels = Children(sheet, eLabel);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0]->text(), u"Hello");
  // The label is placed lower by the descent, which brings the baseline onto the text's insertion
  // point.
  EXPECT_EQ(labels[0]->location, (hostapi::TLocation{kInch, kInch - descent}));
  EXPECT_EQ(labels[0]->orientation, 0);
  EXPECT_EQ(labels[1]->text(), u"Up");
  // After a quarter turn to the left, what was below the baseline lies to its right, so the
  // descent is added to X.
  EXPECT_EQ(labels[1]->location, (hostapi::TLocation{20000000 + descent, kInch}));
  EXPECT_EQ(labels[1]->orientation, 1);
  // Both labels share one font, since the turn is held in the orientation and not in the font.
  EXPECT_EQ(labels[0]->fontId(), labels[1]->fontId());
  int32_t size = 0, rotation = 0;
  bool u, i, b, s;
  std::u16string name;
  host::SchServer::Instance().Fonts().GetFontSpec(labels[0]->fontId(), size, rotation, u, i, b, s, name);
  EXPECT_EQ(name, u"Arial");
  EXPECT_GE(size, 10);
}

TEST_F(Geometry, LongPolylinesAreCutIntoPiecesOfFifty) {
  host::SchObject* sheet = ImportInto("lwpoly_pieces.dxf");
  auto lines = Children(sheet, ePolyline);
  // Neighbouring pieces repeat the vertex where they meet, and a closed polyline repeats its first
  // vertex at the end. So 120 open gives 50 + 50 + 22, two joints more than 120. Closed 50 becomes
  // 51 and splits into 50 + 2, closed 49 just fills one piece of 50, and open 51 gives 50 + 2.
  std::vector<size_t> sizes;
  for (auto* p : lines) sizes.push_back(p->vertices.size());
  // Open 120, closed 50, closed 49, open 51.
  EXPECT_EQ(sizes, (std::vector<size_t>{50, 50, 22, 50, 2, 50, 50, 2}));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0]->vertices.back(), lines[1]->vertices.front());
  EXPECT_EQ(lines[1]->vertices.back(), lines[2]->vertices.front());
  // The closed ones end where they began.
  EXPECT_EQ(lines[4]->vertices.back(), lines[3]->vertices.front());
  EXPECT_EQ(lines[5]->vertices.back(), lines[5]->vertices.front());
  EXPECT_EQ(lines[0]->vertices[1], (hostapi::TLocation{200000, 5100000}));
}

TEST_F(Geometry, BulgesBecomeArcsAndOnlyTwoHalfCirclesADisc) {
  host::SchObject* sheet = ImportInto("lwpoly_bulge.dxf");
  auto lines = Children(sheet, ePolyline);
  ASSERT_EQ(lines.size(), 4u);
  // Where a side is curved the outline cannot be one polyline, so the straight sides arrive as
  // separate two-point lines.
  EXPECT_EQ(Vertices(lines[0]), (Points{{kInch, kInch}, {20000000, kInch}}));
  EXPECT_EQ(Vertices(lines[2]), (Points{{20000000, 20000000}, {kInch, 20000000}}));
  EXPECT_EQ(lines[3]->lineWidth, 1) << "11 mil lies between the smallest and the small threshold";

  auto arcs = Children(sheet, eArc);
  ASSERT_EQ(arcs.size(), 3u);
  // The square's closing side bulges out to the left.
  EXPECT_EQ(arcs[0]->location, (hostapi::TLocation{kInch, 15000000}));
  EXPECT_EQ(arcs[0]->radius(), 5000000);
  // A half circle has a bulge of 1, the tangent of a quarter of its 180 degrees. Running
  // counter-clockwise from 90 to 270 it covers the left half, with its centre in the middle of the
  // side.
  EXPECT_DOUBLE_EQ(arcs[0]->startAngle(), 90.0);
  EXPECT_DOUBLE_EQ(arcs[0]->endAngle(), 270.0);

  auto discs = Children(sheet, eEllipse);
  ASSERT_EQ(discs.size(), 1u);
  EXPECT_EQ(discs[0]->location, (hostapi::TLocation{35000000, kInch}));
  EXPECT_EQ(discs[0]->radius(), 5500000);
  EXPECT_TRUE(discs[0]->solid);
  EXPECT_EQ(discs[0]->lineWidth, 0);
}

TEST_F(Geometry, OldStylePolylinesAreDrawn) {
  host::SchObject* sheet = ImportInto("oldpoly.dxf");
  auto lines = Children(sheet, ePolyline);
  ASSERT_EQ(lines.size(), 2u);
  // The first vertex comes again at the end, so three corners give four vertices.
  EXPECT_EQ(Vertices(lines[0]), (Points{{kInch, kInch}, {20000000, kInch}, {20000000, 20000000}, {kInch, kInch}}));
  EXPECT_EQ(Vertices(lines[1]), (Points{{40000000, kInch}, {40000000, 20000000}}));
  EXPECT_EQ(lines[1]->lineWidth, 3) << "50 mil wide";
  auto arcs = Children(sheet, eArc);
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_EQ(arcs[0]->location, (hostapi::TLocation{35000000, kInch}));
  EXPECT_EQ(arcs[0]->radius(), 5000000);
  EXPECT_DOUBLE_EQ(arcs[0]->startAngle(), 180.0);
  // The arc runs counter-clockwise from 180 through 270 to the right-hand end, which is expected
  // as 0 and not 360. It is the lower half of the circle.
  EXPECT_DOUBLE_EQ(arcs[0]->endAngle(), 0.0);
}

TEST_F(Geometry, SplinesBecomePolylinesThroughTheirPointsInPieces) {
  host::SchObject* sheet = ImportInto("splines.dxf");
  auto lines = Children(sheet, ePolyline);
  std::vector<size_t> sizes;
  for (auto* p : lines) sizes.push_back(p->vertices.size());
  // Longer point lists are cut at fifty like polylines, with the joint repeated: 50 + 11 stands
  // for 60 points. The short ones stay whole.
  EXPECT_EQ(sizes, (std::vector<size_t>{4, 3, 50, 11}));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(Vertices(lines[0]), (Points{{kInch, kInch}, {15000000, 20000000}, {25000000, 20000000}, {30000000, kInch}}));
  EXPECT_EQ(Vertices(lines[1]), (Points{{kInch, kInch}, {20000000, 18000000}, {30000000, kInch}}));
}

TEST_F(Geometry, ObjectsOutsideTheSheetOrTheHostRangeAreLeftOutAndReported) {
  host::SchObject* sheet = ImportInto("outside.dxf");
  auto lines = Children(sheet, ePolyline);
  ASSERT_EQ(lines.size(), 1u);
  // Only the line lying fully on the sheet remains. The others are dropped whole and not clipped
  // at the edge.
  EXPECT_EQ(Vertices(lines[0]), (Points{{kInch, kInch}, {20000000, 20000000}}));
  EXPECT_TRUE(Said("Objects found with negative coordinates or beyond maximum sheet size, these objects have not "
                   "been imported."));
}

TEST(LineAngle, Quadrants) {
  struct Case {
    double x, y, expected;
  };
  // Results run from 0 up to 360, so the lower left is 225 and not -135. The last row is the case
  // of two equal points, which has no direction and is expected to give 90.
  const Case cases[] = {{1, 0, 0},   {1, 1, 45},   {0, 1, 90},   {-1, 1, 135}, {-1, 0, 180},
                        {-1, -1, 225}, {0, -1, 270}, {1, -1, 315}, {0, 0, 90}};
  // The offsets are moved to a base point of 5 by 7, so a function that forgot to subtract its
  // second point would fail.
  for (const Case& c : cases)
    EXPECT_NEAR(ex::LineAngleDegrees(5 + c.x, 7 + c.y, 5, 7), c.expected, 1e-12) << c.x << "," << c.y;
}

// The import's rounding is the library's nearbyint, bit for bit (halves to even, the sign of a
// zero, values past 2^52, values that are not finite).
TEST(Rounding, NearestEvenIsNearbyint) {
  // Comparing the bytes tells 0.0 from -0.0, which compare equal as doubles.
  auto bits = [](double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  };
  // From 2 to the power 52 on, a double has no fraction left, so rounding must return such values
  // unchanged.
  const double two52 = 4503599627370496.0, inf = std::numeric_limits<double>::infinity();
  // 0.49999999999999994 is the largest double below one half: adding 0.5 and cutting off would
  // give 1 instead of 0. The value 0.5 below two52 is a tie between an odd and an even number and
  // goes up to two52. 2147483647.5 rounds to a value just past the 32-bit integer range.
  std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                                1e-310, -1e-310, two52 - 0.5, two52 - 1.5, -(two52 - 0.5), two52, two52 + 1,
                                2 * two52 + 2, 1e300, -1e300, inf, -inf, 2147483647.5, -2147483648.5, 123456789.5};
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> wide(-1e10, 1e10), narrow(-4, 4);
  // Odd turns take the wide range and even turns the narrow one, 10000 values each. The loop after
  // it adds the halves from -20 to 20, ties that random values would hardly hit.
  for (int i = 0; i < 20000; ++i) values.push_back(i % 2 ? wide(random) : narrow(random));
  for (int i = -40; i <= 40; ++i) values.push_back(i / 2.0);
  for (double v : values) EXPECT_EQ(bits(ex::detail::NearestEven(v)), bits(std::nearbyint(v))) << v;
  // NaN is tested apart from the list, because its bit pattern is not fixed and only being NaN
  // matters.
  EXPECT_TRUE(std::isnan(ex::detail::NearestEven(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
}  // namespace importtest
