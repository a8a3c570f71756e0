#pragma once
// A node component whose behaviour is a Lua script: the script returns a table of
// functions, and the component forwards the node's enter, exit and per-frame update to
// its "onEnter", "onExit" and "update".

#include <string>

#include "tessera/scene2d/TSComponent.h"

namespace tessera {

class ComponentLua : public Component {
public:
    // Runs the script at once; a component whose script cannot be read or run, or does
    // not return a table, exists but forwards nothing. Null only when allocation fails.
    static ComponentLua* create(const std::string& scriptFileName);

    // Pushes the script's table (nil when not loaded) onto the Lua stack; returns null.
    void* getScriptObject() const;
    bool isLoaded() const { return _loaded; }
    const std::string& getScriptFileName() const { return _scriptFileName; }

    void update(float delta) override;
    void onEnter() override;
    void onExit() override;

protected:
    explicit ComponentLua(const std::string& scriptFileName);
    ~ComponentLua() override;

    bool loadAndExecuteScript();
    void callScriptFunction(const char* name, const float* delta);

    std::string _scriptFileName;
    bool _loaded = false;
    std::string _tableKey;  // key in the registry table "component"
};

} // namespace tessera
