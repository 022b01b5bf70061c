#!/usr/bin/env python3
"""Fails when a program of the registry (programs.tsv) is missing from a suite that runs every
program: each must have a case in each of the suites below (the layout and screen-reader tests
read the registry themselves).
Usage: every_suite.py BUILD_DIR"""
import subprocess
import sys

# A test name per suite, with {} for the program's name.
SUITES = [
    "Programs/HostileInput.GivesTheOutcomeItsProgramDefines/{}",
    "Programs/HostileInput.HasADefinedOutcomeInEveryBox/{}",
    "Programs/RandomRun.KeepsEveryWindowSound/{}",
    "Programs/QtRun.RunsAScriptCleanly/{}",
    "Programs/QtRun.TakesA1MBPasteWithoutFreezing/{}",
]


def main(build):
    with open(f"{build}/programs.tsv", encoding="utf-8") as f:
        names = [line.split("\t")[0] for line in f if line.strip()]
    listing = subprocess.run(["ctest", "--test-dir", build, "-N"], capture_output=True,
                             text=True, check=True).stdout
    tests = {line.split(": ", 1)[1].strip() for line in listing.splitlines() if "Test #" in line
             and ": " in line}
    missing = [suite.format(name) for name in names for suite in SUITES
               if suite.format(name) not in tests]
    for m in missing:
        print(f"Falta en las pruebas: {m}", file=sys.stderr)
    if not names:
        print("programs.tsv no nombra ningún programa", file=sys.stderr)
        return 1
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
