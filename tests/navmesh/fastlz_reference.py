#!/usr/bin/python3
"""A second, independent codec for the navigation layers' LZ77 format, used to cross-check
the engine's own both ways.

The format: the level (1 or 2) less one sits in the top three bits of the first byte.
Each instruction starts with a control byte. Below 32, it is a run of ctrl + 1 literals.
Otherwise its top three bits give the match length less two (7 meaning more follows,
added to 9: one byte at level 1, a run of 255s and a last byte at level 2) and its low
five bits the high bits of the distance less one, completed by the next byte. At level 2, a distance byte of
255 with high bits 31 announces a far match: two more bytes, big-endian, added to 8,191.

Usage: fastlz_reference.py vectors DIR            (writes the hand-made cases as v<N>.raw)
       fastlz_reference.py check DIR FIXTURES_DIR
DIR holds v<N>.raw vectors with v<N>.l1.cpp and v<N>.l2.cpp, the engine's compressions of
them: each must decode here to its vector. This writes v<N>.l1.py and v<N>.l2.py, its own
compressions, for the engine to decode; and layer<N>.lz with layer<N>.raw, every tile
layer of the fixtures' tile-cache sets and its decoding here. Damaged streams must fail.
"""
import pathlib
import random
import struct
import sys

LEVEL2_NEAR = 8191


class Damaged(Exception):
    pass


def decode(data, capacity):
    if not data:
        raise Damaged("empty stream")
    level = (data[0] >> 5) + 1
    if level not in (1, 2):
        raise Damaged(f"level {level}")
    out = bytearray()
    pos = 1
    ctrl = data[0] & 31
    while True:
        if ctrl < 32:
            run = ctrl + 1
            if pos + run > len(data):
                raise Damaged("literal run past the end")
            out += data[pos:pos + run]
            pos += run
        else:
            length = (ctrl >> 5) + 2
            high = ctrl & 31
            if ctrl >> 5 == 7:
                if level == 1:
                    if pos >= len(data):
                        raise Damaged("length past the end")
                    length += data[pos]
                    pos += 1
                else:
                    while True:
                        if pos >= len(data):
                            raise Damaged("length past the end")
                        code = data[pos]
                        pos += 1
                        length += code
                        if code != 255:
                            break
            if pos >= len(data):
                raise Damaged("distance past the end")
            low = data[pos]
            pos += 1
            distance = (high << 8) + low
            if level == 2 and high == 31 and low == 255:
                if pos + 2 > len(data):
                    raise Damaged("far distance past the end")
                distance = LEVEL2_NEAR + (data[pos] << 8) + data[pos + 1]
                pos += 2
            distance += 1
            if distance > len(out):
                raise Damaged("match before the start")
            start = len(out) - distance
            for i in range(length):
                out.append(out[start + i])
        if len(out) > capacity:
            raise Damaged("output past its capacity")
        if pos >= len(data):
            break
        ctrl = data[pos]
        pos += 1
    return bytes(out)


def encode(data, level):
    """Greedy, with the longest match among every earlier position of the same three bytes
    (a different search from the engine's hash table)."""
    max_distance = 8192 if level == 1 else LEVEL2_NEAR + 65535 + 1
    max_length = 264 if level == 1 else 1 << 30
    out = bytearray()
    literals = bytearray()
    seen = {}

    def flush():
        for i in range(0, len(literals), 32):
            chunk = literals[i:i + 32]
            out.append(len(chunk) - 1)
            out.extend(chunk)
        literals.clear()

    def remember(at):
        if at + 3 <= len(data):
            seen.setdefault(bytes(data[at:at + 3]), []).append(at)

    pos = 0
    while pos < len(data):
        best_length = best_distance = 0
        if pos > 0 and pos + 3 <= len(data):
            for cand in reversed(seen.get(bytes(data[pos:pos + 3]), [])):
                distance = pos - cand
                if distance > max_distance:
                    break
                length = 0
                while pos + length < len(data) and length < max_length and data[cand + length] == data[pos + length]:
                    length += 1
                if length > best_length:
                    best_length, best_distance = length, distance
                if length >= min(max_length, 300):
                    break
        if best_length >= 3:
            flush()
            d = best_distance - 1
            far = level == 2 and d >= LEVEL2_NEAR
            high = 31 if far else d >> 8
            if best_length <= 8:
                out.append(((best_length - 2) << 5) | high)
            else:
                out.append((7 << 5) | high)
                extra = best_length - 9
                if level == 2:
                    while extra >= 255:
                        out.append(255)
                        extra -= 255
                out.append(extra)
            if far:
                out += bytes((255, (d - LEVEL2_NEAR) >> 8, (d - LEVEL2_NEAR) & 255))
            else:
                out.append(d & 255)
            for at in range(pos, pos + best_length):
                remember(at)
            pos += best_length
        else:
            literals.append(data[pos])
            remember(pos)
            pos += 1
    flush()
    out[0] |= (level - 1) << 5
    return bytes(out)


def vectors():
    """Hand-made cases: literal runs around 32, short and long matches, overlapping copies,
    level-2 far distances and long lengths."""
    noise = random.Random(36).randbytes(30000)
    return [
        b"x",
        noise[:32],
        noise[:33],
        noise[:100] + noise[10:15],
        noise[:600] + noise[:500],
        b"ab" * 700,
        bytes(1000),
        noise[:20000] + noise[:300],
        noise[:9000] + noise[:2000],
    ]


def main(argv):
    if len(argv) == 3 and argv[1] == "vectors":
        for i, vector in enumerate(vectors()):
            (pathlib.Path(argv[2]) / f"v{i}.raw").write_bytes(vector)
        return 0
    if len(argv) != 4 or argv[1] != "check":
        print(__doc__, file=sys.stderr)
        return 2
    work, fixtures = pathlib.Path(argv[2]), pathlib.Path(argv[3])
    failures = []
    for raw_path in sorted(work.glob("v*.raw")):
        raw = raw_path.read_bytes()
        for level in (1, 2):
            stream = (work / f"{raw_path.stem}.l{level}.cpp").read_bytes()
            try:
                if decode(stream, len(raw)) != raw:
                    failures.append(f"{raw_path.stem} level {level}: the engine's stream decodes to other bytes")
            except Damaged as e:
                failures.append(f"{raw_path.stem} level {level}: the engine's stream is refused: {e}")
            mine = encode(raw, level)
            if decode(mine, len(raw)) != raw:
                failures.append(f"{raw_path.stem} level {level}: this codec does not round-trip")
            (work / f"{raw_path.stem}.l{level}.py").write_bytes(mine)
    # The level-2 cases must use what they are there for.
    # (20,000 bytes of noise, then its first 300 bytes again.)
    far = vectors()[7]
    base = len(encode(far[:20000], 2))
    if len(encode(far, 2)) > base + 20 or len(encode(far, 1)) < base + 250:
        failures.append("the far repeat is not reached at level 2 only")
    # Every layer of the tile-cache sets: a 56-byte layer header, then the stream of
    # heights, areas and connections, width x height bytes each.
    count = 0
    for set_path in ("floor_block.bin", "islands.bin"):
        data = (fixtures / set_path).read_bytes()
        tiles = struct.unpack_from("<i", data, 8)[0]
        pos = 92
        for _ in range(tiles):
            _, size = struct.unpack_from("<Ii", data, pos)
            layer = data[pos + 8:pos + 8 + size]
            pos += 8 + size
            width, height = layer[48], layer[49]
            stream = layer[56:]
            try:
                raw = decode(stream, width * height * 3)
            except Damaged as e:
                failures.append(f"{set_path}: a layer is refused: {e}")
                continue
            if len(raw) != width * height * 3:
                failures.append(f"{set_path}: a layer decodes to {len(raw)} bytes, not {width * height * 3}")
            (work / f"layer{count}.lz").write_bytes(stream)
            (work / f"layer{count}.raw").write_bytes(raw)
            count += 1
            # Damaged: cut short, or a match reaching before the start.
            for cut in (stream[:1], stream[:len(stream) // 2]):
                try:
                    if decode(cut, width * height * 3) == raw:
                        failures.append(f"{set_path}: a cut layer decodes whole")
                except Damaged:
                    pass
    for bad in (bytes((0x00, 0x61, 0x20, 0x05)), bytes((0xE0, 0x61)), bytes((0x05, 1, 2))):
        try:
            decode(bad, 100)
            failures.append(f"damaged stream {bad.hex()} decodes")
        except Damaged:
            pass
    if count == 0:
        failures.append("no tile layers found")
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"fastlz_reference: {count} layers, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
