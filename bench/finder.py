#!/usr/bin/env python3
"""The Find stations window against the directory stand-in of 50,000 stations, beside curl.

In the same go, for each answer (a page of 50 search results; 100,000 rows sent whatever the
page asked, as a lying server does):
  - quenlora --screen none: Down, OK to the finder, a search typed on the digit keys, OK;
    the time until the finder's status line says what came, the peak memory of the whole
    radio process (VmHWM) with the finder open, and for the page the time from Play to the
    first byte of sound on the device (a file)
  - curl fetching the same call: its time and peak memory (the reference program)
Targets: the radio's peak at most 24 MB with the finder open on a 100,000-row answer; the
first sound at most 1 s after Play on loopback.

  bench/finder.py [BUILD_DIR]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "servers"))
from radio import RadioServer, make_mp3  # noqa: E402

STANDIN = os.path.join(HERE, "..", "tests", "servers", "directory_standin.py")


class StandIn:
    def __init__(self, play_url, mode):
        self.process = subprocess.Popen([sys.executable, STANDIN, "--play-url", play_url,
                                         "--mode", mode], stdout=subprocess.PIPE, text=True)
        self.base = "http://127.0.0.1:%s" % self.process.stdout.readline().split()[1]

    def close(self):
        self.process.kill()
        self.process.wait()


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmHWM:\s+(\d+)", f.read()).group(1))


def wait_for(predicate, limit=60):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.005)
    return False


def run_radio(build, root, base, device, play):
    with open(os.path.join(root, "var", "etc", "quenlora.conf"), "w") as f:
        f.write("/quenlora/directory_server=%s\n" % base)
    with open(os.path.join(root, "var", "etc", "stations.xml"), "w") as f:
        f.write('<stations><station name="Mine" url="http://127.0.0.1:9/"/></stations>')
    radio = subprocess.Popen([os.path.join(build, "quenlora"), "--root", root, "--screen", "none",
                              "--dsp", device], stdin=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             text=True)
    log = os.path.join(root, "var", "log", "quenlora.log")

    def logged(text):
        return os.path.exists(log) and text in open(log, errors="replace").read()

    def send(*keys):
        radio.stdin.write("".join(k + "\n" for k in keys))
        radio.stdin.flush()

    figures = {}
    try:
        wait_for(lambda: logged("QuenloDialog::QuenloDialog - end"))
        send("down", "ok")
        wait_for(lambda: logged("the finder opens"))
        start = time.monotonic()
        send("2", "ok")
        wait_for(lambda: logged("[finder] "))
        figures["answer_ms"] = (time.monotonic() - start) * 1000
        figures["status"] = re.findall(r"\[finder\] (.*)", open(log, errors="replace").read())
        figures["peak_kb"] = peak_kb(radio.pid)
        if play:
            pressed = time.monotonic()
            send("green")
            if wait_for(lambda: os.path.getsize(device) > 0, 10):
                figures["first_sound_ms"] = (time.monotonic() - pressed) * 1000
            figures["peak_kb"] = max(figures["peak_kb"], peak_kb(radio.pid))
        send("exit", "exit")
        radio.wait(timeout=20)
    finally:
        if radio.poll() is None:
            radio.kill()
            radio.wait()
    return figures


def curl(call):
    result = subprocess.run(["/usr/bin/time", "-f", "%M %e", "curl", "-s", "-o", "/dev/null",
                             call], capture_output=True, text=True)
    kb, seconds = result.stderr.split()[-2:]
    return int(kb), float(seconds) * 1000


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    work = tempfile.mkdtemp(prefix="quenlora-bench-finder-")
    server = None
    try:
        mp3 = make_mp3(os.path.join(work, "tone.mp3"), 20)
        server = RadioServer(work)
        play_url = server.url("stream?mp3=%s&metaint=8000&burst=32000&rate=16000" % mp3)
        call = "/xml/stations/search?hidebroken=true&order=votes&reverse=true&name=a" \
               "&offset=0&limit=50"
        print("%-28s %12s %10s %14s  %s" % ("", "answer ms", "peak MB", "first sound ms",
                                             "status"))
        for mode, label in (("normal", "a page of 50"), ("huge", "100,000 rows")):
            standin = StandIn(play_url, mode)
            try:
                root = os.path.join(work, mode)
                os.makedirs(os.path.join(root, "var", "etc"))
                device = os.path.join(work, mode + ".pcm")
                open(device, "w").close()
                f = run_radio(build, root, standin.base, device, play=mode == "normal")
                kb, ms = curl(standin.base + call)
            finally:
                standin.close()
            print("%-28s %12.0f %10.1f %14s  %s" % (
                "quenlora, " + label, f["answer_ms"], f["peak_kb"] / 1024.0,
                "%.0f" % f["first_sound_ms"] if "first_sound_ms" in f else "-",
                f["status"][-1] if f["status"] else "?"))
            print("%-28s %12.0f %10.1f %14s" % ("curl, " + label, ms, kb / 1024.0, "-"))
        print("targets: peak at most 24 MB with the finder open; first sound at most 1000 ms")
    finally:
        if server:
            server.close()
        shutil.rmtree(work, True)


if __name__ == "__main__":
    main()
