#!/bin/sh
# Import and export of every DXF of a set of folders through two builds, compared: the sheets and
# libraries by `cadhost info`, the exported drawings (Release 11 & 12, 14 and 2000) by their entities
# as ezdxf reads them, with a 2D POLYLINE and an LWPOLYLINE of the same vertices taken as one entity.
#   bench/compare_outputs.sh OLD_BIN NEW_BIN [FOLDER...]
# FOLDER defaults to the project's DXF fixtures and the shared corpus beside the project. Prints the
# drawings whose results differ and exits 1 when any does. Settings (environment): COMPARE_KEEP=DIR
# keeps the results of both builds in DIR; COMPARE_JOBS drawings at once (4).
set -e
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$HERE")

# one BIN DIR FILE: the results of one drawing in both block modes under DIR
if [ "$1" = "--one" ]; then
  bin=$2 dir=$3 f=$4
  for mode in 1 0; do
    d=$dir/explode$mode
    mkdir -p "$d/settings"
    cp "$f" "$d/in.dxf"
    host() { timeout 300 "$bin/cadhost" --quiet --settings "$d/settings" "$@"; }
    rc=0
    host --set "ImportOptions.ExplodeBlocks=$mode" import "$d/in.dxf" "$d/s.SchDoc" >"$d/import.out" 2>&1 || rc=$?
    echo "import exit $rc" >>"$d/result"
    [ -f "$d/s.SchDoc" ] || continue
    host info "$d/s.SchDoc" >>"$d/result" 2>&1 || echo "info failed" >>"$d/result"
    [ ! -f "$d/s.SchLib" ] || host info "$d/s.SchLib" >>"$d/result" 2>&1 || echo "lib info failed" >>"$d/result"
    for rel in 4 6 7; do
      rc=0
      host --set ExportOptions.Format=1 --set "ExportOptions.AcadVersion=$rel" export "$d/s.SchDoc" >/dev/null 2>&1 || rc=$?
      echo "export $rel exit $rc" >>"$d/result"
      [ ! -f "$d/s.dxf" ] || mv "$d/s.dxf" "$d/out$rel.dxf"
    done
  done
  exit 0
fi

[ $# -ge 2 ] || { echo "usage: compare_outputs.sh OLD_BIN NEW_BIN [FOLDER...]" >&2; exit 2; }
OLD=$(cd "$1" && pwd)
NEW=$(cd "$2" && pwd)
shift 2
if [ $# -eq 0 ]; then
  set -- "$ROOT/tests/data/dxf" "$ROOT/tests/data/import"
  for c in "$ROOT/../shared/corpus/dxf" "$ROOT/../../shared/corpus/dxf"; do
    if [ -d "$c" ]; then set -- "$@" "$c"; break; fi
  done
fi
if [ -n "$COMPARE_KEEP" ]; then
  WORK=$COMPARE_KEEP
  rm -rf "$WORK"
  mkdir -p "$WORK"
else
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/cadbridge_compare.XXXXXX")
  trap 'rm -rf "$WORK"' EXIT
fi
find "$@" -type f -iname '*.dxf' | sort | awk '{ print NR "\t" $0 }' >"$WORK/files"

for side in old new; do
  bin=$OLD
  [ $side = old ] || bin=$NEW
  while IFS="$(printf '\t')" read -r n f; do printf '%s\0%s\0%s\0' "$bin" "$WORK/$side/$n" "$f"; done <"$WORK/files" |
    xargs -0 -n 3 -P "${COMPARE_JOBS:-4}" "$0" --one
done

# the exported drawings' entities, appended to each result
/usr/bin/python3 - "$WORK" <<'PY'
import glob, os, sys
from ezdxf import recover

SKIP = {"handle", "owner", "layer", "linetype", "color", "lineweight", "paperspace"}

def num(v):
    if isinstance(v, float):
        return round(v, 9) + 0.0
    if isinstance(v, (tuple, list)) or (hasattr(v, "x") and hasattr(v, "y")):
        return tuple(num(c) for c in v)
    return v

# a default the reader gives as 0 reads the same as a written 0.0
def reals(values):
    return tuple(num(float(v)) for v in values)

def attrs(e):
    return tuple(sorted((k, num(v)) for k, v in e.dxfattribs().items() if k not in SKIP))

def entity(e):
    t = e.dxftype()
    if t == "LWPOLYLINE":
        cw = e.dxf.const_width  # the widths of vertices that give none
        pts = tuple(reals((x, y, s or cw, w or cw, b)) for x, y, s, w, b in e.get_points("xyseb"))
        return ("2D-POLYLINE", e.dxf.layer, bool(e.closed), num(float(e.dxf.elevation)), pts)
    if t == "POLYLINE" and e.get_mode() == "AcDb2dPolyline":
        pts = tuple(reals((v.dxf.location.x, v.dxf.location.y, v.dxf.start_width, v.dxf.end_width, v.dxf.bulge))
                    for v in e.vertices)
        return ("2D-POLYLINE", e.dxf.layer, bool(e.is_closed), num(float(e.dxf.elevation.z)), pts)
    if t == "POLYLINE":
        return (t, e.dxf.layer, attrs(e), tuple(attrs(v) for v in e.vertices))
    return (t, e.dxf.layer, attrs(e))

for path in sorted(glob.glob(os.path.join(sys.argv[1], "*", "*", "*", "out*.dxf"))):
    name = os.path.basename(path)
    with open(os.path.join(os.path.dirname(path), "result"), "a") as out:
        try:
            doc, auditor = recover.readfile(path)
        except Exception as exc:
            out.write(f"{name}: unreadable: {exc}\n")
            continue
        out.write(f"{name}: {doc.dxfversion}, {len(auditor.errors)} errors, {len(auditor.fixes)} fixes\n")
        model = sorted(repr(entity(e)) for e in doc.modelspace())
        # block names may be made anew by each export: the blocks' entities count together
        blocks = sorted(repr(entity(e)) for b in doc.blocks if not b.name.startswith("*") for e in b)
        out.write(f"{name}: {len(model)} entities, {len(blocks)} in blocks\n")
        out.writelines(f"  {x}\n" for x in model + ["-- blocks"] + blocks)
PY

bad=0
while IFS="$(printf '\t')" read -r n f; do
  for mode in 1 0; do
    a=$WORK/old/$n/explode$mode/result b=$WORK/new/$n/explode$mode/result
    if ! cmp -s "$a" "$b"; then
      echo "differs (explode $mode): $f"
      diff "$a" "$b" | head -6
      bad=1
    fi
  done
done <"$WORK/files"
echo "compared $(wc -l <"$WORK/files") drawings in both block modes: $([ $bad -eq 0 ] && echo same || echo DIFFERENT)"
exit $bad
