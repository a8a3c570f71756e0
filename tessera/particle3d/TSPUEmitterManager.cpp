#include "tessera/particle3d/TSPUEmitterManager.h"

#include "tessera/particle3d/TSPUPointEmitter.h"

namespace tessera {

PUEmitterManager* PUEmitterManager::getInstance() {
    static PUEmitterManager instance;
    return &instance;
}

PUEmitterManager::PUEmitterManager() : _pointEmitterTranslator(new PUPointEmitterTranslator()) {}

PUEmitterManager::~PUEmitterManager() { delete _pointEmitterTranslator; }

PUScriptTranslator* PUEmitterManager::findTranslator(const std::string& type) {
    if (type == "Point") return _pointEmitterTranslator;
    return nullptr;
}

PUEmitter* PUEmitterManager::createEmitter(const std::string& type) {
    if (type == "Point") return PUPointEmitter::create();
    return nullptr;
}

} // namespace tessera
