"""Streams and playlists made to cost the radio, with the real binary on --screen none: what
they may take in memory is bounded, a quit is answered at once, and the log stays small and
free of the server's control characters. Memory figures are read in the plain build only: the
sanitizers' shadow memory is no figure of the radio's."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "servers"))
from radio import RadioServer, make_mp3  # noqa: E402
from scripted_radio import Radio, bytes_written, status_kb, wait_until  # noqa: E402

BINARY = os.path.abspath(os.environ.get("QUENLORA_BIN", "build/quenlora"))
SANITIZED = os.environ.get("QUENLORA_SANITIZED") == "1"
TINY_PACKETS = os.path.join(HERE, "..", "support", "make_tiny_packets.py")
PEAK_LIMIT_KB = 64 * 1024


def tiny_packet_vorbis(folder, channels, pages):
    """Ogg Vorbis of that many channels whose sound is pages of 255 one-byte packets."""
    raw = os.path.join(folder, "tone.raw")
    headers = os.path.join(folder, "headers.ogg")
    out = os.path.join(folder, "tiny-%d.ogg" % channels)
    subprocess.run(["sox", "-q", "-n", "-r", "8000", "-c", str(channels), "-b", "16", "-e",
                    "signed", "-t", "raw", raw, "synth", "0.2", "sine", "440"], check=True)
    subprocess.run(["oggenc", "-Q", "--raw", "--raw-chan=%d" % channels, "--raw-rate=8000",
                    "-o", headers, raw], check=True)
    subprocess.run([sys.executable, TINY_PACKETS, headers, out, str(pages)], check=True)
    return out


class HostileStreamTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quenlora-hostile-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.server = RadioServer(self.work)
        self.addCleanup(self.server.close)
        self.root = os.path.join(self.work, "root")

    def stream(self, path, **options):
        return self.server.url("stream?" + urllib.parse.urlencode(dict(mp3=path, **options)))

    def start(self, station):
        radio = Radio(BINARY, self.root, station, "/dev/null")
        self.addCleanup(lambda: radio.process.poll() is None and radio.process.kill())
        return radio

    def assert_peak_below_limit(self, radio):
        if SANITIZED:
            return
        peak = status_kb(radio.pid, "VmHWM")
        self.assertLessEqual(peak, PEAK_LIMIT_KB, "peak memory %d kB" % peak)

    def assert_a_quit_ends_it_at_once(self, radio):
        began = time.monotonic()
        radio.process.send_signal(signal.SIGTERM)
        radio.process.wait(timeout=10)
        took = time.monotonic() - began
        self.assertEqual(radio.process.returncode, 0)
        self.assertLess(took, 1.0, "SIGTERM took %.2f s" % took)

    def test_vorbis_of_one_byte_packets_costs_little_and_quits_at_once(self):
        # Eight channels are played: each 537-byte page is 4 MB of sound. 255 (132 MB a page)
        # are refused and say so.
        for channels, status in ((8, "Playing..."),
                                 (255, "Unsupported stream format: 255 channels")):
            with self.subTest(channels=channels):
                ogg = tiny_packet_vorbis(self.work, channels, 40)
                radio = self.start(self.stream(ogg, type="application/ogg", repeat=50))
                radio.send("green")
                # Until the radio has shown what it makes of the stream and a few hundred
                # megabytes have gone through the output where it plays; or until its memory
                # is past the limit, which the figure below then tells.
                wait_until(lambda: radio.status() == status and (
                    channels > 8 or bytes_written(radio.pid) > 200 * 1024 * 1024) or (
                    not SANITIZED and status_kb(radio.pid, "VmHWM") > PEAK_LIMIT_KB), 60,
                    "the stream neither played nor was refused")
                self.assert_peak_below_limit(radio)
                self.assert_a_quit_ends_it_at_once(radio)

    def test_a_playlist_that_declares_entities_says_why_and_costs_little(self):
        # About a megabyte of references to an entity of 250 bytes: 80 MB once expanded, below
        # the amplification expat itself refuses.
        body = "&a;" * 330000
        xspf = ('<?xml version="1.0"?><!DOCTYPE playlist [<!ENTITY a "%s">]>'
                '<playlist><title>%s</title><trackList><track><location>%s</location>'
                '</track></trackList></playlist>'
                % ("x" * 250, body, self.stream(make_mp3(os.path.join(self.work, "t.mp3"), 2))))
        with open(os.path.join(self.work, "station.xspf"), "w") as f:
            f.write(xspf)
        radio = self.start(self.server.url("files/station.xspf?type=application/xspf%2Bxml"))
        radio.send("green")
        radio.wait_for("station not reachable", timeout=30)
        self.assertEqual(radio.status(),
                         "Station not reachable: the playlist declares entities, which are "
                         "not accepted")
        self.assert_peak_below_limit(radio)
        self.assertEqual(radio.close(), 0)

    def test_a_stream_with_a_block_every_sixteen_bytes_keeps_the_log_small(self):
        mp3 = make_mp3(os.path.join(self.work, "ten.mp3"), 10)
        block = "StreamTitle='Title';Comment='%s';" % ("y" * 200)
        # The playlist's value is logged as it stands: with a terminal's escape in it.
        with open(os.path.join(self.work, "station.pls"), "w") as f:
            f.write("[playlist]\nFile1=%s&x=\x1b[2J\x07\r\n"
                    % self.stream(mp3, metaint=16, block=block))
        radio = self.start(self.server.url("files/station.pls?type=audio/x-scpls"))
        radio.send("green")
        radio.wait_for("ok, everything played..", timeout=60)
        self.assertEqual(radio.close(), 0)
        log = os.path.join(self.root, "var", "log", "quenlora.log")
        sizes = [os.path.getsize(p) for p in (log, log + ".1") if os.path.exists(p)]
        self.assertLess(sum(sizes), 1024 * 1024)
        with open(log, "rb") as f:
            text = f.read()
        self.assertEqual(text.count(b"unknown tag: Comment"), 1)
        self.assertNotIn(b"\x1b", text)
        self.assertNotIn(b"\x07", text)
        self.assertIn(b"\\x1b[2J\\x07\\x0d", text)


if __name__ == "__main__":
    unittest.main()
