#!/bin/sh
# Import and export of every DXF of a set of folders through two builds, compared: the sheets and
# libraries by `cadhost info`, the exported drawings (Release 11 & 12, 14 and 2000, and 2000 with lines
# of no width) by their entities as ezdxf reads them, with a 2D POLYLINE and an LWPOLYLINE of the same
# vertices taken as one entity, and an arc or circle of no width the same whether it is a bulged
# polyline or an ARC or CIRCLE entity (to 1e-5 drawing units; the polyline's ends of no size left out).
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
    # Release 2000 with lines of the smallest width at 0: arcs without width
    rc=0
    host --set ExportOptions.Format=1 --set ExportOptions.AcadVersion=7 --set ExportOptions.WidthSmallest=0 \
      export "$d/s.SchDoc" >/dev/null 2>&1 || rc=$?
    echo "export 7 thin exit $rc" >>"$d/result"
    [ ! -f "$d/s.dxf" ] || mv "$d/s.dxf" "$d/out7thin.dxf"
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
import glob, math, os, sys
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

def arc_of(layer, pts, closed):
    """An arc or circle of no width given as a bulged polyline, in the form of its entity; None else."""
    if len(pts) != 2 or any(p[2] or p[3] for p in pts):
        return None
    (x1, y1, _, _, b1), (x2, y2, _, _, b2) = pts
    r5 = lambda v: round(v, 5) + 0.0
    if closed and b1 == 1 and b2 == 1:
        if (x1, y1) == (x2, y2):
            return ("NOTHING",)  # a round end of no size
        return ("CIRCLE~", layer, r5((x1 + x2) / 2), r5((y1 + y2) / 2), r5(math.hypot(x2 - x1, y2 - y1) / 2))
    if closed or b1 == 0 or b2 != 0:
        return None
    # from p1 back to p2 clockwise (bulge < 0) is the counter-clockwise arc from p2 to p1
    chord = math.hypot(x2 - x1, y2 - y1)
    if chord == 0:
        return None
    theta = 4 * math.atan(abs(b1))
    r = chord / (2 * math.sin(theta / 2))
    mx, my = (x1 + x2) / 2, (y1 + y2) / 2
    d = r * math.cos(theta / 2)
    ux, uy = (x2 - x1) / chord, (y2 - y1) / chord
    s = 1 if b1 < 0 else -1
    cx, cy = mx + s * uy * d, my - s * ux * d
    a0 = math.degrees(math.atan2(y2 - cy, x2 - cx)) % 360
    a1 = math.degrees(math.atan2(y1 - cy, x1 - cx)) % 360
    return ("ARC~", layer, r5(cx), r5(cy), r5(r), round(a0, 3) % 360, round(a1, 3) % 360)

def entity(e):
    t = e.dxftype()
    if t == "ARC":
        c = e.dxf.center
        r5 = lambda v: round(v, 5) + 0.0
        return ("ARC~", e.dxf.layer, r5(c.x), r5(c.y), r5(e.dxf.radius), round(e.dxf.start_angle % 360, 3) % 360,
                round(e.dxf.end_angle % 360, 3) % 360)
    if t == "CIRCLE":
        c = e.dxf.center
        return ("CIRCLE~", e.dxf.layer, round(c.x, 5) + 0.0, round(c.y, 5) + 0.0, round(e.dxf.radius, 5) + 0.0)
    if t == "LWPOLYLINE":
        cw = e.dxf.const_width  # the widths of vertices that give none
        pts = tuple(reals((x, y, s or cw, w or cw, b)) for x, y, s, w, b in e.get_points("xyseb"))
        return arc_of(e.dxf.layer, pts, bool(e.closed)) or ("2D-POLYLINE", e.dxf.layer, bool(e.closed), num(float(e.dxf.elevation)), pts)
    if t == "POLYLINE" and e.get_mode() == "AcDb2dPolyline":
        pts = tuple(reals((v.dxf.location.x, v.dxf.location.y, v.dxf.start_width, v.dxf.end_width, v.dxf.bulge))
                    for v in e.vertices)
        return arc_of(e.dxf.layer, pts, bool(e.is_closed)) or ("2D-POLYLINE", e.dxf.layer, bool(e.is_closed), num(float(e.dxf.elevation.z)), pts)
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
        model = sorted(repr(x) for x in map(entity, doc.modelspace()) if x != ("NOTHING",))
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
