"""What strangers' answers may cost the real radio: a stream whose title flips hundreds of times
a second, and a directory answer of 4 MB of nested empty elements."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "servers"))
from radio import RadioServer, make_mp3  # noqa: E402
from scripted_radio import Radio, status_kb  # noqa: E402

BINARY = os.path.abspath(os.environ.get("QUENLORA_BIN", "build/quenlora"))
STANDIN = os.path.join(HERE, "..", "servers", "directory_standin.py")
SANITIZED = bool(os.environ.get("QUENLORA_SANITIZED"))


class StrangerCostsTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quenlora-costs-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.server = RadioServer(self.work)
        self.addCleanup(self.server.close)

    @unittest.skipUnless(shutil.which("strace"), "strace is not installed")
    def test_a_title_flipping_300_times_a_second_writes_the_history_at_most_twice_a_second(self):
        mp3 = make_mp3(os.path.join(self.work, "tone.mp3"), 8)
        # 128 kbit/s paced at its rate: a metadata block, and a new title, every 53 bytes.
        path = "stream?" + urllib.parse.urlencode(dict(
            mp3=mp3, metaint=53, title_every=53, burst=16000, rate=16000,
            titles="Flip A|Flip B", titles_cycle=1))
        playlist = self.server.url("pls?" + urllib.parse.urlencode({"to": path}))
        trace = os.path.join(self.work, "renames.txt")
        # LeakSanitizer cannot run under ptrace: the sanitized build leaves it out here.
        options = (os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        radio = Radio(BINARY, os.path.join(self.work, "root"), playlist, "/dev/null",
                      wrapper=["strace", "-f", "-qq", "-e", "trace=rename,renameat,renameat2",
                               "-o", trace],
                      env={"ASAN_OPTIONS": options} if SANITIZED else None)
        began = time.monotonic()
        radio.send("green")
        radio.wait_for("ok, everything played..", timeout=60)
        seconds = time.monotonic() - began
        self.assertEqual(radio.close(), 0)
        with open(trace) as f:
            writes = len([line for line in f if "quenlora-titles.txt" in line])
        # Every metadata block of the stream names the other title.
        flips = os.path.getsize(mp3) // 53
        print("%d title changes in %.1f s; the history written %d times" % (
            flips, seconds, writes))
        self.assertGreaterEqual(writes, 1)
        self.assertLessEqual(writes, 2 * seconds + 1)

    def test_a_directory_answer_of_4_mb_nested_elements_costs_little(self):
        standin = subprocess.Popen([sys.executable, STANDIN, "--mode", "nested"],
                                   stdout=subprocess.PIPE, text=True)
        self.addCleanup(standin.wait)
        self.addCleanup(standin.kill)
        base = "http://127.0.0.1:%s" % standin.stdout.readline().split()[1]
        root = os.path.join(self.work, "finder")
        os.makedirs(os.path.join(root, "var", "etc"))
        with open(os.path.join(root, "var", "etc", "quenlora.conf"), "w") as f:
            f.write("/quenlora/directory_server=%s\n" % base)
        radio = Radio(BINARY, root, "http://127.0.0.1:9/", "/dev/null")
        radio.send("down")
        radio.send("ok")
        radio.wait_for("the finder opens", timeout=30)
        radio.send("2")
        radio.send("ok")
        radio.wait_for("failed: its answer is no directory answer", timeout=60)
        peak_mb = status_kb(radio.pid, "VmHWM") / 1024
        self.assertEqual(radio.close(), 0)
        print("a 4 MB answer of nested elements: peak resident memory %.1f MB" % peak_mb)
        self.assertLess(peak_mb, 160 if SANITIZED else 40)


if __name__ == "__main__":
    unittest.main()
