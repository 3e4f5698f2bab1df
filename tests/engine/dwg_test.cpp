// Reading DWG: every drawing of the corpus serves the records of its DXF twin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/vrx2.h"
#include "vrx2_loader.h"

using namespace dwg;
namespace fs = std::filesystem;

namespace {

const std::string kCorpus = CB_SOURCE_DIR "/../shared/corpus/dwg/acadsharp/";

struct Loaded {
  uint32_t h = 0;
  explicit Loaded(const std::string& path) { h = Vrx2::get().edaLoadFile(path.c_str(), 1, 0); }
  ~Loaded() {
    if (h) Vrx2::get().edaCloseFile(h);
  }
};

std::vector<double> blobOf(uint32_t blob) {
  Vrx2& e = Vrx2::get();
  std::vector<double> v;
  uint32_t r = e.edaStartBlobRead(blob);
  if (!r) return v;
  double x;
  while (e.edaReadBlobDouble(r, &x)) v.push_back(x);
  e.edaEndBlobRead(r);
  return v;
}

int16_t get16(const uint8_t* p, size_t off) {
  int16_t v;
  std::memcpy(&v, p + off, 2);
  return v;
}

int16_t kindOf(const Ent& e) {
  int16_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&e.h) + EDA_ENT_KIND, 2);
  return v;
}

bool near(double a, double b) {
  if (a == b) return true;
  double m = std::max(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= 1e-9 * std::max(m, 1.0);
}

// Offsets of the doubles of a record type (compared within 1e-9 relative); the rest must be equal bytes.
std::vector<size_t> doubles(int16_t t) {
  auto range = [](size_t from, size_t n) {
    std::vector<size_t> v;
    for (size_t i = 0; i < n; ++i) v.push_back(from + 8 * i);
    return v;
  };
  switch (t) {
    case EDA_TYPE_LINE: return range(0, 6);
    case EDA_TYPE_POINT: return range(0, 4);
    case EDA_TYPE_CIRCLE: return range(0, 4);
    case EDA_TYPE_ARC: return range(0, 6);
    case EDA_TYPE_ELLIPSE: return range(0, 9);
    case EDA_TYPE_TRACE: case EDA_TYPE_SOLID: case EDA_TYPE_3DFACE: return range(0, 12);
    case EDA_TYPE_TEXT: case EDA_TYPE_ATTDEF: {
      auto v = range(0, 7);
      v.push_back(EDA_TEXT_ALIGNX);
      v.push_back(EDA_TEXT_ALIGNY);
      return v;
    }
    case EDA_TYPE_INSERT: {
      auto v = range(EDA_INSERT_POS, 7);
      v.push_back(EDA_INSERT_COLSPACING);
      v.push_back(EDA_INSERT_ROWSPACING);
      return v;
    }
    case EDA_TYPE_POLYLINE: return range(0, 3);
    case EDA_TYPE_VERTEX: {
      auto v = range(0, 3);
      v.push_back(EDA_VERTEX_STARTWIDTH);
      v.push_back(EDA_VERTEX_ENDWIDTH);
      v.push_back(EDA_VERTEX_BULGE);
      v.push_back(EDA_VERTEX_TANGENT);
      return v;
    }
    case EDA_TYPE_LWPOLYLINE: return {EDA_LWPLINE_ELEVATION, EDA_LWPLINE_WIDTH};
    case EDA_TYPE_SPLINE: return range(EDA_SPLINE_KNOTTOL, 9);
    case EDA_TYPE_DIMENSION: return {EDA_DIM_DEFPOINT, EDA_DIM_DEFPOINT + 8, EDA_DIM_DEFPOINT + 16,
                                     EDA_DIM_TEXTPOINT, EDA_DIM_TEXTPOINT + 8, EDA_DIM_TEXTPOINT + 16,
                                     EDA_DIM_ROTATION};
    case EDA_TYPE_HATCH: return {EDA_HATCH_ELEVATION};
    case EDA_TYPE_IMAGE: return range(0, 11);
    default: return {};
  }
}

size_t blobField(int16_t t) {
  return t == EDA_TYPE_LWPOLYLINE ? EDA_LWPLINE_BLOB : t == EDA_TYPE_SPLINE ? EDA_SPLINE_BLOB : 0;
}

// Anonymous block names ("*U12") without their number: the saving program numbers them as it likes.
std::string anonymous(std::string n) {
  if (n.size() > 2 && n[0] == '*' && std::isdigit(static_cast<unsigned char>(n.back())) &&
      n.rfind("*Paper_Space", 0) != 0)
    while (std::isdigit(static_cast<unsigned char>(n.back()))) n.pop_back();
  return n;
}

std::string layerName(uint32_t d, const uint8_t* handle) {
  LayerRecord l;
  return Vrx2::get().edaSeekLayer(d, handle, &l) ? l.Name : "<none>";
}

std::string blockName(uint32_t d, const uint8_t* handle) {
  BlockHeaderRecord b;
  return Vrx2::get().edaSeekBlockheader(d, handle, &b) ? anonymous(b.Name) : "<none>";
}

// Differences between two records, as text ("" when the same). Layers and blocks are compared by
// name: a twin saved later may hold some of them under new handles.
// What a DWG may serve otherwise than its twin.
struct Allowed {
  std::vector<uint64_t> missing = {};  // entities the DWG reading leaves out
  std::vector<uint64_t> unlike = {};   // entities not compared
  std::vector<uint64_t> fitMade = {};  // splines the file keeps as fit data only, without their tolerances
  bool derivedFlat = false;       // a spline's planar and linear flags come from its points (the twin may not set them)
};

std::string compare(uint32_t da, const Ent& a, uint32_t db, const Ent& b, uint64_t seed, bool fitMade,
                    bool derivedFlat) {
  std::ostringstream out;
  uint8_t ha[64], hb[64];
  std::memcpy(ha, &a.h, 64);
  std::memcpy(hb, &b.h, 64);
  if (layerName(da, ha + EDA_ENT_LAYER) != layerName(db, hb + EDA_ENT_LAYER)) out << " layer";
  std::memset(ha + EDA_ENT_LAYER, 0, 8);
  std::memset(hb + EDA_ENT_LAYER, 0, 8);
  double ta, tb;
  std::memcpy(&ta, ha + EDA_ENT_THICKNESS, 8);
  std::memcpy(&tb, hb + EDA_ENT_THICKNESS, 8);
  if (!near(ta, tb)) out << " thickness " << ta << "/" << tb;
  std::memset(ha + EDA_ENT_THICKNESS, 0, 8);
  std::memset(hb + EDA_ENT_THICKNESS, 0, 8);
  for (int k = 0; k < 3; ++k) {
    float x, y;
    std::memcpy(&x, ha + EDA_ENT_EXTRUSION + 4 * k, 4);
    std::memcpy(&y, hb + EDA_ENT_EXTRUSION + 4 * k, 4);
    if (x != y) out << " extrusion";
  }
  std::memset(ha + EDA_ENT_EXTRUSION, 0, 12);
  std::memset(hb + EDA_ENT_EXTRUSION, 0, 12);
  for (int i = 0; i < 64; ++i)
    if (ha[i] != hb[i]) {
      out << " header@" << std::hex << i << std::dec;
      break;
    }
  int16_t t = a.h.EntType;
  uint8_t ra[EntityRecordSize], rb[EntityRecordSize];
  std::memcpy(ra, a.rec, sizeof ra);
  std::memcpy(rb, b.rec, sizeof rb);
  size_t blockOff = t == EDA_TYPE_INSERT ? EDA_INSERT_BLOCK : t == EDA_TYPE_DIMENSION ? EDA_DIM_BLOCK : 0;
  if (t == EDA_TYPE_INSERT || t == EDA_TYPE_DIMENSION) {
    uint64_t theirs;
    std::memcpy(&theirs, rb + blockOff, 8);
    // a block the twin made anew carries another number
    if (blockName(da, ra + blockOff) != blockName(db, rb + blockOff) && theirs < seed) out << " block";
    std::memset(ra + blockOff, 0, 8);
    std::memset(rb + blockOff, 0, 8);
  }
  // flags of later releases' splines (fit method, knot parameters) have no place in older files
  if (t == EDA_TYPE_SPLINE) ra[EDA_SPLINE_FLAGS] &= 0x7F, rb[EDA_SPLINE_FLAGS] &= 0x7F;
  if (t == EDA_TYPE_SPLINE && derivedFlat) ra[EDA_SPLINE_FLAGS] &= ~0x18, rb[EDA_SPLINE_FLAGS] &= ~0x18;
  if (t == EDA_TYPE_SPLINE && fitMade)
    for (size_t off : {EDA_SPLINE_KNOTTOL, EDA_SPLINE_CTRLTOL}) {
      std::memset(ra + off, 0, 8);
      std::memset(rb + off, 0, 8);
    }
  for (size_t off : doubles(t)) {
    double x, y;
    std::memcpy(&x, ra + off, 8);
    std::memcpy(&y, rb + off, 8);
    if (!near(x, y)) out << " double@" << std::hex << off << std::dec << " " << x << "/" << y;
    std::memset(ra + off, 0, 8);
    std::memset(rb + off, 0, 8);
  }
  if (size_t bf = blobField(t)) {
    uint32_t ba, bb;
    std::memcpy(&ba, ra + bf, 4);
    std::memcpy(&bb, rb + bf, 4);
    std::vector<double> va = blobOf(ba), vb = blobOf(bb);
    bool same = va.size() == vb.size();
    for (size_t i = 0; same && i < va.size(); ++i) same = near(va[i], vb[i]);
    if (!same) out << " blob(" << va.size() << "/" << vb.size() << ")";
    std::memset(ra + bf, 0, 4);
    std::memset(rb + bf, 0, 4);
  }
  for (size_t i = 0; i < sizeof ra; ++i)
    if (ra[i] != rb[i]) {
      out << " record@" << std::hex << i << std::dec << " " << int(ra[i]) << "/" << int(rb[i]);
      break;
    }
  return out.str();
}

// Compares a DWG with its twin. The twins were saved after the DWG: objects the saving program made
// anew have handles past the DWG's handle seed.
void expectSameDrawing(const std::string& dwgPath, const std::string& dxfPath, const Allowed& allowed = {}) {
  SCOPED_TRACE(dwgPath);
  Loaded a(dwgPath);
  ASSERT_NE(a.h, 0u) << Vrx2::get().edaErrorStr(Vrx2::get().edaError());
  Loaded b(dxfPath);
  ASSERT_NE(b.h, 0u);
  auto* ha = static_cast<const uint8_t*>(Vrx2::get().edaHeaderPointer(a.h));
  auto* hb = static_cast<const uint8_t*>(Vrx2::get().edaHeaderPointer(b.h));
  EXPECT_EQ(get16(ha, EDA_HDR_FILEKIND), 0);
  // a twin of a later release serves the same records but for the release
  bool sameRelease = std::memcmp(ha + EDA_HDR_ACADVER, "AC1021", 6) && std::memcmp(ha + EDA_HDR_ACADVER, "AC1024", 6) &&
                     std::memcmp(ha + EDA_HDR_ACADVER, "AC1027", 6);
  if (sameRelease) {
    EXPECT_STREQ(reinterpret_cast<const char*>(ha + EDA_HDR_ACADVER), reinterpret_cast<const char*>(hb + EDA_HDR_ACADVER));
  }
  EXPECT_STREQ(reinterpret_cast<const char*>(ha + EDA_HDR_CODEPAGE), reinterpret_cast<const char*>(hb + EDA_HDR_CODEPAGE));
  for (size_t off : {EDA_HDR_RELEASE, EDA_HDR_INSUNITS, EDA_HDR_MEASUREMENT, EDA_HDR_TILEMODE})
    EXPECT_EQ(get16(ha, off), get16(hb, off)) << "header field " << std::hex << off;
  for (size_t off : {EDA_HDR_INSBASE, EDA_HDR_LIMMIN, EDA_HDR_LIMMAX, EDA_HDR_EXTMIN, EDA_HDR_EXTMAX})
    for (int k = 0; k < 3; ++k) {
      double x, y;
      std::memcpy(&x, ha + off + 8 * k, 8);
      std::memcpy(&y, hb + off + 8 * k, 8);
      EXPECT_TRUE(near(x, y)) << "header point " << std::hex << off << std::dec << " " << x << "/" << y;
    }
  uint64_t seed;
  std::memcpy(&seed, ha + EDA_HDR_HANDSEED, 8);
  Walked wa = walk(a.h), wb = walk(b.h);
  ASSERT_EQ(wa.blocks.size(), wb.blocks.size());
  int reported = 0;
  std::vector<uint64_t> left;
  for (size_t i = 0; i < wa.blocks.size(); ++i) {
    const BlockHeaderRecord &x = wa.blocks[i], &y = wb.blocks[i];
    uint64_t theirs;
    std::memcpy(&theirs, y.Handle.Bytes, 8);
    bool renewed = theirs >= seed;
    if (!renewed) {
      EXPECT_EQ(anonymous(x.Name), anonymous(y.Name)) << "block " << i;
    }
    EXPECT_EQ(x.Flags, y.Flags) << x.Name;
    EXPECT_EQ(x.Skip, y.Skip) << x.Name;
    // entities by handle, in the same order
    std::map<uint64_t, size_t> mine;
    for (size_t k = 0; k < wa.ents[i].size(); ++k) {
      uint64_t h;
      std::memcpy(&h, wa.ents[i][k].h.Handle.Bytes, 8);
      mine[h] = k;
    }
    size_t last = 0;
    for (size_t k = 0; k < wb.ents[i].size(); ++k) {
      const Ent& e = wb.ents[i][k];
      uint64_t h;
      std::memcpy(&h, e.h.Handle.Bytes, 8);
      if (e.h.EntType == EntEndOfBlock || renewed) continue;
      auto it = mine.find(h);
      if (it == mine.end()) {
        left.push_back(h);
        continue;
      }
      EXPECT_GE(it->second, last) << x.Name << ": order of " << std::hex << h;
      last = it->second;
      auto listed = [h](const std::vector<uint64_t>& l) { return std::find(l.begin(), l.end(), h) != l.end(); };
      if (listed(allowed.unlike)) continue;
      std::string diff =
          compare(a.h, wa.ents[i][it->second], b.h, e, seed, listed(allowed.fitMade), allowed.derivedFlat);
      if (!diff.empty() && reported++ < 40)
        ADD_FAILURE() << x.Name << " #" << k << " handle " << std::hex << h << std::dec << " type "
                      << e.h.EntType << " kind " << kindOf(e) << ":" << diff;
    }
    if (!renewed) {
      EXPECT_LE(wa.ents[i].size(), wb.ents[i].size()) << x.Name << ": entities the twin has not";
    }
  }
  std::sort(left.begin(), left.end());
  std::vector<uint64_t> want = allowed.missing;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want) << "entities of the twin the DWG does not serve";
}

}  // namespace

TEST(EngineDwg, CorpusDrawingsServeTheRecordsOfTheirTwins) {
  if (!fs::exists(kCorpus)) GTEST_SKIP() << "no DWG corpus at " << kCorpus;
  expectSameDrawing(kCorpus + "sample_AC1015.dwg", kCorpus + "sample_AC1015_ascii.dxf");
  expectSameDrawing(kCorpus + "sample_AC1015.dwg", kCorpus + "sample_AC1015_binary.dxf");
  expectSameDrawing(kCorpus + "sample_AC1018.dwg", kCorpus + "sample_AC1018_ascii.dxf");
  // R2007 has no twin of its own: the R2004 twin of the same drawing serves
  expectSameDrawing(kCorpus + "sample_AC1021.dwg", kCorpus + "sample_AC1018_ascii.dxf");
  // R2013 and later keep the spline 0x434, made by fitting, as fit data without tolerances; the twin's multi-line
  // attribute definition writes a second group 71 (its attachment) that DXF reading takes for the text generation
  // flags
  expectSameDrawing(kCorpus + "sample_AC1032.dwg", kCorpus + "sample_AC1032_ascii.dxf", {.unlike = {0x796}, .fitMade = {0x434}});
  // R2010 and R2013 have no twin of their own: the R2018 twin of the same drawing serves
  expectSameDrawing(kCorpus + "sample_AC1024.dwg", kCorpus + "sample_AC1032_ascii.dxf", {.unlike = {0x796}});
  expectSameDrawing(kCorpus + "sample_AC1027.dwg", kCorpus + "sample_AC1032_ascii.dxf", {.unlike = {0x796}, .fitMade = {0x434}});
  expectSameDrawing(kCorpus + "BLOCKFLIPPARAMETER.dwg", kCorpus + "BLOCKFLIPPARAMETER.dxf");
  expectSameDrawing(kCorpus + "BLOCKXYPARAMETER.dwg", kCorpus + "BLOCKXYPARAMETER.dxf");
}

// A small drawing the engine wrote as Release 2000 DWG serves the records of the DXF it was written from:
// the reader's paths checked without the corpus. The writer leaves hatches out.
TEST(EngineDwg, ProjectDrawingServesTheRecordsOfItsSource) {
  expectSameDrawing(std::string(CB_TEST_DATA) + "/dwg/entities_r2000.dwg", fixture("entities_r2000.dxf"),
                    {.missing = {0x4B}, .derivedFlat = true});
}

// Inputs the DWG fuzzer found trouble with load or fail as damaged.
TEST(EngineDwg, FuzzFindsLoadOrFailCleanly) {
  Vrx2& e = Vrx2::get();
  int files = 0;
  for (const auto& entry : fs::directory_iterator(std::string(CB_TEST_DATA) + "/dwg/fuzz")) {
    ++files;
    uint32_t h = e.edaLoadFile(entry.path().c_str(), 1, 0);
    if (h) {
      walk(h);
      e.edaCloseFile(h);
    } else {
      EXPECT_TRUE(e.edaError() == EDA_ERR_CORRUPT || e.edaError() == EDA_ERR_DWG) << entry.path();
    }
  }
  EXPECT_GT(files, 0);
}

// Damaged copies of real drawings: truncated, bit-flipped, sizes and offsets made hostile. Each either
// loads or fails with a clear error; none crashes or hangs.
TEST(EngineDwg, DamagedDrawingsFailCleanly) {
  if (!fs::exists(kCorpus)) GTEST_SKIP() << "no DWG corpus at " << kCorpus;
  Vrx2& e = Vrx2::get();
  for (const char* name :
       {"sample_AC1015.dwg", "sample_AC1014.dwg", "sample_AC1018.dwg", "sample_AC1021.dwg", "sample_AC1032.dwg"}) {
    SCOPED_TRACE(name);
    std::ifstream f(kCorpus + name, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GT(data.size(), 0x200u);
    std::vector<std::string> variants;
    for (size_t cut : {size_t(6), size_t(0x18), size_t(0x40), size_t(0x100), data.size() / 3, data.size() - 7})
      variants.push_back(data.substr(0, cut));
    uint32_t x = 12345;
    for (int i = 0; i < 24; ++i) {
      std::string v = data;
      for (int k = 0; k < 8; ++k) {
        x = x * 1103515245u + 12345u;
        size_t at = (x >> 8) % v.size();
        v[at] = static_cast<char>(v[at] ^ (1 << (x & 7)));
      }
      variants.push_back(v);
    }
    // hostile section sizes and map offsets: 0xFF over the locators, the page map address, the map
    for (size_t at : {size_t(0x15), size_t(0x1A), size_t(0x1E), size_t(0x80), size_t(0xD4), data.size() - 0x1000}) {
      std::string v = data;
      for (size_t k = at; k < at + 8 && k < v.size(); ++k) v[k] = '\xFF';
      variants.push_back(v);
    }
    int n = 0;
    for (const std::string& v : variants) {
      std::string path = tempPath("damaged" + std::to_string(n++) + ".dwg");
      std::ofstream(path, std::ios::binary) << v;
      uint32_t h = e.edaLoadFile(path.c_str(), 1, 0);
      if (h) {
        walk(h);
        e.edaCloseFile(h);
      } else {
        EXPECT_TRUE(e.edaError() == EDA_ERR_CORRUPT || e.edaError() == EDA_ERR_DWG) << e.edaError();
      }
      std::remove(path.c_str());
    }
  }
}

// Corpus drawings written as Release 2000 DWG read back with the same entities of the kinds written, and
// GDAL's CAD driver opens them.
TEST(EngineDwg, CorpusDrawingsWriteAsRelease2000AndReadBack) {
  if (!fs::exists(kCorpus)) GTEST_SKIP() << "no DWG corpus at " << kCorpus;
  Vrx2& e = Vrx2::get();
  const std::vector<int16_t> kinds = {EDA_TYPE_LINE, EDA_TYPE_CIRCLE, EDA_TYPE_ARC, EDA_TYPE_ELLIPSE, EDA_TYPE_SPLINE,
                                      EDA_TYPE_TEXT, EDA_TYPE_SOLID, EDA_TYPE_3DFACE, EDA_TYPE_INSERT, EDA_TYPE_POINT};
  bool gdal = run("command -v ogrinfo >/dev/null") == 0;
  for (const char* name : {"sample_AC1015.dwg", "sample_AC1032.dwg", "sample_AC1015_ascii.dxf"}) {
    SCOPED_TRACE(name);
    Loaded a(kCorpus + name);
    ASSERT_NE(a.h, 0u);
    std::string path = tempPath(std::string("resaved_") + name + ".dwg");
    ASSERT_EQ(e.edaSaveFile(a.h, path.c_str(), 0, EDA_R2000, 0, 6, 1, 49), 1) << e.edaErrorStr(e.edaError());
    Loaded b(path);
    ASSERT_NE(b.h, 0u) << e.edaErrorStr(e.edaError());
    Walked wa = walk(a.h), wb = walk(b.h);
    for (size_t i = 0; i < wa.blocks.size(); ++i) {
      if (wa.blocks[i].Skip) continue;
      const std::vector<Ent>* back = wb.byName(wa.blocks[i].Name);
      ASSERT_NE(back, nullptr) << wa.blocks[i].Name;
      for (int16_t k : kinds) {
        auto count = [&](const std::vector<Ent>& l) {
          return std::count_if(l.begin(), l.end(), [&](const Ent& x) { return x.h.EntType == k; });
        };
        EXPECT_EQ(count(wa.ents[i]), count(*back)) << wa.blocks[i].Name << " type " << k;
      }
    }
    if (gdal) {
      std::string out;
      EXPECT_EQ(run("ogrinfo -ro -al -so '" + path + "'", &out), 0) << out;
      EXPECT_NE(out.find("using driver `CAD' successful"), std::string::npos) << out;
    }
    std::remove(path.c_str());
  }
}
