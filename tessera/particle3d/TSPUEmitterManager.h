#pragma once
// Maps the emitter type words of particle scripts to emitter classes and to their
// type-specific translators. "Vertex" and any other word answer null.

#include <string>

namespace tessera {

class PUEmitter;
class PUScriptTranslator;

class PUEmitterManager {
public:
    static constexpr int TYPE_COUNT = 8;

    static PUEmitterManager* getInstance();
    ~PUEmitterManager();

    PUScriptTranslator* findTranslator(const std::string& type);
    // A new autoreleased emitter of the type, or null.
    PUEmitter* createEmitter(const std::string& type);

private:
    PUEmitterManager();

    PUScriptTranslator* _translators[TYPE_COUNT];  // in the order of the type table
};

} // namespace tessera
