#pragma once
// Maps the emitter type words of particle scripts to emitter classes and to their
// type-specific translators. A word answers null until its class exists.

#include <string>

namespace tessera {

class PUEmitter;
class PUScriptTranslator;
class PUPointEmitterTranslator;

class PUEmitterManager {
public:
    static PUEmitterManager* getInstance();
    ~PUEmitterManager();

    PUScriptTranslator* findTranslator(const std::string& type);
    // A new autoreleased emitter of the type, or null.
    PUEmitter* createEmitter(const std::string& type);

private:
    PUEmitterManager();

    PUPointEmitterTranslator* _pointEmitterTranslator;
    PUScriptTranslator* _sphereSurfaceEmitterTranslator;
    PUScriptTranslator* _positionEmitterTranslator;
    PUScriptTranslator* _slaveEmitterTranslator;
};

} // namespace tessera
