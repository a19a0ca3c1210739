"""The radio as on a set-top box: the remote control's keys from a Linux input device (a FIFO
of input_event records stands in for it) and the picture in a framebuffer (a plain file of the
geometry given)."""
import array
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "servers"))
sys.path.insert(0, os.path.join(HERE, "..", "window"))
from picture import read_png  # noqa: E402
from radio import RadioServer, make_mp3  # noqa: E402
from scripted_radio import wait_until  # noqa: E402

BINARY = os.path.abspath(os.environ.get("QUENLORA_BIN", "build/quenlora"))

# Kernel key codes (linux/input-event-codes.h) and event types.
EV_SYN, EV_KEY, EV_MSC = 0, 1, 4
KEY = {"1": 2, "2": 3, "3": 4, "ok": 0x160, "down": 108, "green": 0x18f, "red": 0x18e,
       "volumeup": 115, "volumedown": 114, "mute": 113, "play": 207, "stop": 128,
       "playpause": 164, "channelup": 0x192, "channeldown": 0x193, "unknown": 0x2fe}


def record(kind, code, value):
    """One struct input_event as this machine's kernel writes it (two longs of time first)."""
    return struct.pack("@llHHi", 0, 0, kind, code, value)


def press(name):
    code = KEY[name]
    return (record(EV_MSC, 4, code) + record(EV_KEY, code, 1) + record(EV_SYN, 0, 0)
            + record(EV_KEY, code, 0) + record(EV_SYN, 0, 0))


class BoxTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quenlora-box-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.root = os.path.join(self.work, "root")
        os.makedirs(os.path.join(self.root, "var", "etc"))
        self.log = os.path.join(self.root, "var", "log", "quenlora.log")
        self.remote = os.path.join(self.work, "remote")
        os.mkfifo(self.remote)
        self.server = RadioServer(self.work)
        self.addCleanup(self.server.close)
        mp3 = make_mp3(os.path.join(self.work, "tone.mp3"), 30)
        self.streams = {}
        stations = []
        for name in ("One", "Two", "Three", "Four"):
            url = self.server.url("stream?" + urllib.parse.urlencode(
                {"mp3": mp3, "metaint": 8192, "titles": name + " Song", "name": name + " FM",
                 "burst": 65536, "rate": 16000}))
            self.streams[name] = url
            stations.append('<station name="%s" url="%s"/>' % (name, url.replace("&", "&amp;")))
        with open(os.path.join(self.root, "var", "etc", "stations.xml"), "w") as f:
            f.write("<stations>%s</stations>" % "".join(stations))
        self.tree = ""

    def start(self, *options):
        self.radio = subprocess.Popen(
            [BINARY, "--root", self.root, "--dsp", os.path.join(self.work, "dsp.pcm"),
             "--input", "evdev:" + self.remote] + list(options),
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(self.stop_radio)
        self.wait_for_log("QuenloDialog::QuenloDialog - end")
        self.keys = open(self.remote, "wb", buffering=0)
        self.addCleanup(lambda: self.keys.close())

    def stop_radio(self):
        if self.radio.poll() is None:
            self.radio.kill()
        self.radio.wait()
        for pipe in (self.radio.stdin, self.radio.stderr):
            if not pipe.closed:
                pipe.close()

    def log_text(self):
        if not os.path.exists(self.log):
            return ""
        with open(self.log, errors="replace") as f:
            return f.read()

    def logged(self, text):
        return text in self.log_text()

    def wait_for_log(self, text, timeout=30):
        wait_until(lambda: self.logged(text) or self.radio.poll() is not None, timeout,
                   "%r was not logged" % text)
        self.assertTrue(self.logged(text), "the radio ended before logging %r" % text)

    def dump(self):
        """The widget tree as it is now (its last line is the main window's status bar)."""
        self.radio.stdin.write(b"dump\n")
        self.radio.stdin.flush()
        end = time.monotonic() + 10
        text = b""
        while time.monotonic() < end:
            ready, _, _ = select.select([self.radio.stderr], [], [], 0.1)
            if ready:
                text += os.read(self.radio.stderr.fileno(), 65536)
            if b"eStatusBar" in text and text.endswith(b"\n"):
                return text.decode(errors="replace")
        self.fail("the radio dumped no widget tree")

    def wait_for_tree(self, text, timeout=10):
        wait_until(lambda: text in self.dump(), timeout, "the screen never showed %r" % text)

    def test_remote_keys_act_as_the_terminals_keys(self):
        self.start("--screen", "none")
        # A digit chooses the station of that number.
        self.keys.write(press("2"))
        self.wait_for_tree('"Two" rows=4 current=1')
        # A held arrow in the open list: a press, then repeats while it is held; OK takes the
        # row. Each repeat is sent once the list has moved for the last one.
        self.keys.write(press("ok"))
        self.wait_for_tree("open")
        down = KEY["down"]
        self.keys.write(record(EV_KEY, down, 1) + record(EV_SYN, 0, 0))
        self.wait_for_tree("highlighted=2")
        self.keys.write(record(EV_KEY, down, 2) + record(EV_SYN, 0, 0))
        self.wait_for_tree("highlighted=3")
        self.keys.write(record(EV_KEY, down, 0) + record(EV_SYN, 0, 0) + press("ok"))
        self.wait_for_tree('"Four" rows=4 current=3')
        # An unknown code and a record cut by its writer's end change nothing.
        self.keys.write(press("unknown") + press("red")[:30])
        self.keys.close()
        self.wait_for_log("a cut event record (6 of 24 bytes) dropped")
        self.keys = open(self.remote, "wb", buffering=0)
        tree = self.dump()
        self.assertIn('"Four" rows=4 current=3', tree)
        self.assertIn('shown "Close" key=red', tree)
        # Green plays the chosen station; the volume keys act; Stop stops it.
        self.keys.write(press("green"))
        self.wait_for_log("look up " + self.streams["Four"])
        self.wait_for_tree("Four Song")
        self.keys.write(press("volumedown") + press("volumedown"))
        wait_until(lambda: 0 < self.stored_volume() < 100, 10, "the volume did not go down")
        self.keys.write(press("stop"))
        self.wait_for_tree('shown "Play" key=green')
        # Stop while nothing plays does nothing (red would close the radio); the channel key
        # steps to the next station, and Play/Pause plays it and stops it again.
        self.keys.write(press("stop") + press("channelup"))
        self.wait_for_tree('"One" rows=4 current=0')
        self.keys.write(press("playpause"))
        self.wait_for_log("look up " + self.streams["One"])
        self.wait_for_tree("One Song")
        # While a station plays, the channel key plays the one before (round to the last).
        looked_up = self.log_text().count("look up " + self.streams["Four"])
        self.keys.write(press("channeldown"))
        wait_until(lambda: self.log_text().count("look up " + self.streams["Four"]) > looked_up,
                   15, "the channel key did not play the station before")
        self.wait_for_tree('"Four" rows=4 current=3')
        self.keys.write(press("playpause"))
        self.wait_for_tree('shown "Play" key=green')
        self.keys.write(press("red"))
        self.assertEqual(self.radio.wait(timeout=30), 0)

    def stored_volume(self):
        """The volume the radio keeps in its settings (100 until a key changed it)."""
        with open(os.path.join(self.root, "var", "etc", "quenlora.conf")) as f:
            for line in f:
                if line.startswith("/host/audio/volume="):
                    return int(line.split("=", 1)[1])
        return 100

    def test_the_framebuffer_shows_what_the_snapshot_shows(self):
        for depth in (32, 16):
            with self.subTest(depth=depth):
                fb = os.path.join(self.work, "fb%d" % depth)
                shot = os.path.join(self.work, "shot%d.png" % depth)
                self.start("--screen", "fb:" + fb, "--fb-geometry", "720x576x%d" % depth,
                           "--snapshot", shot)
                self.keys.write(press("green"))
                self.wait_for_log("playback started")
                wait_until(lambda: self.framebuffer_matches(fb, shot, depth), 30,
                           "the framebuffer never showed the snapshot's picture")
                self.keys.write(press("red") + press("red"))
                self.assertEqual(self.radio.wait(timeout=30), 0)
                self.keys.close()
                self.stop_radio()

    def test_a_framebuffer_the_painter_cannot_draw_is_refused_with_a_message(self):
        cases = [("720x576x8", "has 8 bits per pixel in a layout the radio does not draw"),
                 ("720x576x24", "has 24 bits per pixel in a layout the radio does not draw"),
                 ("0x576x32", "give WIDTHxHEIGHTxBITS, as 720x576x32"),
                 ("wide", "give WIDTHxHEIGHTxBITS, as 720x576x32")]
        for geometry, message in cases:
            with self.subTest(geometry=geometry):
                fb = os.path.join(self.work, "fb-" + geometry)
                done = subprocess.run(
                    [BINARY, "--root", self.root, "--dsp", os.devnull, "--screen", "fb:" + fb,
                     "--fb-geometry", geometry, "--input", "evdev:" + self.remote],
                    stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
                self.assertEqual(done.returncode, 1)
                self.assertIn(message, done.stderr)
                self.assertFalse(os.path.exists(fb) and os.path.getsize(fb) > 0)

    def framebuffer_matches(self, fb, shot, depth):
        """Whether the framebuffer holds the snapshot's pixels in its depth: XRGB8888 or RGB565,
        in this machine's byte order. The snapshot is written at a quiet moment after a change;
        this is asked again until both show the same moment."""
        if not os.path.exists(shot):
            return False
        picture = read_png(shot)
        with open(fb, "rb") as f:
            raw = f.read()
        if depth == 32:
            pixels = array.array("I", raw)
            expected = array.array("I", ((r << 16) | (g << 8) | b
                                         for row in picture for (r, g, b) in row))
            pixels = array.array("I", (p & 0xFFFFFF for p in pixels))
        else:
            pixels = array.array("H", raw)
            expected = array.array("H", (((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
                                         for row in picture for (r, g, b) in row))
        self.assertEqual(len(pixels), 720 * 576)
        # (The first picture, before the window opened, is all background.)
        return len(set(expected)) > 16 and pixels == expected


if __name__ == "__main__":
    unittest.main()
