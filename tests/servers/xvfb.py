"""Xvfb, an X server without a screen, for the radio's window in tests and benchmarks, and the
X keyboard that presses its keys."""
import contextlib
import os
import subprocess

# The remote control's keys as the window takes them from the X keyboard.
X_KEYS = {"ok": "Return", "exit": "Escape", "up": "Up", "down": "Down", "left": "Left",
          "right": "Right", "red": "r", "green": "g", "yellow": "y", "blue": "b"}


@contextlib.contextmanager
def xvfb_display():
    """Starts Xvfb on a display number it chooses itself and gives that display (":N");
    stops it afterwards."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    try:
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        yield ":" + number
    finally:
        server.terminate()
        server.wait(10)


def press(display, key):
    """Presses key (a remote control key's name, or an X key name) in the radio's window. No
    window manager runs on Xvfb: the focus is given, not waited for."""
    env = dict(os.environ, DISPLAY=display)
    pressed = subprocess.run(["xdotool", "search", "--sync", "--classname", "quenlora",
                              "windowfocus", "key", X_KEYS.get(key, key)], env=env, timeout=10,
                             capture_output=True, text=True)
    if pressed.returncode == 0:
        return
    # A key that closes the radio can take its window away before xdotool has finished.
    still_there = subprocess.run(["xdotool", "search", "--classname", "quenlora"], env=env,
                                 timeout=10, capture_output=True, text=True).stdout.strip()
    if still_there:
        raise RuntimeError("xdotool could not press %s: %s" % (key, pressed.stderr.strip()))
