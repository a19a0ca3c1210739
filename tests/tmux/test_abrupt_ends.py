"""The radio ended by a signal in the middle of things: while it plays, while an error box
waits for OK, while the settings window is open, while a download waits for wget and while a
dropped stream waits to reconnect. Each time it ends with status 0, the plug-in puts back the
TV decoder's word, and the terminal is left as the shell needs it."""
import os
import re
import signal
import subprocess
import sys
import time
import unittest
import urllib.parse

from quenlora_session import Session, decoder_word_set_and_restored, make_root

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "servers"))
from radio import RadioServer, write_loopback_station  # noqa: E402

SIGNALS = (signal.SIGTERM, signal.SIGINT)


class AbruptEndTest(unittest.TestCase):
    def loopback_root(self):
        root = make_root(stations=False)
        server = RadioServer(root)
        self.addCleanup(server.close)
        return root, server

    def end_with(self, s, number):
        os.kill(s.pid(), number)
        self.assertEqual(s.exit_status(), 0)
        log = s.log()
        self.assertTrue(decoder_word_set_and_restored(log), log)
        self.assertIsNone(s.terminal_usable())
        return log

    def end_promptly_with(self, s, number):
        """Ends the radio with the signal, which must take it down within a second and a half;
        its log."""
        os.kill(s.pid(), number)
        began = time.time()
        self.assertEqual(s.exit_status(), 0)
        self.assertLess(time.time() - began, 1.5, "ended promptly")
        log = s.log()
        self.assertTrue(decoder_word_set_and_restored(log), log)
        return log

    def test_a_signal_while_playing(self):
        for number in SIGNALS:
            with self.subTest(signal=number.name):
                root, server = self.loopback_root()
                write_loopback_station(root, server, 30, metaint=8192, titles="Loop Song",
                                       name="Loop FM", burst=65536, rate=16000)
                device = os.path.join(root, "dsp.pcm")
                s = Session(root, args=["--dsp", device])
                self.addCleanup(s.close)
                s.wait_for("Loopback")
                s.keys("g")
                s.wait_for("'Loop Song'", timeout=15)
                end = time.time() + 5
                while os.path.getsize(device) == 0 and time.time() < end:
                    time.sleep(0.05)
                self.assertGreater(os.path.getsize(device), 0)
                log = self.end_with(s, number)
                # The run was taken down on the way out, not left to the process's end.
                self.assertIn("StreamDecoder::~StreamDecoder - start/end", log)

    def test_a_signal_while_an_error_box_waits(self):
        for number in SIGNALS:
            with self.subTest(signal=number.name):
                root, server = self.loopback_root()
                playlist = server.url("pls?" + urllib.parse.urlencode({"to": "status?code=404"}))
                with open(os.path.join(root, "var", "etc", "stations.xml"), "w") as f:
                    f.write('<stations><station name="Missing" url="%s"/></stations>'
                            % playlist.replace("&", "&amp;"))
                s = Session(root, args=["--dsp", os.path.join(root, "dsp.pcm")])
                self.addCleanup(s.close)
                s.wait_for("Missing")
                s.keys("g")
                # The status line shows the error a moment before the box draws its title:
                # each is waited for.
                s.wait_for("Error!", timeout=15)
                screen = s.wait_for("error: 404 (Not Found)", timeout=15)
                self.assertIn("Error!", screen)
                self.end_with(s, number)

    def test_a_signal_while_the_settings_window_is_open(self):
        for number in SIGNALS:
            with self.subTest(signal=number.name):
                root = make_root()
                s = Session(root)
                self.addCleanup(s.close)
                s.wait_for("Current Song:")
                s.keys("y")
                s.wait_for("Minimum buffer size (KB):")
                self.end_with(s, number)
                # Nothing was stored on the way out.
                self.assertFalse(os.path.exists(os.path.join(root, "var", "etc", "quenlora.conf")))

    def test_a_signal_while_a_station_is_looked_up(self):
        for number in SIGNALS:
            with self.subTest(signal=number.name):
                root, server = self.loopback_root()
                with open(os.path.join(root, "var", "etc", "stations.xml"), "w") as f:
                    f.write('<stations><station name="Silent" url="%s"/></stations>'
                            % server.url("silent"))
                s = Session(root, args=["--dsp", os.path.join(root, "dsp.pcm")])
                self.addCleanup(s.close)
                s.wait_for("Silent")
                s.keys("g")
                s.wait_for("Locating Server...")
                time.sleep(0.5)
                self.end_promptly_with(s, number)

    def stalled_download(self, root, answer):
        """Settings, Download and Replace, with the directory's answer set by answer; the
        download's wget is then waiting."""
        served = os.path.join(root, "served")
        os.makedirs(served)
        with open(os.path.join(served, "directory.xml"), "w") as f:
            f.write('<stations><station name="New" url="http://n.example/1.pls"/></stations>')
        with open(os.path.join(served, "directory.json"), "w") as f:
            f.write(answer)
        server = RadioServer(served)
        self.addCleanup(server.close)
        s = Session(root, env={"http_proxy": server.url("")})
        self.addCleanup(s.close)
        s.wait_for("Current Song:")
        s.keys("y")
        s.wait_for("Minimum buffer size (KB):")
        s.keys("y")
        s.wait_for("Do you want to replace /var/etc/stations.xml?")
        s.keys("g")
        s.wait_for("Downloading XML...")
        return s

    def test_a_signal_while_a_download_waits_for_wget(self):
        for number in SIGNALS:
            with self.subTest(signal=number.name):
                root = make_root()
                s = self.stalled_download(root, '{"stall": true}')
                wget = "wget --tries=1 .*" + re.escape(root)
                self.assertTrue(running(wget), "wget is waiting")
                time.sleep(0.5)
                self.end_promptly_with(s, number)
                self.assertIsNone(s.terminal_usable())
                self.assertFalse(running(wget), "wget was ended with the radio")

    def test_keys_typed_while_a_download_waits_do_not_answer_the_box_that_opens_next(self):
        root = make_root()
        s = self.stalled_download(root, '{"delay": 3, "code": 503}')
        s.keys("Enter")
        s.wait_for("Download failed...", timeout=30)
        screen = s.wait_for("Error!")
        self.assertIn("Download failed...", screen)
        # Keys reach the box in the order typed: once a volume key typed now has acted, the
        # Enter typed before the box opened would have reached it first.
        s.keys("-")
        screen = s.wait_for("95 %")
        self.assertIn("Error!", screen, "the Enter typed before the box opened closed it")
        s.keys("Enter")
        s.wait_for("Minimum buffer size (KB):")
        self.assertNotIn("Error!", s.screen())
        s.keys("Escape")
        s.wait_for("Quenlora v1.0...")
        s.keys("r")
        self.assertEqual(s.exit_status(), 0)

    def test_escape_stops_a_stalled_download_at_once_and_keeps_the_list(self):
        root = make_root()
        stations = os.path.join(root, "var", "etc", "stations.xml")
        with open(stations, "rb") as f:
            before = f.read()
        s = self.stalled_download(root, '{"stall": true}')
        wget = "wget --tries=1 .*" + re.escape(root)
        self.assertTrue(running(wget), "wget is waiting")
        s.keys("-")
        s.wait_for("95 %")  # the volume bar: the screen answers while the download waits
        began = time.monotonic()
        s.keys("Escape")
        s.wait_for("Download stopped.")
        self.assertLess(time.monotonic() - began, 3)
        self.assertFalse(running(wget), "wget was ended with the download")
        with open(stations, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertIn("Minimum buffer size (KB):", s.screen(), "the window stays")
        s.keys("Escape")
        s.wait_for("Quenlora v1.0...")
        s.keys("r")
        self.assertEqual(s.exit_status(), 0)

    def test_a_signal_while_a_dropped_stream_waits_to_reconnect(self):
        for number in SIGNALS:
            with self.subTest(signal=number.name):
                root, server = self.loopback_root()
                with open(os.path.join(root, "var", "etc", "quenlora.conf"), "w") as f:
                    f.write("/quenlora/reconnect=1\n")
                write_loopback_station(root, server, 2, later="close")
                s = Session(root, args=["--dsp", os.path.join(root, "dsp.pcm")])
                self.addCleanup(s.close)
                s.wait_for("Loopback")
                s.keys("g")
                s.wait_for("Reconnecting...", timeout=15)
                time.sleep(1.5)  # in a wait between two tries
                log = self.end_with(s, number)
                self.assertIn("(try 2)", log)
                self.assertIn("StreamDecoder::~StreamDecoder - start/end", log)


def running(pattern):
    """Whether a process whose command line matches pattern is running."""
    return subprocess.run(["pgrep", "-f", pattern], capture_output=True).returncode == 0


if __name__ == "__main__":
    unittest.main()
