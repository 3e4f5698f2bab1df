#!/bin/sh
# Loading speed of the engine beside ezdxf's readfile on the same generated DXF file of 200,000 entities.
#   bench/compare_ezdxf.sh [BIN_DIR] [FILE]
set -e
BIN=${1:-build/bin}
FILE=${2:-${TMPDIR:-/tmp}/cadbridge_bench_200k.dxf}
"$BIN/dxf_bench" --make 200000 --repeat 5 "$FILE"
/usr/bin/python3 - "$FILE" <<'PY'
import os, sys, time
import ezdxf
path = sys.argv[1]
mb = os.path.getsize(path) / 1e6
t0 = time.perf_counter()
doc = ezdxf.readfile(path)
n = sum(1 for _ in doc.modelspace())
t = time.perf_counter() - t0
print(f"ezdxf:  {mb:.1f} MB, {n} entities, {t:.3f} s, {mb / t:.1f} MB/s")
PY
