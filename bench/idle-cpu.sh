#!/usr/bin/env bash
# Idle CPU of the window program and of the sound server beside it, in one run.
#
#   bench/idle-cpu.sh [--seconds N] [--settle N] [PROGRAM...]
#
# Starts its own X display (Xvfb) and its own sound server (pulseaudio in a
# private runtime folder, its usual configuration plus a null sink, so that
# nothing is heard and no other session is touched), then for each PROGRAM in
# turn (build/artroom by default; give an older build first to compare): starts
# it on the volume in build/app, leaves the home screen alone for --settle
# seconds (15 by default: its welcome narration plays to its end and the
# screen is left as it is, the intro overlay not dismissed), then reads the
# CPU time (utime + stime of /proc/PID/stat) of the program and of the server
# over --seconds (30 by default) and prints one row per program: program,
# server and their sum, in % of one core, with the state of the program's
# stream at the server (corked, running, or no stream).
#
# Needs Debian's xvfb, xauth, pulseaudio and pulseaudio-utils.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
seconds=30
settle=15
programs=()
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        --settle) settle=$2; shift 2 ;;
        -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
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

printf '%-40s %10s %10s %10s  %s\n' "program (idle home screen)" "program %" "server %" "sum %" "stream at the server"
index=0
for program in "${programs[@]}"; do
    # The program finds its volume in the folder "app" beside it.
    index=$((index + 1))
    mkdir "$work/program$index"
    cp "$program" "$work/program$index/artroom"
    ln -s "$app" "$work/program$index/app"
    "$work/program$index/artroom" >"$work/program.log" 2>&1 &
    app_pid=$!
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
    awk -v name="$program" -v p="$((p1 - p0))" -v s="$((s1 - s0))" -v hz="$ticks" -v t0="$t0" -v t1="$t1" \
        -v state="$state" 'BEGIN {
            wall = t1 - t0
            printf "%-40s %10.2f %10.2f %10.2f  %s\n", name, 100 * p / hz / wall, 100 * s / hz / wall,
                   100 * (p + s) / hz / wall, state
        }'
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
    sleep 2
done
