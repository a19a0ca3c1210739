"""HLS stations with the real binary: the segment demuxer's libraries are loaded for them (and
for them only: tests/app/test_outputs.py checks an MP3 run), libavformat only for fragmented
MP4, the status line says it plays, and Stop ends the run."""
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
        tone = ["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=30", "-ac", "2", "-c:a", "aac", "-b:a", "64k",
                "-f", "hls", "-hls_time", "2", "-hls_playlist_type", "vod"]
        subprocess.run(tone + ["-hls_segment_filename", os.path.join(self.work, "s%03d.ts"),
                               os.path.join(self.work, "ts.m3u8")], check=True)
        subprocess.run(tone + ["-hls_segment_type", "fmp4", "-hls_fmp4_init_filename", "init.mp4",
                               "-hls_segment_filename", os.path.join(self.work, "m%03d.m4s"),
                               os.path.join(self.work, "mp4.m3u8")], check=True)
        self.server = subprocess.Popen([sys.executable, HLS_SERVER, "--dir", self.work],
                                       stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.server.wait)
        self.addCleanup(self.server.kill)
        self.port = int(self.server.stdout.readline().split()[1])

    def test_hls_stations_play_with_their_demuxers_loaded_and_stop(self):
        cases = [
            # playlist, libraries mapped once it plays, libraries never mapped
            ("ts.m3u8", ["libquenlora-hls.so", "libdvbpsi"],
             ["libquenlora-hls-mp4", "libavformat", "libavcodec"]),
            ("mp4.m3u8", ["libquenlora-hls.so", "libquenlora-hls-mp4", "libavformat"], []),
        ]
        for playlist, mapped, unmapped in cases:
            with self.subTest(playlist=playlist):
                url = "http://127.0.0.1:%d/live/%s" % (self.port, playlist)
                root = os.path.join(self.work, "root-" + playlist)
                pcm = os.path.join(self.work, playlist + ".pcm")
                radio = Radio(BINARY, root, url, pcm)
                with open("/proc/%d/maps" % radio.pid) as f:
                    self.assertNotIn("libquenlora-hls", f.read())
                radio.send("green")
                radio.wait_for("HLS: segment 1001", timeout=30)
                wait_until(lambda: radio.status() == "Playing...", 20,
                           "the status line says Playing...")
                with open("/proc/%d/maps" % radio.pid) as f:
                    maps = f.read()
                for library in mapped:
                    self.assertIn(library, maps)
                for library in unmapped:
                    self.assertNotIn(library, maps)
                radio.send("red")  # Stop
                wait_until(lambda: radio.status() == "Stopped.", 20,
                           "the status line says Stopped.")
                self.assertEqual(radio.close(), 0)
                self.assertGreater(os.path.getsize(pcm), 0)


if __name__ == "__main__":
    unittest.main()
