# Shared by ./run and ./test: install what is missing, then configure and build.
# Usage: source tools/setup.sh; forms_setup [extra packages...]; forms_build DIR [cmake args...]
# (forms_configure DIR [cmake args...] only configures); forms_programs DIR lists the programs.

FORMS_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-translations-l10n libicu-dev
  libgtest-dev fonts-liberation2 fonts-dejavu-core)
# Fontconfig, started early by the run time so its set-up overlaps Qt's own start.
FORMS_PACKAGES+=(libfontconfig-dev)
# X's event layouts, to see the window destroyed by another client.
FORMS_PACKAGES+=(libxcb1-dev)
# Faces the form tables' fonts are drawn with.
FORMS_PACKAGES+=(fonts-liberation fonts-lato fonts-symbola)
# Qt's Wayland platform: without it a Wayland-only desktop cannot open the windows.
FORMS_PACKAGES+=(qt6-wayland)
# The page's WebAssembly modules (cmake/wasm.cmake): Debian's emscripten, the node modules its
# tools run with, and the JSON library of the web host, which builds on both sides.
FORMS_PACKAGES+=(emscripten node-acorn nlohmann-json3-dev)

# What only ./test needs.
# clang with libFuzzer, for the fuzzers of the value operations.
FORMS_TEST_PACKAGES=(clang-14 libclang-rt-14-dev)
# A virtual display and the accessibility bus, for the screen-reader tests, and the tools that
# read what a window tells the window manager.
FORMS_TEST_PACKAGES+=(xvfb xauth dbus at-spi2-core python3-pyatspi xdotool x11-utils)
# The screen reader itself, a window manager for it to follow the focus, keys sent to X, and
# the locale sources its Spanish is generated from.
FORMS_TEST_PACKAGES+=(orca metacity xdotool locales)
# A headless Wayland compositor, for the Wayland test.
FORMS_TEST_PACKAGES+=(weston)
# Validators of the menu entries and the AppStream file, for the install tests.
FORMS_TEST_PACKAGES+=(desktop-file-utils appstream)
# Debian's package checker, run on the .deb.
FORMS_TEST_PACKAGES+=(lintian)
# The checks of the tree's C++: its format, and its headers including what they use.
FORMS_TEST_PACKAGES+=(clang-format iwyu)
# The Makefile build of a small part, beside the Ninja build of the whole (tests/make_build).
FORMS_TEST_PACKAGES+=(make)
# The package test builds the source package (debian/) as Debian does: dpkg-buildpackage and
# debhelper. What the build needs is debian/control's Build-Depends, which packaging_build_depends
# holds to the lists above.
FORMS_TEST_PACKAGES+=(dpkg-dev debhelper)
# systemd-analyze verifies and scores the packaged unit and systemctl --root enables it in the
# install test's throwaway root (systemd need not run); the maintainer scripts call
# deb-systemd-helper.
FORMS_TEST_PACKAGES+=(systemd init-system-helpers)
# ./test reads ctest's report for the tests that did not run.
FORMS_TEST_PACKAGES+=(python3)
# The browser tests: Chromium, driven from node by playwright-core (from npm, see
# forms_web_test_setup). A node of another origin (with its own npm) is kept.
FORMS_TEST_PACKAGES+=(chromium)
command -v npm >/dev/null 2>&1 || FORMS_TEST_PACKAGES+=(nodejs npm)
# The school's nginx site serving the site folder, and the bench against it, run from a
# directory of their own (never the system's service): Debian's nginx.
FORMS_TEST_PACKAGES+=(nginx)

forms_setup() {
  local wanted=("${FORMS_PACKAGES[@]}" "$@") missing=() p
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Instalando: ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >&2
}

forms_configure() {
  local dir=$1
  shift
  cmake -S "$FORMS_ROOT" -B "$FORMS_ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

forms_build() {
  forms_configure "$@"
  cmake --build "$FORMS_ROOT/$1" --parallel "$(nproc)"
}

# The programs of a configured build, from the registry: NAME<TAB>SUMMARY a line.
forms_programs() {
  cat "$FORMS_ROOT/$1/programs.tsv"
}

# What the programs say when there is no display to open a window on (runtime/qt/display_check.cpp
# says the same), and whether that is so: a desktop platform asked for (or Qt's default) with
# neither DISPLAY nor WAYLAND_DISPLAY set. Offscreen and the like need no display.
FORMS_NO_DISPLAY="no hay pantalla gráfica: defina DISPLAY (X11) o WAYLAND_DISPLAY (Wayland), o abra el programa desde un escritorio"
forms_display_missing() {
  case ${QT_QPA_PLATFORM:-} in
    "" | xcb* | wayland*) [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] ;;
    *) return 1 ;;
  esac
}

# playwright-core for the browser tests, from the npm registry at the version web/tests names;
# again only when that version changes.
forms_web_test_setup() {
  local dir=$FORMS_ROOT/web/tests wanted installed
  wanted=$(node -p "require('$dir/package.json').dependencies['playwright-core']" 2>/dev/null) || return 0
  installed=$(node -p "require('$dir/node_modules/playwright-core/package.json').version" 2>/dev/null) || installed=
  [ "$wanted" = "$installed" ] && return 0
  npm ci --prefix "$dir" --no-audit --no-fund --loglevel=error >&2 ||
    echo "No se pudo instalar playwright-core: las pruebas en el navegador quedarán omitidas." >&2
}
