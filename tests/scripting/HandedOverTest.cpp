// Results a bound function hands over to the script: the pushes behind the generator's
// [handed_over] lists, where no script can reach them (tests/scripting/lua/handed_over.lua
// covers the listed functions themselves).

#include <gtest/gtest.h>

#include <new>

#include "LuaTestHost.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"

namespace tessera {
namespace testing {
namespace {

using HandedOverTest = LuaEngineTest;

struct Counted : Ref {
    explicit Counted(bool* dead) : _dead(dead) {}
    ~Counted() override { *_dead = true; }
    bool* _dead;
};

TEST_F(HandedOverTest, AnObjectNoLuaTypeCarriesIsReleasedNotLeaked) {
    bool dead = false;
    luaconv_push_handed_object(L, new Counted(&dead), "test.NoSuchType");
    EXPECT_TRUE(lua_isnil(L, -1));
    EXPECT_TRUE(dead) << "nothing could give the reference back";
    lua_settop(L, 0);

    bool alive = false;
    auto* object = new Counted(&alive);
    luaconv_push_handed_object(L, object, "ts.Ref");
    EXPECT_EQ(tolua_tousertype(L, -1, nullptr), static_cast<void*>(object));
    EXPECT_EQ(object->_scriptSpare, 1) << "the script holds the caller's reference";
    EXPECT_EQ(object->getReferenceCount(), 1u);
    lua_settop(L, 0);
    object->release();
    EXPECT_TRUE(alive);
}

// Two plain classes that Lua may own, built in one place so the second takes the first's address.
int s_collectedA = 0;
int s_collectedB = 0;
struct PlainA {
    ~PlainA() { ++s_collectedA; }
};
struct PlainB {
    ~PlainB() { ++s_collectedB; }
};
int collectA(lua_State* L) {
    static_cast<PlainA*>(luaconv_collected_object(L, "collectA"))->~PlainA();
    return 0;
}
int collectB(lua_State* L) {
    static_cast<PlainB*>(luaconv_collected_object(L, "collectB"))->~PlainB();
    return 0;
}

TEST_F(HandedOverTest, APlainObjectThatDiesOnItsOwnLeavesWhatLuaOwns) {
    tolua_usertype(L, "test.PlainA");
    tolua_usertype(L, "test.PlainB");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "PlainA", "test.PlainA", "", collectA);
    tolua_cclass(L, "PlainB", "test.PlainB", "", collectB);
    tolua_endmodule(L);
    luaconv_guard_collection_events(L);
    s_collectedA = s_collectedB = 0;

    alignas(PlainA) alignas(PlainB) unsigned char storage[16];
    auto* first = new (storage) PlainA();
    luaconv_push_handed_plain_object(L, first, "test.PlainA");
    lua_setglobal(L, "first");
    // It dies on its own and says so, as a bundle a script destroys does.
    luaconv_forget_plain_object(L, first);
    first->~PlainA();
    ASSERT_EQ(s_collectedA, 1);

    auto* second = new (storage) PlainB();
    luaconv_push_handed_plain_object(L, second, "test.PlainB");
    lua_setglobal(L, "second");
    run("first, second = nil, nil collectgarbage('collect') collectgarbage('collect')");
    EXPECT_EQ(s_collectedA, 1) << "the dead object is not collected again";
    EXPECT_EQ(s_collectedB, 1) << "the object born at its address is Lua's and collected";
}

} // namespace
} // namespace testing
} // namespace tessera
