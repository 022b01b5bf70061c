#!/usr/bin/env bash
# The ejercicios command from the build tree: --list, --help, --version, an unknown name or
# option, and a name, which opens that program.
# Usage: command_test.sh BIN_DIR VERSION PROGRAMS_TSV
set -uo pipefail
bin=$1 version=$2 tsv=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
fail() {
  echo "FAIL: $*"
  status=1
}
# run ARGS...: the command's status in $code, its outputs in $work/out and $work/err.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/ejercicios" "$@" \
    >"$work/out" 2>"$work/err" </dev/null
  code=$?
}

# The list ./run prints: each name padded to 7, then its summary.
expected=$(while IFS=$'\t' read -r name summary; do printf '%-7s %s\n' "$name" "$summary"; done <"$tsv")

run --list
{ [ $code -eq 0 ] && [ "$(cat "$work/out")" = "$expected" ] && [ ! -s "$work/err" ]; } ||
  fail "--list: status $code, printed: $(cat "$work/out" "$work/err")"

for option in --help -h; do
  run "$option"
  { [ $code -eq 0 ] && grep -q '^Uso: ejercicios ' "$work/out" && grep -qF -- "--list" "$work/out" &&
    grep -qxF -- "$(head -1 <<<"$expected")" "$work/out" && [ ! -s "$work/err" ]; } ||
    fail "$option: status $code, printed: $(cat "$work/out" "$work/err")"
done

# The version, then the copyright and licence lines as GNU programs give them.
run --version
{ [ $code -eq 0 ] && [ "$(head -1 "$work/out")" = "ejercicios $version" ] &&
  grep -q '^Copyright (c) ' "$work/out" && grep -q '^Licencia MIT' "$work/out"; } ||
  fail "--version: status $code, printed: $(cat "$work/out" "$work/err")"

# A write that fails is an error, not a silent success.
for option in --help --version --list; do
  "$bin/ejercicios" "$option" >/dev/full 2>"$work/err"
  code=$?
  { [ $code -eq 1 ] && grep -q '^ejercicios: error al escribir' "$work/err"; } ||
    fail "$option >/dev/full: status $code, said: $(cat "$work/err")"
done

# Not a program, in any of the ways a user may type one: the list on stderr, status 2.
# (No program is named with a hyphen: a name is also a C++ namespace.)
for wrong in sin-programa UNO --lista -x "" "uno "; do
  run "$wrong"
  { [ $code -eq 2 ] && [ ! -s "$work/out" ] && grep -qF "«$wrong»" "$work/err" &&
    [ "$(grep -vF -e '«' -e '--help' "$work/err")" = "$expected" ]; } ||
    fail "'$wrong': status $code, printed: $(cat "$work/out" "$work/err")"
done

# A name opens that program: with no display it is the program that says so, under its name.
while IFS=$'\t' read -r name _; do
  run "$name"
  { [ $code -eq 1 ] && [[ $(cat "$work/err") == "$name: no hay pantalla gráfica"* ]]; } ||
    fail "'$name' did not open $name: status $code, printed: $(cat "$work/out" "$work/err")"
done <"$tsv"

# And it runs as that program, with the arguments after the name.
QT_QPA_PLATFORM=offscreen "$bin/ejercicios" dos -platform offscreen >/dev/null 2>&1 &
pid=$!
sleep 1
if kill -0 $pid 2>/dev/null; then
  [ "$(readlink /proc/$pid/exe)" = "$(readlink -f "$bin/dos")" ] || fail "'ejercicios dos' runs $(readlink /proc/$pid/exe)"
  # The whole command line: the program, then exactly the arguments after the name.
  mapfile -d '' argv </proc/$pid/cmdline
  { [ "${#argv[@]}" -eq 3 ] && [ "${argv[0]##*/}" = dos ] && [ "${argv[1]}" = -platform ] &&
    [ "${argv[2]}" = offscreen ]; } ||
    fail "'ejercicios dos -platform offscreen' runs as: $(tr '\0' ' ' </proc/$pid/cmdline)"
  kill $pid
else
  fail "'ejercicios dos' ended at start"
fi
wait 2>/dev/null

[ $status -eq 0 ] && echo "OK: ejercicios --list, --help, --version, unknown names and every program"
exit $status
