// The conversion of enhanced-metafile records into drawing entities.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <win/gdi.h>
#include <win/gdi_user.h>

#include "cad_options.h"
#include "dwg_export.h"
#include "export_host.h"
#include "rt_client_api.h"

namespace {

namespace fs = std::filesystem;
using exporttest::Drawing;
using exporttest::EmfBuilder;

class MetafileConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::BindClientApi();
    saved_ = ex::Options();
    dir_ = fs::temp_directory_path() / ("cb_export_emf_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    ex::SetQueuedWrites(20000, 1u << 16);
    ex::Options() = saved_;
    fs::remove_all(dir_);
  }

  // Converts the metafile into a new drawing (release 2000 unless said) and reads it back.
  Drawing Convert(const EmfBuilder& emf, int units = 0, int16_t release = 7) {
    path_ = (dir_ / "out.dxf").string();
    {
      ex::TExportObject x(nullptr);
      EXPECT_TRUE(x.StartEngine());
      x.NewDrawing(path_, release, units, 0, 0, 100000000, 100000000);
      x.AddSheetLayer();
      win::HENHMETAFILE h = emf.Make();
      EXPECT_NE(h, nullptr);
      x.ConvertMetafile(h);
      win::DeleteEnhMetaFile(h);
      fonts_ = x.FontRecords();
      last_ = {x.CellHeight, x.TextHeight, x.AverageWidth, x.Rotation, x.Descent, x.WidthFactor};
      EXPECT_TRUE(x.SaveDrawing(release, 1));
    }
    return exporttest::ReadDrawing(path_);
  }

  std::string FileText() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  struct FontState {
    int32_t cell, text, average, rotation, descent;
    double widthFactor;
  };

  ex::TOptions saved_;
  fs::path dir_;
  std::string path_;
  std::vector<ex::TFontInfo> fonts_;
  FontState last_{};
};

TEST_F(MetafileConversion, LinesFollowTheCurrentPoint) {
  EmfBuilder emf;
  emf.MoveTo(10, 20).LineTo(30, 20).LineTo(30, 40);
  Drawing d = Convert(emf);
  auto lines = d.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0]->v[0].x, 10, 1e-6);
  EXPECT_NEAR(lines[0]->v[0].y, 20, 1e-6);
  EXPECT_NEAR(lines[0]->v[1].x, 30, 1e-6);
  EXPECT_NEAR(lines[1]->v[0].y, 20, 1e-6);
  EXPECT_NEAR(lines[1]->v[1].x, 30, 1e-6);
  EXPECT_NEAR(lines[1]->v[1].y, 40, 1e-6);
}

TEST_F(MetafileConversion, PenWidthsComeFromTheWidthOptions) {
  struct Case {
    int units;
    int32_t pen;
    double option;
    double expected;
  } cases[] = {
      {0, 300000, 0.0295, 295000},  // medium, inches
      {1, 300000, 0.75, 295276},    // medium, millimetres
      {0, 100000, 0.0118, 118000},  // small
      {0, 500000, 0.04, 400000},    // large
      {0, 0, 0.0039, 39000},        // anything else: smallest
  };
  for (const Case& c : cases) {
    ex::Options().WidthSmall = c.pen == 100000 ? c.option : 0.5;
    ex::Options().WidthMedium = c.pen == 300000 ? c.option : 0.5;
    ex::Options().WidthLarge = c.pen == 500000 ? c.option : 0.5;
    ex::Options().WidthSmallest = c.pen == 0 ? c.option : 0.5;
    EmfBuilder emf;
    emf.Pen(c.pen).MoveTo(0, 0).LineTo(1000000, 0);
    Drawing d = Convert(emf, c.units);
    ASSERT_EQ(d.Lines().size(), 1u) << c.pen;
    // the width goes through drawing units and back: compare within a unit
    EXPECT_NEAR(d.Lines()[0]->width, c.expected, 0.5) << c.pen << " units " << c.units;
  }
}

TEST_F(MetafileConversion, PolygonsCloseAndShortRecordsGiveOnlyTheirPoints) {
  EmfBuilder emf;
  emf.Points(win::EMR_POLYGON16, {{0, 0}, {1000, 0}, {1000, 1000}});
  emf.Points(win::EMR_POLYLINE, {{0, 0}, {5, 5}, {9, 0}});
  // claims 5000 points and carries 2
  emf.Points(win::EMR_POLYLINE16, {{7, 7}, {8, 8}}, 5000);
  emf.Points(win::EMR_POLYGON, {{1, 1}}, 100000000);
  Drawing d = Convert(emf);
  ASSERT_EQ(d.polys.size(), 4u);
  EXPECT_TRUE(d.polys[0].closed);
  ASSERT_EQ(d.polys[0].v.size(), 4u);
  EXPECT_NEAR(d.polys[0].v[3].x, 0, 1e-6);
  EXPECT_FALSE(d.polys[1].closed);
  EXPECT_EQ(d.polys[1].v.size(), 3u);
  EXPECT_EQ(d.polys[2].v.size(), 2u);
  EXPECT_NEAR(d.polys[2].v[1].y, 8, 1e-6);
  EXPECT_EQ(d.polys[3].v.size(), 2u);  // the one point, repeated
}

TEST_F(MetafileConversion, BoxesGetTheirRightAndBottomEdgesBack) {
  EmfBuilder emf;
  emf.Box(win::EMR_ELLIPSE, 0, 0, 1000000, -1000000);
  emf.Box(win::EMR_ELLIPSE, 0, 0, 3000000, -1000000);
  emf.Box(win::EMR_RECTANGLE, 0, 2000000, 1900000, 1100000);
  emf.Add(win::EMR_ROUNDRECT, {0, 1000000, 2000000, 0, 400000, 200000});
  Drawing d = Convert(emf);
  ASSERT_EQ(d.circles.size(), 1u);
  EXPECT_NEAR(d.circles[0].x, 550000, 1e-6);
  EXPECT_NEAR(d.circles[0].y, -550000, 1e-6);
  EXPECT_NEAR(d.circles[0].r, 550000, 1e-6);
  ASSERT_EQ(d.ellipses.size(), 1u);
  EXPECT_NEAR(d.ellipses[0].x, 1550000, 1e-6);
  EXPECT_NEAR(d.ellipses[0].majorX, 1550000, 1e-6);
  EXPECT_NEAR(d.ellipses[0].ratio, 550000.0 / 1550000.0, 1e-9);
  ASSERT_EQ(d.polys.size(), 2u);
  const auto& rect = d.polys[0].v;
  ASSERT_EQ(rect.size(), 5u);
  EXPECT_NEAR(rect[1].x, 2000000, 1e-6);
  EXPECT_NEAR(rect[2].y, 1000000, 1e-6);
  // rounded: closed, 9 vertices, quarter-circle bulges at the corners
  const auto& round = d.polys[1];
  EXPECT_TRUE(round.closed);
  ASSERT_EQ(round.v.size(), 9u);
  EXPECT_NEAR(round.v[0].x, 2000000 - 200000, 1e-6);
  EXPECT_NEAR(round.v[0].y, 1000000, 1e-6);
  EXPECT_NEAR(round.v[1].bulge, std::tan(M_PI / 8), 1e-12);
  EXPECT_NEAR(round.v[2].y, 1000000 - 100000, 1e-6);
}

TEST_F(MetafileConversion, ArcsAndPies) {
  // circle of radius 1,000,000 about (0, 0) once the edges are back; from 0 to 90 degrees
  const std::vector<int32_t> arcRecord = {-1000000, 1000000, 900000, -900000, 2000000, 0, 0, 2000000};
  EmfBuilder emf;
  emf.Pen(300000);
  emf.Add(win::EMR_ARC, arcRecord);
  // elliptical: from 0 to 180 degrees, rx 2,000,000, ry 1,000,000
  emf.Add(win::EMR_PIE, {-2000000, 1000000, 1900000, -900000, 3000000, 0, -3000000, 0});
  Drawing d = Convert(emf);
  ASSERT_GE(d.polys.size(), 5u);
  // a wide arc: two vertices from 90 back to 0 degrees, then the two round ends
  const auto& arc = d.polys[0];
  ASSERT_EQ(arc.v.size(), 2u);
  EXPECT_NEAR(arc.v[0].x, 0, 1e-6);
  EXPECT_NEAR(arc.v[0].y, 1000000, 1e-6);
  EXPECT_NEAR(arc.v[0].bulge, -std::tan(M_PI / 8), 1e-12);
  EXPECT_NEAR(arc.v[1].x, 1000000, 1e-6);
  EXPECT_EQ(d.Dots().size(), 2u);
  EXPECT_TRUE(d.arcs.empty());
  // the pie's arc: 5-degree steps from 0 to 180, then start, centre, end
  const auto& segs = d.polys[3];
  ASSERT_EQ(segs.v.size(), 37u);
  EXPECT_NEAR(segs.v[18].x, 0, 1e-3);
  EXPECT_NEAR(segs.v[18].y, 1000000, 1e-3);
  const auto& spokes = d.polys[4];
  ASSERT_EQ(spokes.v.size(), 3u);
  EXPECT_NEAR(spokes.v[0].x, 3000000, 1e-6);
  EXPECT_NEAR(spokes.v[1].x, 0, 1e-6);
  EXPECT_NEAR(spokes.v[2].x, -3000000, 1e-6);

  // with no width, from Release 13 on, the arc and a full circle are arc and circle entities
  // with the metafile's centre, radius and angles; Release 12 keeps the polyline and its ends
  ex::Options().WidthSmallest = 0;
  for (int16_t release : {4, 5, 7}) {
    EmfBuilder thin;
    thin.Pen(0);
    thin.Add(win::EMR_ARC, arcRecord);
    thin.Add(win::EMR_ARC, {-1000000, 1000000, 900000, -900000, 0, 2000000, 0, 2000000});
    d = Convert(thin, 0, release);
    if (release == 4) {
      EXPECT_TRUE(d.arcs.empty());
      EXPECT_TRUE(d.circles.empty());
      EXPECT_EQ(d.polys.size(), 6u);  // two arcs, each with its two ends
      continue;
    }
    EXPECT_TRUE(d.polys.empty()) << release;
    ASSERT_EQ(d.arcs.size(), 1u) << release;
    EXPECT_NEAR(d.arcs[0].x, 0, 1e-6);
    EXPECT_NEAR(d.arcs[0].y, 0, 1e-6);
    EXPECT_NEAR(d.arcs[0].r, 1000000, 1e-6);
    EXPECT_NEAR(d.arcs[0].startDeg, 0, 1e-9);
    EXPECT_NEAR(d.arcs[0].endDeg, 90, 1e-9);
    ASSERT_EQ(d.circles.size(), 1u) << release;
    EXPECT_NEAR(d.circles[0].r, 1000000, 1e-6);
  }
}

TEST_F(MetafileConversion, VectorAngles) {
  struct Case {
    double x2, y2, angle;
  } cases[] = {{-1, -1, 225}, {1, 1, 45}, {-1, 1, 135}, {1, -1, 315}, {0, 1, 90},
               {0, -1, 270},  {0, 0, 270}, {1, 0, 0},   {-1, 0, 180}, {2, 1, std::atan(0.5) * 180 / M_PI}};
  for (const Case& c : cases) EXPECT_NEAR(ex::VectorAngleDegrees(0, 0, c.x2, c.y2), c.angle, 1e-9) << c.x2 << "," << c.y2;
}

TEST_F(MetafileConversion, FontRecordsSetTheTextAndSelectionRestoresThem) {
  EmfBuilder emf;
  emf.Font(3, 1200000, 900).Select(3);
  emf.Font(4, 20).Select(4);
  emf.Select(9);  // no font recorded under 9: nothing changes
  Convert(emf);
  ASSERT_EQ(fonts_.size(), 2u);
  const ex::TFontMetrics at12 = ex::GetFontMetrics(12, "Arial");
  ASSERT_GT(at12.Height, 0);
  EXPECT_EQ(fonts_[0].CellHeight, at12.Height * 100000);
  EXPECT_EQ(fonts_[0].TextHeight, (at12.Height - at12.Descent - at12.InternalLeading) * 100000);
  EXPECT_EQ(fonts_[0].Descent, at12.Descent * 100000);
  EXPECT_EQ(fonts_[0].Rotation, 270);  // 90 degrees in the DC's sense, y down
  const ex::TFontMetrics at20 = ex::GetFontMetrics(20, "Arial");
  EXPECT_EQ(last_.cell, at20.Height * 100000);
  EXPECT_EQ(last_.rotation, 0);

  EmfBuilder back;
  back.Font(3, 1200000).Font(4, 20).Select(3);
  Convert(back);
  EXPECT_EQ(last_.cell, at12.Height * 100000);
}

TEST_F(MetafileConversion, AnIndexUsedAgainNamesItsLatestFont) {
  // Once a font is deleted its index is free for the next one.
  EmfBuilder emf;
  emf.Font(2, 1200000).Select(2).Add(win::EMR_DELETEOBJECT, {2});
  emf.Font(2, 2000000).Select(2);
  Convert(emf);
  EXPECT_EQ(last_.cell, ex::GetFontMetrics(20, "Arial").Height * 100000);
}

TEST_F(MetafileConversion, TextPlacementAndWidthFactor) {
  EmfBuilder emf;
  emf.Font(1, 1000000).Select(1).Add(win::EMR_SETTEXTALIGN, {8});
  emf.Text(1000000, 2000000, u"Seven77");
  emf.Text(1000000, 3000000, u"Eight888");
  Drawing d = Convert(emf);
  ASSERT_EQ(d.texts.size(), 2u);
  const ex::TFontMetrics m = ex::GetFontMetrics(10, "Arial");
  const double inner = m.Height - m.Descent - m.InternalLeading;
  const double factor = m.AveCharWidth / inner;
  EXPECT_EQ(d.texts[0].text, "Seven77");
  EXPECT_NEAR(d.texts[0].widthFactor, factor * 1.3, 1e-9);
  EXPECT_NEAR(d.texts[1].widthFactor, factor, 1e-9);
  // bottom alignment: the text stands on its descent above the reference point
  EXPECT_NEAR(d.texts[0].x, 1000000, 1e-6);
  EXPECT_NEAR(d.texts[0].y, 2000000 + m.Descent * 100000.0, 1e-6);
  EXPECT_NEAR(d.texts[0].height, inner * 100000, 1e-6);
}

TEST_F(MetafileConversion, TextAlignmentMovesTheReferencePoint) {
  const ex::TFontMetrics m = ex::GetFontMetrics(10, "Arial");
  const double descent = m.Descent * 100000.0, cell = m.Height * 100000.0;
  struct Case {
    int32_t align;
    double dx, dy;
  } cases[] = {
      {0, 0, -cell},                             // top
      {24, 0, -std::trunc(cell / 4)},            // baseline
      {8 | 6, -std::trunc(4 * m.AveCharWidth * 100000.0 / 2), 0},  // centred, bottom
  };
  for (const Case& c : cases) {
    EmfBuilder emf;
    emf.Font(1, 1000000).Select(1).Add(win::EMR_SETTEXTALIGN, {c.align}).Text(0, 0, u"abcd");
    Drawing d = Convert(emf);
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_NEAR(d.texts[0].x, c.dx, 1e-6) << c.align;
    EXPECT_NEAR(d.texts[0].y, c.dy + descent, 1e-6) << c.align;
  }
}

TEST_F(MetafileConversion, TextPastTheRecordEndIsNotRead) {
  EmfBuilder emf;
  emf.Text(0, 0, u"abc", 4000);
  emf.Text(0, 0, u"xy", 1);
  Drawing d = Convert(emf);
  ASSERT_EQ(d.texts.size(), 2u);
  // the record is padded to 4 bytes: the padding reads as a zero character, which ends the text
  EXPECT_EQ(d.texts[0].text, "abc");
  EXPECT_EQ(d.texts[1].text, "x");
  // before any font the width factor has no value; the drawing gets a usable one
  EXPECT_GT(d.texts[0].widthFactor, 0);
}

TEST_F(MetafileConversion, TextBeyondEightBits) {
  EXPECT_EQ(ex::DrawingTextFromWide(u"caf\u00e9 \u20ac"), "caf\xe9 \x80");  // in 1252
  EXPECT_EQ(ex::DrawingTextFromWide(u"\u03a9=\u4e2d"), "\\U+03A9=\\U+4E2D");
  EXPECT_EQ(ex::DrawingTextFromWide(u"\u03a9\U0001F600", 255, false), "??");
  EXPECT_EQ(ex::DrawingTextFromWide(u"\U0001F600x"), "?x");
  // escapes that do not fit whole in 255 bytes are left out
  const std::string many = ex::DrawingTextFromWide(std::u16string(100, u'\u4e2d'));
  EXPECT_EQ(many.size(), 252u);

  EmfBuilder emf;
  emf.Text(0, 0, u"\u03a9 ohm");
  ex::Options().AcadVersion = 7;
  Convert(emf, 0, 7);
  EXPECT_NE(FileText().find("\\U+03A9 ohm"), std::string::npos);
  ex::Options().AcadVersion = 4;  // release 12 has no escapes
  Convert(emf, 0, 4);
  EXPECT_NE(FileText().find("\n? ohm"), std::string::npos);
}

TEST_F(MetafileConversion, MappedSectionsMapTheirPoints) {
  // The template's section: clip, then the window and viewport of the section.
  EmfBuilder emf;
  emf.Add(win::EMR_SAVEDC, {}).Box(win::EMR_INTERSECTCLIPRECT, 0, 0, 100, 100);
  emf.Add(win::EMR_SETWINDOWORGEX, {10, 20}).Add(win::EMR_SETVIEWPORTORGEX, {1000, 2000});
  emf.Add(win::EMR_SETVIEWPORTEXTEX, {50, 50});
  emf.Add(win::EMR_SETWINDOWEXTEX, {100, 100}).Add(win::EMR_SETWINDOWEXTEX, {100, -100});  // divisor 2, y flipped
  emf.Points(win::EMR_POLYLINE, {{10, 20}, {30, 60}});
  emf.Points(win::EMR_POLYGON, {{30, 60}, {50, 20}});
  emf.Add(win::EMR_RESTOREDC, {-1});
  emf.Points(win::EMR_POLYLINE, {{30, 60}, {50, 20}});
  Drawing d = Convert(emf);
  ASSERT_EQ(d.polys.size(), 3u);
  // polyline, extent y below 0: x div 2 + viewport origin, no window origin, not repeated
  ASSERT_EQ(d.polys[0].v.size(), 2u);
  EXPECT_NEAR(d.polys[0].v[1].x, 30 / 2 + 1000, 1e-6);
  EXPECT_NEAR(d.polys[0].v[1].y, 60 / 2 + 2000, 1e-6);
  EXPECT_NEAR(d.polys[0].width, 1, 1e-6);
  // polygon: the window origin taken off, the first point again, open
  ASSERT_EQ(d.polys[1].v.size(), 3u);
  EXPECT_FALSE(d.polys[1].closed);
  EXPECT_NEAR(d.polys[1].v[0].x, (30 - 10) / 2 + 1000, 1e-6);
  EXPECT_NEAR(d.polys[1].v[0].y, (60 - 20) / 2 + 2000, 1e-6);
  // after the section: as they are
  EXPECT_NEAR(d.polys[2].v[0].x, 30, 1e-6);
}

TEST_F(MetafileConversion, ZeroExtentsDoNotDivideByZero) {
  EmfBuilder emf;
  emf.Box(win::EMR_INTERSECTCLIPRECT, 0, 0, 0, 0);
  emf.Add(win::EMR_SETVIEWPORTEXTEX, {0, 0});
  emf.Add(win::EMR_SETWINDOWEXTEX, {0, 0}).Add(win::EMR_SETWINDOWEXTEX, {5, 7});
  emf.Points(win::EMR_POLYLINE, {{10, 20}, {30, 40}});
  emf.Add(win::EMR_RESTOREDC, {-1});
  emf.Box(win::EMR_ELLIPSE, 0, 0, 1000000, -1000000);
  emf.Font(1, 0, 0, u"").Select(1).Text(0, 0, u"zero");
  Drawing d = Convert(emf);
  ASSERT_EQ(d.polys.size(), 1u);
  EXPECT_NEAR(d.polys[0].v[1].x, 30, 1e-6);  // taken as a divisor of 1
  ASSERT_EQ(d.circles.size(), 1u);
  EXPECT_NEAR(d.circles[0].r, 550000, 1e-6);  // multipliers stayed 1
  ASSERT_EQ(d.texts.size(), 1u);
  EXPECT_TRUE(std::isfinite(d.texts[0].widthFactor));
}

TEST_F(MetafileConversion, RecordsTooShortForTheirTypeAreSkipped) {
  EmfBuilder emf;
  emf.Add(win::EMR_LINETO, {5});
  emf.Add(win::EMR_ELLIPSE, {1, 2});
  emf.Add(win::EMR_EXTTEXTOUTW, {0, 0, 0});
  emf.Add(win::EMR_EXTCREATEFONTINDIRECTW, {1, 100});
  emf.Add(win::EMR_POLYLINE, {0, 0});
  emf.Add(win::EMR_CREATEPEN, {1});
  emf.MoveTo(0, 0).LineTo(7, 7);
  Drawing d = Convert(emf);
  EXPECT_EQ(d.polys.size(), 1u);
  EXPECT_TRUE(d.texts.empty());
  EXPECT_TRUE(d.circles.empty());
}

// Entities handed to the writing thread come out as the one pass writes them: the same file byte
// for byte, with rings that fill at once and rings that never do, in every release.
TEST_F(MetafileConversion, QueuedWritesGiveTheOnePassFile) {
  EmfBuilder emf;
  for (int i = 0; i < 40; ++i) {
    const int32_t k = i * 300000;
    emf.Pen(i % 3 == 0 ? 0 : i % 3 == 1 ? 100000 : 500000);
    emf.MoveTo(k, 0).LineTo(k + 200000, 700000).LineTo(k, 900000);
    emf.Points(i % 2 ? win::EMR_POLYLINE : win::EMR_POLYGON16, {{k, 5}, {k + 7000, 900}, {k + 900, 12000}, {k, 5}});
    emf.Box(win::EMR_RECTANGLE, k, 2000000, k + 190000, 1100000);
    emf.Box(win::EMR_ELLIPSE, k, 0, k + 1000000, -1000000 - i * 1000);
    emf.Add(win::EMR_ROUNDRECT, {k, 1000000, k + 2000000, 0, 400000, 200000});
    emf.Add(i % 2 ? win::EMR_ARC : win::EMR_PIE, {k - 1000000, 1000000, k + 900000, -900000 - i * 20000, k + 2000000, 0, k, 2000000});
    emf.Font(i % 4, 1000000 + i * 1000, i % 3 * 900);
    emf.Select(i % 4);
    emf.Add(win::EMR_SETTEXTALIGN, {i % 2 ? 6 : 24});
    emf.Text(k, 3000000, u"text " + std::u16string(size_t(i % 9), u'x'));
    if (i % 10 == 9) {
      emf.Add(win::EMR_INTERSECTCLIPRECT, {0, 0, 10, 10});
      emf.Add(win::EMR_SETWINDOWEXTEX, {1000, -1000});
      emf.Points(win::EMR_POLYLINE16, {{1, 2}, {300, 400}});
      emf.Add(win::EMR_RESTOREDC, {-1});
    }
  }
  for (int16_t release : {4, 6, 7}) {
    SCOPED_TRACE(release);
    ex::SetQueuedWrites(0, 0);
    Convert(emf, 0, release);
    const std::string onePass = FileText();
    ASSERT_GT(onePass.size(), 10000u);
    for (uint32_t slots : {2u, 8u, 1u << 16}) {
      ex::SetQueuedWrites(1, slots);
      const uint32_t queues = ex::QueuedWritesStarted();
      Convert(emf, 0, release);
      if (std::thread::hardware_concurrency() > 1) {
        EXPECT_EQ(ex::QueuedWritesStarted(), queues + 1);
      }
      EXPECT_TRUE(FileText() == onePass) << slots << " slots";
    }
  }
}

// Metafiles written by other programs, and damaged ones: each converts or is refused, never
// read past its end.
TEST_F(MetafileConversion, CorpusMetafilesConvert) {
  const fs::path corpus = fs::path(CB_SOURCE_DIR) / ".." / "shared" / "corpus" / "emf";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int converted = 0, refused = 0;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".emf") continue;
    win::HENHMETAFILE h = win::GetEnhMetaFileA(entry.path().string().c_str());
    const bool damaged = entry.path().parent_path().filename().string().find("corrupted") != std::string::npos;
    if (!h) {
      ++refused;
      EXPECT_TRUE(damaged || fs::file_size(entry.path()) == 0) << entry.path() << " was refused";
      continue;
    }
    ex::TExportObject x(nullptr);
    ASSERT_TRUE(x.StartEngine());
    x.NewDrawing((dir_ / "corpus.dxf").string(), 7, 0, 0, 0, 100000000, 100000000);
    x.AddSheetLayer();
    x.ConvertMetafile(h);
    win::DeleteEnhMetaFile(h);
    ++converted;
  }
  EXPECT_GT(converted, 100);
  EXPECT_GT(refused, 0);
}

}  // namespace
