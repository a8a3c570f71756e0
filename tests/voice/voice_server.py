#!/usr/bin/python3
"""The voice server of the voice tests and the player check, on 127.0.0.1 and a port the
system picks. Prints "port N" on its first line; ends when its standard input closes or
after --lifetime seconds.

Routes:
  POST /wangpan.php[?mode=M]  keeps the multipart upload's "file" part as upload N and answers
                              with the text of its download URL, http://127.0.0.1:PORT/voice/N.amr.
                              M: slow (answers after 0.5 s), newline (the URL and a line break),
                              quote (a URL holding a quote), badutf8 (a body that is not UTF-8),
                              fail (status 500)
  GET /voice/N.amr            the bytes of upload N (a download; 404 when there is none)
  GET /upload/N               the same, not counted as a download
  GET /stats                  JSON: uploads, downloads, and of the last upload its form parts
                              [name, filename, content type, size] and its URL's query
With --save DIR every upload is also written to DIR/upload_N.amr.
"""

import argparse
import json
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "network"))
import server_lifetime  # noqa: E402

LOCK = threading.Lock()
STATE = {"uploads": [], "downloads": 0, "last_parts": [], "last_query": ""}


def parse_multipart(content_type, body):
    """[(name, filename, content type, bytes)] of a multipart/form-data body."""
    boundary = None
    for piece in content_type.split(";"):
        piece = piece.strip()
        if piece.startswith("boundary="):
            boundary = piece[len("boundary="):].strip('"')
    if not boundary:
        return []
    parts = []
    delimiter = b"--" + boundary.encode()
    for chunk in body.split(delimiter)[1:]:
        if chunk.startswith(b"--"):
            break
        chunk = chunk[2:] if chunk.startswith(b"\r\n") else chunk
        head, _, content = chunk.partition(b"\r\n\r\n")
        if content.endswith(b"\r\n"):
            content = content[:-2]
        name = filename = ctype = ""
        for line in head.decode("latin-1").split("\r\n"):
            key, _, value = line.partition(":")
            if key.lower() == "content-disposition":
                for item in value.split(";"):
                    item = item.strip()
                    if item.startswith("name="):
                        name = item[5:].strip('"')
                    elif item.startswith("filename="):
                        filename = item[9:].strip('"')
            elif key.lower() == "content-type":
                ctype = value.strip()
        parts.append((name, filename, ctype, content))
    return parts


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    save_dir = None

    def log_message(self, *args):
        pass

    def answer(self, status, body, ctype="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        mode = query.get("mode", [""])[0]
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if url.path != "/wangpan.php":
            return self.answer(404, b"no such path")
        parts = parse_multipart(self.headers.get("Content-Type", ""), body)
        files = [p for p in parts if p[0] == "file"]
        with LOCK:
            STATE["last_parts"] = [[p[0], p[1], p[2], len(p[3])] for p in parts]
            STATE["last_query"] = url.query
            if not files:
                return self.answer(400, b"no file part")
            STATE["uploads"].append(files[0][3])
            number = len(STATE["uploads"])
        if self.save_dir:
            with open(os.path.join(self.save_dir, "upload_%d.amr" % number), "wb") as out:
                out.write(files[0][3])
        port = self.server.server_address[1]
        reply = ("http://127.0.0.1:%d/voice/%d.amr" % (port, number)).encode()
        if mode == "slow":
            time.sleep(0.5)
        elif mode == "newline":
            reply += b"\n"
        elif mode == "quote":
            reply = ("http://127.0.0.1:%d/voice/%d.amr?name=\"a\\b\"" % (port, number)).encode()
        elif mode == "badutf8":
            reply = b"\xff\xfe\xfd"
        elif mode == "fail":
            return self.answer(500, b"failed")
        self.answer(200, reply)

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        if path == "/stats":
            with LOCK:
                stats = {"uploads": len(STATE["uploads"]), "downloads": STATE["downloads"],
                         "parts": STATE["last_parts"], "query": STATE["last_query"]}
            return self.answer(200, json.dumps(stats).encode(), "application/json")
        for prefix, counted in (("/voice/", True), ("/upload/", False)):
            if path.startswith(prefix):
                name = path[len(prefix):]
                number = name[:-4] if name.endswith(".amr") else name
                with LOCK:
                    if counted:
                        STATE["downloads"] += 1
                    if number.isdigit() and 1 <= int(number) <= len(STATE["uploads"]):
                        data = STATE["uploads"][int(number) - 1]
                    else:
                        data = None
                if data is None:
                    return self.answer(404, b"no such upload")
                return self.answer(200, data, "application/octet-stream")
        self.answer(404, b"no such path")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--save")
    server_lifetime.add_lifetime(parser)
    args = parser.parse_args()
    Handler.save_dir = args.save
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("port %d" % server.server_address[1], flush=True)
    server_lifetime.end_with_stdin()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    server_lifetime.live(args.lifetime)


if __name__ == "__main__":
    main()
