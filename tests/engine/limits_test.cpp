// What an entity record cannot hold is cut, left out or brought into range, and told; what the
// engine's tables cannot hold fails the load. The loader is driven directly here, so that the bounds of
// the record arena can be set small.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "drawing.h"
#include "engine/vrx2.h"
#include "reader.h"
#include "vrx2_loader.h"

namespace {

// The body has to consist of whole groups, a code line and a value line each ended by a newline,
// because the closing ENDSEC group is appended directly; after a lone code line its 0 would be
// taken as the value. Tests that need other sections put them in front of the result.
std::string Entities(const std::string& body) { return "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n"; }

// The bounds must be set before loadDxf runs, as it is the load that is held to them; 0 keeps the
// bound the Drawing comes with. What Model and Rec hand out points into d, so it ends with the
// Load.
struct Load {
  eng::Drawing d;
  int rc = -1;
  explicit Load(const std::string& dxf, size_t arenaLimit = 0, size_t blobLimit = 0) {
    if (arenaLimit) d.arenaLimit = arenaLimit;
    if (blobLimit) d.blobLimit = blobLimit;
    rc = eng::loadDxf(d, dxf.data(), dxf.size());
  }
  const std::vector<eng::EntRef>& Model() const { return d.blocks[d.modelSpace].ents; }
  int16_t Type(size_t i) const { return eng::get<int16_t>(d.entityHeader(Model()[i]), EDA_ENT_TYPE); }
  const uint8_t* Rec(size_t i) const { return d.entityRecord(Model()[i]); }
  std::string Text(size_t i) const {
    return std::string(eng::getStr(Rec(i), EDA_TEXT_STRING, EDA_ENTITY_RECORD_SIZE - EDA_TEXT_STRING));
  }
  // The id in a record is not itself an index; idIndex turns it into one. Offset and count are in
  // doubles, and the result is a copy.
  std::vector<double> Blob(uint32_t id) const {
    const eng::BlobSpan& s = d.blobs[eng::idIndex(id)];
    return {d.blobData.begin() + s.off, d.blobData.begin() + s.off + s.count};
  }
};

// The text goes out in pieces of 250 characters, as group 3 while more than 250 remain and as
// group 1 for the rest. 1,000 characters give three groups 3 and a group 1 of 250; 940 end with a
// group 1 of 190. An empty text still gets its group 1.
std::string MText(const std::string& handle, const std::string& text) {
  std::string s = "0\nMTEXT\n5\n" + handle + "\n10\n0\n20\n0\n40\n2.5\n";
  size_t at = 0;
  for (; text.size() - at > 250; at += 250) s += "3\n" + text.substr(at, 250) + "\n";
  return s + "1\n" + text.substr(at) + "\n";
}

}  // namespace

TEST(EngineLimits, TextsLongerThanARecordAreCutAndTold) {
  // Formatting codes do not count: 400 characters in 6,800 of raw text are kept whole (the raw text
  // was cut at 4,096 before its codes were taken out).
  std::string coded;
  for (int i = 0; i < 400; ++i) coded += "{\\fArial|b0|i0;x}";
  // Each coded run is 17 characters long, so the break at 250 falls inside the fifteenth (14 runs
  // make 238). The pieces must be joined before the codes are taken out, or parts of them would
  // end up in the text.
  Load l(Entities(MText("2F", std::string(3000, 'a')) + MText("30", coded) + "0\nTEXT\n5\n31\n1\n" +
                  std::string(1000, 'b') + "\n"));
  ASSERT_EQ(l.rc, EDA_OK);
  ASSERT_EQ(l.Model().size(), 3u);
  EXPECT_EQ(l.Text(0), std::string(940, 'a'));
  EXPECT_EQ(l.Text(1), std::string(400, 'x'));
  EXPECT_EQ(l.Text(2), std::string(940, 'b'));
  ASSERT_EQ(l.d.warnings.size(), 1u);
  EXPECT_EQ(l.d.warnings[0], "2 texts are longer than an entity keeps (940 characters); only the first 940 characters "
                             "were kept (the first: MTEXT, handle 2F).");

  // Exactly 940 characters still fit: the text is whole and nothing is told.
  Load fits(Entities(MText("40", std::string(940, 'c'))));
  EXPECT_EQ(fits.Text(0), std::string(940, 'c'));
  EXPECT_TRUE(fits.d.warnings.empty());
}

TEST(EngineLimits, ALightweightPolylineKeepsItsFirstMillionVerticesAndSaysSo) {
  std::string body = "0\nLWPOLYLINE\n5\n3A\n90\n1000001\n";
  const std::string vertex = "10\n1\n20\n1\n";
  body.reserve(vertex.size() * 1'000'001 + 100);
  for (int i = 0; i < 999'999; ++i) body += vertex;
  body += "10\n7\n20\n-7\n10\n8\n20\n-8\n";  // the last one kept, the one left out
  Load l(Entities(body));
  ASSERT_EQ(l.rc, EDA_OK);
  ASSERT_EQ(l.Model().size(), 1u);
  EXPECT_EQ(eng::get<int32_t>(l.Rec(0), EDA_LWPLINE_COUNT), 1'000'000);
  // The file gives neither widths nor bulges, so each vertex takes two doubles: 1,000,000 vertices
  // make 2,000,000 values.
  const std::vector<double> v = l.Blob(eng::get<uint32_t>(l.Rec(0), EDA_LWPLINE_BLOB));
  ASSERT_EQ(v.size(), 2'000'000u);
  // the last vertex kept is its own, not overwritten by the groups of the one left out
  EXPECT_EQ(v[v.size() - 2], 7.0);
  EXPECT_EQ(v.back(), -7.0);
  ASSERT_EQ(l.d.warnings.size(), 1u);
  EXPECT_EQ(l.d.warnings[0], "1 lightweight polyline has more than 1,000,000 vertices; only the first 1,000,000 were "
                             "kept (LWPOLYLINE, handle 3A).");
}

TEST(EngineLimits, ASplineWithMorePartsThanItsCountsHoldIsLeftOutAndTold) {
  auto spline = [](const char* handle, int points) {
    std::string s = std::string("0\nSPLINE\n5\n") + handle + "\n70\n8\n71\n3\n";
    for (int i = 0; i < points; ++i) s += "10\n" + std::to_string(i) + "\n20\n1\n30\n0\n";
    return s;
  };
  // 65,535 is the most an unsigned 16-bit count holds, and 65,536 would wrap to 0. The line behind
  // the second spline shows that the load goes on after leaving one out.
  Load l(Entities(spline("50", 65535) + spline("51", 65536) + "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n"));
  ASSERT_EQ(l.rc, EDA_OK);
  ASSERT_EQ(l.Model().size(), 2u);
  EXPECT_EQ(l.Type(0), EDA_TYPE_SPLINE);
  EXPECT_EQ(eng::get<uint16_t>(l.Rec(0), EDA_SPLINE_NCTRL), 65535);
  EXPECT_EQ(l.Type(1), EDA_TYPE_LINE);
  ASSERT_EQ(l.d.warnings.size(), 1u);
  EXPECT_EQ(l.d.warnings[0], "1 spline has more than 65,535 knots, weights, control points or fit points and was left "
                             "out (handle 51).");
}

TEST(EngineLimits, ValuesBeyondTheirSixteenBitFieldsKeepTheNearestAndAreTold) {
  const std::string dxf =
      "0\nSECTION\n2\nHEADER\n9\n$MEASUREMENT\n70\n65536\n0\nENDSEC\n"
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n0\nENDBLK\n0\nENDSEC\n" +
      Entities("0\nINSERT\n5\n1C\n2\nB\n70\n65537\n71\n2\n10\n0\n20\n0\n0\nLINE\n62\n-70000\n10\n0\n20\n0\n11\n1\n21\n1\n");
  Load l(dxf);
  ASSERT_EQ(l.rc, EDA_OK);
  // 65,536 wrapped to 0 would have made the drawing imperial
  EXPECT_EQ(eng::get<int16_t>(l.d.header, EDA_HDR_MEASUREMENT), 32767);
  ASSERT_EQ(l.Model().size(), 2u);
  EXPECT_EQ(eng::get<int16_t>(l.Rec(0), EDA_INSERT_COLUMNS), 32767) << "65,537 wrapped would be 1";
  EXPECT_EQ(eng::get<int16_t>(l.Rec(0), EDA_INSERT_ROWS), 2);
  // Wrapped to 16 bits, -70,000 would be -4,464, which looks like any other value in range.
  EXPECT_EQ(eng::get<int16_t>(l.d.entityHeader(l.Model()[1]), EDA_ENT_COLOR), -32768);
  ASSERT_EQ(l.d.warnings.size(), 1u);
  EXPECT_EQ(l.d.warnings[0], "3 values lie beyond the 16-bit range of their fields; the nearest value in range was kept "
                             "(the first: group 70 of $MEASUREMENT holds 65536).");
}

TEST(EngineLimits, InsertsOfBlocksDefinedLaterAreResolvedAndOfNoBlockTold) {
  const std::string dxf =
      "0\nSECTION\n2\nBLOCKS\n"
      "0\nBLOCK\n2\nA\n10\n0\n20\n0\n0\nINSERT\n5\n60\n2\nB\n0\nINSERT\n5\n61\n2\nB\n0\nINSERT\n5\n62\n2\nGHOST\n0\nENDBLK\n"
      "0\nBLOCK\n5\n70\n2\nB\n10\n0\n20\n0\n0\nENDBLK\n0\nENDSEC\n" +
      Entities("0\nINSERT\n5\n63\n2\nMISSING\n10\n0\n20\n0\n0\nDIMENSION\n5\n64\n2\n*D9\n10\n0\n20\n0\n");
  Load l(dxf);
  ASSERT_EQ(l.rc, EDA_OK);
  // Block A is read before B, so the handles in A's inserts can be filled in only once B is known.
  // findBlock is negative for an unknown name, hence the checks before it is used as an index.
  const int a = l.d.findBlock("A"), b = l.d.findBlock("B");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const auto& ents = l.d.blocks[a].ents;
  ASSERT_EQ(ents.size(), 3u);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(eng::getHandle(l.d.entityRecord(ents[i]), EDA_INSERT_BLOCK), l.d.blocks[b].handle) << i;
  EXPECT_EQ(eng::getHandle(l.d.entityRecord(ents[2]), EDA_INSERT_BLOCK), 0u);
  ASSERT_EQ(l.d.warnings.size(), 1u);
  // The two are GHOST and MISSING; the dimension that names the undefined *D9 is not counted.
  EXPECT_EQ(l.d.warnings[0], "2 inserts name blocks the drawing does not define; they were kept without a block (the "
                             "first: 'GHOST', handle 62).");
}

// Entity records are found by 32-bit offsets: a drawing whose records would pass that bound (here made
// small) is refused whole, whether the record is read, made by joining a multi-line text's columns,
// or is a blob past the blob table.
TEST(EngineLimits, RecordsPastTheArenaOrBlobTablesFailTheLoad) {
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n";
  Load whole(Entities(lines));
  ASSERT_EQ(whole.rc, EDA_OK);
  ASSERT_EQ(whole.Model().size(), 100u);
  // The load without a small bound tells how many bytes the records need, so half of that is sure
  // to run out partway through the lines.
  Load cut(Entities(lines), whole.d.arena.size() / 2);
  EXPECT_EQ(cut.rc, EDA_ERR_MEMORY) << "the records past the bound were dropped without a word";

  const std::string columns =
      Entities("0\nMTEXT\n5\n10\n10\n0\n20\n0\n1\nfirst\n1001\nACAD\n1000\nACAD_MTEXT_COLUMNS_BEGIN\n1005\n11\n"
               "1000\nACAD_MTEXT_COLUMNS_END\n0\nMTEXT\n5\n11\n10\n9\n20\n0\n1\nsecond\n");
  Load joined(columns);
  ASSERT_EQ(joined.rc, EDA_OK);
  ASSERT_EQ(joined.Model().size(), 1u);
  EXPECT_EQ(joined.Text(0), "first second");
  // Room for both records as read, not for the joined one that goes after them.
  const size_t before = joined.Model()[0].off;
  // The joined record's offset is the space taken up before it. A header and a record more, less
  // one byte, leaves the joined one a single byte short while both records read earlier fit.
  Load full(columns, before + EDA_ENTITY_HEADER_SIZE + EDA_ENTITY_RECORD_SIZE - 1);
  EXPECT_EQ(full.rc, EDA_ERR_MEMORY);

  const std::string two = Entities("0\nLWPOLYLINE\n10\n0\n20\n0\n10\n1\n20\n1\n0\nLWPOLYLINE\n10\n0\n20\n0\n10\n1\n20\n1\n");
  EXPECT_EQ(Load(two).rc, EDA_OK);
  // The 0 keeps the usual arena bound, so only the blob bound can make this load fail.
  EXPECT_EQ(Load(two, 0, 1).rc, EDA_ERR_MEMORY) << "the second polyline would have had no vertices";
}

namespace {
std::vector<std::string> g_heard;
// The engine takes a plain function pointer, which cannot carry state, so the lines go to a
// global. Each text is copied, and its pointer is not needed after the call.
void Hear(const char* text) { g_heard.emplace_back(text); }
}  // namespace

TEST(EngineLimits, TheWarningFunctionHearsWhatALoadChanged) {
  Vrx2& e = Vrx2::get();
  auto setWarningFn = reinterpret_cast<int16_t (*)(EdaWarningFn)>(e.sym("edaSetAd2WarningFn"));
  ASSERT_NE(setWarningFn, nullptr);
  const std::string path = tempPath("told.dxf"), bad = tempPath("told_bad.dxf");
  {
    // The unnamed stream is destroyed at the end of the statement, which closes the file before
    // the load opens it.
    std::ofstream(path, std::ios::binary) << Entities(MText("2F", std::string(1000, 'a')) +
                                                      "0\nLINE\n62\n99999\n10\n0\n20\n0\n11\n1\n21\n1\n");
    std::ofstream(bad, std::ios::binary) << "not a drawing\n";
  }
  g_heard.clear();
  ASSERT_EQ(setWarningFn(Hear), 1);
  uint32_t d = e.edaLoadFile(path.c_str(), 1, 0);
  ASSERT_NE(d, 0u) << e.edaErrorStr(e.edaError());
  e.edaCloseFile(d);
  ASSERT_EQ(g_heard.size(), 2u) << "one line each";
  EXPECT_NE(g_heard[0].find("1 text is longer"), std::string::npos) << g_heard[0];
  EXPECT_NE(g_heard[1].find("group 62 of LINE holds 99999"), std::string::npos) << g_heard[1];
  // loaded again (the drawing the engine kept from the first load): told again
  d = e.edaLoadFile(path.c_str(), 1, 0);
  ASSERT_NE(d, 0u);
  e.edaCloseFile(d);
  EXPECT_EQ(g_heard.size(), 4u);
  EXPECT_EQ(e.edaLoadFile(bad.c_str(), 1, 0), 0u);
  EXPECT_EQ(g_heard.size(), 4u) << "nothing for a load that failed";
  // Cut back to two, the list shows whether nullptr really ends the reports: a line heard from the
  // next load would make it longer.
  g_heard.resize(2);

  setWarningFn(nullptr);
  d = e.edaLoadFile(path.c_str(), 1, 0);
  ASSERT_NE(d, 0u);
  e.edaCloseFile(d);
  EXPECT_EQ(g_heard.size(), 2u);
  std::remove(path.c_str());
  std::remove(bad.c_str());
}
