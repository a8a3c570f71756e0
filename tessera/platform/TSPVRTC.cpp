#include "tessera/platform/TSPVRTC.h"

#include <algorithm>

namespace tessera {

namespace {

// A colour with 5-bit red, green and blue and 4-bit alpha.
struct Colour {
    int r, g, b, a;
};

// The colour in the low half of the colour word: its lowest bit is the modulation
// flag, so blue has one bit fewer. Weight 0 selects this colour.
Colour unpackLow(uint32_t word) {
    const uint32_t c = word & 0xFFFF;
    if (c & 0x8000) {
        const int blue4 = static_cast<int>((c >> 1) & 0xF);
        return {static_cast<int>((c >> 10) & 0x1F), static_cast<int>((c >> 5) & 0x1F), (blue4 << 1) | (blue4 >> 3), 15};
    }
    const int red4 = static_cast<int>((c >> 8) & 0xF);
    const int green4 = static_cast<int>((c >> 4) & 0xF);
    const int blue3 = static_cast<int>((c >> 1) & 0x7);
    return {(red4 << 1) | (red4 >> 3), (green4 << 1) | (green4 >> 3), (blue3 << 2) | (blue3 >> 1),
            static_cast<int>((c >> 12) & 0x7) << 1};
}

// The colour in the high half; weight 8 selects it.
Colour unpackHigh(uint32_t word) {
    const uint32_t c = word >> 16;
    if (c & 0x8000) {
        return {static_cast<int>((c >> 10) & 0x1F), static_cast<int>((c >> 5) & 0x1F), static_cast<int>(c & 0x1F), 15};
    }
    const int red4 = static_cast<int>((c >> 8) & 0xF);
    const int green4 = static_cast<int>((c >> 4) & 0xF);
    const int blue4 = static_cast<int>(c & 0xF);
    return {(red4 << 1) | (red4 >> 3), (green4 << 1) | (green4 >> 3), (blue4 << 1) | (blue4 >> 3),
            static_cast<int>((c >> 12) & 0x7) << 1};
}

// Interleaves the bits of the block coordinates (y in the even bit positions) up to
// the smaller block count; the larger coordinate's remaining bits follow above.
uint32_t twiddle(uint32_t blocksX, uint32_t blocksY, uint32_t x, uint32_t y) {
    const uint32_t minDim = blocksX < blocksY ? blocksX : blocksY;
    uint32_t rest = blocksY < blocksX ? x : y;
    uint32_t result = 0;
    uint32_t src = 1, dst = 1;
    int shift = 0;
    while (src < minDim) {
        if (y & src) result |= dst;
        if (x & src) result |= dst << 1;
        src <<= 1;
        dst <<= 2;
        ++shift;
    }
    rest >>= shift;
    return result | (rest << (2 * shift));
}

int blocksAcross(int width, int blockWidth) { return width / blockWidth < 2 ? 2 : width / blockWidth; }
int blocksDown(int height) { return height >= 8 ? height / 4 : 2; }

struct Block {
    uint32_t modulation;
    uint32_t colour;
};

class Decoder {
public:
    Decoder(const uint8_t* encoded, int width, int height, PVRTCDecodeMode mode)
        : _encoded(encoded), _width(width), _height(height), _twoBit(mode == PVRTCDecodeMode::PVRTC2BPP),
          _blockWidth(_twoBit ? 8 : 4) {
        _blocksX = blocksAcross(width, _blockWidth);
        _blocksY = blocksDown(height);
        _blocks = static_cast<size_t>(_blocksX) * _blocksY;
    }

    void run(uint8_t* decoded) {
        for (int y = 0; y < _height; ++y) {
            for (int x = 0; x < _width; ++x) {
                writePixel(x, y, decoded + (static_cast<size_t>(y) * _width + x) * 4);
            }
        }
    }

private:
    Block blockAt(int bx, int by) const {
        bx = ((bx % _blocksX) + _blocksX) % _blocksX;
        by = ((by % _blocksY) + _blocksY) % _blocksY;
        const size_t index = twiddle(static_cast<uint32_t>(_blocksX), static_cast<uint32_t>(_blocksY),
                                     static_cast<uint32_t>(bx), static_cast<uint32_t>(by));
        if (index >= _blocks) {
            return {0, 0};
        }
        const uint8_t* p = _encoded + index * 8;
        const uint32_t modulation = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        const uint32_t colour = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<uint32_t>(p[7]) << 24);
        return {modulation, colour};
    }

    // The weight (eighths) of the high colour at a pixel of the block grid, or
    // kPunchThrough. 2 bpp blocks with the mode flag store values only where x + y is
    // even; the others take the rounded mean of their four neighbours.
    int weightAt(int gx, int gy) const {
        const int gridW = _blocksX * _blockWidth;
        const int gridH = _blocksY * 4;
        gx = ((gx % gridW) + gridW) % gridW;
        gy = ((gy % gridH) + gridH) % gridH;
        const int lx = gx % _blockWidth, ly = gy % 4;
        const Block block = blockAt(gx / _blockWidth, gy / 4);
        const bool flag = block.colour & 1;
        static const int kWeights[4] = {0, 3, 5, 8};
        if (!_twoBit) {
            const uint32_t v = (block.modulation >> (2 * (ly * 4 + lx))) & 3;
            if (!flag) {
                return kWeights[v];
            }
            return v == 0 ? 0 : (v == 3 ? 8 : (v == 2 ? kPunchThrough : 4));
        }
        if (!flag) {
            return ((block.modulation >> (ly * 8 + lx)) & 1) ? 8 : 0;
        }
        if (((lx + ly) & 1) == 0) {
            // Stored values are packed in pixel order, two bits each.
            const int slot = (ly * 8 + lx) / 2;
            return kWeights[(block.modulation >> (2 * slot)) & 3];
        }
        // The four neighbours have even x + y, so each holds its own value.
        return (weightAt(gx - 1, gy) + weightAt(gx + 1, gy) + weightAt(gx, gy - 1) + weightAt(gx, gy + 1) + 2) / 4;
    }

    void writePixel(int x, int y, uint8_t* out) const {
        // Block centres sit at (blockWidth / 2, 2) inside each block; a pixel blends the
        // four blocks whose centres surround it.
        const int fx = x - _blockWidth / 2;
        const int fy = y - 2;
        const int bx = fx >= 0 ? fx / _blockWidth : -1;
        const int by = fy >= 0 ? fy / 4 : -1;
        const int wx = fx - bx * _blockWidth;  // 0 .. blockWidth-1, weight of the right column
        const int wy = fy - by * 4;             // 0 .. 3, weight of the lower row
        const Block p = blockAt(bx, by), q = blockAt(bx + 1, by), r = blockAt(bx, by + 1), s = blockAt(bx + 1, by + 1);
        const int wp = (_blockWidth - wx) * (4 - wy), wq = wx * (4 - wy), wr = (_blockWidth - wx) * wy, ws = wx * wy;
        const int total = _blockWidth * 4;

        const Colour lp = unpackLow(p.colour), lq = unpackLow(q.colour), lr = unpackLow(r.colour), ls = unpackLow(s.colour);
        const Colour hp = unpackHigh(p.colour), hq = unpackHigh(q.colour), hr = unpackHigh(r.colour), hs = unpackHigh(s.colour);
        const int low[4] = {lp.r * wp + lq.r * wq + lr.r * wr + ls.r * ws, lp.g * wp + lq.g * wq + lr.g * wr + ls.g * ws,
                            lp.b * wp + lq.b * wq + lr.b * wr + ls.b * ws, lp.a * wp + lq.a * wq + lr.a * wr + ls.a * ws};
        const int high[4] = {hp.r * wp + hq.r * wq + hr.r * wr + hs.r * ws, hp.g * wp + hq.g * wq + hr.g * wr + hs.g * ws,
                             hp.b * wp + hq.b * wq + hr.b * wr + hs.b * ws, hp.a * wp + hq.a * wq + hr.a * wr + hs.a * ws};

        // An image whose sides are not whole blocks wraps onto the block grid.
        int weight = weightAt(x, y);
        const bool punchThrough = weight == kPunchThrough;
        if (punchThrough) {
            weight = 4;
        }
        // Channels are in 1/(8 * total) steps of a 5-bit (colour) or 4-bit (alpha) value.
        for (int c = 0; c < 4; ++c) {
            const int64_t mixed = static_cast<int64_t>(low[c]) * 8 + static_cast<int64_t>(high[c] - low[c]) * weight;
            const int64_t maxValue = c == 3 ? 15 : 31;
            const int64_t scale = 8LL * total * maxValue;
            out[c] = static_cast<uint8_t>((mixed * 255 + scale / 2) / scale);
        }
        if (punchThrough) {
            out[3] = 0;
        }
    }

    static constexpr int kPunchThrough = -1;

    const uint8_t* _encoded;
    int _width, _height;
    bool _twoBit;
    int _blockWidth;
    int _blocksX = 0, _blocksY = 0;
    size_t _blocks = 0;
};

} // namespace

size_t pvrtcBlockCount(int width, int height, PVRTCDecodeMode mode) {
    const int blockWidth = mode == PVRTCDecodeMode::PVRTC2BPP ? 8 : 4;
    return static_cast<size_t>(blocksAcross(width, blockWidth)) * blocksDown(height);
}

int64_t pvrtcLevelBytes(int width, int height, PVRTCDecodeMode mode) {
    const int64_t blockWidth = mode == PVRTCDecodeMode::PVRTC2BPP ? 8 : 4;
    const int64_t across = std::max<int64_t>((width + blockWidth - 1) / blockWidth, 2);
    const int64_t down = std::max<int64_t>((static_cast<int64_t>(height) + 3) / 4, 2);
    return across * down * 8;
}

int pvrtcDecode(const uint8_t* encoded, int width, int height, uint8_t* decoded, PVRTCDecodeMode mode) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    Decoder decoder(encoded, width, height, mode);
    decoder.run(decoded);
    return static_cast<int>(pvrtcBlockCount(width, height, mode) * 8);
}

} // namespace tessera
