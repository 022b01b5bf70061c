#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root and starts each of its programs
# from there with no display: each must still be running a second later.
# Usage: deb_test.sh CPACK BUILD_DIR NAME...
set -uo pipefail
cpack=$1 build=$2
shift 2
for tool in dpkg-deb dpkg-shlibdeps file; do
  if ! command -v "$tool" >/dev/null; then
    echo "OMITIDA: no hay $tool (paquetes dpkg-dev y file); sin él no se puede construir el .deb."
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
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: expected one .deb, got: ${debs[*]}"
  exit 1
fi
deb=${debs[0]}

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

root=$work/root
dpkg-deb -x "$deb" "$root"
declare -A started
for name in "$@"; do
  program=$root/usr/bin/$name
  if [ ! -x "$program" ]; then
    echo "FAIL: the package has no usr/bin/$name"
    status=1
    continue
  fi
  QT_QPA_PLATFORM=offscreen "$program" >"$work/$name.log" 2>&1 &
  started[$name]=$!
  pids+=($!)
done
sleep 1
for name in "${!started[@]}"; do
  pid=${started[$name]}
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
  else
    wait "$pid"
    echo "FAIL: $name from the package ended at start with status $?:"
    cat "$work/$name.log"
    status=1
  fi
done

[ $status -eq 0 ] && echo "OK: $(basename "$deb"); ${#started[@]} programs started from it"
exit $status
