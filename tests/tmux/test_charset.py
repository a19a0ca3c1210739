"""Stations send their names, genres and titles in UTF-8 or in Latin-1 without saying which:
the real binary on a terminal, with a snapshot beside it, shows both as the same text."""
import os
import sys
import time
import unittest

from quenlora_session import Session, make_root

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "servers"))
sys.path.insert(0, os.path.join(HERE, "..", "window"))
from picture import snapshot_after  # noqa: E402
from radio import RadioServer, write_loopback_station  # noqa: E402

NAME = "Radio Süß"
GENRE = "Süß"
TITLE = "Café Über"
# The status bar's pixels: "Buffering..." and "Playing..." take turns there while a capture
# file takes the PCM faster than the stream comes.
STATUS_BAR_ROWS = range(360, 391)


class CharsetTest(unittest.TestCase):
    def play(self, charset, title=TITLE):
        """Plays a loopback station that sends NAME, GENRE and title in charset; gives the
        terminal's three lines of what plays and the snapshot taken once they show."""
        root = make_root(stations=False)
        server = RadioServer(root)
        self.addCleanup(server.close)
        write_loopback_station(root, server, 20, metaint=8192, titles=title, name=NAME,
                               genre=GENRE, charset=charset, burst=65536, rate=16000)
        shot = os.path.join(root, "shot.png")
        s = Session(root, args=["--dsp", os.path.join(root, "dsp.pcm"), "--snapshot", shot])
        self.addCleanup(s.close)
        s.wait_for("Loopback")
        s.keys("g")
        screen = s.wait_for("Current Song: '", timeout=15)
        shown_at = time.time()
        inside = [line.strip("│ ") for line in screen.splitlines()]
        lines = [line for line in inside
                 if line.startswith(("Stream Title:", "Stream Genre:", "Current Song:"))]
        picture = snapshot_after(shot, shown_at)
        s.keys("r")
        s.wait_for("Stopped.")
        s.wait_for("Play")
        s.keys("r")
        self.assertEqual(s.exit_status(), 0)
        return lines, [row for y, row in enumerate(picture) if y not in STATUS_BAR_ROWS]

    def test_latin1_and_utf8_show_as_the_same_text_on_the_terminal_and_in_a_snapshot(self):
        utf8_lines, utf8_picture = self.play("utf-8")
        self.assertEqual(utf8_lines, ["Stream Title: " + NAME, "Stream Genre: " + GENRE,
                                      "Current Song: '%s'" % TITLE])
        latin1_lines, latin1_picture = self.play("latin-1")
        self.assertEqual(latin1_lines, utf8_lines)
        self.assertTrue(latin1_picture == utf8_picture,
                        "the Latin-1 station's snapshot differs from the UTF-8 one's")
        # The snapshots do show the title: one without its accents is another picture.
        plain_lines, plain_picture = self.play("utf-8", title="Cafe Uber")
        self.assertEqual(plain_lines[2], "Current Song: 'Cafe Uber'")
        self.assertFalse(plain_picture == utf8_picture)


if __name__ == "__main__":
    unittest.main()
