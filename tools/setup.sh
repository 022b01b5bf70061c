# Shared by ./run and ./test: install what is missing, then configure and build.
# Usage: source tools/setup.sh; forms_setup [extra packages...]; forms_build DIR [cmake args...]

FORMS_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-translations-l10n libicu-dev
  libgtest-dev fonts-liberation2 fonts-dejavu-core)
# Fontconfig, started early by the run time so its set-up overlaps Qt's own start.
FORMS_PACKAGES+=(libfontconfig-dev)
# Faces the form tables' fonts are drawn with.
FORMS_PACKAGES+=(fonts-liberation fonts-lato fonts-symbola)

# What only ./test needs.
# clang with libFuzzer, for the fuzzers of the value operations.
FORMS_TEST_PACKAGES=(clang-14 libclang-rt-14-dev)
# A virtual display and the accessibility bus, for the screen-reader tests.
FORMS_TEST_PACKAGES+=(xvfb xauth dbus at-spi2-core python3-pyatspi)
# Validators of the menu entries and the AppStream file, for the install tests.
FORMS_TEST_PACKAGES+=(desktop-file-utils appstream)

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

forms_build() {
  local dir=$1
  shift
  cmake -S "$FORMS_ROOT" -B "$FORMS_ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$FORMS_ROOT/$dir" --parallel "$(nproc)"
}
