// The player's last words: the script errors' total and the exit status it gives.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "PlayerEnd.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"

using namespace tessera;

namespace {

// What reportScriptErrors wrote, and the status it returned.
struct Report {
    std::string text;
    int status = 0;
};

Report report(int status) {
    std::FILE* out = std::tmpfile();
    Report r;
    r.status = player::reportScriptErrors(out, status);
    std::rewind(out);
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) r.text += buffer;
    std::fclose(out);
    return r;
}

TEST(PlayerEndTest, WithoutALuaEngineThereIsNothingToReport) {
    ScriptEngineManager::getInstance()->removeScriptEngine();
    const Report r = report(0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "");
}

TEST(PlayerEndTest, TheTotalGivesStatusThreeAtAnySize) {
    AutoreleasePool pool("player end test");
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    LuaStack* stack = engine->getLuaStack();
    // Totals past an int: 2^31 is negative in 32 bits, 2^32 is 0.
    const struct {
        std::int64_t errors;
        int status;  // the run's status before the errors count
        int expected;
        const char* line;
    } cases[] = {
        {0, 0, 0, ""},
        {0, 1, 1, ""},
        {1, 0, 3, "tessera-player: 1 script error was reported during the run (see the log)\n"},
        {2147483648LL, 0, 3, "tessera-player: 2147483648 script errors were reported during the run (see the log)\n"},
        {4294967296LL, 0, 3, "tessera-player: 4294967296 script errors were reported during the run (see the log)\n"},
        // A screenshot that could not be written keeps its status; the total is still told.
        {4294967296LL, 1, 1, "tessera-player: 4294967296 script errors were reported during the run (see the log)\n"},
    };
    for (const auto& c : cases) {
        stack->presetErrorCountsForTesting(c.errors, 0);
        const Report r = report(c.status);
        EXPECT_EQ(r.status, c.expected) << c.errors << " errors";
        EXPECT_EQ(r.text, c.line) << c.errors << " errors";
    }
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

} // namespace
