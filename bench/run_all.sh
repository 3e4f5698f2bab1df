#!/bin/sh
# Speed of the engine's writer, of the import and of the export, each beside ezdxf doing the same work.
#   bench/run_all.sh [BIN_DIR]
# BIN_DIR holds dxf_bench, dxf_write_bench, cadhost, CadBridge.so and VRX2.DLL (default build/bin).
# Settings (environment):
#   BENCH_COUNT   entities of the writer benchmark (200000)
#   IMPORT_SCALE  the import's scale; 0.1 brings all of the 200,000-entity drawing onto the sheet (0.1)
#   EZDXF_LIMIT   records (entities and vertices) ezdxf writes at most beside the export; a larger export
#                 is written by ezdxf as an even sample of 1/k of every kind; 0 writes all (200000)
#   BENCH_TMP     work folder (a new folder under TMPDIR, removed afterwards)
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
top_level() { echo "$1" | tr ',' '\n' | awk -F= '$1 != "VERTEX" && $1 != "SEQEND" { n += $2 } END { print n + 0 }'; }
row() { printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$BENCH_ROWS"; }
# Best wall-clock time of three runs of a command; the command before each run is in $PREPARE.
best_of_3() {
  best=
  for _ in 1 2 3; do
    [ -z "$PREPARE" ] || eval "$PREPARE"
    t0=$(now)
    if ! "$@" >"$WORK/run.log" 2>&1; then
      cat "$WORK/run.log" >&2
      echo "run_all.sh: failed: $*" >&2
      return 1
    fi
    t1=$(now)
    best=$(echo "$t0 $t1 $best" | awk '{ t = $2 - $1; if ($3 != "" && $3 < t) t = $3; printf "%.3f", t }')
  done
  echo "$best"
}

echo "== writer: $COUNT entities through the engine and through ezdxf"
"$BIN/dxf_write_bench" --count "$COUNT" --repeat 3 "$WORK/write"
for rel in R12 R2000; do
  "$PY" "$HERE/ezdxf_bench.py" write "$COUNT" "$rel" "$WORK/ezdxf_$rel.dxf"
  rm -f "$WORK/ezdxf_$rel.dxf"
done
rm -f "$WORK"/write_*.dxf

echo "== import: cadhost import of a 200,000-entity drawing (scale $SCALE), best of 3"
BIG=$WORK/big.dxf
SHEET=$WORK/sheet.SchDoc
"$BIN/dxf_bench" --make 200000 --repeat 3 "$BIG"
mkdir -p "$WORK/settings"
PREPARE="rm -f '$SHEET'"
t=$(best_of_3 "$BIN/cadhost" --quiet --settings "$WORK/settings" --set "ImportOptions.Scale=$SCALE" \
  import "$BIG" "$SHEET") || exit 1
PREPARE=
ents=$(top_level "$("$BIN/dxf_write_bench" --census "$BIG")")
objects=$("$BIN/cadhost" --quiet --settings "$WORK/settings" info "$SHEET" | awk '$1 != "SIZE" { n += $2 } END { print n + 0 }')
mb=$(size_mb "$BIG")
echo "cadhost import: $ents entities, $mb MB -> $objects objects, best of 3: $t s"
row import "cadhost import" "$ents entities, $mb MB -> $objects objects" "$t" "$mb" "$ents"
"$PY" "$HERE/ezdxf_bench.py" read "$BIG"
rm -f "$BIG"

echo "== export: cadhost export of the imported sheet, best of 3"
OUT=$WORK/sheet.dxf
t=$(best_of_3 "$BIN/cadhost" --quiet --settings "$WORK/settings" export "$SHEET") || exit 1
census=$("$BIN/dxf_write_bench" --census "$OUT")
ents=$(top_level "$census")
mb=$(size_mb "$OUT")
echo "cadhost export: $objects objects -> $census, $mb MB, best of 3: $t s"
row export "cadhost export" "$objects objects -> $ents entities, $mb MB" "$t" "$mb" "$ents"
rm -f "$OUT" "$SHEET"
# ezdxf writes the same kinds and counts, or an even sample of them beyond EZDXF_LIMIT records
records=$(echo "$census" | tr ',' '\n' | awk -F= '$1 != "SEQEND" { n += $2 } END { print n + 0 }')
k=1
if [ "$LIMIT" -gt 0 ] && [ "$records" -gt "$LIMIT" ]; then k=$(( (records + LIMIT - 1) / LIMIT )); fi
sample=$(echo "$census" | tr ',' '\n' | awk -F= -v k="$k" '{ printf "%s%s=%d", s, $1, int($2 / k); s = "," }')
tool="ezdxf new+saveas"
[ "$k" -eq 1 ] || tool="ezdxf new+saveas, 1/$k sample"
BENCH_TOOL=$tool "$PY" "$HERE/ezdxf_bench.py" census "$sample" R2000 "$WORK/ezdxf_export.dxf"
rm -f "$WORK/ezdxf_export.dxf"

# DWG reading beside DXF reading of the same drawing (the corpus's twins), when the corpus is there
TWINS=$HERE/../../shared/corpus/dwg/acadsharp
if [ -d "$TWINS" ]; then
  echo "== dwg read: the engine loading a DWG and its DXF twins of the same drawing, best of 50"
  for f in sample_AC1015.dwg sample_AC1015_ascii.dxf sample_AC1015_binary.dxf sample_AC1018.dwg \
      sample_AC1018_ascii.dxf sample_AC1032.dwg sample_AC1032_ascii.dxf; do
    "$BIN/dxf_bench" --repeat 50 --step "dwg read" "$TWINS/$f"
  done
fi

# Rows grouped by step; the last column is the speed in entities per second against ezdxf's on that step.
echo
awk -F'\t' '
  !($1 in seen) { seen[$1] = 1; steps[++ns] = $1 }
  { n[$1]++; r = $1 SUBSEP n[$1]; line[r] = $0; rate[r] = $6 / $4; if ($2 ~ /^ezdxf/) base[$1] = $6 / $4 }
  END {
    printf "%-11s %-30s %-54s %8s %7s %11s %8s\n", "step", "tool", "work", "time (s)", "MB/s", "entities/s", "x ezdxf"
    for (i = 1; i <= ns; i++)
      for (j = 1; j <= n[steps[i]]; j++) {
        r = steps[i] SUBSEP j
        split(line[r], f, "\t")
        x = base[steps[i]] > 0 ? sprintf("%.1f", rate[r] / base[steps[i]]) : "-"
        printf "%-11s %-30s %-54s %8.3f %7.1f %11.0f %8s\n", f[1], f[2], f[3], f[4], f[5] / f[4], rate[r], x
      }
  }' "$BENCH_ROWS"
