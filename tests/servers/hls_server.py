"""An HLS server on the loopback address for the tests: it serves the files of a folder (media
playlists and segments that ffmpeg's HLS muxer made, masters the test wrote) and turns any media
playlist into a live one that slides through it in real time.

  /files/NAME          the file as it is; a packed-audio segment (.aac) with --id3-titles gets
                       an ID3 tag in front: its transport-stream timestamp and a song title
                       ("Song K", K = the segment's number // --title-every)
  /live/NAME.m3u8      the media playlist NAME.m3u8 of the folder as a live window: at each
                       moment the last --window segments whose end has been "broadcast" (the
                       server began --preroll seconds into the material), with their
                       EXT-X-MEDIA-SEQUENCE; once the material is all out, EXT-X-ENDLIST
  /live/SEGMENT        a segment, as under /files/
  /backwards/NAME.m3u8 as /live/, but after --backwards-after seconds the media sequence starts
                       again from 0 (an encoder that restarted)
  /leaping/NAME.m3u8   a live playlist whose media sequence leaps by 10,000 at each request,
                       naming --leap-segments segments of NAME.m3u8's first segment each (a
                       broken or hostile packager); segment addresses carry their number
  /redirect/PATH       a redirect to /PATH
  /stall/NAME          answers with headers and a few bytes, then nothing more until the client
                       closes

Every request is logged as one JSON line: {"target", "time"}. It prints "port N" when ready.
"""
import argparse
import json
import os
import re
import select
import socketserver
import struct
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler


def syncsafe(n):
    return bytes([(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f])


def id3_tag(title, timestamp_90khz):
    """An ID3v2.4 tag with the HLS packed-audio timestamp (PRIV) and a title (TIT2)."""
    priv = b"com.apple.streaming.transportStreamTimestamp\0" + struct.pack(">Q", timestamp_90khz)
    text = b"\x03" + title.encode("utf-8")
    frames = (b"PRIV" + syncsafe(len(priv)) + b"\0\0" + priv
              + b"TIT2" + syncsafe(len(text)) + b"\0\0" + text)
    return b"ID3\x04\x00\x00" + syncsafe(len(frames)) + frames


class MediaPlaylist:
    """A media playlist's header lines and its segments (their tag lines, address, duration)."""

    def __init__(self, path):
        self.header = []
        self.segments = []
        pending = []
        with open(path) as f:
            for line in f.read().splitlines():
                line = line.strip()
                if not line or line in ("#EXTM3U", "#EXT-X-ENDLIST"):
                    continue
                if line.startswith(("#EXT-X-MEDIA-SEQUENCE", "#EXT-X-PLAYLIST-TYPE")):
                    continue
                if line.startswith(("#EXTINF", "#EXT-X-DISCONTINUITY", "#EXT-X-BYTERANGE")):
                    pending.append(line)
                elif line.startswith("#"):
                    (self.header if not self.segments else pending).append(line)
                else:
                    duration = float(re.match(r"#EXTINF:([0-9.]+)",
                                              [p for p in pending if p.startswith("#EXTINF")][0])
                                     .group(1))
                    self.segments.append((pending, line, duration))
                    pending = []
        self.ends = []
        total = 0.0
        for _, _, duration in self.segments:
            total += duration
            self.ends.append(total)

    def window(self, broadcast, size, first_number=0, numbers_from=0):
        """The live playlist at that many seconds of broadcast."""
        out = len([e for e in self.ends if e <= broadcast])
        start = max(numbers_from, out - size)
        lines = ["#EXTM3U"] + self.header + [
            "#EXT-X-MEDIA-SEQUENCE:%d" % (first_number + start - numbers_from)]
        for tags, address, _ in self.segments[start:out]:
            lines += tags + [address]
        if out == len(self.segments):
            lines.append("#EXT-X-ENDLIST")
        return "\n".join(lines) + "\n"


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        server = self.server
        server.record({"target": self.path, "time": time.monotonic() - server.started})
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.strip("/").split("/", 1)
        if len(parts) != 2 or ".." in parts[1]:
            return self.answer(404, b"no such path\n")
        kind, name = parts
        if kind == "redirect":
            self.send_response(302)
            self.send_header("Location", "/" + name)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        try:
            if kind in ("live", "backwards") and name.endswith(".m3u8"):
                return self.live(kind, name)
            if kind == "leaping" and name.endswith(".m3u8"):
                return self.leaping(name)
            if kind == "stall":
                self.send_response(200)
                self.send_header("Content-Type", "video/mp2t")
                self.send_header("Content-Length", "1000000")
                self.end_headers()
                self.wfile.write(b"\x47" * 188)
                self.wfile.flush()
                # Nothing more, until the client gives up and closes (bounded for a client
                # that never does).
                select.select([self.connection], [], [], 120)
                return
            if kind in ("files", "live", "backwards"):
                return self.file(name)
        except (BrokenPipeError, ConnectionResetError):
            return
        self.answer(404, b"no such path\n")

    def answer(self, code, body, content_type="text/plain"):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def live(self, kind, name):
        server = self.server
        playlist = server.playlist(name)
        if playlist is None:
            return self.answer(404, b"no such playlist\n")
        broadcast = server.preroll + time.monotonic() - server.started
        if kind == "backwards" and broadcast - server.preroll > server.backwards_after:
            # The encoder began again: its sequence restarts, its material from the start.
            broadcast -= server.backwards_after
            text = playlist.window(broadcast, server.window)
        else:
            text = playlist.window(broadcast, server.window, first_number=1000,
                                   numbers_from=0)
        self.answer(200, text.encode(), "application/vnd.apple.mpegurl")

    def leaping(self, name):
        server = self.server
        playlist = server.playlist(name)
        if playlist is None:
            return self.answer(404, b"no such playlist\n")
        with server.lock:
            first = server.leaps * 10000
            server.leaps += 1
        tags, address, duration = playlist.segments[0]
        lines = ["#EXTM3U"] + playlist.header + ["#EXT-X-MEDIA-SEQUENCE:%d" % first]
        for number in range(first, first + server.leap_segments):
            lines += ["#EXTINF:%.3f," % duration, "../files/%s?n=%d" % (address, number)]
        self.answer(200, ("\n".join(lines) + "\n").encode(), "application/vnd.apple.mpegurl")

    def file(self, name):
        path = os.path.join(self.server.dir, name)
        if not os.path.isfile(path):
            return self.answer(404, b"no such file\n")
        with open(path, "rb") as f:
            body = f.read()
        if name.endswith(".aac") and self.server.id3_titles:
            number = int(re.findall(r"\d+", os.path.basename(name))[-1])
            body = id3_tag("Song %d" % (number // self.server.title_every),
                           int(number * self.server.segment_seconds * 90000)) + body
        content_type = {".m3u8": "application/vnd.apple.mpegurl", ".ts": "video/mp2t",
                        ".aac": "audio/aac", ".m4s": "video/iso.segment",
                        ".mp4": "video/mp4"}.get(os.path.splitext(name)[1],
                                                 "application/octet-stream")
        asked = re.match(r"bytes=(\d+)-(\d*)$", self.headers.get("Range") or "")
        if asked:
            first = int(asked.group(1))
            last = int(asked.group(2)) if asked.group(2) else len(body) - 1
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, len(body)))
            body = body[first:last + 1]
        else:
            self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, args):
        super().__init__(("127.0.0.1", 0), Handler)
        self.port = self.server_address[1]
        self.dir = args.dir
        self.log = args.log
        self.window = args.window
        self.preroll = args.preroll
        self.id3_titles = args.id3_titles
        self.title_every = args.title_every
        self.segment_seconds = args.segment_seconds
        self.backwards_after = args.backwards_after
        self.leap_segments = args.leap_segments
        self.leaps = 0
        self.lock = threading.Lock()
        self.playlists = {}
        self.started = time.monotonic()

    def playlist(self, name):
        path = os.path.join(self.dir, name)
        if not os.path.isfile(path):
            return None
        with self.lock:
            if name not in self.playlists:
                self.playlists[name] = MediaPlaylist(path)
            return self.playlists[name]

    def record(self, entry):
        if self.log:
            with self.lock, open(self.log, "a") as f:
                f.write(json.dumps(entry) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dir", default=".")
    parser.add_argument("--log")
    parser.add_argument("--window", type=int, default=6)
    parser.add_argument("--preroll", type=float, default=8.0)
    parser.add_argument("--id3-titles", action="store_true")
    parser.add_argument("--title-every", type=int, default=3)
    parser.add_argument("--segment-seconds", type=float, default=2.0)
    parser.add_argument("--backwards-after", type=float, default=1e9)
    parser.add_argument("--leap-segments", type=int, default=2000)
    args = parser.parse_args()
    server = Server(args)
    print("port %d" % server.port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
