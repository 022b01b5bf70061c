#!/usr/bin/env bash
# Installs both packages with dpkg into a throwaway root (dpkg --root, maintainer scripts run
# outside a chroot with DPKG_ROOT set, as Debian's helpers expect; the root's package database
# is a copy of this system's, so Depends are checked against what is installed here). Then:
# the installed ejercicios lists the programs, ejercicios-web gives its version, the unit's
# ExecStart line serves the installed site, the administrator's `systemctl enable` is made, both are
# installed again as an upgrade, and both are purged: nothing may be left in the root.
# Usage: root_test.sh DEBS_DIR PROGRAM...
set -uo pipefail
debs=$1
shift
for tool in dpkg systemctl deb-systemd-helper python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "OMITIDA: no hay $tool (paquetes dpkg, systemd, init-system-helpers y python3)."
    exit 77
  fi
done
desktop=$(ls "$debs"/ejercicios_*.deb 2>/dev/null)
web=$(ls "$debs"/ejercicios-web_*.deb 2>/dev/null)
if [ ! -f "$desktop" ] || [ ! -f "$web" ]; then
  echo "FAIL: no packages in $debs (packaging_deb makes them)"
  exit 1
fi

root=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
touch "$root/var/lib/dpkg/available"
# What the systemd package owns on a system that has it, and keeps after ours go.
mkdir -p "$root/etc/systemd/system" "$root/var/lib/systemd"
dpkg_root() {
  dpkg --root="$root" --force-not-root --force-script-chrootless --log=/dev/null "$@" \
    >"$root.log" 2>&1 || { cat "$root.log"; return 1; }
}
listing() {
  (cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg/*' | sort)
}
before=$(listing)

dpkg_root --install "$desktop" "$web" || fail "dpkg --install of both"
for package in ejercicios ejercicios-web; do
  state=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' "$package" 2>/dev/null)
  [ "$state" = "install ok installed" ] || fail "$package is '$state' after the install"
done

listed=$("$root/usr/bin/ejercicios" --list | cut -d' ' -f1)
[ "$listed" = "$(printf '%s\n' "$@")" ] || fail "the installed ejercicios --list gives: $listed"
version=$("$root/usr/bin/ejercicios-web" --version | head -1)
[[ $version == "ejercicios-web (ejercicios) "* ]] || fail "the installed ejercicios-web --version gives: $version"

# The unit's own command line, in the root, on a free port in place of 8080.
unit=$(find "$root/lib" "$root/usr/lib" -path '*/systemd/system/ejercicios-web.service' 2>/dev/null | head -1)
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
read -r -a words <<<"$exec_start"
[ "${words[0]}" = /usr/bin/ejercicios-web ] || fail "ExecStart runs ${words[0]}"
words[0]=$root${words[0]}
words=("${words[@]/#127.0.0.1:8080/127.0.0.1:0}")
"${words[@]}" >"$root.server" 2>&1 &
server=$!
address=
for _ in $(seq 50); do
  address=$(sed -n 's/^Ejercicios en \(http:[^ ]*\)$/\1/p' "$root.server")
  [ -n "$address" ] && break
  sleep 0.1
done
if [ -z "$address" ]; then
  fail "the unit's ExecStart ($exec_start) did not start: $(cat "$root.server")"
else
  page=$(python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1], timeout=10).read().decode())' "$address")
  for name in "$@"; do
    # The installed site: the launcher links each program's page, which the server serves.
    grep -q "href=\"$name/index.html\"" <<<"$page" ||
      fail "/ from the installed server does not link $name/index.html"
    python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=10)' \
      "$address$name/" 2>/dev/null || fail "the installed server does not serve /$name/"
  done
fi
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
server=
rm -f "$root.server"

# The administrator enables the unit; an upgrade keeps it enabled.
link=$root/etc/systemd/system/multi-user.target.wants/ejercicios-web.service
systemctl --root="$root" enable ejercicios-web.service >/dev/null 2>&1 || fail "systemctl --root enable"
[ -L "$link" ] || fail "systemctl enable made no $link"
dpkg_root --install "$desktop" "$web" || fail "dpkg --install again, as an upgrade"
[ -L "$link" ] || fail "the upgrade dropped the unit's enablement"

dpkg_root --purge ejercicios-web ejercicios || fail "dpkg --purge of both"
for package in ejercicios ejercicios-web; do
  state=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' "$package" 2>/dev/null)
  [ -z "$state" ] || [ "$state" = "unknown ok not-installed" ] || fail "$package is '$state' after the purge"
done
ls "$root/var/lib/dpkg/info/" | grep -q '^ejercicios' && fail "dpkg's info keeps: $(ls "$root/var/lib/dpkg/info/")"
after=$(listing)
if [ "$after" != "$before" ]; then
  fail "the purge left behind:"
  diff <(echo "$before") <(echo "$after") | sed -n 's/^>/  /p'
fi
rm -f "$root.log"

[ $status -eq 0 ] && echo "OK: both packages installed into a dpkg --root, listed, served / from the unit's ExecStart, enabled, upgraded and purged with nothing left"
exit $status
