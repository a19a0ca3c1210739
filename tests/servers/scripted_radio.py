"""quenlora driven from a script: with --screen none, keys on its standard input (or in its
window on an X display, from the X keyboard, or on its terminal screen in a pseudo-terminal of
its own), its log read as it grows, and its process's figures from /proc. For the benchmarks
and the scripted tests."""
import contextlib
import fcntl
import os
import pty
import select
import shutil
import struct
import subprocess
import tempfile
import termios
import threading
import time

from radio import RadioServer, make_mp3
from xvfb import press

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """CPU time the process's threads have had so far. The scheduler's own count, in
    nanoseconds, where the kernel keeps one: the clock ticks of /proc/PID/stat charge a
    process that wakes often and briefly by chance, which makes shares below 1 % noise."""
    total = 0
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        return total / 1e9
    except (OSError, ValueError, IndexError):
        pass
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def status_kb(pid, field):
    """A figure of /proc/PID/status in kB ("VmRSS", "VmHWM")."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def open_descriptors(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def connections_to(pid, port):
    """The process's TCP connections to that port on the loopback address, in any state but
    closed (a socket the peer closed and the process has not stays CLOSE_WAIT)."""
    inodes = set()
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[len("socket:["):-1])
    count = 0
    with open("/proc/%d/net/tcp" % pid) as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            remote_port = int(fields[2].split(":")[1], 16)
            if fields[9] in inodes and remote_port == port:
                count += 1
    return count


def bytes_written(pid):
    """Everything the process has passed to write(2) so far (/proc/PID/io's wchar)."""
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            if line.startswith("wchar:"):
                return int(line.split()[1])
    return 0


@contextlib.contextmanager
def ten_minute_bench(prefix):
    """A scratch folder with a 10-minute 128 kbit/s MP3 in it and a loopback server on it;
    gives (folder, mp3, server) and removes everything afterwards."""
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        print("making a 10-minute 128 kbit/s MP3 ...", flush=True)
        mp3 = make_mp3(os.path.join(work, "ten-minutes.mp3"), 600)
        server = RadioServer(work)
        try:
            yield work, mp3, server
        finally:
            server.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def wait_until(condition, seconds, what):
    """Polls condition until it holds; AssertionError(what) once that many seconds passed."""
    end = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > end:
            raise AssertionError(what)
        time.sleep(0.02)


def write_station(root, name, playlist):
    os.makedirs(os.path.join(root, "var", "etc"), exist_ok=True)
    with open(os.path.join(root, "var", "etc", "stations.xml"), "w") as f:
        f.write('<stations><station name="%s" url="%s"/></stations>'
                % (name, playlist.replace("&", "&amp;")))


class Radio:
    """quenlora on a root of its own with one station, "Bench", whose playlist is given; with
    display (an X display such as xvfb_display's), in a window there. device is an OSS device
    path, or an --audio value such as "alsa" or "pulse:SINK"; env adds to the environment."""

    # On the terminal screen, the characters that stand for the keys a script sends.
    TERMINAL_KEYS = {"green": "g", "red": "r", "yellow": "y", "blue": "b", "ok": "\r"}

    def __init__(self, binary, root, playlist, device, wrapper=(), ready_timeout=60,
                 snapshot=None, display=None, env=None, terminal=False):
        write_station(root, "Bench", playlist)
        self.log = os.path.join(root, "var", "log", "quenlora.log")
        self.read_at = 0
        self.log_inode = None
        self.seen = ""
        self.display = display
        self.terminal = None
        screen = ["--screen", "window"] if display else ["--screen", "none"]
        if terminal:
            screen = ["--screen", "terminal"]
        output = ["--dsp", device] if device.startswith("/") else ["--audio", device]
        environment = dict(os.environ, **(env or {}))
        if display:
            environment["DISPLAY"] = display
        command = (list(wrapper) + [binary, "--root", root] + output + screen
                   + (["--snapshot", snapshot] if snapshot else []))
        if terminal:
            self.process = self._start_on_terminal(command, environment)
        else:
            self.process = subprocess.Popen(
                command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                stderr=subprocess.PIPE, text=True, env=environment)
        self.tree = ""
        self.errors = ""  # all the radio wrote to its standard error so far
        self.wait_for("QuenloDialog::QuenloDialog - end", timeout=ready_timeout)

    @property
    def pid(self):
        return self.process.pid

    def _start_on_terminal(self, command, environment):
        """Starts command on a 100x30 pseudo-terminal that becomes its controlling terminal,
        whose output a thread reads and drops, as a terminal shows it."""
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        environment["TERM"] = "xterm-256color"

        def own_terminal():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave,
                                   preexec_fn=own_terminal, env=environment)
        os.close(slave)
        self.terminal = master

        def drain():
            with contextlib.suppress(OSError):
                while os.read(master, 65536):
                    pass

        threading.Thread(target=drain, daemon=True).start()
        return process

    def send(self, key):
        if self.display:
            press(self.display, key)
            return
        if self.terminal is not None:
            os.write(self.terminal, self.TERMINAL_KEYS[key].encode())
            return
        self.process.stdin.write(key + "\n")
        self.process.stdin.flush()

    def log_text(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def new_log(self):
        """What the log has gained since the last call (from the start of a new file once
        the radio has moved the old one aside)."""
        try:
            with open(self.log, "rb") as f:
                inode = os.fstat(f.fileno()).st_ino
                if inode != self.log_inode:
                    self.log_inode = inode
                    self.read_at = 0
                f.seek(self.read_at)
                piece = f.read()
        except OSError:
            return ""
        self.read_at += len(piece)
        return piece.decode(errors="replace")

    def logged(self, line):
        """Whether line has been logged after what earlier waits have seen; a line found is
        seen, so the next call looks past it."""
        self.seen += self.new_log()
        at = self.seen.find(line)
        if at >= 0:
            self.seen = self.seen[at + len(line):]
            return True
        # Keep enough of the tail for a line cut between two reads.
        self.seen = self.seen[-len(line):]
        return False

    def wait_for(self, line, timeout=900, poll=0.01):
        """Waits until line is logged after what earlier waits have seen."""
        end = time.time() + timeout
        while not self.logged(line):
            if time.time() > end or self.process.poll() is not None:
                tail = "\n".join(self.log_text().splitlines()[-20:])
                raise SystemExit("quenlora did not log %r; its log ends:\n%s" % (line, tail))
            time.sleep(poll)

    def status(self, timeout=10):
        """The status line's text, from a dump of the widget tree."""
        self.send("dump")
        fd = self.process.stderr.fileno()
        end = time.time() + timeout
        while time.time() < end:
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                piece = os.read(fd, 65536).decode(errors="replace")
                self.errors += piece
                self.tree += piece
            # A dump is whole once the line after its status bar has come (its last window).
            lines = [line for line in self.tree.splitlines() if "eStatusBar" in line]
            if lines and self.tree.endswith("\n"):
                text = lines[-1].split('"', 1)[1].rsplit('"', 1)[0]
                self.tree = ""
                return text
        raise SystemExit("quenlora dumped no status line")

    def close(self):
        self.send("red")  # Stop
        if self.display:
            # Red closes a radio that plays nothing, and its window is gone: no second key.
            with contextlib.suppress(subprocess.TimeoutExpired):
                self.process.wait(timeout=1)
        if self.process.poll() is None:
            self.send("red")  # Close
        try:
            self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        if self.terminal is not None:
            os.close(self.terminal)
            self.terminal = None
        return self.process.returncode
