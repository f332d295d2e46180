#!/usr/bin/env python3
"""How well the narration is understood: the word error rate of an offline recogniser.

Synthesises a fixed sample of the volume's sentences (the builder lists them, so
they are exactly the built ones, variables filled in), passes each through the
builder's own chain (synthesis, silence cut, level, 64 kbit/s MP3 as in
tools/builder/SoundRecipe.cpp), decodes it to 16 kHz mono and lets pocketsphinx
(Debian's en-us acoustic model and its general language model) write down what
it heard. Prints the word error rate over the sample with a 95 % bootstrap
interval.

    scripts/measure-voice.py                       # the voice of content/volume.txt
    scripts/measure-voice.py --rate 0.64           # the same voice at another pace
    scripts/measure-voice.py --against 0.64        # and at rate 0.64, with the paired difference
    scripts/measure-voice.py --engine espeak-ng    # the old formant voice, for comparison

Needs festival (and the voice's package), sox with libsox-fmt-mp3, lame,
pocketsphinx and pocketsphinx-en-us (`artroom_install_packages measure` of
scripts/setup.sh installs them); espeak-ng only for --engine espeak-ng.
The sample, the bootstrap's seed and every tool run are fixed, so a run gives
the same figures every time on the same packages.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MODEL = "/usr/share/pocketsphinx/model/en-us"
SOX = ["sox", "-R", "-D", "-V1"]


def fail(message):
    print("measure-voice: " + message, file=sys.stderr)
    sys.exit(1)


def run(argv, **kwargs):
    """Runs a program without a shell; its failure ends the measure with its output."""
    r = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)
    if r.returncode != 0:
        fail("%s failed (exit %d): %s" % (argv[0], r.returncode, (r.stderr or r.stdout).decode(errors="replace")[-800:]))
    return r.stdout.decode(errors="replace")


def volume_voice(content):
    """The voice line of content/volume.txt: (name, rate)."""
    with open(os.path.join(content, "volume.txt"), encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if words and words[0] == "voice" and len(words) > 1:
                rate = 1.0
                for w in words[2:]:
                    if w.startswith("rate="):
                        rate = float(w[5:])
                return words[1], rate
    fail("content/volume.txt has no voice line")


def sentences(builder, content):
    """Every speech sound of the volume as the builder makes it: [(output path, words)]."""
    out = run([builder, "--content", content, "--list-speech"])
    rows = []
    for line in out.splitlines():
        path, _, words = line.partition("\t")
        if words:
            rows.append((path, words))
    if not rows:
        fail("the builder listed no sentence")
    return rows


def sample(rows, count):
    """A fixed, even sample of the distinct sentences, in the order of their output paths."""
    seen, distinct = set(), []
    for path, words in sorted(rows):
        if words not in seen:
            seen.add(words)
            distinct.append((path, words))
    if count >= len(distinct):
        return distinct
    return [distinct[i * len(distinct) // count] for i in range(count)]


def normalise(text):
    """Lower case words, no punctuation; apostrophes inside a word stay ("let's")."""
    text = text.lower().replace("-", " ")
    text = re.sub(r"[^a-z0-9' ]+", " ", text)
    return [w.strip("'") for w in text.split() if w.strip("'")]


def edits(ref, hyp):
    """Word-level edit distance (substitutions, deletions, insertions)."""
    row = list(range(len(hyp) + 1))
    for i, r in enumerate(ref, 1):
        prev, row[0] = row[0], i
        for j, h in enumerate(hyp, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (r != h))
    return row[len(hyp)]


def synthesise(args, words, folder):
    text = os.path.join(folder, "words.txt")
    raw = os.path.join(folder, "speech.wav")
    with open(text, "w", encoding="utf-8") as f:
        f.write(words + "\n")
    if args.engine == "festival":
        run(["text2wave", "-eval", "(voice_%s)" % args.voice,
             "-eval", '(set! hts_engine_params (append hts_engine_params (list (list "-r" %.4g))))' % args.rate,
             "-o", raw, text])
    else:
        run(["espeak-ng", "-v", args.voice, "-s", str(args.speed), "-p", str(args.pitch), "-g", str(args.gap),
             "-w", raw, "-f", text])
    return raw


def measure_one(args, index, words, work):
    folder = os.path.join(work, "s%03d" % index)
    os.makedirs(folder)
    raw = synthesise(args, words, folder)
    wav = os.path.join(folder, "sound.wav")
    mp3 = os.path.join(folder, "sound.mp3")
    heard = os.path.join(folder, "heard.wav")
    # The builder's chain: silence cut at both ends, peak level, a breath before and after, 64 kbit/s mono.
    run(SOX + [raw, "-r", "44100", "-b", "16", "-c", "1", wav, "silence", "1", "0.01", "0.5%", "reverse",
               "silence", "1", "0.01", "0.5%", "reverse", "gain", "-n", str(args.peak), "pad", "0.08", "0.2"])
    run(["lame", "--quiet", "--noreplaygain", "-m", "m", "-b", "64", wav, mp3])
    run(SOX + [mp3, "-r", "16000", "-b", "16", "-c", "1", heard])
    out = run(["pocketsphinx_continuous", "-infile", heard, "-hmm", os.path.join(MODEL, "en-us"),
               "-lm", os.path.join(MODEL, "en-us.lm.bin"), "-dict", os.path.join(MODEL, "cmudict-en-us.dict"),
               "-logfn", os.devnull])
    seconds = float(run(["soxi", "-D", mp3]).strip() or 0)
    return " ".join(out.split()), seconds


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--builder", default=os.path.join(ROOT, "build", "artroom-build-volume"),
                   help="the volume builder, which lists the sentences (default: build/artroom-build-volume)")
    p.add_argument("--content", default=os.path.join(ROOT, "content"))
    p.add_argument("--engine", choices=["festival", "espeak-ng"], default="festival")
    p.add_argument("--voice", help="festival voice (default: the one of volume.txt) or espeak-ng voice (en-us+f3)")
    p.add_argument("--rate", type=float, help="festival's HTS rate (default: the one of volume.txt)")
    p.add_argument("--speed", type=int, default=130, help="espeak-ng words a minute")
    p.add_argument("--pitch", type=int, default=70, help="espeak-ng pitch 0-99")
    p.add_argument("--gap", type=int, default=3, help="espeak-ng gap between words, 10 ms units")
    p.add_argument("--peak", type=float, default=-1, help="the chain's peak level in dB (as the builder)")
    p.add_argument("--sample", type=int, default=51, help="sentences in the sample")
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--rounds", type=int, default=10000, help="bootstrap resamples")
    p.add_argument("--verbose", action="store_true", help="print every sentence and what was heard")
    p.add_argument("--against", type=float, metavar="RATE",
                   help="measure festival at this rate too, on the same sample, and print the paired difference")
    args = p.parse_args()

    needed = ["sox", "soxi", "lame", "pocketsphinx_continuous", "text2wave" if args.engine == "festival" else "espeak-ng"]
    missing = [t for t in needed if shutil.which(t) is None]
    if missing:
        fail("not installed: " + ", ".join(missing) + " (as root: bash -c 'source scripts/setup.sh && "
             "artroom_install_packages measure'; espeak-ng is in that list too)")
    if not os.path.isfile(os.path.join(MODEL, "en-us.lm.bin")):
        fail("pocketsphinx's en-us model is not installed (Debian package pocketsphinx-en-us)")
    if not os.access(args.builder, os.X_OK):
        fail("no builder at %s (build it first, or give --builder)" % args.builder)
    if args.engine == "festival":
        name, rate = volume_voice(args.content)
        args.voice = args.voice or name
        args.rate = args.rate if args.rate is not None else rate
        if not re.fullmatch(r"[A-Za-z0-9_]+", args.voice):
            fail("%r is not a festival voice name" % args.voice)
        described = "festival %s, rate %.4g" % (args.voice, args.rate)
    else:
        args.voice = args.voice or "en-us+f3"
        described = "espeak-ng %s, speed %d, pitch %d, gap %d" % (args.voice, args.speed, args.pitch, args.gap)

    chosen = sample(sentences(args.builder, args.content), args.sample)
    per, pace = measure(args, chosen)
    report(described, per, pace, args.rounds)
    if args.against is not None:
        if args.engine != "festival":
            fail("--against compares two rates of a festival voice")
        mine = args.rate
        args.rate = args.against
        other, other_pace = measure(args, chosen)
        report("festival %s, rate %.4g" % (args.voice, args.against), other, other_pace, args.rounds)
        # Paired: the same resampled sentences for both rates.
        rng = random.Random(1)
        words = sum(n for _, n in per)
        gap = (sum(e for e, _ in other) - sum(e for e, _ in per)) / words
        rounds = []
        for _ in range(args.rounds):
            picks = [rng.randrange(len(per)) for _ in per]
            n = sum(per[i][1] for i in picks)
            rounds.append((sum(other[i][0] for i in picks) - sum(per[i][0] for i in picks)) / n)
        low, high = interval(rounds)
        print("rate %.4g minus rate %.4g: %+.0f points (95 %% interval %+.0f to %+.0f)"
              % (args.against, mine, 100 * gap, 100 * low, 100 * high))


def measure(args, chosen):
    """[(edits, words said)] of each sentence, and the pace in words a minute."""
    with tempfile.TemporaryDirectory(prefix="measure-voice-") as work:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            heard = list(pool.map(lambda iw: measure_one(args, iw[0], iw[1][1], work), enumerate(chosen)))
    per = []
    spoken_words = spoken_seconds = 0.0
    for (path, words), (hyp, seconds) in zip(chosen, heard):
        ref = normalise(words)
        e = edits(ref, normalise(hyp))
        per.append((e, len(ref)))
        spoken_words += len(ref)
        spoken_seconds += max(0.0, seconds - 0.28)  # less the breath the chain adds
        if args.verbose:
            print("%3d%%  %s\n      said:  %s\n      heard: %s" % (round(100 * e / max(1, len(ref))), path, words, hyp))
    return per, (60 * spoken_words / spoken_seconds if spoken_seconds > 0 else 0)


def wer(rows):
    return sum(e for e, _ in rows) / max(1, sum(n for _, n in rows))


def interval(values):
    """The middle 95 % of bootstrap values."""
    values = sorted(values)
    return values[int(0.025 * len(values))], values[min(len(values) - 1, int(0.975 * len(values)))]


def report(described, per, pace, count):
    rng = random.Random(1)
    low, high = interval(wer([per[rng.randrange(len(per))] for _ in per]) for _ in range(count))
    print("%s: word error rate %.0f %% (95 %% interval %.0f to %.0f) over %d sentences, %d words, %.0f words a minute"
          % (described, 100 * wer(per), 100 * low, 100 * high, len(per), sum(n for _, n in per), pace))

if __name__ == "__main__":
    main()
