#include "tessera/particle3d/TSPUAffectorManager.h"

namespace tessera {

PUAffectorManager* PUAffectorManager::getInstance() {
    static PUAffectorManager instance;
    return &instance;
}

PUScriptTranslator* PUAffectorManager::getTranslator(const std::string& /*type*/) { return nullptr; }

PUAffector* PUAffectorManager::createAffector(const std::string& /*type*/) { return nullptr; }

} // namespace tessera
