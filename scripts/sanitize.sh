#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer into ./build-san, runs the whole suite,
# then sweeps cadhost over the corpus drawings and the damaged documents and metafiles. Any sanitizer
# report, crash or hang fails the run.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SAN_BUILD_DIR:-$root/build-san}
jobs=${JOBS:-$(nproc)}
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCB_SANITIZE=ON >/dev/null || exit 1
cmake --build "$build" -j"$jobs" >"$build.log" 2>&1 || { tail -40 "$build.log"; exit 1; }
# Leak checking is off: blocks that the plug-in's start-up allocates and never frees are reported once the
# library is unloaded, without names, and every cadhost run would fail on them.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
(cd "$build" && ctest -j"$jobs" --output-on-failure) || status=1

corpus=${CORPUS:-$root/../shared/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cadhost=$build/bin/cadhost
runs=0 bad=0
# Each run must end with 0 or 1 within the limit and leave no sanitizer report.
run() {
  local log=$work/run.log
  timeout 60 "$cadhost" --quiet --settings "$work/settings" "$@" >"$log" 2>&1
  local rc=$?
  runs=$((runs + 1))
  if [ $rc -gt 1 ] || grep -q -E 'ERROR: AddressSanitizer|runtime error:' "$log"; then
    bad=$((bad + 1))
    echo "FAULT (exit $rc): cadhost $*"
    grep -m5 -E 'ERROR|runtime error|SUMMARY' "$log"
  fi
}
shopt -s nullglob
for f in "$corpus"/faults/*.SchDoc "$corpus"/faults/*.SchLib "$root"/tests/data/sch/*.Sch*; do
  cp "$f" "$work/doc.${f##*.}"
  run info "$work/doc.${f##*.}"
  run render "$work/doc.${f##*.}" "$work/doc.png"
  run export "$work/doc.${f##*.}"
done
for f in "$corpus"/dxf/*/*.dxf "$root"/tests/data/import/*.dxf "$root"/tests/data/dxf/fuzz/crash*; do
  rm -f "$work"/sheet.*
  run import "$f" "$work/sheet.SchDoc"
  [ -f "$work/sheet.SchDoc" ] && run export "$work/sheet.SchDoc"
done
# The registry files: the settings folder's registry is read at start and written at exit.
for f in "$corpus"/faults/*.reg; do
  mkdir -p "$work/regs" && cp "$f" "$work/regs/cadhost-registry.txt"
  timeout 60 "$cadhost" --quiet --settings "$work/regs" info "$root/tests/data/sch/sample.SchDoc" >"$work/run.log" 2>&1
  rc=$?; runs=$((runs + 1))
  if [ $rc -gt 1 ] || grep -q -E 'ERROR: AddressSanitizer|runtime error:' "$work/run.log"; then
    bad=$((bad + 1)); echo "FAULT (exit $rc): registry $f"
  fi
  rm -rf "$work/regs"
done
echo "corpus sweep: $runs runs, $bad faults"
[ $bad -eq 0 ] || status=1
exit $status
