#!/usr/bin/env python3
"""Makes an Ogg Vorbis stream whose sound is made of one-byte packets: a few bytes of stream
that decode to a great deal of PCM (each packet a whole long block of every channel).

    make_tiny_packets.py IN.ogg OUT.ogg PAGES

IN's header pages (those before the first page with a granule position) are kept as they are;
PAGES pages of 255 one-byte packets follow, the last one marking the end of the stream."""
import struct
import sys

# An audio packet (bit 0 clear) of mode 1, a long block between long blocks, in an encoder's
# usual pair of modes (short, long).
PACKET = b"\x0e"


def crc_table():
    table = []
    for i in range(256):
        r = i << 24
        for _ in range(8):
            r = ((r << 1) ^ 0x04C11DB7) if r & 0x80000000 else (r << 1)
        table.append(r & 0xFFFFFFFF)
    return table


TABLE = crc_table()


def ogg_crc(data):
    crc = 0
    for byte in data:
        crc = ((crc << 8) & 0xFFFFFFFF) ^ TABLE[((crc >> 24) & 0xFF) ^ byte]
    return crc


def pages(data):
    at = 0
    while at + 27 <= len(data) and data[at:at + 4] == b"OggS":
        count = data[at + 26]
        lacing = data[at + 27:at + 27 + count]
        end = at + 27 + count + sum(lacing)
        yield data[at:end]
        at = end


def page(serial, sequence, granule, packets, last):
    lacing = bytes(len(p) for p in packets)
    header = struct.pack("<4sBBqIIIB", b"OggS", 0, 4 if last else 0, granule, serial, sequence,
                         0, len(lacing))
    body = header + lacing + b"".join(packets)
    return body[:22] + struct.pack("<I", ogg_crc(body)) + body[26:]


def main():
    source, target, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(source, "rb") as f:
        data = f.read()
    kept = []
    for p in pages(data):
        if struct.unpack("<q", p[6:14])[0] != 0:
            break
        kept.append(p)
    serial, sequence = struct.unpack("<II", kept[-1][14:22])
    out = b"".join(kept)
    granule = 0
    for n in range(count):
        granule += 255 * 1024
        out += page(serial, sequence + 1 + n, granule, [PACKET] * 255, n == count - 1)
    with open(target, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
