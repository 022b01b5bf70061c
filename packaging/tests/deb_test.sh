#!/usr/bin/env bash
# Builds the source package's binary packages twice, as Debian builds them (dpkg-buildpackage,
# debhelper, dpkg-buildflags), from two copies of the tree in two folders, and checks them as
# a distribution's reviewer would: the two builds are byte-identical; lintian, pedantic, finds
# no error or warning in any; the desktop package pulls none of the server's libraries; every
# executable is stripped, hardened, and has its symbols in its package's -dbgsym by build id;
# the unit as packaged passes systemd-analyze verify; each program opens from the unpacked
# desktop package. The packages are left in OUT_DIR for the install test.
# The time stamps are the last commit's (SOURCE_DATE_EPOCH, which dpkg-buildpackage takes from
# the environment before debian/changelog); outside a git checkout, the changelog's.
# Usage: deb_test.sh SOURCE_DIR OUT_DIR JOBS PROGRAM...
set -uo pipefail
source_dir=$1 out=$2 jobs=$3
shift 3
for tool in dpkg-buildpackage dpkg-checkbuilddeps dh lintian readelf systemd-analyze; do
  if ! command -v "$tool" >/dev/null; then
    echo "OMITIDA: no hay $tool (paquetes dpkg-dev, debhelper, lintian, binutils y systemd); sin él no se puede construir ni revisar el paquete."
    exit 77
  fi
done
if ! missing=$(cd "$source_dir" && dpkg-checkbuilddeps 2>&1); then
  echo "OMITIDA: faltan dependencias de construcción ($missing): apt-get build-dep ./ las instala."
  exit 77
fi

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

# The tree as it stands (tracked files and new ones not ignored), without any build folder.
copy_tree() {
  local to=$1
  mkdir -p "$to"
  if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
      xargs -0 -r sh -c 'for f; do [ -e "$f" ] || [ -L "$f" ] && printf "%s\0" "$f"; done' sh |
      tar --null -T - -cf -) | tar -xf - -C "$to"
  else
    (cd "$source_dir" && tar --exclude='./build*' --exclude='./obj-*' -cf - .) | tar -xf - -C "$to"
  fi
}
if epoch=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) && [ -n "$epoch" ]; then
  export SOURCE_DATE_EPOCH=$epoch
fi
# Two folders of different depth, so that a path left in a file shows. The two builds at once,
# each on half the processors; the tests of the package's contents are ./test's own (nocheck).
half=$(((jobs + 1) / 2))
build_in() {
  local dir=$1
  copy_tree "$dir/ejercicios"
  (cd "$dir/ejercicios" &&
    DEB_BUILD_OPTIONS="nocheck parallel=$half" dpkg-buildpackage -us -uc -b) >"$dir.log" 2>&1
}
began=$(date +%s)
build_in "$work/a" &
first=$!
build_in "$work/b/segunda/copia" &
second=$!
built=0
wait "$first" && built=$((built + 1)) || { tail -40 "$work/a.log"; fail "dpkg-buildpackage in $work/a"; }
wait "$second" && built=$((built + 1)) ||
  { tail -40 "$work/b/segunda/copia.log"; fail "dpkg-buildpackage in $work/b/segunda/copia"; }
[ $built -eq 2 ] || exit 1
echo "dos construcciones con dpkg-buildpackage en $(($(date +%s) - began)) s, -j$half cada una"

a=$work/a b=$work/b/segunda/copia
made=$(cd "$a" && ls -1 -- *.deb 2>/dev/null)
expected="ejercicios-dbgsym_*.deb ejercicios-web-dbgsym_*.deb ejercicios-web_*.deb ejercicios_*.deb"
# shellcheck disable=SC2254
for pattern in $expected; do
  matches=$(cd "$a" && ls -1 -- $pattern 2>/dev/null | wc -l)
  [ "$matches" -eq 1 ] || { echo "FAIL: expected one $pattern, got: $made"; exit 1; }
done
for file in $made; do
  if ! cmp -s "$a/$file" "$b/$file"; then
    fail "two builds of one tree in two folders gave different $file"
    command -v diffoscope >/dev/null && diffoscope --text - "$a/$file" "$b/$file" | head -60
  fi
done
[ "$(cd "$b" && ls -1 -- *.deb)" = "$made" ] || fail "the second build made: $(ls "$b")"
deb_of() { ls "$a"/"$1"_*.deb; }
dbgsym_of() { ls "$a"/"$1"-dbgsym_*.deb; }
# Every file of every package carries the time stamp the build was given, none a later one.
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  for file in $made; do
    newer=$(dpkg-deb --fsys-tarfile "$a/$file" | tar -tv --full-time |
      awk -v e="$(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T')" '$4 " " $5 > e { print $6 }')
    [ -z "$newer" ] || fail "$file has files newer than the last commit: $newer"
  done
fi

# The desktop package pulls none of the server's libraries, and holds none of its files.
desktop_depends=$(dpkg-deb -f "$(deb_of ejercicios)" Depends)
for server_lib in libqt6network6 fonts-; do
  grep -q "$server_lib" <<<"$desktop_depends" && fail "ejercicios depends on $server_lib: $desktop_depends"
done
for package in ejercicios ejercicios-web; do
  mkdir -p "$work/root/$package"
  dpkg-deb -x "$(deb_of "$package")" "$work/root/$package"
done
[ -z "$(find "$work/root/ejercicios" -path '*ejercicios-web*')" ] ||
  fail "the desktop package holds server files: $(find "$work/root/ejercicios" -path '*ejercicios-web*')"

# Lintian: no error or warning in any (its pedantic and informational notes are shown).
for file in $made; do
  lintian --pedantic --display-info --fail-on error,warning "$a/$file" >"$work/lintian.log" 2>&1
  code=$?
  grep -v '^running with root privileges' "$work/lintian.log" | sed "s|^|lintian $file: |"
  [ $code -eq 0 ] || fail "lintian ended with status $code on $file"
  # Hardening lintian only notes: the flags must reach every executable.
  if grep -E '^I: .*hardening-' "$work/lintian.log"; then
    fail "lintian notes missing hardening in $file"
  fi
done

# Every executable stripped, hardened, and with its symbols in its own -dbgsym by build id.
elves=0
for package in ejercicios ejercicios-web; do
  root=$work/root/$package dbg=$work/dbgsym/$package
  mkdir -p "$dbg"
  dpkg-deb -x "$(dbgsym_of "$package")" "$dbg"
  while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] || continue
    elves=$((elves + 1))
    rel=${file#"$root"}
    # Each listing whole before it is searched: grep -q ending early would fail the pipe.
    sections=$(readelf -SW "$file") dynamic=$(readelf -dW "$file") segments=$(readelf -lW "$file")
    symbols=$(readelf -W --dyn-syms "$file")
    grep -q '\.debug_info' <<<"$sections" && fail "$rel is not stripped"
    if ! grep -q 'BIND_NOW' <<<"$dynamic" || ! grep -q GNU_RELRO <<<"$segments"; then
      fail "$rel is not linked with RELRO and BIND_NOW"
    fi
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$rel has no stack protector"
    id=$(readelf -n "$file" | sed -n 's/.*Build ID: //p')
    debug=$dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    if [ -z "$id" ] || ! grep -q '\.debug_info' <<<"$(readelf -S "$debug" 2>/dev/null)"; then
      fail "no debug symbols for $rel (build id '$id') in $package-dbgsym"
    fi
  done < <(find "$root" -type f -print0)
done
[ $elves -ge $(($# + 2)) ] ||
  fail "$elves executables in the packages, expected the $# programs, ejercicios and the server at least"

# The unit as packaged: its server and man page where it says, the hardening scored. The root
# holds the package and the system's targets the unit is ordered after.
unit_root=$work/root/ejercicios-web
unit=$(cd "$unit_root" && find . -path '*/systemd/system/ejercicios-web.service' | sed 's/^\.//')
[ -n "$unit" ] || fail "ejercicios-web holds no unit"
cp /usr/lib/systemd/system/*.target "$unit_root$(dirname "$unit")/" 2>/dev/null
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
for file in $made; do cp "$a/$file" "$out/"; done
[ $status -eq 0 ] && echo "OK: $(echo $made), the same in two builds, lintian clean, $elves executables stripped and hardened with their symbols, the unit verified, ${#started[@]} programs opened"
exit $status
