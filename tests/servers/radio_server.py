#!/usr/bin/env python3
"""A loopback radio server for the tests: playlists, ICY streams and faulty answers.

Started as `radio_server.py [--dir DIR] [--log FILE] [--cert PEM --key PEM]`, it listens on
127.0.0.1 (HTTPS with the certificate given), prints "port N" on its first line of output and
serves until it is killed. Every request's line and
headers are appended to the log file as one JSON object per line.

Paths (query parameters in brackets):
  /files/NAME[?type=T]            the file DIR/NAME as it is (playlists of any content), as
                                  text/plain or the Content-Type T ("none": no type at all)
  /pls[?to=PATH]                  a PLS playlist whose File1 is http://127.0.0.1:PORT/PATH
  /stream?mp3=FILE                an ICY stream of FILE's bytes (any audio file), with
        [type=T]                  the Content-Type T (default audio/mpeg; "none": no type)
        [metaint=N]               a metadata block after every N audio bytes (0: none)
        [titles=A|B|..]           titles, one after the other, ...
        [title_every=N]           ... changing every N audio bytes (default: never)
        [titles_cycle=1]          ... and starting over after the last
        [name=..][genre=..]       icy-name and icy-genre
        [charset=latin-1]         titles, name and genre sent in that encoding (default UTF-8)
        [chunk=N][seed=S]         the body sent in random pieces of 1 to N bytes
        [burst=N][rate=R]         N bytes at once, then R audio bytes a second (0: at once)
        [ogg_time=1]              (an Ogg Vorbis or Opus file, no metaint) after the burst,
                                  each page once its sound has been heard, as a live encoder
                                  makes a stream of varying bit rate
        [pause_at=N][pause=S]     after N body bytes, S seconds of silence (a stalled server),
                                  then what fell due meanwhile at once
        [repeat=K]                the file sent K times over (a longer stream)
        [close_after=N]           the connection closed after N body bytes
        [close_first_after=N]     the same for the first request for this address only
        [long_meta=1]             the first block is 255*16 bytes without a NUL
        [block=TEXT]              every metadata block is TEXT (up to 4080 bytes)
        [status=ICY|HTTP]         "ICY 200 OK" (default) or "HTTP/1.0 200 OK"
        [numbered=1]              " #N" after the name and every title, N counting the requests
                                  for this very address (1 for the first)
        [later=CODE|close]        every request after the first for this address answered
                                  with that HTTP status, or accepted and closed at once
        [later_mp3=FILE]          every request after the first for this address streams FILE
        [later_endless=1]         the later status's body never ends (see /status)
  /status?code=N[&endless=1]      an answer with that code and a short body; endless: a body
                                  without a length that goes on (for 30 s) as the filler of
                                  some servers does
  /icy_status?code=N[&reason=R]   a SHOUTcast refusal: "ICY N R" ("Resource Not Found") and
                                  no body
  /not_http                       an answer whose status line is neither HTTP nor ICY
  /redirect?to=PATH               302 to PATH;  /loop: a redirect to itself
  /redirect_scheme?to=URL         302 to any address (file://...)
  /silent                         takes the request and never answers
  /stall_body                     sends the headers of a stream, then nothing
  /trickle                        a 200 text answer whose body comes one byte a second
  /endless_headers                header lines that never end
  /cut_headers                    half a header block, then the connection closed
  /many_headers?lines=N           a 200 answer with N short header lines, then a body of text
  /long_header?bytes=N            a 200 answer with one header line of N bytes
  /junk?bytes=N                   a 200 answer whose body is N bytes that are not MP3
  CONNECT host:port               a tunnel to that address (the server is also an HTTPS proxy)
  /sbin/xmllister.phtml           the station directory service, also as an HTTP proxy for its
                                  real host; its answer is set by DIR/directory.json:
                                  {"code": N (200), "file": NAME ("directory.xml"),
                                   "stall": true (half the body, then silence),
                                   "delay": S (seconds before the answer)}
  /xml/stations/search            the Radio Browser directory, answered as the one above
"""
import argparse
import json
import os
import random
import select
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def handle(self):
        data = b""
        while b"\r\n\r\n" not in data and b"\n\n" not in data:
            more = self.request.recv(4096)
            if not more:
                return
            data += more
            if len(data) > 65536:
                return
        head = data.split(b"\r\n\r\n")[0].split(b"\n\n")[0].decode("latin-1")
        lines = head.replace("\r", "").split("\n")
        method, target, _ = (lines[0].split(" ") + ["", "", ""])[:3]
        headers = {}
        for line in lines[1:]:
            if ":" in line:
                name, value = line.split(":", 1)
                headers[name.strip()] = value.strip()
        self.server.record({"method": method, "target": target, "headers": headers})
        if method == "CONNECT":
            self.tunnel(target)
            return
        self.number = self.server.count(target)
        url = urllib.parse.urlsplit(target)
        query = {k: v[-1] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        route = getattr(self, "route_" + url.path.strip("/").split("/")[0], None)
        try:
            if route is None:
                self.answer(404, "Not Found", b"no such path\n")
            else:
                route(url.path, query)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def tunnel(self, target):
        host, port = target.rsplit(":", 1)
        upstream = socket.create_connection((host, int(port)))
        self.send(b"HTTP/1.1 200 Connection established\r\n\r\n")

        def pump(source, sink):
            try:
                while True:
                    data = source.recv(65536)
                    if not data:
                        break
                    sink.sendall(data)
            except OSError:
                pass
            try:
                sink.shutdown(socket.SHUT_WR)
            except OSError:
                pass

        back = threading.Thread(target=pump, args=(upstream, self.request), daemon=True)
        back.start()
        pump(self.request, upstream)
        back.join()
        upstream.close()

    def send(self, data):
        self.request.sendall(data)

    def client_left_within(self, seconds):
        """Whether the client closes its side within that many seconds. What it sends after
        its request is read and dropped."""
        end = time.monotonic() + seconds
        try:
            while True:
                ready, _, _ = select.select([self.request], [], [], max(end - time.monotonic(), 0))
                if not ready:
                    return False
                if not self.request.recv(4096):
                    return True
        except OSError:
            return True

    def answer(self, code, reason, body, extra="", content_type="text/plain"):
        typed = "" if content_type == "none" else "Content-Type: %s\r\n" % content_type
        self.send(("HTTP/1.0 %d %s\r\n%sContent-Length: %d\r\n%s\r\n"
                   % (code, reason, typed, len(body), extra)).encode() + body)

    def route_files(self, path, query):
        name = os.path.basename(path)
        try:
            with open(os.path.join(self.server.dir, name), "rb") as f:
                body = f.read()
        except OSError:
            self.answer(404, "Not Found", b"missing\n")
            return
        self.answer(200, "OK", body, content_type=query.get("type", "text/plain"))

    def route_sbin(self, path, query):
        try:
            with open(os.path.join(self.server.dir, "directory.json")) as f:
                setting = json.load(f)
        except OSError:
            setting = {}
        code = int(setting.get("code", 200))
        time.sleep(float(setting.get("delay", 0)))
        try:
            with open(os.path.join(self.server.dir, setting.get("file", "directory.xml")), "rb") as f:
                body = f.read()
        except OSError:
            body = b""
        if setting.get("stall"):
            self.send(b"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: %d\r\n\r\n"
                      % len(body) + body[:len(body) // 2])
            self.hold()
            return
        self.answer(code, "OK" if code == 200 else "Error", body)

    route_xml = route_sbin

    def route_pls(self, path, query):
        to = query.get("to", "stream")
        body = ("[playlist]\nNumberOfEntries=1\nFile1=http://127.0.0.1:%d/%s\nTitle1=Test\n"
                "Length1=-1\nVersion=2\n" % (self.server.port, to.lstrip("/"))).encode()
        self.answer(200, "OK", body, "")

    def endless_answer(self, code):
        # As fast as the client reads: a send waits while its buffers are full, and fails
        # once it has gone.
        self.send(b"HTTP/1.0 %d Not Found\r\nContent-Type: audio/mpeg\r\n\r\n" % code)
        end = time.monotonic() + 30
        try:
            while time.monotonic() < end:
                self.send(b"\xff\xfb\x90\x00" * 256)
        except OSError:
            pass  # the client has gone

    def route_status(self, path, query):
        if query.get("endless") == "1":
            self.endless_answer(int(query.get("code", "500")))
            return
        code = int(query.get("code", "500"))
        reasons = {404: "Not Found", 500: "Internal Server Error", 302: "Found", 403: "Forbidden"}
        self.answer(code, reasons.get(code, "Status"), b"status page\n")

    def route_icy_status(self, path, query):
        self.send(b"ICY %s %s\r\nicy-notice1: refused\r\n\r\n"
                  % (query.get("code", "404").encode(),
                     query.get("reason", "Resource Not Found").encode()))

    def route_not_http(self, path, query):
        self.send(b"RTSP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + b"\xff" * 4096)

    def route_redirect(self, path, query):
        self.answer(302, "Found", b"", "Location: /%s\r\n" % query.get("to", "").lstrip("/"))

    def route_redirect_scheme(self, path, query):
        self.answer(302, "Found", b"", "Location: %s\r\n" % query.get("to", ""))

    def route_loop(self, path, query):
        self.answer(302, "Found", b"", "Location: /loop\r\n")

    def hold(self):
        # Keeps the connection open until the client goes (or the server is killed).
        self.request.settimeout(None)
        try:
            while self.request.recv(4096):
                pass
        except OSError:
            pass

    def route_silent(self, path, query):
        self.hold()

    def route_stall_body(self, path, query):
        self.send(b"ICY 200 OK\r\nicy-metaint: 8192\r\nicy-name: Stalled\r\n\r\n")
        self.hold()

    def route_trickle(self, path, query):
        self.send(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n")
        while True:
            self.send(b"#")
            time.sleep(1)

    def route_endless_headers(self, path, query):
        self.send(b"HTTP/1.0 200 OK\r\n")
        n = 0
        while True:
            self.send(b"X-Filler-%d: %s\r\n" % (n, b"y" * 100))
            n += 1
            if n % 100 == 0:
                time.sleep(0.01)

    def route_many_headers(self, path, query):
        # Seven bytes a line, each name of its own (three base-36 digits): 9,000 lines fit
        # below the client's 64 KB bound on a head.
        lines = int(query.get("lines", "9000"))
        digits = "0123456789abcdefghijklmnopqrstuvwxyz"

        def name(n):
            return digits[n // 1296 % 36] + digits[n // 36 % 36] + digits[n % 36]

        head = "".join("%s:v\r\n" % name(n) for n in range(lines)).encode()
        self.send(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n" + head + b"\r\nbody\n")

    def route_long_header(self, path, query):
        size = int(query.get("bytes", "150000"))
        self.send(b"HTTP/1.0 200 OK\r\nX-Long: " + b"y" * size + b"\r\n\r\nbody\n")

    def route_cut_headers(self, path, query):
        self.send(b"ICY 200 OK\r\nicy-metaint: 8192\r\nicy-na")
        self.request.shutdown(socket.SHUT_RDWR)

    def route_cut_body(self, path, query):
        # Promises more body than it sends, then closes (over TLS without TLS's closing notice).
        self.send(b"HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + b"x" * 1000)
        self.request.shutdown(socket.SHUT_RDWR)

    def route_junk(self, path, query):
        count = int(query.get("bytes", "200000"))
        rng = random.Random(7)
        body = bytes(rng.randrange(256) & 0xF0 | 0x05 for _ in range(count))
        self.send(b"ICY 200 OK\r\nicy-metaint: 0\r\n\r\n")
        self.send(body)

    def route_stream(self, path, query):
        later = query.get("later")
        if self.number > 1 and later == "close":
            self.request.shutdown(socket.SHUT_RDWR)
            return
        if self.number > 1 and later:
            if query.get("later_endless") == "1":
                self.endless_answer(int(later))
                return
            self.answer(int(later), "Not Found" if later == "404" else "Status", b"gone\n")
            return
        mp3 = query["later_mp3"] if self.number > 1 and "later_mp3" in query else query["mp3"]
        with open(mp3, "rb") as f:
            audio = f.read() * int(query.get("repeat", "1"))
        metaint = int(query.get("metaint", "0"))
        titles = query["titles"].split("|") if "titles" in query else []
        suffix = " #%d" % self.number if query.get("numbered") == "1" else ""
        titles = [title + suffix for title in titles]
        title_every = int(query.get("title_every", "0"))
        if query.get("titles_cycle") == "1" and titles and title_every:
            titles = titles * (len(audio) // title_every // len(titles) + 2)
        chunk = int(query.get("chunk", "0"))
        rng = random.Random(int(query.get("seed", "1")))
        burst = int(query.get("burst", "0"))
        rate = int(query.get("rate", "0"))
        close_after = int(query.get("close_after", "-1"))
        if self.number == 1 and "close_first_after" in query:
            close_after = int(query["close_first_after"])
        long_meta = query.get("long_meta") == "1"
        status = "HTTP/1.0 200 OK" if query.get("status") == "HTTP" else "ICY 200 OK"
        content_type = query.get("type", "audio/mpeg")
        head = status + "\r\n"
        if content_type != "none":
            head += "Content-Type: %s\r\n" % content_type
        if "name" in query:
            head += "icy-name: %s%s\r\n" % (query["name"], suffix)
        if "genre" in query:
            head += "icy-genre: %s\r\n" % query["genre"]
        if "metaint" in query:
            head += "icy-metaint: %s\r\n" % query["metaint"]
        charset = query.get("charset", "utf-8")
        self.send((head + "\r\n").encode(charset))

        block = query.get("block", "").encode(charset)[:4080]
        body = self.frame(audio, metaint, titles, title_every, long_meta, charset, block)
        if close_after >= 0:
            body = body[:close_after]
        pause_at = int(query.get("pause_at", "-1"))
        pause = float(query.get("pause", "0"))
        if query.get("ogg_time") == "1":
            self.send_in_sound_time(body, burst)
            return
        self.send_paced(body, chunk, rng, burst, rate, metaint, (pause_at, pause))

    def send_in_sound_time(self, ogg, burst):
        """The pages of the burst (the recent past a server holds) at once, then each page
        once its last sound has been heard, as a live encoder makes them."""
        start = time.monotonic()
        at = 0
        rate = 0
        burst_end = None  # the sound time the burst reaches, in samples
        while at + 27 <= len(ogg) and ogg[at:at + 4] == b"OggS":
            count = ogg[at + 26]
            lacing = ogg[at + 27:at + 27 + count]
            payload = at + 27 + count
            end = payload + sum(lacing)
            if not rate and ogg[payload:payload + 7] == b"\x01vorbis":
                rate = int.from_bytes(ogg[payload + 12:payload + 16], "little")
            if not rate and ogg[payload:payload + 8] == b"OpusHead":
                rate = 48000  # Opus counts its granules at 48 kHz whatever it was made of
            granule = int.from_bytes(ogg[at + 6:at + 14], "little", signed=True)
            if end > burst and rate and granule > 0:
                if burst_end is None:
                    burst_end = granule
                if self.client_left_within(start + (granule - burst_end) / rate - time.monotonic()):
                    return
            self.send(ogg[at:end])
            at = end
        self.send(ogg[at:])
        self.request.shutdown(socket.SHUT_WR)

    @staticmethod
    def frame(audio, metaint, titles, title_every, long_meta, charset="utf-8", every_block=b""):
        if metaint <= 0:
            return audio
        out = bytearray()
        sent_title = None
        first = True
        for at in range(0, len(audio), metaint):
            out += audio[at:at + metaint]
            if at + metaint > len(audio):
                break  # the stream ends inside an interval
            block = b""
            if long_meta and first:
                block = b"x" * 4080
            elif every_block:
                block = every_block
            elif titles:
                index = min((at + metaint) // title_every, len(titles) - 1) if title_every else 0
                if titles[index] != sent_title:
                    sent_title = titles[index]
                    block = ("StreamTitle='%s';StreamUrl='';" % sent_title).encode(charset)
                    block = block[:4080]
            first = False
            length = (len(block) + 15) // 16
            out.append(length)
            out += block.ljust(length * 16, b"\0")
        return bytes(out)

    def send_paced(self, body, chunk, rng, burst, rate, metaint, pause=(-1, 0)):
        start = time.monotonic()
        at = 0
        pause_at, pause_seconds = pause
        while at < len(body):
            if 0 <= pause_at <= at:
                time.sleep(pause_seconds)
                pause_at = -1
            n = rng.randint(1, chunk) if chunk > 0 else (2048 if rate > 0 else 65536)
            if pause_at > at:
                n = min(n, pause_at - at)
            piece = body[at:at + n]
            if rate > 0 and at >= burst:
                due = start + (at - burst) / rate
                wait = due - time.monotonic()
                if wait > 0:
                    time.sleep(wait)
            self.send(piece)
            at += len(piece)
        self.request.shutdown(socket.SHUT_WR)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, directory, log):
        super().__init__(("127.0.0.1", 0), Handler)
        self.port = self.server_address[1]
        self.dir = directory
        self.log = log
        self.lock = threading.Lock()
        self.requests = {}

    def count(self, target):
        """How many requests this address has had, this one included."""
        with self.lock:
            self.requests[target] = self.requests.get(target, 0) + 1
            return self.requests[target]

    def record(self, entry):
        if not self.log:
            return
        with self.lock, open(self.log, "a") as f:
            f.write(json.dumps(entry) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dir", default=".")
    parser.add_argument("--log")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    server = Server(args.dir, args.log)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port %d" % server.port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
