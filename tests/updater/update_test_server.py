#!/usr/bin/python3
"""HTTP server for the updater tests, on 127.0.0.1 and a port the system picks.

Prints "port N" on its first line; ends when its standard input closes or after
--lifetime seconds. Serves the files under --root.

Routes:
  /files/PATH           the file, honouring "Range: bytes=N-" with 206
  /norange/PATH         the file whole (200), whatever Range asks
  /refuse/PATH          416 to any Range request, else the file whole
  /cut/PATH             announces the whole length, sends half, closes
  /gated/PATH           the file, but once the gate's budget is spent the request waits
                        until the gate opens again
  /hold/MS/PATH         the file after MS milliseconds
  /halfstall/PATH       announces the whole length, sends half, then goes quiet
  /status/CODE          that status with a short text body
  /gate?budget=N        N more gated files are served at once; -1 opens the gate
  /stats                "requests R\nranges G\nmax M\n" (M: most requests open at once)
  /reset                clears the statistics
"""

import argparse
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "network"))
import server_lifetime  # noqa: E402

LOCK = threading.Condition()
STATS = {"requests": 0, "ranges": 0, "open": 0, "max": 0}
GATE = {"budget": -1}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_text(self, code, text):
        body = text.encode()
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def read_file(self, rel):
        path = os.path.normpath(os.path.join(self.server.root, rel))
        if not path.startswith(self.server.root) or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def send_file(self, data, honour_range=True):
        rng = self.headers.get("Range")
        if rng and honour_range and rng.startswith("bytes=") and rng.endswith("-"):
            start = int(rng[6:-1])
            with LOCK:
                STATS["ranges"] += 1
            if start >= len(data):
                self.send_text(416, "range")
                return
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))
            self.send_header("Content-Length", str(len(data) - start))
            self.end_headers()
            self.wfile.write(data[start:])
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        with LOCK:
            STATS["requests"] += 1
            STATS["open"] += 1
            STATS["max"] = max(STATS["max"], STATS["open"])
        try:
            self.route()
        except (BrokenPipeError, ConnectionResetError):
            pass
        finally:
            with LOCK:
                STATS["open"] -= 1

    def route(self):
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.split("/", 2)
        kind = parts[1] if len(parts) > 1 else ""
        rest = parts[2] if len(parts) > 2 else ""
        query = urllib.parse.parse_qs(url.query)
        if kind == "stats":
            with LOCK:
                self.send_text(200, "requests %d\nranges %d\nmax %d\n" %
                               (STATS["requests"] - 1, STATS["ranges"], STATS["max"]))
            return
        if kind == "reset":
            with LOCK:
                STATS.update({"requests": 0, "ranges": 0, "max": 0})
            self.send_text(200, "ok")
            return
        if kind == "gate":
            with LOCK:
                GATE["budget"] = int(query.get("budget", ["-1"])[0])
                LOCK.notify_all()
            self.send_text(200, "ok")
            return
        if kind == "status":
            self.send_text(int(rest), "status page " + rest)
            return
        if kind == "hold":
            ms, rest = rest.split("/", 1)
            time.sleep(int(ms) / 1000.0)
            kind = "files"
        if kind == "gated":
            with LOCK:
                while GATE["budget"] == 0:
                    LOCK.wait(1)
                if GATE["budget"] > 0:
                    GATE["budget"] -= 1
            kind = "files"
        data = self.read_file(rest)
        if data is None:
            self.send_text(404, "not found " + rest)
            return
        if kind == "files":
            self.send_file(data)
        elif kind == "norange":
            self.send_file(data, honour_range=False)
        elif kind == "refuse":
            if self.headers.get("Range"):
                with LOCK:
                    STATS["ranges"] += 1
                self.send_text(416, "no ranges here")
            else:
                self.send_file(data)
        elif kind == "halfstall":
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            time.sleep(30)
        elif kind == "cut":
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
        else:
            self.send_text(404, "no route")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    server_lifetime.add_lifetime(parser)
    args = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = os.path.abspath(args.root)
    print("port %d" % server.server_address[1], flush=True)
    server_lifetime.end_with_stdin()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    server_lifetime.live(args.lifetime)


if __name__ == "__main__":
    main()
