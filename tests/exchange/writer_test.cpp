/*
 * Writes drawings through ex::TDXFInterface, loads them again with the drawing engine and compares
 * the records with values worked out by hand. ReadBack turns the model space into a flat list, in
 * which a polyline is followed by its vertices as entries of their own. Writer and reader use the
 * same process-wide engine, so the writer has to go out of scope before the engine is started for
 * reading, and the test frees it again afterwards. Ten million input units make 1 in a drawing
 * with units 0 and 25.4 with units 1. The bulge arithmetic is tested without the engine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "dwg_engine.h"
#include "dwg_records.h"
#include "dwg_writer.h"
#include "rt_client_api.h"

namespace fs = std::filesystem;

namespace {

// A copy of one record with its type number. As only reinterprets the bytes and checks nothing, so
// compare the type before choosing the record class.
struct Entity {
  int16_t type;
  std::vector<uint8_t> record;
  template <class R>
  const R& As() const {
    return *reinterpret_cast<const R*>(record.data());
  }
};

// Loads a drawing through the engine and returns its model-space entities.
std::vector<Entity> ReadBack(const std::string& path, int16_t* measurement = nullptr) {
  std::vector<Entity> out;
  ex::eda::edaSetupDxfRead();
  uint32_t d = ex::eda::edaLoadFile(path.c_str(), 0, 0);
  // A failed load is reported with the engine's own error and gives an empty list; measurement
  // then keeps the caller's value.
  EXPECT_NE(d, 0u) << ex::eda::edaErrorStr(ex::eda::edaError());
  if (!d) return out;
  if (measurement) *measurement = static_cast<dwg::DrawingHeader*>(ex::eda::edaHeaderPointer(d))->Measurement;
  dwg::ObjectHandle ms{};
  EXPECT_TRUE(ex::eda::edaFindBlockheaderByName(d, "*MODEL_SPACE", ms.Bytes));
  uint32_t list = ex::eda::edaEntityList(d, ms.Bytes);
  ex::eda::edaStartEntityGet(list);
  // The engine fills plain byte buffers that are then read as structures, hence the alignment to
  // 8.
  alignas(8) uint8_t header[dwg::EntityHeaderSize];
  alignas(8) uint8_t record[dwg::EntityRecordSize];
  while (ex::eda::edaGetEntity(list, header, record) == 1) {
    int16_t type = reinterpret_cast<dwg::EntityHeader*>(header)->EntType;
    // This type ends the list and is not returned.
    if (type == 13) break;
    // The buffer is overwritten by the next call, so the whole record is copied, whatever the
    // entity's type.
    out.push_back({type, std::vector<uint8_t>(record, record + sizeof record)});
  }
  ex::eda::edaCloseFile(d);
  return out;
}

// The folder is named by process only, so the tests of this fixture share the name; TearDown
// empties it between them.
struct Writer : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    rt::BindClientApi();
    dir = fs::temp_directory_path() / ("cb_writer_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(Writer, EntitiesLandInDrawingUnits) {
  // The same input goes into both kinds of drawing; only the factor f of the expected lengths
  // differs.
  for (int units : {0, 1}) {
    std::string path = (dir / ("out" + std::to_string(units) + ".dxf")).string();
    {
      ex::TDXFInterface w;
      ASSERT_TRUE(w.StartEngine());
      // Release 13: the last with ellipses that reads polylines back record by record
      w.NewDrawing(path, 5, units, 0, 0, 110000000, 85000000);
      w.AddLayer("Sheet", 7);
      ex::TVertexList line;
      line.AddPoint(0, 0);
      line.AddPoint(10000000, 20000000);
      w.AddPolyline(line, "Sheet", 0, 0, false);
      ex::TVertexList single;
      single.AddPoint(1, 1);
      w.AddPolyline(single, "Sheet", 0, 0, false);  // fewer than two points: nothing
      w.AddCircle(50000000, 50000000, 10000000, "Sheet");
      w.AddEllipse(20000000, 20000000, 3, 5, "Sheet");
      w.AddText(10000000, 10000000, 1.0, 2000000, 90, "Hello", "Sheet");
      w.AddSolid(0, 0, 10000000, 0, 0, 10000000, "Sheet");
      w.AddDot(30000000, 30000000, 600000, "Sheet");
      ASSERT_TRUE(w.SaveDrawing(5, 1));
    }
    EXPECT_FALSE(ex::DwgEngineLoaded());  // the writer shut the engine down and unloaded it
    ASSERT_TRUE(ex::StartDwgEngine());
    // Starts at a value that neither kind of drawing has, so a header that was not read is
    // noticed.
    int16_t measurement = -1;
    auto entities = ReadBack(path, &measurement);
    ex::eda::edaCloseAd2();
    const double f = units ? 25.4 : 1.0;
    EXPECT_EQ(measurement, units);
    std::map<int, int> count;
    for (auto& e : entities) ++count[e.type];
    EXPECT_EQ(count[19], 2);  // the line and the dot
    // Two vertices from the line and two from the dot; the single point added none.
    EXPECT_EQ(count[20], 4);
    EXPECT_EQ(count[17], 2);
    EXPECT_EQ(count[3], 1);
    EXPECT_EQ(count[5], 1);
    EXPECT_EQ(count[7], 1);
    EXPECT_EQ(count[11], 1);
    for (auto& e : entities) {
      if (e.type == 3) {
        EXPECT_NEAR(e.As<dwg::CircleRecord>().Center.X, 5 * f, 1e-9);
        EXPECT_NEAR(e.As<dwg::CircleRecord>().Radius, 1 * f, 1e-9);
      } else if (e.type == 5) {
        const auto& el = e.As<dwg::EllipseRecord>();
        EXPECT_NEAR(el.MajorAxis.X, 0, 1e-12);
        // The larger radius, 5, lies along Y, so the major axis points that way with 5 / 10000000
        // = 5e-7, and the ratio is 3 / 5 = 0.6.
        EXPECT_NEAR(el.MajorAxis.Y, 5e-7 * f, 1e-12);
        EXPECT_NEAR(el.Ratio, 0.6, 1e-12);
      } else if (e.type == 7) {
        const auto& t = e.As<dwg::TextRecord>();
        EXPECT_STREQ(t.Text, "Hello");
        EXPECT_NEAR(t.Height, 0.2 * f, 1e-9);
        EXPECT_NEAR(t.Rotation, M_PI / 2, 1e-12);
      } else if (e.type == 11) {
        EXPECT_NEAR(e.As<dwg::QuadRecord>().Corner4.Y, 1 * f, 1e-9);
      }
    }
    // The dot: a closed polyline of width d div 2, vertices (d - w) div 2 either side, bulge 1.
    bool sawDot = false;
    // The dot is found by its closed flag, as the line is open. The bound of i + 2 keeps the two
    // vertices after it within the list.
    for (size_t i = 0; i + 2 < entities.size(); ++i) {
      if (entities[i].type != 19 || entities[i].As<dwg::PolylineRecord>().Flags != 1) continue;
      sawDot = true;
      // Worked for d = 600000: the width is 300000, or 0.03, and the vertices lie 150000, or
      // 0.015, either side of 3, at 2.985 and 3.015.
      EXPECT_NEAR(entities[i].As<dwg::PolylineRecord>().StartWidth, 0.03 * f, 1e-12);
      EXPECT_NEAR(entities[i + 1].As<dwg::VertexRecord>().X, 2.985 * f, 1e-9);
      EXPECT_NEAR(entities[i + 2].As<dwg::VertexRecord>().X, 3.015 * f, 1e-9);
      EXPECT_DOUBLE_EQ(entities[i + 1].As<dwg::VertexRecord>().Bulge, 1);
    }
    EXPECT_TRUE(sawDot);
    // This engine was started by the test, not by a writer, so the test also unloads it and clears
    // the flag; the next round expects to begin with no engine loaded.
    ex::FreeDwgEngine();
    ex::SetDwgEngineLoaded(false);
  }
}

// A bulge is the tangent of a quarter of the sweep: 90 degrees give tan(22.5), which is tan(pi /
// 8), and 180 degrees give tan(45) = 1.
TEST(ArcToBulge, SweepsAndFullCircles) {
  ex::TBulgeSegment s = ex::ArcToBulgeSegment(0, 0, 100, 0, 90);
  EXPECT_FALSE(s.fullCircle);
  EXPECT_EQ(s.x1, 0);
  EXPECT_EQ(s.y1, 100);
  EXPECT_EQ(s.x2, 100);
  EXPECT_EQ(s.y2, 0);
  EXPECT_NEAR(s.bulge, std::tan(M_PI / 8), 1e-15);
  // Angles that are equal, or equal after a full turn, mean the whole circle and not an empty arc.
  // A sweep of 360 has no finite bulge, so it is reported by a flag.
  EXPECT_TRUE(ex::ArcToBulgeSegment(0, 0, 100, 360, 0).fullCircle);
  EXPECT_TRUE(ex::ArcToBulgeSegment(0, 0, 100, 45, 45).fullCircle);
  s = ex::ArcToBulgeSegment(0, 0, 100, 270, 90);  // sweep 180 through 0 degrees
  EXPECT_FALSE(s.fullCircle);
  EXPECT_NEAR(s.bulge, 1, 1e-15);
}

TEST_F(Writer, ArcSegmentsStepFiveDegreesAndEndExactly) {
  std::string path = (dir / "arcs.dxf").string();
  {
    ex::TDXFInterface w;
    ASSERT_TRUE(w.StartEngine());
    w.NewDrawing(path, 4, 0, 0, 0, 100000000, 100000000);
    w.AddLayer("Sheet", 7);
    // From 350 to 10 the arc passes 0 and sweeps 20 degrees, so steps of five give 350, 355, 0, 5
    // and 10: five vertices.
    w.AddArcSegments(0, 0, 10000000, 10000000, 350, 10, 0, "Sheet");
    w.AddArc(0, 0, 0, 0, 90, 0, "Sheet");  // radius 0: nothing
    ASSERT_TRUE(w.SaveDrawing(4, 1));
  }
  ASSERT_TRUE(ex::StartDwgEngine());
  auto entities = ReadBack(path);
  ex::eda::edaCloseAd2();
  std::vector<double> ys;
  for (auto& e : entities)
    if (e.type == 20) ys.push_back(e.As<dwg::VertexRecord>().Y);
  // Fatal, because the lines below index the list. The radius is 1 in drawing units, so each Y is
  // simply the sine of its angle.
  ASSERT_EQ(ys.size(), 5u);
  EXPECT_NEAR(ys[0], std::sin(350 * M_PI / 180), 1e-9);
  EXPECT_NEAR(ys[2], 0, 1e-9);
  EXPECT_NEAR(ys[4], std::sin(10 * M_PI / 180), 1e-9);
  ex::FreeDwgEngine();
  ex::SetDwgEngineLoaded(false);
}

}  // namespace
