#!/usr/bin/env python3
"""An HLS station at the real-time rate through quenlora, beside ffmpeg playing the same live
playlist, in one go.

It makes a tone with ffmpeg's HLS muxer (AAC at 128 kbit/s in MPEG-TS segments of 6 s, as
broadcasters cut them, or of --segment-seconds; fragmented MP4 with --fmp4), serves it as a live window from the loopback HLS server
(tests/servers/hls_server.py), and for SECONDS of sound measures:
  - quenlora (--screen none), its device a FIFO that a reader drains at the sound card's rate:
    CPU seconds from Play to SECONDS of sound heard (and those up to the first sound), peak
    resident memory (VmHWM) and its anonymous part at the end (RssAnon: what is not pages of
    the libraries mapped), and the time from Play to its first sound (the log's "play stream
    command" to "playback started");
  - ffmpeg -re -i URL -f s16le (its PCM thrown away) on the same live playlist for as long:
    its CPU seconds and peak resident memory;
and prints both: CPU as a share of one core, peak memory in MB, quenlora's first sound.
Targets for quenlora: at most 0.5 % of a core, at most 24 MB, first sound at most 1.5 s.

  bench/hls.py [BUILD_DIR] [--seconds N] [--segment-seconds N] [--fmp4]
"""
import argparse
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "servers"))
from scripted_radio import Radio, cpu_seconds, status_kb  # noqa: E402

HLS_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "servers",
                          "hls_server.py")
BYTES_PER_SECOND = 44100 * 4


class CardReader:
    """Drains a FIFO at the sound card's rate; counts what it took."""

    def __init__(self, fifo):
        self.fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.taken = 0
        self.started = None
        self.stopping = False
        self.thread = threading.Thread(target=self.drain, daemon=True)
        self.thread.start()

    def drain(self):
        while not self.stopping:
            time.sleep(0.01)
            due = BYTES_PER_SECOND // 100
            if self.started is not None:
                due = int((time.monotonic() - self.started) * BYTES_PER_SECOND) - self.taken
            if due <= 0:
                continue
            try:
                piece = os.read(self.fd, min(due, 1 << 16))
            except BlockingIOError:
                continue
            if piece and self.started is None:
                self.started = time.monotonic()
            self.taken += len(piece)

    def close(self):
        self.stopping = True
        self.thread.join()
        os.close(self.fd)


def logged_time(log, line):
    """The time of day of the first log line holding line, as a datetime."""
    for entry in log.splitlines():
        if line in entry:
            return datetime.datetime.strptime(entry.split(" ", 1)[0], "%H:%M:%S.%f")
    return None


def make_material(work, seconds, segment_seconds, fmp4):
    command = ["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
               "sine=frequency=440:duration=%d" % seconds, "-ac", "2", "-c:a", "aac", "-b:a",
               "128k", "-f", "hls", "-hls_time", str(segment_seconds), "-hls_playlist_type", "vod"]
    if fmp4:
        command += ["-hls_segment_type", "fmp4", "-hls_fmp4_init_filename", "init.mp4",
                    "-hls_segment_filename", os.path.join(work, "s%03d.m4s")]
    else:
        command += ["-hls_segment_filename", os.path.join(work, "s%03d.ts")]
    subprocess.run(command + [os.path.join(work, "live.m3u8")], check=True)


def radio_run(binary, work, url, seconds):
    fifo = os.path.join(work, "dsp.fifo")
    os.mkfifo(fifo)
    radio = Radio(binary, os.path.join(work, "root"), url, fifo)
    reader = CardReader(fifo)
    try:
        before = cpu_seconds(radio.pid)
        radio.send("green")
        radio.wait_for("playback started", timeout=30)
        starting = cpu_seconds(radio.pid) - before
        while reader.taken < seconds * BYTES_PER_SECOND:
            time.sleep(0.1)
        used = cpu_seconds(radio.pid) - before
        peak_kb = status_kb(radio.pid, "VmHWM")
        anonymous_kb = status_kb(radio.pid, "RssAnon")
        log = radio.log_text()
        radio.close()
    finally:
        reader.close()
    first = logged_time(log, "playback started") - logged_time(log, "play stream command")
    return used, starting, peak_kb, anonymous_kb, first.total_seconds()


def ffmpeg_run(url, seconds):
    child = subprocess.Popen(["ffmpeg", "-nostdin", "-v", "error", "-re", "-i", url, "-t",
                              str(seconds), "-f", "s16le", "-ac", "2", "-ar", "44100", "-"],
                             stdout=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--segment-seconds", type=int, default=6)
    parser.add_argument("--fmp4", action="store_true")
    args = parser.parse_args()
    binary = os.path.abspath(os.path.join(args.build, "quenlora"))
    work = tempfile.mkdtemp(prefix="quenlora-hls-bench-")
    try:
        print("making %d s of 128 kbit/s AAC in %d s %s segments ..." %
              (2 * args.seconds + 60, args.segment_seconds, "fMP4" if args.fmp4 else "TS"),
              flush=True)
        make_material(work, 2 * args.seconds + 60, args.segment_seconds, args.fmp4)
        # The server began broadcasting four segments before the radio comes.
        server = subprocess.Popen([sys.executable, HLS_SERVER, "--dir", work, "--preroll",
                                   str(4 * args.segment_seconds)],
                                  stdout=subprocess.PIPE, text=True)
        try:
            port = int(server.stdout.readline().split()[1])
            url = "http://127.0.0.1:%d/live/live.m3u8" % port
            used, starting, peak_kb, anonymous_kb, first = radio_run(binary, work, url,
                                                                     args.seconds)
            ffmpeg_used, ffmpeg_peak_kb = ffmpeg_run(url, args.seconds)
        finally:
            server.kill()
            server.wait()
        print("%-9s %12s %10s %12s" % ("program", "CPU % core", "peak MB", "first sound"))
        print("%-9s %12.2f %10.1f %10.2f s" % ("quenlora", 100 * used / args.seconds,
                                               peak_kb / 1024, first))
        print("%-9s %12.2f %10.1f %12s" % ("ffmpeg", 100 * ffmpeg_used / args.seconds,
                                             ffmpeg_peak_kb / 1024, "-"))
        print("(%d s of sound each, at the real-time rate)" % args.seconds)
        print("quenlora: %.3f CPU s of it from Play to the first sound (loading the demuxer's"
              " libraries); %.1f MB of its memory at the end was its own (RssAnon), the rest"
              " the pages of the libraries it maps" % (starting, anonymous_kb / 1024))
        print("targets for quenlora: at most 0.5 % of a core, 24 MB, first sound 1.5 s")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
