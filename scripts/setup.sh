#!/usr/bin/env bash
# Shared set-up for scripts/run.sh, scripts/test.sh and scripts/package.sh: installs the Debian
# packages that are missing and configures and builds one build folder.
# Sourced, not run on its own.

ARTROOM_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ARTROOM_JOBS="$(nproc 2>/dev/null || echo 2)"

# Everything the build, the tests, the content build and the package need
# (dpkg-dev: dpkg-shlibdeps finds the package's dependencies). The narration is
# spoken by festival with the voice of content/volume.txt (festvox-us-slt-hts);
# espeak-ng only makes the short test sounds of the sound tests.
ARTROOM_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    libsdl2-dev libcairo2-dev librsvg2-dev libpango1.0-dev
    nlohmann-json3-dev libmpg123-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-sil-andika festival festvox-us-slt-hts espeak-ng lame sox libsox-fmt-mp3
    xvfb xdotool imagemagick clang libclang-rt-14-dev
    dpkg-dev
)

# What scripts/measure-voice.py adds to them (the recogniser and its en-us model);
# not needed to build or test. Install with: artroom_install_packages measure
ARTROOM_MEASURE_PACKAGES=(pocketsphinx pocketsphinx-en-us)

artroom_say() { printf 'artroom: %s\n' "$*" >&2; }

# artroom_missing_packages [measure]: the needed packages that are not installed.
artroom_missing_packages() {
    local pkg status
    local -a wanted=("${ARTROOM_PACKAGES[@]}")
    if [[ "${1:-}" == measure ]]; then wanted+=("${ARTROOM_MEASURE_PACKAGES[@]}"); fi
    for pkg in "${wanted[@]}"; do
        status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
        if [[ "$status" != "install ok installed" ]]; then
            printf '%s\n' "$pkg"
        fi
    done
}

# artroom_install_packages [measure]: installs the missing packages (with
# "measure", those of the voice measure too); the package lists are refreshed
# once, and only when something has to be installed.
artroom_install_packages() {
    if ! command -v dpkg-query >/dev/null 2>&1; then
        artroom_say "this set-up expects Debian 12 (dpkg-query was not found)"
        return 1
    fi
    local missing
    mapfile -t missing < <(artroom_missing_packages "${1:-}")
    if ((${#missing[@]} == 0)); then
        artroom_say "all needed packages are installed"
        return 0
    fi
    local -a asroot=()
    if ((EUID != 0)); then
        if ! command -v sudo >/dev/null 2>&1; then
            artroom_say "missing packages: ${missing[*]}"
            artroom_say "not running as root and sudo is not available: install them as root, then run this again"
            return 1
        fi
        asroot=(sudo)
    fi
    artroom_say "installing: ${missing[*]}"
    "${asroot[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update || return 1
    "${asroot[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends "${missing[@]}" || return 1
}

# artroom_build DIR [CMAKE OPTIONS...]: configures (Ninja) and builds everything.
artroom_build() {
    local dir="$1"
    shift
    cmake -S "$ARTROOM_ROOT" -B "$dir" -G Ninja "$@" || return 1
    cmake --build "$dir" --parallel "$ARTROOM_JOBS" || return 1
}
