"""A real streaming server: the radio plays an Icecast mount that a source client feeds with an
MP3 and whose title is set through Icecast's admin interface, as a station's encoder does."""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "servers"))
from icecast import ICECAST, Icecast, Source  # noqa: E402
from radio import RadioServer, make_mp3  # noqa: E402
from scripted_radio import Radio  # noqa: E402

BINARY = os.path.abspath(os.environ.get("QUENLORA_BIN", "build/quenlora"))


def wait_until(condition, timeout, what):
    end = time.time() + timeout
    while not condition():
        if time.time() > end:
            raise AssertionError(what() if callable(what) else what)
        time.sleep(0.05)


class IcecastTest(unittest.TestCase):
    @unittest.skipUnless(ICECAST, "icecast2 is not installed")
    def test_plays_an_icecast_mount_with_its_name_genre_and_title(self):
        work = tempfile.mkdtemp(prefix="quenlora-icecast-test-")
        self.addCleanup(shutil.rmtree, work, True)
        icecast = Icecast()
        self.addCleanup(icecast.close)
        mp3 = make_mp3(os.path.join(work, "tone.mp3"), 6)
        with open(mp3, "rb") as f:
            audio = f.read()

        source = Source(icecast, "/live", "Ice Süß FM", "Klänge")
        self.addCleanup(source.close)
        # Given in UTF-8; Icecast sends an MP3 mount's titles in Latin-1.
        answer = icecast.admin("metadata", mount="/live", mode="updinfo", song="Café Über",
                               charset="UTF-8")
        self.assertIn("Metadata update successful", answer)

        server = RadioServer(work)
        self.addCleanup(server.close)
        with open(os.path.join(work, "live.pls"), "w") as f:
            f.write("[playlist]\nNumberOfEntries=1\nFile1=%s\n" % icecast.url("/live"))
        device = os.path.join(work, "dsp.pcm")
        open(device, "w").close()
        radio = Radio(BINARY, os.path.join(work, "root"), server.url("files/live.pls"), device)
        self.addCleanup(lambda: radio.process.poll() is None and radio.process.kill())
        # Icecast does not pass a file on byte for byte: a listener starts at a block boundary
        # of its queue and the last part block goes with the source. A second listener, which
        # joins with the radio before the first byte is sent, keeps what the radio was sent.
        sent = os.path.join(work, "sent.mp3")
        with open(sent, "wb") as out:
            listener = subprocess.Popen(["curl", "-s", "--noproxy", "*", "--max-time", "60",
                                         icecast.url("/live")], stdout=out)
        self.addCleanup(lambda: listener.poll() is None and listener.kill())
        radio.send("green")
        wait_until(lambda: icecast.listeners("/live") == 2, 15, "the radio did not connect")
        source.send(audio, rate=64000)
        time.sleep(0.5)
        radio.send("dump")
        time.sleep(0.5)
        source.close()  # the broadcast ends: Icecast closes its listeners
        radio.wait_for("ok, everything played..", timeout=20)
        self.assertEqual(listener.wait(20), 0)
        self.assertEqual(radio.close(), 0)
        tree = radio.process.stderr.read()
        with open(sent, "rb") as f:
            self.assertGreater(len(f.read()), len(audio) * 0.9)
        reference = subprocess.run(["mpg123", "-q", "-s", sent], capture_output=True).stdout

        # Icecast starts a listener at a frame of the running broadcast, whose bit reservoir
        # (the end of the frames before it) was never sent: decoders differ on what the first
        # frames give. From the third frame on, every byte must be mpg123's, to the end.
        with open(device, "rb") as f:
            got = f.read()
        frame = 1152 * 2 * 2  # samples of a frame, two channels, 16 bits
        self.assertGreater(len(got), len(reference) - 3 * frame)
        rest = got[2 * frame:]
        self.assertTrue(reference.endswith(rest),
                        "the device did not get mpg123's PCM of what Icecast sent")
        self.assertIn('"Ice Süß FM"', tree)
        self.assertIn('"Klänge"', tree)
        self.assertIn('"\'Café Über\'"', tree)

    @unittest.skipUnless(ICECAST, "icecast2 is not installed")
    def test_plays_an_ogg_vorbis_mount_and_follows_the_source_to_its_next_file(self):
        work = tempfile.mkdtemp(prefix="quenlora-icecast-test-")
        self.addCleanup(shutil.rmtree, work, True)
        icecast = Icecast()
        self.addCleanup(icecast.close)
        tracks = []
        for number, (artist, title) in enumerate((("Première", "Morning"),
                                                  ("Second Artist", "Evening"))):
            wav = os.path.join(work, "%d.wav" % number)
            ogg = os.path.join(work, "%d.ogg" % number)
            subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", wav,
                            "synth", "4", "sine", str(400 + 200 * number), "gain", "-6"],
                           check=True)
            subprocess.run(["oggenc", "-Q", "-b", "96", "-a", artist, "-t", title, "-o", ogg,
                            wav], check=True)
            with open(ogg, "rb") as f:
                tracks.append(f.read())

        source = Source(icecast, "/vorbis", "Ogg Wellen FM", "Ambient",
                        content_type="application/ogg")
        self.addCleanup(source.close)
        server = RadioServer(work)
        self.addCleanup(server.close)
        with open(os.path.join(work, "live.pls"), "w") as f:
            f.write("[playlist]\nNumberOfEntries=1\nFile1=%s\n" % icecast.url("/vorbis"))
        device = os.path.join(work, "dsp.pcm")
        open(device, "w").close()
        radio = Radio(BINARY, os.path.join(work, "root"), server.url("files/live.pls"), device)
        self.addCleanup(lambda: radio.process.poll() is None and radio.process.kill())
        radio.send("green")
        wait_until(lambda: icecast.listeners("/vorbis") == 1, 15, "the radio did not connect")
        source.send(tracks[0], rate=48000)
        time.sleep(1)
        radio.send("dump")
        # The source moves on to its next file: a new logical stream in the same broadcast.
        source.send(tracks[1], rate=48000)
        time.sleep(1)
        radio.send("dump")
        time.sleep(0.5)
        source.close()
        radio.wait_for("ok, everything played..", timeout=20)
        self.assertEqual(radio.close(), 0)
        tree = radio.process.stderr.read()
        first, second = tree.find("'Première - Morning'"), tree.find("'Second Artist - Evening'")
        self.assertGreaterEqual(first, 0, tree)
        self.assertGreater(second, first, tree)
        self.assertIn('"Ogg Wellen FM"', tree)
        self.assertIn('"Ambient"', tree)
        # Both files were heard: eight seconds at 44.1 kHz on two channels, less what Icecast
        # held back of the first at the start.
        self.assertGreater(os.path.getsize(device), 6 * 44100 * 4)

    @unittest.skipUnless(ICECAST, "icecast2 is not installed")
    def test_plays_the_mount_through_its_own_m3u_playlist_and_directly(self):
        work = tempfile.mkdtemp(prefix="quenlora-icecast-test-")
        self.addCleanup(shutil.rmtree, work, True)
        icecast = Icecast()
        self.addCleanup(icecast.close)
        with open(make_mp3(os.path.join(work, "tone.mp3"), 60), "rb") as f:
            audio = f.read()
        source = Source(icecast, "/radio", "Ice Forms", "Tests")
        self.addCleanup(source.close)
        feeder = threading.Thread(target=source.send, args=(audio, 16000), daemon=True)
        feeder.start()
        answer = icecast.admin("metadata", mount="/radio", mode="updinfo", song="Form Title",
                               charset="UTF-8")
        self.assertIn("Metadata update successful", answer)
        # Icecast makes the M3U itself; its XSPF needs the web root's stylesheets, which the
        # test server does not have.
        for address in ("/radio.m3u", "/radio"):
            with self.subTest(address=address):
                device = os.path.join(work, "dsp%d.pcm" % len(address))
                open(device, "w").close()
                radio = Radio(BINARY, os.path.join(work, "root" + address.replace("/", "_")),
                              icecast.url(address), device)
                self.addCleanup(lambda r=radio: r.process.poll() is None and r.process.kill())
                radio.send("green")
                radio.wait_for("playback started", timeout=20)
                wait_until(lambda: radio.status() == "Playing...", 10,
                           lambda: "status: " + radio.status())
                self.assertIn("streamURL: " + icecast.url("/radio"), radio.log_text())
                self.assertNotIn("station not reachable", radio.log_text())
                self.assertEqual(radio.close(), 0)
                self.assertGreater(os.path.getsize(device), 0)


if __name__ == "__main__":
    unittest.main()
