#pragma once
// The skeletal animation module for scripts: the generated "sp" classes of
// tools/bindgen/sp.ini and the hand-written functions of "sp.SkeletonAnimation".

#include <string>

#include "tessera/editor-support/spine/TSSkeletonAnimation.h"

struct lua_State;

namespace tessera {

// The skeletal animation node scripts create: it frees its Lua handlers when it dies.
class LuaSkeletonAnimation : public spine::SkeletonAnimation {
public:
    // Null when either file cannot be read.
    static LuaSkeletonAnimation* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                float scale = 1);
    ~LuaSkeletonAnimation() override;
};

// Calls the Lua function of handler `id` with the event table of one track event
// ("type", "trackIndex", "animation", "loopCount" and, for keyed events, "eventData").
void sendSpineEventToLua(spine::SkeletonAnimation* node, int id, int kind, int trackIndex, int loopCount,
                         const skeletal::Event* event);

// When "_G" is a table: opens module "sp", then adds the hand-written functions. Returns 1.
int open_spine_bindings(lua_State* L);
int register_spine_manual_bindings(lua_State* L);

} // namespace tessera
