#!/usr/bin/env python3
"""Decoding AAC, Ogg Vorbis and Ogg Opus streams through quenlora, beside each format's
reference decoder, in one go.

For each format it makes a 10-minute tone file with Debian's encoder (ffmpeg for AAC at
128 kbit/s, oggenc at 128 kbit/s, opusenc at 96 kbit/s), serves it as a stream from the
loopback server, and measures as fast as it goes, the device a capture file:
  - quenlora (--screen none): CPU seconds (user + system) from Play to
    "ok, everything played..", and its peak resident memory (VmHWM);
  - the reference decoder on the same file (faad -f 2 -w, oggdec -R, opusdec --rate 48000
    --no-dither), its PCM to a file: CPU seconds of the whole run;
and prints both, their ratio (target: at most 1.15), the peak memory (target: 16 MB) and
whether both made the same PCM. Each side runs ROUNDS times, taking turns, and the least CPU
of each counts: on a shared machine one run of either may be slowed by a neighbour, and the
ratio of single runs moves by a third.

  bench/codecs.py [BUILD_DIR]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "servers"))
from radio import RadioServer  # noqa: E402
from scripted_radio import Radio, cpu_seconds, status_kb  # noqa: E402

SECONDS = 600
ROUNDS = 3
FORMATS = (
    # name, file, encoder command (WAV, OUT), reference command (IN) writing PCM to stdout,
    # content type
    ("AAC", "tone.aac",
     lambda wav, out: ["ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "128k",
                       "-f", "adts", out],
     lambda path: ["faad", "-q", "-f", "2", "-w", path], "audio/aac"),
    ("Vorbis", "tone.ogg",
     lambda wav, out: ["oggenc", "-Q", "-b", "128", "-o", out, wav],
     lambda path: ["oggdec", "-Q", "-R", "-o", "-", path], "application/ogg"),
    ("Opus", "tone.opus",
     lambda wav, out: ["opusenc", "--quiet", "--bitrate", "96", wav, out],
     lambda path: ["opusdec", "--quiet", "--rate", "48000", "--no-dither", path, "-"],
     "audio/ogg"),
)


def make_tone(work, rate):
    wav = os.path.join(work, "tone-%d.wav" % rate)
    if not os.path.exists(wav):
        subprocess.run(["sox", "-q", "-n", "-r", str(rate), "-c", "2", "-b", "16", wav, "synth",
                        str(SECONDS), "sine", "300-900", "sine", "500-1200", "gain", "-3"],
                       check=True)
    return wav


def radio_run(binary, work, server, path, content_type, name, round):
    capture = os.path.join(work, name + "-quenlora.pcm")
    open(capture, "w").close()
    stream = "stream?" + urllib.parse.urlencode({"mp3": path, "type": content_type})
    # A root of its own each time: its log must not hold an earlier run's end.
    radio = Radio(binary, os.path.join(work, "root-%s-%d" % (name, round)),
                  server.url("pls?" + urllib.parse.urlencode({"to": stream})), capture)
    before = cpu_seconds(radio.pid)
    radio.send("green")
    radio.wait_for("ok, everything played..", poll=0.002)
    used = cpu_seconds(radio.pid) - before
    peak_kb = status_kb(radio.pid, "VmHWM")
    radio.close()
    return used, peak_kb, capture


def reference_run(command, work, name):
    out_path = os.path.join(work, name + "-reference.pcm")
    with open(out_path, "wb") as out:
        child = subprocess.Popen(command, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
    return usage.ru_utime + usage.ru_stime, out_path


def same_file(a, b):
    if os.path.getsize(a) != os.path.getsize(b):
        return False
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    binary = os.path.abspath(os.path.join(build, "quenlora"))
    work = tempfile.mkdtemp(prefix="quenlora-codecs-")
    try:
        server = RadioServer(work)
        try:
            print("%-7s %12s %12s %7s %10s %9s" % ("format", "quenlora s", "reference s",
                                                   "ratio", "peak MB", "same PCM"))
            for name, filename, encode, reference, content_type in FORMATS:
                path = os.path.join(work, filename)
                rate = 48000 if name == "Opus" else 44100
                subprocess.run(encode(make_tone(work, rate), path), check=True)
                ours, theirs, peak_kb, same = [], [], 0, True
                for round in range(ROUNDS):
                    used, peak, capture = radio_run(binary, work, server, path, content_type,
                                                    name, round)
                    reference_used, reference_pcm = reference_run(reference(path), work, name)
                    ours.append(used)
                    theirs.append(reference_used)
                    peak_kb = max(peak_kb, peak)
                    same = same and same_file(capture, reference_pcm)
                    os.remove(capture)
                    os.remove(reference_pcm)
                print("%-7s %12.2f %12.2f %7.2f %10.1f %9s" % (
                    name, min(ours), min(theirs),
                    min(ours) / min(theirs) if min(theirs) else float("inf"), peak_kb / 1024,
                    "yes" if same else "NO"), flush=True)
        finally:
            server.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("(CPU: the least of %d runs each; peak memory: the most)" % ROUNDS)
    print("targets: ratio at most 1.15, peak memory at most 16 MB")


if __name__ == "__main__":
    main()
