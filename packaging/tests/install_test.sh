#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands where: the commands in bin,
# each with its man page, the programs under libexec/ejercicios, a menu entry and an icon for
# each program and the launcher, the AppStream file, the licence and changelog, and nothing
# else in those places. Then the installed command lists the programs and opens one.
# Usage: install_test.sh CMAKE BUILD_DIR ID_PREFIX SUITE_ID "COMMAND..." PROGRAM...
set -euo pipefail
cmake=$1 build=$2 prefix_id=$3 suite_id=$4
read -r -a commands <<<"$5"
shift 5
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

"$cmake" --install "$build" --prefix "$root" >"$root.log" 2>&1 || { cat "$root.log"; exit 1; }
rm -f "$root.log"

id_of() { if [ "$1" = ejercicios ]; then echo "$suite_id"; else echo "$prefix_id.$1"; fi; }

status=0
# Compares a directory's listing with the expected names, one a line.
same() {
  local dir=$1 expected=$2 actual
  actual=$(ls -1 "$root/$dir" 2>/dev/null | sort)
  if [ "$actual" != "$(sort <<<"$expected")" ]; then
    echo "FAIL: $dir holds:"
    echo "$actual"
    echo "expected:"
    sort <<<"$expected"
    status=1
  fi
}

entries=("$@" ejercicios)
same bin "$(printf '%s\n' "${commands[@]}")"
same share/man/man1 "$(printf '%s.1\n' "${commands[@]}")"
same libexec/ejercicios "$(printf '%s\n' "$@")"
# The licence and changelog (beside what else the package documents).
for package in "${commands[@]}"; do
  for doc in copyright changelog; do
    [ -f "$root/share/doc/$package/$doc" ] || { echo "FAIL: no share/doc/$package/$doc"; status=1; }
  done
done
same share/applications "$(for n in "${entries[@]}"; do echo "$(id_of "$n").desktop"; done)"
same share/icons/hicolor/scalable/apps "$(for n in "${entries[@]}"; do echo "$(id_of "$n").svg"; done)"
# Beside each SVG the PNG sizes a theme expects, each of its size; no SVG draws text, which
# would depend on the faces present.
for size in 16 24 32 48 64 128 256; do
  same "share/icons/hicolor/${size}x$size/apps" "$(for n in "${entries[@]}"; do echo "$(id_of "$n").png"; done)"
  for png in "$root/share/icons/hicolor/${size}x$size/apps/"*.png; do
    [ "$(file -b "$png" | grep -o '[0-9]* x [0-9]*')" = "$size x $size" ] ||
      { echo "FAIL: $png is $(file -b "$png")"; status=1; }
  done
done
if grep -l '<text' "$root/share/icons/hicolor/scalable/apps/"*.svg; then
  echo "FAIL: icons draw <text>"
  status=1
fi
same share/metainfo "$suite_id.metainfo.xml"

# Each program's entry opens it through the command, the launcher's opens the launcher; each
# shows an installed icon.
for n in "${entries[@]}"; do
  entry=$root/share/applications/$(id_of "$n").desktop
  [ -f "$entry" ] || continue
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  icon=$(sed -n 's/^Icon=//p' "$entry")
  expected="ejercicios $n"
  [ "$n" = ejercicios ] && expected=ejercicios
  if [ "$exec_line" != "$expected" ]; then
    echo "FAIL: $entry starts '$exec_line', not '$expected'"
    status=1
  fi
  if [ ! -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ]; then
    echo "FAIL: $entry shows icon '$icon', not installed"
    status=1
  fi
done
# The AppStream file, of the desktop package, provides its command, and no program of libexec
# nor the server of the other package.
provided=$(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$root/share/metainfo/$suite_id.metainfo.xml" | sort)
if [ "$provided" != ejercicios ]; then
  echo "FAIL: the AppStream file provides: $provided"
  status=1
fi
if ! grep -q "<launchable type=\"desktop-id\">$suite_id.desktop</launchable>" \
  "$root/share/metainfo/$suite_id.metainfo.xml"; then
  echo "FAIL: the AppStream file does not launch $suite_id.desktop"
  status=1
fi

# A completion for each command where bash-completion looks.
same share/bash-completion/completions "$(printf '%s\n' "${commands[@]}")"
# Each completes what it takes: ejercicios the names of the programs, ejercicios-web its options.
# complete_words FILE FUNCTION WORD...: what FUNCTION of FILE offers for the last WORD.
complete_words() {
  local file=$1 function=$2
  shift 2
  timeout 10 bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    "$0" 2>/dev/null; printf "%s\n" "${COMPREPLY[@]}"' "$function" "$file" "$@" </dev/null
}
completions=$root/share/bash-completion/completions
got=$(complete_words "$completions/ejercicios" _ejercicios "$root/bin/ejercicios" "")
[ "$got" = "$(printf '%s\n' "$@" --list --help --version)" ] ||
  { echo "FAIL: ejercicios completes to: $got"; status=1; }
got=$(complete_words "$completions/ejercicios" _ejercicios "$root/bin/ejercicios" "c")
[ "$got" = "$(printf '%s\n' "$@" | grep '^c')" ] || { echo "FAIL: ejercicios c completes to: $got"; status=1; }
if [ -f "$completions/ejercicios-web" ]; then
  got=$(complete_words "$completions/ejercicios-web" _ejercicios_web ejercicios-web --si)
  [ "$got" = --site ] || { echo "FAIL: ejercicios-web --si completes to: $got"; status=1; }
  got=$(complete_words "$completions/ejercicios-web" _ejercicios_web ejercicios-web --max-per-address "")
  [ -z "$got" ] || { echo "FAIL: ejercicios-web --max-per-address offers: $got"; status=1; }
fi

# The unit, written for the prefix installed into, runs the installed server and points at its
# installed documentation.
unit=$root/lib/systemd/system/ejercicios-web.service
if [[ " ${commands[*]} " == *" ejercicios-web "* ]]; then
  grep -qx "ExecStart=$root/bin/ejercicios-web --listen 127.0.0.1:8080" "$unit" ||
    { echo "FAIL: the unit's ExecStart: $(grep ExecStart "$unit")"; status=1; }
  doc=$(sed -n 's|^Documentation=.*file://\([^ ]*\).*|\1|p' "$unit")
  [ -f "$doc" ] || { echo "FAIL: the unit's documentation $doc is not installed"; status=1; }
fi

# The installed command finds the programs under libexec: with no display, the one it opens
# says so under its own name.
listed=$("$root/bin/ejercicios" --list | cut -d' ' -f1)
if [ "$listed" != "$(printf '%s\n' "$@")" ]; then
  echo "FAIL: the installed ejercicios --list gives: $listed"
  status=1
fi
for n in "$@"; do
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/ejercicios" "$n" 2>&1) && code=0 || code=$?
  if [ $code -ne 1 ] || [[ $said != "$n: no hay pantalla gráfica"* ]]; then
    echo "FAIL: the installed 'ejercicios $n' did not open $root/libexec/ejercicios/$n: status $code, $said"
    status=1
  fi
done

[ $status -eq 0 ] && echo "OK: ${#commands[@]} command(s) in bin with man pages, $# programs in libexec, ${#entries[@]} menu entries and icons"
exit $status
