// Loads a DXF file through the engine and walks every entity of model space and of every block.
//   dxf_bench [--make N] [--repeat R] [--step NAME] [--scan] FILE
// --scan times a bare memchr pass over the mapped file instead, counting its lines: the ceiling of
// any line-by-line reader.
// With --make, first writes FILE: an R2000 drawing of N entities made through the engine, as DWG when
// FILE ends in ".dwg";
// --step names the row of the summary table ("import" by default).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_rows.h"
#include "engine/vrx2.h"

namespace {

// Records are plain byte buffers addressed by offset, so the value is copied with memcpy, which
// needs no alignment. The type of v decides how many bytes are written: 0.4 fills eight, while a
// 16-bit field needs an explicit put<int16_t>.
template <class T>
void put(uint8_t* b, size_t off, T v) {
  std::memcpy(b + off, &v, sizeof v);
}

// A point is three doubles in a row, 24 bytes from off, with z fixed at 0.
void putPt(uint8_t* b, size_t off, double x, double y) {
  put(b, off, x);
  put(b, off + 8, y);
  put(b, off + 16, 0.0);
}

// Builds the drawing in memory, saves it and closes it. Returns false when the drawing cannot be
// created or saved. The layer is added before it is looked up, because the lookup supplies the
// handle that each entity is stamped with.
bool make(const char* path, long n) {
  uint32_t d = edaNewFile(0, 0, 0, EDA_R2000);
  if (!d) return false;
  uint8_t ms[8], layer[8];
  edaFindBlockheaderByName(d, "*MODEL_SPACE", ms);
  uint32_t list = edaEntityList(d, ms);
  uint8_t lrec[EDA_LAYER_SIZE];
  edaSetDefaultLayer(d, lrec);
  std::strcpy(reinterpret_cast<char*>(lrec + EDA_LAYER_NAME), "Bench");
  edaAddLayer(d, lrec);
  edaFindLayerByName(d, "Bench", layer);
  uint8_t h[EDA_ENTITY_HEADER_SIZE], r[EDA_ENTITY_RECORD_SIZE];
  // The order matters. The type is in the header before the engine fills in defaults, and fill
  // runs after them so that its values win. The layer and a new handle are stamped last, just
  // before the record is added. h and r are reused from one entity to the next, so nothing may
  // rely on their earlier contents.
  auto add = [&](int16_t type, auto fill) {
    put<int16_t>(h, EDA_ENT_TYPE, type);
    edaSetEntityDefaults(d, h, r);
    fill();
    std::memcpy(h + EDA_ENT_LAYER, layer, 8);
    edaGenerateObjhandle(d, h + EDA_ENT_HANDLE);
    edaAddEntityToList(d, list, h, r);
  };
  for (long i = 0; i < n; ++i) {
    // Places entities on a grid 1000 columns wide with a step of 1.5: i = 2503 falls in column 503
    // of row 2, so x = 754.5 and y = 3.
    double x = static_cast<double>(i % 1000) * 1.5, y = static_cast<double>(i / 1000) * 1.5;
    switch (i % 8) {
      case 0: add(EDA_TYPE_LINE, [&] { putPt(r, EDA_LINE_START, x, y); putPt(r, EDA_LINE_END, x + 1, y + 0.5); }); break;
      case 1: add(EDA_TYPE_CIRCLE, [&] { putPt(r, EDA_CIRCLE_CENTER, x, y); put(r, EDA_CIRCLE_RADIUS, 0.4); }); break;
      case 2:
        add(EDA_TYPE_ARC, [&] {
          putPt(r, EDA_ARC_CENTER, x, y);
          put(r, EDA_ARC_RADIUS, 0.6);
          put(r, EDA_ARC_START, 0.25);
          put(r, EDA_ARC_END, 2.5);
        });
        break;
      case 3:
        add(EDA_TYPE_TEXT, [&] {
          putPt(r, EDA_TEXT_POS, x, y);
          put(r, EDA_TEXT_HEIGHT, 0.25);
          std::snprintf(reinterpret_cast<char*>(r + EDA_TEXT_STRING), 32, "Label %ld", i);
        });
        break;
      case 4:
        add(EDA_TYPE_SOLID, [&] {
          putPt(r, EDA_QUAD_P1, x, y);
          putPt(r, EDA_QUAD_P2, x + 1, y);
          putPt(r, EDA_QUAD_P3, x, y + 1);
          // The fourth corner repeats the third, which makes the solid a triangle.
          putPt(r, EDA_QUAD_P4, x, y + 1);
        });
        break;
      case 5:
        add(EDA_TYPE_ELLIPSE, [&] {
          putPt(r, EDA_ELLIPSE_CENTER, x, y);
          putPt(r, EDA_ELLIPSE_MAJOR, 0.7, 0.1);
          put(r, EDA_ELLIPSE_RATIO, 0.5);
        });
        break;
      case 6:
        // This case adds six records for one i: the polyline, its four vertices and the closing
        // SEQEND, in that order. Eight values of i therefore make 13 records, which is why walk
        // keeps two counts.
        add(EDA_TYPE_POLYLINE, [&] { put<int16_t>(r, EDA_PLINE_FLAGS, 1); });
        for (int k = 0; k < 4; ++k)
          add(EDA_TYPE_VERTEX, [&] {
            // The low bit of k moves x and the high bit moves y, so the offsets run (0,0), (1,0),
            // (0,1), (1,1).
            putPt(r, EDA_VERTEX_POS, x + (k & 1), y + (k >> 1));
            put(r, EDA_VERTEX_BULGE, k == 0 ? 0.5 : 0.0);
          });
        add(EDA_TYPE_SEQEND, [] {});
        break;
      default: add(EDA_TYPE_POINT, [&] { putPt(r, EDA_POINT_POS, x, y); }); break;
    }
  }
  const size_t len = std::strlen(path);
  // The length test keeps path + len - 4 inside the string. Case is ignored, so "A.DWG" is saved
  // as DWG, while a path that is just ".dwg" is too short and is saved as DXF.
  const bool dwg = len > 4 && !strcasecmp(path + len - 4, ".dwg");
  int16_t ok = edaSaveFile(d, path, dwg ? 0 : 1, EDA_R2000, 0, 6, 1, 49);
  // The drawing is closed whether or not the save worked; the result is already held in ok.
  edaCloseFile(d);
  return ok != 0;
}

// Returns the number of records served; `entities` counts those that are not vertices or ends.
long walk(uint32_t d, long& entities) {
  uint8_t bh[EDA_BLOCKHEADER_SIZE], h[EDA_ENTITY_HEADER_SIZE], r[EDA_ENTITY_RECORD_SIZE];
  long n = 0;
  entities = 0;
  int32_t blocks = edaNumBlockheaders(d);
  edaStartBlockheaderGet(d);
  for (int32_t i = 0; i < blocks; ++i) {
    // A failed read ends the walk, and the counts gathered so far are returned.
    if (!edaGetBlockheader(d, bh)) break;
    uint32_t list;
    std::memcpy(&list, bh + EDA_BLK_LIST, 4);
    // A block without a list, or whose list cannot be started, is skipped and the walk goes on to
    // the next one.
    if (!list || !edaStartEntityGet(list)) continue;
    while (edaGetEntity(list, h, r) == 1) {
      // Counted before the type is looked at, so an ENDBLK record is part of n but not of
      // entities.
      ++n;
      int16_t t;
      std::memcpy(&t, h, 2);
      if (t == EDA_TYPE_ENDBLK) break;
      // A polyline with four vertices and its SEQEND adds six to n but one to entities.
      if (t != EDA_TYPE_VERTEX && t != EDA_TYPE_SEQEND) ++entities;
    }
  }
  return n;
}

// Lines of the mapped file by memchr, best of `repeat`.
int scanLines(const char* path, int repeat, const char* step) {
  int fd = open(path, O_RDONLY);
  struct stat st;
  // An empty file is refused here because mmap does not accept a length of zero.
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (map == MAP_FAILED) return 1;
  const char* p = static_cast<const char*>(map);
  double best = 1e30;
  long lines = 0;
  // The first pass may also pay for bringing the file's pages into memory; keeping the best time
  // lets a later pass over mapped pages decide.
  for (int i = 0; i < std::max(repeat, 1); ++i) {
    auto t0 = std::chrono::steady_clock::now();
    lines = 0;
    // q steps one past each newline found, and the length shrinks with it. When the file ends in a
    // newline the length reaches 0 and memchr returns null. Text after the last newline is not
    // counted: "a\nb" gives one line.
    for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\n', size - (q - p)))); ++q) ++lines;
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  munmap(map, size);
  const double mb = static_cast<double>(size) / 1e6;
  std::printf("memchr: %.1f MB, %ld lines, best of %d: %.3f s, %.0f MB/s\n", mb, lines, repeat, best, mb / best);
  char work[128];
  std::snprintf(work, sizeof work, "%ld lines, %.1f MB", lines, mb);
  BenchRow(step, "memchr newline pass (ceiling)", work, best, mb, 0);  // no entities: no ratio
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long makeCount = 0;
  int repeat = 5;
  const char* path = nullptr;
  const char* step = "import";
  bool scan = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--scan")) {
      scan = true;
      continue;
    }
    if (!std::strcmp(argv[i], "--step") && i + 1 < argc) {
      step = argv[++i];
      continue;
    }
    if (!std::strcmp(argv[i], "--make") && i + 1 < argc) makeCount = std::atol(argv[++i]);
    else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::atoi(argv[++i]);
    else path = argv[i];
  }
  if (!path) {
    std::fprintf(stderr, "usage: dxf_bench [--make N] [--repeat R] [--step NAME] [--scan] FILE\n");
    return 2;
  }
  // The scan needs no engine, so it returns before start-up, and --make has no effect with it.
  if (scan) return scanLines(path, repeat, step);
  std::string exe = argv[0];
  // Keeps the slash: "bin/dxf_bench" gives "bin/". Without a slash, npos + 1 wraps to 0 and dir is
  // empty, so VRXINIT.DAT is looked for in the current directory.
  std::string dir = exe.substr(0, exe.find_last_of('/') + 1);
  int16_t out;
  if (edaInitAd2((dir + "VRXINIT.DAT").c_str(), 0, &out) != 1) {
    std::fprintf(stderr, "engine did not start: %s\n", edaErrorStr(edaError()));
    return 1;
  }
  // The file is made before the timed loop, then loaded from disk like one that was already there.
  if (makeCount > 0 && !make(path, makeCount)) {
    std::fprintf(stderr, "cannot write %s: %s\n", path, edaErrorStr(edaError()));
    return 1;
  }
  struct stat st;
  if (stat(path, &st) != 0) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  double mb = static_cast<double>(st.st_size) / 1e6;
  double best = 1e30;
  long ents = 0, topLevel = 0;
  for (int i = 0; i < repeat; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    uint32_t d = edaLoadFile(path, 1, 0);
    if (!d) {
      std::fprintf(stderr, "cannot load %s: %s\n", path, edaErrorStr(edaError()));
      return 1;
    }
    ents = walk(d, topLevel);
    auto t1 = std::chrono::steady_clock::now();
    // Closed after t1, so releasing the drawing is not timed, and before the next pass loads the
    // file again.
    edaCloseFile(d);
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  std::printf("engine: %.1f MB, %ld records, best of %d: %.3f s, %.0f MB/s, %.0f records/s\n", mb, ents, repeat, best,
              mb / best, static_cast<double>(ents) / best);
  char work[128];
  std::snprintf(work, sizeof work, "%ld entities (%ld records), %.1f MB", topLevel, ents, mb);
  const char* dot = std::strrchr(path, '.');
  // The extension tells the formats apart in the table: "x.dwg" gives "engine edaLoadFile+walk,
  // dwg".
  std::string tool = std::string("engine edaLoadFile+walk") + (dot ? std::string(", ") + (dot + 1) : "");
  BenchRow(step, tool.c_str(), work, best, mb, topLevel);
  edaCloseAd2();
  return 0;
}
