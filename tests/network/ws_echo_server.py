#!/usr/bin/python3
"""WebSocket echo server for the network tests (python3-websockets), on 127.0.0.1 and a
port the system picks. Prints "port N" first; ends when standard input closes or after
--lifetime seconds.

Text and binary messages come back as they were sent, except these text commands:
  ?protocol    the subprotocol chosen ("" for none)
  ?extensions  the negotiated extensions' names, joined by ","
  ?headers     the request header lines, "name: value" joined by "\\n"
  ?binary      a binary message of the bytes 0, 255 and 128
  ?close       the server closes the connection (code 1000)
"""

import argparse
import asyncio
import os

import websockets

import server_lifetime


async def handler(ws, path=None):
    async for message in ws:
        if message == "?protocol":
            await ws.send(ws.subprotocol or "")
        elif message == "?extensions":
            await ws.send(",".join(e.name for e in ws.extensions))
        elif message == "?headers":
            await ws.send("\n".join("%s: %s" % (k, v) for k, v in ws.request_headers.raw_items()))
        elif message == "?binary":
            await ws.send(bytes([0, 255, 128]))
        elif message == "?close":
            await ws.close(1000, "bye")
            return
        else:
            await ws.send(message)


async def serve(lifetime):
    async with websockets.serve(handler, "127.0.0.1", 0, subprotocols=["chat", "superchat"],
                                max_size=None) as server:
        port = next(iter(server.sockets)).getsockname()[1]
        print("port %d" % port, flush=True)
        await asyncio.sleep(lifetime)


def main():
    parser = argparse.ArgumentParser()
    server_lifetime.add_lifetime(parser)
    args = parser.parse_args()
    server_lifetime.end_with_stdin()
    asyncio.run(serve(args.lifetime))
    os._exit(0)


if __name__ == "__main__":
    main()
