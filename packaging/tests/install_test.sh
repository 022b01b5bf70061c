#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that it holds the executables, a menu
# entry and an icon for each, and the AppStream file, and nothing else in those places.
# Usage: install_test.sh CMAKE BUILD_DIR ID_PREFIX SUITE_ID NAME...
set -euo pipefail
cmake=$1 build=$2 prefix_id=$3 suite_id=$4
shift 4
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

names=$(printf '%s\n' "$@")
# Commands with no menu entry of their own (the web server) come in beside them.
same bin "$names${FORMS_INSTALL_EXTRA_BIN:+$'\n'$FORMS_INSTALL_EXTRA_BIN}"
same share/applications "$(for n in "$@"; do echo "$(id_of "$n").desktop"; done)"
same share/icons/hicolor/scalable/apps "$(for n in "$@"; do echo "$(id_of "$n").svg"; done)"
same share/metainfo "$suite_id.metainfo.xml"

# Each entry starts an installed executable and shows an installed icon.
for n in "$@"; do
  entry=$root/share/applications/$(id_of "$n").desktop
  [ -f "$entry" ] || continue
  exec_name=$(sed -n 's/^Exec=//p' "$entry")
  icon=$(sed -n 's/^Icon=//p' "$entry")
  if [ ! -x "$root/bin/$exec_name" ]; then
    echo "FAIL: $entry starts '$exec_name', not an installed executable"
    status=1
  fi
  if [ ! -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ]; then
    echo "FAIL: $entry shows icon '$icon', not installed"
    status=1
  fi
  if ! grep -q "<binary>$n</binary>" "$root/share/metainfo/$suite_id.metainfo.xml"; then
    echo "FAIL: the AppStream file does not provide $n"
    status=1
  fi
done
if ! grep -q "<launchable type=\"desktop-id\">$suite_id.desktop</launchable>" \
  "$root/share/metainfo/$suite_id.metainfo.xml"; then
  echo "FAIL: the AppStream file does not launch $suite_id.desktop"
  status=1
fi

[ $status -eq 0 ] && echo "OK: $# executables, $# menu entries, $# icons and one AppStream file"
exit $status
