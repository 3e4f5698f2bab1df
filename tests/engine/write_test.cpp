// Writing drawings: the records the drawing writer fills, saved in each release and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/vrx2.h"
#include "vrx2_loader.h"

using namespace dwg;

namespace {

// Indexed by the release number that edaNewFile and edaSaveFile take, 0 to 7. The tests pass 8,
// one past the end, as a release that must be refused.
const char* const kVersions[8] = {"AC1002", "AC1003", "AC1004", "AC1006", "AC1009", "AC1012", "AC1014", "AC1015"};

// A drawing made the way the drawing writer makes one.
struct Made {
  uint32_t d = 0;
  uint32_t ms = 0;
  ObjectHandle layer{};
};

// Adds one entity to the model space in a fixed order: the type goes into the header first because
// the defaults depend on it, fill then overrides the defaults, and the layer and a fresh handle
// are set before the list takes the record. Pass withLayer as false for a drawing from
// emptyDrawing, which has no "Sheet" layer to find. A failed ASSERT leaves this helper but not the
// test that called it.
void add(Made& m, int16_t type, void (*fill)(uint8_t* rec), bool withLayer = true) {
  Vrx2& e = Vrx2::get();
  EntityHeader h{};
  uint8_t rec[EntityRecordSize];
  h.EntType = type;
  ASSERT_EQ(e.edaSetEntityDefaults(m.d, &h, rec), 1);
  ASSERT_EQ(h.EntType, type);
  if (fill) fill(rec);
  if (withLayer) {
    ASSERT_EQ(e.edaFindLayerByName(m.d, "Sheet", h.Layer.Bytes), 1);
  }
  ASSERT_EQ(e.edaGenerateObjhandle(m.d, h.Handle.Bytes), 1);
  ASSERT_EQ(e.edaAddEntityToList(m.d, m.ms, &h, rec), 1);
}

// A new drawing with nothing in its model space; ms 0 when that failed.
Made emptyDrawing(int16_t release) {
  Vrx2& e = Vrx2::get();
  Made m;
  m.d = e.edaNewFile(0, 0, 0, release);
  ObjectHandle ms;
  if (m.d && e.edaFindBlockheaderByName(m.d, "*MODEL_SPACE", ms.Bytes)) m.ms = e.edaEntityList(m.d, ms.Bytes);
  return m;
}

Made makeDrawing(int16_t release) {
  Vrx2& e = Vrx2::get();
  Made m = emptyDrawing(release);
  if (!m.ms) return m;
  auto* hdr = static_cast<DrawingHeader*>(e.edaHeaderPointer(m.d));
  hdr->ExtMin = {0, 0, 0};
  hdr->ExtMax = {11, 8.5, 0};
  hdr->Measurement = 1;
  hdr->Field126B = 1;
  // The layer has to be in the table before the first add() below, which looks up "Sheet" by name
  // and fails without it. Its handle is generated before it is added, as for entities.
  LayerRecord l;
  e.edaSetDefaultLayer(m.d, &l);
  l.Color = 250;
  std::strcpy(l.Name, "Sheet");
  e.edaGenerateObjhandle(m.d, l.Handle.Bytes);
  e.edaAddLayer(m.d, &l);

  add(m, EntPolyline, [](uint8_t* r) {
    auto& p = *reinterpret_cast<PolylineRecord*>(r);
    p.StartWidth = p.EndWidth = 0.25;
    p.Field18 = 8;
    p.Flags = 1;
  });
  add(m, EntVertex, [](uint8_t* r) {
    auto& v = *reinterpret_cast<VertexRecord*>(r);
    v.X = 1, v.Y = 2, v.Z = 0, v.StartWidth = v.EndWidth = 0.25, v.Bulge = 1;
  });
  add(m, EntVertex, [](uint8_t* r) {
    auto& v = *reinterpret_cast<VertexRecord*>(r);
    // A bulge is the tangent of a quarter of the arc's angle, negative for clockwise. This one is
    // -tan(22.5 degrees), a clockwise quarter circle, and the 1 on the vertex before is a
    // counterclockwise half circle. As the polyline is closed, this arc runs from the second
    // vertex back to the first.
    v.X = 3, v.Y = 2, v.Z = 0, v.StartWidth = v.EndWidth = 0.25, v.Bulge = -0.41421356237309503;
  });
  add(m, EntSequenceEnd, nullptr, false);
  add(m, EntSolid, [](uint8_t* r) {
    auto& q = *reinterpret_cast<QuadRecord*>(r);
    q.Corner1 = {0, 0, 0}, q.Corner2 = {1, 0, 0}, q.Corner3 = {0.5, 1, 0}, q.Corner4 = q.Corner3;
  });
  add(m, EntCircle, [](uint8_t* r) {
    auto& c = *reinterpret_cast<CircleRecord*>(r);
    c.Center = {5, 5, 0}, c.Radius = 1.5;
  });
  add(m, EntEllipse, [](uint8_t* r) {
    auto& el = *reinterpret_cast<EllipseRecord*>(r);
    el.Center = {6, 4, 0}, el.MajorAxis = {0, 5, 0}, el.Ratio = 0.6;
  });
  add(m, EntText, [](uint8_t* r) {
    auto& t = *reinterpret_cast<TextRecord*>(r);
    t.Insertion = {2, 7, 0}, t.Height = 0.2, t.Rotation = M_PI / 2, t.WidthFactor = 0.9, t.Byte39 = 0;
    // The text holds a byte outside ASCII (e-acute in Windows-1252), a caret, which DXF uses to
    // introduce control characters, and a percent sign. expectSameEntity wants the same bytes
    // back. The hex escape ends at the s, which is no hex digit.
    std::strcpy(t.Text, "R\xE9sistance ^ 1%");
  });
  add(m, EntLine, [](uint8_t* r) {
    auto& l = *reinterpret_cast<LineRecord*>(r);
    l.Start = {0, 0, 0}, l.End = {11, 8.5, 0};
  });
  add(m, EntArc, [](uint8_t* r) {
    auto& a = *reinterpret_cast<ArcRecord*>(r);
    a.Center = {4, 4, 0}, a.Radius = 2, a.StartAngle = 0.5, a.EndAngle = 2.5;
  });
  return m;
}

std::string layerName(uint32_t d, const ObjectHandle& h) {
  LayerRecord l;
  if (!Vrx2::get().edaSeekLayer(d, h.Bytes, &l)) return "<none>";
  return l.Name;
}

std::string styleName(uint32_t d, const ObjectHandle& h) {
  ShapeFileRecord s;
  if (!Vrx2::get().edaSeekShapefile(d, h.Bytes, &s)) return "<none>";
  return reinterpret_cast<const char*>(s.Bytes + EDA_STYLE_NAME);
}

std::vector<Ent> modelSpace(uint32_t d) {
  // byName ignores case, so the first lookup covers the mixed-case name of Release 2000 too, and
  // the second covers the older spelling with a dollar sign. The list is returned as a copy
  // because w ends with this function; it includes the end record, and is empty when neither name
  // is found.
  Walked w = walk(d);
  const auto* ms = w.byName("*MODEL_SPACE");
  if (!ms) ms = w.byName("$MODEL_SPACE");
  return ms ? *ms : std::vector<Ent>{};
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Compares everything but the handles that name table entries, which are looked up by name instead.
void expectSameEntity(uint32_t da, const Ent& a, uint32_t db, const Ent& b, bool sameHandles) {
  // The unary plus hands the macro a copy of the value instead of a reference to a field inside
  // the record; the same is done with record fields throughout these tests.
  EXPECT_EQ(+a.h.EntType, +b.h.EntType);
  if (sameHandles) {
    EXPECT_EQ(0, std::memcmp(a.h.Handle.Bytes, b.h.Handle.Bytes, 8));
  }
  EXPECT_EQ(layerName(da, a.h.Layer), layerName(db, b.h.Layer));
  EXPECT_EQ(0, std::memcmp(reinterpret_cast<const uint8_t*>(&a.h) + 0x12, reinterpret_cast<const uint8_t*>(&b.h) + 0x12,
                           2));  // colour
  EXPECT_EQ(+a.h.Value22, +b.h.Value22);
  if (a.h.EntType == EntText) {
    const auto &ta = a.as<TextRecord>(), &tb = b.as<TextRecord>();
    // A text record is compared in three parts. The bytes ahead of the style handle must match
    // exactly, the style is looked up by name in its own drawing, and the text is compared as a
    // string, so that bytes after its terminator do not count.
    EXPECT_EQ(0, std::memcmp(a.rec, b.rec, EDA_TEXT_STYLE));
    EXPECT_EQ(styleName(da, ta.Style), styleName(db, tb.Style));
    EXPECT_STREQ(ta.Text, tb.Text);
  } else {
    // All other types are compared over the full record size, including bytes beyond the fields
    // the type uses. A difference in such leftover bytes fails the test as well.
    EXPECT_EQ(0, std::memcmp(a.rec, b.rec, EntityRecordSize)) << "type " << a.h.EntType;
  }
}

// The polyline at a[i] (its vertices and end after it, i left at the end) against a light polyline.
void expectSameLightPolyline(uint32_t da, const std::vector<Ent>& a, size_t& i, uint32_t db, const Ent& b) {
  Vrx2& e = Vrx2::get();
  EXPECT_EQ(0, std::memcmp(a[i].h.Handle.Bytes, b.h.Handle.Bytes, 8));
  EXPECT_EQ(layerName(da, a[i].h.Layer), layerName(db, b.h.Layer));
  const auto& p = a[i].as<PolylineRecord>();
  const auto& lw = b.as<LwPolylineRecord>();
  // The closed flag sits in a different bit in the two records: 1 in the polyline, 0x200 in the
  // light one. The sample polyline has Flags 1, so its light form must have 0x200 set.
  EXPECT_EQ((lw.Flags & 0x200) != 0, (p.Flags & 1) != 0);
  EXPECT_EQ(+lw.ConstantWidth, +p.StartWidth);
  // Vertices of a light polyline are not entities but a stream of numbers, read in order from the
  // start. The read calls below must therefore follow the stored sequence, a point and then its
  // bulge, or each later value would be taken from the wrong place.
  const uint32_t reader = e.edaStartBlobRead(lw.Blob);
  ASSERT_NE(reader, 0u);
  int32_t n = 0;
  for (++i; i < a.size() && a[i].h.EntType == EntVertex; ++i, ++n) {
    const auto& v = a[i].as<VertexRecord>();
    double xy[2] = {0, 0}, bulge = 0;
    ASSERT_EQ(e.edaReadBlob2Double(reader, xy), 1);
    // Without this flag the stream has no bulges, and bulge keeps its 0. The comparison below then
    // demands that the original vertex was straight too, so a bulge dropped on writing is noticed.
    if (lw.Flags & 0x10) {
      ASSERT_EQ(e.edaReadBlobDouble(reader, &bulge), 1);
    }
    EXPECT_EQ(xy[0], +v.X);
    EXPECT_EQ(xy[1], +v.Y);
    EXPECT_EQ(bulge, +v.Bulge);
  }
  e.edaEndBlobRead(reader);
  // The count in the record must agree with the vertices walked. i now stands on the sequence end,
  // not after it, so a caller's loop steps past the polyline with its own increment: from a
  // polyline at 0 with two vertices, i is 3 here and 4 in the next round.
  EXPECT_EQ(lw.NumVertices, n);
  ASSERT_LT(i, a.size());
  EXPECT_EQ(+a[i].h.EntType, EntSequenceEnd);
}

}  // namespace

TEST(EngineWrite, NewDrawingHasModelSpaceLayerZeroAndDefaults) {
  Vrx2& e = Vrx2::get();
  uint32_t d = e.edaNewFile(0, 0, 0, EDA_R2000);
  ASSERT_NE(d, 0u);
  ObjectHandle h;
  EXPECT_EQ(e.edaFindBlockheaderByName(d, "*MODEL_SPACE", h.Bytes), 1);
  EXPECT_NE(e.edaEntityList(d, h.Bytes), 0u);
  EXPECT_EQ(e.edaFindLayerByName(d, "0", h.Bytes), 1);
  EntityHeader eh{};
  EllipseRecord el;
  uint8_t rec[EntityRecordSize];
  eh.EntType = EntEllipse;
  ASSERT_EQ(e.edaSetEntityDefaults(d, &eh, rec), 1);
  std::memcpy(&el, rec, sizeof el);
  // The default ellipse is a full turn, from 0 to 2 pi. makeDrawing relies on this, since it sets
  // the centre, axis and ratio and leaves both parameters as they are.
  EXPECT_EQ(+el.StartParam, 0.0);
  EXPECT_DOUBLE_EQ(+el.EndParam, 2 * M_PI);
  EXPECT_EQ(+eh.Value22, 0.0);
  EXPECT_EQ(layerName(d, eh.Layer), "0");
  // handles are never repeated
  ObjectHandle a, b;
  e.edaGenerateObjhandle(d, a.Bytes);
  e.edaGenerateObjhandle(d, b.Bytes);
  EXPECT_NE(0, std::memcmp(a.Bytes, b.Bytes, 8));
  // Releases run from 0 to 7, so 8 is the first number with no release behind it and must give no
  // drawing.
  EXPECT_EQ(e.edaNewFile(0, 0, 0, 8), 0u);
  e.edaCloseFile(d);
}

TEST(EngineWrite, EveryReleaseReadsBackWithTheSameRecords) {
  Vrx2& e = Vrx2::get();
  for (int16_t rel = 0; rel < 8; ++rel) {
    SCOPED_TRACE(kVersions[rel]);
    Made m = makeDrawing(rel);
    ASSERT_NE(m.d, 0u);
    std::string path = tempPath(std::string("rel") + kVersions[rel] + ".dxf");
    // The third argument picks the format, 1 for DXF and 0 for DWG, and the fourth the release.
    // The message after the assertion is built from the engine's last error, so a failed save says
    // why.
    ASSERT_EQ(e.edaSaveFile(m.d, path.c_str(), 1, rel, 0, 6, 1, 49), 1) << e.edaErrorStr(e.edaError());
    EXPECT_NE(slurp(path).find(kVersions[rel]), std::string::npos);
    uint32_t back = e.edaLoadFile(path.c_str(), 1, 0);
    ASSERT_NE(back, 0u) << e.edaErrorStr(e.edaError());
    auto* h = static_cast<DrawingHeader*>(e.edaHeaderPointer(back));
    EXPECT_EQ(+h->ExtMax.X, 11.0);
    EXPECT_EQ(+h->ExtMax.Y, 8.5);
    EXPECT_NE(+h->Measurement, 0);

    std::vector<Ent> a = modelSpace(m.d), b = modelSpace(back);
    bool r13 = rel >= EDA_R13;
    if (r13) {
      // from R14 on, the polyline with its vertices and end comes back as one light polyline
      size_t j = 0;
      // i walks the records as added and j the records read back. A light polyline uses up several
      // of the first and one of the second: in Release 2000, i goes from 0 to 3 inside the helper
      // while j stays at 0, then both step on, to 4 and 1. With the end record, the 11 records
      // added match 8 read back. Release 13 keeps the two in step.
      for (size_t i = 0; i < a.size(); ++i, ++j) {
        SCOPED_TRACE(i);
        ASSERT_LT(j, b.size());
        if (rel >= EDA_R14 && a[i].h.EntType == EntPolyline) {
          ASSERT_EQ(+b[j].h.EntType, EDA_TYPE_LWPOLYLINE);
          expectSameLightPolyline(m.d, a, i, back, b[j]);
          continue;
        }
        expectSameEntity(m.d, a[i], back, b[j], true);
      }
      // Reaching the end of b as well shows that the file gave back nothing beyond what was added.
      EXPECT_EQ(j, b.size());
    } else {
      // releases without ellipses get a closed polyline along it (the second polyline); the rest is the same
      std::vector<Ent> mine;
      // Both lists are stripped of what cannot match. The ellipse leaves this one, and the
      // polyline written in its place leaves the other, so 10 records remain on each side, the end
      // record included.
      for (const Ent& x : a)
        if (x.h.EntType != EntEllipse) mine.push_back(x);
      std::vector<Ent> theirs;
      // The first polyline read back is the sample's own and the second stands for the ellipse.
      // From that second one, records are skipped up to and including its sequence end, after
      // which copying goes on. The vertices need this state because nothing in their type tells
      // whose they are.
      bool inEllipse = false;
      int seen = 0;
      for (const Ent& x : b) {
        if (x.h.EntType == EntPolyline) {
          ++seen;
          inEllipse = seen == 2;
          if (inEllipse) continue;
        }
        if (inEllipse) {
          if (x.h.EntType == EntSequenceEnd) inEllipse = false;
          continue;
        }
        theirs.push_back(x);
      }
      ASSERT_EQ(mine.size(), theirs.size());
      for (size_t k = 0; k < mine.size(); ++k) {
        SCOPED_TRACE(k);
        // Handles are left out of the comparison for these releases; types, layers, colours and
        // record contents still have to match.
        expectSameEntity(m.d, mine[k], back, theirs[k], false);
      }
    }
    e.edaCloseFile(back);
    e.edaCloseFile(m.d);
    std::remove(path.c_str());
  }
}

TEST(EngineWrite, DwgAndBadArgumentsAreRefusedWithoutAFile) {
  Vrx2& e = Vrx2::get();
  Made m = makeDrawing(EDA_R2000);
  ASSERT_NE(m.d, 0u);
  std::string path = tempPath("refused.dwg");
  // DWG is written for Release 13, 14 and 2000 only
  for (int16_t rel = EDA_R2_5; rel < EDA_R13; ++rel) {
    EXPECT_EQ(e.edaSaveFile(m.d, path.c_str(), 0, rel, 0, 6, 1, 49), 0);
    // The error stays readable after it has been asked for: this line and the next both call
    // edaError and need the same code, the second to get its text.
    EXPECT_EQ(e.edaError(), EDA_ERR_DWG);
    EXPECT_NE(std::string(e.edaErrorStr(e.edaError())).find("Release 13, 14 and 2000"), std::string::npos);
  }
  EXPECT_EQ(e.edaSaveFile(m.d, path.c_str(), 1, 8, 0, 6, 1, 49), 0);
  EXPECT_EQ(e.edaSaveFile(m.d, path.c_str(), 0, 8, 0, 6, 1, 49), 0);
  // One check after all the refusals is enough, as each of them was given this same path. A file
  // left behind by any of them would be found here.
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
  // an unwritable place fails and leaves the old file alone
  EXPECT_EQ(e.edaSaveFile(m.d, "/nonexistent-dir/x.dxf", 1, EDA_R2000, 0, 6, 1, 49), 0);
  EXPECT_EQ(e.edaError(), EDA_ERR_WRITE);
  // The text is the fixed part for a failed write followed by the system's reason, here that of a
  // missing directory. The next line shows that a code with no system reason gets its text without
  // such an ending.
  EXPECT_STREQ(e.edaErrorStr(e.edaError()), "Cannot write file: No such file or directory");
  EXPECT_STREQ(e.edaErrorStr(EDA_ERR_MEMORY), "Out of memory");  // other codes keep their fixed text
  e.edaCloseFile(m.d);
}

namespace {

// Files the engine wrote, for the outside readers.
std::vector<std::string> writtenSamples() {
  Vrx2& e = Vrx2::get();
  std::vector<std::string> files;
  // Four releases with two files each make the 8 that both callers assert. A save that fails adds
  // no path, so it shows up there as a short count. The callers also delete the files.
  for (int16_t rel = EDA_R12; rel <= EDA_R2000; ++rel) {
    Made m = makeDrawing(rel);
    std::string path = tempPath(std::string("check_") + kVersions[rel] + ".dxf");
    if (m.d && e.edaSaveFile(m.d, path.c_str(), 1, rel, 0, 6, 1, 49)) files.push_back(path);
    e.edaCloseFile(m.d);
    // a drawing read from a file, with blocks, lightweight polylines and splines, saved again
    uint32_t d = e.edaLoadFile(fixture("entities_r2000.dxf").c_str(), 1, 0);
    std::string again = tempPath(std::string("resaved_") + kVersions[rel] + ".dxf");
    if (d && e.edaSaveFile(d, again.c_str(), 1, rel, 0, 6, 1, 49)) files.push_back(again);
    e.edaCloseFile(d);
  }
  return files;
}

}  // namespace

TEST(EngineWrite, EzdxfOpensAndAuditsWrittenFiles) {
  if (!haveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  std::vector<std::string> files = writtenSamples();
  ASSERT_EQ(files.size(), 8u);
  std::string cmd = "/usr/bin/python3 " CB_SOURCE_DIR "/tests/engine/check_dxf.py";
  for (const auto& f : files) cmd += " '" + f + "'";
  std::string out;
  ASSERT_EQ(run(cmd, &out), 0) << out;
  std::istringstream in(out);
  std::string line;
  int ok = 0;
  // The script reports a file as its name, a tab and a verdict, and lines without a tab are passed
  // over as other output. ok counts verdicts of either kind, not just good ones, so the check
  // after the loop catches a file that was never reported while the check inside it catches a bad
  // one.
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    EXPECT_EQ(line.substr(tab + 1), "OK") << line.substr(0, tab);
    ++ok;
  }
  EXPECT_EQ(ok, 8);
  for (const auto& f : files) std::remove(f.c_str());
}

TEST(EngineWrite, LibreCadConvertsWrittenFiles) {
  if (!haveLibrecad()) GTEST_SKIP() << "librecad is not installed";
  std::vector<std::string> files = writtenSamples();
  ASSERT_EQ(files.size(), 8u);
  for (const auto& f : files) {
    // the converter writes NAME.pdf beside NAME.dxf; a file it cannot read stops it at a message box
    std::string pdf = f.substr(0, f.size() - 4) + ".pdf";
    std::string out;
    // The offscreen platform lets the program run without a display. The time limit is what ends a
    // run stuck at a message box, since nobody is there to close it; timeout then returns a status
    // other than 0 and the test fails instead of hanging.
    int rc = run("QT_QPA_PLATFORM=offscreen timeout 60 librecad dxf2pdf -o '" + pdf + "' '" + f + "'", &out);
    EXPECT_EQ(rc, 0) << f << "\n" << out;
    // The file is opened at its end, so the position is its size. An exit status of 0 alone would
    // not prove that a PDF was written, and a nearly empty one is refused too.
    std::ifstream p(pdf, std::ios::binary | std::ios::ate);
    EXPECT_TRUE(p.good() && p.tellg() > 100) << f << "\n" << out;
    std::remove(pdf.c_str());
    std::remove(f.c_str());
  }
}

TEST(EngineWrite, PolylineSequencesAreMadeWhole) {
  Vrx2& e = Vrx2::get();
  // R13 has no light polylines: the sequence is written whole; R2000 takes the vertices into one
  for (int16_t release : {EDA_R13, EDA_R2000}) {
    Made m = emptyDrawing(release);
    ASSERT_NE(m.ms, 0u);
    auto vertex = [](uint8_t* r) { reinterpret_cast<VertexRecord*>(r)->X = 1; };
    // a polyline left open by a line, and a vertex with no polyline
    add(m, EntPolyline, nullptr, false);
    add(m, EntVertex, vertex, false);
    add(m, EntVertex, vertex, false);
    add(m, EntLine, nullptr, false);
    add(m, EntVertex, vertex, false);
    add(m, EntSequenceEnd, nullptr, false);
    std::string path = tempPath("sequences.dxf");
    ASSERT_EQ(e.edaSaveFile(m.d, path.c_str(), 1, release, 0, 6, 1, 49), 1);
    uint32_t back = e.edaLoadFile(path.c_str(), 1, 0);
    ASSERT_NE(back, 0u);
    std::vector<int16_t> types;
    for (const Ent& x : modelSpace(back)) types.push_back(x.h.EntType);
    // Six records went in. On writing, the polyline cut off by the line gains the sequence end it
    // lacked, while the later vertex and its sequence end, which belong to no polyline, are
    // dropped. That leaves five entities and the end record in Release 13. In Release 2000 the
    // polyline and its two vertices shrink to one record, giving two entities and the end record.
    if (release == EDA_R13)
      EXPECT_EQ(types, (std::vector<int16_t>{EntPolyline, EntVertex, EntVertex, EntSequenceEnd, EntLine, EntEndOfBlock}));
    else
      EXPECT_EQ(types, (std::vector<int16_t>{EDA_TYPE_LWPOLYLINE, EntLine, EntEndOfBlock}));
    if (haveEzdxf()) {
      std::string out;
      run("/usr/bin/python3 " CB_SOURCE_DIR "/tests/engine/check_dxf.py '" + path + "'", &out);
      EXPECT_NE(out.find("\tOK"), std::string::npos) << out;
    }
    e.edaCloseFile(back);
    e.edaCloseFile(m.d);
    std::remove(path.c_str());
  }
}

// A 2D polyline goes out as an LWPOLYLINE where the release has them and nothing of it would be lost.
TEST(EngineWrite, PlainPolylinesAreWrittenLightWhereTheReleaseHasThem) {
  using Fill = void (*)(uint8_t*);
  // Leaves the record with the engine's defaults, for cases where just the polyline or just the
  // vertices are special.
  auto none = [](uint8_t*) {};
  struct Case {
    const char* what;
    Fill polyline, vertex;
    bool light;
    // A group code and its value with the line breaks around them, so that whole lines must match:
    // looking for a bare 0.5 would also find 0.55. Group 43 is the constant width, 40 and 41 the
    // start and end width of a vertex, and 70 the flags.
    const char* text;  // in the file when light
  } cases[] = {
      {"constant width", [](uint8_t* r) { reinterpret_cast<PolylineRecord*>(r)->StartWidth = 0.5, reinterpret_cast<PolylineRecord*>(r)->EndWidth = 0.5; },
       [](uint8_t* r) { reinterpret_cast<VertexRecord*>(r)->StartWidth = 0.5, reinterpret_cast<VertexRecord*>(r)->EndWidth = 0.5, reinterpret_cast<VertexRecord*>(r)->Bulge = 1; },
       true, "\n 43\n0.5\n"},
      {"widths of the vertices only", none,
       [](uint8_t* r) { reinterpret_cast<VertexRecord*>(r)->StartWidth = 0.25, reinterpret_cast<VertexRecord*>(r)->EndWidth = 0.75; },
       true, "\n 40\n0.25\n 41\n0.75\n"},
      {"closed", [](uint8_t* r) { reinterpret_cast<PolylineRecord*>(r)->Flags = 1; }, none, true, "\n 70\n1\n"},
      {"polyline width unlike the vertices'", [](uint8_t* r) { reinterpret_cast<PolylineRecord*>(r)->StartWidth = 0.5, reinterpret_cast<PolylineRecord*>(r)->EndWidth = 0.5; },
       none, false, nullptr},
      {"3D polyline", [](uint8_t* r) { reinterpret_cast<PolylineRecord*>(r)->Flags = 8; }, none, false, nullptr},
      {"curve-fit vertices", none, [](uint8_t* r) { const int16_t fit = 1; std::memcpy(r + EDA_VERTEX_FLAGS, &fit, 2); }, false, nullptr},
      {"vertex off the plane", none, [](uint8_t* r) { reinterpret_cast<VertexRecord*>(r)->Z = 2; }, false, nullptr},
      {"vertex at infinity", none, [](uint8_t* r) { reinterpret_cast<VertexRecord*>(r)->X = INFINITY; }, false, nullptr},
  };
  Vrx2& e = Vrx2::get();
  for (const Case& c : cases)
    for (int16_t release : {EDA_R12, EDA_R14}) {
      Made m = makeDrawing(release);
      ASSERT_NE(m.ms, 0u);
      // two vertices, after the drawing's own entities
      add(m, EntPolyline, c.polyline);
      add(m, EntVertex, c.vertex);
      add(m, EntVertex, c.vertex);
      add(m, EntSequenceEnd, nullptr, false);
      std::string path = tempPath("light.dxf");
      ASSERT_EQ(e.edaSaveFile(m.d, path.c_str(), 1, release, 0, 6, 1, 49), 1);
      uint32_t back = e.edaLoadFile(path.c_str(), 1, 0);
      ASSERT_NE(back, 0u) << c.what;
      std::vector<Ent> ents = modelSpace(back);
      // Release 12 serves as the counter-check: the same polylines must come back as whole
      // sequences there, even those that Release 14 writes light.
      const bool light = c.light && release == EDA_R14;
      // the last entities before the block's end: one LWPOLYLINE, or the whole sequence
      ASSERT_GE(ents.size(), 5u) << c.what;
      // Positions are counted from the back because the sample's own entities come first and their
      // number differs by release. The last record is the block's end, so n - 2 is the light
      // polyline or the sequence end; with two vertices before that end, the polyline itself is at
      // n - 5.
      const size_t n = ents.size();
      if (light) {
        EXPECT_EQ(ents[n - 2].h.EntType, int16_t(EDA_TYPE_LWPOLYLINE)) << c.what;
      } else {
        EXPECT_EQ(ents[n - 2].h.EntType, int16_t(EntSequenceEnd)) << c.what << " " << release;
        EXPECT_EQ(ents[n - 5].h.EntType, int16_t(EntPolyline)) << c.what << " " << release;
      }
      if (light) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find(c.text), std::string::npos) << c.what;
      }
      e.edaCloseFile(back);
      e.edaCloseFile(m.d);
      std::remove(path.c_str());
    }
}

// A Release 2000 DWG reads back through the engine with the records written, handles included,
// and GDAL's CAD driver opens it and sees every entity.
TEST(EngineWrite, Release2000DwgReadsBackAndOpensInGdal) {
  Vrx2& e = Vrx2::get();
  Made m = makeDrawing(EDA_R2000);
  ASSERT_NE(m.d, 0u);
  std::string path = tempPath("written.dwg");
  ASSERT_EQ(e.edaSaveFile(m.d, path.c_str(), 0, EDA_R2000, 0, 6, 1, 49), 1) << e.edaErrorStr(e.edaError());
  EXPECT_EQ(slurp(path).substr(0, 6), "AC1015");
  uint32_t back = e.edaLoadFile(path.c_str(), 1, 0);
  ASSERT_NE(back, 0u) << e.edaErrorStr(e.edaError());
  auto* h = static_cast<DrawingHeader*>(e.edaHeaderPointer(back));
  EXPECT_EQ(+h->ExtMax.X, 11.0);
  EXPECT_EQ(+h->ExtMax.Y, 8.5);
  // the plain polyline comes back light, as Release 2000 DXF writes it; the rest as written
  std::vector<Ent> a = modelSpace(m.d), b = modelSpace(back);
  // The polyline, two vertices and sequence end become one record, which is three fewer: 11
  // against 8.
  ASSERT_EQ(a.size(), b.size() + 3);
  size_t i = 0;
  expectSameLightPolyline(m.d, a, i, back, b[0]);
  EXPECT_EQ(i, 3u);
  // Counts what an outside program should see as entities. It starts at 1 for the light polyline
  // already checked, and the loop adds the solid, circle, ellipse, text, line and arc, but not the
  // end record, giving 7.
  size_t topLevel = 1;
  for (size_t k = 1; k < b.size(); ++k) {
    SCOPED_TRACE(k);
    // After the polyline the two lists run three apart, so b[1], the solid, belongs to a[4]. The
    // end record is the one whose handle is not compared.
    expectSameEntity(m.d, a[k + 3], back, b[k], b[k].h.EntType != EntEndOfBlock);
    if (b[k].h.EntType != EntEndOfBlock) ++topLevel;
  }
  e.edaCloseFile(back);
  e.edaCloseFile(m.d);
  if (run("command -v ogrinfo >/dev/null") != 0) {
    // GTEST_SKIP returns from the test at once, so the file has to be deleted before it. The
    // read-back checks above have already run by then.
    std::remove(path.c_str());
    GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  }
  std::string out;
  EXPECT_EQ(run("ogrinfo -ro -al -so '" + path + "'", &out), 0) << out;
  EXPECT_NE(out.find("using driver `CAD' successful"), std::string::npos) << out;
  size_t features = 0;
  // ogrinfo prints one count per layer, so all of them are added up. The 15 is the length of the
  // label searched for, which puts stoul on the first digit.
  for (size_t at = out.find("Feature Count: "); at != std::string::npos; at = out.find("Feature Count: ", at + 1))
    features += std::stoul(out.substr(at + 15));
  EXPECT_EQ(features, topLevel) << out;
  std::remove(path.c_str());
}

// Writes a DXF of the given lines (group codes and values) to path and loads it.
uint32_t loadLines(const std::string& path, std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\n";
  // The stream is a temporary that is closed at the end of this statement, so the whole text is in
  // the file before the engine opens it on the next line.
  std::ofstream(path) << text;
  return Vrx2::get().edaLoadFile(path.c_str(), 1, 0);
}

// Model and paper space get the names of the release written, also from a Release 12 drawing that calls
// them "$MODEL_SPACE" and "$PAPER_SPACE" (other readers look for the release's own names).
TEST(EngineWrite, DwgNamesModelAndPaperSpaceAsItsReleaseDoes) {
  Vrx2& e = Vrx2::get();
  const std::string dxf = tempPath("r12_spaces.dxf");
  uint32_t d = loadLines(dxf,
                         {"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "0", "ENDSEC", "0",
                          "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "$MODEL_SPACE", "70", "0",
                          "10", "0.0", "20", "0.0", "30", "0.0", "3", "$MODEL_SPACE", "0", "ENDBLK", "8", "0",
                          "0", "BLOCK", "8", "0", "2", "$PAPER_SPACE", "70", "0", "10", "0.0", "20", "0.0",
                          "30", "0.0", "3", "$PAPER_SPACE", "0", "ENDBLK", "8", "0", "0", "ENDSEC", "0",
                          "SECTION", "2", "ENTITIES", "0", "LINE", "8", "0", "10", "1.0", "20", "2.0", "30",
                          "0.0", "11", "3.0", "21", "4.0", "31", "0.0", "0", "ENDSEC", "0", "EOF"});
  ASSERT_NE(d, 0u) << e.edaErrorStr(e.edaError());
  // All three releases are saved from the one drawing loaded above, so a save must leave it fit
  // for the next one.
  for (int16_t rel : {EDA_R13, EDA_R14, EDA_R2000}) {
    SCOPED_TRACE(rel);
    std::string path = tempPath("spaces" + std::to_string(rel) + ".dwg");
    ASSERT_EQ(e.edaSaveFile(d, path.c_str(), 0, rel, 0, 6, 1, 49), 1) << e.edaErrorStr(e.edaError());
    uint32_t back = e.edaLoadFile(path.c_str(), 1, 0);
    ASSERT_NE(back, 0u) << e.edaErrorStr(e.edaError());
    Walked w = walk(back);
    const bool r2000 = rel == EDA_R2000;
    const std::vector<Ent>* ms = w.byName(r2000 ? "*Model_Space" : "*MODEL_SPACE");
    ASSERT_NE(ms, nullptr);
    // The lookup ignores case and would accept either spelling, so the exact name is checked here.
    // The distance of the found list from the start of ents is also the index of its block header,
    // since the two vectors run in parallel.
    EXPECT_EQ(std::string(w.blocks[ms - w.ents.data()].Name), r2000 ? "*Model_Space" : "*MODEL_SPACE");
    ASSERT_EQ(ms->size(), 2u);  // the line and the end record
    EXPECT_EQ(ms->front().h.EntType, EDA_TYPE_LINE);
    const std::vector<Ent>* ps = w.byName(r2000 ? "*Paper_Space" : "*PAPER_SPACE");
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(std::string(w.blocks[ps - w.ents.data()].Name), r2000 ? "*Paper_Space" : "*PAPER_SPACE");
    for (const auto& b : w.blocks) EXPECT_NE(b.Name[0], '$') << b.Name;
    e.edaCloseFile(back);
    std::remove(path.c_str());
  }
  e.edaCloseFile(d);
  std::remove(dxf.c_str());
}

// Release 13 and 14 DWG read back with the records written; plain polylines stay polylines in
// Release 13 and come back light from Release 14, which has light polylines.
TEST(EngineWrite, Release13And14DwgReadBack) {
  Vrx2& e = Vrx2::get();
  for (int16_t rel : {EDA_R13, EDA_R14}) {
    SCOPED_TRACE(rel);
    Made m = makeDrawing(rel);
    ASSERT_NE(m.d, 0u);
    std::string path = tempPath("written" + std::to_string(rel) + ".dwg");
    ASSERT_EQ(e.edaSaveFile(m.d, path.c_str(), 0, rel, 0, 6, 1, 49), 1) << e.edaErrorStr(e.edaError());
    EXPECT_EQ(slurp(path).substr(0, 6), rel == EDA_R13 ? "AC1012" : "AC1014");
    uint32_t back = e.edaLoadFile(path.c_str(), 1, 0);
    ASSERT_NE(back, 0u) << e.edaErrorStr(e.edaError());
    std::vector<Ent> a = modelSpace(m.d), b = modelSpace(back);
    size_t j = 0, light = 0;
    for (size_t i = 0; i < a.size(); ++i, ++j) {
      SCOPED_TRACE(i);
      ASSERT_LT(j, b.size());
      // What came back decides which comparison is used, so this loop alone would accept a heavy
      // polyline in either release. The count after the loop settles it: one light polyline in
      // Release 14, none in Release 13.
      if (a[i].h.EntType == EntPolyline && b[j].h.EntType == EDA_TYPE_LWPOLYLINE) {
        expectSameLightPolyline(m.d, a, i, back, b[j]);
        ++light;
        continue;
      }
      expectSameEntity(m.d, a[i], back, b[j], a[i].h.EntType != EntEndOfBlock);
    }
    EXPECT_EQ(j, b.size());
    EXPECT_EQ(light, rel == EDA_R14 ? 1u : 0u);
    e.edaCloseFile(back);
    e.edaCloseFile(m.d);
    std::remove(path.c_str());
  }
}

// A light polyline written where the release has none keeps its closed and linetype-generation flags
// on the 2D polyline it becomes.
TEST(EngineWrite, HeavyPolylinesKeepTheLightOnesFlags) {
  Vrx2& e = Vrx2::get();
  const std::string dxf = tempPath("plinegen.dxf");
  // The first polyline has flags 129, which is 1 for closed plus 128 for linetype generation, and
  // the second has 128 alone. With two different values, a writer that set or dropped either bit
  // for both would be noticed.
  uint32_t d = loadLines(dxf, {"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1015", "0", "ENDSEC", "0",
                               "SECTION", "2", "ENTITIES", "0", "LWPOLYLINE", "5", "A0", "8", "0", "90", "2", "70",
                               "129", "10", "0.0", "20", "0.0", "10", "2.0", "20", "0.0", "0", "LWPOLYLINE", "5",
                               "A1", "8", "0", "90", "2", "70", "128", "10", "5.0", "20", "5.0", "10", "6.0", "20",
                               "5.0", "0", "ENDSEC", "0", "EOF"});
  ASSERT_NE(d, 0u) << e.edaErrorStr(e.edaError());
  struct Case {
    int16_t rel;
    int dxf;
  };
  // Release 12 is tried as DXF only, because DWG is refused below Release 13; Release 13 is tried
  // in both formats.
  for (const Case c : {Case{EDA_R12, 1}, Case{EDA_R13, 1}, Case{EDA_R13, 0}}) {
    SCOPED_TRACE(std::to_string(c.rel) + (c.dxf ? " dxf" : " dwg"));
    std::string path = tempPath("plinegen" + std::to_string(c.rel) + (c.dxf ? ".dxf" : ".dwg"));
    ASSERT_EQ(e.edaSaveFile(d, path.c_str(), c.dxf, c.rel, 0, 6, 1, 49), 1) << e.edaErrorStr(e.edaError());
    uint32_t back = e.edaLoadFile(path.c_str(), 1, 0);
    ASSERT_NE(back, 0u) << e.edaErrorStr(e.edaError());
    std::vector<int16_t> flags;
    for (const Ent& x : modelSpace(back))
      if (x.h.EntType == EntPolyline) flags.push_back(x.as<PolylineRecord>().Flags);
    EXPECT_EQ(flags, (std::vector<int16_t>{129, 128}));
    e.edaCloseFile(back);
    std::remove(path.c_str());
  }
  e.edaCloseFile(d);
  std::remove(dxf.c_str());
}

// A light polyline read from a drawing goes into Release 13 DWG as a 2D polyline with its vertices
// and end (that release has no light polylines) and into Release 14 DWG as it is; closed, constant
// and per-vertex widths and bulges come back.
TEST(EngineWrite, LightPolylinesAreHeavyInRelease13Dwg) {
  Vrx2& e = Vrx2::get();
  const std::string dxf = tempPath("light.dxf");
  uint32_t d = loadLines(dxf,
                         {"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1015", "0", "ENDSEC", "0",
                          "SECTION", "2", "ENTITIES", "0", "LWPOLYLINE", "5", "A0", "8", "0", "90", "3", "70",
                          "1", "43", "0.5", "38", "2.0", "10", "0.0", "20", "0.0", "10", "2.0", "20", "0.0",
                          "42", "0.5", "10", "2.0", "20", "1.0", "0", "LWPOLYLINE", "5", "A1", "8", "0", "90",
                          "2", "70", "0", "10", "5.0", "20", "5.0", "40", "0.25", "41", "0.75", "10", "6.0",
                          "20", "5.0", "40", "1.0", "41", "0.0", "0", "LINE", "5", "A2", "8", "0", "10", "1.0",
                          "20", "2.0", "30", "0.0", "11", "3.0", "21", "4.0", "31", "0.0", "0", "ENDSEC", "0",
                          "EOF"});
  ASSERT_NE(d, 0u) << e.edaErrorStr(e.edaError());
  struct Vertex {
    double x, y, sw, ew, bulge;
  };
  // Worked out by hand from the groups above. The constant width 0.5 of the first polyline is
  // repeated on its three vertices, and the bulge 0.5 belongs to the second vertex, whose point it
  // follows. The second polyline has widths of its own on each vertex.
  const std::vector<std::vector<Vertex>> expected = {
      {{0, 0, 0.5, 0.5, 0}, {2, 0, 0.5, 0.5, 0.5}, {2, 1, 0.5, 0.5, 0}}, {{5, 5, 0.25, 0.75, 0}, {6, 5, 1, 0, 0}}};
  for (int16_t rel : {EDA_R13, EDA_R14}) {
    SCOPED_TRACE(rel);
    std::string path = tempPath("light" + std::to_string(rel) + ".dwg");
    ASSERT_EQ(e.edaSaveFile(d, path.c_str(), 0, rel, 0, 6, 1, 49), 1) << e.edaErrorStr(e.edaError());
    uint32_t back = e.edaLoadFile(path.c_str(), 1, 0);
    ASSERT_NE(back, 0u) << e.edaErrorStr(e.edaError());
    std::vector<Ent> b = modelSpace(back);
    size_t i = 0;
    for (size_t p = 0; p < expected.size(); ++p) {
      SCOPED_TRACE(p);
      ASSERT_LT(i, b.size());
      const std::vector<Vertex>& want = expected[p];
      // For Release 14 the type, the vertex count and the closed flag are checked. Widths, bulges
      // and heights are checked vertex by vertex in the Release 13 branch below.
      if (rel == EDA_R14) {
        ASSERT_EQ(b[i].h.EntType, int16_t(EDA_TYPE_LWPOLYLINE));
        EXPECT_EQ(b[i].as<LwPolylineRecord>().NumVertices, int32_t(want.size()));
        EXPECT_EQ((b[i].as<LwPolylineRecord>().Flags & 0x200) != 0, p == 0);
        ++i;
        continue;
      }
      ASSERT_EQ(b[i].h.EntType, int16_t(EntPolyline));
      EXPECT_EQ(b[i].as<PolylineRecord>().Flags & 1, p == 0 ? 1 : 0);
      ++i;
      for (const Vertex& w : want) {
        ASSERT_LT(i, b.size());
        ASSERT_EQ(b[i].h.EntType, int16_t(EntVertex));
        const auto& v = b[i++].as<VertexRecord>();
        EXPECT_EQ(+v.X, w.x);
        EXPECT_EQ(+v.Y, w.y);
        // The first polyline has an elevation of 2 in group 38. A light polyline stores that once,
        // so it must turn up as the Z of each vertex when these become entities.
        EXPECT_EQ(+v.Z, p == 0 ? 2.0 : 0.0);
        EXPECT_EQ(+v.StartWidth, w.sw);
        EXPECT_EQ(+v.EndWidth, w.ew);
        EXPECT_EQ(+v.Bulge, w.bulge);
      }
      ASSERT_LT(i, b.size());
      EXPECT_EQ(b[i++].h.EntType, int16_t(EntSequenceEnd));
    }
    ASSERT_LT(i, b.size());
    // The line was last in the file. Finding it right here shows that the polylines before it gave
    // neither too many records nor too few.
    EXPECT_EQ(b[i].h.EntType, int16_t(EntLine));
    e.edaCloseFile(back);
    std::remove(path.c_str());
  }
  e.edaCloseFile(d);
  std::remove(dxf.c_str());
}

// The group pairs of a DXF text.
std::vector<std::pair<int, std::string>> groupsOf(const std::string& text) {
  // A DXF text alternates between a line with the group code and one with its value. stoi skips
  // the blanks that pad short codes, and a last line without a partner is ignored.
  std::vector<std::pair<int, std::string>> out;
  std::istringstream in(text);
  std::string code, value;
  while (std::getline(in, code) && std::getline(in, value)) out.emplace_back(std::stoi(code), value);
  return out;
}

// Every number goes out in the shortest text that reads back as the same value.
TEST(EngineWrite, NumbersAreWrittenShortestAndExact) {
  Vrx2& e = Vrx2::get();
  std::vector<double> values = {0.0118, 1.2345678, -0.4999999999999998, 0.001, -0.001, 0.0005, 0.005, 1e-7,
                                123456789.125, 1e15, 1e14 + 0.5, 99999999999999.9, 1000000, 100, 25.4, 0.1 + 0.2,
                                -2.5, 0.7071067811865476, 5e-324, 1.7976931348623157e308, 12345678901234567.0,
                                0.09999999999999999, 0.1, 9.999999999999998, 10, 0.9999999999999999};
  uint64_t state = 12345;
  for (int i = 0; i < 400; ++i) {
    // Unsigned overflow wraps around, so this fixed start gives the same 400 numbers in each run
    // and a failure can be repeated.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves 34 bits, at most 17179869183, so host lies between -10000000000 and
    // 7179869183. Divided by ten million that is -1000 to about 718, and the odd rounds multiply
    // it by 25.4, which gives many values with long decimal parts.
    const int64_t host = int64_t(state >> 30) % 20000000000ll - 10000000000ll;
    values.push_back(double(host) / 10000000.0 * (i % 2 ? 25.4 : 1.0));  // host units to inches or millimetres
  }
  Made m = emptyDrawing(EDA_R12);
  ASSERT_NE(m.ms, 0u);
  // add() takes a plain function pointer, so the lambda cannot capture v. It can read a static
  // variable without capturing it, and x carries each value across.
  static double x;
  for (double v : values) {
    x = v;
    add(m, EntLine, [](uint8_t* r) { reinterpret_cast<LineRecord*>(r)->Start = {x, 1, 0}; }, false);
  }
  std::string path = tempPath("numbers_out.dxf");
  ASSERT_EQ(e.edaSaveFile(m.d, path.c_str(), 1, EDA_R12, 0, 6, 1, 49), 1);
  std::vector<std::string> written;
  bool inEntities = false;
  for (const auto& [code, value] : groupsOf(slurp(path))) {
    // Group 2 holds the section's name, and group 10 also occurs outside the entities, for
    // instance in the drawing extents of the header. Inside this section each line has one group
    // 10, its start X, so the values come out in the order they were added.
    if (code == 2) inEntities = value == "ENTITIES";
    if (inEntities && code == 10) written.push_back(value);
  }
  ASSERT_EQ(written.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    char b[40];
    auto r = std::to_chars(b, b + sizeof b, values[i]);
    std::string shortest(b, r.ptr);
    // to_chars gives the shortest exact digits, but a whole number may lack a decimal point, which
    // the engine is expected to add. So 100 becomes 100.0, while 1000000 is already 1e+06 and
    // stays as it is.
    if (shortest.find_first_of(".e") == std::string::npos) shortest += ".0";
    EXPECT_EQ(written[i], shortest) << values[i];
    EXPECT_EQ(std::strtod(written[i].c_str(), nullptr), values[i]) << written[i];
  }
  e.edaCloseFile(m.d);
  std::remove(path.c_str());
}

// The header's next free handle lies above every handle written, also when entities that share a
// handle, or a sequence end the list lacked, need new ones (some enough to add a digit to it).
TEST(EngineWrite, TheHandleSeedIsAboveEveryHandleWritten) {
  Vrx2& e = Vrx2::get();
  for (int shared : {0, 3, 300}) {
    for (int16_t release : {EDA_R13, EDA_R2000}) {
      SCOPED_TRACE(std::to_string(shared) + " shared, release " + std::to_string(release));
      Made m = emptyDrawing(release);
      ASSERT_NE(m.ms, 0u);
      add(m, EntPolyline, nullptr, false);
      add(m, EntVertex, nullptr, false);
      add(m, EntVertex, nullptr, false);
      // These lines skip edaGenerateObjhandle and are given one and the same handle, so the writer
      // has to find new ones for the repeats. The polyline above was left without a sequence end,
      // which makes the writer supply an entity, and a handle, even when shared is 0.
      for (int i = 0; i < shared; ++i) {
        EntityHeader h{};
        uint8_t rec[EntityRecordSize];
        h.EntType = EntLine;
        ASSERT_EQ(e.edaSetEntityDefaults(m.d, &h, rec), 1);
        h.Handle.Bytes[0] = 0x40;  // one handle for all of them
        ASSERT_EQ(e.edaAddEntityToList(m.d, m.ms, &h, rec), 1);
      }
      std::string path = tempPath("seed.dxf");
      ASSERT_EQ(e.edaSaveFile(m.d, path.c_str(), 1, release, 0, 6, 1, 49), 1);
      const auto groups = groupsOf(slurp(path));
      uint64_t seed = 0;
      std::vector<uint64_t> handles;
      for (size_t i = 0; i + 1 < groups.size(); ++i) {
        // Group 9 names a header variable and the next pair holds its value. The increment of i
        // takes that pair out of the loop, because $HANDSEED also uses group 5 and would otherwise
        // be counted as the handle of an object.
        if (groups[i].first == 9 && groups[i].second == "$HANDSEED")
          seed = std::stoull(groups[++i].second, nullptr, 16);
        else if (groups[i].first == 5 || groups[i].first == 105)
          handles.push_back(std::stoull(groups[i].second, nullptr, 16));
      }
      ASSERT_FALSE(handles.empty());
      // Sorting puts equal handles side by side for adjacent_find and the largest at the back. The
      // seed must be strictly greater than that one, as it is the next handle to be given out.
      std::sort(handles.begin(), handles.end());
      EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end()) << "a handle written twice";
      EXPECT_GT(seed, handles.back());
      e.edaCloseFile(m.d);
      std::remove(path.c_str());
    }
  }
}

namespace {

// Entities added as the drawing writer adds them, each kept as it went in.
struct Adding {
  Made m;
  uint32_t paper = 0;
  std::vector<Ent> added;

  // Works like add(), but keeps a copy of the header and record exactly as they were passed in,
  // generated handle included. A list of 0 means the model space, and only those entities are
  // remembered; one sent to another list is there to disturb the sequence and must not be expected
  // back in this one.
  void entity(int16_t type, double x = 0, double bulge = 0, double width = 0, uint32_t list = 0, double z = 0) {
    Vrx2& e = Vrx2::get();
    Ent x0{};
    x0.h.EntType = type;
    ASSERT_EQ(e.edaSetEntityDefaults(m.d, &x0.h, x0.rec), 1);
    if (type == EntVertex) {
      auto& v = *reinterpret_cast<VertexRecord*>(x0.rec);
      // Y is a third of X, which for most vertices has no exact binary form, so a coordinate
      // rounded on its way through storage would differ.
      v.X = x, v.Y = x / 3, v.Z = z, v.Bulge = bulge, v.StartWidth = v.EndWidth = width;
    }
    if (type == EntPolyline) {
      auto& p = *reinterpret_cast<PolylineRecord*>(x0.rec);
      p.StartWidth = p.EndWidth = width;
    }
    if (type == EntLine) reinterpret_cast<LineRecord*>(x0.rec)->End = {x, 1, 0};
    ASSERT_EQ(e.edaGenerateObjhandle(m.d, x0.h.Handle.Bytes), 1);
    ASSERT_EQ(e.edaAddEntityToList(m.d, list ? list : m.ms, &x0.h, x0.rec), 1);
    if (!list) added.push_back(x0);
  }
  // Adds a polyline with one vertex per bulge, at X 1, 2, 3 and so on: four bulges make six
  // records with the polyline and its end. An empty list gives a polyline directly followed by its
  // end, and end set to false leaves it open.
  void polyline(std::initializer_list<double> bulges, double width = 0, bool end = true) {
    entity(EntPolyline, 0, 0, width);
    double x = 1;
    for (double b : bulges) entity(EntVertex, x++, b, width);
    if (end) entity(EntSequenceEnd);
  }
};

void expectRecordsAsAdded(const std::vector<Ent>& added, const std::vector<Ent>& got) {
  ASSERT_EQ(got.size(), added.size() + 1);  // and the end of the list
  for (size_t i = 0; i < added.size(); ++i) {
    SCOPED_TRACE(i);
    // Whole headers are compared, with handles and the layer handle, so this suits records read
    // from the same drawing they were added to. Across files expectSameEntity is needed, which
    // compares layers by name.
    EXPECT_EQ(0, std::memcmp(&added[i].h, &got[i].h, sizeof(EntityHeader)));
    EXPECT_EQ(0, std::memcmp(added[i].rec, got[i].rec, EntityRecordSize));
  }
}

}  // namespace

// Polylines added vertex by vertex are kept packed; every way of reading or saving them gives
// back the records as they were added, also where packing stops (a vertex unlike the first, a
// handle out of turn, another list's entity between, a line or the list's end before the end).
TEST(EngineWrite, PolylinesAddedVertexByVertexReadBackAsAdded) {
  Vrx2& e = Vrx2::get();
  Adding a;
  a.m = emptyDrawing(EDA_R13);
  ASSERT_NE(a.m.ms, 0u);
  ObjectHandle ps;
  ASSERT_EQ(e.edaFindBlockheaderByName(a.m.d, "*PAPER_SPACE", ps.Bytes), 1);
  a.paper = e.edaEntityList(a.m.d, ps.Bytes);
  a.polyline({0, 0, 0});
  a.polyline({0, 0.5, 0, -1});  // bulges from the second vertex on
  a.polyline({0, 0}, 0.25);
  a.entity(EntPolyline);
  a.entity(EntVertex, 1);
  a.entity(EntVertex, 2, 0, 0, 0, 0.5);  // unlike the first
  a.entity(EntVertex, 3, 0, 0, 0, 0.5);
  a.entity(EntSequenceEnd);
  a.entity(EntPolyline);
  a.entity(EntVertex, 1);
  ObjectHandle skipped;
  // A handle is generated and thrown away, so the next vertex gets one that does not directly
  // follow that of the vertex before it.
  e.edaGenerateObjhandle(a.m.d, skipped.Bytes);
  a.entity(EntVertex, 2);  // a handle out of turn
  a.entity(EntSequenceEnd);
  a.entity(EntPolyline);
  a.entity(EntVertex, 1);
  // This line goes to paper space and is not kept in added. It does use up a handle between the
  // two vertices, and the model space must still read back as if nothing had come between them.
  a.entity(EntLine, 5, 0, 0, a.paper);  // another list's entity between
  a.entity(EntVertex, 2);
  a.entity(EntSequenceEnd);
  a.polyline({});
  // more kinds of polyline in turn than the engine keeps at hand, twice over
  for (int round = 0; round < 2; ++round)
    for (int w = 0; w < 11; ++w) a.polyline({0, w % 3 ? 0.0 : 0.5}, 0.1 * w);
  expectRecordsAsAdded(a.added, modelSpace(a.m.d));
  // The engine's own count leaves out the end record, unlike the list from modelSpace, which is
  // one longer. The handle is a temporary that lives until the call has returned.
  EXPECT_EQ(e.edaNumEntities(a.m.d, [&] {
              ObjectHandle ms;
              e.edaFindBlockheaderByName(a.m.d, "*MODEL_SPACE", ms.Bytes);
              return ms;
            }().Bytes),
            int32_t(a.added.size()));
  // saved as DXF and DWG of Release 13 (polylines entity by entity), and as Release 2000 DXF
  for (int16_t format : {1, 0}) {
    std::string path = tempPath(format ? "packed.dxf" : "packed.dwg");
    ASSERT_EQ(e.edaSaveFile(a.m.d, path.c_str(), format, EDA_R13, 0, 6, 1, 49), 1) << e.edaErrorStr(e.edaError());
    uint32_t back = e.edaLoadFile(path.c_str(), 1, 0);
    ASSERT_NE(back, 0u);
    std::vector<Ent> b = modelSpace(back);
    ASSERT_EQ(b.size(), a.added.size() + 1);
    for (size_t i = 0; i < a.added.size(); ++i) {
      SCOPED_TRACE(std::to_string(format) + " " + std::to_string(i));
      expectSameEntity(a.m.d, a.added[i], back, b[i], true);
    }
    e.edaCloseFile(back);
    std::remove(path.c_str());
  }
  // light where the release has light polylines: Release 2000 DXF, Release 14 and 2000 DWG (the
  // same polylines light in each)
  size_t lightInDxf = 0;
  // DXF must stay first: its round sets lightInDxf, which the two DWG rounds are then measured
  // against.
  for (auto [format, release] : {std::pair<int16_t, int16_t>{1, EDA_R2000}, {0, EDA_R14}, {0, EDA_R2000}}) {
    SCOPED_TRACE(std::to_string(format) + " " + std::to_string(release));
    std::string path = tempPath(format ? "packed2000.dxf" : "packed_light.dwg");
    ASSERT_EQ(e.edaSaveFile(a.m.d, path.c_str(), format, release, 0, 6, 1, 49), 1);
    uint32_t back = e.edaLoadFile(path.c_str(), 1, 0);
    ASSERT_NE(back, 0u);
    std::vector<Ent> b = modelSpace(back);
    size_t j = 0, light = 0;
    for (size_t i = 0; i < a.added.size(); ++i, ++j) {
      SCOPED_TRACE(i);
      ASSERT_LT(j, b.size());
      if (a.added[i].h.EntType == EntPolyline && b[j].h.EntType == EDA_TYPE_LWPOLYLINE) {
        expectSameLightPolyline(a.m.d, a.added, i, back, b[j]);
        ++light;
        continue;
      }
      expectSameEntity(a.m.d, a.added[i], back, b[j], true);
    }
    // The end record is not among those added, so one record of b is left over when the loop is
    // done.
    EXPECT_EQ(j + 1, b.size());
    if (format) lightInDxf = light;
    EXPECT_EQ(light, lightInDxf);
    // Equal counts would also be met if no polyline came back light in any format, so a lower
    // limit is set as well.
    EXPECT_GE(light, 4u);
    e.edaCloseFile(back);
    std::remove(path.c_str());
  }
  e.edaCloseFile(a.m.d);

  // a polyline left open by a line, and one by the end of the list, read as they were added
  Adding open;
  open.m = emptyDrawing(EDA_R2000);
  ASSERT_NE(open.m.ms, 0u);
  // Here two polylines lack their end and one vertex stands outside a polyline. Reading the list
  // back must add and drop nothing; the repair that PolylineSequencesAreMadeWhole checks takes
  // place when a file is written, not in the drawing itself.
  open.polyline({0, 0}, 0, false);
  open.entity(EntLine, 3);
  open.entity(EntVertex, 4);
  open.polyline({0, 1, 0}, 0, false);
  expectRecordsAsAdded(open.added, modelSpace(open.m.d));
  e.edaCloseFile(open.m.d);
}
