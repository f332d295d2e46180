#!/usr/bin/env bash
# Idle CPU of the window program and of the sound server beside it, in one run.
#
#   bench/idle-cpu.sh [--seconds N] [--settle N] [--scene home|lesson|both] [PROGRAM...]
#
# Starts its own X display (Xvfb, 1920 x 1080: the window is full screen at
# scale 1.5) and its own sound server (pulseaudio in a private runtime folder,
# its usual configuration plus a null sink, so that nothing is heard and no
# other session is touched), then for each PROGRAM in turn (build/artroom by
# default; give an older build first to compare) and each scene: starts it on
# the volume in build/app, waits --settle seconds (15 by default), then reads
# the CPU time (utime + stime of /proc/PID/stat) of the program and of the
# server over --seconds (30 by default) and prints one row: program, server and
# their sum, in % of one core, with the state of the program's stream at the
# server (corked, running, or no stream). The scenes:
#   home    the home screen as it starts, its intro overlay left up (its
#           animation ends after a second and a half; no sound plays);
#   lesson  the overlay closed and lesson 1 opened by clicks (xdotool), whose
#           menu says its welcome (about 4 s), then nothing more happens.
#
# Needs Debian's xvfb, xauth, pulseaudio, pulseaudio-utils (and xdotool for
# the lesson scene).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
seconds=30
settle=15
scene=both
programs=()
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        --settle) settle=$2; shift 2 ;;
        --scene) scene=$2; shift 2 ;;
        -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
        *) programs+=("$1"); shift ;;
    esac
done
[ ${#programs[@]} -gt 0 ] || programs=("$here/build/artroom")
app="$here/build/app"
[ -f "$app/main.movie" ] || { echo "idle-cpu: no built volume in $app (run the build first)" >&2; exit 1; }
for tool in Xvfb pulseaudio pactl; do
    command -v "$tool" >/dev/null || { echo "idle-cpu: $tool is missing (apt-get install xvfb xauth pulseaudio pulseaudio-utils)" >&2; exit 1; }
done
for p in "${programs[@]}"; do
    [ -x "$p" ] || { echo "idle-cpu: $p is not a program" >&2; exit 1; }
done
case "$scene" in
    home) scenes=(home) ;;
    lesson) scenes=(lesson) ;;
    both) scenes=(home lesson) ;;
    *) echo "idle-cpu: --scene is home, lesson or both" >&2; exit 2 ;;
esac
if [[ " ${scenes[*]} " == *" lesson "* ]] && ! command -v xdotool >/dev/null; then
    echo "idle-cpu: the lesson scene needs xdotool (apt-get install xdotool)" >&2
    exit 1
fi

work=$(mktemp -d /tmp/artroom-idle-cpu-XXXXXX)
xvfb_pid=""
pulse_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    sleep 0.2
    rm -rf "$work"
}
trap cleanup EXIT

# A display number that no other X server holds.
display=""
for n in $(seq 140 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "idle-cpu: no free display number" >&2; exit 1; }
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!

mkdir -m 700 "$work/runtime" "$work/home"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" DISPLAY=":$display"
pulseaudio --daemonize=no --exit-idle-time=-1 --log-target=file:"$work/pulse.log" >/dev/null 2>&1 &
pulse_pid=$!
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "idle-cpu: the sound server did not start (see $work/pulse.log)" >&2; exit 1; }
pactl load-module module-null-sink sink_name=artroom_idle >/dev/null
pactl set-default-sink artroom_idle
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

ticks=$(getconf CLK_TCK)
# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
stream_state() {
    local corked
    corked=$(pactl list sink-inputs 2>/dev/null | awk -F': ' '/Corked:/ { print $2 }' | sort -u | tr '\n' ' ')
    case "$corked" in
        "") echo "no stream" ;;
        "yes ") echo "corked" ;;
        "no ") echo "running" ;;
        *) echo "streams: $corked" ;;
    esac
}

printf '%-34s %-7s %10s %10s %10s  %s\n' "program" "scene" "program %" "server %" "sum %" "stream at the server"
index=0
for program in "${programs[@]}"; do
    # The program finds its volume in the folder "app" beside it.
    index=$((index + 1))
    mkdir "$work/program$index"
    cp "$program" "$work/program$index/artroom"
    ln -s "$app" "$work/program$index/app"
    for s in "${scenes[@]}"; do
        "$work/program$index/artroom" >"$work/program.log" 2>&1 &
        app_pid=$!
        if [ "$s" = lesson ]; then
            # Stage points times 1.5: the start button, then lesson 1's card.
            sleep 3
            xdotool mousemove 960 870 click 1
            sleep 1
            xdotool mousemove 337 375 click 1
        fi
        sleep "$settle"
        if ! kill -0 "$app_pid" 2>/dev/null; then
            echo "idle-cpu: $program stopped; its trace:" >&2
            cat "$work/program.log" >&2
            exit 1
        fi
        p0=$(cpu_ticks "$app_pid")
        s0=$(cpu_ticks "$pulse_pid")
        t0=$(date +%s.%N)
        sleep "$seconds"
        p1=$(cpu_ticks "$app_pid")
        s1=$(cpu_ticks "$pulse_pid")
        t1=$(date +%s.%N)
        state=$(stream_state)
        if [ "$s" = lesson ] && ! grep -q "Sounds/" "$work/program.log"; then state="$state (lesson 1 did not open)"; fi
        awk -v name="$program" -v scene="$s" -v p="$((p1 - p0))" -v s="$((s1 - s0))" -v hz="$ticks" \
            -v t0="$t0" -v t1="$t1" -v state="$state" 'BEGIN {
                wall = t1 - t0
                printf "%-34s %-7s %10.2f %10.2f %10.2f  %s\n", name, scene, 100 * p / hz / wall,
                       100 * s / hz / wall, 100 * (p + s) / hz / wall, state
            }'
        kill "$app_pid"
        wait "$app_pid" 2>/dev/null || true
        app_pid=""
        sleep 2
    done
done
