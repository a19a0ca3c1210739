"""--import and --export: the station list moved between devices and players."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "servers"))
from radio import RadioServer, make_mp3  # noqa: E402

BINARY = os.environ.get("QUENLORA_BIN", "build/quenlora")


def run(*args):
    return subprocess.run([BINARY] + list(args), capture_output=True, text=True, timeout=60,
                          stdin=subprocess.DEVNULL)


class StationTransferTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quenlora-transfer-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def root(self, name, stations=None):
        """A box root; with stations (the station file's bytes) written into it."""
        root = os.path.join(self.dir, name)
        os.makedirs(os.path.join(root, "var", "etc"), exist_ok=True)
        if stations is not None:
            with open(self.stations_path(root), "wb") as f:
                f.write(stations)
        return root

    @staticmethod
    def stations_path(root):
        return os.path.join(root, "var", "etc", "stations.xml")

    def stations(self, root):
        """The (name, url) pairs of the root's station file, read as XML."""
        tree = ET.parse(self.stations_path(root))
        return [(s.get("name"), s.get("url")) for s in tree.getroot().iter("station")]

    def file(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data.encode() if isinstance(data, str) else data)
        return path

    def import_into(self, root, source):
        result = run("--root", root, "--import", source)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_each_playlist_form_adds_its_entries_with_their_names(self):
        cases = {
            "list.m3u": ('#EXTM3U\n#EXTINF:-1 tvg-name="Jazz, Lyon" group-title="x",Jazz Lyon\n'
                         "http://a.example/jazz\n\n#EXTINF:-1,\nhttp://a.example/unnamed\n"
                         "ftp://a.example/not-web\n"),
            "list.pls": ("[playlist]\nNumberOfEntries=2\nFile2=http://a.example/unnamed\n"
                         "Title1=Jazz Lyon\nFile1=http://a.example/jazz\nVersion=2\n"),
            "list.xspf": ('<?xml version="1.0"?><playlist version="1" '
                          'xmlns="http://xspf.org/ns/0/"><trackList>'
                          "<track><title>Jazz Lyon</title>"
                          "<location>http://a.example/jazz</location></track>"
                          "<track><location>http://a.example/unnamed</location></track>"
                          "</trackList></playlist>"),
            "list.asx": ('<ASX version="3.0"><Entry><Title>Jazz Lyon</Title>'
                         '<Ref href="http://a.example/jazz"/></Entry>'
                         '<Entry><Ref HREF="http://a.example/unnamed"/></Entry></ASX>'),
            "stations.xml": ('<stations><station name="Jazz Lyon" url="http://a.example/jazz"/>'
                             '<station name="" url="http://a.example/unnamed"/></stations>'),
            "old-shape.xml": ('<directory><playlist><entry Playstring="http://a.example/jazz">'
                              "<Name>Jazz Lyon</Name></entry>"
                              '<entry Playstring="http://a.example/unnamed"/></playlist>'
                              "</directory>"),
        }
        for name, text in cases.items():
            with self.subTest(form=name):
                root = self.root("root-" + name)
                out = self.import_into(root, self.file(name, text))
                self.assertIn(": 2 (already in the list: 0)", out)
                self.assertEqual(self.stations(root), [
                    ("Jazz Lyon", "http://a.example/jazz"),
                    ("http://a.example/unnamed", "http://a.example/unnamed")])

    def test_export_then_import_into_an_empty_root_gives_the_same_list(self):
        source = self.root("source", (
            '<?xml version="1.0" encoding="UTF-8"?>\n<stations>\n'
            '  <station name="Café Müller" url="http://a.example/cafe" codec="MP3"/>\n'
            '  <station name="BBC Radio 3" url="https://b.example/r3.pls"/>\n'
            '  <station name="Two &amp; Three" url="http://c.example/x?a=1&amp;b=2"/>\n'
            "</stations>\n").encode())
        exported = os.path.join(self.dir, "favourites.m3u")
        result = run("--root", source, "--export", exported)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(": 3", result.stdout)
        with open(exported, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[0], "#EXTM3U")
        self.assertEqual(lines[1:3], ["#EXTINF:-1,Café Müller", "http://a.example/cafe"])

        target = self.root("target")
        self.assertIn(": 3 (already in the list: 0)", self.import_into(target, exported))
        self.assertEqual(self.stations(target), self.stations(source))

        with open(self.stations_path(target), "rb") as f:
            before = f.read()
        self.assertIn(": 0 (already in the list: 3)", self.import_into(target, exported))
        with open(self.stations_path(target), "rb") as f:
            self.assertEqual(f.read(), before, "an import that adds nothing writes nothing")

    def test_an_import_keeps_the_list_and_its_attributes_and_adds_only_new_addresses(self):
        root = self.root("box", (
            '<stations><station name="Mine" url="http://a.example/1" codec="AAC" '
            'bitrate="64"/></stations>').encode())
        playlist = self.file("more.m3u", "#EXTM3U\n#EXTINF:-1,Theirs for mine\n"
                             "http://a.example/1\n#EXTINF:-1,New\nhttp://a.example/2\n"
                             "#EXTINF:-1,New again\nhttp://a.example/2\n")
        self.assertIn(": 1 (already in the list: 2)", self.import_into(root, playlist))
        self.assertEqual(self.stations(root), [("Mine", "http://a.example/1"),
                                               ("New", "http://a.example/2")])
        mine = ET.parse(self.stations_path(root)).getroot().find("station")
        self.assertEqual((mine.get("codec"), mine.get("bitrate")), ("AAC", "64"))

    def test_hostile_names_are_made_safe_and_the_m3u_keeps_its_lines(self):
        names = ["Line\nbreak", "Bell\x07and\x1b[31mescape", "\xe9t\xe9 in Latin-1", "x" * 10000]
        text = "#EXTM3U\n" + "".join(
            "#EXTINF:-1,%s\nhttp://a.example/%d\n" % (name.replace("\n", " "), i)
            for i, name in enumerate(names))
        # Latin-1 bytes, as an old player writes them; the rest is ASCII.
        playlist = self.file("hostile.m3u", text.encode("latin-1"))
        root = self.root("box")
        self.import_into(root, playlist)
        stored = self.stations(root)
        self.assertEqual([url for _, url in stored],
                         ["http://a.example/%d" % i for i in range(len(names))])
        self.assertEqual(stored[2][0], "été in Latin-1")
        self.assertNotIn("\x1b", stored[1][0])
        self.assertLessEqual(len(stored[3][0]), 200)
        exported = os.path.join(self.dir, "out.m3u")
        self.assertEqual(run("--root", root, "--export", exported).returncode, 0)
        with open(exported, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertEqual(len(lines), 1 + 2 * len(names), "one #EXTINF and one address each")
        for line in lines:
            self.assertFalse(any(ord(c) < 32 for c in line), repr(line))

    def test_what_cannot_be_imported_is_said_and_loses_nothing(self):
        spoilt = b'<stations><station name="Mine" url="http://a.example/1"/><stat'
        good = self.file("good.m3u", "#EXTM3U\nhttp://a.example/2\n")
        cases = [
            ("a spoilt station file", spoilt, good, "Nothing was imported: XML parse error"),
            ("a missing file", None, os.path.join(self.dir, "missing.m3u"), "cannot be read"),
            ("a file of no playlist", None, self.file("page.html", "<html><body>hi</body></html>"),
             "holds no stations"),
            ("an HLS stream", None, self.file("live.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:6\n"
                                              "seg1.ts\n"), "one HLS stream"),
        ]
        for label, stations, source, message in cases:
            with self.subTest(label):
                root = self.root(label.replace(" ", "-"), stations)
                result = run("--root", root, "--import", source)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                if stations is not None:
                    with open(self.stations_path(root), "rb") as f:
                        self.assertEqual(f.read(), stations)
                else:
                    self.assertFalse(os.path.exists(self.stations_path(root)))

    def test_a_list_is_imported_from_its_web_address_with_relative_entries(self):
        served = tempfile.mkdtemp(prefix="quenlora-served-")
        self.addCleanup(shutil.rmtree, served, True)
        with open(os.path.join(served, "list.m3u"), "w") as f:
            f.write("#EXTM3U\n#EXTINF:-1,Relative\nlive/one\n#EXTINF:-1,Absolute\n"
                    "http://a.example/two\n")
        server = RadioServer(served, log=os.path.join(self.dir, "requests.log"))
        self.addCleanup(server.close)
        root = self.root("box")
        address = server.url("files/list.m3u")
        out = self.import_into(root, address)
        self.assertIn("Stations added from %s: 2" % address, out)
        self.assertEqual(self.stations(root), [("Relative", server.url("files/live/one")),
                                               ("Absolute", "http://a.example/two")])
        with open(os.path.join(self.dir, "requests.log")) as f:
            self.assertIn('"User-Agent": "Quenlora/', f.read())
        self.assertEqual(os.listdir(os.path.join(root, "tmp")), [], "the fetched copy is gone")

        missing = run("--root", root, "--import", server.url("files/missing.m3u"))
        self.assertEqual(missing.returncode, 1)
        self.assertIn("the server answered 404", missing.stderr)

    def test_100000_entries_import_whole_with_their_names_and_without_duplicates(self):
        # Each entry once more at the end (no second row), and an existing station among them.
        count = 100000
        m3u = "#EXTM3U\n" + "".join("#EXTINF:-1,M3U %d\nhttp://m.example/%d\n" % (i, i)
                                     for i in range(count))
        m3u += "http://m.example/7\n"
        # PLS numbers in the reverse order of the lines, titles after their files.
        pls = "[playlist]\n" + "".join("File%d=http://p.example/%d\n" % (i, i)
                                        for i in range(count, 0, -1))
        pls += "".join("Title%d=PLS %d\n" % (i, i) for i in range(1, count + 1))
        pls += "NumberOfEntries=%d\n" % count
        for name, text, first, last in (
                ("big.m3u", m3u, ("M3U 0", "http://m.example/0"),
                 ("M3U 99999", "http://m.example/99999")),
                ("big.pls", pls, ("PLS 1", "http://p.example/1"),
                 ("PLS 100000", "http://p.example/100000"))):
            with self.subTest(name):
                root = self.root("root-" + name, b'<stations><station name="Mine" '
                                       b'url="http://m.example/5"/></stations>')
                began = time.monotonic()
                said = self.import_into(root, self.file(name, text))
                seconds = time.monotonic() - began
                stations = self.stations(root)
                print("%s: %d entries imported in %.2f s" % (name, count, seconds))
                self.assertEqual(len(stations), count + 1 - (name == "big.m3u"), said)
                self.assertEqual(stations[0], ("Mine", "http://m.example/5"))
                self.assertEqual(stations[1], first)
                self.assertEqual(stations[-1], last)
                self.assertEqual(len(set(url for _, url in stations)), len(stations))

    def test_mpg123_plays_the_exported_list(self):
        mp3 = make_mp3(os.path.join(self.dir, "tone.mp3"), 2)
        server = RadioServer(self.dir)
        self.addCleanup(server.close)
        stream = server.url("stream?" + urllib.parse.urlencode({"mp3": mp3, "status": "HTTP"}))
        root = self.root("box", ('<stations><station name="Tone" url="%s"/></stations>'
                                 % stream.replace("&", "&amp;")).encode())
        exported = os.path.join(self.dir, "out.m3u")
        self.assertEqual(run("--root", root, "--export", exported).returncode, 0)
        played = subprocess.run(["mpg123", "-q", "-s", "--list", exported], capture_output=True,
                                timeout=60)
        reference = subprocess.run(["mpg123", "-q", "-s", mp3], capture_output=True,
                                   timeout=60).stdout
        self.assertGreater(len(reference), 0)
        self.assertEqual(played.stdout, reference, played.stderr.decode(errors="replace"))


if __name__ == "__main__":
    unittest.main()
