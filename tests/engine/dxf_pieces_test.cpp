// Long entity lists are written in pieces on worker threads, as DXF and as DWG: the file must be the
// one a single pass writes, whatever the lists hold (handles taken twice or missing, polylines left
// open, packed polylines, light ones) and wherever the pieces end.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drawing.h"
#include "engine/vrx2.h"
#include "reader.h"
#include "vrx2_loader.h"

namespace {

std::string Hex(uint64_t h) {
  std::ostringstream s;
  s << std::hex << std::uppercase << h;
  return s.str();
}

// Loaded entities: lines (every 7th without a handle, every 11th with a handle taken before),
// texts, old-style polylines (every third left without its end) and light polylines.
std::string LoadedEntities(int n) {
  std::string s = "0\nSECTION\n2\nENTITIES\n";
  uint64_t h = 0x100;
  for (int i = 0; i < n; ++i) {
    const std::string x = std::to_string(i * 1.25), y = std::to_string(i % 17 * 0.5);
    std::string handle = "5\n" + Hex(h++) + "\n";
    if (i % 7 == 3) handle.clear();
    if (i % 11 == 5) handle = "5\n" + Hex(0x100 + i / 2) + "\n";
    switch (i % 5) {
      case 0:
      case 1:
        s += "0\nLINE\n" + handle + "8\n0\n10\n" + x + "\n20\n" + y + "\n30\n0\n11\n" + y + "\n21\n" + x + "\n31\n0\n";
        break;
      case 2:
        s += "0\nTEXT\n" + handle + "8\n0\n10\n" + x + "\n20\n" + y + "\n30\n0\n40\n2.5\n1\nT" + x + "\n";
        break;
      case 3:
        s += "0\nPOLYLINE\n" + handle + "8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n";
        for (int k = 0; k < 3; ++k)
          s += "0\nVERTEX\n5\n" + Hex(h++) + "\n8\n0\n10\n" + std::to_string(k + i) + "\n20\n" + y + "\n30\n0\n";
        if (i % 3) s += "0\nSEQEND\n5\n" + Hex(h++) + "\n8\n0\n";
        break;
      default:
        s += "0\nLWPOLYLINE\n" + handle + "8\n0\n90\n2\n70\n0\n10\n" + x + "\n20\n" + y + "\n10\n" + y + "\n20\n" + x +
             "\n";
        break;
    }
  }
  return s + "0\nENDSEC\n0\nEOF\n";
}

// An entity added as the engine's callers add one; false when it was not kept.
bool Add(eng::Drawing& d, int16_t type, uint64_t handle, double x = 0, double y = 0, double bulge = 0) {
  uint8_t hdr[EDA_ENTITY_HEADER_SIZE];
  alignas(8) uint8_t rec[EDA_ENTITY_RECORD_SIZE];
  eng::put<int16_t>(hdr, EDA_ENT_TYPE, type);
  eng::entityDefaults(d, hdr, rec);
  eng::putHandle(hdr, EDA_ENT_HANDLE, handle);
  if (type == EDA_TYPE_VERTEX) {
    eng::put(rec, EDA_VERTEX_POS, x);
    eng::put(rec, EDA_VERTEX_POS + 8, y);
    eng::put(rec, EDA_VERTEX_BULGE, bulge);
  } else if (type == EDA_TYPE_LINE) {
    eng::put(rec, EDA_LINE_END, x);
    eng::put(rec, EDA_LINE_END + 8, y);
  }
  const size_t len = eng::recordLength(type, rec);
  const auto ms = static_cast<uint32_t>(d.modelSpace);
  return d.addPacked(ms, hdr, rec, len) || d.addEntity(ms, hdr, rec, len);
}

// The loaded entities, then polylines packed as the drawing writer's vertices are (some with bulges,
// one without its end), lines among them, one with a handle a polyline's vertex has.
struct Mixed {
  eng::Drawing d;
  Mixed() {
    const std::string text = LoadedEntities(240);
    EXPECT_EQ(eng::loadDxf(d, text.data(), text.size()), EDA_OK);
    d.seeHandle(0x10000);
    for (int p = 0; p < 150; ++p) {
      EXPECT_TRUE(Add(d, EDA_TYPE_POLYLINE, d.newHandle()));
      for (int k = 0; k < 2 + p % 4; ++k) Add(d, EDA_TYPE_VERTEX, d.newHandle(), p + k * 0.1, k, p % 9 == 0 ? 0.5 : 0);
      if (p != 77) Add(d, EDA_TYPE_SEQEND, d.newHandle());
      if (p % 13 == 0) Add(d, EDA_TYPE_LINE, p == 26 ? 0x10003 : d.newHandle(), p, -p);
    }
    EXPECT_GT(d.blocks[d.modelSpace].packed, 0u);
  }
};

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Where two texts first differ (the texts themselves are too long to show).
::testing::AssertionResult Same(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size() << ", first difference at "
                                       << i << ": \"" << a.substr(i > 40 ? i - 40 : 0, 80) << "\"";
}

}  // namespace

TEST(EngineDxfPieces, PiecesWriteWhatOnePassWrites) {
  Mixed m;
  for (int rel = 0; rel <= 7; ++rel) {
    eng::setDxfPieces(size_t(1) << 40, 0);  // one pass
    const std::string whole = eng::dxfText(m.d, rel);
    const std::string path = tempPath("pieces_" + std::to_string(rel) + ".dxf");
    ASSERT_EQ(eng::saveDxf(m.d, path, rel), EDA_OK);
    const std::string saved = Slurp(path);
    for (const auto& [parts, threads] : {std::pair<size_t, unsigned>{1, 3}, {5, 2}, {40, 1}, {97, 7}}) {
      SCOPED_TRACE("release " + std::to_string(rel) + ", pieces of " + std::to_string(parts) + " on " +
                   std::to_string(threads) + " workers");
      eng::setDxfPieces(parts, threads);
      EXPECT_TRUE(Same(eng::dxfText(m.d, rel), whole));
      ASSERT_EQ(eng::saveDxf(m.d, path, rel), EDA_OK);
      EXPECT_TRUE(Same(Slurp(path), saved));
    }
    std::remove(path.c_str());
  }
  eng::setDxfPieces(4096, 0);
}

// Entities added in handle order as the export adds them (lines, polylines packed with their ends,
// some with bulges, a few with a loaded light polyline among them): a file's objects go straight
// to their places.
struct Ordered {
  eng::Drawing d;
  Ordered() {
    const std::string text = "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
    EXPECT_EQ(eng::loadDxf(d, text.data(), text.size()), EDA_OK);
    d.seeHandle(0x200);
    for (int p = 0; p < 300; ++p) {
      EXPECT_TRUE(Add(d, EDA_TYPE_POLYLINE, d.newHandle()));
      for (int k = 0; k < 2 + p % 3; ++k) Add(d, EDA_TYPE_VERTEX, d.newHandle(), p + k * 0.1, k, p % 7 == 0 ? 0.5 : 0);
      Add(d, EDA_TYPE_SEQEND, d.newHandle());
      if (p % 5 == 0) Add(d, EDA_TYPE_LINE, d.newHandle(), p, -p);
    }
  }
};

TEST(EngineDwgPieces, PiecesWriteWhatOnePassWrites) {
  Mixed m;
  Ordered o;
  for (const auto& [d, rel] : {std::pair<const eng::Drawing*, int>{&m.d, EDA_R13}, {&m.d, EDA_R14},
                               {&m.d, EDA_R2000}, {&o.d, EDA_R13}, {&o.d, EDA_R14}, {&o.d, EDA_R2000}}) {
    eng::setDwgPieces(size_t(1) << 40, 0);  // one pass, in memory
    std::vector<uint8_t> whole;
    ASSERT_EQ(eng::dwgBytes(*d, rel, whole), EDA_OK);
    const std::string path = tempPath("pieces_" + std::to_string(rel) + ".dwg");
    ASSERT_EQ(eng::saveDwg(*d, path, rel), EDA_OK);
    const std::string saved = Slurp(path);
    ASSERT_TRUE(Same(saved, std::string(whole.begin(), whole.end())));
    // pieces of some objects on some workers, every n-th left to the writer's thread as a failed one
    const struct {
      size_t objects;
      unsigned threads;
      size_t refused;
    } runs[] = {{1, 3, 0}, {5, 2, 0}, {40, 1, 0}, {97, 7, 0}, {64, 0, 0}, {3, 4, 2}, {16, 2, 3}, {50, 3, 1}};
    for (const auto& [objects, threads, refused] : runs) {
      SCOPED_TRACE(std::string(d == &m.d ? "mixed" : "ordered") + ", release " + std::to_string(rel) +
                   ", pieces of " + std::to_string(objects) + " on " + std::to_string(threads) + " workers, refused " +
                   std::to_string(refused));
      eng::setDwgPieces(objects, threads, refused);
      std::vector<uint8_t> bytes;
      ASSERT_EQ(eng::dwgBytes(*d, rel, bytes), EDA_OK);
      EXPECT_TRUE(Same(std::string(bytes.begin(), bytes.end()), saved));
      ASSERT_EQ(eng::saveDwg(*d, path, rel), EDA_OK);  // through the spill file or straight into the file
      EXPECT_TRUE(Same(Slurp(path), saved));
    }
    std::remove(path.c_str());
  }
  eng::setDwgPieces(4096, 0);
}
