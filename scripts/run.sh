#!/usr/bin/env bash
# Installs what is missing, builds Art Room and starts it.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

BUILD_DIR="${ARTROOM_BUILD_DIR:-$ARTROOM_ROOT/build}"

artroom_install_packages || { artroom_say "set-up failed"; exit 1; }
artroom_build "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo || { artroom_say "the build failed"; exit 1; }

# The application target comes from src/app; until it exists there is nothing to start.
if ! ninja -C "$BUILD_DIR" -t query artroom >/dev/null 2>&1; then
    artroom_say "the application target 'artroom' is not built yet (src/app does not define it);"
    artroom_say "the runtime, the tools and the tests were built in $BUILD_DIR"
    exit 1
fi
if [[ ! -x "$BUILD_DIR/artroom" ]]; then
    artroom_say "the build did not produce $BUILD_DIR/artroom"
    exit 1
fi
cd "$BUILD_DIR" && exec ./artroom
