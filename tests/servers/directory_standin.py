"""A loopback stand-in for the Radio Browser directory: the XML calls the radio makes, over a
generated set of stations (50,000 by default), with the faults of a directory from strangers
on request.

    python3 directory_standin.py [--stations N] [--play-url URL] [--log FILE] [--mode MODE]

Calls (as the directory answers them, stations and categories as attributes):
    /xml/stations/search?name=&country=&countryExact=&language=&languageExact=&tag=&tagExact=
                         &order=name|votes|clickcount&reverse=&offset=&limit=&hidebroken=
    /xml/countries, /xml/languages, /xml/tags   ?order=stationcount&reverse=true&hidebroken=
                                                &limit=
    /xml/url/UUID                               counts a click, answers the station's address
Every station's url is --play-url with "&station=N" (or "?station=N") added, so that a test
can play any of them from its own stream server; without it, a dead loopback address.

Modes: "normal"; "html" (every call answered with a web page); "stall" (requests read, never
answered); "huge" (a search answers 100,000 rows whatever its limit); "lie" (every answer says
it is ten times longer than it is, then the connection closes); "nested" (a search answers
4 MB: one row holding a million nested empty elements). Every request is logged
as a JSON line with its path and User-Agent.
"""
import argparse
import json
import random
import socketserver
import threading
import urllib.parse
from xml.sax.saxutils import quoteattr

COUNTRIES = [("Germany", "DE", "german"), ("France", "FR", "french"),
             ("The United Kingdom Of Great Britain And Northern Ireland", "GB", "english"),
             ("The United States Of America", "US", "english"), ("Spain", "ES", "spanish"),
             ("Italy", "IT", "italian"), ("Brazil", "BR", "portuguese"),
             ("Netherlands", "NL", "dutch"), ("Poland", "PL", "polish"),
             ("Japan", "JP", "japanese"), ("Greece", "GR", "greek"),
             ("Austria", "AT", "german"), ("Canada", "CA", "english"),
             ("Mexico", "MX", "spanish"), ("Switzerland", "CH", "german"),
             ("Egypt", "EG", "arabic")]
GENRES = ["pop", "rock", "jazz", "classical", "news", "talk", "dance", "electronic", "chillout",
          "ambient", "country", "hip hop", "oldies", "80s", "folk", "blues", "metal", "soul"]
WORDS = ["Radio", "FM", "Sound", "Wave", "City", "Classic", "Hits", "Jazz", "Lounge", "Nova",
         "Star", "Sun", "Blue", "Deep", "Free", "Smooth", "Live", "Music", "One", "Planet"]
CODECS = ["MP3"] * 12 + ["AAC"] * 5 + ["AAC+"] * 2 + ["OGG", "UNKNOWN", "FLAC"]


def make_stations(count, play_url):
    rng = random.Random(7)
    stations = []
    for n in range(count):
        country, code, language = COUNTRIES[n % len(COUNTRIES)]
        tags = rng.sample(GENRES, rng.randint(1, 3))
        name = "%s %s %d" % (rng.choice(WORDS), rng.choice(WORDS), n)
        if play_url:
            url = play_url + ("&" if "?" in play_url else "?") + "station=%d" % n
        else:
            url = "http://127.0.0.1:9/dead/%d" % n
        stations.append({
            "stationuuid": "00000000-0000-4000-8000-%012d" % n, "name": name, "url": url,
            "url_resolved": url, "homepage": "", "favicon": "", "tags": ",".join(tags),
            "country": country, "countrycode": code, "language": language,
            "votes": rng.randint(0, 5000), "clickcount": rng.randint(0, 2000),
            "codec": rng.choice(CODECS), "bitrate": rng.choice([32, 64, 96, 128, 192, 320]),
            "hls": 1 if n % 37 == 5 else 0, "lastcheckok": 0 if n % 23 == 4 else 1,
        })
    # Names as strangers write them: control characters, right-to-left text, a 10 KB name.
    specials = ["Evil\u009b2J\x1b[2J\x07 Radio", "\u202eoidar \u05e8\u05d3\u05d9\u05d5 RTL",
                "Long " + "x" * 10240, "BBC Radio 3", "Jazz de Lyon", "FIP Jazz Paris"]
    for i, name in enumerate(specials):
        stations[i]["name"] = name
        stations[i]["codec"] = "MP3"
        stations[i]["hls"] = 0
        stations[i]["lastcheckok"] = 1
    lyon = stations[4]
    lyon.update(country="France", countrycode="FR", language="french", tags="jazz,french")
    return stations


def attributes(record):
    return " ".join("%s=%s" % (key, quoteattr(clean(str(value)))) for key, value in record.items())


def clean(text):
    """XML 1.0 cannot carry most control characters: they are dropped, as the directory's own
    XML writer drops them."""
    return "".join(c for c in text if c >= " " or c in "\t\n\r")


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        data = b""
        while b"\r\n\r\n" not in data:
            more = self.request.recv(4096)
            if not more:
                return
            data += more
        lines = data.split(b"\r\n\r\n")[0].decode("latin-1").split("\r\n")
        target = lines[0].split(" ")[1] if len(lines[0].split(" ")) > 1 else "/"
        headers = dict(line.split(": ", 1) for line in lines[1:] if ": " in line)
        self.server.record({"target": target, "user_agent": headers.get("User-Agent", "")})
        mode = self.server.mode
        if mode == "stall":
            self.server.stalled.wait()
            return
        if mode == "html":
            self.answer(200, b"<html><body>Maintenance</body></html>", "text/html")
            return
        if mode == "nested":
            self.answer(200, b"<result><station name=\"Deep\">" + b"<a>" * 1000000 +
                        b"</a>" * 40000, "application/xml")
            return
        url = urllib.parse.urlsplit(target)
        query = {k: v[-1] for k, v in urllib.parse.parse_qs(url.query).items()}
        parts = url.path.strip("/").split("/")
        if len(parts) >= 2 and parts[0] == "xml":
            if parts[1:3] == ["stations", "search"]:
                rows = self.search(query)
                return None if rows is None else self.answer_xml(rows)
            if parts[1] in ("countries", "languages", "tags") and len(parts) == 2:
                return self.answer_xml(self.categories(parts[1], query))
            if parts[1] == "url" and len(parts) == 3:
                return self.answer_xml(self.click(parts[2]))
        self.answer(404, b"no such call\n", "text/plain")

    def answer(self, code, body, content_type):
        length = len(body) * (10 if self.server.mode == "lie" else 1)
        head = "HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %d\r\nConnection: close" \
               "\r\n\r\n" % (code, "OK" if code == 200 else "Not Found", content_type, length)
        try:
            self.request.sendall(head.encode() + body)
        except OSError:
            pass

    def answer_xml(self, rows):
        body = '<?xml version="1.0" encoding="UTF-8"?>\n<result>\n%s</result>\n' % "".join(rows)
        self.answer(200, body.encode("utf-8"), "application/xml")

    def search(self, query):
        stations = self.server.stations
        if query.get("hidebroken") == "true":
            stations = [s for s in stations if s["lastcheckok"]]
        for field, key in (("name", "name"), ("country", "country"), ("language", "language"),
                           ("tag", "tags")):
            wanted = query.get(field, "").lower()
            if not wanted:
                continue
            if query.get(field + "Exact") == "true":
                if field == "tag":
                    stations = [s for s in stations if wanted in s["tags"].split(",")]
                else:
                    stations = [s for s in stations if s[key].lower() == wanted]
            else:
                stations = [s for s in stations if wanted in s[key].lower()]
        order = query.get("order", "name")
        if order in ("votes", "clickcount", "name", "bitrate"):
            stations = sorted(stations, key=lambda s: s[order],
                              reverse=query.get("reverse") == "true")
        offset = int(query.get("offset", "0"))
        limit = int(query.get("limit", "100000"))
        if self.server.mode == "huge":
            self.stream_rows(stations)
            return None
        return ["<station %s/>\n" % attributes(s) for s in stations[offset:offset + limit]]

    def stream_rows(self, stations):
        """100,000 rows whatever was asked, sent as they are made, with no length."""
        head = "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nConnection: close\r\n\r\n"
        try:
            self.request.sendall(head.encode() + b'<?xml version="1.0" encoding="UTF-8"?>\n'
                                 b"<result>\n")
            for start in range(0, 100000, 1000):
                rows = [stations[(start + i) % len(stations)] for i in range(1000)]
                self.request.sendall("".join("<station %s/>\n" % attributes(s)
                                             for s in rows).encode("utf-8"))
            self.request.sendall(b"</result>\n")
        except OSError:
            pass

    def categories(self, kind, query):
        counts = {}
        for s in self.server.stations:
            if query.get("hidebroken") == "true" and not s["lastcheckok"]:
                continue
            if kind == "countries":
                keys = [(s["country"], s["countrycode"])]
            elif kind == "languages":
                keys = [(s["language"], "")]
            else:
                keys = [(tag, "") for tag in s["tags"].split(",")]
            for key in keys:
                counts[key] = counts.get(key, 0) + 1
        rows = sorted(counts.items(), key=lambda item: item[1], reverse=True)
        if query.get("order") == "name":
            rows = sorted(counts.items())
        rows = rows[:int(query.get("limit", "100000"))]
        element = {"countries": "country", "languages": "language", "tags": "tag"}[kind]
        out = []
        for (name, code), count in rows:
            record = {"name": name, "stationcount": count}
            if kind == "countries":
                record["iso_3166_1"] = code
            out.append("<%s %s/>\n" % (element, attributes(record)))
        return out

    def click(self, uuid):
        for s in self.server.stations:
            if s["stationuuid"] == uuid:
                s["clickcount"] += 1
                return ['<status ok="true" message="retrieved station url" %s/>\n'
                        % attributes({"stationuuid": uuid, "name": s["name"], "url": s["url"]})]
        return ['<status ok="false" message="did not find station with matching uuid"/>\n']


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, stations, mode, log):
        super().__init__(("127.0.0.1", 0), Handler)
        self.stations = stations
        self.mode = mode
        self.log = log
        self.lock = threading.Lock()
        self.stalled = threading.Event()

    def record(self, entry):
        if not self.log:
            return
        with self.lock, open(self.log, "a") as f:
            f.write(json.dumps(entry) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--stations", type=int, default=50000)
    parser.add_argument("--play-url", default="")
    parser.add_argument("--log")
    parser.add_argument("--mode", default="normal", choices=["normal", "html", "stall", "huge", "lie", "nested"])
    args = parser.parse_args()
    server = Server(make_stations(args.stations, args.play_url), args.mode, args.log)
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
