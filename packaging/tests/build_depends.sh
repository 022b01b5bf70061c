#!/usr/bin/env bash
# What tools/setup.sh installs to build the tree is in debian/control's Build-Depends, so that
# `apt-get build-dep ./` on a fresh machine installs what the package build needs: a package
# added to the lists for a new part of the build and not to the source package shows here.
# Usage: build_depends.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
FORMS_ROOT=$source_dir
# shellcheck source=../../tools/setup.sh
source "$source_dir/tools/setup.sh"
# In the lists for another reason: the compiler (build-essential, which Build-Depends leave
# out), ./test's generator (a package builds with Make), and what only running the windows
# needs.
declare -A not_for_building=([g++]="build-essential" [ninja-build]="./test's generator"
  [qt6-translations-l10n]="run time" [qt6-wayland]="run time" [fonts-dejavu-core]="run time")
listed=$(awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, "") } on && /^[A-Za-z-]+:/ && !/^Build-Depends:/ { on = 0 }
  on { print }' "$source_dir/debian/control" | tr ',|' '\n\n' |
  sed 's/\[.*\]//; s/<.*>//; s/(.*)//; s/:any//; s/^ *//; s/ *$//' | sed '/^$/d' | sort -u)
[ -n "$listed" ] || { echo "FAIL: no Build-Depends in debian/control"; exit 1; }
status=0
for package in "${FORMS_PACKAGES[@]}"; do
  [ -n "${not_for_building[$package]:-}" ] && continue
  grep -qx -- "$package" <<<"$listed" ||
    { echo "FAIL: tools/setup.sh installs $package to build, debian/control's Build-Depends lacks it"; status=1; }
done
[ $status -eq 0 ] && echo "OK: the $(wc -l <<<"$listed") Build-Depends hold every package tools/setup.sh builds with"
exit $status
