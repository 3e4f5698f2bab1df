#!/usr/bin/env bash
# fuzz/run.sh TARGET [SECONDS] [BUILD]: runs one of the fuzzers of metafiles, schematic documents and
# settings files (emf, sch_document, settings) from its kept corpus and the shared fault inputs, one
# job, as the kept corpora were made. New inputs go to BUILD/fuzz-run/TARGET/corpus, findings to
# BUILD/fuzz-run/TARGET/artifacts. Build first:
#   CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -DCB_FUZZ=ON -DCB_TESTS=OFF
#   cmake --build build-fuzz --target fuzz_emf fuzz_sch_document fuzz_settings
# `fuzz/run.sh TARGET merge [BUILD]` folds what a run found back into the kept corpus, minimised.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?target: emf, sch_document or settings}
seconds=${2:-3600}
build=${3:-$root/build-fuzz}
case $target in
  emf) kept=$root/tests/data/emf/fuzz/corpus; extra=(-max_len=600000) ;;
  sch_document) kept=$root/tests/data/sch/fuzz/corpus; extra=(-max_len=131072) ;;
  settings) kept=$root/tests/data/settings/fuzz/corpus; extra=(-max_len=65536) ;;
  *) echo "unknown target '$target'" >&2; exit 2 ;;
esac
bin=$build/bin/fuzz_$target
[ -x "$bin" ] || { echo "no $bin: build the fuzz targets first" >&2; exit 1; }
work=$build/fuzz-run/$target
mkdir -p "$work/corpus" "$work/artifacts"
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
if [ "$seconds" = merge ]; then
  # a set-cover merge, then its smallest inputs up to about 300 KB
  fresh=$(mktemp -d)
  "$bin" -set_cover_merge=1 "${extra[@]}" "$fresh" "$kept" "$work/corpus"
  rm -rf "$kept" && mkdir -p "$kept"
  total=0
  for f in $(ls -Sr "$fresh"); do
    size=$(stat -c %s "$fresh/$f")
    [ $((total + size)) -gt 300000 ] && break
    cp "$fresh/$f" "$kept/" && total=$((total + size))
  done
  rm -rf "$fresh"
  echo "kept corpus: $(ls "$kept" | wc -l) files, $(du -sh "$kept" | cut -f1)"
  exit 0
fi
faults=$root/../shared/corpus/faults
seeds=("$kept")
[ -d "$faults" ] && seeds+=("$faults")
exec "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${extra[@]}" \
  -artifact_prefix="$work/artifacts/" "$work/corpus" "${seeds[@]}"
