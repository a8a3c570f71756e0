#pragma once
// A script engine stand-in: runs no script, records the objects and handlers it is
// told to free, and answers every event with 0 unless a test overrides sendEvent.

#include <vector>

#include "tessera/core/TSScriptSupport.h"

namespace tessera {
namespace testing {

class RecordingScriptEngine : public ScriptEngineProtocol {
public:
    explicit RecordingScriptEngine(int scriptType = kScriptTypeLua) : scriptType(scriptType) {}

    int getScriptType() override { return scriptType; }
    void removeScriptObject(Ref* obj) override { removedObjects.push_back(obj); }
    void removeScriptHandler(int handler) override { removedHandlers.push_back(handler); }
    int duplicateScriptHandler(int handler) override { return handler; }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(ScriptEvent*) override { return 0; }
    bool handleAssert(const char*) override { return false; }
    void setCalledFromScript(bool flag) override { calledFromScript = flag; }
    bool isCalledFromScript() override { return calledFromScript; }
    bool parseConfig(int, const char*) override { return false; }

    int scriptType;
    bool calledFromScript = false;
    std::vector<Ref*> removedObjects;
    std::vector<int> removedHandlers;
};

} // namespace testing
} // namespace tessera
