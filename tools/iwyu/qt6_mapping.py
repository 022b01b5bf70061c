#!/usr/bin/env python3
"""Writes an include-what-you-use mapping for the Qt 6 headers of this machine: each module's
lower-case header (qstring.h) is private, and the class header that includes it (<QString>)
is what a source includes. Usage: qt6_mapping.py QT_INCLUDE_DIR OUT.imp"""
import json
import pathlib
import re
import sys


def main(root, out):
    publics = {}  # (module, qstring.h) -> [QString, QStringRef, ...]
    for module in sorted(p for p in pathlib.Path(root).iterdir() if p.name.startswith("Qt")):
        for public in sorted(module.iterdir()):
            # A class header is extensionless, capitalised, and holds one include.
            if public.suffix or not public.name.startswith("Q") or not public.is_file():
                continue
            text = public.read_text(errors="replace")
            match = re.fullmatch(r'#include "([a-z0-9_]+\.h)"\s*', text)
            if match:
                publics.setdefault((module.name, match.group(1)), []).append(public.name)
    rows = []
    for (module, private), names in sorted(publics.items()):
        # Every class header of it provides it; the one named after it (qstring.h: QString)
        # comes first, as the one suggested.
        stem = private[:-2]
        names.sort(key=lambda n: n.lower() not in (stem, "qt" + stem[1:]))
        for public in names:
            for spelled in (f"<{private}>", f"<{module}/{private}>"):
                rows.append({"include": [spelled, "private", f"<{public}>", "public"]})
    pathlib.Path(out).write_text(json.dumps(rows, indent=0) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
