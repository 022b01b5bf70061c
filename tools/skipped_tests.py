#!/usr/bin/env python3
"""Reads ctest's JUnit report (--output-junit) and prints every test that did not run, with what
it said about why. Exits 1 when there is one, 0 when every test ran."""
import sys
import xml.etree.ElementTree as ET


def main(path):
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as error:
        print(f"No se pudo leer el informe de ctest: {error}", file=sys.stderr)
        return 1
    skipped = [case for case in root.iter("testcase")
               if case.get("status") in ("notrun", "disabled")]
    for case in skipped:
        said = (case.findtext("system-out") or "").strip().splitlines()
        reason = " / ".join(line.strip() for line in said[-3:] if line.strip())
        print(f"Omitida: {case.get('name')}: {reason or 'sin motivo dado'}", file=sys.stderr)
    return 1 if skipped else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
