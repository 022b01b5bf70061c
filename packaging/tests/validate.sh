#!/usr/bin/env bash
# Validates the AppStream file (first argument) and every menu entry (the rest).
# A hint or warning from either fails too: the files are ours to keep clean.
set -uo pipefail
for tool in desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "OMITIDA: no hay $tool (paquetes desktop-file-utils y appstream)."
    exit 77
  fi
done
metainfo=$1
shift
if [ $# -eq 0 ]; then
  echo "FAIL: no menu entries to validate"
  exit 1
fi

status=0
for entry in "$@"; do
  if ! out=$(desktop-file-validate "$entry" 2>&1) || [ -n "$out" ]; then
    echo "FAIL: $entry"
    echo "$out"
    status=1
  fi
done
# Pedantic, and any note at all (an info or a pedantic hint too) fails.
if ! out=$(appstreamcli validate --pedantic --no-net --explain "$metainfo" 2>&1) ||
  grep -qE '^[EWIP]: ' <<<"$out"; then
  echo "FAIL: $metainfo"
  echo "$out"
  status=1
fi
[ $status -eq 0 ] && echo "OK: $# menu entries and $(basename "$metainfo")"
exit $status
