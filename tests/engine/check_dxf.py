"""Checks DXF files with ezdxf: strict load, then recover and audit. Prints one line per file: OK or the problems."""
import sys

import ezdxf
from ezdxf import recover

for path in sys.argv[1:]:
    problems = []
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
    except Exception as exc:  # noqa: BLE001
        problems.append(f"recover: {exc}")
    print(path + "\t" + ("OK" if not problems else " | ".join(problems)), flush=True)
