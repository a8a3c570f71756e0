/*
 * Turns a type word into an index and uses that index for two parallel lists: a table of creation
 * functions and an array of translators. Emitters are made anew on each request, while the
 * translators are built once with the single manager and shared until it is destroyed. Both lists
 * must keep the same order.
 */
#include "tessera/particle3d/TSPUEmitterManager.h"

#include "tessera/particle3d/TSPUMeshSurfaceEmitter.h"
#include "tessera/particle3d/TSPUPointEmitter.h"
#include "tessera/particle3d/TSPUPositionEmitter.h"
#include "tessera/particle3d/TSPUShapeEmitter.h"
#include "tessera/particle3d/TSPUSlaveEmitter.h"
#include "tessera/particle3d/TSPUSphereSurfaceEmitter.h"

namespace tessera {

namespace {
// Wraps each class's create() in one signature returning the base pointer, so that the table can
// hold them all.
template <class T>
PUEmitter* emitterManagerMake() {
    return T::create();
}

struct PUEmitterKind {
    const char* word;
    PUEmitter* (*create)();
};

// Compared in this order; the translators are made in it too.
const PUEmitterKind kPUEmitterKinds[PUEmitterManager::TYPE_COUNT] = {
    {"Box", &emitterManagerMake<TSPUBoxEmitter>},
    {"Circle", &emitterManagerMake<PUCircleEmitter>},
    {"Line", &emitterManagerMake<PULineEmitter>},
    {"MeshSurface", &emitterManagerMake<PUMeshSurfaceEmitter>},
    {"Point", &emitterManagerMake<PUPointEmitter>},
    {"Position", &emitterManagerMake<PUPositionEmitter>},
    {"Slave", &emitterManagerMake<PUSlaveEmitter>},
    {"SphereSurface", &emitterManagerMake<PUSphereSurfaceEmitter>},
};

// The match is exact and case-sensitive: "Circle" gives 1, "circle" gives -1.
int emitterManagerIndex(const std::string& type) {
    for (int i = 0; i < PUEmitterManager::TYPE_COUNT; ++i) {
        if (type == kPUEmitterKinds[i].word) return i;
    }
    return -1;  // "Vertex" among them: it has no class
}
} // namespace

PUEmitterManager* PUEmitterManager::getInstance() {
    // Built on the first call and destroyed at program exit; callers must not delete it.
    static PUEmitterManager instance;
    return &instance;
}

// Position decides the pairing: "Point" is index 4 in the table, so its translator must be fifth
// here. A new type needs an entry in both lists and a higher TYPE_COUNT.
PUEmitterManager::PUEmitterManager()
    : _translators{new TSPUBoxEmitterTranslator(),  new PUCircleEmitterTranslator(),
                   new PULineEmitterTranslator(),   new PUMeshSurfaceEmitterTranslator(),
                   new PUPointEmitterTranslator(),  new PUPositionEmitterTranslator(),
                   new PUSlaveEmitterTranslator(),  new PUSphereSurfaceEmitterTranslator()} {}

PUEmitterManager::~PUEmitterManager() {
    for (int i = TYPE_COUNT - 1; i >= 0; --i) delete _translators[i];
}

PUScriptTranslator* PUEmitterManager::findTranslator(const std::string& type) {
    // The translator stays the manager's property, so callers only borrow it.
    const int index = emitterManagerIndex(type);
    return index < 0 ? nullptr : _translators[index];
}

PUEmitter* PUEmitterManager::createEmitter(const std::string& type) {
    const int index = emitterManagerIndex(type);
    return index < 0 ? nullptr : kPUEmitterKinds[index].create();
}

} // namespace tessera
