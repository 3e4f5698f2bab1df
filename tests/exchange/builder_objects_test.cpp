// The schematic object builder on its own, against the host's schematic server.
#include <gtest/gtest.h>

#include <limits>

#include "import_host.h"
#include "sch_objects.h"

namespace importtest {
namespace {

using hostapi::eEllipse;
using hostapi::ePolyline;
using hostapi::eRectangle;

// Every test starts with a freshly opened sheet. The builders are not handed sheet_; the tests
// construct them and then look for the results among the children of sheet_, so SetUp must have
// opened it before a builder is made.
class Builder : public ImportHost {
 protected:
  void SetUp() override {
    ImportHost::SetUp();
    sheet_ = OpenSheet();
    ASSERT_TRUE(sheet_);
  }
  // The buffer has a fixed size and carries no count, so callers pass the number of used entries
  // separately, as in Points({{0, 0}, {100, 100}}) with 2. The copy does not check its length: the
  // list must not be longer than the buffer.
  static ex::TSchPointBuffer Points(std::initializer_list<ex::TSchPoint> list) {
    ex::TSchPointBuffer buffer{};
    std::copy(list.begin(), list.end(), buffer.begin());
    return buffer;
  }
  host::SchObject* sheet_ = nullptr;
};

// InBounds is a query with a side effect: a failing call sets the flag that Outside reports. The
// two probes on the bounds themselves therefore come before the one at RightBound() + 1, or the
// check for a clear flag would mean nothing.
TEST_F(Builder, BoundsAreTheSheetInclusiveAndAnOutsidePointIsRemembered) {
  ex::TSchObjects b(nullptr, "");
  ASSERT_TRUE(b.TargetDocument());
  EXPECT_EQ(b.RightBound(), sheet_->SheetWidth());
  EXPECT_EQ(b.TopBound(), sheet_->SheetHeight());
  EXPECT_TRUE(b.InBounds(b.RightBound(), 0));
  EXPECT_TRUE(b.InBounds(0, b.TopBound()));
  EXPECT_FALSE(b.Outside());
  EXPECT_FALSE(b.InBounds(b.RightBound() + 1, 0));
  EXPECT_TRUE(b.Outside());
  EXPECT_TRUE(b.InBounds(1, 1));
  EXPECT_TRUE(b.Outside()) << "the flag is never cleared";
}

// In a library the lower bounds mirror the upper ones, so (-1000, -1000) is inside, whereas on a
// sheet a vertex at x = -5 counts as outside.
TEST_F(Builder, ALibraryAcceptsBothSidesOfItsOrigin) {
  host::SchPtr library = host::SchServer::Instance().NewDocument(hostapi::eSchLib, SheetPath("Parts.SchLib"));
  // The path given to NewDocument is repeated here, which makes the builder target the library
  // although the fixture's sheet is open too.
  ex::TSchObjects b(nullptr, SheetPath("Parts.SchLib"));
  ASSERT_TRUE(b.TargetDocument());
  EXPECT_EQ(b.RightBound(), library->SheetWidth());
  EXPECT_EQ(b.LeftBound(), -b.RightBound());
  EXPECT_EQ(b.BottomBound(), -b.TopBound());
  EXPECT_TRUE(b.InBounds(-1000, -1000));
  EXPECT_FALSE(b.Outside());
  host::SchServer::Instance().CloseDocument(*library);
}

// One builder serves all three calls. The empty polyline has to go first, because once the second
// call has set the outside flag nothing could show that an empty one leaves it alone.
TEST_F(Builder, PolylineWithAnOutsideVertexIsLeftOutAndAnEmptyOneSetsNoFlag) {
  ex::TSchObjects b(nullptr, "");
  b.AddPolyline(Points({}), 0);
  EXPECT_FALSE(b.Outside());
  EXPECT_TRUE(Children(sheet_, ePolyline).empty());

  // Only the third vertex is outside, yet the whole polyline is dropped; it is neither clipped nor
  // shortened to its two good vertices.
  b.AddPolyline(Points({{0, 0}, {100, 100}, {-5, 100}}), 3);
  EXPECT_TRUE(b.Outside());
  EXPECT_TRUE(Children(sheet_, ePolyline).empty());

  // The outside flag is still set from the call before, but it only reports and does not block
  // later objects. The width of 1 is what a builder gives when LineWidthClass is left alone.
  b.AddPolyline(Points({{0, 0}, {100, 100}}), 2);
  auto lines = Children(sheet_, ePolyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Vertices(lines[0]), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {100, 100}}));
  EXPECT_EQ(lines[0]->lineWidth, 1);
}

// A count is limited to the buffer at both ends: 1000 is cut to the 50 entries there are, and -3
// counts as none, so no polygon appears.
TEST_F(Builder, CountsBeyondTheBufferAreCut) {
  ex::TSchObjects b(nullptr, "");
  ex::TSchPointBuffer buffer{};
  for (int i = 0; i < ex::kSchPointBufferSize; ++i) buffer[i] = {i * 10, i};
  b.AddPolyline(buffer, 1000);
  b.AddPolygon(buffer, -3);
  auto lines = Children(sheet_, ePolyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->vertices.size(), 50u);
  EXPECT_TRUE(Children(sheet_, hostapi::ePolygon).empty());
}

// A centre 10 inside the right bound with a radius of 1000 puts the edge 990 beyond it. Unlike a
// polyline vertex, that overhang neither stops the object nor sets the flag. The radii are rounded
// to integers: 1000.4 gives 1000, and 999.5 gives 1000 because 999 is odd.
TEST_F(Builder, EllipseReachingPastTheBoundIsCreatedWhole) {
  ex::TSchObjects b(nullptr, "");
  b.Fill = true;
  b.LineWidthClass = 2;
  b.AddEllipse(b.RightBound() - 10, 50, 1000.4, 999.5);
  auto ellipses = Children(sheet_, eEllipse);
  ASSERT_EQ(ellipses.size(), 1u);
  EXPECT_EQ(ellipses[0]->radius(), 1000);
  EXPECT_EQ(ellipses[0]->radius2(), 1000) << "halves go to the even neighbour";
  EXPECT_TRUE(ellipses[0]->solid);
  EXPECT_EQ(ellipses[0]->lineWidth, 2);
  EXPECT_FALSE(b.Outside());
}

// While a component is current, primitives become its children instead of the sheet's and take
// over its part and display mode. The two values differ, 3 and 2, so that swapping them would
// show.
TEST_F(Builder, PrimitivesGoIntoTheCurrentComponentWithItsPartAndMode) {
  auto component = host::SchObject::Create(hostapi::eSchComponent);
  component->more().currentPartId = 3;
  component->more().displayMode = 2;
  ex::TSchObjects b(nullptr, "");
  b.SetCurrentComponent(component->As<hostapi::ISch_Component>());
  b.AddRectangle(10, 10, 20, 30);
  EXPECT_TRUE(Children(sheet_, eRectangle).empty());
  auto rects = Children(component.get(), eRectangle);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0]->ownerPartId, 3);
  EXPECT_EQ(rects[0]->more().ownerPartDisplayMode, 2);
  EXPECT_EQ(rects[0]->more().corner, (hostapi::TLocation{20, 30}));
  b.SetCurrentComponent(nullptr);
}

// Only exactly 90, 180 and 270 turn a label, by rotation / 90 steps. Other angles are not
// normalized: -90 does not become 270, and 45 is not rounded. Such labels are still created, with
// orientation 0.
TEST_F(Builder, LabelsTurnOnlyForQuarterTurns) {
  struct Case {
    int32_t rotation, turns;
  };
  const Case cases[] = {{0, 0}, {90, 1}, {180, 2}, {270, 3}, {45, 0}, {-90, 0}, {360, 0}};
  ex::TSchObjects b(nullptr, "");
  auto name = [](int32_t rotation) { return std::to_string(rotation) + " degrees"; };
  for (const Case& c : cases) b.AddLabel(1000, 2000, c.rotation, name(c.rotation));
  auto labels = Children(sheet_, hostapi::eLabel);
  ASSERT_EQ(labels.size(), std::size(cases));
  // Labels are matched to cases by index, so this relies on Children returning them in creation
  // order. The text carries the rotation and would expose a mismatch.
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i]->orientation, cases[i].turns) << cases[i].rotation;
    EXPECT_EQ(labels[i]->location, (hostapi::TLocation{1000, 2000}));
    EXPECT_EQ(labels[i]->text(), host::Utf8ToWide(name(cases[i].rotation)));
  }
}

// Two of the five placements create nothing: x = -1 is outside the sheet, and "Missing" names no
// part. They use up no number either, so the three that remain are U1 to U3. The lower-case "a"
// shows that part names match in any case.
TEST_F(Builder, PlacedComponentsAreNumberedMovedTurnedAndScaled) {
  host::SchServer& server = host::SchServer::Instance();
  host::SchPtr library = server.NewDocument(hostapi::eSchLib, SheetPath("Sheet.SchLib"));
  auto part = host::SchObject::Create(hostapi::eSchComponent);
  part->SetLibraryName(u"A");
  auto arc = host::SchObject::Create(hostapi::eArc);
  arc->radius() = 1000000;
  arc->lineWidth = 1;
  auto ellipse = host::SchObject::Create(eEllipse);
  ellipse->radius() = 2000000;
  ellipse->radius2() = 1000000;
  ellipse->lineWidth = 2;
  auto line = host::SchObject::Create(ePolyline);
  line->vertices = {{0, 0}, {1000, 0}};
  part->Add(arc.get());
  part->Add(ellipse.get());
  part->Add(line.get());
  library->Add(part.get());

  ex::TSchObjects b(nullptr, "");
  b.PlaceComponent(10000000, 20000000, 90, "a", 2.0, 0.5);
  b.PlaceComponent(-1, 0, 0, "A", 1.0, 1.0);
  b.PlaceComponent(30000000, 0, 0, "A", 1.0, 1.0);
  b.PlaceComponent(40000000, 0, 0, "Missing", 1.0, 1.0);
  b.PlaceComponent(50000000, 0, 45, "A", 0.0, 0.0);
  auto placed = Children(sheet_, hostapi::eSchComponent);
  ASSERT_EQ(placed.size(), 3u);
  std::vector<std::u16string> designators;
  for (auto* c : placed) designators.push_back(c->DesignatorChild()->text());
  EXPECT_EQ(designators, (std::vector<std::u16string>{u"U1", u"U2", u"U3"}));

  host::SchObject* first = placed[0];
  EXPECT_EQ(first->location, (hostapi::TLocation{10000000, 20000000}));
  auto arcs = Children(first, hostapi::eArc);
  auto ellipses = Children(first, eEllipse);
  auto lines = Children(first, ePolyline);
  ASSERT_EQ(arcs.size(), 1u);
  ASSERT_EQ(ellipses.size(), 1u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(arcs[0]->radius(), 2000000);
  EXPECT_EQ(arcs[0]->lineWidth, 3) << "200,000 is no class width";
  EXPECT_EQ(ellipses[0]->lineWidth, 3);
  // Turned a quarter first (the radii trade places), then scaled by (2, 0.5).
  EXPECT_EQ(ellipses[0]->radius(), 2000000);
  // In numbers: 2000000 by 1000000 becomes 1000000 by 2000000 after the turn, and the scale makes
  // it 2000000 by 1000000 again. Scaling without the turn would give 4000000 by 500000.
  EXPECT_EQ(ellipses[0]->radius2(), 1000000);
  // Vertices are turned and moved but not scaled: (1000, 0) turns to (0, 1000), which is then
  // added to the location. With the scale applied the offset would not be 1000.
  EXPECT_EQ(lines[0]->vertices[1], (hostapi::TLocation{10000000, 20001000}));

  // A scale of (0, 0) does not collapse the part but acts like no scale. The third placement also
  // has a rotation of 45, which leaves the radii in their original order.
  for (host::SchObject* unscaled : {placed[1], placed[2]}) {
    auto e = Children(unscaled, eEllipse);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0]->radius(), 2000000);
    EXPECT_EQ(e[0]->radius2(), 1000000);
    EXPECT_EQ(e[0]->lineWidth, 2) << "scale 1 and scale (0, 0) leave a medium width medium";
  }
  EXPECT_EQ(placed[2]->location, (hostapi::TLocation{50000000, 0}));
  server.CloseDocument(*library);
}

TEST_F(Builder, WidthClassesFollowTheOptionThresholds) {
  {
    // Without an options file the options' own thresholds (10, 12 and 30 mil) hold.
    ex::TSchObjects b(nullptr, "");
    // One mil is 10000 units, and a width equal to a threshold already belongs to the next class:
    // 99999 is below 10 mil, 100000 is not.
    EXPECT_EQ(b.WidthClass(99999), 0);
    EXPECT_EQ(b.WidthClass(100000), 1);
    EXPECT_EQ(b.WidthClass(120000), 2);
    EXPECT_EQ(b.WidthClass(300000), 3);
  }
  // The options are set before the second builder is constructed, as that is the one expected to
  // see them. Fractions of a mil count: 6.5 becomes 65000.
  SetOption("ImportSmallest", "2");
  SetOption("ImportSmall", "4");
  SetOption("ImportMedium", "6.5");
  ex::TSchObjects b(nullptr, "");
  EXPECT_EQ(b.SmallestThreshold(), 20000);
  EXPECT_EQ(b.MediumThreshold(), 65000);
  EXPECT_EQ(b.WidthClass(19999), 0);
  EXPECT_EQ(b.WidthClass(39999), 1);
  EXPECT_EQ(b.WidthClass(64999), 2);
  EXPECT_EQ(b.WidthClass(65000), 3);
}

// A height of 20 needs an ascent of at least 22, and the search takes the first font height from
// 20 up that provides it. The loop below repeats that search independently. Arial metrics are
// expected even though the call names Courier.
TEST_F(Builder, FittedFontIsTheFirstWhoseAscentReachesTheHeight) {
  ex::TSchObjects b(nullptr, "");
  win::TEXTMETRICA m = b.FitFontMetrics(20, "Courier");
  EXPECT_GE(m.tmAscent, 22);
  // The first height from 20 up that reaches it.
  int32_t h = 20;
  while (ex::GetArialMetrics(h).tmAscent < 22) ++h;
  EXPECT_EQ(m.tmHeight, ex::GetArialMetrics(h).tmHeight);
  EXPECT_EQ(b.FitFontMetrics(0, "Arial").tmHeight, ex::GetArialMetrics(0).tmHeight);

  // FontIdForMetrics leaves its result in b.FontId, so the font is read back from the server's
  // table through that field. Its size is the full tmHeight, not the ascent.
  ASSERT_TRUE(b.FontIdForMetrics(m, "Arial"));
  int32_t size = 0, rotation = 0;
  bool u, i, bold, s;
  std::u16string name;
  host::SchServer::Instance().Fonts().GetFontSpec(b.FontId, size, rotation, u, i, bold, s, name);
  EXPECT_EQ(size, m.tmHeight);
  EXPECT_EQ(name, u"Arial");
}

// No font has an ascent near the largest int32_t, so an unlimited search would never finish. Both
// extremes must come back with usable, positive metrics.
TEST_F(Builder, FontFittingEndsForHeightsNoFontReaches) {
  ex::TSchObjects b(nullptr, "");
  for (int32_t height : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
    win::TEXTMETRICA m = b.FitFontMetrics(height, "Arial");
    EXPECT_GT(m.tmAscent, 0) << height;
    EXPECT_GT(m.tmHeight, 0) << height;
  }
}

// One unit is 100000 coordinate steps. Going in, values are rounded and held at the int32_t limit,
// so 1e300 does not overflow. Coming back, the fraction is cut towards zero: -2.5 gives -2 and
// 1.99999 gives 1.
TEST_F(Builder, CoordinateHelpers) {
  EXPECT_EQ(ex::ToSchCoord(2.5), 250000);
  EXPECT_EQ(ex::ToSchCoord(0.000005), 0) << "0.5 goes to the even neighbour";
  EXPECT_EQ(ex::ToSchCoord(1e300), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(ex::FromSchCoord(-250000), -2);
  EXPECT_EQ(ex::FromSchCoord(199999), 1);
}

}  // namespace
}  // namespace importtest
