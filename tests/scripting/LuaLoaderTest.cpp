/*
 * Drives require through package.path and checks which file answers for a module name and what is
 * reported when none loads. Each test sets package.path first, because the module prefixes come
 * from it, and then usually goes through requireResult. Found modules are told apart by the string
 * they return, and failures by their error text. Tests that need broken, empty or compiled files
 * write them into a temporary directory.
 */
#include <gtest/gtest.h>

#include <string>

#include "LuaTestHost.h"
#include "support/TempDir.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptLoader.h"

namespace tessera {
namespace testing {
namespace {

const std::string kModules = TESSERA_TEST_FIXTURES "/modules";

class LuaLoaderTest : public LuaEngineTest {
protected:
    // Clears package.loaded first, since require would otherwise hand back the cached value and
    // skip the search. As pcall puts either the module's value or the error message in result, the
    // same helper serves the success and failure tests. The name is pasted between single quotes,
    // so it must contain none.
    std::string requireResult(const std::string& name) {
        run("package.loaded['" + name + "'] = nil ok, result = pcall(require, '" + name + "')");
        return globalString("result");
    }
};

TEST_F(LuaLoaderTest, ModuleNamesMapToLuacThenLua) {
    run("package.path = '" + kModules + "/?.lua'");
    struct Case {
        const char* name;
        const char* result;
    } cases[] = {
        {"both", "both.luac"},          {"both.lua", "both.luac"}, {"both.luac", "both.luac"},
        {"pkg.inner", "pkg.inner.luac"}, {"pkg.inner.lua", "pkg.inner.luac"},
    };
    // The .luac file wins where both exist, and an ending on the name makes no difference:
    // "pkg.inner.lua" gives the same result as "pkg.inner".
    for (const Case& c : cases) EXPECT_EQ(requireResult(c.name), c.result) << c.name;
}

TEST_F(LuaLoaderTest, EntriesGiveThePrefixUpToTheMark) {
    // An entry without "?.lua" is the prefix as it stands; entries are tried left to right.
    run("package.path = '" + kModules + "/nowhere/?.lua;" + kModules + "/scripts/'");
    EXPECT_EQ(requireResult("only"), "scripts.only");
    run("package.path = '" + kModules + "/scripts/?.lua;" + kModules + "/?.lua'");
    EXPECT_EQ(requireResult("both"), "both.luac");
}

TEST_F(LuaLoaderTest, DotSlashEntriesGoThroughTheSearchPaths) {
    FileUtils* files = FileUtils::getInstance();
    // The search paths belong to the shared FileUtils instance, so they must be put back for later
    // tests. The check in between is an EXPECT, which lets the restore run even when it fails.
    std::vector<std::string> saved = files->getSearchPaths();
    files->setSearchPaths({kModules + "/"});
    run("package.path = './?.lua'");
    EXPECT_EQ(requireResult("pkg.inner"), "pkg.inner.luac");
    files->setSearchPaths(saved);
}

TEST_F(LuaLoaderTest, CompileErrorsAndMissingModulesRaise) {
    run("package.path = '" + kModules + "/?.lua'");
    std::string broken = requireResult("broken");
    EXPECT_NE(broken.find(kModules + "/broken.lua"), std::string::npos) << "chunk named by its path: " << broken;
    std::string missing = requireResult("no.such.module");
    EXPECT_NE(missing.find("module 'no.such.module' not found"), std::string::npos) << missing;
    run("ok, err = pcall(require, {})");
    EXPECT_EQ(globalString("ok"), "<boolean>");
}

TEST_F(LuaLoaderTest, LoadProblemNamesTheFileAndWhy) {
    TempDir dir("loader-problem");
    writeAll(dir.path() + "/good.lua", "RAN = true");
    writeAll(dir.path() + "/broken.lua", "local x = = 1");
    writeAll(dir.path() + "/empty.lua", "");
    writeAll(dir.path() + "/sealed.luac", "SIGNabc");  // too short to decipher
    // The sign must match the first four bytes of sealed.luac, so that the file is taken for an
    // enciphered one.
    stack->setCipherKeyAndSign("0123456789abcdef", 16, "SIGN", 4);
    run("package.path = '" + dir.path() + "/?.lua'");
    const std::string base = dir.path() + "/";
    struct Case {
        const char* module;
        std::string problem;
    } cases[] = {
        {"good", ""},
        {"missing", base + "missing.luac or " + base + "missing.lua: not found"},
        {"broken", base + "broken.lua: [string \"" + base + "broken.lua\"]:1: unexpected symbol near '='"},
        {"empty", base + "empty.lua: empty or unreadable"},
        {"sealed", base + "sealed.luac: cannot decipher (wrong key or damaged file)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(luahost_script_load_problem(L, c.module), c.problem) << c.module;
        // The check has to leave the Lua stack balanced for each outcome, success included.
        EXPECT_EQ(lua_gettop(L), 0) << c.module;
    }
    EXPECT_EQ(globalString("RAN"), "<nil>") << "compiled, never run";
}

TEST_F(LuaLoaderTest, BytecodeWithoutTheSignLoads) {
    TempDir dir("loader-bytecode");
    run("bytes = string.dump(function() return 'from bytecode' end)");
    lua_getglobal(L, "bytes");
    size_t length = 0;
    // A bytecode dump can contain zero bytes, so the length comes from Lua and the file is written
    // from pointer and length.
    const char* bytes = lua_tolstring(L, -1, &length);
    writeAll(dir.path() + "/compiled.luac", std::string(bytes, length));
    lua_settop(L, 0);
    // A cipher that is on does not touch unsigned files.
    stack->setCipherKeyAndSign("0123456789abcdef", 16, "SIGN", 4);
    run("package.path = '" + dir.path() + "/?.lua'");
    EXPECT_EQ(requireResult("compiled"), "from bytecode");
}

} // namespace
} // namespace testing
} // namespace tessera
