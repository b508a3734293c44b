#!/usr/bin/env python3
"""A stand-in for the video service, for the tests: HTTP on 127.0.0.1 only.

Serves the files below --root as they are (track descriptors at /ID.xml,
track-info pages at /trackinfo/ID.html, anything a test puts there), and a few
behaviours a real server shows now and then:

  /echo-headers       200, the request's header lines as the body
  /redirect/PATH      302 to /PATH
  /hold/PATH          the file PATH, announced longer than it is, then silence
                      with the connection held open (a server that stalls mid-body)
  /cut/PATH           the file PATH, announced longer than it is, then the
                      connection closed (a transfer that breaks off)
  /huge/PATH          200 announcing a terabyte, then silence until the client
                      leaves; its leaving is logged as "LEFT /huge/PATH"
  /endless/PATH       200 without a length, a body that never ends
  /redirect-to/PORT/PATH  302 to http://127.0.0.1:PORT/PATH (another server)
  /busy/N/PATH        429 with "Retry-After: 2" the first N times, then the file
                      PATH; a try sooner than asked is logged as "EARLY /busy/..."
  /page200/PATH       200 with a small HTML page (a CDN's error page), of the
                      type PATH's extension gives
  /trickle/PATH       200 without a length, one byte every half second
  /guarded/PATH       PATH as above, but only to requests that look like a
                      browser's coming from the service's site: Referer
                      https://rutube.ru/, a User-Agent "Mozilla/5.0 ...", and
                      below /guarded/api/ "Accept: application/json"; any other
                      is refused with 403 and logged as "REFUSED /guarded/..."
  anything missing    404 with a small HTML body

and the JSON API of today's video links (files a test puts below api/):

  /api/play/options/ID/?...  api/options/ID.json; when api/options/ID.token
                      exists, only with the query parameter p equal to its text
                      (a private video), else 404 with an error object. When
                      api/options/ID.delay exists, the answer waits that many
                      seconds (a slow service); api/options/ID.status gives the
                      answer's HTTP status (244: a refusal the service explains).
  /api/video/ID/?...  api/video/ID.json, or 404 with an error object; a private
                      video's (api/options/ID.token) only with its key, as above
  /api/PATH?page=N... api/PATH/page-N.json (a page of a list of videos), or
                      api/PATH/index.json without a page; else 404 as above

A second port accepts connections and never reads or answers anything.

Prints "http=PORT stall=PORT" on one line once both listen; appends one line
"METHOD PATH USER-AGENT" per request to --log. Ends on SIGTERM or SIGINT.
"""

import argparse
import json
import os
import select
import signal
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, unquote, urlsplit

NOT_FOUND_BODY = b"<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>"
TYPES = {".xml": "text/xml; charset=utf-8", ".html": "text/html; charset=utf-8"}

stopping = threading.Event()


class Handler(BaseHTTPRequestHandler):
    server_version = "FakeService/1"
    root = ""
    log_path = ""
    log_lock = threading.Lock()
    busy = {}  # /busy/ path: (requests so far, when the last came)

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def record(self):
        line = "%s %s %s\n" % (self.command, self.path, self.headers.get("User-Agent", "-"))
        with Handler.log_lock, open(Handler.log_path, "a", encoding="utf-8") as log:
            log.write(line)

    def file_bytes(self, path):
        """The bytes of the file `path` below the root, or None."""
        full = os.path.realpath(os.path.join(Handler.root, path.lstrip("/")))
        if not full.startswith(os.path.realpath(Handler.root) + os.sep) or not os.path.isfile(full):
            return None
        with open(full, "rb") as f:
            return f.read()

    def send_body(self, status, body, content_type, announced=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body) if announced is None else announced))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def wait_for_client_to_leave(self):
        connection = self.connection
        while not stopping.wait(0.1):
            readable, _, _ = select.select([connection], [], [], 0)
            if readable:
                try:
                    if connection.recv(1, socket.MSG_PEEK) == b"":
                        return
                except OSError:
                    return

    def looks_like_a_browser(self, path):
        if self.headers.get("Referer") != "https://rutube.ru/":
            return False
        if not self.headers.get("User-Agent", "").startswith("Mozilla/5.0 "):
            return False
        return not path.startswith("/api/") or "application/json" in self.headers.get("Accept", "")

    def do_GET(self):  # noqa: N802 - the base class's name
        self.record()
        path = unquote(urlsplit(self.path).path)
        if path.startswith("/guarded/"):
            path = path[len("/guarded"):]
            if not self.looks_like_a_browser(path):
                with Handler.log_lock, open(Handler.log_path, "a", encoding="utf-8") as log:
                    log.write("REFUSED /guarded%s\n" % path)
                self.send_body(403, json.dumps({"detail": "Forbidden"}).encode(), "application/json")
                return
        content_type = TYPES.get(os.path.splitext(path)[1], "application/octet-stream")
        if path.startswith("/api/"):
            self.answer_api(path, parse_qs(urlsplit(self.path).query))
            return
        if path == "/echo-headers":
            self.send_body(200, str(self.headers).encode("utf-8"), "text/plain; charset=utf-8")
            return
        if path.startswith("/redirect-to/"):
            port, _, rest = path[len("/redirect-to/"):].partition("/")
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:%s/%s" % (port, rest))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path.startswith("/busy/"):
            times, _, rest = path[len("/busy/"):].partition("/")
            with Handler.log_lock:
                count, last = Handler.busy.get(path, (0, 0.0))
                now = time.monotonic()
                early = count > 0 and now - last < 1.9
                Handler.busy[path] = (count + 1, now)
            if early:
                with Handler.log_lock, open(Handler.log_path, "a", encoding="utf-8") as log:
                    log.write("EARLY %s\n" % path)
            if count < int(times):
                self.send_response(429)
                self.send_header("Retry-After", "2")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            path = "/" + rest
        if path.startswith("/page200/"):
            self.send_body(200, b"<html><head><title>Error</title></head><body>Access denied</body></html>",
                           content_type)
            return
        if path.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", path[len("/redirect"):])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        kind = path.split("/")[1] if path.count("/") >= 1 else ""
        if kind in ("endless", "trickle"):
            # An answer that never ends: as fast as it goes, or one byte every
            # half second (each byte resets a receive time-out).
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.end_headers()
            chunk = b"<x>" + b"y" * 65530 + b"</x>" if kind == "endless" else b"."
            if kind == "endless" and path.endswith(".ts"):
                chunk = (b"\x47" + b"\xff" * 187) * 348  # MPEG-TS packets, as a segment begins
            try:
                while not stopping.is_set():
                    self.wfile.write(chunk)
                    self.wfile.flush()
                    if kind == "trickle":
                        stopping.wait(0.5)
            except OSError:
                pass
            self.close_connection = True
            return
        if kind == "huge":
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(1 << 40))
            self.end_headers()
            self.wfile.flush()
            self.wait_for_client_to_leave()
            if not stopping.is_set():
                with Handler.log_lock, open(Handler.log_path, "a", encoding="utf-8") as log:
                    log.write("LEFT %s\n" % path)
            self.close_connection = True
            return
        for prefix in ("/hold/", "/cut/"):
            if path.startswith(prefix):
                body = self.file_bytes(path[len(prefix):])
                if body is None:
                    break
                self.send_body(200, body, content_type, announced=len(body) + 1000000)
                if prefix == "/hold/":
                    self.wait_for_client_to_leave()
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
                return
        body = self.file_bytes(path)
        if body is None:
            self.send_body(404, NOT_FOUND_BODY, "text/html")
        else:
            self.send_body(200, body, content_type)


    def answer_api(self, path, query):
        parts = [part for part in path.split("/") if part]
        body = None
        if len(parts) == 4 and parts[1:3] == ["play", "options"]:
            video = parts[3]
            delay = self.file_bytes("api/options/%s.delay" % video)
            if delay is not None:
                stopping.wait(float(delay.decode().strip() or "0"))
            token = self.file_bytes("api/options/%s.token" % video)
            if token is None or query.get("p", [""])[0] == token.decode().strip():
                body = self.file_bytes("api/options/%s.json" % video)
                status = self.file_bytes("api/options/%s.status" % video)
                if body is not None and status is not None:
                    self.send_body(int(status.decode().strip()), body, "application/json")
                    return
        elif len(parts) == 3 and parts[1] == "video":
            token = self.file_bytes("api/options/%s.token" % parts[2])
            if token is None or query.get("p", [""])[0] == token.decode().strip():
                body = self.file_bytes("api/video/%s.json" % parts[2])
        else:
            page = query.get("page", [""])[0]
            name = "page-%s.json" % page if page.isdigit() else "index.json"
            body = self.file_bytes("/".join(parts + [name]))
        if body is None:
            self.send_body(404, json.dumps({"detail": "Not found."}).encode(), "application/json")
        else:
            self.send_body(200, body, "application/json")


def hold_connections(listener, held):
    """Accepts and keeps every connection, never reading or writing."""
    while not stopping.is_set():
        readable, _, _ = select.select([listener], [], [], 0.1)
        if readable:
            connection, _ = listener.accept()
            held.append(connection)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    arguments = parser.parse_args()
    Handler.root = arguments.root
    Handler.log_path = arguments.log

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.block_on_close = False
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    held = []

    def stop(_signal, _frame):
        stopping.set()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    threads = [threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True),
               threading.Thread(target=hold_connections, args=(listener, held), daemon=True)]
    for thread in threads:
        thread.start()
    print("http=%d stall=%d" % (server.server_address[1], listener.getsockname()[1]), flush=True)

    while not stopping.wait(0.2):
        pass
    server.shutdown()
    server.server_close()
    listener.close()
    for connection in held:
        connection.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
