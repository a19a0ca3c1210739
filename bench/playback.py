#!/usr/bin/env python3
"""Playing a stream through quenlora, beside `mpg123 -s`, from the same loopback server.

Makes a 10-minute 128 kbit/s MP3 and serves it as an ICY stream (metadata every 16000 bytes,
the fast stream's title changing every second of its sound, as a busy station's may).
In one go it measures:
  1. as fast as it goes, the device a capture file:
     - quenlora (--screen none): CPU seconds (user + system) from Play to
       "ok, everything played..", and its peak resident memory (VmHWM);
     - `mpg123 -q -s URL > FILE`: CPU seconds of the whole run;
     - the same with the terminal screen (--screen terminal, on a pseudo-terminal);
     taking turns REPEATS times, and prints the medians, their ratios to mpg123's (target:
     at most 1.05, with a screen or without) and the peak memory (target: 16 MB); every
     capture must be the same PCM;
  2. at the real-time rate (64 KB burst, then 16000 bytes a second), the device /dev/null:
     quenlora's CPU over 60 seconds of playing, as a share of one core (target: 0.3 %),
     with --screen none and, where Xvfb and xdotool are installed, with its display in a
     window (--screen window; target 0.3 % too);
  3. from "Connecting..." (the request) to the first PCM byte in the capture file, on
     loopback, the median of REPEATS plays (target: 100 ms);
  4. for each audio output, oss (/dev/null), alsa (the file plugin over "null") and pulse
     (a null sink of a PulseAudio daemon of the bench's own), at the real-time rate: the CPU
     share over OUTPUT_SECONDS of playing, the time from the request to the first sample the
     output accepted (the radio's log, which stamps both), and the peak memory; beside
     `mpg123 -s URL > /dev/null` taking the same paced stream (targets: 0.3 % of a core,
     100 ms, 16 MB).

  bench/playback.py [BUILD_DIR] [REPEATS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "servers"))
from scripted_radio import Radio, cpu_seconds, status_kb, ten_minute_bench  # noqa: E402
from xvfb import xvfb_display  # noqa: E402
import pulse  # noqa: E402

OUTPUT_SECONDS = 30

def fast_quenlora(binary, work, server, stream, terminal=False):
    """One play of the whole stream as fast as it goes into a capture file: quenlora's CPU
    seconds from Play to the end, its peak memory and the capture."""
    root = os.path.join(work, "fast-terminal" if terminal else "fast")
    shutil.rmtree(root, ignore_errors=True)
    capture = os.path.join(work, "quenlora.pcm")
    open(capture, "w").close()
    radio = Radio(binary, root, server.url("pls?" + urllib.parse.urlencode({"to": stream})),
                  capture, terminal=terminal)
    before = cpu_seconds(radio.pid)
    radio.send("green")
    radio.wait_for("ok, everything played..", poll=0.002)
    quenlora_cpu = cpu_seconds(radio.pid) - before
    peak_kb = status_kb(radio.pid, "VmHWM")
    radio.close()
    return quenlora_cpu, peak_kb, capture


def fast_mpg123(work, server, stream):
    """`mpg123 -q -s URL > FILE` on the same stream: its CPU seconds and its capture."""
    reference = os.path.join(work, "mpg123.pcm")
    with open(reference, "wb") as out:
        child = subprocess.Popen(["mpg123", "-q", "-s", server.url(stream)], stdout=out)
        _, status, usage = os.wait4(child.pid, 0)
    return usage.ru_utime + usage.ru_stime, reference


def fast_runs(binary, work, server, stream, turns):
    """turns rounds, each of quenlora without a screen, quenlora on a terminal and mpg123, so
    that what the machine does meanwhile falls on all three alike."""
    none, terminal, reference = [], [], []
    peak_kb, same, size = 0, True, 0
    for _ in range(turns):
        cpu, peak, capture = fast_quenlora(binary, work, server, stream)
        none.append(cpu)
        peak_kb = max(peak_kb, peak)
        with open(capture, "rb") as f:
            pcm = f.read()
        cpu, peak, capture = fast_quenlora(binary, work, server, stream, terminal=True)
        terminal.append(cpu)
        peak_kb = max(peak_kb, peak)
        with open(capture, "rb") as f:
            same = same and f.read() == pcm
        cpu, mpg123_capture = fast_mpg123(work, server, stream)
        reference.append(cpu)
        with open(mpg123_capture, "rb") as f:
            same = same and f.read() == pcm
        size = len(pcm)
    return none, terminal, reference, peak_kb, same, size


def real_time_run(binary, work, server, stream, seconds=60, display=None):
    radio = Radio(binary, os.path.join(work, "realtime-window" if display else "realtime"),
                  server.url("pls?" + urllib.parse.urlencode({"to": stream})), "/dev/null",
                  display=display)
    radio.send("green")
    radio.wait_for("QuenloDialog::playStream - end")
    time.sleep(3)  # past the burst
    before = cpu_seconds(radio.pid)
    time.sleep(seconds)
    used = cpu_seconds(radio.pid) - before
    radio.close()
    return used, seconds


def first_byte_latency(binary, work, server, stream, repeats):
    times = []
    for i in range(repeats):
        root = os.path.join(work, "latency-%d" % i)
        capture = os.path.join(work, "latency-%d.pcm" % i)
        open(capture, "w").close()
        radio = Radio(binary, root, server.url("pls?" + urllib.parse.urlencode({"to": stream})),
                      capture)
        radio.send("green")
        # The run is made (and "Connecting..." shown) right before "streamURL:" is logged.
        radio.wait_for("streamURL: ", poll=0.0005)
        asked = time.monotonic()
        while os.path.getsize(capture) == 0:
            time.sleep(0.0005)
        times.append(time.monotonic() - asked)
        radio.close()
    return statistics.median(times), min(times), max(times)


def log_time(line):
    """Seconds of the day of a log line's stamp (HH:MM:SS.mmm)."""
    hours, minutes, seconds = line.split(" ", 1)[0].split(":")
    return int(hours) * 3600 + int(minutes) * 60 + float(seconds)


def output_run(binary, work, server, stream, output, env, seconds):
    root = os.path.join(work, "output-" + output.split(":")[0])
    radio = Radio(binary, root, server.url("pls?" + urllib.parse.urlencode({"to": stream})),
                  output, env=env)
    radio.send("green")
    radio.wait_for("playback started", timeout=30, poll=0.002)
    time.sleep(3)  # past the burst
    before = cpu_seconds(radio.pid)
    time.sleep(seconds)
    used = cpu_seconds(radio.pid) - before
    peak_kb = status_kb(radio.pid, "VmHWM")
    radio.close()
    lines = radio.log_text().splitlines()
    asked = next(log_time(line) for line in lines if "streamURL: " in line)
    first = next(log_time(line) for line in lines if "playback started" in line)
    return used, (first - asked) * 1000, peak_kb


def mpg123_paced(server, stream, seconds):
    child = subprocess.Popen(["mpg123", "-q", "-s", server.url(stream)],
                             stdout=subprocess.DEVNULL)
    time.sleep(3)
    before = cpu_seconds(child.pid)
    time.sleep(seconds)
    used = cpu_seconds(child.pid) - before
    child.kill()
    child.wait()
    return used


def compare_outputs(binary, work, server, stream):
    print("each output at the real-time rate, %d s (targets: 0.3 %% of a core, 100 ms, 16 MB):"
          % OUTPUT_SECONDS)
    alsa_config = os.path.join(work, "asound.conf")
    with open(alsa_config, "w") as f:
        # A configuration of its own alone: the system's may hook in other sound systems (with
        # PulseAudio's ALSA plug-ins installed it loads libpulse to ask whether a server runs),
        # which would be measured as the ALSA output's.
        f.write('pcm.!default {\n  type file\n  slave.pcm { type null }\n  file "/dev/null"\n'
                '  format "raw"\n}\n')
    outputs = [("oss", "/dev/null", {}), ("alsa", "alsa", {"ALSA_CONFIG_PATH": alsa_config})]
    daemon = pulse.PulseDaemon() if pulse.available() else None
    if daemon:
        outputs.append(("pulse", "pulse", {"PULSE_SERVER": daemon.env["PULSE_SERVER"]}))
    try:
        for name, output, env in outputs:
            used, latency, peak_kb = output_run(binary, work, server, stream, output, env,
                                                OUTPUT_SECONDS)
            print("  quenlora %-6s %7.3f %% of one core, first sample %6.1f ms after the "
                  "request, peak %5.1f MB" % (name, 100 * used / OUTPUT_SECONDS, latency,
                                              peak_kb / 1024))
    finally:
        if daemon:
            daemon.stop()
    if not daemon:
        print("  (no pulseaudio: the PulseAudio output is not measured)")
    used = mpg123_paced(server, stream, OUTPUT_SECONDS)
    print("  mpg123 -s       %7.3f %% of one core" % (100 * used / OUTPUT_SECONDS))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    binary = os.path.abspath(os.path.join(build, "quenlora"))
    with ten_minute_bench("quenlora-bench-") as (work, mp3, server):
        # A new title every second of sound: 16000 bytes of 128 kbit/s.
        fast = "stream?" + urllib.parse.urlencode(
            {"mp3": mp3, "metaint": 16000, "title_every": 16000, "name": "Bench",
             "titles": "|".join("Bench - Song %d" % i for i in range(1, 11)),
             "titles_cycle": 1})
        none, terminal, reference, peak_kb, same, size = fast_runs(binary, work, server, fast,
                                                                   repeats)
        print("as fast as it goes (%d bytes of PCM, %s, a new title every second of sound), "
              "median of %d turns:" % (size, "same PCM" if same else "PCM DIFFERS", repeats))
        m_cpu = statistics.median(reference)
        for name, runs, target in (("quenlora --screen none", none, "1.05"),
                                   ("quenlora --screen terminal", terminal, "1.05")):
            cpu = statistics.median(runs)
            print("  %-28s %8.3f s CPU, %.3f times mpg123's (target <= %s)" % (
                name, cpu, cpu / m_cpu, target))
        print("  %-28s %8.3f s CPU" % ("mpg123 -s URL > FILE", m_cpu))
        print("  %-28s %8.1f MB (target <= 16 MB)" % ("quenlora peak memory (VmHWM)",
                                                      peak_kb / 1024))

        paced = "stream?" + urllib.parse.urlencode(
            {"mp3": mp3, "metaint": 16000, "titles": "Bench", "burst": 65536,
             "rate": 16000})
        used, seconds = real_time_run(binary, work, server, paced)
        print("at the real-time rate:")
        print("  %-28s %8.3f s CPU in %d s = %.3f %% of one core (target <= 0.3 %%)" % (
            "quenlora --screen none", used, seconds, 100 * used / seconds))
        if shutil.which("Xvfb") and shutil.which("xdotool"):
            with xvfb_display() as display:
                used, seconds = real_time_run(binary, work, server, paced, display=display)
            print("  %-28s %8.3f s CPU in %d s = %.3f %% of one core" % (
                "quenlora --screen window", used, seconds, 100 * used / seconds)
                + " (target <= 0.3 %)")
        else:
            print("  (no Xvfb or xdotool: the window is not measured)")

        median, low, high = first_byte_latency(binary, work, server, paced, repeats)
        print("from \"Connecting...\" to the first PCM byte (%d plays):" % repeats)
        print("  %-28s %8.1f ms median (%.1f to %.1f; target <= 100 ms)" % (
            "quenlora", median * 1000, low * 1000, high * 1000))

        compare_outputs(binary, work, server, paced)


if __name__ == "__main__":
    main()
