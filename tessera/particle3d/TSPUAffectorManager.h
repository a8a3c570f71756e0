#pragma once
// Maps affector type words to affector classes and their translators. A word answers
// null until its class exists.

#include <string>

namespace tessera {

class PUAffector;
class PUScriptTranslator;

class PUAffectorManager {
public:
    static PUAffectorManager* getInstance();

    PUScriptTranslator* getTranslator(const std::string& type);
    // A new autoreleased affector of the type, or null.
    PUAffector* createAffector(const std::string& type);

private:
    PUAffectorManager() = default;
};

} // namespace tessera
