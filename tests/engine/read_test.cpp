// Reading drawings: records, lists, tables and blobs as the import walks them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/vrx2.h"
#include "vrx2_loader.h"

using namespace dwg;

namespace {

// The destructor closes the drawing, so an ASSERT that returns early from a test still releases
// it. A handle of 0 means the load failed and nothing is closed; a test that closes the drawing
// itself must set h to 0 first.
struct Loaded {
  uint32_t h = 0;
  explicit Loaded(const std::string& path) { h = Vrx2::get().edaLoadFile(path.c_str(), 1, 0); }
  ~Loaded() {
    if (h) Vrx2::get().edaCloseFile(h);
  }
};

std::string layerName(uint32_t d, const ObjectHandle& h) {
  LayerRecord l;
  if (!Vrx2::get().edaSeekLayer(d, h.Bytes, &l)) return "<none>";
  return l.Name;
}

std::string blockName(uint32_t d, const ObjectHandle& h) {
  BlockHeaderRecord b;
  if (!Vrx2::get().edaSeekBlockheader(d, h.Bytes, &b)) return "<none>";
  return b.Name;
}

// Keeps list order and includes the end record, so one comparison checks kinds, order and length
// together.
std::vector<int16_t> types(const std::vector<Ent>& list) {
  std::vector<int16_t> t;
  for (const Ent& e : list) t.push_back(e.h.EntType);
  return t;
}

// Reads until the engine refuses, so the vector's size is the number of doubles in the blob. An id
// that cannot be opened gives an empty vector.
std::vector<double> blob(uint32_t blob) {
  Vrx2& e = Vrx2::get();
  std::vector<double> v;
  uint32_t r = e.edaStartBlobRead(blob);
  if (!r) return v;
  double x;
  while (e.edaReadBlobDouble(r, &x)) v.push_back(x);
  e.edaEndBlobRead(r);
  return v;
}

// Binary mode keeps line endings and the bytes of binary drawings as they are. A file that cannot
// be opened gives an empty string.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Opening truncates, so a path can be written again with shorter or longer data. The stream closes
// on return, which puts the whole text on disk before the caller loads it.
void writeFile(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary);
  f << data;
}

}  // namespace

TEST(EngineRead, ClassicEntitiesOfAnR12Drawing) {
  Vrx2& e = Vrx2::get();
  Loaded d(fixture("entities_r12.dxf"));
  ASSERT_NE(d.h, 0u) << e.edaErrorStr(e.edaError());
  auto* hdr = static_cast<DrawingHeader*>(e.edaHeaderPointer(d.h));
  // extents are handed over as stored, even with the minimum above the maximum
  EXPECT_EQ(+hdr->ExtMin.X, 50.0);
  // The unary plus makes a copy of the value: EXPECT_EQ takes its arguments by reference and would
  // otherwise bind to the field inside the record.
  EXPECT_EQ(+hdr->ExtMin.Y, 40.0);
  EXPECT_EQ(+hdr->ExtMax.X, -5.0);
  EXPECT_EQ(+hdr->ExtMax.Y, -4.0);
  EXPECT_EQ(+hdr->Measurement, 0);

  Walked w = walk(d.h);
  // The size is asserted before indexing; edaNumBlockheaders below then pins the count to exactly
  // five.
  ASSERT_GE(w.blocks.size(), 5u);
  EXPECT_STREQ(w.blocks[0].Name, "*MODEL_SPACE");
  EXPECT_STREQ(w.blocks[1].Name, "*PAPER_SPACE");
  EXPECT_STREQ(w.blocks[2].Name, "DOT");
  EXPECT_STREQ(w.blocks[3].Name, "BOX");
  EXPECT_STREQ(w.blocks[4].Name, "*U1");
  // Bit 1 of the DXF block flags marks an anonymous block, the kind that has names such as *U1.
  EXPECT_EQ(+w.blocks[4].Flags & 1, 1);
  EXPECT_EQ(e.edaNumBlockheaders(d.h), 5);

  // Lists and blocks run in parallel: ents[0] holds the entities of blocks[0], the model space.
  const auto& ms = w.ents[0];
  EXPECT_EQ(types(ms), (std::vector<int16_t>{EntLine, EDA_TYPE_POINT, EntCircle, EntArc, EntTrace, EntSolid, EntText,
                                             EntInsert, EntPolyline, EntVertex, EntVertex, EntVertex, EntSequenceEnd,
                                             EDA_TYPE_3DFACE, EntLine, EntEndOfBlock}));
  // The list above has 16 records. The engine's count leaves out the end record but includes the
  // three vertices and the sequence end, which gives 15.
  EXPECT_EQ(e.edaNumEntities(d.h, w.blocks[0].Handle.Bytes), 15);

  const auto& line = ms[0].as<LineRecord>();
  EXPECT_EQ(+line.Start.X, 1.5);
  EXPECT_EQ(+line.Start.Y, 2.5);
  EXPECT_EQ(+line.End.X, 10.0);
  EXPECT_EQ(+line.End.Y, 20.0);
  EXPECT_EQ(layerName(d.h, ms[0].h.Layer), "Outline");

  EXPECT_EQ(+ms[2].as<CircleRecord>().Radius, 2.0);
  const auto& arc = ms[3].as<ArcRecord>();
  // DXF writes arc angles in degrees and the record holds radians, so 90 arrives as M_PI / 2. The
  // comparison allows for rounding in the conversion.
  EXPECT_DOUBLE_EQ(+arc.StartAngle, M_PI / 2);
  EXPECT_DOUBLE_EQ(+arc.EndAngle, M_PI);

  // a solid with three corners repeats the third; its thickness is the header's value at 0x22
  const auto& solid = ms[5].as<QuadRecord>();
  EXPECT_EQ(+solid.Corner4.X, +solid.Corner3.X);
  EXPECT_EQ(+solid.Corner4.Y, 4.0);
  EXPECT_EQ(+ms[5].h.Value22, 2.5);
  // The trace just before the solid has 0 here, so the solid's 2.5 is not a value shared by the
  // whole list.
  EXPECT_EQ(+ms[4].h.Value22, 0.0);

  const auto& text = ms[6].as<TextRecord>();
  // The text arrives in single bytes, 0xE9 being e acute in Latin-1. The line break is a real
  // newline, while the %%d degree code passes through unexpanded.
  EXPECT_STREQ(text.Text, "Caf\xE9 \n%%d");
  EXPECT_EQ(+text.Height, 1.25);
  EXPECT_DOUBLE_EQ(+text.Rotation, M_PI / 6);
  EXPECT_EQ(+text.WidthFactor, 0.8);
  ShapeFileRecord style;
  EXPECT_EQ(e.edaSeekShapefile(d.h, text.Style.Bytes, &style), 1);

  const auto& ins = ms[7].as<InsertRecord>();
  EXPECT_EQ(+ins.Insertion.X, 2.0);
  EXPECT_EQ(+ins.XScale, 2.0);
  EXPECT_EQ(+ins.YScale, 3.0);
  EXPECT_DOUBLE_EQ(+ins.Rotation, M_PI / 2);
  // An insert refers to its block by handle, so the name takes a second lookup in the same
  // drawing.
  EXPECT_EQ(blockName(d.h, ins.Block), "BOX");

  const auto& pl = ms[8].as<PolylineRecord>();
  // Bit 1 is the closed flag of a DXF polyline. Its vertices follow as entities of their own, at
  // ms[9] to ms[11].
  EXPECT_EQ(+pl.Flags & 1, 1);
  EXPECT_EQ(+pl.StartWidth, 0.5);
  EXPECT_EQ(+pl.EndWidth, 0.5);
  // A bulge is the tangent of a quarter of the arc's angle, so 1.0 is a half circle: tan(180 / 4
  // degrees) = 1.
  EXPECT_EQ(+ms[9].as<VertexRecord>().Bulge, 1.0);
  EXPECT_EQ(+ms[10].as<VertexRecord>().X, 4.0);
  EXPECT_EQ(+ms[11].as<VertexRecord>().Y, 4.0);

  // a layer used but never declared can still be looked up
  EXPECT_EQ(layerName(d.h, ms[14].h.Layer), "Undeclared");

  // the nested insert of a block and the end of its list
  const auto* box = w.byName("BOX");
  ASSERT_NE(box, nullptr);
  // The insert stays a single reference to DOT; the entities of DOT are not expanded into this
  // list.
  EXPECT_EQ(types(*box), (std::vector<int16_t>{EntLine, EntInsert, EntLine, EntEndOfBlock}));
  EXPECT_EQ(blockName(d.h, (*box)[1].as<InsertRecord>().Block), "DOT");
}

TEST(EngineRead, ListsHaveOwnCursorsAndStopAfterTheEndRecord) {
  Vrx2& e = Vrx2::get();
  Loaded d(fixture("entities_r12.dxf"));
  ASSERT_NE(d.h, 0u);
  ObjectHandle ms, box;
  // The lower-case names must find blocks listed as *MODEL_SPACE and BOX, so the search ignores
  // case.
  ASSERT_EQ(e.edaFindBlockheaderByName(d.h, "*model_space", ms.Bytes), 1);
  ASSERT_EQ(e.edaFindBlockheaderByName(d.h, "box", box.Bytes), 1);
  // The failed search gets the handle that box already holds. The list opened from it next must
  // still be BOX's, so a miss may not overwrite the output.
  EXPECT_EQ(e.edaFindBlockheaderByName(d.h, "NOPE", box.Bytes), 0);
  uint32_t l1 = e.edaEntityList(d.h, ms.Bytes), l2 = e.edaEntityList(d.h, box.Bytes);
  ASSERT_TRUE(l1 && l2 && l1 != l2);
  Ent x;
  ASSERT_EQ(e.edaStartEntityGet(l1), 1);
  ASSERT_EQ(e.edaGetEntity(l1, &x.h, x.rec), 1);
  EXPECT_EQ(+x.h.EntType, EntLine);
  // walking a nested list leaves the outer cursor where it was
  ASSERT_EQ(e.edaStartEntityGet(l2), 1);
  // Counts line, insert, line and the end record, which is handed out with a 1 like the others.
  // After it the list keeps returning 0 until it is started again.
  int n = 0;
  while (e.edaGetEntity(l2, &x.h, x.rec) == 1) ++n;
  EXPECT_EQ(n, 4);
  EXPECT_EQ(e.edaGetEntity(l2, &x.h, x.rec), 0);
  // The second get on the outer list gives its second entity, the point, although the same buffer
  // x was filled from the other list in between.
  ASSERT_EQ(e.edaGetEntity(l1, &x.h, x.rec), 1);
  EXPECT_EQ(+x.h.EntType, EDA_TYPE_POINT);
  // a rewind starts over
  ASSERT_EQ(e.edaStartEntityGet(l2), 1);
  ASSERT_EQ(e.edaGetEntity(l2, &x.h, x.rec), 1);
  EXPECT_EQ(+x.h.EntType, EntLine);
}

TEST(EngineRead, R2000RecordsAndBlobs) {
  Vrx2& e = Vrx2::get();
  Loaded d(fixture("entities_r2000.dxf"));
  ASSERT_NE(d.h, 0u) << e.edaErrorStr(e.edaError());
  auto* hdr = static_cast<DrawingHeader*>(e.edaHeaderPointer(d.h));
  EXPECT_NE(+hdr->Measurement, 0);
  Walked w = walk(d.h);
  const auto* ms = w.byName("*Model_Space");
  ASSERT_NE(ms, nullptr);
  ASSERT_EQ(ms->back().h.EntType, EntEndOfBlock);
  const int16_t lwType = e.edaLwplineEnttype(d.h);
  EXPECT_EQ(lwType, EDA_TYPE_LWPOLYLINE);

  std::vector<const Ent*> lw, circles, arcs;
  const Ent *ellipse = nullptr, *spline = nullptr, *text = nullptr, *mtext = nullptr, *insert = nullptr,
            *hatch = nullptr;
  // The single pointers keep the last entity of their kind, the vectors keep them all in list
  // order. They point into w, which must stay alive and unchanged while they are used.
  for (const Ent& x : *ms) {
    int16_t t = x.h.EntType;
    if (t == lwType) lw.push_back(&x);
    else if (t == EntCircle) circles.push_back(&x);
    else if (t == EntArc) arcs.push_back(&x);
    else if (t == EntEllipse) ellipse = &x;
    else if (t == EntSpline) spline = &x;
    if (t == EntText) {
      int16_t kind;
      // TEXT and MTEXT share the type EntText and differ in a 16-bit kind inside the entity
      // header. The memcpy reads it at its byte offset without depending on alignment.
      std::memcpy(&kind, reinterpret_cast<const uint8_t*>(&x.h) + EDA_ENT_KIND, 2);
      (kind == EDA_KIND_MTEXT ? mtext : text) = &x;
    }
    if (t == EntInsert) insert = &x;
    if (t == e.edaHatchEnttype(d.h)) hatch = &x;
  }
  EXPECT_NE(hatch, nullptr);

  // bulges only: x, y, bulge per vertex, closed
  ASSERT_EQ(lw.size(), 2u);
  const auto& p1 = lw[0]->as<LwPolylineRecord>();
  EXPECT_EQ(+p1.NumVertices, 3);
  // The mask looks at three bits. 0x200 and 0x10 are set for this closed polyline with bulges;
  // 0x20, which goes with widths, is clear.
  EXPECT_EQ(+p1.Flags & 0x230, 0x210);
  // Three vertices of three doubles make nine values. Once one vertex has a bulge, the others
  // carry a 0 in its place.
  EXPECT_EQ(blob(p1.Blob), (std::vector<double>{0, 0, 0.5, 4, 0, 0, 4, 4, 0}));
  // widths without bulges: a width pair after every vertex
  const auto& p2 = lw[1]->as<LwPolylineRecord>();
  EXPECT_EQ(+p2.Flags & 0x230, 0x20);
  // Two vertices of four doubles: (0, 10) with widths 1 and 2, then (5, 10) with widths 3 and 4.
  EXPECT_EQ(blob(p2.Blob), (std::vector<double>{0, 10, 1, 2, 5, 10, 3, 4}));

  // blob reads in twos and threes, past the end, after a rewind
  uint32_t r = e.edaStartBlobRead(p2.Blob);
  ASSERT_NE(r, 0u);
  double v[3] = {-1, -1, -1};
  // The reads share one position: 0, 10, 1 come first, then 2, 5, then 10, 3, 4. That uses up the
  // eight doubles, whatever the mix of sizes.
  EXPECT_EQ(e.edaReadBlob3Double(r, v), 1);
  EXPECT_EQ(v[2], 1.0);
  EXPECT_EQ(e.edaReadBlob2Double(r, v), 1);
  EXPECT_EQ(v[0], 2.0);
  EXPECT_EQ(e.edaReadBlob3Double(r, v), 1);
  EXPECT_EQ(e.edaReadBlob3Double(r, v), 0);  // all eight read: past the end
  e.edaRewindBlob(r);
  int16_t s = 0;
  // The short read takes up the place of a whole double: it gives the leading 0, and the next pair
  // starts at 10, the second double.
  EXPECT_EQ(e.edaReadBlobShort(r, &s), 1);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e.edaReadBlob2Double(r, v), 1);
  EXPECT_EQ(v[0], 10.0);
  e.edaEndBlobRead(r);
  // Ending the read kills its handle, so a later read through it returns 0.
  EXPECT_EQ(e.edaReadBlobDouble(r, v), 0);

  ASSERT_NE(ellipse, nullptr);
  const auto& el = ellipse->as<EllipseRecord>();
  EXPECT_EQ(+el.Center.X, 1.0);
  EXPECT_EQ(+el.MajorAxis.X, 4.0);
  EXPECT_EQ(+el.Ratio, 0.5);
  EXPECT_DOUBLE_EQ(+el.EndParam, M_PI);

  ASSERT_NE(spline, nullptr);
  const auto& sp = spline->as<SplineRecord>();
  EXPECT_EQ(+sp.NumFitPoints, 4);
  std::vector<double> sb = blob(sp.Blob);
  // A spline with bit 4 set has one more double between its control points and its fit points;
  // without allowing for it, the fit offset below would be one short.
  size_t extra = (sp.Flags & 4) ? 1 : 0;
  ASSERT_GE(sb.size(), sp.NumKnots + 3u * sp.NumControlPoints + extra + 3u * sp.NumFitPoints);
  // The blob runs knots, control points of three doubles, the optional extra double, then fit
  // points of three. So fit + 3 and fit + 4 are x and y of the second fit point.
  size_t fit = sp.NumKnots + 3u * sp.NumControlPoints + extra;
  EXPECT_EQ(sb[fit + 3], 2.0);
  EXPECT_EQ(sb[fit + 4], 3.0);

  // circle and arc with a mirrored coordinate system come in world coordinates
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_EQ(circles[1]->as<CircleRecord>().Center.X, -4.0);
  EXPECT_EQ(circles[1]->as<CircleRecord>().Center.Y, 1.0);
  ASSERT_EQ(arcs.size(), 2u);
  // Mirroring negates x, so a stored centre x of 4 becomes -4 and y stays. An arc from a to b
  // turns into one from 180 - b to 180 - a degrees: 0 to 90 becomes 90 to 180, keeping start
  // before end.
  EXPECT_EQ(arcs[1]->as<ArcRecord>().Center.X, -4.0);
  EXPECT_DOUBLE_EQ(arcs[1]->as<ArcRecord>().StartAngle, M_PI / 2);
  EXPECT_DOUBLE_EQ(arcs[1]->as<ArcRecord>().EndAngle, M_PI);

  ASSERT_NE(text, nullptr);
  ShapeFileRecord st;
  ASSERT_EQ(e.edaSeekShapefile(d.h, text->as<TextRecord>().Style.Bytes, &st), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(st.Bytes + EDA_STYLE_NAME), "Mono");
  ASSERT_NE(mtext, nullptr);
  // MTEXT is handed over in the same record as TEXT, here as one line of plain text.
  EXPECT_STREQ(mtext->as<TextRecord>().Text, "Line one second");

  ASSERT_NE(insert, nullptr);
  EXPECT_EQ(blockName(d.h, insert->as<InsertRecord>().Block), "PART");
  const auto* part = w.byName("PART");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(types(*part), (std::vector<int16_t>{EntLine, EntCircle, EntInsert, EntEndOfBlock}));
  EXPECT_EQ(blockName(d.h, (*part)[2].as<InsertRecord>().Block), "PIN");
}

TEST(EngineRead, BinaryAndAsciiGiveTheSameRecords) {
  Loaded a(fixture("entities_r2000.dxf")), b(fixture("entities_r2000_bin.dxf"));
  ASSERT_TRUE(a.h && b.h);
  Walked wa = walk(a.h), wb = walk(b.h);
  ASSERT_EQ(wa.blocks.size(), wb.blocks.size());
  for (size_t i = 0; i < wa.blocks.size(); ++i) {
    EXPECT_STREQ(wa.blocks[i].Name, wb.blocks[i].Name);
    ASSERT_EQ(wa.ents[i].size(), wb.ents[i].size()) << wa.blocks[i].Name;
    for (size_t k = 0; k < wa.ents[i].size(); ++k) {
      const Ent &x = wa.ents[i][k], &y = wb.ents[i][k];
      // The header bytes include the layer handle, so both readers must also give out equal
      // handles, not just equal geometry.
      EXPECT_EQ(0, std::memcmp(&x.h, &y.h, sizeof x.h)) << wa.blocks[i].Name << " #" << k;
      int16_t t = x.h.EntType;
      // blob ids differ between drawings; the blobs' contents must not
      size_t blobOff = t == EDA_TYPE_LWPOLYLINE ? EDA_LWPLINE_BLOB : t == EntSpline ? EDA_SPLINE_BLOB : 0;
      // An offset of 0 means the type has no blob. For the others the bytes before the id are
      // compared as they stand and the blobs by content.
      if (blobOff) {
        uint32_t ba, bb;
        std::memcpy(&ba, x.rec + blobOff, 4);
        std::memcpy(&bb, y.rec + blobOff, 4);
        EXPECT_EQ(blob(ba), blob(bb));
        EXPECT_EQ(0, std::memcmp(x.rec, y.rec, blobOff));
      } else {
        // The whole buffer is compared, so bytes past the record's own fields must match too.
        EXPECT_EQ(0, std::memcmp(x.rec, y.rec, sizeof x.rec)) << wa.blocks[i].Name << " #" << k;
      }
    }
  }
}

TEST(EngineRead, UnitsAndComputedExtents) {
  Vrx2& e = Vrx2::get();
  Loaded d(fixture("no_extents_mm.dxf"));
  ASSERT_NE(d.h, 0u);
  auto* hdr = static_cast<DrawingHeader*>(e.edaHeaderPointer(d.h));
  EXPECT_NE(+hdr->Measurement, 0);  // only $INSUNITS 4 (millimetres)
  EXPECT_EQ(+hdr->ExtMin.X, -2.0);
  EXPECT_EQ(+hdr->ExtMin.Y, 1.0);
  EXPECT_EQ(+hdr->ExtMax.X, 11.0);
  EXPECT_EQ(+hdr->ExtMax.Y, 11.0);
}

TEST(EngineRead, UnreadableFilesFailWithCodeAndText) {
  Vrx2& e = Vrx2::get();
  // The cases separate the reasons: a directory counts as a file that cannot be opened, while a
  // readable text file that is no drawing is a format error.
  struct Case {
    std::string path;
    int32_t code;
  } cases[] = {
      {fixture("fake.dwg"), EDA_ERR_CORRUPT},
      {std::string(CB_TEST_DATA) + "/dwg/release_2007.dwg", EDA_ERR_CORRUPT},
      {std::string(CB_TEST_DATA) + "/dwg/release_12.dwg", EDA_ERR_DWG},
      {fixture("does_not_exist.dxf"), EDA_ERR_OPEN},
      {std::string(CB_TEST_DATA) + "/dxf", EDA_ERR_OPEN},
      {std::string(CB_SOURCE_DIR) + "/tests/engine/CMakeLists.txt", EDA_ERR_FORMAT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(e.edaLoadFile(c.path.c_str(), 1, 0), 0u) << c.path;
    EXPECT_EQ(e.edaError(), c.code) << c.path;
    EXPECT_GT(std::strlen(e.edaErrorStr(e.edaError())), 5u);
  }
  EXPECT_NE(std::string(e.edaErrorStr(EDA_ERR_DWG)).find("DWG"), std::string::npos);
}

TEST(EngineRead, TruncatedFilesLoadWhatTheyCanOrFail) {
  Vrx2& e = Vrx2::get();
  for (const char* name : {"entities_r12.dxf", "entities_r2000_bin.dxf"}) {
    std::string data = slurp(fixture(name));
    ASSERT_FALSE(data.empty());
    std::string path = tempPath("cut.dxf");
    // Cuts go from an empty file upwards in steps of 61 bytes, a sample of the lengths rather than
    // each one.
    for (size_t len = 0; len < data.size(); len += 61) {
      writeFile(path, data.substr(0, len));
      uint32_t h = e.edaLoadFile(path.c_str(), 2, 0);
      if (h == 0) {
        // A cut may make the load fail, but then an error code must be set. There is no drawing to
        // close in that case.
        EXPECT_NE(e.edaError(), EDA_OK) << name << " cut at " << len;
        continue;
      }
      Walked w = walk(h);
      // every list still ends with its end record
      for (const auto& list : w.ents) {
        // Asserted first because back() on an empty vector is undefined.
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.back().h.EntType, EntEndOfBlock);
      }
      e.edaCloseFile(h);
    }
    std::remove(path.c_str());
  }
}

TEST(EngineRead, BadHandlesAreRefused) {
  Vrx2& e = Vrx2::get();
  uint8_t rec[EDA_BLOCKHEADER_SIZE];
  // (after a failure whose reason the engine knew: that reason is not this failure's)
  EXPECT_EQ(e.edaLoadFile("/nonexistent/drawing.dxf", 2, 0), 0u);
  EXPECT_EQ(e.edaHeaderPointer(12345), nullptr);
  EXPECT_EQ(e.edaError(), EDA_ERR_BAD_HANDLE);
  // A reason carried over from the failed load would follow a colon in the text, so a text without
  // one shows that it was dropped.
  EXPECT_EQ(std::string(e.edaErrorStr(e.edaError())).find(':'), std::string::npos) << e.edaErrorStr(e.edaError());
  EXPECT_EQ(e.edaGetBlockheader(0, rec), 0);
  EXPECT_EQ(e.edaError(), EDA_ERR_BAD_HANDLE);
  EXPECT_EQ(e.edaStartEntityGet(0x7F000001), 0);
  EXPECT_EQ(e.edaStartBlobRead(0x01000009), 0u);
  double x;
  EXPECT_EQ(e.edaReadBlobDouble(999, &x), 0);
  Loaded d(fixture("entities_r12.dxf"));
  ObjectHandle none{};
  EXPECT_EQ(e.edaSeekLayer(d.h, none.Bytes, rec), 0);
  EXPECT_EQ(e.edaSeekBlockheader(d.h, none.Bytes, rec), 0);
  EXPECT_EQ(e.edaEntityList(d.h, none.Bytes), 0u);
  // a closed drawing's handle is dead
  uint32_t h = d.h;
  e.edaCloseFile(h);
  // Keeps the destructor of d from closing the handle a second time.
  d.h = 0;
  EXPECT_EQ(e.edaHeaderPointer(h), nullptr);
  EXPECT_EQ(e.edaCloseFile(h), 0);
}

TEST(EngineMath, PlineArcCenter) {
  Vrx2& e = Vrx2::get();
  struct Case {
    double angle, cx, cy, r;
  } cases[] = {
      {M_PI, 1, 0, 1},
      {-M_PI, 1, 0, 1},
      {M_PI / 2, 1, 1, M_SQRT2},
      {-M_PI / 2, 1, -1, M_SQRT2},
      {3 * M_PI / 2, 1, -1, M_SQRT2},
  };
  // With a chord of 2 the radius is 1 / |sin(angle / 2)| and the centre's y is the cotangent of
  // angle / 2. A quarter turn gives y = 1 and r = sqrt(2); three quarters puts the centre on the
  // other side, at y = -1.
  const double p1[3] = {0, 0, 0}, p2[3] = {2, 0, 0};
  for (const Case& c : cases) {
    // No case expects 9, so an output that was not written fails the comparison.
    double x = 9, y = 9, r = 9;
    e.edaCalcPlineArcCenter(p1, p2, c.angle, &x, &y, &r);
    EXPECT_NEAR(x, c.cx, 1e-12) << c.angle;
    EXPECT_NEAR(y, c.cy, 1e-12) << c.angle;
    EXPECT_NEAR(r, c.r, 1e-12) << c.angle;
  }
  // a straight segment gives no infinite radius
  double x, y, r;
  // At angle 0 the sine is 0 and the radius formula would divide by it. The test asks for a finite
  // radius, not for a particular one.
  e.edaCalcPlineArcCenter(p1, p2, 0, &x, &y, &r);
  EXPECT_TRUE(std::isfinite(r));
}

TEST(EngineRead, ExternalReferencesAndExtraLayoutsAreMarkedSkipped) {
  Vrx2& e = Vrx2::get();
  std::string path = tempPath("skip.dxf");
  // XREF is recognisable by flag 4 in group 70, with its file in group 1. *Paper_Space0 has flags
  // 0, so its name alone sets it apart from PLAIN.
  writeFile(path,
            "0\nSECTION\n2\nBLOCKS\n"
            "0\nBLOCK\n2\nXREF\n70\n4\n1\nother.dwg\n0\nENDBLK\n"
            "0\nBLOCK\n2\n*Paper_Space0\n70\n0\n0\nENDBLK\n"
            "0\nBLOCK\n2\nPLAIN\n70\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDBLK\n"
            "0\nENDSEC\n0\nEOF\n");
  uint32_t d = e.edaLoadFile(path.c_str(), 1, 0);
  ASSERT_NE(d, 0u) << e.edaErrorStr(e.edaError());
  Walked w = walk(d);
  std::map<std::string, int> skip;
  for (const auto& b : w.blocks) skip[b.Name] = b.Skip;
  EXPECT_EQ(skip["XREF"], 1);
  EXPECT_EQ(skip["*Paper_Space0"], 1);
  EXPECT_EQ(skip["PLAIN"], 0);
  EXPECT_EQ(skip["*MODEL_SPACE"], 0);
  e.edaCloseFile(d);
  std::remove(path.c_str());
}

TEST(EngineRead, ShuttingDownEndsEveryDrawing) {
  Vrx2& e = Vrx2::get();
  uint32_t d = e.edaLoadFile(fixture("entities_r12.dxf").c_str(), 1, 0);
  ASSERT_NE(d, 0u);
  // The engine is one shared instance, so this ends it for the whole test program, not just for
  // this drawing.
  e.edaCloseAd2();
  EXPECT_EQ(e.edaHeaderPointer(d), nullptr);
  EXPECT_EQ(e.edaLoadFile(fixture("entities_r12.dxf").c_str(), 1, 0), 0u);
  EXPECT_EQ(e.edaError(), EDA_ERR_NOT_STARTED);
  int16_t out = 0;
  // Starting the engine again is part of the test and also needed by tests that run later in the
  // same process.
  ASSERT_EQ(e.edaInitAd2((std::string(CB_BIN_DIR) + "/VRXINIT.DAT").c_str(), 0, &out), 1);
  d = e.edaLoadFile(fixture("entities_r12.dxf").c_str(), 1, 0);
  EXPECT_NE(d, 0u);
  e.edaCloseFile(d);
}

// Numbers and group codes in the forms writers use read to the values they mean.
TEST(EngineRead, NumbersReadInEveryWrittenForm) {
  Vrx2& e = Vrx2::get();
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"0.25", 0.25}, {"-12.5", -12.5}, {"3", 3}, {"1.", 1}, {".5", 0.5}, {"-0", 0}, {"1e1", 10},
      {"+2.5", 2.5}, {"2,5", 2.5}, {"  7.75  ", 7.75}, {"0.1", 0.1}, {"123456.789012345", 123456.789012345},
      {"12345678901234567.5", 12345678901234567.5}, {"0.30000000000000004", 0.30000000000000004},
  };
  for (const Case& c : cases)
    for (const char* eol : {"\n", "\r\n"}) {
      // Both line endings are tried with the same values. In the text below, "20 " must still read
      // as group 20 and "011" as group 11.
      std::string nl(eol);
      // the start point's x in each form; the code lines with spaces before and after them
      std::string dxf = "  0" + nl + "SECTION" + nl + "  2" + nl + "ENTITIES" + nl + "  0" + nl + "LINE" + nl + "  8" +
                        nl + "0" + nl + " 10" + nl + c.text + nl + "20 " + nl + "1" + nl + "011" + nl + "4" + nl + "21" +
                        nl + "5" + nl + "0" + nl + "ENDSEC" + nl + "0" + nl + "EOF" + nl;
      std::string path = tempPath("numbers.dxf");
      writeFile(path, dxf);
      uint32_t h = e.edaLoadFile(path.c_str(), 2, 0);
      ASSERT_NE(h, 0u) << c.text;
      Walked w = walk(h);
      // The file has no BLOCKS section, yet its entities land in a model space block that the
      // engine supplies.
      const std::vector<Ent>* ms = w.byName("*MODEL_SPACE");
      ASSERT_TRUE(ms && !ms->empty()) << c.text;
      const auto& line = ms->front().as<LineRecord>();
      // The comparison is exact, so the reader must reach the same double as the compiler. Doubles
      // near 12345678901234567.5 are 2 apart, and both must choose 12345678901234568.
      EXPECT_EQ(+line.Start.X, c.value) << c.text;
      EXPECT_EQ(+line.Start.Y, 1.0) << c.text;
      EXPECT_EQ(+line.End.X, 4.0) << c.text;
      EXPECT_EQ(+line.End.Y, 5.0) << c.text;
      e.edaCloseFile(h);
      std::remove(path.c_str());
    }
}

// A drawing larger than the span the reader keeps behind it reads every entity whole.
TEST(EngineRead, ALargeDrawingReadsWholeAsTheReaderGivesBackWhatItPassed) {
  Vrx2& e = Vrx2::get();
  const int n = 200000;  // about 12.5 MB: the reader gives back 8 MB at a time
  std::string dxf = "0\nSECTION\n2\nENTITIES\n";
  // An entity takes at most 64 bytes, with both running numbers at six digits, so 84 each is
  // enough for the string to grow without reallocating.
  dxf.reserve(size_t(n) * 84);
  for (int i = 0; i < n; ++i)
    dxf += "0\nLINE\n8\n0\n10\n" + std::to_string(i) + ".5\n20\n1.25\n30\n0.0\n11\n" + std::to_string(n - i) +
           "\n21\n-2.75\n31\n0.0\n";
  dxf += "0\nENDSEC\n0\nEOF\n";
  // Makes sure the file is longer than one 8 MB piece; a smaller one would not reach the
  // give-back.
  ASSERT_GT(dxf.size(), 10u << 20);
  std::string path = tempPath("large.dxf");
  writeFile(path, dxf);
  uint32_t h = e.edaLoadFile(path.c_str(), 2, 0);
  ASSERT_NE(h, 0u) << e.edaErrorStr(e.edaError());
  Walked w = walk(h);
  const std::vector<Ent>* ms = w.byName("*MODEL_SPACE");
  ASSERT_TRUE(ms);
  ASSERT_EQ(ms->size(), size_t(n) + 1);  // and the end record
  // Mismatches are counted and checked once, so a fault does not print up to 200000 failures.
  int wrong = 0;
  for (int i = 0; i < n; ++i) {
    const auto& line = (*ms)[size_t(i)].as<LineRecord>();
    // The values have exact binary forms, so plain != is right. For i = 0 the line runs from (0.5,
    // 1.25) to (200000, -2.75).
    wrong += line.Start.X != i + 0.5 || line.Start.Y != 1.25 || line.End.X != n - i || line.End.Y != -2.75;
  }
  EXPECT_EQ(wrong, 0);
  e.edaCloseFile(h);
  std::remove(path.c_str());
}

namespace {

// Every record of every list, header and record bytes, with the drawing's header.
std::string recordsOf(uint32_t h) {
  Vrx2& e = Vrx2::get();
  // The length is passed because the header is binary and may contain zero bytes.
  std::string all(static_cast<const char*>(e.edaHeaderPointer(h)), sizeof(DrawingHeader));
  Walked w = walk(h);
  for (const auto& list : w.ents)
    for (const Ent& x : list) {
      all.append(reinterpret_cast<const char*>(&x.h), sizeof x.h);
      all.append(reinterpret_cast<const char*>(x.rec), sizeof x.rec);
    }
  return all;
}

}  // namespace

// A drawing closed with only its header looked at may serve the next load of its file; whatever
// was changed since, in the drawing or in the file, the load gives the file as it is.
TEST(EngineRead, LoadingAFileAgainGivesTheFileAsItIs) {
  Vrx2& e = Vrx2::get();
  const std::string path = fixture("entities_r12.dxf");  // a file unchanged for long
  uint32_t h = e.edaLoadFile(path.c_str(), 2, 0);
  ASSERT_NE(h, 0u);
  // Taken before the first close, this is the reference for the later loads.
  const std::string original = recordsOf(h);
  e.edaCloseFile(h);

  // closed unread, then loaded again
  h = e.edaLoadFile(path.c_str(), 2, 0);
  ASSERT_NE(h, 0u);
  // Just the header is read before the close, which leaves the drawing in the state that may serve
  // the next load. The reference string starts with the header bytes, hence the cast.
  EXPECT_EQ(+static_cast<const DrawingHeader*>(e.edaHeaderPointer(h))->Measurement,
            +reinterpret_cast<const DrawingHeader*>(original.data())->Measurement);
  e.edaCloseFile(h);
  h = e.edaLoadFile(path.c_str(), 2, 0);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(recordsOf(h), original);
  e.edaCloseFile(h);

  // changed in memory (an entity added, the header written), then loaded again
  h = e.edaLoadFile(path.c_str(), 2, 0);
  ASSERT_NE(h, 0u);
  ObjectHandle ms;
  ASSERT_EQ(e.edaFindBlockheaderByName(h, "*MODEL_SPACE", ms.Bytes), 1);
  EntityHeader eh{};
  uint8_t rec[EntityRecordSize];
  // The type is set before the defaults are asked for, since the entity header is the call's one
  // source for the kind of record to fill.
  eh.EntType = EDA_TYPE_POINT;
  ASSERT_EQ(e.edaSetEntityDefaults(h, &eh, rec), 1);
  ASSERT_EQ(e.edaAddEntityToList(h, e.edaEntityList(h, ms.Bytes), &eh, rec), 1);
  e.edaCloseFile(h);
  h = e.edaLoadFile(path.c_str(), 2, 0);
  ASSERT_NE(h, 0u);
  // This writes straight through the header pointer, with no engine call to announce the change.
  // The check after the next load covers it together with the added point.
  static_cast<DrawingHeader*>(e.edaHeaderPointer(h))->Measurement ^= 1;
  e.edaCloseFile(h);
  h = e.edaLoadFile(path.c_str(), 2, 0);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(recordsOf(h), original);
  e.edaCloseFile(h);

  // a file written just now and rewritten at once, to the same size
  const std::string fresh = tempPath("rewritten.dxf");
  const std::string a = slurp(path);
  writeFile(fresh, a);
  h = e.edaLoadFile(fresh.c_str(), 2, 0);
  ASSERT_NE(h, 0u);
  e.edaCloseFile(h);
  std::string b = a;
  // The search starts at ENTITIES so that the change hits a model space line and not one inside a
  // block. If either word is missing, the result is npos and the assert stops the test.
  const size_t at = b.find("LINE", b.find("ENTITIES"));
  ASSERT_NE(at, std::string::npos);
  // Four letters replace four, so the file size gives no hint of the change, and the two writes
  // may be too close for the file time to tell them apart.
  b.replace(at, 4, "LINX");  // an entity of no kind the engine knows
  writeFile(fresh, b);
  h = e.edaLoadFile(fresh.c_str(), 2, 0);
  ASSERT_NE(h, 0u);
  // The line is no longer read as one, so records equal to the original would mean that the
  // earlier drawing was served again.
  EXPECT_NE(recordsOf(h), original);
  e.edaCloseFile(h);
  std::remove(fresh.c_str());
}
