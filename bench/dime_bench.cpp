// The dime library beside the engine: reads a DXF file and walks its entities, timed in-process.
//   dime_bench [--repeat R] [--step NAME] FILE
#include <dime/Input.h>
#include <dime/Model.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_rows.h"

namespace {

// Called by traverseEntities for each entity it visits. The void pointer carries main's long
// counter, and returning true tells dime to go on with the walk.
bool count(const dimeState*, dimeEntity*, void* n) {
  ++*static_cast<long*>(n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 3;
  const char* path = nullptr;
  const char* step = "read";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--step") && i + 1 < argc) step = argv[++i];
    else path = argv[i];
  }
  struct stat st;
  if (!path || stat(path, &st) != 0) {
    std::fprintf(stderr, "usage: dime_bench [--repeat R] [--step NAME] FILE\n");
    return 2;
  }
  // Megabytes are 10^6 bytes, so a file of 25,000,000 bytes counts as 25.0.
  const double mb = static_cast<double>(st.st_size) / 1e6;
  double best = 1e30;
  long entities = 0;
  for (int i = 0; i < std::max(repeat, 1); ++i) {
    // The clock starts before the input and the model are constructed, so opening, parsing and
    // walking are timed together. Their destructors run at the end of the pass, after t1, so
    // freeing the model is left out.
    auto t0 = std::chrono::steady_clock::now();
    dimeInput in;
    dimeModel model;
    if (!in.setFile(path) || !model.read(&in)) {
      std::fprintf(stderr, "dime cannot read %s\n", path);
      return 1;
    }
    // The callback only adds, so without this reset three passes over 100 entities would report
    // 300.
    entities = 0;
    model.traverseEntities(count, &entities, false, false, false);
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  std::printf("dime: %.1f MB, %ld entities, best of %d: %.3f s, %.0f MB/s\n", mb, entities, repeat, best, mb / best);
  char work[128];
  std::snprintf(work, sizeof work, "%ld entities, %.1f MB", entities, mb);
  BenchRow(step, "dime read+walk", work, best, mb, entities);
  return 0;
}
