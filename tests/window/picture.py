"""Reads the PNG files the radio writes (8-bit RGB or RGBA, not interlaced) into rows of
(r, g, b) pixels, with nothing but the standard library."""
import os
import struct
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "servers"))
from scripted_radio import wait_until  # noqa: E402


def snapshot_after(path, since, timeout=5):
    """The radio's snapshot once it has been rewritten after the time since (it is written
    within a quarter of a second of a change, at a quiet moment)."""
    end = time.time() + timeout
    while time.time() < end:
        if os.path.exists(path) and os.path.getmtime(path) > since:
            time.sleep(0.3)  # the last change's picture
            return read_png(path)
        time.sleep(0.05)
    raise AssertionError("the snapshot %s was not rewritten" % path)


def snapshot_showing(path, condition, timeout=15):
    """The radio's snapshot once condition holds of its picture (rows of (r, g, b)), read
    again as the radio rewrites it; the last picture read when it never does, for the test's
    assertions to tell what was seen instead."""
    seen = [None]

    def shows():
        try:
            seen[0] = read_png(path)
        except (OSError, AssertionError, ValueError, struct.error, zlib.error):
            return False  # not written yet, or being written
        return condition(seen[0])

    try:
        wait_until(shows, timeout, "the snapshot %s never showed it" % path)
    except AssertionError:
        if seen[0] is None:
            raise AssertionError("the snapshot %s was never written" % path)
    return seen[0]


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, width, height, channels = 8, b"", 0, 0, 3
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unsupported PNG"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, channels)])
        previous = line
    return rows
