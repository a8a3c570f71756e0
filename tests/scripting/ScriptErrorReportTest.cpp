// Where script errors are heard: load errors in the log even when the game has its own
// handler (which hears of them too), and each distinct error written once, then counted.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LuaTestHost.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace tessera {
namespace testing {
namespace {

using ScriptErrorReportTest = LuaEngineTest;

TEST_F(ScriptErrorReportTest, LoadErrorsAreLoggedAndTheHandlerHearsThemToo) {
    TempDir dir("script-error-report");
    const std::string bad = dir.path() + "/bad.lua";
    writeAll(bad, "\nlocal y = = 2");
    run("seen = {} function __G__TRACKBACK__(m) seen[#seen + 1] = m end");
    // What Lua itself says of the same code under the same chunk names.
    run("_, direct = loadstring('local x = = 1')");
    const std::string codeMessage = globalString("direct");
    run("_, direct = loadstring('\\nlocal y = = 2', '" + bad + "')");
    const std::string fileMessage = globalString("direct");
    ASSERT_NE(codeMessage.find("unexpected symbol near '='"), std::string::npos) << codeMessage;
    ASSERT_NE(fileMessage.find(bad + "\"]:2: unexpected symbol near '='"), std::string::npos) << fileMessage;
    const std::string missing = "cannot run the script " + dir.path() + "/missing: not found";

    struct Case {
        const char* what;
        std::function<int()> load;
        std::string heard;  // the handler's argument; the log line is "[LUA-error] " + it
    } cases[] = {
        {"code string", [&] { return engine->executeString("local x = = 1"); }, codeMessage},
        {"script file", [&] { return engine->executeScriptFile(bad.c_str()); }, fileMessage},
        {"missing file", [&] { return engine->executeScriptFile((dir.path() + "/missing.lua").c_str()); }, missing},
    };
    int heard = 0;
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(c.load(), 0) << c.what;
        EXPECT_EQ(lua_gettop(L), 0) << c.what;
        ASSERT_EQ(log.all().size(), 1u) << c.what;
        EXPECT_EQ(log.all()[0], "[LUA-error] " + c.heard + "\n") << c.what;
        run("count, last = #seen, seen[#seen]");
        EXPECT_EQ(globalNumber("count"), ++heard) << c.what;
        EXPECT_EQ(globalString("last"), c.heard) << c.what;
        EXPECT_EQ(stack->getScriptErrorCount(), heard) << c.what;
    }
    // A runtime error still goes to the handler alone, its text unchanged.
    LogCapture log;
    EXPECT_EQ(engine->executeString("error('at run time', 0)"), 0);
    run("count, last = #seen, seen[#seen]");
    EXPECT_EQ(globalNumber("count"), 4);
    EXPECT_EQ(globalString("last"), "at run time");
    EXPECT_EQ(log.all().size(), 0u);
}

TEST_F(ScriptErrorReportTest, AHandlerThatFailsIsLogged) {
    TempDir dir("script-error-handler");
    const std::string raises = dir.path() + "/raises.lua";
    writeAll(raises, "error('chunk failed')\nreturn {}");
    run("calls = 0 function __G__TRACKBACK__(m) calls = calls + 1 error('handler broke on ' .. m, 0) end");
    struct Case {
        const char* what;
        std::function<void()> fail;
        std::vector<std::string> logged;
    } cases[] = {
        // Lua replaces the handler's own error: what it was given is lost with it.
        {"runtime error", [&] { engine->executeString("error('at run time')"); },
         {"[LUA-error] __G__TRACKBACK__ failed: error in error handling\n"}},
        {"compile error", [&] { engine->executeString("this is not lua"); },
         {"[LUA-error] [string \"this is not lua\"]:1: '=' expected near 'is'\n",
          "[LUA-error] __G__TRACKBACK__ failed: handler broke on [string \"this is not lua\"]:1:"}},
        // The handler runs where the chunk raised, before the engine's report is made.
        {"component chunk", [&] { run("ts.ComponentLua:create('" + raises + "')"); },
         {"[LUA-error] __G__TRACKBACK__ failed: handler broke on [string \"" + raises + "\"]:1: chunk failed\n",
          "[LUA-error] script component " + raises + ": [string \"" + raises + "\"]:1: chunk failed\nstack traceback:\n"}},
    };
    int errors = 0;
    for (const Case& c : cases) {
        LogCapture log;
        c.fail();
        EXPECT_EQ(globalNumber("calls"), ++errors) << c.what;
        EXPECT_EQ(stack->getScriptErrorCount(), errors) << c.what;
        EXPECT_EQ(lua_gettop(L), 0) << c.what;
        ASSERT_EQ(log.all().size(), c.logged.size()) << c.what;
        for (size_t i = 0; i < c.logged.size(); ++i) {
            EXPECT_EQ(log.all()[i].rfind(c.logged[i], 0), 0u) << c.what << ": " << log.all()[i];
        }
    }
}

TEST_F(ScriptErrorReportTest, OneErrorEveryFrameIsOneEntryAndACount) {
    run("function tick() error('every frame') end");
    LogCapture log;
    for (int frame = 0; frame < 25; ++frame) engine->executeGlobalFunction("tick");
    EXPECT_EQ(stack->getScriptErrorCount(), 25);
    ASSERT_EQ(log.all().size(), 2u);
    EXPECT_EQ(log.count("[string \"function tick() error('every frame') end\"]:1: every frame\nstack traceback:"), 1);
    EXPECT_EQ(log.all()[1],
              "[LUA-error] the same error again (10 times): "
              "[string \"function tick() error('every frame') end\"]:1: every frame\n");
    stack->flushErrorRepeats();
    ASSERT_EQ(log.all().size(), 3u);
    EXPECT_EQ(log.count("[LUA-error] the same error again (24 times): [string"), 1);
    // Said once: a second flush has nothing new to tell.
    stack->flushErrorRepeats();
    EXPECT_EQ(log.all().size(), 3u);
}

TEST_F(ScriptErrorReportTest, TwoErrorsInTurnAreTwoEntriesAndTheirCounts) {
    run("function first() error('first failed') end");
    run("function second() error('second failed') end");
    const std::string first = "[string \"function first() error('first failed') end\"]:1: first failed";
    const std::string second = "[string \"function second() error('second failed') end\"]:1: second failed";
    LogCapture log;
    for (int frame = 0; frame < 25; ++frame) {
        engine->executeGlobalFunction("first");
        engine->executeGlobalFunction("second");
    }
    EXPECT_EQ(stack->getScriptErrorCount(), 50);
    EXPECT_EQ(log.count("[LUA-error] " + first + "\nstack traceback:"), 1);
    EXPECT_EQ(log.count("[LUA-error] " + second + "\nstack traceback:"), 1);
    EXPECT_EQ(log.count("[LUA-error] the same error again (10 times): " + first + "\n"), 1);
    EXPECT_EQ(log.count("[LUA-error] the same error again (10 times): " + second + "\n"), 1);
    EXPECT_EQ(log.all().size(), 4u);
    stack->flushErrorRepeats();
    EXPECT_EQ(log.count("[LUA-error] the same error again (24 times): " + first + "\n"), 1);
    EXPECT_EQ(log.count("[LUA-error] the same error again (24 times): " + second + "\n"), 1);
    EXPECT_EQ(log.all().size(), 6u);
}

TEST_F(ScriptErrorReportTest, AnErrorForgottenAmongManyIsCountedThenWrittenAgain) {
    // 17 distinct errors: one more than the log remembers.
    run("function fail(n) error('error ' .. n, 0) end");
    LogCapture log;
    auto fail = [&](int n) {
        lua_getglobal(L, "fail");
        lua_pushinteger(L, n);
        stack->executeFunction(1);
    };
    for (int repeat = 0; repeat < 3; ++repeat) fail(0);
    for (int n = 1; n <= 16; ++n) fail(n);
    // Pushing out error 0 tells its repeats before error 16's entry.
    ASSERT_EQ(log.all().size(), 18u);
    EXPECT_EQ(log.all()[16], "[LUA-error] the same error again (2 times): error 0 (at [string \"function fail(n) "
                             "error('error ' .. n, 0) end\"]:1)\n");
    EXPECT_EQ(log.all()[17].rfind("[LUA-error] error 16 (at", 0), 0u) << log.all()[17];
    fail(0);
    EXPECT_EQ(log.count("error 0 (at [string \"function fail(n) error('error ' .. n, 0) end\"]:1)\nstack traceback:"),
              2);
    // Repeats of the rest are still counted.
    fail(16);
    fail(16);
    stack->flushErrorRepeats();
    EXPECT_EQ(log.count("the same error again (2 times): error 16 (at"), 1);
    EXPECT_EQ(stack->getScriptErrorCount(), 3 + 16 + 3);
}

TEST_F(ScriptErrorReportTest, ClosingTheStateTellsTheRepeatsNotYetTold) {
    run("function tick() error('until the end', 0) end");
    LogCapture log;
    for (int frame = 0; frame < 4; ++frame) engine->executeGlobalFunction("tick");
    EXPECT_EQ(log.all().size(), 1u);
    // The test's pool holds the stack too: let go of it so that the engine's end closes it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ScriptEngineManager::getInstance()->removeScriptEngine();
    ASSERT_EQ(log.all().size(), 2u);
    EXPECT_EQ(log.all()[1].rfind("[LUA-error] the same error again (3 times): until the end (at ", 0), 0u)
        << log.all()[1];
}

TEST_F(ScriptErrorReportTest, CountsGoPastTheRangeOfAnInt) {
    // The total and the repeats of one error start just below 2^31, 2^32 and a power of
    // ten through the test hook; the errors after them must not wrap either count.
    const std::int64_t intMax = 2147483647;
    run("function tick() error('for ever', 0) end");
    LogCapture log;
    engine->executeGlobalFunction("tick");
    struct Case {
        std::int64_t total, repeats;
        int errors;
        const char* told;  // the count line the last error or the flush writes
        bool atOnce;       // a power of ten: the error itself writes it, before any flush
    } cases[] = {
        {intMax - 1, intMax - 1, 3, "(2147483649 times)", false},
        {2 * intMax + 1, 2 * intMax + 1, 1, "(4294967296 times)", false},  // 2^32: 0 in 32 bits
        {9999999999, 9999999999, 1, "(10000000000 times)", true},  // 1410065408 in 32 bits
    };
    for (const Case& c : cases) {
        stack->presetErrorCountsForTesting(c.total, c.repeats);
        for (int i = 0; i < c.errors; ++i) engine->executeGlobalFunction("tick");
        EXPECT_EQ(stack->getScriptErrorCount(), c.total + c.errors) << c.told;
        EXPECT_GT(stack->getScriptErrorCount(), 0) << "the player's exit status 3 depends on it";
        const std::string line = std::string("[LUA-error] the same error again ") + c.told + ": for ever (at ";
        EXPECT_EQ(log.count(line), c.atOnce ? 1 : 0) << c.told << " before the flush";
        stack->flushErrorRepeats();
        EXPECT_EQ(log.count(line), 1) << c.told << " after the flush";
    }
}

} // namespace
} // namespace testing
} // namespace tessera
