"""Checks exported DXF files with ezdxf: strict load, recover and audit, and every model-space
entity on the layer "Sheet". Prints one line per file: the path, a tab, then OK and the entity
counts ("OK POLYLINE=12 TEXT=3"), or the problems."""
import sys
from collections import Counter

import ezdxf
from ezdxf import recover

for path in sys.argv[1:]:
    problems = []
    counts = Counter()
    try:
        ezdxf.readfile(path)
    except Exception as exc:  # noqa: BLE001
        problems.append(f"readfile: {exc}")
    try:
        doc, auditor = recover.readfile(path)
        auditor = doc.audit() if not (auditor.has_errors or auditor.has_fixes) else auditor
        for e in auditor.errors:
            problems.append(f"error: {e.message}")
        for f in auditor.fixes:
            problems.append(f"fix: {f.message}")
        for e in doc.modelspace():
            counts[e.dxftype()] += 1
            if e.dxf.layer != "Sheet":
                problems.append(f"{e.dxftype()} on layer {e.dxf.layer}")
    except Exception as exc:  # noqa: BLE001
        problems.append(f"recover: {exc}")
    summary = " ".join(f"{k}={v}" for k, v in sorted(counts.items()))
    print(path + "\t" + ("OK " + summary if not problems else " | ".join(problems)), flush=True)
