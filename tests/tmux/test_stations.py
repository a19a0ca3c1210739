"""Stations in every form a directory gives them, played by the real binary on a terminal: the
playlist forms, a playlist naming a playlist, the stream itself; a stalled or unreachable
station; and no stray files from the downloads."""
import glob
import os
import shutil
import sys
import tempfile
import time
import unittest
import urllib.parse
from xml.sax.saxutils import quoteattr

from quenlora_session import Session, make_root

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "servers"))
from radio import RadioServer, make_mp3  # noqa: E402


def write_file(folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="latin-1") as f:
        f.write(text)


def write_stations(root, stations):
    with open(os.path.join(root, "var", "etc", "stations.xml"), "w") as f:
        f.write("<stations>%s</stations>" % "".join(
            "<station name=%s url=%s/>" % (quoteattr(name), quoteattr(url))
            for name, url in stations))


class StationsTest(unittest.TestCase):
    def setUp(self):
        self.root = make_root(stations=False)
        self.server = RadioServer(self.root)
        self.addCleanup(self.server.close)

    def start(self, **kwargs):
        s = Session(self.root, args=["--dsp", os.path.join(self.root, "dsp.pcm")], **kwargs)
        self.addCleanup(s.close)
        return s

    def stream(self, title, **options):
        mp3 = make_mp3(os.path.join(self.root, "tone.mp3"), 20)
        query = dict(mp3=mp3, metaint=8192, titles=title, burst=65536, rate=16000, **options)
        return self.server.url("stream?" + urllib.parse.urlencode(query))

    def test_every_form_reaches_playing_and_shows_the_title(self):
        stream = self.stream("Form Song")
        files = {
            "radio.pls": "[playlist]\nNumberOfEntries=1\nFile1=%s\nTitle1=x\n" % stream,
            "radio.m3u": "%s\n" % stream,
            "radio.m3u8": "\xef\xbb\xbf#EXTM3U\r\n#EXTINF:-1,Caf\xe9\r\n%s\r\n" % stream,
            "radio.xspf": '<?xml version="1.0" encoding="UTF-8"?><playlist version="1" '
                          'xmlns="http://xspf.org/ns/0/"><trackList><track><location>%s'
                          "</location></track></trackList></playlist>"
                          % stream.replace("&", "&amp;"),
            "radio.asx": '<ASX VERSION="3.0"><ENTRY><REF HREF="%s"/></ENTRY></ASX>'
                         % stream.replace("&", "&amp;"),
            "outer.m3u": "#EXTM3U\n%s\n" % self.server.url("files/radio.pls"),
            "long.pls": "[playlist]\nFile1=%s&pad=%s\n" % (stream, "p" * (1000 - len(stream) - 5)),
        }
        for name, text in files.items():
            write_file(self.root, name, text)
        stations = [(name, self.server.url("files/" + name)) for name in files]
        stations.append(("the stream itself", stream))
        write_stations(self.root, stations)
        s = self.start()
        s.wait_for(stations[0][0])
        for index, (name, _) in enumerate(stations):
            with self.subTest(station=name):
                s.keys("Enter")
                for _ in range(index):
                    s.keys("Down")
                s.keys("Enter")
                s.wait_for(name)
                began = time.time()
                s.keys("g")
                s.wait_for("'Form Song'", timeout=15)
                took = time.time() - began
                print("%s: the title %.2f s after Play" % (name, took))
                # The title may come a moment before the status line leaves "Connecting...".
                end = time.time() + 10
                screen = s.screen()
                while "Playing..." not in screen and "Buffering..." not in screen:
                    self.assertLess(time.time(), end, screen)
                    time.sleep(0.05)
                    screen = s.screen()
                if name == "the stream itself":
                    self.assertLess(took, 5, "played without waiting for a download")
                s.keys("r")
                s.wait_for("Stopped.")
                # Back at the first station for the next round.
                s.keys("Enter", "Home", "Enter")
                s.wait_for(stations[0][0])
        s.keys("r")
        self.assertEqual(s.exit_status(), 0)

    def test_red_ends_a_stalled_lookup_at_once_and_failures_say_so(self):
        write_stations(self.root, [("Stalled", self.server.url("silent")),
                                   ("Gone", self.server.url("files/missing.pls"))])
        s = self.start()
        s.wait_for("Stalled")
        s.keys("g")
        s.wait_for("Locating Server...")
        time.sleep(2)
        began = time.time()
        s.keys("r")
        s.wait_for("Stopped.")
        took = time.time() - began
        print("red during a stalled lookup: stopped after %.2f s" % took)
        self.assertLess(took, 2)
        s.keys("Right")
        s.wait_for("Gone")
        s.keys("g")
        s.wait_for("Station not reachable: HTTP 404")
        # The buttons change after the status line: Play is the last of them.
        screen = s.wait_for("Play")
        self.assertIn("Settings", screen)
        self.assertIn("Station not reachable: HTTP 404", screen)
        s.keys("r")
        self.assertEqual(s.exit_status(), 0)

    def test_the_last_of_ten_thousand_stations_is_three_keys_away(self):
        write_stations(self.root, [("Station %05d" % i, "http://s.example/%d" % i)
                                   for i in range(10000)])
        s = self.start()
        s.wait_for("Station 00000")
        s.keys("Enter")
        screen = s.wait_for("1/10000")
        self.assertIn("Station 00005", screen, "more rows than four")
        s.keys("Up")
        screen = s.wait_for("10000/10000")
        self.assertIn("Station 09999", screen)
        s.keys("Enter")
        # The main window's captions may show beside the open list: the list is gone once the
        # screen no longer says where in it the choice is.
        s.wait_until_gone("10000/10000")
        screen = s.wait_for("Stream Title:")
        self.assertIn("Station 09999", screen)
        self.assertNotIn("10000/10000", screen)
        # A page at a time with the remote control's left and right.
        s.keys("Enter", "Home")
        s.wait_for(" 1/10000")
        s.keys("Right")
        end = time.time() + 10
        while time.time() < end:
            rows = s.screen()
            page = int(rows.split("/10000")[0].split()[-1]) - 1
            if page > 0:
                break
            time.sleep(0.1)
        self.assertGreater(page, 4)
        self.assertIn("Station %05d" % page, rows)
        s.keys("Escape")
        s.keys("r")
        self.assertEqual(s.exit_status(), 0)

    def test_play_and_download_leave_no_wget_log_anywhere(self):
        served = os.path.join(self.root, "served")
        os.makedirs(served)
        write_file(served, "directory.xml", '<stations><station name="Fresh" '
                   'url="http://p.example/1.pls"/></stations>')
        write_file(served, "directory.json", "{}")
        proxy = RadioServer(served)
        self.addCleanup(proxy.close)
        write_file(self.root, "radio.pls", "[playlist]\nFile1=%s\n" % self.stream("Song"))
        write_stations(self.root, [("Loopback", self.server.url("files/radio.pls"))])
        cwd = tempfile.mkdtemp(prefix="quenlora-cwd-")
        self.addCleanup(shutil.rmtree, cwd, True)
        s = self.start(cwd=cwd, env={"http_proxy": proxy.url(""),
                                     "no_proxy": "127.0.0.1,localhost"})
        s.wait_for("Loopback")
        s.keys("g")
        s.wait_for("'Song'", timeout=15)
        s.keys("r")
        s.wait_for("Stopped.")
        s.keys("y")
        s.wait_for("Settings...")
        s.keys("y")
        s.wait_for("Do you want to replace /var/etc/stations.xml?")
        s.keys("g")
        s.wait_for("Download complete...")
        s.keys("g")
        s.wait_for("Fresh")
        s.keys("r")
        self.assertEqual(s.exit_status(), 0)
        stray = [path for folder in (cwd, self.root)
                 for path in glob.glob(os.path.join(folder, "**", "wget-log*"), recursive=True)]
        self.assertEqual(stray, [])
        self.assertIn("saved [", s.log(), "wget's messages reach the log")


if __name__ == "__main__":
    unittest.main()
