#!/usr/bin/env bash
# Walks the whole volume in the real application window, as a child would, and
# takes a picture of every screen: the home page, then for every lesson its menu
# and the screens behind its four entries (the story, both explore screens, the
# four games, the free creation). Runs on a virtual display of the given size,
# so it needs no screen of its own; the pictures go into OUT/WxH/.
#
#   bash scripts/window-tour.sh [OUT] [SIZE...]     e.g. /tmp/tour 1920x1080 1024x768
#
# Needs a built application (build/artroom, or ARTROOM_BUILD_DIR) and Xvfb,
# xdotool and imagemagick (the test command installs them). Presses go where
# the stage's buttons are, mapped through the window's letterboxing.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${ARTROOM_BUILD_DIR:-$ROOT/build}"
OUT="${1:-/tmp/artroom-tour}"
shift || true
SIZES=("$@")
((${#SIZES[@]})) || SIZES=(1920x1080 1024x768)
# Seconds to wait after a press for the next screen to load and come to rest.
SETTLE="${ARTROOM_TOUR_SETTLE:-2.2}"

for tool in Xvfb xdotool import montage; do
    command -v "$tool" >/dev/null || { echo "window-tour: $tool is missing" >&2; exit 1; }
done
[[ -x "$BUILD_DIR/artroom" ]] || { echo "window-tour: $BUILD_DIR/artroom is not built" >&2; exit 1; }

tour_one_size() {
    local size="$1" w="${1%x*}" h="${1#*x}" dir="$OUT/$1" display=":$((90 + RANDOM % 100))"
    mkdir -p "$dir"
    Xvfb "$display" -screen 0 "${w}x${h}x24" -nolisten tcp >/dev/null 2>&1 &
    local xvfb=$!
    sleep 1
    (cd "$BUILD_DIR" && DISPLAY="$display" SDL_AUDIODRIVER=dummy exec ./artroom --trace) >"$dir/app.log" 2>&1 &
    local app=$!
    sleep 2

    # The stage (1280 x 720) is fitted into the window and centred.
    local scale ox oy
    scale="$(awk -v w="$w" -v h="$h" 'BEGIN { s = w / 1280; if (h / 720 < s) s = h / 720; printf "%.6f", s }')"
    ox="$(awk -v w="$w" -v s="$scale" 'BEGIN { printf "%d", (w - 1280 * s) / 2 }')"
    oy="$(awk -v h="$h" -v s="$scale" 'BEGIN { printf "%d", (h - 720 * s) / 2 }')"
    tap() {  # stage x, stage y
        local x y
        x="$(awk -v v="$1" -v s="$scale" -v o="$ox" 'BEGIN { printf "%d", o + v * s }')"
        y="$(awk -v v="$2" -v s="$scale" -v o="$oy" 'BEGIN { printf "%d", o + v * s }')"
        DISPLAY="$display" xdotool mousemove "$x" "$y" click 1
        sleep "$SETTLE"
    }
    shot() { DISPLAY="$display" import -window root "$dir/$1.png"; }

    shot 00-intro
    tap 640 580                      # the start button
    shot 01-home
    local cards_x=(232 440 648 856 1064)
    for lesson in $(seq 1 20); do
        local i=$(((lesson - 1) % 10)) n
        n="$(printf '%02d' "$lesson")"
        ((lesson > 10)) && tap 740 640   # the second page
        tap "${cards_x[$((i % 5))]}" $((i < 5 ? 260 : 480))
        shot "l$n-0-menu"
        tap 275 530; shot "l$n-1-qingjing"; tap 80 640
        tap 518 530; shot "l$n-2-tanmi1"; tap 1200 360; shot "l$n-3-tanmi2"; tap 80 640
        tap 762 530; shot "l$n-4-game1"; tap 1200 360; shot "l$n-5-game2"
        tap 1200 360; shot "l$n-6-game3"; tap 1200 360; shot "l$n-7-game4"; tap 80 640
        tap 1005 530; shot "l$n-8-baobao"; tap 80 640
        tap 80 640                   # back home from the menu
    done
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    # Each picture is shrunk as it is read, so that the sheet stays inside imagemagick's memory limits.
    local thumbs=()
    for f in "$dir"/l*-*.png; do thumbs+=("$f[320x]"); done
    montage "${thumbs[@]}" -tile 9x -geometry +4+4 -background '#eeeeee' "$OUT/tour-$size.png" ||
        echo "window-tour: the sheet of $size could not be made" >&2
    echo "window-tour: $size: $(ls "$dir"/*.png | wc -l) pictures in $dir, the sheet in $OUT/tour-$size.png"
}

for size in "${SIZES[@]}"; do
    [[ "$size" =~ ^[0-9]+x[0-9]+$ ]] || { echo "window-tour: a size is WIDTHxHEIGHT, not \"$size\"" >&2; exit 2; }
    tour_one_size "$size"
done
