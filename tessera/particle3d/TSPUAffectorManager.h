#pragma once
// Maps the affector type words of particle scripts to the translators of their
// properties and to new affectors. "Dummy01" and "Dummy02" only reach the shared force
// and collider translators and create nothing.

#include <string>

namespace tessera {

class PUAffector;
class PUScriptTranslator;

class PUAffectorManager {
public:
    static constexpr int TYPE_COUNT = 26;

    static PUAffectorManager* getInstance();
    ~PUAffectorManager();
    PUAffectorManager(const PUAffectorManager&) = delete;
    PUAffectorManager& operator=(const PUAffectorManager&) = delete;

    // The manager keeps the translator; null for any other word.
    PUScriptTranslator* getTranslator(const std::string& type);
    // A new autoreleased affector of the type, or null.
    PUAffector* createAffector(const std::string& type);
    // The type words in the order they are tested.
    static const char* typeWord(int index);

private:
    PUAffectorManager();

    PUScriptTranslator* _translators[TYPE_COUNT];
};

} // namespace tessera
