#!/usr/bin/python3
"""python3-websockets as the reference client of bench_network: sends one text message of
SIZE bytes to the frame server COUNT times and prints, per message, the monotonic clock
(ns) before the send and the server's clock (ns) at the arrival of its last frame."""

import asyncio
import sys
import time

import websockets


async def run(url, size, count):
    message = "m" * size
    async with websockets.connect(url, compression=None, max_size=None) as ws:
        for _ in range(count):
            sent = time.monotonic_ns()
            await ws.send(message)
            reply = await ws.recv()
            _, length, arrived = reply.split()
            print("%d %d %s" % (sent, int(arrived), length), flush=True)


asyncio.run(run(sys.argv[1], int(sys.argv[2]), int(sys.argv[3])))
