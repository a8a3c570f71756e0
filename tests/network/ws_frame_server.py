#!/usr/bin/python3
"""A frame-level WebSocket server for the network tests, on 127.0.0.1 and a port the
system picks. It speaks the protocol itself (no extensions, no subprotocol), records every
frame a client sends and sends frames exactly as a test asks. Prints "port N" first; ends
when standard input closes or after --lifetime seconds.

Every complete message that is not a command is answered with the text
"got LENGTH NANOSECONDS": its length and the monotonic clock when its last frame arrived.
Text commands:
  cmd:frames                   "opcode,length,fin;..." of the frames of the messages that
                               were not commands, since the last cmd:frames
  cmd:fragments:KIND:N1,N2,..  one message of KIND (text or binary) in frames of N1, N2, ...
                               bytes (continuations after the first, FIN on the last)
  cmd:burst:N                  N text messages "burst1" .. "burstN" in one write
  cmd:big:N                    one text frame of N bytes
  cmd:binary:HEX               one binary frame of those bytes
  cmd:close                    a close frame (1000); the connection ends after the reply
  cmd:drop                     the TCP connection ends without a close frame
  cmd:log                      "ID:HOW;..." for every connection that ended: HOW is
                               "close-frame" when the client sent one, else "eof"
  cmd:headers                  the upgrade request's header lines joined by "\\n"
"""

import argparse
import base64
import hashlib
import socket
import struct
import threading
import time

import server_lifetime

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
LOG_LOCK = threading.Lock()
ENDED = []


def frame(opcode, payload, fin=True):
    head = bytes([(0x80 if fin else 0) | opcode])
    n = len(payload)
    if n < 126:
        head += bytes([n])
    elif n < 65536:
        head += bytes([126]) + struct.pack("!H", n)
    else:
        head += bytes([127]) + struct.pack("!Q", n)
    return head + payload


class Connection:
    def __init__(self, sock, ident):
        self.sock = sock
        self.ident = ident
        self.buffer = b""
        self.recorded = []
        self.headers = []

    def read_exact(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def handshake(self):
        while b"\r\n\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError
            self.buffer += chunk
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        key = b""
        for line in head.split(b"\r\n")[1:]:
            self.headers.append(line.decode("latin-1"))
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"sec-websocket-key":
                key = value.strip()
        accept = base64.b64encode(hashlib.sha1(key + GUID).digest())
        self.sock.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                          b"Connection: Upgrade\r\nSec-WebSocket-Accept: " + accept + b"\r\n\r\n")

    def read_frame(self):
        b0, b1 = self.read_exact(2)
        n = b1 & 0x7F
        if n == 126:
            n = struct.unpack("!H", self.read_exact(2))[0]
        elif n == 127:
            n = struct.unpack("!Q", self.read_exact(8))[0]
        mask = self.read_exact(4) if b1 & 0x80 else b"\0\0\0\0"
        payload = bytearray(self.read_exact(n))
        for i in range(n):
            payload[i] ^= mask[i % 4]
        return bool(b0 & 0x80), b0 & 0x0F, bytes(payload), time.monotonic_ns()

    def command(self, text):
        words = text.split(":")
        name = words[1] if len(words) > 1 else ""
        if name == "frames":
            report = ";".join("%d,%d,%d" % f for f in self.recorded)
            self.recorded = []
            self.sock.sendall(frame(1, report.encode()))
        elif name == "fragments":
            kind = 1 if words[2] == "text" else 2
            sizes = [int(s) for s in words[3].split(",")]
            out = b""
            for i, size in enumerate(sizes):
                if kind == 1:
                    body = bytes(97 + (j % 26) for j in range(size))
                else:
                    body = bytes(j & 0xFF for j in range(size))
                out += frame(kind if i == 0 else 0, body, fin=i == len(sizes) - 1)
            self.sock.sendall(out)
        elif name == "burst":
            self.sock.sendall(b"".join(frame(1, b"burst%d" % (i + 1)) for i in range(int(words[2]))))
        elif name == "big":
            self.sock.sendall(frame(1, b"b" * int(words[2])))
        elif name == "binary":
            self.sock.sendall(frame(2, bytes.fromhex(words[2])))
        elif name == "close":
            self.sock.sendall(frame(8, struct.pack("!H", 1000)))
        elif name == "drop":
            raise EOFError
        elif name == "log":
            with LOG_LOCK:
                report = ";".join("%d:%s" % e for e in ENDED)
            self.sock.sendall(frame(1, report.encode()))
        elif name == "headers":
            self.sock.sendall(frame(1, "\n".join(self.headers).encode()))

    def serve(self):
        how = "eof"
        try:
            self.handshake()
            message, kind, frames = b"", 0, []
            while True:
                fin, opcode, payload, arrived = self.read_frame()
                if opcode == 8:
                    how = "close-frame"
                    self.sock.sendall(frame(8, payload[:2]))
                    break
                if opcode == 9:
                    self.sock.sendall(frame(10, payload))
                    continue
                if opcode == 10:
                    continue
                if opcode in (1, 2):
                    message, kind, frames = b"", opcode, []
                message += payload
                frames.append((opcode, len(payload), 1 if fin else 0))
                if not fin:
                    continue
                if kind == 1 and message.startswith(b"cmd:"):
                    self.command(message.decode("latin-1"))
                else:
                    self.recorded.extend(frames)
                    self.sock.sendall(frame(1, b"got %d %d" % (len(message), arrived)))
        except (EOFError, OSError):
            pass
        finally:
            with LOG_LOCK:
                ENDED.append((self.ident, how))
            try:
                self.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.sock.close()


def main():
    parser = argparse.ArgumentParser()
    server_lifetime.add_lifetime(parser)
    args = parser.parse_args()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("port %d" % listener.getsockname()[1], flush=True)

    def accept_loop():
        ident = 0
        while True:
            sock, _ = listener.accept()
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            ident += 1
            threading.Thread(target=Connection(sock, ident).serve, daemon=True).start()

    threading.Thread(target=accept_loop, daemon=True).start()
    server_lifetime.end_with_stdin()
    server_lifetime.live(args.lifetime)


if __name__ == "__main__":
    main()
