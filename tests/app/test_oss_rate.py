"""An OSS card that plays 48 kHz only (tests/support/fake_oss_device.c, preloaded): the radio
sets it up once for a 44.1 kHz stream and hands it the stream converted to 48 kHz, so that the
tone keeps its pitch and the sound its length."""
import array
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "servers"))
from radio import RadioServer, make_tone_mp3  # noqa: E402
from scripted_radio import Radio, status_kb  # noqa: E402

sys.path.insert(0, os.path.join(HERE, "..", "support"))
from make_tiny_packets import ogg_crc  # noqa: E402

BINARY = os.path.abspath(os.environ.get("QUENLORA_BIN", "build/quenlora"))
SHIM = os.environ.get("FAKE_OSS_LIBRARY", "build/libfake-oss-device.so")
DEVICE_RATE = 48000
TONE_HZ = 1000


def frequency(values, rate):
    """The left channel's frequency at that rate, from its rising zero crossings."""
    left = values[0::2]
    rising = [i for i in range(1, len(left)) if left[i - 1] < 0 <= left[i]]
    return (len(rising) - 1) * rate / (rising[-1] - rising[0]) if len(rising) > 1 else 0.0


class OssRateTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quenlora-oss-rate-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.server = RadioServer(self.work)
        self.addCleanup(self.server.close)

    def test_a_card_that_answers_48000_is_set_up_once_and_gets_48_khz(self):
        mp3 = make_tone_mp3(os.path.join(self.work, "tone.mp3"), 4, TONE_HZ)
        stream_pcm = subprocess.run(["mpg123", "-q", "-s", mp3], capture_output=True).stdout
        device = os.path.join(self.work, "dsp.pcm")
        open(device, "wb").close()
        requests = os.path.join(self.work, "requests.txt")
        path = "stream?" + urllib.parse.urlencode(dict(mp3=mp3, metaint=8192))
        playlist = self.server.url("pls?" + urllib.parse.urlencode({"to": path}))
        radio = Radio(BINARY, os.path.join(self.work, "root"), playlist, device,
                      env={"LD_PRELOAD": os.path.abspath(SHIM), "FAKE_OSS_DEVICE": device,
                           "FAKE_OSS_RATE": str(DEVICE_RATE), "FAKE_OSS_LOG": requests})
        radio.send("green")
        radio.wait_for("ok, everything played..", timeout=30)
        self.assertEqual(radio.close(), 0)

        with open(requests) as f:
            self.assertEqual(f.read().splitlines(), ["speed 44100", "channels 2"])
        self.assertIn("the device plays 48000 Hz, 2 channel(s)", radio.log_text())
        self.assertNotIn("no resampler", radio.log_text())
        with open(device, "rb") as f:
            got = array.array("h")
            got.frombytes(f.read())
        expected_frames = len(stream_pcm) // 4 * DEVICE_RATE / 44100
        self.assertAlmostEqual(len(got) // 2, expected_frames, delta=expected_frames * 0.01)
        middle = got[len(got) // 4:len(got) * 3 // 4]
        self.assertAlmostEqual(frequency(middle, DEVICE_RATE), TONE_HZ, delta=TONE_HZ * 0.005)

    def test_a_stream_that_claims_1_hz_is_refused_with_its_rate_and_costs_little(self):
        # An Ogg Vorbis stream whose identification header says 1 Hz (libvorbis takes any
        # rate), its page checksum made anew, on the card that plays 48 kHz.
        raw = os.path.join(self.work, "tone.raw")
        ogg = os.path.join(self.work, "tone.ogg")
        subprocess.run(["sox", "-q", "-n", "-r", "8000", "-c", "1", "-b", "16", "-e", "signed",
                        "-t", "raw", raw, "synth", "3", "sine", "440"], check=True)
        subprocess.run(["oggenc", "-Q", "--raw", "--raw-chan=1", "--raw-rate=8000", "-o", ogg,
                        raw], check=True)
        data = bytearray(open(ogg, "rb").read())
        header = data.find(b"\x01vorbis")
        data[header + 12:header + 16] = (1).to_bytes(4, "little")
        first_page = 27 + data[26] + sum(data[27:27 + data[26]])
        data[22:26] = b"\0\0\0\0"
        data[22:26] = ogg_crc(bytes(data[:first_page])).to_bytes(4, "little")
        open(ogg, "wb").write(bytes(data))

        device = os.path.join(self.work, "dsp.pcm")
        open(device, "wb").close()
        path = "stream?" + urllib.parse.urlencode(dict(mp3=ogg, type="application/ogg"))
        playlist = self.server.url("pls?" + urllib.parse.urlencode({"to": path}))
        radio = Radio(BINARY, os.path.join(self.work, "root"), playlist, device,
                      env={"LD_PRELOAD": os.path.abspath(SHIM), "FAKE_OSS_DEVICE": device,
                           "FAKE_OSS_RATE": str(DEVICE_RATE),
                           "FAKE_OSS_LOG": os.path.join(self.work, "requests.txt")})
        radio.send("green")
        radio.wait_for("Unsupported stream format: 1 Hz", timeout=30)
        peak_mb = status_kb(radio.pid, "VmHWM") / 1024
        self.assertEqual(radio.close(), 0)
        self.assertEqual(os.path.getsize(device), 0)
        limit = 256 if os.environ.get("QUENLORA_SANITIZED") else 64
        self.assertLess(peak_mb, limit)
        print("1 Hz stream refused; peak resident memory %.1f MB" % peak_mb)


if __name__ == "__main__":
    unittest.main()
