/*
 * Measures decoding of one generated picture from memory, as PNG with alpha and as JPEG. The first
 * benchmark to run builds the picture, encodes it through temporary files and keeps the bytes for
 * the rest of the process. Each benchmark passes its bytes to a shared decode loop, so encoding
 * and disk access stay outside the timing.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "tessera/platform/TSImage.h"

namespace {

constexpr int kSide = 2048;

// A 2048x2048 picture with smooth gradients and some noise, written once with the
// engine's own encoders, so the decoders see realistic PNG and JPEG files.
struct EncodedFiles {
    std::vector<unsigned char> png;
    std::vector<unsigned char> jpeg;

    EncodedFiles() {
        std::vector<unsigned char> rgba(static_cast<size_t>(kSide) * kSide * 4);
        // A fixed seed gives the same noise, and so the same input, on each run.
        unsigned seed = 12345;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                seed = seed * 1103515245u + 12345u;
                unsigned char* p = &rgba[(static_cast<size_t>(y) * kSide + x) * 4];
                // Takes bits 16 to 19, giving noise from 0 to 15; the lowest bits of such a
                // generator repeat after very short cycles.
                const int noise = static_cast<int>((seed >> 16) & 15);
                // The mask wraps bright values: x = 2040 with noise 15 gives 255 + 15 = 270,
                // stored as 14.
                p[0] = static_cast<unsigned char>((x / 8 + noise) & 0xFF);
                p[1] = static_cast<unsigned char>((y / 8 + noise) & 0xFF);
                p[2] = static_cast<unsigned char>(((x + y) / 16) & 0xFF);
                // The left half is opaque and the right half runs from 128 to 255 by row (row 130
                // gives 128 + 2), so premultiplication meets translucent pixels.
                p[3] = static_cast<unsigned char>(x < kSide / 2 ? 255 : 128 + (y & 127));
            }
        }
        auto* image = new tessera::Image();
        image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), kSide, kSide, 8, false);
        // The process id keeps concurrent runs from overwriting each other's files.
        const std::string base = "/tmp/tessera-bench-image-" + std::to_string(getpid());
        png = save(image, base + ".png", false);
        jpeg = save(image, base + ".jpg", true);
        image->release();
    }


    // Encodes to disk, reads the bytes back and deletes the file. It exits on failure because no
    // benchmark state is at hand to report the error to.
    static std::vector<unsigned char> save(tessera::Image* image, const std::string& path, bool rgb) {
        if (!image->saveToFile(path, rgb)) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            std::exit(1);
        }
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path.c_str());
        return bytes;
    }
};

const EncodedFiles& files() {
    static const EncodedFiles encoded;
    return encoded;
}

void decode(benchmark::State& state, const std::vector<unsigned char>& bytes) {
    for (auto _ : state) {
        auto* image = new tessera::Image();
        if (!image->initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size()))) {
            state.SkipWithError("decoding failed");
        }
        benchmark::DoNotOptimize(image->getData());
        image->release();
    }
    state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024.0;
    // Items are pixels, 4,194,304 per iteration, so the item rate is pixels decoded per second.
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

// RGBA PNG: decoding plus premultiplication.
void BM_DecodePNG_2048_RGBA(benchmark::State& state) { decode(state, files().png); }
BENCHMARK(BM_DecodePNG_2048_RGBA)->Unit(benchmark::kMillisecond);

// Colour JPEG at quality 100.
void BM_DecodeJPEG_2048_RGB(benchmark::State& state) { decode(state, files().jpeg); }
BENCHMARK(BM_DecodeJPEG_2048_RGB)->Unit(benchmark::kMillisecond);

} // namespace
