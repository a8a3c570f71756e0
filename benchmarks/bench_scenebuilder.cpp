// Legacy scene files: a 2,000-node file (ten properties each, three tracks on 500 nodes)
// written by tools/tsbi-encode and loaded by the reader, against building the same tree and
// setting the same values in C++ (the floor): the difference is the reader's own cost per
// node. And the CPU time of starting the file's sequence on that scene.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "tessera/scene2d/TSActionManager.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSData.h"
#include "tessera/director/TSDirector.h"
#include "tessera/editor-support/scenebuilder/TSBReader.h"
#include "tessera/scene2d/TSNode.h"

namespace {

// Generates the scene as JSON text, has a Python script turn it into the binary form, and keeps
// the bytes in a function-local static that the load and run benchmarks share. The C++ build
// benchmark never touches those bytes: it repeats the JSON's property values by hand, so a change
// to one list needs the same change in the other for the comparison to hold. Tracks exist on the
// file side alone, so their cost falls into the difference too.
constexpr int kNodes = 2000;
constexpr int kAnimated = 500;

std::string benchTsbiJson()
{
    std::ostringstream out;
    // BM_ScenebuilderRunSequence asks for the sequence by the name "run", and the tracks below
    // refer to it by its id 0.
    out << "{\"sequences\":[{\"duration\":2,\"name\":\"run\",\"id\":0,\"chained\":-1}],\"autoPlay\":-1,"
           "\"root\":{\"class\":\"TSNode\",\"properties\":[{\"type\":\"size\",\"name\":\"contentSize\","
           "\"value\":[480,320,0]}],\"children\":[";
    for (int i = 0; i < kNodes; ++i) {
        // JSON allows no trailing comma, so the separator goes before each child but the first.
        out << (i ? "," : "") << "{\"class\":\"TSNode\",";
        // Nodes 0 to 499 get tracks; the block ends in a comma because the properties follow in
        // either case.
        if (i < kAnimated) {
            out << "\"tracks\":[{\"sequence\":0,\"properties\":["
                   "{\"name\":\"position\",\"type\":\"position\",\"keyframes\":[{\"time\":0,\"value\":[0,0]},"
                   "{\"time\":1,\"value\":[10,20]}]},"
                   "{\"name\":\"rotation\",\"type\":\"degrees\",\"keyframes\":[{\"time\":0,\"value\":0},"
                   "{\"time\":2,\"value\":90}]},"
                   "{\"name\":\"scale\",\"type\":\"scale\",\"keyframes\":[{\"time\":0,\"value\":[1,1]},"
                   "{\"time\":2,\"value\":[2,2]}]}]}],";
        }
        // % binds tighter than <<, so the wrapped number is printed: node 481 gets x = 1 and
        // rotation 121.
        out << "\"properties\":["
               "{\"type\":\"position\",\"name\":\"position\",\"value\":[" << i % 480 << ",{\"f32\":12.5},0]},"
               "{\"type\":\"point\",\"name\":\"anchorPoint\",\"value\":[0.5,0.5]},"
               "{\"type\":\"size\",\"name\":\"contentSize\",\"value\":[32,16,0]},"
               "{\"type\":\"scale\",\"name\":\"scale\",\"value\":[{\"f32\":1.25},{\"f32\":0.75},0]},"
               "{\"type\":\"degrees\",\"name\":\"rotation\",\"value\":" << i % 360 << "},"
               "{\"type\":\"degrees\",\"name\":\"rotationX\",\"value\":{\"f32\":1.5}},"
               "{\"type\":\"degrees\",\"name\":\"rotationY\",\"value\":{\"f32\":2.5}},"
               "{\"type\":\"floatPair\",\"name\":\"skew\",\"value\":[3,4]},"
               "{\"type\":\"integer\",\"name\":\"tag\",\"value\":" << i << "},"
               "{\"type\":\"flag\",\"name\":\"visible\",\"value\":1}]}";
    }
    out << "]}}";
    return out.str();
}

// The file, written once by the repository's encoder.
std::shared_ptr<tessera::Data> benchTsbiData()
{
    static std::shared_ptr<tessera::Data> data;
    if (data) return data;
    // mkdtemp writes the generated name over the X's, so this must be a writable array.
    char dir[] = "/tmp/bench-tsbi-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    std::string json = std::string(dir) + "/scene.tsbi.json";
    std::string tsbi = std::string(dir) + "/scene.tsbi";
    // The unnamed stream closes at the end of this statement, which puts the text on disk before
    // the encoder opens it.
    std::ofstream(json) << benchTsbiJson();
    std::string command = std::string("/usr/bin/python3 ") + TESSERA_SOURCE_DIR + "/tools/tsbi-encode " + json + " " + tsbi;
    if (std::system(command.c_str()) != 0) std::abort();
    std::ifstream in(tsbi, std::ios::binary);
    // istreambuf_iterator does not skip whitespace bytes, and the extra parentheses keep this from
    // being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    data = std::make_shared<tessera::Data>();
    data->copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
    // rmdir removes nothing but an empty directory, so both files go first.
    std::remove(json.c_str());
    std::remove(tsbi.c_str());
    rmdir(dir);
    return data;
}

void BM_ScenebuilderLoadFile(benchmark::State& state)
{
    // Fetched before the loop, so that writing and encoding stay out of the measured time.
    auto data = benchTsbiData();
    for (auto _ : state) {
        // The pool ends inside the timed body, as the one in BM_ScenebuilderBuildInCpp does, so
        // both results include that work.
        tessera::AutoreleasePool pool("bench tsbi load");
        auto* reader = new tessera::scenebuilder::TSBReader();
        tessera::Node* root = reader->loadNodeGraphFromData(data, nullptr, tessera::Size(480, 320));
        if (root == nullptr) state.SkipWithError("the file did not load");
        benchmark::DoNotOptimize(root);
        reader->release();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.counters["bytes"] = static_cast<double>(data->getSize());
}
BENCHMARK(BM_ScenebuilderLoadFile)->Unit(benchmark::kMillisecond);

void BM_ScenebuilderBuildInCpp(benchmark::State& state)
{
    using tessera::Vec2;
    for (auto _ : state) {
        tessera::AutoreleasePool pool("bench tsbi floor");
        tessera::Node* root = tessera::Node::create();
        root->setContentSize(tessera::Size(480, 320));
        for (int i = 0; i < kNodes; ++i) {
            // Twelve setters stand for the file's ten properties, because scale and skew take two
            // calls each; they run in the file's order.
            tessera::Node* node = tessera::Node::create();
            node->setPosition(Vec2(static_cast<float>(i % 480), 12.5f));
            node->setAnchorPoint(Vec2(0.5f, 0.5f));
            node->setContentSize(tessera::Size(32, 16));
            node->setScaleX(1.25f);
            node->setScaleY(0.75f);
            node->setRotation(static_cast<float>(i % 360));
            node->setRotationSkewX(1.5f);
            node->setRotationSkewY(2.5f);
            node->setSkewX(3);
            node->setSkewY(4);
            node->setTag(i);
            node->setVisible(true);
            root->addChild(node);
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_ScenebuilderBuildInCpp)->Unit(benchmark::kMillisecond);

void BM_ScenebuilderRunSequence(benchmark::State& state)
{
    tessera::AutoreleasePool pool("bench tsbi run");
    auto* reader = new tessera::scenebuilder::TSBReader();
    tessera::Node* root = reader->loadNodeGraphFromData(benchTsbiData(), nullptr, tessera::Size(480, 320));
    if (root == nullptr) {
        state.SkipWithError("the file did not load");
        reader->release();
        return;
    }
    // The loop clears the pool in each iteration; this reference keeps the tree alive across that.
    root->retain();
    tessera::scenebuilder::TSBAnimationManager* manager = reader->getAnimationManager();
    for (auto _ : state) {
        manager->runAnimationsForSequenceNamed("run");
        // Starting the sequence is the timed part. The started actions are removed off the clock,
        // so that they do not pile up from one iteration to the next.
        state.PauseTiming();
        tessera::Director::getInstance()->getActionManager()->removeAllActions();
        pool.clear();
        state.ResumeTiming();
    }
    root->release();
    reader->release();
}
BENCHMARK(BM_ScenebuilderRunSequence)->Unit(benchmark::kMicrosecond);

} // namespace
