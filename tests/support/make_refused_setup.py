#!/usr/bin/env python3
"""Makes an Ogg Vorbis stream whose headers libvorbis accepts but whose set-up it refuses
(vorbis_synthesis_init fails): the first codebook of the setup header is given a length of one
bit for every entry, a code tree that cannot be built. The stream's length does not change.

    make_refused_setup.py IN.ogg OUT.ogg

IN must be an encoder's usual output, whose first codebook is neither ordered nor sparse."""
import struct
import sys

from make_tiny_packets import ogg_crc, pages

SETUP_START = b"\x05vorbis"
CODEBOOK_SYNC = b"BCV"
# Bytes of the setup packet before the first codebook's flags: the packet type and "vorbis"
# (7), the codebook count (1), the sync (3), the dimensions (2) and the entry count (3).
FLAGS_AT = 16


def main():
    with open(sys.argv[1], "rb") as f:
        data = bytearray(f.read())
    # The bytes of the third packet (the setup header), each with its place in the file.
    found, current, offset = [], [], 0
    for page in pages(bytes(data)):
        count = page[26]
        body = 27 + count
        for length in page[27:27 + count]:
            current += range(offset + body, offset + body + length)
            body += length
            if length < 255:
                found.append(current)
                current = []
        offset += len(page)
        if len(found) >= 3:
            break
    places = found[2]
    setup = bytes(data[p] for p in places[:FLAGS_AT + 1])
    if not setup.startswith(SETUP_START) or setup[8:11] != CODEBOOK_SYNC:
        raise SystemExit("no setup header where expected")
    entries = setup[13] | setup[14] << 8 | setup[15] << 16
    if setup[FLAGS_AT] & 3 or entries < 3:
        raise SystemExit("the first codebook is ordered, sparse or too small")
    # Each entry's length is 5 bits (the length less one) from bit 2 of the flags byte on.
    for bit in range(FLAGS_AT * 8 + 2, FLAGS_AT * 8 + 2 + entries * 5):
        byte, shift = divmod(bit, 8)
        data[places[byte]] &= ~(1 << shift) & 0xFF
    offset = 0
    for page in pages(bytes(data)):
        blank = bytearray(page)
        blank[22:26] = bytes(4)
        data[offset + 22:offset + 26] = struct.pack("<I", ogg_crc(bytes(blank)))
        offset += len(page)
    with open(sys.argv[2], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
