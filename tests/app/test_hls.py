"""An HLS station with the real binary: the segment demuxer's libraries are loaded for it (and
for it only: tests/app/test_outputs.py checks an MP3 run), the status line says it plays, and
Stop ends the run."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "servers"))
from scripted_radio import Radio, wait_until  # noqa: E402

BINARY = os.path.abspath(os.environ.get("QUENLORA_BIN", "build/quenlora"))
HLS_SERVER = os.path.join(HERE, "..", "servers", "hls_server.py")


class HlsTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quenlora-hls-")
        self.addCleanup(shutil.rmtree, self.work, True)
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=30", "-ac", "2", "-c:a", "aac", "-b:a", "64k",
                        "-f", "hls", "-hls_time", "2", "-hls_playlist_type", "vod",
                        "-hls_segment_filename", os.path.join(self.work, "s%03d.ts"),
                        os.path.join(self.work, "live.m3u8")], check=True)
        self.server = subprocess.Popen([sys.executable, HLS_SERVER, "--dir", self.work],
                                       stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.server.wait)
        self.addCleanup(self.server.kill)
        self.port = int(self.server.stdout.readline().split()[1])

    def test_an_hls_station_plays_with_the_demuxer_loaded_and_stops(self):
        url = "http://127.0.0.1:%d/live/live.m3u8" % self.port
        radio = Radio(BINARY, os.path.join(self.work, "root"), url,
                      os.path.join(self.work, "dsp.pcm"))
        with open("/proc/%d/maps" % radio.pid) as f:
            self.assertNotIn("libavformat", f.read())
        radio.send("green")
        radio.wait_for("HLS: segment 1001", timeout=30)
        wait_until(lambda: radio.status() == "Playing...", 20, "the status line says Playing...")
        with open("/proc/%d/maps" % radio.pid) as f:
            maps = f.read()
        self.assertIn("libquenlora-hls", maps)
        self.assertIn("libavformat", maps)
        radio.send("red")  # Stop
        wait_until(lambda: radio.status() == "Stopped.", 20, "the status line says Stopped.")
        self.assertEqual(radio.close(), 0)
        self.assertGreater(os.path.getsize(os.path.join(self.work, "dsp.pcm")), 0)


if __name__ == "__main__":
    unittest.main()
