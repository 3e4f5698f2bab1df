// A row of bench/run_all.sh's table, appended to the file named by BENCH_ROWS when it is set:
// "STEP<TAB>TOOL<TAB>WORK<TAB>SECONDS<TAB>MB<TAB>ENTITIES".
#pragma once
#include <cstdio>
#include <cstdlib>

inline void BenchRow(const char* step, const char* tool, const char* work, double seconds, double mb, long entities) {
  const char* path = std::getenv("BENCH_ROWS");
  if (!path || !*path) return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\t%s\t%s\t%.3f\t%.3f\t%ld\n", step, tool, work, seconds, mb, entities);
    std::fclose(f);
  }
}
