#!/usr/bin/env bash
# When the first sound after the output rested is heard, against a sound
# started while the output is awake, measured at the sound server.
#
#   bench/first-sound.sh [--trials N]
#
# Starts its own sound server (pulseaudio in a private runtime folder, a null
# sink), records what the sink plays (its monitor, from before the first sound
# to after the last), and runs build/bench/artroom-sound-wake on a made-up tone
# that starts sharply, which prints when it called start() for each sound. In
# the recording each sound's onset is found; the onset minus the start is the
# sound's delay plus one unknown constant (when the recording began), so the
# delays are printed relative to the median of the awake ones: a first sound
# after a rest that starts on time shows 0 ms or less (sooner).
#
# Needs Debian's pulseaudio, pulseaudio-utils, lame and python3.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
trials=10
while [ $# -gt 0 ]; do
    case "$1" in
        --trials) trials=$2; shift 2 ;;
        -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
        *) echo "first-sound: unknown argument $1" >&2; exit 2 ;;
    esac
done
tool="$here/build/bench/artroom-sound-wake"
[ -x "$tool" ] || { echo "first-sound: build $tool first (ninja -C build artroom-sound-wake)" >&2; exit 1; }
for t in pulseaudio pactl parec lame python3; do
    command -v "$t" >/dev/null || { echo "first-sound: $t is missing" >&2; exit 1; }
done

work=$(mktemp -d /tmp/artroom-first-sound-XXXXXX)
pulse_pid=""
rec_pid=""
cleanup() {
    [ -n "$rec_pid" ] && kill "$rec_pid" 2>/dev/null
    [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null
    sleep 0.2
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -m 700 "$work/runtime" "$work/home" "$work/app"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
pulseaudio --daemonize=no --exit-idle-time=-1 --log-target=file:"$work/pulse.log" >/dev/null 2>&1 &
pulse_pid=$!
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "first-sound: the sound server did not start" >&2; exit 1; }
pactl load-module module-null-sink sink_name=artroom_first >/dev/null
pactl set-default-sink artroom_first

# Half a second of a loud tone from its first sample.
python3 - "$work/tone.wav" <<'EOF'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    frames = b"".join(struct.pack("<hh", v, v) for v in
                      (int(20000 * math.sin(2 * math.pi * 440 * i / 44100)) for i in range(22050)))
    w.writeframes(frames)
EOF
lame --quiet -b 128 "$work/tone.wav" "$work/app/tone.mp3"

parec -d artroom_first.monitor --format=s16le --rate=44100 --channels=2 --latency-msec=20 >"$work/rec.raw" &
rec_pid=$!
sleep 1
"$tool" "$work/app" tone.mp3 --trials "$trials" --play-ms 250 --starts >"$work/starts.txt"
sleep 1.5
kill "$rec_pid"
rec_pid=""
sleep 0.2

python3 - "$work/rec.raw" "$work/starts.txt" <<'EOF'
import statistics, struct, sys
raw = open(sys.argv[1], "rb").read()
n = len(raw) // 4
left = struct.unpack("<%dh" % (n * 2), raw[: n * 4])[0::2]
lines = open(sys.argv[2]).read().split("\n")
starts = [(l.split()[1], float(l.split()[2])) for l in lines if l.startswith("start ")]
for l in lines:
    if l and not l.startswith("start "):
        print(l)
# Onsets: a loud sample after at least 200 ms of quiet.
onsets, quiet = [], 44100
for i, v in enumerate(left):
    if abs(v) > 2000:
        if quiet >= 0.2 * 44100:
            onsets.append(i * 1000.0 / 44100)
        quiet = 0
    else:
        quiet += 1
if len(onsets) != len(starts):
    print("first-sound: %d onsets heard for %d starts; no figures" % (len(onsets), len(starts)))
    sys.exit(1)
delays = {}
for (kind, at), onset in zip(starts, onsets):
    delays.setdefault(kind, []).append(onset - at)
base = statistics.median(delays["awake"])
print("delay from start() to the sound at the server, relative to the median awake one (ms):")
for kind in ("awake", "after-rest"):
    d = sorted(x - base for x in delays[kind])
    print("  %-11s median %7.1f  min %7.1f  max %7.1f  (%d sounds)" % (kind, statistics.median(d), d[0], d[-1], len(d)))
EOF
