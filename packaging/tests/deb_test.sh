#!/usr/bin/env bash
# Builds the two Debian packages and their -dbgsym companions twice and checks them as a
# distribution's reviewer would: the two builds are byte-identical; lintian finds no error or
# warning in any of the four (its pedantic and informational notes are shown); each package's
# Depends is what dpkg-shlibdeps finds for its executables plus what it reads by name, and the
# desktop one pulls none of the server's libraries; every executable is stripped, hardened and
# has its symbols in its package's -dbgsym; the unit as packaged passes systemd-analyze verify;
# each program opens from the unpacked desktop package. The packages are left in OUT_DIR for
# the install test.
# Usage: deb_test.sh CPACK BUILD_DIR OUT_DIR PROGRAM...
set -uo pipefail
cpack=$1 build=$2 out=$3
shift 3
for tool in dpkg-deb dpkg-shlibdeps file lintian readelf systemd-analyze; do
  if ! command -v "$tool" >/dev/null; then
    echo "OMITIDA: no hay $tool (paquetes dpkg-dev, file, lintian, binutils y systemd); sin él no se puede construir ni revisar el .deb."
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
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

# Two runs of one tree, one after the other (they install from the same build tree).
for run in a b; do
  if ! (cd "$work" && "$cpack" --config "$build/CPackConfig.cmake" -B "$work/$run") >"$work/cpack.log" 2>&1
  then
    cat "$work/cpack.log"
    echo "FAIL: cpack"
    exit 1
  fi
done
made=$(cd "$work/a" && ls -1 -- *.deb *.ddeb 2>/dev/null)
expected="ejercicios-dbgsym_*.ddeb ejercicios-web-dbgsym_*.ddeb ejercicios-web_*.deb ejercicios_*.deb"
# shellcheck disable=SC2254
for pattern in $expected; do
  matches=$(cd "$work/a" && ls -1 -- $pattern 2>/dev/null | wc -l)
  [ "$matches" -eq 1 ] || { echo "FAIL: expected one $pattern, got: $made"; exit 1; }
done
for file in $made; do
  cmp -s "$work/a/$file" "$work/b/$file" || fail "two cpack runs of one tree gave different $file"
done
[ "$(cd "$work/b" && ls -1 -- *.deb *.ddeb)" = "$made" ] || fail "the second run made: $(ls "$work/b")"
deb_of() { ls "$work"/a/"$1"_*.deb; }
ddeb_of() { ls "$work"/a/"$1"-dbgsym_*.ddeb; }

# The names Depends lists (without versions), one a line, sorted.
names() { tr ',' '\n' | sed 's/^ *//; s/ .*//' | sed '/^$/d' | sort; }

# Each package with its section and what it reads by name beyond its libraries.
declare -A section=([ejercicios]=education [ejercicios-web]=web)
declare -A by_name=([ejercicios]="" [ejercicios-web]="fonts-liberation2 fonts-liberation fonts-lato fonts-symbola")
for package in ejercicios ejercicios-web; do
  deb=$(deb_of "$package")
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = "$package" ] || fail "$(basename "$deb") is package '$(field Package)'"
  [ "$(field Section)" = "${section[$package]}" ] || fail "$package: Section is '$(field Section)'"
  [ -n "$(field Maintainer)" ] || fail "$package: no Maintainer"
  # English descriptions: a Spanish one would show its accents or its articles.
  if field Description | grep -qiE '[áéíóúñ]|\b(los|las|una|cada|números)\b'; then
    fail "$package: the Description is not in English: $(field Description)"
  fi
  root=$work/root/$package
  mkdir -p "$root"
  dpkg-deb -x "$deb" "$root"
  elves=()
  while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] && elves+=("$file")
  done < <(find "$root" -type f -print0)
  mkdir -p "$work/shlibs/$package/debian"
  printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" \
    >"$work/shlibs/$package/debian/control"
  found=$(cd "$work/shlibs/$package" && dpkg-shlibdeps -O "${elves[@]/#/-e}" 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p')
  wanted=$( (names <<<"$found"; printf "%s\n" ${by_name[$package]}) | sed "/^$/d" | sort)
  actual=$(field Depends | names)
  if [ "$actual" != "$wanted" ]; then
    fail "$package: Depends is not what its executables need and what it reads by name:"
    diff <(echo "$wanted") <(echo "$actual") | sed -n 's/^</  missing: /p; s/^>/  extra: /p'
  fi
  # Versions as dpkg-shlibdeps gave them.
  while IFS= read -r dep; do
    [ -z "$dep" ] && continue
    grep -qF -- "$dep" <<<"$(field Depends)" || fail "$package: Depends lacks '$dep'"
  done < <(tr ',' '\n' <<<"$found" | sed 's/^ *//')
done
desktop_depends=$(dpkg-deb -f "$(deb_of ejercicios)" Depends)
for server_lib in libqt6network6 libqt6httpserver6 libqt6websockets6 fonts-; do
  grep -q "$server_lib" <<<"$desktop_depends" && fail "ejercicios depends on $server_lib: $desktop_depends"
done
grep -Eq '(^|, )qt6-wayland( |,|$)' <<<"$(dpkg-deb -f "$(deb_of ejercicios)" Recommends)" ||
  fail "ejercicios does not recommend qt6-wayland"
[ -z "$(find "$work/root/ejercicios" -path '*ejercicios-web*')" ] ||
  fail "the desktop package holds server files: $(find "$work/root/ejercicios" -path '*ejercicios-web*')"

# Lintian: no error or warning in any, and none of the notes a plain CPack build draws.
for file in $made; do
  lintian --pedantic --display-info --fail-on error,warning "$work/a/$file" \
    >"$work/lintian.log" 2>&1
  code=$?
  grep -v '^running with root privileges' "$work/lintian.log" | sed "s|^|lintian $file: |"
  [ $code -eq 0 ] || fail "lintian ended with status $code on $file"
  if grep -E '^I: .*(hardening-|binary-has-unneeded-section)' "$work/lintian.log"; then
    fail "lintian notes missing hardening or unneeded sections in $file"
  fi
done

# Every executable stripped, hardened, and with its symbols in its own -dbgsym by build id.
elves=0
for package in ejercicios ejercicios-web; do
  root=$work/root/$package dbg=$work/dbgsym/$package
  mkdir -p "$dbg"
  dpkg-deb -x "$(ddeb_of "$package")" "$dbg"
  while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] || continue
    elves=$((elves + 1))
    rel=${file#"$root"}
    readelf -S "$file" | grep -q '\.debug_info' && fail "$rel is not stripped"
    if ! readelf -d "$file" | grep -q 'BIND_NOW' || ! readelf -lW "$file" | grep -q GNU_RELRO; then
      fail "$rel is not linked with RELRO and BIND_NOW"
    fi
    id=$(readelf -n "$file" | sed -n 's/.*Build ID: //p')
    debug=$dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    if [ -z "$id" ] || ! readelf -S "$debug" 2>/dev/null | grep -q '\.debug_info'; then
      fail "no debug symbols for $rel (build id '$id') in $package-dbgsym"
    fi
  done < <(find "$root" -type f -print0)
done
[ $elves -ge $(($# + 3)) ] ||
  fail "$elves executables in the packages, expected the $# programs, ejercicios, the server and its session at least"

# The unit as packaged: its server and man page where it says, the hardening scored. The root
# holds the package and the system's targets the unit is ordered after.
unit_root=$work/root/ejercicios-web
cp /usr/lib/systemd/system/*.target "$unit_root/usr/lib/systemd/system/" 2>/dev/null
unit=/usr/lib/systemd/system/ejercicios-web.service
if ! MANPATH=$unit_root/usr/share/man systemd-analyze verify --root="$unit_root" "$unit" \
  >"$work/verify.log" 2>&1; then
  cat "$work/verify.log"
  fail "systemd-analyze verify on the packaged unit"
fi
exposure=$(systemd-analyze security --offline=true --root="$unit_root" ejercicios-web.service 2>&1 |
  sed -n 's/.*Overall exposure level for ejercicios-web.service: \([0-9.]*\).*/\1/p')
echo "systemd-analyze security: exposure $exposure"
awk -v e="${exposure:-10}" 'BEGIN { exit !(e <= 2.0) }' || fail "the unit's exposure is ${exposure:-unknown}, above 2.0"

# Each program opens through the one command, which becomes it.
root=$work/root/ejercicios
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
    [ "$exe" = "$root/usr/libexec/ejercicios/$name" ] || fail "'ejercicios $name' from the package runs $exe"
    kill "$pid"
  else
    wait "$pid"
    fail "$name from the package ended at start with status $?: $(cat "$work/$name.log")"
  fi
done

rm -rf "$out"
mkdir -p "$out"
for file in $made; do cp "$work/a/$file" "$out/"; done
[ $status -eq 0 ] && echo "OK: $(echo $made), the same in two builds, lintian clean, Depends as dpkg-shlibdeps finds, $elves executables stripped and hardened with their symbols, the unit verified, ${#started[@]} programs opened"
exit $status
