// Objects that die on another thread than the script engine's: the script side forgets them
// on its own thread, before anything born later at the same address reaches scripts or the
// handler table, and an engine is never deleted under such a death.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "LuaTestHost.h"
#include "tessera/3d/TSBundle3D.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/3d/TSLua3DManual.h"

namespace tessera {
namespace testing {
namespace {

// With the 3D classes, as the launch opens them.
class OtherThreadDeathTest : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        open3D();
    }

    void open3D() {
        open_3d_bindings(L);
        lua_settop(L, 0);
    }

    // A fresh Lua function stored under a handler id.
    int storeFunction() {
        EXPECT_EQ(luaL_dostring(L, "return function() end"), 0);
        const int handler = toluafix_store_function(L, -1);
        lua_settop(L, 0);
        return handler;
    }

    // How many Lua functions are held under handler ids.
    int heldFunctions() {
        int count = 0;
        lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
        lua_rawget(L, LUA_REGISTRYINDEX);
        for (lua_pushnil(L); lua_next(L, -2) != 0; lua_pop(L, 1)) ++count;
        lua_settop(L, 0);
        return count;
    }
};
using HandlerType = ScriptHandlerMgr::HandlerType;

// Built in place, so that the next one takes the dead one's address for certain.
struct PlacedBundle : Bundle3D {};
alignas(PlacedBundle) unsigned char s_bundleStorage[sizeof(PlacedBundle)];

alignas(std::max_align_t) unsigned char s_refStorage[64];
struct PlacedRef : Ref {
    static void* operator new(std::size_t size) {
        static_assert(sizeof(PlacedRef) <= sizeof(s_refStorage), "room for the object");
        (void)size;
        return s_refStorage;
    }
    static void operator delete(void*) {}
};

// A bundle (not reference counted: it says it dies) and a reference-counted object (its
// last release), each pushed as scripts get them and killed as a worker would.
struct Kind {
    const char* name;
    const char* method;
    void* (*make)();
    void (*push)(lua_State* L, void* object);
    void (*kill)(void* object);
};

const Kind kKinds[] = {
    {"a bundle", "getVersion", [] { return static_cast<void*>(new (s_bundleStorage) PlacedBundle()); },
     [](lua_State* L, void* object) { luaconv_push_plain_object(L, object, "ts.Bundle3D"); },
     [](void* object) { static_cast<PlacedBundle*>(object)->~PlacedBundle(); }},
    {"a reference-counted object", "getReferenceCount", [] { return static_cast<void*>(new PlacedRef()); },
     [](lua_State* L, void* object) { luaconv_push_object(L, static_cast<Ref*>(object), "ts.Ref"); },
     [](void* object) { static_cast<Ref*>(object)->release(); }},
};

// What is done first with the object born at the dead one's address.
enum class FirstUse { Push, FindHandler, RegisterHandler, AddCustomHandler };

TEST_F(OtherThreadDeathTest, WhatIsBornAtTheAddressOfOneThatDiedElsewhereIsNew) {
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    for (const Kind& kind : kKinds) {
        for (FirstUse use : {FirstUse::Push, FirstUse::FindHandler, FirstUse::RegisterHandler,
                             FirstUse::AddCustomHandler}) {
            SCOPED_TRACE(std::string(kind.name) + ", first use " + std::to_string(static_cast<int>(use)));
            void* dead = kind.make();
            kind.push(L, dead);
            lua_setglobal(L, "old");
            run("old.mark = 'old'");
            const int oldHandler = storeFunction();
            handlers->registerScriptHandler(dead, oldHandler, HandlerType::NodeEvent);

            // The worker only notes the death: the script side is this thread's alone.
            std::thread([&] { kind.kill(dead); }).join();
            toluafix_push_function(L, oldHandler);
            EXPECT_TRUE(lua_isfunction(L, -1)) << "the worker gave back the dead one's function";
            lua_settop(L, 0);
            void* born = kind.make();
            ASSERT_EQ(born, dead);

            const int newHandler = storeFunction();
            switch (use) {
            case FirstUse::Push:
                kind.push(L, born);
                lua_setglobal(L, "new");
                run("same = tostring(rawequal(new, old)) mark = tostring(new.mark)");
                EXPECT_EQ(globalString("same"), "false") << "a new userdata";
                EXPECT_EQ(globalString("mark"), "nil") << "with no field of the old";
                break;
            case FirstUse::FindHandler:
                EXPECT_EQ(handlers->findScriptHandler(born, HandlerType::NodeEvent), 0) << "the dead one's handler";
                break;
            case FirstUse::RegisterHandler:
                handlers->registerScriptHandler(born, newHandler, HandlerType::MenuItemTap);
                EXPECT_EQ(handlers->findScriptHandler(born, HandlerType::MenuItemTap), newHandler);
                EXPECT_EQ(handlers->findScriptHandler(born, HandlerType::NodeEvent), 0);
                break;
            case FirstUse::AddCustomHandler:
                EXPECT_EQ(handlers->addCustomScriptHandler(born, newHandler), HandlerType::CustomFirst)
                    << "the first custom type of an object with no handler";
                EXPECT_EQ(handlers->findScriptHandler(born, HandlerType::CustomFirst), newHandler);
                break;
            }

            // The dead one is forgotten whole: its userdata reads no field, its methods raise,
            // and its handler's function is given back.
            run("mark = tostring(old.mark)\n"
                "local ok, e = pcall(function() return old:" + std::string(kind.method) + "() end)\n"
                "err = tostring(ok) .. ' ' .. tostring(e)");
            EXPECT_EQ(globalString("mark"), "nil");
            EXPECT_NE(globalString("err").find("false invalid 'self'"), std::string::npos) << globalString("err");
            toluafix_push_function(L, oldHandler);
            EXPECT_TRUE(lua_isnil(L, -1)) << "the dead one's handler function is still held";
            lua_settop(L, 0);

            handlers->removeObjectAllHandlers(born);
            kind.kill(born);
        }
    }
}

// A handler entry (a script timer's, say), and a plain reference-counted object.
struct HandlerEntry : ScriptHandlerEntry {
    explicit HandlerEntry(int handler) : ScriptHandlerEntry(handler) {}
};
struct PlainRef : Ref {};

TEST_F(OtherThreadDeathTest, AHandlerEntryFreedElsewhereGivesItsFunctionBackOnThisThread) {
    const int handler = storeFunction();
    auto* entry = new HandlerEntry(handler);
    std::thread([entry] { entry->release(); }).join();
    toluafix_push_function(L, handler);
    EXPECT_TRUE(lua_isfunction(L, -1)) << "given back on the worker";
    lua_settop(L, 0);
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->findScriptHandler(this, HandlerType::NodeEvent), 0);
    toluafix_push_function(L, handler);
    EXPECT_TRUE(lua_isnil(L, -1)) << "not given back at this thread's next use of the tracking";
    lua_settop(L, 0);
}

TEST_F(OtherThreadDeathTest, ObjectsDieElsewhereWhileThisThreadTracksItsOwn) {
    // Objects scripts were given, each with a handler, and handler entries, freed on a worker
    // while this thread gives scripts objects of its own (some at the addresses just freed),
    // files and looks up their handlers, and frees them.
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    const int heldBefore = heldFunctions();
    constexpr int kEach = 100;
    std::vector<Ref*> refs;
    std::vector<Bundle3D*> bundles;
    std::vector<ScriptHandlerEntry*> entries;
    for (int i = 0; i < kEach; ++i) {
        refs.push_back(new PlainRef());
        luaconv_push_object(L, refs.back(), "ts.Ref");
        lua_setglobal(L, "theirs");
        run("theirs.mark = true theirs = nil");
        handlers->registerScriptHandler(refs.back(), storeFunction(), HandlerType::NodeEvent);
        bundles.push_back(Bundle3D::createBundle());
        luaconv_push_plain_object(L, bundles.back(), "ts.Bundle3D");
        lua_setglobal(L, "theirs");
        run("theirs.mark = true theirs = nil");
        handlers->registerScriptHandler(bundles.back(), storeFunction(), HandlerType::NodeEvent);
        entries.push_back(new HandlerEntry(storeFunction()));
    }
    std::atomic<bool> freed{false};
    std::thread worker([&] {
        for (int i = 0; i < kEach; ++i) {
            refs[i]->release();
            Bundle3D::destroyBundle(bundles[i]);
            entries[i]->release();
        }
        freed.store(true);
    });
    int wrong = 0;
    do {
        auto* ref = new PlainRef();
        luaconv_push_object(L, ref, "ts.Ref");
        lua_setglobal(L, "mine");
        run("wrong = tostring(mine.mark ~= nil) mine.mark = true");
        if (globalString("wrong") == "true") ++wrong;
        const int handler = storeFunction();
        handlers->registerScriptHandler(ref, handler, HandlerType::NodeEvent);
        if (handlers->findScriptHandler(ref, HandlerType::NodeEvent) != handler) ++wrong;
        ref->release();
        Bundle3D* bundle = Bundle3D::createBundle();
        luaconv_push_plain_object(L, bundle, "ts.Bundle3D");
        lua_setglobal(L, "mine");
        run("wrong = tostring(mine.mark ~= nil) mine.mark = true");
        if (globalString("wrong") == "true") ++wrong;
        Bundle3D::destroyBundle(bundle);
    } while (!freed.load());
    worker.join();
    EXPECT_EQ(wrong, 0) << "objects of this thread that read another's field or handler";
    // The next use of the tracking takes up the last deaths: every function is given back.
    EXPECT_EQ(handlers->findScriptHandler(this, HandlerType::NodeEvent), 0);
    EXPECT_EQ(heldFunctions(), heldBefore);
}

TEST_F(OtherThreadDeathTest, AnEngineRemovedWhileAnotherThreadFreesObjects) {
    // Bundles freed on a worker while the main thread replaces the engine again and again:
    // none of those deaths reaches an engine being deleted.
    std::atomic<bool> stop{false};
    std::atomic<int> freed{0};
    std::thread worker([&] {
        while (!stop.load()) {
            Bundle3D::destroyBundle(Bundle3D::createBundle());
            freed.fetch_add(1);
        }
    });
    for (int round = 0; round < 5; ++round) {
        const int before = freed.load();
        while (freed.load() < before + 5) std::this_thread::yield();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        // The new engine tracks, and forgets, a bundle of its own meanwhile.
        L = engine->getLuaStack()->getLuaState();
        open3D();
        Bundle3D* bundle = Bundle3D::createBundle();
        luaconv_push_plain_object(L, bundle, "ts.Bundle3D");
        lua_pop(L, 1);
        Bundle3D::destroyBundle(bundle);
    }
    stop.store(true);
    worker.join();
    stack = engine->getLuaStack();
}

} // namespace
} // namespace testing
} // namespace tessera
