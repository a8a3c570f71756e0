#include "tessera/particle3d/TSPUEmitterManager.h"

#include "tessera/particle3d/TSPUPointEmitter.h"
#include "tessera/particle3d/TSPUPositionEmitter.h"
#include "tessera/particle3d/TSPUSlaveEmitter.h"
#include "tessera/particle3d/TSPUSphereSurfaceEmitter.h"

namespace tessera {

PUEmitterManager* PUEmitterManager::getInstance() {
    static PUEmitterManager instance;
    return &instance;
}

PUEmitterManager::PUEmitterManager()
    : _pointEmitterTranslator(new PUPointEmitterTranslator()),
      _sphereSurfaceEmitterTranslator(new PUSphereSurfaceEmitterTranslator()),
      _positionEmitterTranslator(new PUPositionEmitterTranslator()),
      _slaveEmitterTranslator(new PUSlaveEmitterTranslator()) {}

PUEmitterManager::~PUEmitterManager() {
    delete _slaveEmitterTranslator;
    delete _positionEmitterTranslator;
    delete _sphereSurfaceEmitterTranslator;
    delete _pointEmitterTranslator;
}

PUScriptTranslator* PUEmitterManager::findTranslator(const std::string& type) {
    if (type == "Point") return _pointEmitterTranslator;
    if (type == "SphereSurface") return _sphereSurfaceEmitterTranslator;
    if (type == "Position") return _positionEmitterTranslator;
    if (type == "Slave") return _slaveEmitterTranslator;
    return nullptr;
}

PUEmitter* PUEmitterManager::createEmitter(const std::string& type) {
    if (type == "Point") return PUPointEmitter::create();
    if (type == "SphereSurface") return PUSphereSurfaceEmitter::create();
    if (type == "Position") return PUPositionEmitter::create();
    if (type == "Slave") return PUSlaveEmitter::create();
    return nullptr;
}

} // namespace tessera
