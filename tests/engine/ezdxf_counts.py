"""Prints the entity counts by type of every block of DXF files as ezdxf reads them.

Output, tab-separated: "FILE path mode" then "BLOCK name TYPE=n ..." lines; mode is strict, recover or failed.
"""
import sys

import ezdxf
from ezdxf import recover

for path in sys.argv[1:]:
    try:
        doc = ezdxf.readfile(path)
        mode = "strict"
    except Exception:  # noqa: BLE001
        try:
            doc, _ = recover.readfile(path)
            mode = "recover"
        except Exception:  # noqa: BLE001
            print(f"FILE\t{path}\tfailed", flush=True)
            continue
    lines = []
    try:
        for block in doc.blocks:
            c = {}
            for e in block:
                c[e.dxftype()] = c.get(e.dxftype(), 0) + 1
            lines.append("BLOCK\t" + block.name.lower() + "".join(f"\t{k}={v}" for k, v in sorted(c.items())))
    except Exception:  # noqa: BLE001
        mode, lines = "failed", []
    print(f"FILE\t{path}\t{mode}", flush=True)
    for line in lines:
        print(line, flush=True)
