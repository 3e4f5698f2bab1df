// The entities of a large section are read by workers ahead of the loader: the drawing must be the one
// the loader makes alone, byte for byte, whatever the chunks and however the work falls to the threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "drawing.h"
#include "engine/vrx2.h"
#include "groups.h"
#include "reader.h"

namespace fs = std::filesystem;

namespace {

// Everything a load leaves: its answer, where it gave up, and the whole drawing.
std::string Digest(const std::string& file, const eng::DxfReadOptions& opt) {
  eng::Drawing d;
  size_t where = 0;
  const int rc = eng::loadDxf(d, file.data(), file.size(), &where, false, opt);
  std::ostringstream o;
  // Fixed-size structures go in as raw bytes, so a difference in a field that is not printed by
  // name still changes the digest.
  auto bytes = [&](const void* p, size_t n) { o.write(static_cast<const char*>(p), static_cast<std::streamsize>(n)); };
  o << rc << ' ' << where << '\n';
  bytes(d.header, EDA_HEADER_SIZE);
  for (const eng::Block& b : d.blocks) {
    o << b.name << '|' << int(b.flags) << int(b.skip) << '|' << b.handle << '|' << b.base.x << ',' << b.base.y << ','
      << b.base.z << '|' << b.xref << '|' << b.description << '|' << b.ents.size() << '\n';
    uint8_t hdr[EDA_ENTITY_HEADER_SIZE], rec[EDA_ENTITY_RECORD_SIZE];
    for (const eng::EntRef& e : b.ents)
      for (size_t k = 0, n = d.partsOf(e); k < n; ++k) {
        // One entity reference can stand for several parts, each copied out in turn. The buffer is
        // cleared for each of them, so bytes a part might leave unwritten are zero and not remains
        // of the part before, which would make equal drawings look different.
        std::memset(rec, 0, sizeof rec);
        const size_t len = d.part(e, k, hdr, rec);
        o << len << ':';
        bytes(hdr, sizeof hdr);
        bytes(rec, len);
      }
  }
  for (const eng::Layer& l : d.layers)
    o << l.name << '|' << int(l.flags) << '|' << l.color << '|' << int(l.plot) << '|' << l.lineweight << '|'
      << l.truecolor << '|' << l.handle << '|' << l.linetype << '|' << l.ltname << '\n';
  for (const eng::Style& s : d.styles)
    o << s.name << '|' << s.height << '|' << s.width << '|' << s.oblique << '|' << s.font << '|' << s.handle << '\n';
  for (const eng::Linetype& t : d.linetypes) o << t.name << '|' << t.description << '|' << t.handle << '\n';
  // The doubles are compared by their bits; printed with the stream's default six digits, a
  // difference in the last places would vanish.
  bytes(d.blobData.data(), d.blobData.size() * sizeof(double));
  for (const eng::BlobSpan& s : d.blobs) o << s.off << ',' << s.count << ';';
  for (const std::string& w : d.warnings) o << w << '\n';
  o << d.nextHandle << ' ' << d.modelSpace << ' ' << d.paperSpace << ' ' << d.full << '\n';
  return o.str();
}

std::string ReadFile(const fs::path& p) {
  // Binary mode keeps line ends and zero bytes as they are in the file.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Groups of a drawing that has most of what the loader treats apart from one entity to the next:
// inserts with attributes, polylines in a mirrored plane, columns of multi-line text, linetypes,
// values beyond their fields, paper space, a block that is not there, comments.
std::vector<std::pair<int, std::string>> MixedGroups(int rounds) {
  std::vector<std::pair<int, std::string>> g;
  auto add = [&](int code, const std::string& v) { g.emplace_back(code, v); };
  auto num = [](double v) {
    char b[32];
    // Seventeen significant digits are enough to get the same double back when the text is read.
    std::snprintf(b, sizeof b, "%.17g", v);
    return std::string(b);
  };
  add(0, "SECTION"), add(2, "HEADER"), add(9, "$ACADVER"), add(1, "AC1015"), add(9, "$HANDSEED"), add(5, "FFFFF");
  add(0, "ENDSEC");
  add(0, "SECTION"), add(2, "TABLES"), add(0, "TABLE"), add(2, "LTYPE"), add(0, "LTYPE"), add(2, "DASHED");
  add(5, "14"), add(3, "Dashed"), add(0, "ENDTAB"), add(0, "TABLE"), add(2, "LAYER"), add(0, "LAYER"), add(2, "Walls");
  add(5, "15"), add(62, "3"), add(6, "DASHED"), add(0, "ENDTAB"), add(0, "ENDSEC");
  add(0, "SECTION"), add(2, "BLOCKS"), add(0, "BLOCK"), add(2, "DOOR"), add(70, "2"), add(10, "0"), add(20, "0");
  add(30, "0"), add(0, "LINE"), add(8, "0"), add(10, "0"), add(20, "0"), add(11, "1"), add(21, "2"), add(0, "ATTDEF");
  add(10, "0"), add(20, "0"), add(40, "1"), add(1, "tag"), add(2, "TAG"), add(70, "0"), add(0, "ENDBLK");
  add(0, "ENDSEC");
  add(0, "SECTION"), add(2, "ENTITIES");
  int h = 0x100;
  auto hex = [&] {
    char b[16];
    // Handles count up by one from hexadecimal 100, so each call gives a new one, and they stay
    // far below the $HANDSEED of FFFFF set above.
    std::snprintf(b, sizeof b, "%X", h++);
    return std::string(b);
  };
  // The remainders of i switch features on at different intervals, so neighbouring rounds differ.
  // Round 0 brings the rare ones together: a layer of its own, escaped characters, the missing
  // block, the colour 70000, paper space and the extra entities of each tenth round. Round 1 has
  // none of these, but has an insert with an attribute.
  for (int i = 0; i < rounds; ++i) {
    const double x = i * 1.25, y = (i % 37) * 0.5;
    // Round 5 uses L5 and round 7 uses Walls. L0 to L10 are not in the LAYER table above, so the
    // loader first meets these names among the entities.
    const std::string layer = i % 5 ? "Walls" : "L" + std::to_string(i % 11);
    add(0, "LINE"), add(5, hex()), add(8, layer), add(10, num(x)), add(20, num(y)), add(11, num(x + 1)), add(21, "0.1");
    add(0, "ARC"), add(5, hex()), add(8, layer), add(10, num(x)), add(20, num(y)), add(40, "0.75"), add(50, "10");
    add(51, num(200 + i % 90)), add(210, "0"), add(220, "0"), add(230, i % 3 ? "1" : "-1");
    add(0, "TEXT"), add(5, hex()), add(8, layer), add(10, num(x)), add(20, num(y)), add(40, "0.2");
    add(1, "Label " + std::to_string(i) + (i % 4 ? "" : " \\U+00E9t\\U+00E9")), add(7, i % 2 ? "STANDARD" : "Notes");
    add(72, "1"), add(11, num(x + 0.5)), add(21, num(y));
    add(0, "INSERT"), add(5, hex()), add(8, layer), add(2, i % 9 ? "DOOR" : "MISSING"), add(10, num(x)), add(20, num(y));
    add(41, "2"), add(50, "90"), add(66, i % 2 ? "1" : "0");
    if (i % 2) {
      add(0, "ATTRIB"), add(5, hex()), add(10, num(x)), add(20, num(y)), add(40, "1"), add(1, "a" + std::to_string(i));
      add(2, "TAG"), add(0, "SEQEND"), add(5, hex());
    }
    add(0, "POLYLINE"), add(5, hex()), add(8, layer), add(66, "1"), add(70, i % 3 ? "1" : "0"), add(230, i % 4 ? "1" : "-1");
    for (int v = 0; v < 3 + i % 3; ++v) {
      add(0, "VERTEX"), add(5, hex()), add(8, layer), add(10, num(x + v)), add(20, num(y + (v & 1)));
      if (v == 1) add(42, "0.5");
    }
    add(0, "SEQEND"), add(5, hex()), add(8, layer);
    add(0, "LWPOLYLINE"), add(5, hex()), add(8, layer), add(90, "3"), add(70, "1"), add(10, num(x)), add(20, num(y));
    add(42, "0.25"), add(10, num(x + 2)), add(20, num(y)), add(40, "0.1"), add(41, "0.2"), add(10, num(x)), add(20, "9");
    add(0, "CIRCLE"), add(5, hex()), add(8, layer);
    if (i % 7 == 0) add(6, "DASHED");
    add(10, num(x)), add(20, "1");
    add(40, "0.5"), add(62, i % 13 ? "5" : "70000"), add(67, i % 17 ? "0" : "1");
    if (i % 10 == 0) {
      add(999, "a comment");
      add(0, "MTEXT"), add(5, hex()), add(8, layer), add(10, num(x)), add(20, num(y)), add(40, "0.3"), add(3, "long ");
      add(1, "{\\fArial;text} of " + std::to_string(i)), add(101, "Embedded Object"), add(70, "1");
      // The call to hex() uses up a handle that no entity gets, so the column list points to a
      // text that is not in the drawing.
      add(1001, "ACAD"), add(1000, "ACAD_MTEXT_COLUMNS_BEGIN"), add(1005, hex()), add(1000, "ACAD_MTEXT_COLUMNS_END");
      add(0, "SPLINE"), add(5, hex()), add(8, layer), add(70, "8"), add(71, "3"), add(72, "8"), add(73, "4");
      for (int k = 0; k < 8; ++k) add(40, std::to_string(k < 4 ? 0 : 1));
      for (int k = 0; k < 4; ++k) add(10, num(x + k)), add(20, num(y + k % 2)), add(30, "0");
      add(0, "SOLID"), add(5, hex()), add(10, num(x)), add(20, "0"), add(11, "1"), add(21, "0"), add(12, "0"), add(22, "1");
      add(0, "ELLIPSE"), add(5, hex()), add(10, num(x)), add(20, "2"), add(11, "3"), add(21, "0"), add(40, "0.5");
      add(0, "DIMENSION"), add(5, hex()), add(2, "*D" + std::to_string(i)), add(10, num(x)), add(20, "1"), add(70, "1");
      add(1, "<>"), add(0, "POINT"), add(10, num(x)), add(20, num(y)), add(50, "45"), add(8, "second layer");
    }
  }
  add(0, "ENDSEC"), add(0, "EOF");
  return g;
}

std::string Ascii(const std::vector<std::pair<int, std::string>>& groups, bool crlf) {
  std::string s;
  const char* nl = crlf ? "\r\n" : "\n";
  for (const auto& [code, value] : groups) {
    char c[16];
    std::snprintf(c, sizeof c, "%3d", code);
    s += c, s += nl, s += value, s += nl;
  }
  return s;
}

std::string Binary(const std::vector<std::pair<int, std::string>>& groups) {
  // The length is given because the literal's last byte is a zero: 18 characters, CR, LF, 1A and 0
  // make 22. Built from the bare pointer, the string would end before that zero.
  std::string s("AutoCAD Binary DXF\r\n\x1a\0", 22);
  for (const auto& [code, value] : groups) {
    const int16_t c = static_cast<int16_t>(code);
    // The bytes are copied in the machine's own order, which matches the format on a little-endian
    // machine.
    s.append(reinterpret_cast<const char*>(&c), 2);
    auto put = [&](auto v) { s.append(reinterpret_cast<const char*>(&v), sizeof v); };
    switch (eng::groupValueType(code)) {
      case eng::ValueType::Double: put(std::stod(value)); break;
      // The cast narrows the value: colour 70000 goes into the file as 4464. The value beyond its
      // field is therefore met in the text files and not in the binary one.
      case eng::ValueType::Int16: put(static_cast<int16_t>(std::stol(value))); break;
      case eng::ValueType::Int32: put(static_cast<int32_t>(std::stol(value))); break;
      case eng::ValueType::Int64: put(static_cast<int64_t>(std::stoll(value))); break;
      case eng::ValueType::Bool: put(static_cast<uint8_t>(std::stoi(value))); break;
      default: s += value, s += '\0'; break;
    }
  }
  return s;
}

eng::DxfReadOptions Alone() {
  eng::DxfReadOptions o;
  // Without workers the loader reads each entity itself, and this result is the yardstick in both
  // tests.
  o.workers = 0;
  return o;
}

// `wait`: every chunk as a worker read it (otherwise the loader reads those no worker has finished).
eng::DxfReadOptions Ahead(int workers, size_t chunk, bool wait = false) {
  eng::DxfReadOptions o;
  o.workers = workers;
  o.chunk = chunk;
  // With no minimum size even a small file goes to the workers; otherwise it could be read by the
  // loader alone and the comparison would prove nothing.
  o.minBytes = 0;
  o.wait = wait;
  return o;
}

TEST(EngineParallelRead, MixedDrawingIsTheSameInEveryChunking) {
  const auto groups = MixedGroups(400);
  // whole, cut short inside an entity, and cut inside the section
  std::vector<std::pair<std::string, std::string>> files;
  for (bool crlf : {false, true}) {
    const std::string a = Ascii(groups, crlf);
    files.emplace_back(crlf ? "ascii crlf" : "ascii", a);
    files.emplace_back("ascii cut", a.substr(0, a.size() * 2 / 3 + 5));
  }
  const std::string b = Binary(groups);
  files.emplace_back("binary", b);
  files.emplace_back("binary cut", b.substr(0, b.size() / 2 + 3));
  for (const auto& [name, file] : files) {
    const std::string alone = Digest(file, Alone());
    // Two loads that both gave up at the start would have equal digests too, so the yardstick must
    // first be large enough to hold a real drawing.
    ASSERT_GT(alone.size(), 100000u) << name;
    // Each size puts the chunk borders at other places in the groups. Four sizes, two worker
    // counts and two modes make 16 loads, less the two that would wait on 64-byte chunks: 14 for
    // each of the six files.
    for (size_t chunk : {64, 700, 5000, 40000})
      for (int workers : {1, 3})
        for (bool wait : {false, true})
          if (!wait || chunk > 64) {  // a hand-over per 64 bytes is slow
            EXPECT_EQ(Digest(file, Ahead(workers, chunk, wait)), alone) << name << " chunk " << chunk << " wait " << wait;
          }
  }
}

TEST(EngineParallelRead, EveryFixtureAndKeptFuzzInputIsTheSame) {
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(std::string(CB_TEST_DATA) + "/dxf")) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md" || entry.path().extension() == ".dwg") continue;
    const std::string file = ReadFile(entry.path());
    const std::string alone = Digest(file, Alone());
    // The small chunks are waited for and the large ones are not, so two loads per file cover both
    // ways of taking over the workers' results.
    for (size_t chunk : {48, 1000}) EXPECT_EQ(Digest(file, Ahead(2, chunk, chunk == 48)), alone) << entry.path();
    ++files;
  }
  // If the folder were empty or only partly there, the loop would compare little or nothing and
  // still pass; the count prevents that.
  EXPECT_GT(files, 1000);
}

}  // namespace
