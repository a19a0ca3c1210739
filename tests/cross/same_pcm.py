#!/usr/bin/env python3
"""The radio built for another processor, run under qemu-user, plays an MP3, an AAC and an Opus
loopback station into a PCM file; so does the build machine's own build. The two files must
hold the same samples, the other processor's in its own byte order (the outputs write samples
in the machine's order, as its sound devices take them).

The decoding libraries take processor-specific paths (libmpg123's and libopus's NEON or AVX
code, fused multiply-adds on s390x) that round some samples one step apart; a sample may differ
by that one step and no more. Where Debian builds libopus in fixed point (mipsel), its Opus
decode is another implementation: --opus-steps says how far it may stray.

usage: same_pcm.py [--opus-steps N] NATIVE_BINARY CROSS_BINARY little|big EMULATOR [ARGUMENTS]"""
import argparse
import array
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "servers"))
from radio import RadioServer, make_mp3  # noqa: E402
from scripted_radio import Radio  # noqa: E402

ROUNDING_STEPS = 1


def make_aac(path):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=4:sample_rate=44100", "-ac", "2",
                    "-c:a", "aac", "-b:a", "128k", "-f", "adts", path], check=True)
    return path


def make_opus(path):
    wav = path + ".wav"
    subprocess.run(["sox", "-q", "-n", "-r", "48000", "-c", "2", "-b", "16", wav, "synth", "4",
                    "sine", "300-900", "sine", "500-1200", "gain", "-3"], check=True)
    subprocess.run(["opusenc", "--quiet", wav, path], check=True)
    os.remove(wav)
    return path


def play(binary, wrapper, work, name, url):
    root = os.path.join(work, name)
    os.makedirs(root)
    pcm = os.path.join(work, name + ".pcm")
    open(pcm, "w").close()
    radio = Radio(binary, root, url, pcm, wrapper=wrapper, ready_timeout=120)
    radio.send("green")
    radio.wait_for("ok, everything played..", timeout=300)
    radio.send("quit")
    radio.process.wait(timeout=60)
    with open(pcm, "rb") as f:
        return f.read()


def samples(pcm, byte_order):
    values = array.array("h", pcm)
    if (byte_order == "big") != (sys.byteorder == "big"):
        values.byteswap()
    return values


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--opus-steps", type=int, default=ROUNDING_STEPS)
    parser.add_argument("native")
    parser.add_argument("cross")
    parser.add_argument("byte_order", choices=("little", "big"))
    parser.add_argument("emulator", nargs=argparse.REMAINDER)
    arguments = parser.parse_args()
    native, cross, byte_order = arguments.native, arguments.cross, arguments.byte_order
    emulator = arguments.emulator
    allowed = {"mp3": ROUNDING_STEPS, "aac": ROUNDING_STEPS, "opus": arguments.opus_steps}
    work = tempfile.mkdtemp(prefix="quenlora-same-pcm-")
    server = RadioServer(work)
    failed = False
    try:
        files = {"mp3": (make_mp3(os.path.join(work, "tone.mp3"), 4), "audio/mpeg"),
                 "aac": (make_aac(os.path.join(work, "tone.aac")), "audio/aac"),
                 "opus": (make_opus(os.path.join(work, "tone.opus")), "application/ogg")}
        for codec, (path, kind) in files.items():
            url = server.url("stream?" + urllib.parse.urlencode({"mp3": path, "type": kind}))
            mine = samples(play(native, (), work, codec + "-native", url), sys.byteorder)
            theirs = samples(play(cross, emulator, work, codec + "-cross", url), byte_order)
            differing = [abs(a - b) for a, b in zip(mine, theirs) if a != b]
            largest = max(differing, default=0)
            same = len(mine) == len(theirs) and len(mine) > 0 and largest <= allowed[codec]
            print("%s: %d samples natively, %d under %s; %d differ, by at most %d: %s"
                  % (codec, len(mine), len(theirs), emulator[0], len(differing), largest,
                     "same" if same else "DIFFERENT"))
            failed |= not same
    finally:
        server.close()
        shutil.rmtree(work, True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
