#!/usr/bin/python3
"""HTTP server for the network tests, on 127.0.0.1 and a port the system picks.

Prints "port N" on its first line. Ends when its standard input closes (the test that
started it ends or stops it) or after --lifetime seconds, whichever comes first.

Routes (any method):
  /echo                  the request as text: "method M", "path P", one "header <raw line>"
                         per header line as received, "length N", an empty line, the body
  /status/CODE[?reason=R] that status with the reason phrase R (default: the usual one)
  /raw/NAME              a canned raw response (see RAW), then the connection closes
  /delay/MS              waits MS milliseconds, then 200 "delayed"
  /trickle/COUNT/MS      200 with COUNT body bytes, one every MS milliseconds
  /stall                 200 announcing 10 bytes, sends 1, then goes quiet
  /fault/KIND/N          a broken answer announcing a body of N bytes:
                           silent    reads the request and never answers
                           drop      sends half the body, then resets the connection
                           short     sends half the body, then closes the connection
                           long      sends twice the body in one write, then closes
                           headers   a header section of N bytes (short lines), body "ok"
  /redirect/N?to=PATH    302 to /redirect/N-1 (to PATH when N is 1)
  /setcookie?c=COOKIE    one Set-Cookie field per c; the body is the Cookie field received
  /cookies               the Cookie field received ("" when none)
  /bytes/N               N bytes of body
  /barrier/N?group=G     answers once N requests of group G have arrived (504 after 5 s)
Start with --tls CERT KEY to serve HTTPS.
"""

import argparse
import socket
import ssl
import struct
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import server_lifetime

RAW = {
    # No header field at all: the body runs to the end of the connection.
    "noheaders": b"HTTP/1.1 200 Everything Fine\r\n\r\nbare body",
    # The reason phrase a script sees; one header.
    "server": b"HTTP/1.1 200 no error\r\nServer: test\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok",
    # A repeated field name and mixed spelling.
    "repeated": (b"HTTP/1.1 201 Made\r\nX-Multi: one\r\nContent-Length: 4\r\nx-multi: two\r\n"
                 b"Connection: close\r\n\r\nmade"),
}


class RecordingReader:
    """Wraps the request stream to keep the header lines exactly as they arrived."""

    def __init__(self, stream):
        self.stream = stream
        self.lines = []

    def readline(self, *args):
        line = self.stream.readline(*args)
        self.lines.append(line)
        return line

    def read(self, *args):
        return self.stream.read(*args)

    def __getattr__(self, name):
        return getattr(self.stream, name)


class Barrier:
    """Requests of one group wait until N of them have arrived."""

    def __init__(self):
        self.lock = threading.Condition()
        self.arrived = {}

    def wait(self, group, count):
        deadline = time.monotonic() + 5
        with self.lock:
            self.arrived[group] = self.arrived.get(group, 0) + 1
            self.lock.notify_all()
            while self.arrived[group] < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.lock.wait(left)
            return True


BARRIER = Barrier()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def setup(self):
        super().setup()
        self.rfile = RecordingReader(self.rfile)

    def log_message(self, *args):
        pass

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def send(self, code, body, headers=(), reason=None):
        self.send_response(code, reason)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        parts = [p for p in url.path.split("/") if p]
        received = self.body()
        route = parts[0] if parts else ""

        if route == "echo":
            lines = [b"method " + self.command.encode(), b"path " + self.path.encode()]
            for raw in self.rfile.lines[:-1]:  # the last is the empty line ending the header
                lines.append(b"header " + raw.rstrip(b"\r\n"))
            lines.append(b"length %d" % len(received))
            self.send(200, b"\n".join(lines) + b"\n\n" + received)
        elif route == "status":
            code = int(parts[1])
            reason = query.get("reason", [None])[0]
            self.send(code, b"status %d" % code, reason=reason)
        elif route == "raw":
            self.wfile.write(RAW[parts[1]])
            self.wfile.flush()
            self.close_connection = True
        elif route == "delay":
            time.sleep(int(parts[1]) / 1000.0)
            self.send(200, b"delayed")
        elif route == "trickle":
            count, interval = int(parts[1]), int(parts[2]) / 1000.0
            self.send_response(200)
            self.send_header("Content-Length", str(count))
            self.end_headers()
            for _ in range(count):
                self.wfile.write(b"t")
                self.wfile.flush()
                time.sleep(interval)
        elif route == "stall":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.write(b"s")
            self.wfile.flush()
            time.sleep(10)
            self.close_connection = True
        elif route == "fault":
            self.fault(parts[1], int(parts[2]))
        elif route == "redirect":
            hops = int(parts[1])
            target = query.get("to", ["/status/200"])[0]
            location = target if hops <= 1 else "/redirect/%d?to=%s" % (hops - 1, urllib.parse.quote(target))
            self.send(302, b"redirect body", headers=[("Location", location)])
        elif route == "setcookie":
            headers = [("Set-Cookie", c) for c in query.get("c", [])]
            self.send(200, (self.headers.get("Cookie") or "").encode(), headers=headers)
        elif route == "cookies":
            self.send(200, (self.headers.get("Cookie") or "").encode())
        elif route == "bytes":
            count = int(parts[1])
            self.send(200, bytes((i * 7) & 0xFF for i in range(count)))
        elif route == "barrier":
            together = BARRIER.wait(query.get("group", [""])[0], int(parts[1]))
            self.send(200 if together else 504, b"together" if together else b"alone")
        else:
            self.send(404, b"no such route")

    def fault(self, kind, size):
        body = b"f" * size
        self.close_connection = True
        if kind == "silent":
            time.sleep(30)
            return
        if kind == "headers":
            self.send_response(200)
            written = 0
            line = 0
            while written < size:
                value = "%0100d" % line
                self.send_header("X-Pad-%d" % line, value)
                written += len(value) + 20
                line += 1
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"ok")
            return
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        if kind == "long":
            self.wfile.write(body + body)
            return
        self.wfile.write(body[: size // 2])
        self.wfile.flush()
        if kind == "drop":
            # A reset, not a close: SO_LINGER with a zero time discards and sends RST.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = handle_any

    def __getattr__(self, name):
        # Any other method name a client sends.
        if name.startswith("do_"):
            return self.handle_any
        raise AttributeError(name)


def main():
    parser = argparse.ArgumentParser()
    server_lifetime.add_lifetime(parser)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = parser.parse_args()

    ThreadingHTTPServer.request_queue_size = 64
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()

    server_lifetime.end_with_stdin()
    server_lifetime.live(args.lifetime)


if __name__ == "__main__":
    main()
