// AutoPolygon::generatePolygon on a 512 x 512 PNG of a filled disc (radius 240, made with
// ImageMagick): time per image by step (load, trace, reduce, grow, triangulate with the
// de-duplication of corners, texture coordinates), and the mesh it gives: triangles,
// and its area against the disc's (pi r^2) and against the full quad.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <memory>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scene2d/TSAutoPolygon.h"

namespace {

using namespace tessera;
// Thread CPU time: the figures hold on a machine busy with other work.
struct Clock {
    using time_point = std::chrono::duration<double>;
    // Returns seconds as a plain duration, so 2 s and 500,000,000 ns become 2.5. Only the
    // difference of two readings taken on the same thread has a meaning.
    static time_point now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(double(t.tv_sec) + double(t.tv_nsec) * 1e-9);
    }
};

// Joined by the compiler, so TESSERA_SOURCE_DIR must expand to a string literal.
const char* const kImage = TESSERA_SOURCE_DIR "/tests/scene2d/fixtures/autopolygon/big-circle.png";
// Radius and side describe the disc in the image file and must change with it; only the two area
// ratios use them.
constexpr double kRadius = 240;
constexpr double kSide = 512;

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Runs the steps one by one, each fed by the result of the one before, with a clock reading
// between them. Times are summed over all iterations, while the mesh figures are those of the last
// one.
void BM_AutoPolygonByStep(benchmark::State& st) {
    AutoreleasePool pool("bench autopolygon");
    double load = 0, trace = 0, reduce = 0, grow = 0, triangulate = 0, texture = 0;
    double triangles = 0, vertices = 0, area = 0, outline = 0, reduced = 0;
    for (auto _ : st) {
        const auto t0 = Clock::now();
        AutoPolygon polygon(kImage);
        const auto t1 = Clock::now();
        const Rect rect = polygon.pixelRect(Rect::ZERO);
        Vec2 start;
        if (!polygon.findStartPixel(rect, 0.05f, &start)) {
            st.SkipWithError("no opaque pixel in the benchmark image");
            return;
        }
        // The trace time starts at t1, so it also includes finding the rectangle and the start
        // pixel.
        std::vector<Vec2> points = polygon.traceOutline(rect, start, 0.05f);
        const auto t2 = Clock::now();
        outline = double(points.size());
        points = polygon.simplifyOutline(points, rect, 2.0f);
        const auto t3 = Clock::now();
        reduced = double(points.size());
        points = polygon.growOutline(points, rect, 2.0f);
        const auto t4 = Clock::now();
        PolygonInfo info;
        info.triangles = polygon.triangulateOutline(points);
        // Marks info as owner of the arrays that triangulateOutline returned.
        info.isVertsOwner = true;
        const auto t5 = Clock::now();
        // Writes into the vertices in place, so it has to follow the triangulation.
        polygon.assignTextureCoords(rect, info.triangles.verts, info.triangles.vertCount);
        const auto t6 = Clock::now();
        load += seconds(t0, t1);
        trace += seconds(t1, t2);
        reduce += seconds(t2, t3);
        grow += seconds(t3, t4);
        triangulate += seconds(t4, t5);
        texture += seconds(t5, t6);
        triangles = info.getTriaglesCount();
        vertices = info.getVertCount();
        // Drops the sign, so the ratios do not depend on the winding of the triangles.
        area = std::fabs(info.getArea());
    }
    const double n = double(st.iterations());
    st.counters["load_ms"] = load * 1e3 / n;
    st.counters["trace_ms"] = trace * 1e3 / n;
    st.counters["reduce_ms"] = reduce * 1e3 / n;
    st.counters["grow_ms"] = grow * 1e3 / n;
    st.counters["triangulate_ms"] = triangulate * 1e3 / n;
    st.counters["texcoords_ms"] = texture * 1e3 / n;
    st.counters["outline_points"] = outline;
    st.counters["reduced_points"] = reduced;
    st.counters["triangles"] = triangles;
    st.counters["vertices"] = vertices;
    // The disc measures about 180,956 square pixels and the quad 262,144, so a mesh that scores
    // 1.0 here scores about 0.69 against the quad.
    st.counters["area_vs_disc"] = area / (M_PI * kRadius * kRadius);
    st.counters["area_vs_quad"] = area / (kSide * kSide);
}

// Times the single call, image loading included, to set beside the sum of the separate steps.
void BM_AutoPolygonGenerate(benchmark::State& st) {
    AutoreleasePool pool("bench autopolygon");
    double triangles = 0;
    for (auto _ : st) {
        const PolygonInfo info = AutoPolygon::generatePolygon(kImage);
        triangles = info.getTriaglesCount();
        benchmark::DoNotOptimize(info.triangles.verts);
    }
    st.counters["triangles"] = triangles;
}

BENCHMARK(BM_AutoPolygonByStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoPolygonGenerate)->Unit(benchmark::kMillisecond);

} // namespace
