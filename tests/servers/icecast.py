"""Icecast, the streaming server many stations run, on loopback for the tests, with a source
client that sends an MP3 to a mount as a broadcaster's encoder does."""
import base64
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.parse
import urllib.request
from xml.etree import ElementTree

import processes

ICECAST = shutil.which("icecast2") or shutil.which("icecast")
SOURCE_PASSWORD = "source-secret"
ADMIN_PASSWORD = "admin-secret"

CONFIG = """<icecast>
  <limits><clients>20</clients><sources>4</sources><source-timeout>10</source-timeout>
    <burst-size>0</burst-size></limits>
  <authentication><source-password>%(source)s</source-password>
    <admin-user>admin</admin-user><admin-password>%(admin)s</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>%(port)d</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>0</fileserve>
  <paths><basedir>%(work)s</basedir><logdir>%(work)s/log</logdir>
    <webroot>%(work)s</webroot><adminroot>%(work)s</adminroot></paths>
  <logging><errorlog>error.log</errorlog><accesslog>access.log</accesslog>
    <loglevel>3</loglevel></logging>
  <security><chroot>0</chroot>%(owner)s</security>
</icecast>
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Icecast:
    """icecast2 on a free loopback port, in a scratch folder of its own."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="quenlora-icecast-")
        os.chmod(self.work, 0o755)
        os.makedirs(os.path.join(self.work, "log"))
        os.chmod(os.path.join(self.work, "log"), 0o777)
        # Icecast refuses to run as root unless told whom to become.
        owner = ("<changeowner><user>nobody</user><group>nogroup</group></changeowner>"
                 if os.geteuid() == 0 else "")
        self.port = free_port()
        config = os.path.join(self.work, "icecast.xml")
        with open(config, "w") as f:
            f.write(CONFIG % {"port": self.port, "work": self.work, "owner": owner,
                              "source": SOURCE_PASSWORD, "admin": ADMIN_PASSWORD})
        self.process = subprocess.Popen([ICECAST, "-c", config], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        end = time.time() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                # What answered may be another server on a port given out twice: this one
                # then ends, as it cannot listen.
                time.sleep(0.2)
                if self.process.poll() is not None:
                    raise OSError("icecast ended")
                break
            except OSError:
                if time.time() > end or self.process.poll() is not None:
                    self.close()
                    raise RuntimeError("icecast did not start")
                time.sleep(0.05)

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def admin(self, path, **query):
        """An admin request (listclients, metadata); gives the answer's text."""
        request = urllib.request.Request(self.url("/admin/%s?%s" % (
            path, urllib.parse.urlencode(query))))
        request.add_header("Authorization", "Basic " + base64.b64encode(
            ("admin:" + ADMIN_PASSWORD).encode()).decode())
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(request, timeout=5) as answer:
            return answer.read().decode("utf-8", "replace")

    def listeners(self, mount):
        stats = ElementTree.fromstring(self.admin("listclients", mount=mount))
        return int(stats.findtext("source/Listeners") or 0)

    def close(self):
        processes.stop(self.process)
        shutil.rmtree(self.work, ignore_errors=True)


class Source:
    """A source client on a mount: PUT with the station's name and genre, then the audio bytes
    (MP3 unless another content type is given)."""

    def __init__(self, icecast, mount, name, genre, content_type="audio/mpeg"):
        self.socket = socket.create_connection(("127.0.0.1", icecast.port), timeout=10)
        auth = base64.b64encode(("source:" + SOURCE_PASSWORD).encode()).decode()
        self.socket.sendall((
            "PUT %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nAuthorization: Basic %s\r\n"
            "Content-Type: %s\r\nIce-Name: %s\r\nIce-Genre: %s\r\nIce-Public: 0\r\n"
            "Expect: 100-continue\r\n\r\n" % (mount, icecast.port, auth, content_type, name,
                                                genre)
        ).encode("utf-8"))
        answer = self.socket.recv(4096).decode("latin-1")
        if not answer.startswith(("HTTP/1.1 100", "HTTP/1.0 200", "HTTP/1.1 200")):
            raise RuntimeError("icecast refused the source: %r" % answer)

    def send(self, data, rate):
        """Sends data at rate bytes a second."""
        start = time.monotonic()
        for at in range(0, len(data), 4096):
            self.socket.sendall(data[at:at + 4096])
            wait = start + (at + 4096) / rate - time.monotonic()
            if wait > 0:
                time.sleep(wait)

    def close(self):
        self.socket.close()
