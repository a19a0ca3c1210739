"""A PulseAudio daemon of a test's own: user mode, no configuration but its native protocol on
a socket in a temporary folder and one null sink, whose monitor parec can record."""
import os
import shutil
import subprocess
import tempfile
import time

import processes

SINK = "quenlora_test_sink"


def available():
    return bool(shutil.which("pulseaudio") and shutil.which("parec") and shutil.which("pactl"))


class PulseDaemon:
    def __init__(self, rate=44100):
        self.folder = tempfile.mkdtemp(prefix="quenlora-pulse-")
        self.socket = os.path.join(self.folder, "native")
        self.env = dict(os.environ, HOME=self.folder,
                        PULSE_RUNTIME_PATH=os.path.join(self.folder, "runtime"),
                        PULSE_STATE_PATH=os.path.join(self.folder, "state"),
                        PULSE_SERVER="unix:" + self.socket)
        self.env.pop("DISPLAY", None)
        self.rate = rate
        self.start()

    def start(self):
        """Starts the daemon on the folder's socket (again, after end_process)."""
        rate = self.rate
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--log-target=stderr", "--disable-shm=yes",
             "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % self.socket,
             "-L", "module-null-sink sink_name=%s rate=%d channels=2" % (SINK, rate)],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.time() + 15
        while not self.answers():
            if time.time() > end or self.process.poll() is not None:
                self.stop()
                raise RuntimeError("the test's PulseAudio daemon did not start")
            time.sleep(0.1)

    def answers(self):
        return subprocess.run(["pactl", "info"], env=self.env, capture_output=True,
                              timeout=10).returncode == 0

    def pactl(self, *args):
        return subprocess.run(["pactl"] + list(args), env=self.env, capture_output=True,
                              text=True, timeout=10).stdout

    def record(self, path):
        """parec on the null sink's monitor into path (raw native 16-bit stereo 44.1 kHz)."""
        return subprocess.Popen(["parec", "-d", SINK + ".monitor", "--format=s16le",
                                 "--rate=44100", "--channels=2", "--raw", path], env=self.env)

    def end_process(self):
        """Ends the daemon as a crash or a logout would, keeping its folder for start."""
        processes.stop(self.process)

    def stop(self):
        processes.stop(self.process)
        shutil.rmtree(self.folder, ignore_errors=True)
