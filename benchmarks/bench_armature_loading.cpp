// Armature configuration loading: one armature of 40 bones, 10 movements and 2,000 key frames
// read from XML, ExportJson and the container, against tinyxml2's and RapidJSON's bare parse of
// the same files (the floor); and 20 configurations loaded on the loader thread while frames
// run: the main thread's time per frame and the frames until done (20 is the floor).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/editor-support/armature/TSArmatureDataManager.h"
#include "tessera/editor-support/armature/TSDataReaderHelper.h"

namespace {

// Compares the armature readers with bare parsers on generated input, then measures loading in the
// background. The JSON and XML texts are built in memory, written to a temporary directory once,
// and the JSON file is converted to the container by a script. The synchronous benchmarks all read
// from memory, so disk time is not in their figures; only the asynchronous one loads by path.
// Loaded data ends up in the ArmatureDataManager singleton, which has to be destroyed between
// passes so that each starts empty.
constexpr int kBones = 40;
constexpr int kMovements = 10;
constexpr int kFramesPerBone = 5; // 10 x 40 x 5 = 2,000 key frames

// Writes the configuration as ExportJson text. The conditional at the head of each loop body puts
// a comma before every element but the first, which keeps the arrays valid JSON.
std::string benchArmatureJson()
{
    std::ostringstream out;
    out << "{\"content_scale\":1.0,\"armature_data\":[{\"strVersion\":\"1.1\",\"version\":1.1,\"name\":\"big\","
           "\"bone_data\":[";
    // The bones form a single chain: b0 has an empty parent, b1 hangs from b0, and so on to b39,
    // so the hierarchy is 40 levels deep.
    for (int b = 0; b < kBones; ++b) {
        out << (b ? "," : "") << "{\"name\":\"b" << b << "\",\"parent\":\"" << (b ? "b" + std::to_string(b - 1) : "")
            << "\",\"x\":" << b << ",\"y\":2.5,\"z\":" << b
            << ",\"kX\":0.1,\"kY\":-0.1,\"cX\":1.0,\"cY\":1.0,\"display_data\":[{\"name\":\"p" << b
            << ".png\",\"displayType\":0,\"skin_data\":[{\"x\":1.0,\"y\":2.0,\"cX\":1.0,\"cY\":1.0,\"kX\":0.0,"
               "\"kY\":0.0}]}]}";
    }
    out << "]}],\"animation_data\":[{\"name\":\"big\",\"mov_data\":[";
    for (int m = 0; m < kMovements; ++m) {
        out << (m ? "," : "") << "{\"name\":\"m" << m
            << "\",\"dr\":40,\"to\":4,\"drTW\":40,\"lp\":true,\"twE\":0,\"sc\":1.0,\"mov_bone_data\":[";
        for (int b = 0; b < kBones; ++b) {
            out << (b ? "," : "") << "{\"name\":\"b" << b << "\",\"dl\":0.0,\"frame_data\":[";
            // The index fi runs 0, 10, 20, 30, 40 over the five key frames.
            for (int f = 0; f < kFramesPerBone; ++f)
                out << (f ? "," : "") << "{\"fi\":" << f * 10 << ",\"x\":" << f << ",\"y\":" << -f
                    << ",\"kX\":0.2,\"kY\":-0.2,\"cX\":1.0,\"cY\":1.0,\"twE\":0,\"dI\":0,\"evt\":\"\","
                       "\"color\":{\"a\":255,\"r\":200,\"g\":100,\"b\":50}}";
            out << "]}";
        }
        out << "]}";
    }
    out << "]}],\"texture_data\":[]}";
    return out.str();
}

// Writes the XML counterpart with the same numbers of bones, movements and key frames. The
// attributes are not a copy of the JSON ones, so compare each reader with the bare parse of its
// own format.
std::string benchArmatureXml()
{
    std::ostringstream out;
    out << "<skeleton version=\"1.8\"><armatures><armature name=\"big\">";
    for (int b = 0; b < kBones; ++b)
        out << "<b name=\"b" << b << "\" parent=\"" << (b ? "b" + std::to_string(b - 1) : "") << "\" z=\"" << b
            << "\"><d name=\"p" << b << ".png\"/></b>";
    out << "</armature></armatures><animations><animation name=\"big\">";
    for (int m = 0; m < kMovements; ++m) {
        out << "<mov name=\"m" << m << "\" dr=\"40\" to=\"4\" drTW=\"40\" lp=\"1\" twE=\"NaN\">";
        for (int b = 0; b < kBones; ++b) {
            out << "<b name=\"b" << b << "\" sc=\"1\" dl=\"0\">";
            // Here a key frame carries a length, dr, of 10, where the JSON one carries its index.
            for (int f = 0; f < kFramesPerBone; ++f)
                out << "<f x=\"" << f << "\" y=\"" << f << "\" cX=\"1\" cY=\"1\" kX=\"11\" kY=\"11\" dr=\"10\" dI=\"0\">"
                    << "<colorTransform a=\"0\" r=\"0\" g=\"0\" b=\"0\" aM=\"100\" rM=\"80\" gM=\"40\" bM=\"20\"/></f>";
            out << "</b>";
        }
        out << "</mov>";
    }
    out << "</animation></animations></skeleton>";
    return out.str();
}

// Holds each format's content in memory next to the path of its file. The directory is kept as
// well, because the asynchronous benchmark writes its own files there.
struct BenchArmatureFiles {
    std::string dir;
    std::string json, xml, csb;
    std::string jsonPath, xmlPath, csbPath;

    BenchArmatureFiles()
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/bench-armature-XXXXXX";
        dir = mkdtemp(pattern);
        json = benchArmatureJson();
        xml = benchArmatureXml();
        jsonPath = dir + "/big.ExportJson";
        xmlPath = dir + "/big.xml";
        csbPath = dir + "/big.csb";
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the script below reads it.
        std::ofstream(jsonPath) << json;
        std::ofstream(xmlPath) << xml;
        const std::string command = std::string("/usr/bin/python3 ") + TESSERA_SOURCE_DIR +
                                    "/tools/make_bin_container.py " + jsonPath + " " + csbPath;
        // A failed conversion is only reported. If no container was written, csb stays empty,
        // while the XML and JSON contents are unaffected.
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "bench: cannot write %s\n", csbPath.c_str());
        std::ifstream in(csbPath, std::ios::binary);
        csb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

const BenchArmatureFiles& benchFiles()
{
    // Built on the first call and shared from then on. Callers fetch it before their measured
    // loop, so generating the files and running the script is not timed.
    static const BenchArmatureFiles files;
    return files;
}

// Times one reader on content already in memory. The reader is a template argument, so each format
// gets its own instance of this loop, and all readers must share this signature.
template <void (*Read)(const std::string&, studio::LoadContext*)>
void benchLoad(benchmark::State& state, const std::string& content)
{
    tessera::AutoreleasePool pool("armature loading");
    for (auto _ : state) {
        // A fresh context for each pass, so nothing a reader stores in it carries over to the
        // next.
        studio::LoadContext context;
        context.filePath = "big";
        Read(content, &context);
        benchmark::DoNotOptimize(studio::ArmatureDataManager::getInstance()->getArmatureData("big"));
        // Without this teardown the next pass would find "big" already present. It runs with the
        // clock stopped, so freeing the armature data is not counted.
        state.PauseTiming();
        studio::ArmatureDataManager::destroyInstance();
        state.ResumeTiming();
    }
    // Gives a throughput in bytes of source text, which makes formats of different size
    // comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
}

void BM_ArmatureLoadXml(benchmark::State& state) { benchLoad<studio::DataReaderHelper::readXmlData>(state, benchFiles().xml); }
void BM_ArmatureLoadExportJson(benchmark::State& state)
{
    benchLoad<studio::DataReaderHelper::readJsonData>(state, benchFiles().json);
}
void BM_ArmatureLoadContainer(benchmark::State& state)
{
    benchLoad<studio::DataReaderHelper::readBinaryData>(state, benchFiles().csb);
}

// The lower bound for readXmlData: builds the document tree and nothing more. The document is a
// local of the loop body, so its destruction is part of the measured time.
void BM_BareParseXml(benchmark::State& state)
{
    const std::string& xml = benchFiles().xml;
    for (auto _ : state) {
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        // Passing the length spares the parser a search for the terminating zero.
        document.Parse(xml.data(), xml.size());
        benchmark::DoNotOptimize(document.RootElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

// The same lower bound for readJsonData, again with the document's destruction inside the timing.
void BM_BareParseJson(benchmark::State& state)
{
    const std::string& json = benchFiles().json;
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(json.data(), json.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}

// 20 configurations queued at once, frames run until the last pickup: the time the main thread
// spends in the frame's scheduler step, and how many frames it took.
void BM_ArmatureAsyncTwenty(benchmark::State& state)
{
    const BenchArmatureFiles& files = benchFiles();
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        // Twenty files with equal content but different paths, so that each is a load of its own.
        paths.push_back(files.dir + "/async" + std::to_string(i) + ".ExportJson");
        std::ofstream(paths.back()) << files.json;
    }
    tessera::AutoreleasePool pool("armature async");
    tessera::Scheduler* scheduler = tessera::Director::getInstance()->getScheduler();
    double frameSeconds = 0;
    double frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Empties the manager untimed, so data from the previous pass is gone before the files are
        // queued again.
        studio::ArmatureDataManager::destroyInstance();
        state.ResumeTiming();
        for (const std::string& path : paths)
            studio::DataReaderHelper::getInstance()->loadDataFileAsync("", "", path, nullptr, nullptr);
        int runFrames = 0;
        // Finished loads are picked up inside the scheduler's update, so the pending count falls
        // only while this loop keeps calling it.
        while (studio::DataReaderHelper::getInstance()->getPendingCount() > 0) {
            const auto start = std::chrono::steady_clock::now();
            scheduler->update(1.0f / 60);
            // Only the update is summed; the sleep below counts in the benchmark's own time but
            // not in pickup_us_per_frame.
            frameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++runFrames;
            // A frame's remaining work, during which the loader thread decodes.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        frames += runFrames;
    }
    studio::ArmatureDataManager::destroyInstance();
    // An average over the passes: 100 frames in 5 passes would give 20, one pickup in each frame.
    state.counters["frames_until_done"] = benchmark::Counter(frames / state.iterations());
    // Divided by all frames run, including those in which no load was ready.
    state.counters["pickup_us_per_frame"] = benchmark::Counter(frameSeconds * 1e6 / frames);
}

} // namespace

BENCHMARK(BM_ArmatureLoadXml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareParseXml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArmatureLoadExportJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareParseJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArmatureLoadContainer)->Unit(benchmark::kMicrosecond);
// The pass count is fixed because each pass sleeps 1 ms per frame, which at 20 frames is already
// 20 ms.
BENCHMARK(BM_ArmatureAsyncTwenty)->Unit(benchmark::kMillisecond)->Iterations(5);
