#!/usr/bin/env bash
# ejercicios-web's own command line: --help in Spanish alone, --version as GNU programs give
# it, a wrong option with status 2, and a failed write of either with status 1.
# Usage: command_test.sh SERVER VERSION
set -uo pipefail
server=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}
run() {
  "$server" "$@" >"$work/out" 2>"$work/err" </dev/null
  code=$?
}

for option in --help -h; do
  run "$option"
  { [ $code -eq 0 ] && [ ! -s "$work/err" ] && grep -q '^Uso: ejercicios-web ' "$work/out" &&
    grep -q -- '--listen DIRECCIÓN:PUERTO' "$work/out" && ! grep -qiE 'usage|displays|options:' "$work/out"; } ||
    fail "$option: status $code: $(cat "$work/out" "$work/err")"
done

run --version
{ [ $code -eq 0 ] && [ "$(head -1 "$work/out")" = "ejercicios-web (ejercicios) $version" ] &&
  grep -q '^Copyright (c) ' "$work/out" && grep -q '^Licencia MIT' "$work/out"; } ||
  fail "--version: status $code: $(cat "$work/out" "$work/err")"

for wrong in --nada "--max-per-address x" "--listen"; do
  # shellcheck disable=SC2086
  run $wrong
  { [ $code -eq 2 ] && [ ! -s "$work/out" ] && grep -q '^ejercicios-web: ' "$work/err" &&
    grep -qF -- '--help' "$work/err"; } ||
    fail "'$wrong': status $code: $(cat "$work/out" "$work/err")"
done

for option in --help --version; do
  "$server" "$option" >/dev/full 2>"$work/err"
  code=$?
  { [ $code -eq 1 ] && grep -q 'error al escribir' "$work/err"; } ||
    fail "$option >/dev/full: status $code: $(cat "$work/err")"
done

[ $status -eq 0 ] && echo "OK: ejercicios-web --help, --version, wrong options, a failed write"
exit $status
