#pragma once
// Shared by the 3D particle tests: fixture paths, scripts compiled from text, and
// components that record what the technique calls on them.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "tessera/particle3d/TSPUAffector.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"
#include "tessera/particle3d/TSPURender.h"
#include "tessera/particle3d/TSPUScriptCompiler.h"

namespace tessera {
namespace testing {

inline std::string particle3dFixture(const std::string& name) {
    return std::string(TESSERA_TEST_FIXTURES) + "/" + name;
}

// A table the Python model wrote: one row of whitespace-separated numbers per line, every
// row as wide as the first. A missing or empty table, or a row that is not all numbers or
// is narrower, fails the calling test (a table loop would otherwise check nothing) and
// gives no rows.
template <typename T = float>
std::vector<std::vector<T>> particle3dTableAt(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        ADD_FAILURE() << "no table " << path;
        return {};
    }
    std::vector<std::vector<T>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream values(line);
        std::vector<T> row;
        T value = 0;
        while (values >> value) row.push_back(value);
        if (!values.eof() || row.empty() || (!rows.empty() && row.size() < rows.front().size())) {
            ADD_FAILURE() << path << " line " << rows.size() + 1 << " is not a row of numbers: " << line;
            return {};
        }
        rows.push_back(row);
    }
    if (rows.empty()) ADD_FAILURE() << "the table " << path << " is empty";
    return rows;
}

template <typename T = float>
std::vector<std::vector<T>> particle3dTable(const std::string& name) {
    return particle3dTableAt<T>(particle3dFixture("tables/" + name));
}

// Writes `text` to a fresh file (the compiler caches by path) and compiles it.
class ScriptText {
public:
    explicit ScriptText(const std::string& text, const std::string& name = "scripts/script.pu")
        : _dir("particle3d"), _path(_dir.path() + "/" + name) {
        writeAll(_path, text);
    }
    const PUAbstractNodeList* compile() {
        bool first = false;
        return PUScriptCompiler::getInstance()->compile(_path, first);
    }
    const std::string& path() const { return _path; }
    const std::string& dir() const { return _dir.path(); }

private:
    TempDir _dir;
    std::string _path;
};

// The object node at `index` of a list, or null for another kind.
inline PUObjectAbstractNode* objectAt(const PUAbstractNodeList& nodes, size_t index) {
    if (index >= nodes.size() || nodes[index]->type != ANT_OBJECT) return nullptr;
    return static_cast<PUObjectAbstractNode*>(nodes[index]);
}

inline PUPropertyAbstractNode* propertyAt(const PUAbstractNodeList& nodes, size_t index) {
    if (index >= nodes.size() || nodes[index]->type != ANT_PROPERTY) return nullptr;
    return static_cast<PUPropertyAbstractNode*>(nodes[index]);
}

// A scripted system loaded from text, held for the test's length.
struct TranslatedSystem {
    explicit TranslatedSystem(const std::string& text) : script(text) {
        system = PUParticleSystem3D::create(script.path());
        if (system != nullptr) system->retain();
    }
    ~TranslatedSystem() {
        if (system != nullptr) system->release();
    }
    PUParticleSystem3D* technique(size_t index) const {
        if (system == nullptr || index >= static_cast<size_t>(system->getChildren().size())) return nullptr;
        return dynamic_cast<PUParticleSystem3D*>(system->getChildren().at(index));
    }
    ScriptText script;
    PUParticleSystem3D* system = nullptr;
};

// Records every call the technique makes on its render.
class RecordingRender : public PURender {
public:
    static RecordingRender* create() {
        auto* render = new RecordingRender();
        render->autorelease();
        return render;
    }
    void render(Renderer*, const Mat4&, ParticleSystem3D*) override { calls.push_back("render"); }
    void onSystemStarted() override {
        PURender::onSystemStarted();
        calls.push_back("started");
    }
    void onSystemStopped() override {
        PURender::onSystemStopped();
        calls.push_back("stopped");
    }
    void prepare() override { calls.push_back("prepare"); }
    void unprepare() override { calls.push_back("unprepare"); }
    void updateRender(PUParticle3D*, float, bool firstParticle) override {
        calls.push_back(firstParticle ? "update-first" : "update");
    }
    PURender* clone() override {
        RecordingRender* render = create();
        copyAttributesTo(render);
        return render;
    }
    void setRotatesWithNode(bool rotates) { _rotatesWithNode = rotates; }
    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == call ? 1 : 0;
        return n;
    }

    std::vector<std::string> calls;
};

// An affector that records calls and, when asked, pushes particles along x.
class RecordingAffector : public PUAffector {
public:
    static RecordingAffector* create() {
        auto* affector = new RecordingAffector();
        affector->autorelease();
        return affector;
    }
    void preUpdate(float) override { calls.push_back("pre"); }
    void applyToParticle(PUParticle3D* particle, float) override {
        calls.push_back("apply");
        particle->position.x += push;
    }
    void postUpdate(float) override { calls.push_back("post"); }
    void firstParticleUpdate(PUParticle3D*, float) override { calls.push_back("first"); }
    void initEmittedParticle(PUParticle3D*) override { calls.push_back("emitted"); }
    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == call ? 1 : 0;
        return n;
    }

    float push = 0.f;
    std::vector<std::string> calls;
};

// Notes every emission and expiry with the particle's state at that moment.
class RecordingListener : public PUListener {
public:
    struct Event {
        bool emitted;
        PUParticle3D* particle;
        Vec3 position;
        uint32_t eventFlags;
    };
    void onParticleEmitted(PUParticleSystem3D*, PUParticle3D* particle) override {
        events.push_back({true, particle, particle->position, particle->eventFlags});
    }
    void onParticleExpired(PUParticleSystem3D*, PUParticle3D* particle) override {
        events.push_back({false, particle, particle->position, particle->eventFlags});
    }
    int emitted() const {
        int n = 0;
        for (const Event& e : events) n += e.emitted ? 1 : 0;
        return n;
    }
    int expired() const { return static_cast<int>(events.size()) - emitted(); }

    std::vector<Event> events;
};

} // namespace testing
} // namespace tessera
