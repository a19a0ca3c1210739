"""The audio outputs, with the real binary: ALSA (a temporary configuration whose default device
is the file plugin over "null"), PulseAudio (a daemon of the test's own with a null sink, whose
monitor parec records), the choice that --audio auto makes, the host's volume, and the
libraries an OSS run does without."""
import array
import contextlib
import math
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
import pulse  # noqa: E402
from radio import RadioServer, make_mp3, make_tone_mp3  # noqa: E402
from scripted_radio import Radio, connections_to, wait_until  # noqa: E402

BINARY = os.path.abspath(os.environ.get("QUENLORA_BIN", "build/quenlora"))
FRAME_RATE = 44100
TONE_HZ = 1000


def samples(pcm):
    values = array.array("h")
    values.frombytes(pcm[:len(pcm) // 2 * 2])
    return values


def rms(values):
    return math.sqrt(sum(v * v for v in values) / len(values)) if values else 0.0


def window_levels(values, seconds=0.1):
    """The RMS of each window of that many seconds of interleaved stereo samples."""
    size = int(FRAME_RATE * seconds) * 2
    return [rms(values[at:at + size]) for at in range(0, len(values) - size + 1, size)]


def frequency(values):
    """The left channel's frequency, from its rising zero crossings."""
    left = values[0::2]
    rising = [i for i in range(1, len(left)) if left[i - 1] < 0 <= left[i]]
    if len(rising) < 2:
        return 0.0
    return (len(rising) - 1) * FRAME_RATE / (rising[-1] - rising[0])


class OutputTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quenlora-outputs-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.server = RadioServer(self.work)
        self.addCleanup(self.server.close)

    def playlist(self, mp3, **stream):
        path = "stream?" + urllib.parse.urlencode(dict(mp3=mp3, **stream))
        return self.server.url("pls?" + urllib.parse.urlencode({"to": path}))

    def alsa_file_config(self, captured):
        config = os.path.join(self.work, "asound.conf")
        with open(config, "w") as f:
            f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n'
                    '  format "raw"\n}\n' % captured)
        return {"ALSA_CONFIG_PATH": "/usr/share/alsa/alsa.conf:" + config}

    def play_to_the_end(self, radio, keys=()):
        for key in keys:
            radio.send(key)
        radio.send("green")
        radio.wait_for("ok, everything played..", timeout=30)

    def test_alsa_gets_mpg123s_pcm_at_the_hosts_volume_which_survives_a_restart(self):
        mp3 = make_mp3(os.path.join(self.work, "tone.mp3"), 3)
        reference = samples(subprocess.run(["mpg123", "-q", "-s", mp3],
                                           capture_output=True).stdout)
        root = os.path.join(self.work, "root")
        # Ten steps down: 50 %, which is 25 dB below full volume.
        gain = 10 ** (-25 / 20)
        half = array.array("h", (int(math.copysign(math.floor(abs(v) * gain + 0.5), v))
                                 for v in reference))
        # One root for every run: the level set in one run holds in the next.
        cases = [
            ("full volume", [], reference),
            ("ten steps down", ["volume-"] * 10, half),
            ("after a restart", [], half),
            ("muted", ["mute"], array.array("h", bytes(len(reference) * 2))),
            ("unmuted", ["mute"], half),
        ]
        for number, (name, keys, expected) in enumerate(cases):
            with self.subTest(name):
                captured = os.path.join(self.work, "alsa-%d.raw" % number)
                # Each run's own log, so that the last run's end is not taken for this one's.
                with contextlib.suppress(FileNotFoundError):
                    os.remove(os.path.join(root, "var", "log", "quenlora.log"))
                radio = Radio(BINARY, root, self.playlist(mp3, metaint=8192), "alsa",
                              env=self.alsa_file_config(captured))
                self.play_to_the_end(radio, keys)
                # The file plugin writes the last part of a period when the device closes.
                self.assertEqual(radio.close(), 0)
                with open(captured, "rb") as f:
                    got = samples(f.read())
                self.assertEqual(len(got), len(reference))
                worst = max((abs(a - b) for a, b in zip(got, expected)), default=0)
                if expected is reference:
                    self.assertTrue(got == reference, "the PCM is not mpg123's")
                else:
                    self.assertLessEqual(worst, 1)
        with open(os.path.join(root, "var", "etc", "quenlora.conf")) as f:
            self.assertIn("/host/audio/volume=50", f.read())

    def chain_of_formats(self):
        """Three Ogg Vorbis tracks of a tone, two seconds each, in 44.1 kHz stereo, 22.05 kHz
        mono and 44.1 kHz stereo, chained as Icecast sends them."""
        chain = os.path.join(self.work, "chain.ogg")
        with open(chain, "wb") as out:
            for number, (rate, channels) in enumerate([(44100, 2), (22050, 1), (44100, 2)]):
                wav = os.path.join(self.work, "track-%d.wav" % number)
                ogg = os.path.join(self.work, "track-%d.ogg" % number)
                subprocess.run(["sox", "-q", "-n", "-r", str(rate), "-c", str(channels), "-b",
                                "16", wav, "synth", "2", "sine", str(TONE_HZ), "gain", "-6"],
                               check=True)
                subprocess.run(["oggenc", "-Q", "-o", ogg, wav], check=True)
                with open(ogg, "rb") as f:
                    out.write(f.read())
        return chain

    @unittest.skipUnless(pulse.available(), "pulseaudio, pactl or parec is not installed")
    def test_pulse_plays_every_track_of_a_chain_to_its_end_across_format_changes(self):
        # A set-up for the next track's format drops what the stream still holds (half a
        # second): the device plays the last track's end out first. Every tenth of a second
        # of the six is heard.
        daemon = pulse.PulseDaemon()
        self.addCleanup(daemon.stop)
        recording = os.path.join(self.work, "monitor.raw")
        recorder = daemon.record(recording)
        self.addCleanup(lambda: recorder.poll() is None and recorder.kill())
        radio = Radio(BINARY, os.path.join(self.work, "root"),
                      self.playlist(self.chain_of_formats(), type="application/ogg"), "pulse",
                      env={"PULSE_SERVER": daemon.env["PULSE_SERVER"]})
        radio.send("green")
        radio.wait_for("ok, everything played..", timeout=30)

        def loud_windows():
            with open(recording, "rb") as f:
                levels = window_levels(samples(f.read()))
            return [i for i, level in enumerate(levels) if level > 1000]

        wait_until(lambda: loud_windows() and loud_windows()[-1] < self.recorded_windows(
            recording) - 5, 15, "the sound did not end")
        self.assertEqual(radio.close(), 0)
        recorder.terminate()
        recorder.wait(10)
        self.assertGreaterEqual(len(loud_windows()), 58)

    def recorded_windows(self, recording):
        with open(recording, "rb") as f:
            return len(window_levels(samples(f.read())))

    @unittest.skipUnless(pulse.available(), "pulseaudio, pactl or parec is not installed")
    def test_pulse_plays_the_tone_at_the_level_set_and_the_run_ends_cleanly_with_the_server(self):
        daemon = pulse.PulseDaemon()
        self.addCleanup(daemon.stop)
        mp3 = make_tone_mp3(os.path.join(self.work, "tone.mp3"), 12, TONE_HZ)
        reference = samples(subprocess.run(["mpg123", "-q", "-s", mp3],
                                           capture_output=True).stdout)
        full = rms(reference[len(reference) // 4:len(reference) // 2])
        recording = os.path.join(self.work, "monitor.raw")
        recorder = daemon.record(recording)
        self.addCleanup(lambda: recorder.poll() is None and recorder.kill())
        radio = Radio(BINARY, os.path.join(self.work, "root"),
                      self.playlist(mp3, name="Tone FM", burst=48000, rate=24000), "pulse",
                      env={"PULSE_SERVER": daemon.env["PULSE_SERVER"]})
        radio.send("green")
        wait_until(lambda: "Tone FM" in daemon.pactl("list", "sink-inputs"), 15,
                   "the radio's stream did not show as a sink input")
        inputs = daemon.pactl("list", "sink-inputs")
        self.assertIn("s16le 2ch 44100Hz", inputs)
        self.assertIn(pulse.SINK, daemon.pactl("list", "short", "sinks"))
        time.sleep(3)
        for _ in range(10):
            radio.send("volume-")
        time.sleep(3)
        recorder.terminate()
        recorder.wait(10)
        port = int(urllib.parse.urlsplit(self.server.url("")).port)
        self.assertEqual(connections_to(radio.pid, port), 1, "the stream's connection")
        daemon.end_process()  # the sound server ends in mid-play
        wait_until(lambda: radio.status().startswith("Audio output failed"), 15,
                   "no error in the status line after the server ended")
        # The run has ended: the stream's connection is closed, so its server counts no
        # listener, and Play (offered again) plays once the sound server is back.
        wait_until(lambda: connections_to(radio.pid, port) == 0, 15,
                   "the stream's connection stayed open")
        radio.wait_for("the run ends: its audio output is lost", timeout=15)
        radio.send("ok")  # the error box, which shows the reason whole
        daemon.start()
        radio.send("green")
        wait_until(lambda: "Tone FM" in daemon.pactl("list", "sink-inputs"), 15,
                   "Play did not play again once the server was back")
        self.assertEqual(radio.close(), 0)

        with open(recording, "rb") as f:
            recorded = samples(f.read())
        levels = window_levels(recorded)
        loud = [i for i, level in enumerate(levels) if abs(level - full) < 0.1 * full]
        lowered = full * 10 ** (-25 / 20)  # ten steps down: 50 %, 25 dB below full volume
        quiet = [i for i, level in enumerate(levels) if abs(level - lowered) < 0.1 * lowered]
        self.assertGreaterEqual(len(loud), 10, "no second of the tone at full volume")
        self.assertGreaterEqual(len(quiet), 10, "no second of the tone at 25 dB below it")
        self.assertLess(loud[-1], quiet[0], "the level did not go down after volume-")
        window = int(FRAME_RATE * 0.1) * 2
        for index in (loud[len(loud) // 2], quiet[len(quiet) // 2]):
            heard = frequency(recorded[index * window:(index + 1) * window])
            self.assertAlmostEqual(heard, TONE_HZ, delta=5)

    @unittest.skipUnless(pulse.available(), "pulseaudio, pactl or parec is not installed")
    def test_a_sound_server_that_stops_answering_is_given_up_in_time(self):
        # The server is stopped (SIGSTOP) after the radio connected, before it asks for its
        # stream: the request is given up after a few seconds, and the radio answers keys.
        daemon = pulse.PulseDaemon()
        self.addCleanup(daemon.stop)
        self.addCleanup(lambda: daemon.process.send_signal(signal.SIGCONT))
        mp3 = make_mp3(os.path.join(self.work, "tone.mp3"), 5)
        radio = Radio(BINARY, os.path.join(self.work, "root"),
                      self.playlist(mp3, pause_at=0, pause=2), "pulse",
                      env={"PULSE_SERVER": daemon.env["PULSE_SERVER"]})
        radio.send("green")
        radio.wait_for("HTTP stream sink created!", timeout=15)
        daemon.process.send_signal(signal.SIGSTOP)
        wait_until(lambda: radio.status() ==
                   "Audio output failed: PulseAudio: the server does not answer", 20,
                   "the radio did not give the server up")
        daemon.process.send_signal(signal.SIGCONT)
        radio.wait_for("the run ends: its audio output is lost", timeout=15)
        radio.send("ok")  # the error box
        self.assertEqual(radio.close(), 0)

    @unittest.skipUnless(pulse.available(), "pulseaudio, pactl or parec is not installed")
    def test_auto_picks_pulse_when_a_server_answers_and_alsa_when_none_does(self):
        captured = os.path.join(self.work, "alsa.raw")
        alsa = self.alsa_file_config(captured)
        daemon = pulse.PulseDaemon()
        self.addCleanup(daemon.stop)
        cases = [
            ("a server answers", dict(alsa, PULSE_SERVER=daemon.env["PULSE_SERVER"]), "pulse",
             "libquenlora-pulse.so"),
            ("no server", dict(alsa, PULSE_SERVER="unix:" + os.path.join(self.work, "none")),
             "alsa", "libquenlora-alsa.so"),
        ]
        mp3 = make_mp3(os.path.join(self.work, "tone.mp3"), 1)
        for name, env, output, library in cases:
            with self.subTest(name):
                root = os.path.join(self.work, "root-" + output)
                radio = Radio(BINARY, root, self.playlist(mp3), "auto", env=env)
                with open("/proc/%d/maps" % radio.pid) as f:
                    maps = f.read()
                self.assertEqual(radio.close(), 0)
                self.assertIn("audio output %s (auto)" % output, radio.log_text())
                self.assertIn(library, maps)

    def test_an_oss_run_loads_neither_alsa_nor_pulseaudio(self):
        mp3 = make_mp3(os.path.join(self.work, "tone.mp3"), 2)
        device = os.path.join(self.work, "dsp.pcm")
        radio = Radio(BINARY, os.path.join(self.work, "root"), self.playlist(mp3), device)
        self.play_to_the_end(radio)
        with open("/proc/%d/maps" % radio.pid) as f:
            maps = f.read()
        self.assertEqual(radio.close(), 0)
        self.assertGreater(os.path.getsize(device), 0)
        # Nor the resampler: the capture file took the stream's own rate. Nor HLS's demuxer.
        for library in ("libasound", "libpulse", "libquenlora-alsa", "libquenlora-pulse",
                        "libsoxr", "libgomp", "libquenlora-hls", "libavformat", "libavcodec"):
            self.assertNotIn(library, maps)

    def test_an_output_that_cannot_be_opened_says_why_at_play(self):
        no_server = {"PULSE_SERVER": "unix:" + os.path.join(self.work, "no-server")}
        no_alsa_default = os.path.join(self.work, "no-default.conf")
        with open(no_alsa_default, "w"):
            pass
        cases = [
            ("an ALSA device that does not exist", "alsa:quenlora_no_such_device", {},
             "Audio output failed: ALSA device quenlora_no_such_device: "),
            ("a PulseAudio server that does not answer", "pulse", no_server,
             "Audio output failed: PulseAudio"),
            ("auto with no device at all", "auto",
             dict(no_server, ALSA_CONFIG_PATH=no_alsa_default),
             "Audio output failed: no sound output found: no PulseAudio server answers, "
             "ALSA's default device does not open, and there is no OSS device"),
            ("the box's device file", os.path.join(self.work, "no-folder", "dsp"), {},
             "Error /dev/sound/dsp not found..."),
        ]
        mp3 = make_mp3(os.path.join(self.work, "tone.mp3"), 2)
        for name, output, env, status in cases:
            with self.subTest(name):
                radio = Radio(BINARY, os.path.join(self.work, "root"), self.playlist(mp3),
                              output, env=env)
                radio.send("green")
                wait_until(lambda: radio.status().startswith(status), 15,
                           "the output's reason at Play")
                self.assertEqual(radio.close(), 0)
                self.assertIn("output failed! (", radio.log_text())
                # ALSA's own complaints are logged, not written over the screen.
                self.assertNotIn("ALSA lib", radio.errors + radio.process.stderr.read())
                if output == "auto":
                    self.assertIn("Unknown PCM default", radio.log_text())


if __name__ == "__main__":
    unittest.main()
