"""ezdxf beside the engine: the same work, timed in-process.

  ezdxf_bench.py write N RELEASE OUT       the writer benchmark's mix of N entities (R12 or R2000)
  ezdxf_bench.py census COUNTS RELEASE OUT  entities by kind, as "KIND=COUNT,..." (POLYLINE takes VERTEX=n,
                                           LWPOLYLINE takes LWVERTEX=n)
  ezdxf_bench.py read FILE                 readfile and a walk over model space (row step BENCH_STEP)
  ezdxf_bench.py binary FILE OUT           FILE saved again as binary DXF (not timed)

Each prints one line: what was done, the time and the speed. With BENCH_ROWS set, each also appends a
row "STEP<TAB>TOOL<TAB>WORK<TAB>SECONDS<TAB>MB<TAB>ENTITIES" to that file (bench/run_all.sh's table).
"""
import os
import sys
import time

import ezdxf

LAYER = "Sheet"
WIDTH = 0.0118


def new_doc(release):
    doc = ezdxf.new("R12" if release.upper() == "R12" else "R2000")
    doc.layers.add(LAYER, color=7)
    return doc, doc.modelspace()


def add_polyline(msp, x, y, vertices):
    pts = [(x + 0.04 * k, y + 0.02 * k, WIDTH, WIDTH, 0.0) for k in range(vertices)]
    msp.add_polyline2d(pts, format="xyseb",
                       dxfattribs={"layer": LAYER, "default_start_width": WIDTH, "default_end_width": WIDTH})


def add_circle(msp, x, y, _i):
    msp.add_circle((x, y), 0.015, dxfattribs={"layer": LAYER})


def add_text(msp, x, y, i):
    msp.add_text(f"Label {i}", dxfattribs={"layer": LAYER, "insert": (x, y), "height": 0.01})


def add_solid(msp, x, y, _i):
    msp.add_solid([(x, y), (x + 0.03, y), (x, y + 0.03), (x, y + 0.03)], dxfattribs={"layer": LAYER})


def grid(i):
    return (i % 1000) * 0.05, (i // 1000) * 0.05


def build_mix(msp, n):
    adders = (lambda m, x, y, i: add_polyline(m, x, y, 2), add_circle, add_text, add_solid)
    for i in range(n):
        x, y = grid(i)
        adders[i % 4](msp, x, y, i)


def build_census(msp, counts):
    i = 0
    simple = {"CIRCLE": add_circle, "TEXT": add_text, "SOLID": add_solid}
    for kind, add in simple.items():
        for _ in range(counts.get(kind, 0)):
            x, y = grid(i)
            add(msp, x, y, i)
            i += 1
    plines = counts.get("POLYLINE", 0)
    verts = counts.get("VERTEX", 0)
    for p in range(plines):
        # the vertices spread evenly over the polylines
        k = verts * (p + 1) // plines - verts * p // plines
        x, y = grid(i)
        add_polyline(msp, x, y, max(k, 2))
        i += 1
    lights = counts.get("LWPOLYLINE", 0)
    lverts = counts.get("LWVERTEX", 0)
    for p in range(lights):
        k = lverts * (p + 1) // lights - lverts * p // lights
        x, y = grid(i)
        pts = [(x + 0.04 * j, y + 0.02 * j, 0.0, 0.0, 0.0) for j in range(max(k, 2))]
        msp.add_lwpolyline(pts, format="xyseb", dxfattribs={"layer": LAYER, "const_width": WIDTH})
        i += 1
    others = {k: v for k, v in counts.items()
              if k not in simple and k not in ("POLYLINE", "VERTEX", "SEQEND", "LWPOLYLINE", "LWVERTEX")}
    if any(others.values()):
        print(f"ezdxf: kinds not written: {others}", file=sys.stderr)


def row(step, tool, work, seconds, mb, entities):
    path = os.environ.get("BENCH_ROWS")
    if path:
        with open(path, "a") as f:
            f.write(f"{step}\t{tool}\t{work}\t{seconds:.3f}\t{mb:.3f}\t{entities}\n")


def write(build, release, out, label, step, tool):
    t0 = time.perf_counter()
    doc, msp = new_doc(release)
    build(msp)
    t1 = time.perf_counter()
    doc.saveas(out)
    t2 = time.perf_counter()
    mb = os.path.getsize(out) / 1e6
    n = n_entities(msp)
    t = t2 - t0
    print(f"ezdxf {doc.dxfversion}: {label}, {mb:.1f} MB, {t:.3f} s (build {t1 - t0:.3f}, save {t2 - t1:.3f}), "
          f"{mb / t:.1f} MB/s, {n / t:.0f} entities/s")
    row(step, tool, f"{label}, {doc.dxfversion}, {mb:.1f} MB", t, mb, n)


def n_entities(msp):
    return sum(1 for _ in msp)


def main(argv):
    if len(argv) == 5 and argv[1] == "write":
        n = int(argv[2])
        write(lambda msp: build_mix(msp, n), argv[3], argv[4], f"{n} entities", f"write {argv[3].upper()}",
              "ezdxf new+saveas")
    elif len(argv) == 5 and argv[1] == "census":
        counts = {}
        for item in filter(None, argv[2].split(",")):
            kind, _, value = item.partition("=")
            counts[kind] = int(value)
        top = sum(v for k, v in counts.items() if k not in ("VERTEX", "SEQEND"))
        write(lambda msp: build_census(msp, counts), argv[3], argv[4],
              f"{top} entities ({counts.get('VERTEX', 0)} vertices)", "export",
              os.environ.get("BENCH_TOOL", "ezdxf new+saveas"))
    elif len(argv) == 3 and argv[1] == "read":
        path = argv[2]
        mb = os.path.getsize(path) / 1e6
        t0 = time.perf_counter()
        doc = ezdxf.readfile(path)
        n = n_entities(doc.modelspace())
        t = time.perf_counter() - t0
        print(f"ezdxf read: {mb:.1f} MB, {n} entities, {t:.3f} s, {mb / t:.1f} MB/s, {n / t:.0f} entities/s")
        row(os.environ.get("BENCH_STEP", "import"), "ezdxf readfile+walk", f"{n} entities, {mb:.1f} MB", t, mb, n)
    elif len(argv) == 4 and argv[1] == "binary":
        doc = ezdxf.readfile(argv[2])
        doc.saveas(argv[3], fmt="bin")
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
