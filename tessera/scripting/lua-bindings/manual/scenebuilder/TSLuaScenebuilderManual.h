#pragma once
// Scripts' way into legacy scene files: the proxy class "ts.TSBProxy" and the hand-written
// functions of the generated reader classes.

#include "tessera/scene2d/TSLayer.h"

struct lua_State;

namespace tessera {
namespace scenebuilder {
class TSBReader;
}
} // namespace tessera

// Creates readers, loads files with itself as the owner, names the Lua type of a loaded node
// and attaches Lua functions to menu items and controls. Its run-time type name is part of the
// scripting interface, so it lives outside the engine's namespace.
class TSBProxy : public tessera::Layer {
public:
    static TSBProxy* create();
    ~TSBProxy() override;

    // A reader over the shared loader library, with no hooks.
    static tessera::scenebuilder::TSBReader* createTSBReader();
    tessera::Node* readTSBFromFile(const char* fileName, tessera::scenebuilder::TSBReader* reader,
                                   bool setOwner = true);
    // The Lua type to cast `node` to: "No Support" for other classes, null for no node.
    const char* getNodeTypeName(tessera::Node* node);
    // Registers `handler` on a menu item (type 1) or, per set bit of `controlEvents`, on a
    // control (types 7 to 15). False when the node is neither: the caller still owns the id.
    bool setCallback(tessera::Node* node, int handler, int controlEvents = 1);
};

namespace tessera {

// Opens the generated scenebuilder classes of module "ts" and adds the hand-written functions
// when the global "_G" is a table. Returns 1.
int open_scenebuilder_bindings(lua_State* L);
int register_scenebuilder_manual_bindings(lua_State* L);
int register_tsbproxy_bindings(lua_State* L);

} // namespace tessera
