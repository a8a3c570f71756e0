#!/usr/bin/python3
"""Ends running players with SIGINT and SIGTERM and checks how each run ends.

usage: check_player_signals.py PLAYER BUNDLES OUT [--window]

BUNDLES holds the games that check-player writes: "ticking" (prints "tick N" each frame),
"failing-tick" (prints "tick N", then raises, each frame), "resetting" (prints "tick N" and
resets the director at tick 3), "stuck" (prints "stuck" and never returns to the frame
loop) and "stuck-at-launch" (its entry script prints "stuck" and never returns). With
--window every player draws in a window (run this under xvfb-run). Exits non-zero on the
first failure.
"""
import os
import queue
import re
import signal
import subprocess
import sys
import threading
import time

DEADLINE = 30.0  # seconds for any awaited line or end


class Run:
    def __init__(self, player, args, ignore=()):
        def prepare():
            for sig in (signal.SIGINT, signal.SIGTERM):
                signal.signal(sig, signal.SIG_IGN if sig in ignore else signal.SIG_DFL)

        self.args = args
        self.proc = subprocess.Popen([player] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL, preexec_fn=prepare)
        self.lines = []
        self._queue = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self._queue.put(raw.decode("utf-8", "replace").rstrip("\n"))
        self._queue.put(None)

    def wait_for(self, pattern):
        """Returns the match of the first new line that matches, failing past the deadline."""
        end = time.monotonic() + DEADLINE
        while True:
            left = end - time.monotonic()
            line = self._queue.get(timeout=left) if left > 0 else None
            if line is None:
                self.fail(f"no line matched {pattern!r}")
            self.lines.append(line)
            match = re.search(pattern, line)
            if match:
                return match

    def finish(self):
        """Waits for the end and reads the rest of the output; returns the exit status."""
        try:
            status = self.proc.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.fail("did not end")
        while True:
            line = self._queue.get(timeout=DEADLINE)
            if line is None:
                return status
            self.lines.append(line)

    def signal_masks(self):
        """The caught and ignored signal sets of the running player."""
        masks = {}
        with open(f"/proc/{self.proc.pid}/status") as status:
            for line in status:
                key, _, value = line.partition(":")
                if key in ("SigCgt", "SigIgn"):
                    masks[key] = int(value, 16)
        return masks

    def caught(self, sig):
        return bool(self.signal_masks()["SigCgt"] & (1 << (sig - 1)))

    def fail(self, why):
        if self.proc.poll() is None:
            self.proc.kill()
        sys.stderr.write(f"check_player_signals: {' '.join(self.args)}: {why}\n")
        for line in self.lines[-30:]:
            sys.stderr.write(f"  | {line}\n")
        sys.exit(1)

    def expect(self, condition, why):
        if not condition:
            self.fail(why)


def ended_like_last_frame(player, bundles, out, window):
    """A signal ends the run after one more frame, with the lines and status of a run's end."""
    cases = [
        # (game, signal, expected status, extra options)
        ("ticking", signal.SIGINT, 0, []),
        ("failing-tick", signal.SIGTERM, 3, []),
        # A counted run stopped early: the screenshot is the last frame drawn.
        ("failing-tick", signal.SIGINT, 3, ["--frames", "100000000", "--screenshot", f"{out}/signal-frames.png"]),
    ]
    for game, sig, want, extra in cases:
        run = Run(player, ["--bundle", f"{bundles}/{game}"] + window + extra)
        run.wait_for(r"\[LUA-print\] tick 12$")
        run.expect(run.caught(signal.SIGINT) and run.caught(signal.SIGTERM), "SIGINT and SIGTERM are not caught")
        run.proc.send_signal(sig)
        status = run.finish()
        run.expect(status == want, f"exited {status} after {sig.name}, expected {want}")
        ticks = [int(m.group(1)) for m in (re.search(r"\[LUA-print\] tick (\d+)$", l) for l in run.lines) if m]
        last = max(ticks)
        notice = [i for i, l in enumerate(run.lines) if l == f"tessera-player: {sig.name}: the next frame is the last"]
        run.expect(len(notice) == 1, f"no single line saying {sig.name} ends the run")
        # One frame follows the notice, and nothing runs after the end.
        run.expect(sum(1 for l in run.lines[notice[0]:] if "[LUA-print] tick" in l) == 1,
                   "not exactly one frame after the signal was noticed")
        if want == 3:
            # Every failing tick counts, the repeats not yet written are written, then the total.
            repeats = [int(m.group(1)) for m in (re.search(r"the same error again \((\d+) times?\)", l)
                                                 for l in run.lines) if m]
            run.expect(repeats and repeats[-1] == last - 1, f"last repeat count {repeats[-1:]} after {last} ticks")
            run.expect(run.lines[-1] == f"tessera-player: {last} script errors were reported during the run "
                       "(see the log)", "the error total is not the last line or does not count every tick")
        else:
            run.expect(not any("script error" in l for l in run.lines), "a clean run reported script errors")
        if extra:
            with open(f"{out}/signal-frames.png", "rb") as shot:
                run.expect(shot.read(8) == b"\x89PNG\r\n\x1a\n", "the stopped run wrote no screenshot")
            os.remove(f"{out}/signal-frames.png")


def second_signal_ends_at_once(player, bundles, window):
    """A run whose script never returns: the first signal is noted, the second one kills."""
    for first, second in ((signal.SIGINT, signal.SIGTERM), (signal.SIGTERM, signal.SIGINT),
                          (signal.SIGTERM, signal.SIGTERM)):
        run = Run(player, ["--bundle", f"{bundles}/stuck"] + window)
        run.wait_for(r"\[LUA-print\] stuck$")
        run.proc.send_signal(first)
        # The handler gives the default action back: wait until the player no longer catches it.
        end = time.monotonic() + DEADLINE
        while run.caught(second):
            if time.monotonic() > end:
                run.fail(f"still catches {second.name} after {first.name}")
            time.sleep(0.01)
        run.proc.send_signal(second)
        status = run.finish()
        run.expect(status == -second, f"exited {status} after {first.name} then {second.name}, "
                   f"expected the death by {second.name}")


def stopped_director_ends_by_signal(player, bundles, window):
    """A director reset by its script draws nothing more; a signal still ends the run."""
    run = Run(player, ["--bundle", f"{bundles}/resetting"] + window)
    run.wait_for(r"\[LUA-print\] tick 3$")
    run.proc.send_signal(signal.SIGINT)
    status = run.finish()
    run.expect(status == 0, f"exited {status} after SIGINT, expected 0")
    run.expect("tessera-player: SIGINT: the next frame is the last" in run.lines, "the signal was not noticed")
    run.expect(not any("[LUA-print] tick 4" in l for l in run.lines), "the reset director ticked on")


def first_signal_before_the_window(player, bundles, out, window):
    """The first signal lands before the window opens and the launch then never ends: the
    window library puts no handler of its own over the default action, so the second signal
    ends the player at once. The player reads its host settings from a pipe before it opens
    the window, and waits there until the first signal has been noted."""
    for first, second in ((signal.SIGTERM, signal.SIGTERM), (signal.SIGINT, signal.SIGTERM)):
        pipe = f"{out}/host-pipe.json"
        if os.path.exists(pipe):
            os.remove(pipe)
        os.mkfifo(pipe)
        run = Run(player, ["--bundle", f"{bundles}/stuck-at-launch", "--host", pipe] + window)
        end = time.monotonic() + DEADLINE
        while not run.caught(first):
            if time.monotonic() > end or run.proc.poll() is not None:
                run.fail(f"never caught {first.name}")
            time.sleep(0.01)
        run.proc.send_signal(first)
        while run.caught(first):
            if time.monotonic() > end:
                run.fail(f"still catches {first.name} after it")
            time.sleep(0.01)
        with open(pipe, "w") as settings:
            settings.write("{}")
        os.remove(pipe)
        run.wait_for(r"\[LUA-print\] stuck$")
        run.expect(not run.caught(signal.SIGINT) and not run.caught(signal.SIGTERM),
                   f"SIGINT or SIGTERM caught again after {first.name} came before the window")
        run.proc.send_signal(second)
        status = run.finish()
        run.expect(status == -second, f"exited {status} after {first.name} then {second.name}, "
                   f"expected the death by {second.name}")


def ignored_signal_stays_ignored(player, bundles, window):
    """A player started with SIGINT ignored (a shell's background job) leaves it ignored."""
    run = Run(player, ["--bundle", f"{bundles}/ticking"] + window, ignore=(signal.SIGINT,))
    run.wait_for(r"\[LUA-print\] tick 3$")
    masks = run.signal_masks()
    run.expect(masks["SigIgn"] & (1 << (signal.SIGINT - 1)), "SIGINT is no longer ignored")
    run.expect(run.caught(signal.SIGTERM), "SIGTERM is not caught")
    run.proc.send_signal(signal.SIGTERM)
    status = run.finish()
    run.expect(status == 0, f"exited {status} after SIGTERM, expected 0")


def main():
    if len(sys.argv) not in (4, 5) or (len(sys.argv) == 5 and sys.argv[4] != "--window"):
        sys.exit(__doc__)
    player, bundles, out = sys.argv[1:4]
    window = ["--window"] if len(sys.argv) == 5 else []
    ended_like_last_frame(player, bundles, out, window)
    second_signal_ends_at_once(player, bundles, window)
    stopped_director_ends_by_signal(player, bundles, window)
    first_signal_before_the_window(player, bundles, out, window)
    ignored_signal_stays_ignored(player, bundles, window)
    print("check_player_signals: all runs ended as expected" + (" (window)" if window else ""))


if __name__ == "__main__":
    main()
