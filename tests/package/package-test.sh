#!/usr/bin/env bash
# The Debian package of a build, as a user gets it: made with cpack, its control
# fields and its files checked, unpacked into a scratch folder, and the program
# in it started on its own under Xvfb, to the home screen and out again by the
# exit button. Exits 77 (a skip) with the reason where the tools are missing.
#
# usage: package-test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

BUILD="${1:?usage: package-test.sh BUILD_DIR SOURCE_DIR}"
SOURCE="${2:?usage: package-test.sh BUILD_DIR SOURCE_DIR}"

say() { printf 'package: %s\n' "$*"; }
skip() {
    say "SKIPPED: $*"
    exit 77
}
failures=0
fail() {
    say "FAILED: $*"
    failures=$((failures + 1))
}
stop() {
    fail "$*"
    exit 1
}
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

for tool in cpack dpkg-deb Xvfb xdotool import convert identify readelf; do
    command -v "$tool" >/dev/null 2>&1 ||
        skip "$tool is not installed (dpkg-dev, cmake, xvfb, xdotool, imagemagick and binutils are needed)"
done
command -v dpkg-shlibdeps >/dev/null 2>&1 || skip "dpkg-shlibdeps is not installed (dpkg-dev)"
[[ -f "$BUILD/CPackConfig.cmake" ]] || stop "$BUILD has no CPackConfig.cmake"
[[ -f "$BUILD/app/main.movie" ]] || skip "the volume is not built in $BUILD/app"

SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/artroom-package.XXXXXX")"
APP_PID=""
XVFB_PID=""
cleanup() {
    [[ -n "$APP_PID" ]] && kill "$APP_PID" 2>/dev/null
    [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$SCRATCH"
}
trap cleanup EXIT

# --- The package -------------------------------------------------------------
t0="$(now)"
if ! cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$SCRATCH/out" >"$SCRATCH/cpack.log" 2>&1; then
    cat "$SCRATCH/cpack.log"
    stop "cpack did not make the package"
fi
mapfile -t debs < <(find "$SCRATCH/out" -maxdepth 1 -name '*.deb')
((${#debs[@]} == 1)) || stop "cpack made ${#debs[@]} packages, not one: ${debs[*]}"
DEB="${debs[0]}"
say "made $(basename "$DEB") ($(stat -c %s "$DEB") bytes) in $(since "$t0") s"

field() { dpkg-deb -f "$DEB" "$1"; }
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$BUILD/CPackConfig.cmake")"
[[ "$(field Package)" == artroom ]] || fail "Package is '$(field Package)', not artroom"
[[ -n "$version" && "$(field Version)" == "$version"* ]] || fail "Version '$(field Version)' is not the project's $version"
[[ "$(field Architecture)" == "$(dpkg --print-architecture)" ]] ||
    fail "Architecture '$(field Architecture)' is not $(dpkg --print-architecture)"
[[ "$(field Section)" =~ ^(games|education)$ ]] || fail "Section '$(field Section)' is neither games nor education"
[[ "$(field Maintainer)" == *'<'*@*'>' ]] || fail "Maintainer '$(field Maintainer)' has no address"
depends="$(field Depends)"
for needed in libsdl2-2.0-0 libmpg123-0 fonts-sil-andika; do
    [[ ",$depends," == *[\ ,]"$needed"[\ ,\(]* ]] || fail "Depends does not hold $needed: $depends"
done
# Computed by dpkg-shlibdeps: with versions, and no development package.
[[ "$depends" == *'libsdl2-2.0-0 (>= '* ]] || fail "the SDL2 dependency has no version: $depends"
[[ "$depends" != *-dev* ]] || fail "Depends names a development package: $depends"
description="$(field Description)"
[[ "$(head -n1 <<<"$description")" == ?*' '?* ]] || fail "no short description"
grep -q 'Art Room is a full-screen learning application' <<<"$description" ||
    fail "the long description is not the README's first paragraph: $description"
installed_kib="$(field Installed-Size)"

dpkg-deb -c "$DEB" | awk '{ print $6 }' | sed 's|^\./|/|' >"$SCRATCH/files"
for path in /usr/bin/artroom /usr/share/artroom/main.movie /usr/share/applications/artroom.desktop \
    /usr/share/metainfo/artroom.metainfo.xml /usr/share/man/man6/artroom.6.gz \
    /usr/share/doc/artroom/copyright /usr/share/icons/hicolor/scalable/apps/artroom.svg; do
    grep -qxF "$path" "$SCRATCH/files" || fail "the package has no $path"
done
for size in 16 32 48 64 128 256; do
    grep -qxF "/usr/share/icons/hicolor/${size}x${size}/apps/artroom.png" "$SCRATCH/files" ||
        fail "the package has no ${size}x${size} icon"
done
grep -q '^/usr/share/artroom/Volume1/.*\.mp3$' "$SCRATCH/files" || fail "the package has no sounds of the volume"
strays="$(grep -v '^/usr/' "$SCRATCH/files" | grep -vx '/\|/usr/\?')"
[[ -z "$strays" ]] || fail "files outside /usr: $strays"
strays="$(grep -E '^/usr/local|CMakeFiles|_CPack|\.o$|\.a$|\.stamp$|volume-work|CMakeCache|\.cmake$|\.ninja' \
    "$SCRATCH/files")"
[[ -z "$strays" ]] || fail "build files in the package: $strays"

# --- Unpacked ----------------------------------------------------------------
ROOT="$SCRATCH/root"
t0="$(now)"
dpkg-deb -x "$DEB" "$ROOT" || stop "dpkg-deb -x failed"
unpack_s="$(since "$t0")"
PROGRAM="$ROOT/usr/bin/artroom"
[[ -x "$PROGRAM" ]] || stop "$PROGRAM is not executable"
if readelf -S "$PROGRAM" | grep -qE '\.symtab|\.debug_'; then fail "the program is not stripped"; fi
desktop="$ROOT/usr/share/applications/artroom.desktop"
for line in 'Name=Art Room' 'Exec=artroom' 'Icon=artroom' 'Type=Application'; do
    grep -qxF "$line" "$desktop" || fail "the menu entry has no line '$line'"
done
categories="$(sed -n 's/^Categories=//p' "$desktop")"
[[ ";$categories" == *';Education;'* && ";$categories" == *';KidsGame;'* ]] ||
    fail "the menu entry's categories are '$categories'"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the menu entry"
else
    say "desktop-file-validate is not installed: the menu entry is checked by its lines only"
fi
metainfo="$ROOT/usr/share/metainfo/artroom.metainfo.xml"
grep -q '<id>artroom</id>' "$metainfo" || fail "the AppStream id is not the menu entry's name (artroom)"
grep -q '<launchable type="desktop-id">artroom.desktop</launchable>' "$metainfo" ||
    fail "the AppStream description does not launch artroom.desktop"
if command -v appstreamcli >/dev/null 2>&1; then
    # Warnings (the id is not a reversed domain name) are not errors.
    appstreamcli validate --no-net "$metainfo" >"$SCRATCH/appstream.log" 2>&1
    if grep -q '^E:' "$SCRATCH/appstream.log"; then
        cat "$SCRATCH/appstream.log"
        fail "appstreamcli finds errors in the AppStream description"
    fi
fi
for size in 16 32 48 64 128 256; do
    png="$ROOT/usr/share/icons/hicolor/${size}x${size}/apps/artroom.png"
    [[ -f "$png" ]] || continue
    got="$(identify -format '%wx%h %A' "$png" 2>/dev/null)"
    [[ "$got" == "${size}x${size} "[BbTt]* ]] || fail "the ${size}x${size} icon is $got (size, and transparency)"
done
gzip -t "$ROOT/usr/share/man/man6/artroom.6.gz" || fail "the manual page is not gzip"
zcat "$ROOT/usr/share/man/man6/artroom.6.gz" | grep -q '^\.TH ARTROOM 6' || fail "the manual page has no title line"
copyright="$ROOT/usr/share/doc/artroom/copyright"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
    fail "the copyright file is not in the machine-readable format"
grep -q '^Files: \*' "$copyright" && grep -q '^License: ' "$copyright" || fail "the copyright file has no Files/License"

# The unpacked program finds its own volume and no other: without it, it says
# so in one line that names the folders it looked in, all of them its own.
mv "$ROOT/usr/share/artroom" "$ROOT/usr/share/artroom.away"
env -u ARTROOM_APP_DIR DISPLAY= WAYLAND_DISPLAY= "$PROGRAM" >"$SCRATCH/nofolder.out" 2>"$SCRATCH/nofolder.err"
status=$?
mv "$ROOT/usr/share/artroom.away" "$ROOT/usr/share/artroom"
[[ $status == 1 ]] || fail "without its volume the program exits with $status, not 1"
[[ "$(wc -l <"$SCRATCH/nofolder.err")" == 1 ]] || fail "without its volume: $(cat "$SCRATCH/nofolder.err")"
grep -qF "looked in $ROOT/usr/bin/app, $ROOT/usr/bin, $ROOT/usr/share/artroom" "$SCRATCH/nofolder.err" ||
    fail "the line does not name the unpacked folders: $(cat "$SCRATCH/nofolder.err")"
"$PROGRAM" --no-such-option >/dev/null 2>"$SCRATCH/badarg.err"
status=$?
[[ $status == 2 && "$(wc -l <"$SCRATCH/badarg.err")" == 1 ]] ||
    fail "an unknown option gives status $status and: $(cat "$SCRATCH/badarg.err")"

# --- Started under Xvfb ------------------------------------------------------
# A 16:9 screen smaller than the stage (1280 x 720), so that the stage is scaled.
WIDTH=1024
HEIGHT=576
Xvfb -displayfd 3 -screen 0 "${WIDTH}x${HEIGHT}x24" -nolisten tcp 3>"$SCRATCH/display" \
    >"$SCRATCH/xvfb.log" 2>&1 &
XVFB_PID=$!
number=""
for _ in $(seq 300); do
    number="$(tr -dc 0-9 <"$SCRATCH/display")"
    [[ -n "$number" ]] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
done
[[ -n "$number" ]] || stop "Xvfb did not start: $(cat "$SCRATCH/xvfb.log")"
export DISPLAY=":$number"
for _ in $(seq 100); do
    xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.1
done

# Stage coordinates to the screen's: the stage fitted and centred.
read -r SCALE OX OY < <(awk -v w=$WIDTH -v h=$HEIGHT \
    'BEGIN { s = w / 1280; if (h / 720 < s) s = h / 720; printf "%.6f %.3f %.3f\n", s, (w - 1280 * s) / 2, (h - 720 * s) / 2 }')
screen() { awk -v x="$1" -v y="$2" -v s="$SCALE" -v ox="$OX" -v oy="$OY" 'BEGIN { printf "%d %d\n", ox + x * s, oy + y * s }'; }
click() {
    local sx sy
    read -r sx sy < <(screen "$1" "$2")
    xdotool mousemove "$sx" "$sy" click 1
}
# Inside four home cards (#D9F1C0), in stage coordinates; clear of their pictures and numbers.
CARD_POINTS=("149 250" "1131 470" "640 175" "432 545")
home_shown() {
    import -window root "$SCRATCH/shot.png" 2>/dev/null || return 1
    local p sx sy colour
    for p in "${CARD_POINTS[@]}"; do
        read -r sx sy < <(screen $p)
        colour="$(convert "$SCRATCH/shot.png" -format "%[hex:p{$sx,$sy}]" info: 2>/dev/null)"
        [[ "${colour:0:6}" == D9F1C0 ]] || return 1
    done
}

HOME_DIR="$SCRATCH/home"
mkdir -p "$HOME_DIR"
t0="$(now)"
env -u ARTROOM_TRACE -u ARTROOM_APP_DIR HOME="$HOME_DIR" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    WAYLAND_DISPLAY= ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    "$PROGRAM" >"$SCRATCH/app.out" 2>"$SCRATCH/app.err" &
APP_PID=$!
window=""
for _ in $(seq 300); do
    window="$(xdotool search --name '^Art Room$' 2>/dev/null | head -n1)"
    [[ -n "$window" ]] && break
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
done
[[ -n "$window" ]] || stop "no window of the program within 30 s: $(cat "$SCRATCH/app.err")"
window_s="$(since "$t0")"
# The intro comes first; its start button (stage 640, 580) grows in over a
# second. It is tapped until the home screen shows.
shown=0
for _ in $(seq 60); do
    kill -0 "$APP_PID" 2>/dev/null || break
    if home_shown; then
        shown=1
        break
    fi
    click 640 580
    sleep 0.5
done
home_s="$(since "$t0")"
((shown)) || stop "the home screen's cards (#D9F1C0) never showed; last screenshot's colours at the cards differ"
say "the home screen is on the screen: window after $window_s s, the cards after $home_s s (the intro tapped away)"

# The exit button (btnExit, stage 1200, 76 in content/scenes/main.scene) ends it with status 0.
click 1200 76
status=""
for _ in $(seq 150); do
    if ! kill -0 "$APP_PID" 2>/dev/null; then
        wait "$APP_PID"
        status=$?
        break
    fi
    sleep 0.1
done
if [[ -z "$status" ]]; then
    fail "the program did not end within 15 s of a click on its exit button"
else
    APP_PID=""
    [[ "$status" == 0 ]] || fail "the program ended with status $status after its exit button"
fi
# Quiet by default: nothing on standard error or standard output.
[[ ! -s "$SCRATCH/app.err" ]] || fail "the program wrote to standard error unasked: $(head -c 2000 "$SCRATCH/app.err")"
[[ ! -s "$SCRATCH/app.out" ]] || fail "the program wrote to standard output: $(head -c 2000 "$SCRATCH/app.out")"

# Asked for, the trace is there.
env -u ARTROOM_APP_DIR HOME="$HOME_DIR" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy WAYLAND_DISPLAY= \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$PROGRAM" --trace >"$SCRATCH/trace.out" 2>"$SCRATCH/trace.err" &
APP_PID=$!
traced=0
for _ in $(seq 300); do
    grep -q '^window: .*first frame' "$SCRATCH/trace.err" && traced=1 && break
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
done
((traced)) || fail "with --trace the window's line never came: $(head -c 2000 "$SCRATCH/trace.err")"
kill -TERM "$APP_PID" 2>/dev/null
wait "$APP_PID"
APP_PID=""

say "package $(stat -c %s "$DEB") bytes, installed $installed_kib KiB; unpacked in $unpack_s s"
if ((failures)); then
    say "$failures checks failed"
    exit 1
fi
say "all checks passed"
