"""How the test servers of tests/network end: as soon as their standard input closes (the
test that started them ended or stopped them), or after --lifetime seconds, whichever
comes first."""

import os
import sys
import threading
import time


def add_lifetime(parser):
    parser.add_argument("--lifetime", type=float, default=300,
                        help="seconds after which the server ends by itself")


def end_with_stdin():
    """Ends the process when standard input closes."""

    def watch():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except OSError:
            pass
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()


def live(seconds):
    """Lets the server's threads run for at most `seconds`, then ends the process."""
    time.sleep(seconds)
    os._exit(0)
