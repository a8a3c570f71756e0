// 3D particle scripts. The first compile and translation of a generated script of 5,000
// emitter blocks (about 1 MB), in MB/s, beside reading the same file alone through
// FileUtils::getStringFromFile; then the cached compile of that path, in microseconds.
// Last, one update of a technique holding 10,000 live particles (a point emitter, no
// affectors), in particles per millisecond: set it beside bench_particles' 10,000-particle
// 2D emitter.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"
#include "tessera/particle3d/TSPUPointEmitter.h"
#include "tessera/particle3d/TSPUScriptCompiler.h"
#include "tessera/platform/TSFileUtils.h"

namespace {

using namespace tessera;

constexpr float kBench3DFrame = 1.0f / 60;

// The generated script, written once per process.
const std::string& benchScriptPath() {
    // An empty path means that nothing was written yet; later calls return the same string, so
    // references to it stay valid.
    static std::string path;
    if (!path.empty()) return path;
    // A writable array, since mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/bench-particle3d-XXXXXX";
    const char* dir = mkdtemp(pattern);
    path = std::string(dir != nullptr ? dir : "/tmp") + "/scripts/bench.pu";
    std::string text = "system bench\n{\n    technique many\n    {\n        visual_particle_quota 10\n";
    // The blocks differ only in their names, e0 to e4999.
    for (int i = 0; i < 5000; ++i) {
        text += "        emitter Point e" + std::to_string(i) +
                "\n        {\n            emission_rate 10\n            time_to_live 2\n"
                "            velocity dyn_random\n            {\n                min 10\n                max 20\n"
                "            }\n            direction 0 1 0\n            angle 15\n"
                "            colour 1 0.5 0.25 1\n            particle_width 3\n        }\n";
    }
    text += "    }\n}\n";
    std::string folder = path.substr(0, path.rfind('/'));
    std::string mkdir = "mkdir -p " + folder;
    if (std::system(mkdir.c_str()) != 0) return path;
    // The temporary stream closes at the end of this statement, so the whole script is flushed
    // before anyone reads the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

size_t benchScriptBytes() { return FileUtils::getInstance()->getStringFromFile(benchScriptPath()).size(); }

void BM_Particle3DReadOnly(benchmark::State& st) {
    const std::string& path = benchScriptPath();
    double bytes = 0;
    for (auto _ : st) {
        std::string text = FileUtils::getInstance()->getStringFromFile(path);
        bytes += static_cast<double>(text.size());
        benchmark::DoNotOptimize(text.data());
    }
    // kIsRate divides the sum by the measured time, which turns megabytes of 1e6 bytes into MB/s.
    st.counters["MB_per_s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}

void BM_Particle3DFirstCompileAndTranslate(benchmark::State& st) {
    const std::string& path = benchScriptPath();
    const double bytes = static_cast<double>(benchScriptBytes());
    // The cache is keyed by the path text: another spelling of the same file compiles anew.
    std::string spelling = path;
    double total = 0;
    for (auto _ : st) {
        // Each pass puts one more "/." before the file name: "scripts/./bench.pu", then
        // "scripts/././bench.pu". All of them open the same file, but none was compiled in an
        // earlier pass.
        spelling.insert(spelling.rfind('/'), "/.");
        // A pool per pass: what the pass autoreleased is released at its end, inside the timed
        // part, and does not pile up.
        AutoreleasePool pool("bench particle3d compile");
        PUParticleSystem3D* system = PUParticleSystem3D::create(spelling);
        if (system == nullptr) {
            st.SkipWithError("the script did not compile");
            return;
        }
        total += bytes;
    }
    st.counters["script_bytes"] = bytes;
    st.counters["MB_per_s"] = benchmark::Counter(total / 1e6, benchmark::Counter::kIsRate);
}

void BM_Particle3DCachedCompile(benchmark::State& st) {
    const std::string& path = benchScriptPath();
    bool first = false;
    // Fills the cache before the loop, so that the timed calls find the path already compiled.
    PUScriptCompiler::getInstance()->compile(path, first);
    for (auto _ : st) {
        benchmark::DoNotOptimize(PUScriptCompiler::getInstance()->compile(path, first));
    }
}

// Makes an attribute with a constant value. Nothing here releases it; the callers pass it straight
// to an emitter's setter.
PUDynamicAttribute* benchFixed(float value) {
    auto* attribute = new PUDynamicAttributeFixed();
    attribute->setValue(value);
    return attribute;
}

void BM_Particle3DUpdate(benchmark::State& st) {
    AutoreleasePool pool("bench particle3d update");
    const int total = static_cast<int>(st.range(0));
    PUParticleSystem3D* top = PUParticleSystem3D::create();
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    top->addChild(technique);
    technique->setParticleQuota(static_cast<unsigned int>(total));
    PUPointEmitter* emitter = PUPointEmitter::create();
    // Rate times lifetime gives the live count: for 10,000 particles, 5,000 a second living 2 s
    // each. The 150 warm-up frames below last 2.5 s, longer than one lifetime, so by then births
    // and deaths balance.
    emitter->setDynEmissionRate(benchFixed(static_cast<float>(total) / 2));
    emitter->setDynTotalTimeToLive(benchFixed(2.f));
    emitter->setDynVelocity(benchFixed(80.f));
    technique->addEmitter(emitter);
    top->startParticleSystem();
    // Two and a half seconds to fill up.
    for (int i = 0; i < 150; ++i) technique->update(kBench3DFrame);

    double live = 0;
    double seconds = 0;
    for (auto _ : st) {
        // Timed by hand around the update alone, so that the counters leave out the particle count
        // query and the loop's own cost.
        const auto start = std::chrono::steady_clock::now();
        technique->update(kBench3DFrame);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Summed over all passes, because the live count may vary from frame to frame; the average
        // is taken after the loop.
        live += technique->getAliveParticleCount();
    }
    const double iterations = static_cast<double>(st.iterations());
    st.counters["live_particles"] = live / iterations;
    st.counters["update_us"] = seconds * 1e6 / iterations;
    // Particle updates per millisecond over the whole run: 10,000 particles at 500 µs an update
    // give 20,000.
    st.counters["particles_per_ms"] = live / (seconds * 1e3);
    top->stopParticleSystem();
}

BENCHMARK(BM_Particle3DReadOnly)->Unit(benchmark::kMillisecond);
// The count is fixed so that the library does not call the function again with growing counts.
// Every call starts from the same first spelling, which would be in the cache by then.
BENCHMARK(BM_Particle3DFirstCompileAndTranslate)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Particle3DCachedCompile)->Unit(benchmark::kMicrosecond);
// The argument is the quota and the intended number of live particles, read through range(0).
BENCHMARK(BM_Particle3DUpdate)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
