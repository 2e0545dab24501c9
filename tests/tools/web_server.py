#!/usr/bin/python3
"""A small web server for the web window's tests: pages with MIDI and ZIP links and the answers a
download meets (redirects, errors, huge, endless and slow bodies). Binds 127.0.0.1 on a free port and
prints the port on its first line; every request path is logged to the file given with --log.
Routes /gen/<bytes>/<name>.mid serve generated tunes of about that size, /files/<name> the files of
the folder given with --root, /blob/<bytes> a body of that size (benchmarks), /held.mid an answer that
waits for /release, /nested-*.html pages nested deeper than any page should be, /hostile-*.html
pages built to make a parser or a text viewer work for minutes, and /pages/<name> the files of the
--root folder as web pages.
Stopped by SIGTERM, and ends with the process that started it."""
import argparse
import io
import os
import struct
import sys
import threading
import time
import zipfile
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def midi(note, size=0):
    """A format-0 tune that plays one note; padded with text events to about size bytes."""
    events = bytes([0x00, 0x90, note, 0x40, 0x60, 0x80, note, 0x40])
    pad = max(0, size - 30)
    while pad > 0:
        n = min(pad, 100)
        events += bytes([0x00, 0xFF, 0x01, n]) + b"x" * n
        pad -= n + 4
    events += bytes([0x00, 0xFF, 0x2F, 0x00])
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(events)) + events)


def pack():
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr("one.mid", midi(62))
        z.writestr("two.mid", midi(64))
    return buf.getvalue()


P1 = b"""<html><head><title>p1</title><base href="/sub/"></head><body>
<a href="/ok.mid">ok</a> <a href="/OK.MID">ok again</a> <a href="e.mid">relative to base</a>
<a href="/r1.mid">r1</a> <a href="/r2.mid">r2</a> <a href="/missing.mid">missing</a>
<a href="/file.mid">file</a> <a href="/q.mid?x=1">query</a> <a href="/dir.mid/">slash</a>
<map name="m"><area href="/pack.zip" shape="rect" coords="0,0,1,1"></map>
<a href="mailto:someone@example.com">mail</a> <a href="file:///x.sh#mailto:">not mail</a>
<a href="/p2.html">next page</a>
</body></html>"""

P2 = b"""<html><body><a href="/slow.mid">slow</a> <a href="/ok.mid">ok</a></body></html>"""

FIXED = {
    "/p1.html": ("text/html", P1),
    "/p2.html": ("text/html; charset=utf-8", P2),
    "/ok.mid": ("audio/midi", midi(60)),
    "/sub/e.mid": ("audio/midi", midi(67)),
    "/zip.d/x.mid": ("audio/midi", midi(69)),
    "/pack.zip": ("application/zip", pack()),
    "/html.mid": ("text/html", b"<html><body>Not found, but said with 200</body></html>"),
}

# /held.mid answers only once /release was asked for (or after a minute): a transfer that stays open.
RELEASE = threading.Event()


def nested(open_tag, close_tag, depth):
    return b"<html><body><a href='/ok.mid'>ok</a>" + open_tag * depth + b"x" + close_tag * depth + b"</body></html>"


def hostile(body, name):
    """A page built to make a parser or a text viewer work for minutes, with one link of its own."""
    return body + b"<a href='/" + name + b".mid'>" + name + b"</a>"


def distinct_bolds(count):
    return b"".join(b"<p><b id=%d>" % i for i in range(count))


GENERATED = {
    "/nested-divs.html": lambda: nested(b"<div>", b"</div>", 100000),
    "/nested-tables.html": lambda: nested(b"<table><tr><td>", b"</td></tr></table>", 20000),
    # End tags with nothing to close, HTML tags that leave SVG, formatting that comes back at every
    # paragraph, tables in tables, and one endless word.
    "/hostile-end-tags.html": lambda: hostile(b"<html><body>" + b"<div></b>" * 40000, b"end-tags"),
    "/hostile-svg.html": lambda: hostile(b"<svg>" + b"<span/>" * 3000, b"svg"),
    "/hostile-svg-deep.html": lambda: hostile(b"<svg>" + b"<span/>" * 40000, b"svg-deep"),
    "/hostile-formatting.html": lambda: hostile(distinct_bolds(3000), b"formatting"),
    "/hostile-tables.html": lambda: hostile(b"<table><tr><td>" * 30, b"tables"),
    "/hostile-word.html": lambda: hostile(b"<p>" + b"x" * 300000, b"word"),
    # Cells that span, size or style what the viewer lays out, a grid made by one long row, and a
    # list as long as a page may show.
    "/hostile-colspan.html": lambda: hostile(b"<table>" + b"<tr><td colspan=65535>x</td></tr>" * 1000 + b"</table>",
                                             b"colspan"),
    "/hostile-sizes.html": lambda: hostile(
        b"<table border=65535 cellpadding=65535 cellspacing=65535 width=2147483647>"
        + b"<tr><td rowspan=65535 width=2147483647 height=2147483647 style='width:99999px;padding:99999px'>x"
        * 500 + b"</table><ol start=2147483647><li>a</ol><hr size=65535 width=99999><font size=65535>f</font>",
        b"sizes"),
    "/hostile-grid.html": lambda: hostile(b"<table><tr>" + b"<td>a" * 600 + b"<tr><td>b" * 600 + b"</table>", b"grid"),
    "/hostile-list.html": lambda: hostile(b"<ul>" + b"<li>item" * 4000 + b"</ul>", b"list"),
}

REDIRECTS = {"/r1.mid": "/ok.mid", "/r2.mid": "/r1.mid", "/rel.mid": "ok.mid",
             "/file.mid": "file:///etc/hostname"}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body leave in one write, without waiting for the client's delayed acknowledgement.
    wbufsize = 1 << 16
    disable_nagle_algorithm = True
    log_file = None
    root = None

    def log_message(self, *args):
        pass

    def send(self, status, ctype, body, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path
        if Handler.log_file:
            with open(Handler.log_file, "a") as f:
                f.write(path + "\n")
        try:
            self.route(path)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def route(self, path):
        if path in FIXED:
            ctype, body = FIXED[path]
            self.send(200, ctype, body)
        elif path in GENERATED:
            self.send(200, "text/html", GENERATED[path]())
        elif path == "/release":
            RELEASE.set()
            self.send(200, "text/plain", b"released")
        elif path == "/held.mid":
            RELEASE.wait(60)
            self.send(200, "audio/midi", midi(61))
        elif path in REDIRECTS:
            self.send(302, "text/html", b"moved", [("Location", REDIRECTS[path])])
        elif path == "/big.mid":
            self.send_response(200)
            self.send_header("Content-Type", "audio/midi")
            self.send_header("Content-Length", str(300 * 1024 * 1024))
            self.end_headers()
            self.wfile.write(midi(60))
            self.close_connection = True
        elif path == "/endless.mid":
            self.send_response(200)
            self.send_header("Content-Type", "audio/midi")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            chunk = midi(60) + b"\0" * 65536
            while True:
                self.wfile.write(chunk)
        elif path == "/slow.mid":
            # Hours at this pace: only a cancel ends the transfer, however slow the machine is.
            body = midi(60, 100000)
            self.send_response(200)
            self.send_header("Content-Type", "audio/midi")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for b in body:
                self.wfile.write(bytes([b]))
                self.wfile.flush()
                time.sleep(0.1)
        elif path.startswith("/gen/"):
            parts = path.split("/")
            self.send(200, "audio/midi", midi(60 + len(parts[3]) % 20, int(parts[2])))
        elif (path.startswith("/files/") or path.startswith("/pages/")) and Handler.root:
            name = os.path.basename(path[len("/files/"):])
            try:
                with open(os.path.join(Handler.root, name), "rb") as f:
                    body = f.read()
            except OSError:
                self.send(404, "text/html", b"missing")
                return
            self.send(200, "text/html" if path.startswith("/pages/") else "application/octet-stream", body)
        elif path.startswith("/blob/"):
            size = int(path.split("/")[2])
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            block = midi(60) + b"\0" * (1 << 20)
            sent = 0
            while sent < size:
                n = min(len(block), size - sent)
                self.wfile.write(block[:n])
                sent += n
        else:
            self.send(404, "text/html", b"<html><body>missing</body></html>")


def end_with_parent():
    """A test that ends without stopping the server (a crash, an abort on a hang) would leave it
    holding the test command's output: the server ends when its parent does."""
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.2)
    os._exit(0)


def main():
    threading.Thread(target=end_with_parent, daemon=True).start()
    ap = argparse.ArgumentParser()
    ap.add_argument("--log")
    ap.add_argument("--root")
    args = ap.parse_args()
    Handler.log_file = args.log
    Handler.root = args.root
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
