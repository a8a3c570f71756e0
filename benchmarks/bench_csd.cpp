// Editor XML layout conversion: a csd of 1,000 nodes (plain nodes, sprites, texts, buttons and
// image views under one panel) converted in memory, per conversion and per node, against
// tinyxml2's parse of the same text alone (the floor), the readers' XML steps alone (their share
// of the conversion) and loading the same layout's csb twin from disk with the verifier.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <tinyxml2.h>

#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/reader/TSCsbVerify.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"

namespace {

constexpr int kCsdBenchNodes = 1000; // below the root panel: 200 of each kind

// Kinds repeat by index, so node 7 is a Text (7 % 5 = 2). The node count must stay a multiple of
// five for equal shares.
const char* csdBenchKind(int i)
{
    static const char* kinds[] = {"Node", "Sprite", "Text", "Button", "ImageView"};
    return kinds[i % 5];
}

// Writes one root panel with all the nodes as its direct children. BM_CsdReaderSteps walks this
// nesting by element name, so a change here must be matched there.
std::string csdBenchText()
{
    std::ostringstream out;
    out << "<GameFile><PropertyGroup Name=\"bench\" Type=\"Layer\" Version=\"3.10.0.0\"/>"
           "<Content ctype=\"GameProjectContent\"><Content>"
           "<ObjectData Name=\"root\" ctype=\"PanelObjectData\" ComboBoxIndex=\"1\"><Size X=\"480\" Y=\"320\"/>"
           "<SingleColor A=\"255\" R=\"20\" G=\"40\" B=\"60\"/><Children>";
    for (int i = 0; i < kCsdBenchNodes; ++i) {
        const std::string kind = csdBenchKind(i);
        // Addition binds tighter than <<, so node 5 gets ActionTag 1005, not "1000" followed by
        // "5".
        out << "<AbstractNodeData Name=\"n" << i << "\" Tag=\"" << i << "\" ActionTag=\"" << 1000 + i
            << "\" ctype=\"" << kind << "ObjectData\"";
        if (kind == "Text") out << " LabelText=\"t" << i << "\" FontSize=\"10\"";
        if (kind == "Button") out << " ButtonText=\"b" << i << "\" Scale9Enable=\"True\" Scale9Width=\"4\"";
        // The remainders spread the nodes while keeping positions inside the 480 by 320 panel:
        // node 100 lands at 700 % 470 = 230 and 1300 % 310 = 60.
        out << "><Size X=\"20\" Y=\"10\"/><Position X=\"" << (i * 7) % 470 << "\" Y=\"" << (i * 13) % 310
            << "\"/><Scale ScaleX=\"1\" ScaleY=\"1\"/><AnchorPoint ScaleX=\"0.5\" ScaleY=\"0.5\"/>"
               "<CColor A=\"255\" R=\"255\" G=\"255\" B=\"255\"/>";
        if (kind == "Sprite" || kind == "ImageView") out << "<FileData Type=\"Normal\" Path=\"images/ground.png\"/>";
        if (kind == "Button") out << "<NormalFileData Type=\"Normal\" Path=\"images/ground.png\"/>";
        out << "</AbstractNodeData>";
    }
    out << "</Children></ObjectData></Content></Content></GameFile>";
    return out.str();
}

// Built on the first call and kept for the whole process, so the benchmarks work on identical
// text. They fetch it before their loops, which keeps its generation out of the timings.
const std::string& csdBenchLayout()
{
    static const std::string text = csdBenchText();
    return text;
}

void BM_CsdConvert(benchmark::State& state)
{
    const std::string& text = csdBenchLayout();
    auto* converter = studio::CsdFlatBuffersConverter::getInstance();
    // Set on the shared converter, and nothing here sets it back, so it carries over to benchmarks
    // that run later.
    converter->simulatorMode = true;
    for (auto _ : state) {
        flatbuffers::FlatBufferBuilder* builder = converter->createFlatBuffersWithCsdText(text.data(), text.size(), "bench.csd");
        if (builder == nullptr) {
            state.SkipWithError("the layout does not convert");
            break;
        }
        // The builder belongs to the converter, so its size has to be read before
        // deleteFlatBufferBuilder.
        benchmark::DoNotOptimize(builder->GetSize());
        converter->deleteFlatBufferBuilder();
    }
    // The rate flag divides by the elapsed seconds and the invert flag takes the reciprocal,
    // giving microseconds per node. With 100 iterations in one second, 100 * 1001 * 1e-6 = 0.1001,
    // which inverts to about 9.99 us. The extra node is the root panel.
    state.counters["per_node_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (kCsdBenchNodes + 1) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_CsdParseOnly(benchmark::State& state)
{
    const std::string& text = csdBenchLayout();
    for (auto _ : state) {
        // Created inside the loop, so building and freeing the element tree count towards the
        // parse time.
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        benchmark::DoNotOptimize(document.Parse(text.data(), text.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The readers' XML steps on every node element of an already parsed document: their share.
void BM_CsdReaderSteps(benchmark::State& state)
{
    const std::string& text = csdBenchLayout();
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    document.Parse(text.data(), text.size());
    const tinyxml2::XMLElement* root = document.RootElement()->FirstChildElement("Content")->FirstChildElement("Content")->FirstChildElement("ObjectData");
    // Holds bare pointers into `document`, which must therefore outlive the loop.
    std::vector<std::pair<const tinyxml2::XMLElement*, studio::NodeReaderProtocol*>> elements;
    studio::CsdFlatBuffersConverter::getInstance(); // registers the readers
    // Finds a reader by class name: "TextObjectData" is cut to "Text", passed through
    // mapOldClassName, and "Reader" is appended to the result. The cast gives null if the created
    // object is not a node reader.
    auto readerOf = [](const tinyxml2::XMLElement* element) {
        std::string type = element->Attribute("ctype");
        type = type.substr(0, type.find("ObjectData"));
        return dynamic_cast<studio::NodeReaderProtocol*>(tessera::ObjectFactory::getInstance()->createObject(
            tessera::CsbLoader::mapOldClassName(type) + "Reader"));
    };
    // The root goes in first, then its children, 1001 elements in all, matching the node count
    // used for per_node_us. Readers are looked up here so that the lookup is not timed.
    elements.emplace_back(root, readerOf(root));
    for (const tinyxml2::XMLElement* child = root->FirstChildElement("Children")->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        elements.emplace_back(child, readerOf(child));
    for (auto _ : state) {
        // A fresh builder for each pass keeps earlier options from piling up; its growth from 1024
        // bytes is part of the measured time.
        flatbuffers::FlatBufferBuilder builder(1024);
        for (const auto& entry : elements) benchmark::DoNotOptimize(entry.second->createOptionsWithFlatBuffers(entry.first, &builder));
        // The list lives on the shared converter, so without this, entries from one pass would
        // still be there in the next.
        studio::CsdFlatBuffersConverter::getInstance()->textureList.clear();
    }
}

// The csb form of the same layout, as the converter writes it, loaded from disk and verified.
void BM_CsbTwinLoadVerified(benchmark::State& state)
{
    const std::string& text = csdBenchLayout();
    auto* converter = studio::CsdFlatBuffersConverter::getInstance();
    flatbuffers::FlatBufferBuilder* builder = converter->createFlatBuffersWithCsdText(text.data(), text.size(), "bench.csd");
    // mkstemp overwrites the X's with the name it picks, so this has to be a writable array rather
    // than a pointer to a literal.
    char path[] = "/tmp/bench-csd-XXXXXX";
    const int fd = mkstemp(path);
    if (builder == nullptr || fd < 0) {
        state.SkipWithError("no csb twin");
        return;
    }
    // The descriptor only served to reserve a unique file; the data is written and read through
    // the path.
    close(fd);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the loop opens it. The builder must still exist here, hence its deletion
    // afterwards.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(builder->GetBufferPointer()),
                                                static_cast<std::streamsize>(builder->GetSize()));
    converter->deleteFlatBufferBuilder();
    for (auto _ : state) {
        // Opening and reading the file are timed together with the verification.
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(studio::verifyCsbBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
    std::remove(path);
}

} // namespace

BENCHMARK(BM_CsdConvert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsdParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsdReaderSteps)->Unit(benchmark::kMillisecond);
// Reported in microseconds, unlike the three above, so divide by 1000 before comparing.
BENCHMARK(BM_CsbTwinLoadVerified)->Unit(benchmark::kMicrosecond);
