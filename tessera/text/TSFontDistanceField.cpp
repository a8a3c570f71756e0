// Signed distance fields of glyph coverage: the gradient estimate and the anti-aliased
// Euclidean distance transform (eight-neighbour sweeps with sub-texel edge distances)
// as published by Stefan Gustavson and Ricardo Zentner.

#include <algorithm>
#include <cmath>
#include <vector>

#include "tessera/text/TSFontFreeType.h"

namespace tessera {

namespace {

// Weight of the four direct neighbours in the gradient estimate, against 1 for the diagonal ones.
constexpr double kDistanceFieldSqrt2 = 1.4142136;
// Stands for "no edge found yet". It must exceed any distance possible within a glyph so that the
// first real candidate replaces it.
constexpr double kDistanceFieldFar = 1000000.0;
// Smallest gain that counts as an improvement. Since each accepted step lowers a distance by more
// than this, the repeated sweeps are bound to end.
constexpr double kDistanceFieldEpsilon = 1e-3;

// Unit gradient of the coverage at partly covered texels (0 elsewhere); borders stay 0.
void distanceFieldGradient(const std::vector<double>& img, int w, int h, std::vector<double>* gx,
                           std::vector<double>* gy) {
    std::fill(gx->begin(), gx->end(), 0.0);
    std::fill(gy->begin(), gy->end(), 0.0);
    for (int i = 1; i < h - 1; ++i) {
        for (int j = 1; j < w - 1; ++j) {
            const int k = i * w + j;
            // Only partly covered texels contain an edge. For one of coverage 0.5 with empty
            // texels on its left and full ones on its right, the result is (1, 0), pointing
            // towards higher coverage.
            if (img[k] <= 0.0 || img[k] >= 1.0) continue;
            double x = -img[k - w - 1] - kDistanceFieldSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] +
                       kDistanceFieldSqrt2 * img[k + 1] + img[k + w + 1];
            double y = -img[k - w - 1] - kDistanceFieldSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1] +
                       kDistanceFieldSqrt2 * img[k + w] + img[k + w + 1];
            // Holds the squared length until the root is taken. A zero gradient is left as (0, 0)
            // instead of being divided by zero.
            const double length = x * x + y * y;
            if (length > 0.0) {
                const double root = std::sqrt(length);
                x /= root;
                y /= root;
            }
            (*gx)[k] = x;
            (*gy)[k] = y;
        }
    }
}

// Distance from a texel's centre to the edge inside it, from its coverage a and the edge
// direction (gx, gy).
double distanceFieldEdge(double gx, double gy, double a) {
    // With the edge parallel to a side, or with no direction known, coverage gives the position
    // directly: 0.25 puts the edge 0.25 from the centre, and 0.75 gives -0.25 because the centre
    // is already covered.
    if (gx == 0.0 || gy == 0.0) return 0.5 - a;
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    // By symmetry, every direction can be folded into the case gx >= gy > 0, so the formulas below
    // need to handle only that one.
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy) std::swap(gx, gy);
    // Below a1 the covered part is a corner triangle, above 1 - a1 the uncovered part is one, and
    // between them the distance is linear. For (0.8, 0.6) a1 is 0.375: coverage 0.24 gives 0.7 -
    // 0.48 = 0.22, 0.4 gives 0.08, and 0.76 gives -0.22.
    const double a1 = 0.5 * gy / gx;
    if (a < a1) return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1) return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// Spreads edge distances from texel to texel until nothing improves. It refers to the caller's
// image and gradients without copying them, so they must stay alive and unchanged while run is
// working; afterwards dist stands on its own.
struct DistanceFieldTransform {
    const std::vector<double>& img;
    const std::vector<double>& gx;
    const std::vector<double>& gy;
    int w;
    int h;
    // Offset from the closest edge texel to this one, so that texel is i - distx[i] - disty[i] *
    // w. All zeros means the texel refers to itself.
    std::vector<int> distx;
    std::vector<int> disty;
    std::vector<double> dist;
    bool changed = false;

    // Distance of texel i to the edge texel that texel c holds as closest, reached from
    // i by the offset (dx, dy).
    double through(int c, int dx, int dy) const {
        const int closest = c - distx[c] - disty[c] * w;
        double a = std::clamp(img[closest], 0.0, 1.0);
        // The neighbour still refers to an empty texel, which means it has not reached an edge and
        // has nothing to pass on.
        if (a == 0.0) return kDistanceFieldFar;
        const double di = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        // A texel measuring its own edge uses the local gradient; from farther away, the direction
        // of the offset serves instead. An offset of (3, 0) to a fully covered texel gives 3 - 0.5
        // = 2.5, the distance to its near side.
        const double df = di == 0.0 ? distanceFieldEdge(gx[closest], gy[closest], a) : distanceFieldEdge(dx, dy, a);
        return di + df;
    }

    // Tries the closest edge of the neighbour at (ox, oy) for texel i.
    void relax(int i, int ox, int oy) {
        const int c = i + ox + oy * w;
        // Rebases the neighbour's offset onto texel i: a left neighbour (ox = -1) lying 2 texels
        // right of its edge puts i at 3.
        const int ndx = distx[c] - ox;
        const int ndy = disty[c] - oy;
        const double candidate = through(c, ndx, ndy);
        if (candidate < dist[i] - kDistanceFieldEpsilon) {
            distx[i] = ndx;
            disty[i] = ndy;
            dist[i] = candidate;
            changed = true;
        }
    }

    void run() {
        const int n = w * h;
        distx.assign(n, 0);
        disty.assign(n, 0);
        dist.assign(n, 0.0);
        // Starting state: empty texels are far away, partly covered ones know their own edge, and
        // full ones stay at 0.
        for (int i = 0; i < n; ++i) {
            if (img[i] <= 0.0) {
                dist[i] = kDistanceFieldFar;
            } else if (img[i] < 1.0) {
                dist[i] = distanceFieldEdge(gx[i], gy[i], img[i]);
            }
        }
        do {
            changed = false;
            // The downward sweep pulls distances from the row above and the left, then goes back
            // along the row to pull from the right. Row 0 has nothing above it and is left to the
            // upward sweep.
            for (int y = 1; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const int i = y * w + x;
                    // Texels at or below zero are already covered up to their centre and are not
                    // relaxed.
                    if (dist[i] <= 0.0) continue;
                    if (x > 0) relax(i, -1, 0);
                    if (x > 0) relax(i, -1, -1);
                    relax(i, 0, -1);
                    if (x < w - 1) relax(i, 1, -1);
                }
                for (int x = w - 2; x >= 0; --x) {
                    const int i = y * w + x;
                    if (dist[i] > 0.0) relax(i, 1, 0);
                }
            }
            // Mirror image of the sweep above, from the bottom up. One round may not settle every
            // texel, hence the outer loop.
            for (int y = h - 2; y >= 0; --y) {
                for (int x = w - 1; x >= 0; --x) {
                    const int i = y * w + x;
                    if (dist[i] <= 0.0) continue;
                    if (x < w - 1) relax(i, 1, 0);
                    if (x < w - 1) relax(i, 1, 1);
                    relax(i, 0, 1);
                    if (x > 0) relax(i, -1, 1);
                }
                for (int x = 1; x < w; ++x) {
                    const int i = y * w + x;
                    if (dist[i] > 0.0) relax(i, -1, 0);
                }
            }
        } while (changed);
        // Texels more than half covered have negative edge distances. Clamping leaves that part to
        // the transform of the inverted image.
        for (double& d : dist) d = std::max(d, 0.0);
    }
};

} // namespace

// Expects width * height coverage bytes with no row padding, and returns a field larger by the
// spread on each side, so that distances can fade out around the glyph. The result is the distance
// outside the shape minus the distance inside it, mapped to bytes.
std::vector<unsigned char> makeDistanceField(const unsigned char* bitmap, int width, int height) {
    const int spread = FontFreeType::kDistanceFieldSpread;
    const int w = width + 2 * spread;
    const int h = height + 2 * spread;
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<double> coverage(n, 0.0);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            coverage[static_cast<size_t>(row + spread) * w + col + spread] =
                bitmap[static_cast<size_t>(row) * width + col] / 255.0;
        }
    }
    std::vector<double> gx(n);
    std::vector<double> gy(n);

    distanceFieldGradient(coverage, w, h, &gx, &gy);
    DistanceFieldTransform outside{coverage, gx, gy, w, h, {}, {}, {}};
    outside.run();

    // Inverting the coverage makes the same transform measure depth inside the glyph. This
    // overwrites the arrays that `outside` refers to, so it must follow outside.run(); only
    // outside.dist is read from here on.
    for (double& c : coverage) c = 1.0 - c;
    distanceFieldGradient(coverage, w, h, &gx, &gy);
    DistanceFieldTransform inside{coverage, gx, gy, w, h, {}, {}, {}};
    inside.run();

    std::vector<unsigned char> field(n);
    for (size_t i = 0; i < n; ++i) {
        // The outline lies at 128 and each texel is worth 16 steps: 2 texels outside gives 96, 2
        // inside gives 160, and from 8 outside it is 0. A blank glyph has only far distances and
        // clamps to 0 throughout.
        const double value = 128.0 - 16.0 * (outside.dist[i] - inside.dist[i]);
        field[i] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
    }
    return field;
}

} // namespace tessera
