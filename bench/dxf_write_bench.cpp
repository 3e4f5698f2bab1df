// Writing speed of the engine: builds a drawing of N entities the way the export builds one (lines as
// 2-vertex polylines with a width, circles, text, solids, each on a named layer) and saves it as DXF
// or DWG.
//   dxf_write_bench [--count N] [--repeat R] [--release r12|r2000|dwg-r13|dwg-r14|dwg-r2000]... OUT_PREFIX
// Writes OUT_PREFIX_r12.dxf, OUT_PREFIX_r2000.dxf, OUT_PREFIX_dwg-r14.dwg ... and prints one line per
// release (by default R12 and R2000 DXF and Release 14 DWG, the export's default).
//   dxf_write_bench --census FILE
// Prints the entities of an ASCII DXF file's ENTITIES section by name: "CIRCLE=5,POLYLINE=2,VERTEX=9,...".
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_rows.h"
#include "dwg_records.h"
#include "engine/vrx2.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// One output to measure. The name labels the messages and, in lower case, becomes part of the file
// name; the index is passed both when the drawing is created and when it is saved; dwg picks the
// format and the extension.
struct Release {
  const char* name;
  int16_t index;
  bool dwg = false;
};

// Owns one engine drawing for one timed pass: the constructor creates it with its layer, add
// appends entities, save writes the file and the destructor closes it. Check ok() before calling
// add or save. Copying is disabled because two copies would close the same drawing.
class Builder {
 public:
  explicit Builder(int16_t release) : d_(edaNewFile(0, 0, 0, release)) {
    // Leaves both handles at 0, so ok() is false and the destructor has nothing to close.
    if (!d_) return;
    dwg::ObjectHandle block{};
    edaFindBlockheaderByName(d_, "*MODEL_SPACE", block.Bytes);
    list_ = edaEntityList(d_, block.Bytes);
    // Zeroed so that no stray bytes reach the engine, and aligned because the bytes are accessed
    // through a LayerRecord pointer.
    alignas(8) uint8_t buffer[dwg::LayerRecordSize] = {};
    auto* layer = reinterpret_cast<dwg::LayerRecord*>(buffer);
    edaSetDefaultLayer(d_, layer);
    layer->Color = 7;
    std::strcpy(layer->Name, kLayer);
    edaGenerateObjhandle(d_, layer->Handle.Bytes);
    edaAddLayer(d_, layer);
  }
  ~Builder() {
    if (d_) edaCloseFile(d_);
  }
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  bool ok() const { return d_ != 0 && list_ != 0; }
  // Counts what write has added, including vertices and sequence ends, so it runs ahead of the
  // number of entities.
  long records() const { return records_; }
  bool save(const char* path, int16_t release, bool dwg) {
    return edaSaveFile(d_, path, dwg ? 0 : 1, release, 0, 6, 1, 49) != 0;
  }

  // Entity i of the mix: a quarter each of lines, circles, texts and solids on a 1000-wide grid.
  void add(long i) {
    // For i = 2503 the column is 503 and the row 2, so x = 25.15 and y = 0.1.
    const double x = static_cast<double>(i % 1000) * 0.05, y = static_cast<double>(i / 1000) * 0.05;
    const double w = 0.0118;
    switch (i % 4) {
      case 0:
        // A line takes four records: the polyline, two vertices and the sequence end, which must
        // follow in this order. With one record for each of the other three kinds, four values of
        // i make seven records, and the default 200,000 entities make 350,000.
        write<dwg::PolylineRecord>(dwg::EntPolyline, true, [&](dwg::PolylineRecord& r) {
          r.StartWidth = w;
          r.EndWidth = w;
          r.Field18 = 8;
          r.Flags = 0;
        });
        for (int k = 0; k < 2; ++k)
          write<dwg::VertexRecord>(dwg::EntVertex, true, [&](dwg::VertexRecord& r) {
            // k = 0 is the start of the line and k = 1 its end, 0.04 to the right and 0.02 up.
            r.X = x + 0.04 * k;
            r.Y = y + 0.02 * k;
            r.Z = 0;
            r.StartWidth = w;
            r.EndWidth = w;
            r.Bulge = 0;
          });
        // The sequence end gets no layer lookup and keeps the engine's defaults. VertexRecord
        // merely satisfies the template here, since the fill is empty.
        write<dwg::VertexRecord>(dwg::EntSequenceEnd, false, [](dwg::VertexRecord&) {});
        break;
      case 1:
        write<dwg::CircleRecord>(dwg::EntCircle, true, [&](dwg::CircleRecord& r) {
          r.Center.X = x;
          r.Center.Y = y;
          r.Radius = 0.015;
        });
        break;
      case 2:
        write<dwg::TextRecord>(dwg::EntText, true, [&](dwg::TextRecord& r) {
          r.Insertion.X = x;
          r.Insertion.Y = y;
          r.Height = 0.01;
          r.Rotation = 0;
          r.WidthFactor = 1;
          r.Byte39 = 0;
          std::snprintf(r.Text, sizeof r.Text, "Label %ld", i);
        });
        break;
      default:
        write<dwg::QuadRecord>(dwg::EntSolid, true, [&](dwg::QuadRecord& r) {
          r.Corner1 = {x, y, 0};
          r.Corner2 = {x + 0.03, y, 0};
          r.Corner3 = {x, y + 0.03, 0};
          // Repeating the third corner makes the solid a triangle.
          r.Corner4 = r.Corner3;
        });
        break;
    }
  }

 private:
  static constexpr const char* kLayer = "Sheet";

  // As the export does it: zeroed buffers, the engine's defaults, the fields, the layer looked up by name.
  template <class Record, class Fill>
  void write(int16_t type, bool onLayer, Fill fill) {
    alignas(8) uint8_t header[dwg::EntityHeaderSize] = {};
    alignas(8) uint8_t record[dwg::EntityRecordSize] = {};
    auto* h = reinterpret_cast<dwg::EntityHeader*>(header);
    // The type has to be set before the defaults are requested, and fill has to come after them,
    // or the defaults would overwrite the entity's own values.
    h->EntType = type;
    edaSetEntityDefaults(d_, header, record);
    // Record is just a view of the common buffer. Nothing checks that it matches the type, so each
    // caller must pair the two correctly.
    fill(*reinterpret_cast<Record*>(record));
    // The lookup is repeated for each record rather than cached, so its cost is part of the build
    // time.
    if (onLayer) edaFindLayerByName(d_, kLayer, h->Layer.Bytes);
    edaGenerateObjhandle(d_, h->Handle.Bytes);
    edaAddEntityToList(d_, list_, header, record);
    ++records_;
  }

  uint32_t d_ = 0;
  uint32_t list_ = 0;
  long records_ = 0;
};

// Returns a view into the caller's text without copying. Group codes are often padded, and files
// may have CRLF line ends: "  0\r" becomes "0" and can be compared directly.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// Reads the whole file and takes its lines in pairs, a group code and then its value. Returns 1
// when the file cannot be opened. The views point into text, so text must outlive them.
int Census(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  // The map is ordered by name, so two files with the same entities print the same line whatever
  // their order in the file.
  std::map<std::string, long, std::less<>> counts;
  std::string_view rest = text, code, value;
  auto next = [&rest](std::string_view& line) {
    if (rest.empty()) return false;
    // A last line without a newline is still served: substr takes the rest of the text, which is
    // then emptied so that the next call returns false. A blank line counts as a line, which keeps
    // codes and values in step.
    size_t eol = rest.find('\n');
    line = Trim(rest.substr(0, eol));
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    return true;
  };
  bool inEntities = false, sectionName = false, light = false;
  while (next(code) && next(value)) {
    if (code == "0") {
      // A section opens with 0/SECTION and is named by the 2 that follows. The flag lasts until
      // that 2 or the next 0, so a 2 inside an entity, such as a block name, cannot switch the
      // counting on or off.
      sectionName = value == "SECTION";
      light = inEntities && value == "LWPOLYLINE";
      // Tested before counting, so ENDSEC itself does not appear among the entities.
      if (value == "ENDSEC") inEntities = false;
      else if (inEntities) ++counts[std::string(value)];
    } else if (code == "90" && light) {  // a light polyline's vertices count as LWVERTEX
      // Code 90 holds the vertex count: a light polyline with 90/4 adds 4 to LWVERTEX, besides the
      // 1 already added to LWPOLYLINE.
      counts["LWVERTEX"] += std::atol(std::string(value).c_str());
    } else if (code == "2" && sectionName) {
      inEntities = value == "ENTITIES";
      sectionName = false;
    }
  }
  const char* sep = "";
  for (const auto& [name, n] : counts) {
    std::printf("%s%s=%ld", sep, name.c_str(), n);
    sep = ",";
  }
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long count = 200000;
  int repeat = 3;
  const char* prefix = nullptr;
  std::vector<Release> releases;
  // Handled before the other arguments and before the engine starts, since a census just reads
  // text.
  if (argc == 3 && !std::strcmp(argv[1], "--census")) return Census(argv[2]);
  bool bad = false;
  for (int i = 1; i < argc && !bad; ++i) {
    if (!std::strcmp(argv[i], "--count") && i + 1 < argc) {
      count = std::atol(argv[++i]);
    } else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) {
      // At least one pass has to run, or the best time would remain at its 1e30 starting value.
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--release") && i + 1 < argc) {
      std::string r = argv[++i];
      if (r == "r12") releases.push_back({"R12", EDA_R12});
      else if (r == "r2000") releases.push_back({"R2000", EDA_R2000});
      else if (r == "dwg-r13") releases.push_back({"DWG-R13", EDA_R13, true});
      else if (r == "dwg-r14") releases.push_back({"DWG-R14", EDA_R14, true});
      else if (r == "dwg-r2000") releases.push_back({"DWG-R2000", EDA_R2000, true});
      else bad = true;
    } else if (argv[i][0] != '-' && !prefix) {
      prefix = argv[i];
    } else {
      bad = true;
    }
  }
  if (bad || !prefix || count <= 0) {
    std::fprintf(stderr,
                 "usage: dxf_write_bench [--count N] [--repeat R] [--release r12|r2000|dwg-r13|dwg-r14|dwg-r2000]... "
                 "OUT_PREFIX\n"
                 "       dxf_write_bench --census FILE\n");
    return 2;
  }
  if (releases.empty()) releases = {{"R12", EDA_R12}, {"R2000", EDA_R2000}, {"DWG-R14", EDA_R14, true}};

  std::string exe = argv[0];
  std::string dir = exe.substr(0, exe.find_last_of('/') + 1);
  int16_t out;
  if (edaInitAd2((dir + "VRXINIT.DAT").c_str(), 0, &out) != 1) {
    std::fprintf(stderr, "engine did not start: %s\n", edaErrorStr(edaError()));
    return 1;
  }
  int rc = 0;
  for (const Release& rel : releases) {
    std::string name = rel.name;
    // The cast to unsigned char is needed because tolower is undefined for negative values. Prefix
    // "out" and "DWG-R14" give "out_dwg-r14.dwg".
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string path = std::string(prefix) + "_" + name + (rel.dwg ? ".dwg" : ".dxf");
    double best = 1e30, bestBuild = 0, bestSave = 0;
    long records = 0;
    for (int k = 0; k < repeat; ++k) {
      auto t0 = Clock::now();
      // A new drawing for each pass, so entities do not pile up between passes. It is closed at
      // the end of the loop body, after t2, so closing is not timed.
      Builder b(rel.index);
      if (!b.ok()) {
        std::fprintf(stderr, "cannot make a %s drawing: %s\n", rel.name, edaErrorStr(edaError()));
        return 1;
      }
      for (long i = 0; i < count; ++i) b.add(i);
      auto t1 = Clock::now();
      if (!b.save(path.c_str(), rel.index, rel.dwg)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), edaErrorStr(edaError()));
        // Leaves the pass loop, and the test of rc after it leaves the release loop, so the engine
        // is still shut down and the exit code is 1.
        rc = 1;
        break;
      }
      auto t2 = Clock::now();
      records = b.records();
      // Build and save times come from the fastest pass as a whole, not from the minimum of each,
      // so the two add up to best.
      if (Seconds(t0, t2) < best) {
        best = Seconds(t0, t2);
        bestBuild = Seconds(t0, t1);
        bestSave = Seconds(t1, t2);
      }
    }
    if (rc) break;
    struct stat st;
    // Each pass overwrites the same path, so this is the size left by the last one.
    if (stat(path.c_str(), &st) != 0) {
      std::fprintf(stderr, "cannot read %s back\n", path.c_str());
      return 1;
    }
    const double mb = static_cast<double>(st.st_size) / 1e6;
    std::printf("engine %s: %ld entities (%ld records), %.1f MB, best of %d: %.3f s (build %.3f, save %.3f), "
                "%.0f MB/s, %.0f entities/s\n",
                rel.name, count, records, mb, repeat, best, bestBuild, bestSave, mb / best,
                static_cast<double>(count) / best);
    char step[32], work[128];
    std::snprintf(step, sizeof step, "write %s", rel.name);
    std::snprintf(work, sizeof work, "%ld entities, %s, %.1f MB", count, rel.name, mb);
    BenchRow(step, "engine records+edaSaveFile", work, best, mb, count);
  }
  edaCloseAd2();
  return rc;
}
