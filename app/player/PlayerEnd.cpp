/*
 * Turns the Lua engine's error count into a closing message and an exit status.
 */
#include "PlayerEnd.h"

#include "tessera/core/TSScriptSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"

namespace player {

std::int64_t flushScriptErrors() {
    auto* engine = dynamic_cast<tessera::LuaEngine*>(tessera::ScriptEngineManager::currentEngine());
    if (engine == nullptr) return 0;
    engine->getLuaStack()->flushErrorRepeats();
    return engine->getLuaStack()->getScriptErrorCount();
}

int reportScriptErrors(std::FILE* out, int status) {
    const std::int64_t errors = flushScriptErrors();
    if (errors <= 0) return status;
    std::fprintf(out, "tessera-player: %lld script error%s reported during the run (see the log)\n",
                 static_cast<long long>(errors), errors == 1 ? " was" : "s were");
    // An earlier failure keeps its own status: with status 1 and two errors the line is still
    // written, but 1 is returned.
    return status == 0 ? 3 : status;
}

} // namespace player
