#!/bin/sh
# Speed and peak memory of the engine's reading and writing, of the import, the export and opening a
# sheet, each beside the peers doing the same work (dime, ezdxf, LibreCAD where installed: see
# scripts/bench_setup.sh), in one table.
#   bench/run_all.sh [BIN_DIR]
# BIN_DIR holds dxf_bench, dxf_write_bench, cadhost, CadBridge.so and VRX2.DLL (default build/bin), and
# dime_bench when dime's library was there at build time.
# Settings (environment):
#   BENCH_COUNT   entities of the writer benchmark (200000)
#   IMPORT_SCALE  the import's scale; 0.1 brings all of the 200,000-entity drawing onto the sheet (0.1)
#   EZDXF_LIMIT   records (entities and vertices) ezdxf writes at most beside the export; a larger export
#                 is written by ezdxf as an even sample of 1/k of every kind; 0 writes all (200000)
#   BENCH_TMP     work folder (a new folder under TMPDIR, removed afterwards)
#   BENCH_PEERS   0 leaves out the slow peers of the reading step (ezdxf and LibreCAD: about 1.5 min)
set -e
BIN=$(cd "${1:-build/bin}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
PY=/usr/bin/python3
COUNT=${BENCH_COUNT:-200000}
SCALE=${IMPORT_SCALE:-0.1}
LIMIT=${EZDXF_LIMIT:-200000}
for f in dxf_bench dxf_write_bench cadhost CadBridge.so VRX2.DLL; do
  [ -e "$BIN/$f" ] || { echo "run_all.sh: $BIN/$f is missing" >&2; exit 2; }
done
if [ -n "$BENCH_TMP" ]; then
  WORK=$BENCH_TMP
  mkdir -p "$WORK"
else
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/cadbridge_bench.XXXXXX")
  trap 'rm -rf "$WORK"' EXIT
fi
BENCH_ROWS=$WORK/rows.tsv
export BENCH_ROWS
: >"$BENCH_ROWS"

now() { date +%s.%N; }
size_mb() { stat -c %s "$1" | awk '{ printf "%.1f", $1 / 1e6 }'; }
# Top-level entities of a census line (vertices and sequence ends belong to their polylines).
top_level() { echo "$1" | tr ',' '\n' | awk -F= '$1 != "VERTEX" && $1 != "SEQEND" && $1 != "LWVERTEX" { n += $2 } END { print n + 0 }'; }
row() { printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$BENCH_ROWS"; }
PEAK=$WORK/peak
# Runs a command under /usr/bin/time; its peak memory (MB) goes to $PEAK, kept when larger, and its
# processor time (user and system seconds) to $WORK/cpu.
timed() {
  /usr/bin/time -f '%M %U %S' -o "$WORK/time.out" "$@" || return 1
  awk -v old="$(cat "$PEAK" 2>/dev/null || echo 0)" 'END { m = $1 / 1024; if (old > m) m = old; printf "%.1f", m }' \
    "$WORK/time.out" >"$PEAK"
  awk 'END { printf "%.3f", $2 + $3 }' "$WORK/time.out" >"$WORK/cpu"
}
# A program that writes its own rows: those rows get the program's peak memory.
measured() {
  before=$(wc -l <"$BENCH_ROWS")
  rm -f "$PEAK"
  timed "$@" || { echo "run_all.sh: failed: $*" >&2; exit 1; }
  awk -F'\t' -v OFS='\t' -v n="$before" -v peak="$(cat "$PEAK")" 'NR > n && NF == 6 { $7 = peak } { print }' \
    "$BENCH_ROWS" >"$BENCH_ROWS.new" && mv "$BENCH_ROWS.new" "$BENCH_ROWS"
}
# Best wall-clock time of three runs of a command (the command before each run is in $PREPARE);
# the peak memory of the runs is in $PEAK, the least processor time in $CPU.
best_of_3() {
  best=
  rm -f "$PEAK" "$WORK/cpu.best"
  for _ in 1 2 3; do
    [ -z "$PREPARE" ] || eval "$PREPARE"
    t0=$(now)
    if ! timed "$@" >"$WORK/run.log" 2>&1; then
      cat "$WORK/run.log" >&2
      echo "run_all.sh: failed: $*" >&2
      return 1
    fi
    t1=$(now)
    best=$(echo "$t0 $t1 $best" | awk '{ t = $2 - $1; if ($3 != "" && $3 < t) t = $3; printf "%.3f", t }')
    awk -v c="$(cat "$WORK/cpu")" '{ if ($1 < c) c = $1 } END { print c }' "$WORK/cpu.best" 2>/dev/null >"$WORK/cpu.new" ||
      cat "$WORK/cpu" >"$WORK/cpu.new"
    [ -s "$WORK/cpu.new" ] || cat "$WORK/cpu" >"$WORK/cpu.new"
    mv "$WORK/cpu.new" "$WORK/cpu.best"
  done
  echo "$best"
}
cpu() { cat "$WORK/cpu.best"; }
host() { "$BIN/cadhost" --quiet --settings "$WORK/settings" "$@"; }
objects_of() { host info "$1" | awk '$1 != "SIZE" { n += $2 } END { print n + 0 }'; }
mkdir -p "$WORK/settings"
BIG=$WORK/big.dxf
BENCH_ROWS= "$BIN/dxf_bench" --make 200000 --repeat 1 "$BIG" >/dev/null
mb=$(size_mb "$BIG")

echo "== read: the 200,000-entity drawing ($mb MB) loaded and walked"
measured "$BIN/dxf_bench" --repeat 5 --step "read ASCII" "$BIG"
measured "$BIN/dxf_bench" --scan --repeat 5 --step "read ASCII" "$BIG"
[ ! -x "$BIN/dime_bench" ] || measured "$BIN/dime_bench" --repeat 3 --step "read ASCII" "$BIG"
if [ "${BENCH_PEERS:-1}" != 0 ]; then
  measured env BENCH_STEP="read ASCII" "$PY" "$HERE/ezdxf_bench.py" read "$BIG"
  if command -v librecad >/dev/null 2>&1; then
    cp "$BIG" "$WORK/lc.dxf"
    rm -f "$PEAK"
    t0=$(now)
    timed env QT_QPA_PLATFORM=offscreen timeout 300 librecad dxf2pdf "$WORK/lc.dxf" >/dev/null 2>&1 || true
    t1=$(now)
    [ ! -s "$WORK/lc.pdf" ] ||
      row "read ASCII" "LibreCAD dxf2pdf (read+PDF)" "200000 entities, $mb MB" "$(echo "$t0 $t1" | awk '{ printf "%.3f", $2 - $1 }')" "$mb" 200000 "$(cat "$PEAK")"
    rm -f "$WORK/lc.dxf" "$WORK/lc.pdf"
  fi
  # the same drawing as binary DXF
  BIN_DXF=$WORK/big_bin.dxf
  "$PY" "$HERE/ezdxf_bench.py" binary "$BIG" "$BIN_DXF"
  measured "$BIN/dxf_bench" --repeat 5 --step "read binary" "$BIN_DXF"
  [ ! -x "$BIN/dime_bench" ] || measured "$BIN/dime_bench" --repeat 3 --step "read binary" "$BIN_DXF"
  rm -f "$BIN_DXF"
fi

echo "== writer: $COUNT entities through the engine and through ezdxf"
measured "$BIN/dxf_write_bench" --count "$COUNT" --repeat 3 "$WORK/write"
for rel in R12 R2000; do
  measured "$PY" "$HERE/ezdxf_bench.py" write "$COUNT" "$rel" "$WORK/ezdxf_$rel.dxf"
  rm -f "$WORK/ezdxf_$rel.dxf"
done
rm -f "$WORK"/write_*.dxf "$WORK"/write_*.dwg

echo "== import: cadhost import of the 200,000-entity drawing (scale $SCALE), best of 3"
SHEET=$WORK/sheet.SchDoc
PREPARE="rm -f '$SHEET'"
t=$(best_of_3 "$BIN/cadhost" --quiet --settings "$WORK/settings" --set "ImportOptions.Scale=$SCALE" import "$BIG" "$SHEET") || exit 1
PREPARE=
ents=$(top_level "$("$BIN/dxf_write_bench" --census "$BIG")")
objects=$(objects_of "$SHEET")
echo "cadhost import: $ents entities, $mb MB -> $objects objects, best of 3: $t s, peak $(cat "$PEAK") MB"
row import "cadhost import" "$ents entities, $mb MB -> $objects objects" "$t" "$mb" "$ents" "$(cat "$PEAK")" "$(cpu)"
measured "$PY" "$HERE/ezdxf_bench.py" read "$BIG"
rm -f "$BIG"

# 20,000 inserts of one block of six entities, imported in both block modes
INS=$WORK/inserts.dxf
awk 'BEGIN {
  print "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n1000\n20\n500\n0\nENDSEC"
  print "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nPART\n70\n0\n10\n0\n20\n0"
  print "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n2\n21\n0\n0\nLINE\n8\n0\n10\n2\n20\n0\n11\n2\n21\n1\n0\nLINE\n8\n0\n10\n2\n20\n1\n11\n0\n21\n1"
  print "0\nLINE\n8\n0\n10\n0\n20\n1\n11\n0\n21\n0\n0\nCIRCLE\n8\n0\n10\n1\n20\n0.5\n40\n0.25\n0\nARC\n8\n0\n10\n1\n20\n0.5\n40\n0.4\n50\n0\n51\n90"
  print "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES"
  for (i = 0; i < 20000; i++) printf "0\nINSERT\n8\n0\n2\nPART\n10\n%d\n20\n%d\n", 1 + (i % 200) * 4.5, 1 + int(i / 200) * 4.5
  print "0\nENDSEC\n0\nEOF" }' >"$INS"
imb=$(size_mb "$INS")
for mode in 1 0; do
  name="cadhost import, exploded"
  [ "$mode" = 1 ] || name="cadhost import, components"
  SHEET2=$WORK/inserts$mode.SchDoc
  PREPARE="rm -f '$SHEET2' '$WORK/inserts$mode.SchLib'"
  t=$(best_of_3 "$BIN/cadhost" --quiet --settings "$WORK/settings" --set "ImportOptions.Scale=$SCALE" --set "ImportOptions.ExplodeBlocks=$mode" \
    import "$INS" "$SHEET2") || exit 1
  PREPARE=
  o=$(objects_of "$SHEET2")
  echo "$name: 20000 inserts, $imb MB -> $o objects, best of 3: $t s, peak $(cat "$PEAK") MB"
  row "import inserts" "$name" "20000 inserts of one block -> $o objects" "$t" "$imb" 20000 "$(cat "$PEAK")" "$(cpu)"
  rm -f "$SHEET2" "$WORK/inserts$mode.SchLib"
done
rm -f "$INS"

echo "== open: the imported sheet read and counted, and drawn"
smb=$(size_mb "$SHEET")
t=$(best_of_3 "$BIN/cadhost" --quiet --settings "$WORK/settings" info "$SHEET") || exit 1
row open "cadhost info" "$objects objects, $smb MB sheet" "$t" "$smb" "$objects" "$(cat "$PEAK")" "$(cpu)"
echo "cadhost info: $objects objects, best of 3: $t s, peak $(cat "$PEAK") MB"
t=$(best_of_3 "$BIN/cadhost" --quiet --settings "$WORK/settings" render "$SHEET" "$WORK/sheet.png") || exit 1
row open "cadhost render" "$objects objects, $smb MB sheet -> PNG" "$t" "$smb" "$objects" "$(cat "$PEAK")" "$(cpu)"
echo "cadhost render: $objects objects, best of 3: $t s, peak $(cat "$PEAK") MB"
rm -f "$WORK/sheet.png"

echo "== export: cadhost export of the imported sheet, best of 3"
OUT=$WORK/sheet.dxf
t=$(best_of_3 "$BIN/cadhost" --quiet --settings "$WORK/settings" --set ExportOptions.Format=1 export "$SHEET") || exit 1
census=$("$BIN/dxf_write_bench" --census "$OUT")
ents=$(top_level "$census")
emb=$(size_mb "$OUT")
echo "cadhost export: $objects objects ($smb MB sheet) -> $census, $emb MB, best of 3: $t s, peak $(cat "$PEAK") MB"
row export "cadhost export" "$objects objects, $smb MB sheet -> $ents entities, $emb MB" "$t" "$emb" "$ents" "$(cat "$PEAK")" "$(cpu)"
rm -f "$OUT"
# the default format: DWG of Release 14, the same entities
t=$(best_of_3 "$BIN/cadhost" --quiet --settings "$WORK/settings" --set ExportOptions.Format=0 --set ExportOptions.AcadVersion=6 \
  export "$SHEET") || exit 1
dmb=$(size_mb "$WORK/sheet.dwg")
echo "cadhost export, DWG R14: $objects objects -> $dmb MB, best of 3: $t s, peak $(cat "$PEAK") MB"
row export "cadhost export, DWG R14" "$objects objects, $smb MB sheet -> $ents entities, $dmb MB" "$t" "$dmb" "$ents" "$(cat "$PEAK")" "$(cpu)"
rm -f "$WORK/sheet.dwg" "$SHEET"
# ezdxf writes the same kinds and counts, or an even sample of them beyond EZDXF_LIMIT records
records=$(echo "$census" | tr ',' '\n' | awk -F= '$1 != "SEQEND" { n += $2 } END { print n + 0 }')
k=1
if [ "$LIMIT" -gt 0 ] && [ "$records" -gt "$LIMIT" ]; then k=$(( (records + LIMIT - 1) / LIMIT )); fi
sample=$(echo "$census" | tr ',' '\n' | awk -F= -v k="$k" '{ printf "%s%s=%d", s, $1, int($2 / k); s = "," }')
tool="ezdxf new+saveas"
[ "$k" -eq 1 ] || tool="ezdxf new+saveas, 1/$k sample"
measured env BENCH_TOOL="$tool" "$PY" "$HERE/ezdxf_bench.py" census "$sample" R2000 "$WORK/ezdxf_export.dxf"
rm -f "$WORK/ezdxf_export.dxf"

# DWG reading: the 200,000-entity drawing as Release 2000 DWG, and beside DXF reading of the same
# drawing the corpus's twins, when the corpus is there
echo "== dwg read: the 200,000-entity drawing as DWG, best of 5"
if BENCH_ROWS= "$BIN/dxf_bench" --make 200000 --repeat 1 "$WORK/big.dwg" >/dev/null 2>&1; then
  measured "$BIN/dxf_bench" --repeat 5 --step "dwg read" "$WORK/big.dwg"
fi
rm -f "$WORK/big.dwg"
TWINS=$HERE/../../shared/corpus/dwg/acadsharp
if [ -d "$TWINS" ]; then
  echo "== dwg read: the engine loading a DWG and its DXF twins of the same drawing, best of 50"
  for f in sample_AC1015.dwg sample_AC1015_ascii.dxf sample_AC1015_binary.dxf sample_AC1018.dwg sample_AC1021.dwg \
      sample_AC1018_ascii.dxf sample_AC1032.dwg sample_AC1032_ascii.dxf; do
    # an engine without DWG reading (an older build) leaves its rows out
    if BENCH_ROWS= "$BIN/dxf_bench" --repeat 1 "$TWINS/$f" >/dev/null 2>&1; then
      measured "$BIN/dxf_bench" --repeat 50 --step "dwg read" "$TWINS/$f"
    fi
  done
fi

# Rows grouped by step. "time" is wall-clock (best of the runs; the programs time their own loops),
# "cpu" the processor time of cadhost's best run, which a loaded machine disturbs less. "x this" is the tool's time over this project's (the step's first engine or
# cadhost row) for the same work, entities for entities: above 1 the project is faster.
echo
awk -F'\t' '
  !($1 in seen) { seen[$1] = 1; steps[++ns] = $1 }
  { n[$1]++; r = $1 SUBSEP n[$1]; line[r] = $0; rate[r] = $6 / $4
    if (!($1 in base) && ($2 ~ /^engine/ || $2 ~ /^cadhost/)) base[$1] = $6 / $4 }
  END {
    printf "%-14s %-30s %-58s %8s %7s %7s %8s %7s\n", "step", "tool", "work", "time (s)", "cpu (s)", "MB/s", "peak MB", "x this"
    for (i = 1; i <= ns; i++)
      for (j = 1; j <= n[steps[i]]; j++) {
        r = steps[i] SUBSEP j
        split(line[r], f, "\t")
        x = base[steps[i]] > 0 && rate[r] > 0 ? sprintf("%.1f", base[steps[i]] / rate[r]) : "-"
        printf "%-14s %-30s %-58s %8.3f %7s %7.1f %8s %7s\n", f[1], f[2], f[3], f[4], f[8] == "" ? "-" : f[8], f[5] / f[4], f[7] == "" ? "-" : f[7], x
      }
  }' "$BENCH_ROWS"
