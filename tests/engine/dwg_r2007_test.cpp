// The R2007 container on small drawings built here: sections come back as written, hostile page and
// section maps and compressed pages fail as damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dwg_bits.h"
#include "dwg_file.h"
#include "engine/vrx2.h"

using namespace eng;

namespace {

using Bytes = std::vector<uint8_t>;

void put64(Bytes& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void set64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

const uint8_t kHeaderSentinel[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                     0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};

// One page of data as code words of k data bytes each, interleaved, parity left zero.
Bytes encode(const Bytes& data, size_t k) {
  size_t padded = (data.size() + 7) & ~size_t(7);
  size_t blocks = (padded + k - 1) / k;
  Bytes page((blocks * 255 + 7) & ~size_t(7), 0);
  for (size_t b = 0; b < blocks; ++b)
    for (size_t j = 0; j < k; ++j) {
      size_t i = b * k + j;
      page[b + j * blocks] = i < data.size() ? data[i] : 0;
    }
  return page;
}

struct Section {
  std::string name;
  Bytes data;     // as the section holds it
  Bytes packed;   // the page's bytes when compressed, else empty
  std::map<int, uint64_t> changed = {};  // fields of its record made otherwise: 0-7 the section's, 8-14 its page's
};

// A drawing of the given sections, one page each, pages in the map in file order.
struct Built {
  Bytes file;
  Bytes fields;  // the file header's 64-bit fields
  std::vector<Section> sections;
  uint64_t pageMapId = 1, sectionMapId = 2;

  void make() {
    std::vector<Bytes> pages;
    Bytes sm;
    for (size_t i = 0; i < sections.size(); ++i) {
      const Section& s = sections[i];
      const Bytes& stored = s.packed.empty() ? s.data : s.packed;
      std::u16string name(s.name.begin(), s.name.end());
      // size, room of a page, encrypted, hash, name bytes, -, encoding, pages; then offset in the section,
      // page size, page id, size, packed size, two checks
      uint64_t f[15] = {s.data.size(), 0x7400, 0, 0, 2 * (name.size() + 1), 0, 4, 1, 0, 0, 3 + i, s.data.size(),
                        stored.size(), 0, 0};
      for (auto [k, v] : s.changed) f[k] = v;
      for (int k = 0; k < 8; ++k) put64(sm, f[k]);
      for (char16_t c : name) sm.push_back(static_cast<uint8_t>(c)), sm.push_back(static_cast<uint8_t>(c >> 8));
      sm.push_back(0), sm.push_back(0);
      for (int k = 8; k < 15; ++k) put64(sm, f[k]);
      pages.push_back(encode(stored, 251));
    }
    Bytes smPage = encode(sm, 239);
    // the page map: itself, the section map, the sections
    Bytes pm;
    size_t pmSize = 16 * (2 + pages.size());
    Bytes pmPage = encode(Bytes(pmSize, 0), 239);
    put64(pm, pmPage.size()), put64(pm, pageMapId);
    put64(pm, smPage.size()), put64(pm, sectionMapId);
    for (size_t i = 0; i < pages.size(); ++i) put64(pm, pages[i].size()), put64(pm, 3 + i);
    pmPage = encode(pm, 239);

    fields.assign(0x110, 0);
    set64(&fields[0], 0x70);
    set64(&fields[8 * 3], 1);               // page map repeat count
    set64(&fields[8 * 7], 0);               // page map offset after 0x480
    set64(&fields[8 * 10], pm.size());      // packed
    set64(&fields[8 * 11], pm.size());      // size
    set64(&fields[8 * 22], sm.size());
    set64(&fields[8 * 24], sectionMapId);
    set64(&fields[8 * 25], sm.size());
    set64(&fields[8 * 27], 1);
    build(pmPage, smPage, pages);
  }

  void build(const Bytes& pmPage, const Bytes& smPage, const std::vector<Bytes>& pages) {
    file.assign(0x480, 0);
    std::memcpy(file.data(), "AC1021", 6);
    Bytes pe(3 * 239, 0);
    uint32_t plain = static_cast<uint32_t>(-0x110);  // negative length: not compressed
    std::memcpy(&pe[24], &plain, 4);
    std::memcpy(&pe[32], fields.data(), fields.size());
    for (size_t b = 0; b < 3; ++b)
      for (size_t j = 0; j < 239; ++j) file[0x80 + b + 3 * j] = pe[b * 239 + j];
    file.insert(file.end(), pmPage.begin(), pmPage.end());
    file.insert(file.end(), smPage.begin(), smPage.end());
    for (const Bytes& p : pages) file.insert(file.end(), p.begin(), p.end());
  }
};

Bytes headerSection(const Bytes& payload) {
  Bytes b(kHeaderSentinel, kHeaderSentinel + 16);
  uint32_t n = static_cast<uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(n >> (8 * i)));
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Built sample() {
  Built d;
  d.sections = {{"AcDb:Header", headerSection({1, 2, 3, 4, 5, 6, 7}), {}},
                {"AcDb:Handles", {9, 8, 7, 6}, {}},
                // "ABCDEFGH" then the last byte four times, compressed
                {"AcDb:AcDbObjects", Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'H', 'H', 'H', 'H'},
                 Bytes{0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x40, 0x00}}};
  d.make();
  return d;
}

// EDA_OK when the file reads, else the error.
int readCode(const Bytes& file, DwgSections* out = nullptr) {
  try {
    DwgSections s;
    readDwgSections(file.data(), file.size(), s);
    s.need(0, s.objectsSize);  // object pages are unpacked when first needed
    if (out) *out = std::move(s);
    return EDA_OK;
  } catch (const DwgError& e) {
    return e.code;
  }
}

Bytes unpack(const Bytes& src, size_t size) {
  Bytes out(size, 0xEE);
  dwg2007Decompress(src.data(), src.size(), out.data(), out.size());
  return out;
}

}  // namespace

TEST(EngineDwg2007, SectionsComeBackAsWritten) {
  Built d = sample();
  DwgSections s;
  ASSERT_EQ(readCode(d.file, &s), EDA_OK);
  EXPECT_EQ(s.ver, 21);
  EXPECT_EQ(s.header, (Bytes{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(s.handles, (Bytes{9, 8, 7, 6}));
  ASSERT_EQ(s.objectsSize, 12u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.objects), 12), "ABCDEFGHHHHH");
}

TEST(EngineDwg2007, LiteralRunsAndReferencesDecompress) {
  // a literal run of 40: the 32-byte block comes with its 8-byte groups last-first, the tail of 8 in order
  Bytes src{0x0F, 40 - 23};
  for (int i = 0; i < 40; ++i) src.push_back(static_cast<uint8_t>(i));
  Bytes want;
  for (int g = 3; g >= 0; --g)
    for (int i = 0; i < 8; ++i) want.push_back(static_cast<uint8_t>(8 * g + i));
  for (int i = 32; i < 40; ++i) want.push_back(static_cast<uint8_t>(i));
  EXPECT_EQ(unpack(src, 40), want);
  // tails of one to three bytes come backwards
  EXPECT_EQ(unpack({0x20, 0, 0, 0x03, 'x', 'y', 'z'}, 3), (Bytes{'z', 'y', 'x'}));
  // a reference of the two-byte-offset form repeating the run it starts in
  EXPECT_EQ(unpack({0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x23, 0x02, 0x00, 0x00}, 11),
            (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 7, 8, 7}));
}

TEST(EngineDwg2007, DamagedStreamsFailWithoutRunningOn) {
  const Bytes cases[] = {
      {},                                          // nothing
      {0x05, 1, 2},                                // literal run past the input
      {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x40, 0x48},  // reference before the start
      {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x22, 0x00, 0x00, 0x00},  // offset 0
      {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x2F, 0x01, 0x00, 0xFF, 0xF8},  // a run far past the page
      {0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},        // literal length that never ends
      {0x20, 0, 0, 0x00},                          // first literal run of nothing
  };
  for (const Bytes& c : cases) {
    Bytes out(16);
    try {
      dwg2007Decompress(c.data(), c.size(), out.data(), out.size());
      ADD_FAILURE() << "decompressed a damaged stream of " << c.size() << " bytes";
    } catch (const DwgError& e) {
      EXPECT_EQ(e.code, EDA_ERR_CORRUPT);
    }
  }
}

TEST(EngineDwg2007, HostileMapsAndPagesFailAsDamaged) {
  const Built good = sample();
  ASSERT_EQ(readCode(good.file), EDA_OK);
  struct Case {
    const char* what;
    std::function<void(Built&)> change;
  } cases[] = {
      {"page map size past the file", [](Built& d) { set64(&d.fields[8 * 11], uint64_t(1) << 40); }},
      {"page map packed past its page", [](Built& d) { set64(&d.fields[8 * 10], 100000); }},
      {"page map offset past the file", [](Built& d) { set64(&d.fields[8 * 7], uint64_t(1) << 50); }},
      {"page map repeated no time", [](Built& d) { set64(&d.fields[8 * 3], 0); }},
      {"page map repeated without end", [](Built& d) { set64(&d.fields[8 * 3], uint64_t(1) << 62); }},
      {"section map on no page", [](Built& d) { set64(&d.fields[8 * 24], 77); }},
      {"section map larger than its page", [](Built& d) { set64(&d.fields[8 * 22], 5000); }},
      {"header size field", [](Built& d) { set64(&d.fields[0], 0x71); }},
  };
  // the file header rebuilt with the changed fields and the same pages; unchanged, it reads
  auto rebuilt = [](const std::function<void(Built&)>& change) {
    Built d = sample();
    change(d);
    Bytes pages(d.file.begin() + 0x480, d.file.end());
    d.build({}, {}, {pages});
    return d.file;
  };
  EXPECT_EQ(readCode(rebuilt([](Built&) {})), EDA_OK);
  for (const Case& c : cases) EXPECT_EQ(readCode(rebuilt(c.change)), EDA_ERR_CORRUPT) << c.what;
  // section records: sizes, page counts and page ids made hostile
  struct Field {
    const char* what;
    size_t section;
    int field;
    uint64_t value;
  } fields[] = {
      {"section larger than the file allows", 2, 0, uint64_t(1) << 40},
      {"page count past the map", 2, 7, 1000000},
      {"name length past the map", 0, 4, 1 << 20},
      {"page on no page id", 1, 10, 99},
      {"page size past the section's room", 2, 11, uint64_t(1) << 40},
      {"page offset past the section's room", 2, 8, uint64_t(1) << 40},
      {"packed size past its page", 2, 12, 100000},
  };
  Built same = sample();
  same.sections[0].changed[1] = 0x7400;  // a field as it was: the drawing still reads
  same.make();
  EXPECT_EQ(readCode(same.file), EDA_OK);
  for (const Field& f : fields) {
    SCOPED_TRACE(f.what);
    Built d = sample();
    d.sections[f.section].changed[f.field] = f.value;
    d.make();
    EXPECT_EQ(readCode(d.file), EDA_ERR_CORRUPT);
  }
  // an objects page whose stream would run past its page
  Built d = sample();
  d.sections[2].packed = {0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0xF0, 0x00};
  d.make();
  EXPECT_EQ(readCode(d.file), EDA_ERR_CORRUPT);
  // cut anywhere: damaged, never more
  for (size_t cut : {size_t(0x20), size_t(0x100), size_t(0x47F), size_t(0x480 + 100), good.file.size() - 1}) {
    Bytes v(good.file.begin(), good.file.begin() + static_cast<long>(cut));
    EXPECT_EQ(readCode(v), EDA_ERR_CORRUPT) << cut;
  }
}

// The table-driven CRC (sixteen and eight bytes a step, then bytes) against the sum a bit at a time.
TEST(DwgBits, Crc16IsTheBitwiseSum) {
  std::vector<uint8_t> data(200);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + (i >> 3) * 11);
  auto bitwise = [](uint16_t c, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      c ^= p[i];
      for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
    }
    return c;
  };
  for (uint16_t seed : {uint16_t(0), uint16_t(0xC0C1), uint16_t(0xFFFF)})
    for (size_t from : {size_t(0), size_t(3)})
      for (size_t n = 0; n + from <= data.size(); n += n < 40 ? 1 : 23)
        EXPECT_EQ(eng::dwgCrc16(seed, data.data() + from, n), bitwise(seed, data.data() + from, n)) << n;
}
