"""Checks what the player's sample scene played, recorded by its wave writer.

Usage: check_player_audio.py RECORDING.wav
       check_player_audio.py --silent RECORDING.wav
The recording is of a run with a tap that moves the disc: the looping music (330 Hz and
392 Hz) must sound throughout, and the disc's effect (1320 Hz) must be heard after the tap.
With --silent it is of a run that played nothing: 16-bit stereo 44.1 kHz silence, as long
as the half second the player lets sounds play on after the last frame.
"""
import math
import struct
import sys

WINDOW = 0.02  # seconds


def goertzel(samples, rate, freq):
    k = 2.0 * math.cos(2.0 * math.pi * freq / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    return math.sqrt(max(s1 * s1 + s2 * s2 - k * s1 * s2, 0.0)) / len(samples)


def read_wav(path):
    """(rate, channels, bits, data bytes) of a RIFF WAV, plain or extensible."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit("check_player_audio: %s is not a WAV file" % path)
    at, fmt = 12, None
    while at + 8 <= len(data):
        cid, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if cid == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack("<HHIIHH", data[at + 8:at + 24])
            fmt = (rate, channels, bits)
        elif cid == b"data" and fmt:
            # The samples run to the end of the file, as both sizes must say.
            riff = struct.unpack("<I", data[4:8])[0]
            if (riff, size) != (len(data) - 8, len(data) - at - 8):
                sys.exit("check_player_audio: %s holds %d bytes, but its header says RIFF %d and data %d"
                         % (path, len(data), riff, size))
            return fmt + (data[at + 8:at + 8 + size],)
        at += 8 + size + (size & 1)
    sys.exit("check_player_audio: no samples in %s" % path)


def check_silent(path):
    rate, channels, bits, raw = read_wav(path)
    if (rate, channels, bits) != (44100, 2, 16):
        sys.exit("check_player_audio: %s is %d Hz, %d channels, %d bits; expected 44100, 2, 16"
                 % (path, rate, channels, bits))
    seconds = len(raw) / (rate * channels * 2.0)
    if seconds < 0.4:
        sys.exit("check_player_audio: %s holds %.3f s, expected at least the 0.5 s after the last frame"
                 % (path, seconds))
    values = struct.unpack("<%dh" % (len(raw) // 2), raw[:len(raw) // 2 * 2])
    loudest = max((abs(v) for v in values), default=0)
    if loudest > 1:  # the library dithers its 16-bit mix by one step
        sys.exit("check_player_audio: %s is not silent (a sample of %d)" % (path, loudest))
    print("check_player_audio: %.2f s of silence" % seconds)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--silent":
        check_silent(sys.argv[2])
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    rate, channels, bits, raw = read_wav(sys.argv[1])
    if bits != 16:
        sys.exit("check_player_audio: expected 16-bit samples, got %d bits" % bits)
    raw = raw[:len(raw) // (2 * channels) * 2 * channels]
    values = struct.unpack("<%dh" % (len(raw) // 2), raw)
    left = [v / 32768.0 for v in values[::channels]]
    n = int(rate * WINDOW)
    windows = [left[i:i + n] for i in range(0, len(left) - n, n)]
    music = [goertzel(win, rate, 330.0) for win in windows]
    effect = [goertzel(win, rate, 1320.0) for win in windows]
    sounding = [m > 0.01 for m in music]
    first = sounding.index(True) if True in sounding else -1
    failures = []
    if first < 0:
        failures.append("no music in the recording")
    else:
        quiet = sum(1 for m in sounding[first:] if not m)
        if quiet > 2:
            failures.append("the music stops for %d windows of %g s" % (quiet, WINDOW))
    peak = max(effect) if effect else 0.0
    if peak < 0.05:
        failures.append("no 1320 Hz effect after the tap (strongest %.4f)" % peak)
    elif first >= 0 and effect.index(peak) <= first:
        failures.append("the effect sounds before the music started")
    if failures:
        for f in failures:
            print("check_player_audio: " + f, file=sys.stderr)
        sys.exit(1)
    print("check_player_audio: music for %.1f s, effect at %.2f s" % (
        (len(windows) - first) * WINDOW, effect.index(peak) * WINDOW))


if __name__ == "__main__":
    main()
