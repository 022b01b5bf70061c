#!/usr/bin/env bash
# Builds the Debian package and its -dbgsym companion, has lintian check the package (any error
# or warning fails, and so do the hardening and stripping notes), unpacks it into a temporary
# root and opens each program there through `ejercicios NAME` with no display: each must still
# be running a second later, as that program.
# Usage: deb_test.sh CPACK BUILD_DIR PROGRAM...
set -uo pipefail
cpack=$1 build=$2
shift 2
for tool in dpkg-deb dpkg-shlibdeps file lintian readelf; do
  if ! command -v "$tool" >/dev/null; then
    echo "OMITIDA: no hay $tool (paquetes dpkg-dev, file, lintian y binutils); sin él no se puede construir ni revisar el .deb."
    exit 77
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if ! (cd "$work" && "$cpack" --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1
then
  cat "$work/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
debs=("$work"/out/*.deb)
ddebs=("$work"/out/*-dbgsym_*.ddeb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ] || [ ${#ddebs[@]} -ne 1 ] || [ ! -f "${ddebs[0]}" ]
then
  echo "FAIL: expected one .deb and one -dbgsym .ddeb, got: $(ls "$work/out")"
  exit 1
fi
deb=${debs[0]} ddeb=${ddebs[0]}

status=0
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ejercicios ] || { echo "FAIL: Package is '$(field Package)'"; status=1; }
[ "$(field Section)" = education ] || { echo "FAIL: Section is '$(field Section)'"; status=1; }
[ -n "$(field Maintainer)" ] || { echo "FAIL: no Maintainer"; status=1; }
depends=$(field Depends)
for dep in libqt6widgets6 'libicu[0-9]+' fonts-liberation2 fonts-liberation fonts-lato \
  qt6-translations-l10n; do
  if ! grep -Eq "(^|, )$dep( |,|$)" <<<"$depends"; then
    echo "FAIL: Depends lacks $dep: $depends"
    status=1
  fi
done

if ! grep -Eq "(^|, )qt6-wayland( |,|$)" <<<"$(field Depends), $(field Recommends)"; then
  echo "FAIL: neither Depends nor Recommends names qt6-wayland"
  status=1
fi

# Lintian: no error or warning, and none of the notes a plain CPack build draws.
lintian --info --display-info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1
code=$?
grep -v '^running with root privileges' "$work/lintian.log"
if [ $code -ne 0 ]; then
  echo "FAIL: lintian ended with status $code"
  status=1
fi
if grep -E '^I: .*(hardening-|binary-has-unneeded-section)' "$work/lintian.log"; then
  echo "FAIL: lintian notes missing hardening or unneeded sections"
  status=1
fi

root=$work/root
dbg=$work/dbgsym
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$ddeb" "$dbg"
# Every executable stripped, hardened, and with its symbols in the -dbgsym package by build id.
elves=0
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] || continue
  elves=$((elves + 1))
  rel=${file#"$root"}
  if readelf -S "$file" | grep -q '\.debug_info'; then
    echo "FAIL: $rel is not stripped"
    status=1
  fi
  if ! readelf -d "$file" | grep -q 'BIND_NOW' || ! readelf -lW "$file" | grep -q GNU_RELRO; then
    echo "FAIL: $rel is not linked with RELRO and BIND_NOW"
    status=1
  fi
  id=$(readelf -n "$file" | sed -n 's/.*Build ID: //p')
  debug=$dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
  if [ -z "$id" ] || ! readelf -S "$debug" 2>/dev/null | grep -q '\.debug_info'; then
    echo "FAIL: no debug symbols for $rel (build id '$id') in $(basename "$ddeb")"
    status=1
  fi
done < <(find "$root" -type f -print0)
if [ $elves -lt $(($# + 1)) ]; then
  echo "FAIL: $elves executables in the package, expected the $# programs and ejercicios at least"
  status=1
fi

# Each program opens through the one command, which becomes it.
declare -A started
for name in "$@"; do
  QT_QPA_PLATFORM=offscreen "$root/usr/bin/ejercicios" "$name" >"$work/$name.log" 2>&1 &
  started[$name]=$!
  pids+=($!)
done
sleep 1
for name in "${!started[@]}"; do
  pid=${started[$name]}
  if kill -0 "$pid" 2>/dev/null; then
    exe=$(readlink "/proc/$pid/exe")
    if [ "$exe" != "$root/usr/libexec/ejercicios/$name" ]; then
      echo "FAIL: 'ejercicios $name' from the package runs $exe"
      status=1
    fi
    kill "$pid"
  else
    wait "$pid"
    echo "FAIL: $name from the package ended at start with status $?:"
    cat "$work/$name.log"
    status=1
  fi
done

[ $status -eq 0 ] && echo "OK: $(basename "$deb"), lintian clean, $elves executables stripped and hardened with their symbols in $(basename "$ddeb"); ${#started[@]} programs opened from it"
exit $status
