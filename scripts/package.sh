#!/usr/bin/env bash
# Installs what is missing, builds Art Room and its volume, and makes its Debian
# package (in the build folder's package/); prints the package's path and size.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

BUILD_DIR="${ARTROOM_BUILD_DIR:-$ARTROOM_ROOT/build}"

artroom_install_packages || { artroom_say "set-up failed"; exit 1; }
cmake -S "$ARTROOM_ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ||
    { artroom_say "the configuration failed"; exit 1; }
# Only what the package holds: the program, the volume, the icons and the manual page.
cmake --build "$BUILD_DIR" --parallel "$ARTROOM_JOBS" --target artroom volume artroom-install-files ||
    { artroom_say "the build failed"; exit 1; }

OUT="$BUILD_DIR/package"
rm -f "$OUT"/artroom_*.deb
(cd "$BUILD_DIR" && cpack -G DEB -B "$OUT") || { artroom_say "cpack failed"; exit 1; }
shopt -s nullglob
debs=("$OUT"/artroom_*.deb)
if ((${#debs[@]} != 1)); then
    artroom_say "cpack did not leave one package in $OUT"
    exit 1
fi
bytes="$(stat -c %s "${debs[0]}")"
installed="$(dpkg-deb -f "${debs[0]}" Installed-Size)"
artroom_say "package: ${debs[0]}"
awk -v b="$bytes" -v k="$installed" \
    'BEGIN { printf "artroom: size %.1f MiB (%d bytes), installed %.1f MiB\n", b / 1048576, b, k / 1024 }' >&2
echo "${debs[0]}"
