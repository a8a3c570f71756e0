// Objects that are not reference counted but live inside one that is: their userdata
// goes with their owner, so an object born later at the same address is a new userdata.

#include <gtest/gtest.h>

#include <new>

#include "LuaTestHost.h"
#include "tessera/particle3d/TSParticleSystem3D.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"

namespace tessera {
namespace testing {
namespace {

using MemberObjectTest = LuaEngineTest;

// Built in place, so that a second system takes the first one's address for certain.
struct PlacedSystem : ParticleSystem3D {};

TEST_F(MemberObjectTest, ASystemBornAtAFreedOnesAddressHasAPoolOfItsOwn) {
    alignas(PlacedSystem) unsigned char storage[sizeof(PlacedSystem)];
    auto* first = new (storage) PlacedSystem();
    ASSERT_TRUE(first->init());
    stack->pushObject(first, "ts.ParticleSystem3D");
    lua_setglobal(L, "system");
    run("pool = system:getParticlePool() pool.mark = 'old'\n"
        "same = tostring(rawequal(pool, system:getParticlePool()))");
    EXPECT_EQ(globalString("same"), "true") << "one pool, one userdata while the system lives";

    first->~PlacedSystem();
    run("mark = tostring(pool.mark)\n"
        "local ok, e = pcall(function() return pool:getActiveDataList() end)\n"
        "err = tostring(ok) .. ' ' .. tostring(e)");
    EXPECT_EQ(globalString("mark"), "nil") << "the pool of a freed system reads no field";
    EXPECT_NE(globalString("err").find("false invalid 'self'"), std::string::npos) << globalString("err");

    auto* second = new (storage) PlacedSystem();
    ASSERT_TRUE(second->init());
    stack->pushObject(second, "ts.ParticleSystem3D");
    lua_setglobal(L, "system");
    run("local fresh = system:getParticlePool()\n"
        "same = tostring(rawequal(fresh, pool))\n"
        "mark = tostring(fresh.mark)\n"
        "count = #fresh:getActiveDataList()");
    EXPECT_EQ(globalString("same"), "false") << "the new system's pool is a new userdata";
    EXPECT_EQ(globalString("mark"), "nil");
    EXPECT_EQ(globalNumber("count"), 0);
    second->~PlacedSystem();
}

TEST_F(MemberObjectTest, AnOwnerTakesAlongOnlyWhatIsStillItsOwn) {
    // A member that died on its own, and a new one at its address that another owner
    // holds: the first owner's death leaves the new member alone.
    int firstOwner = 0, secondOwner = 0;
    alignas(void*) unsigned char member[16] = {};
    luaconv_push_member_object(L, &firstOwner, member, "ts.ParticlePool");
    lua_setglobal(L, "old");
    luaconv_forget_plain_object(L, member);
    luaconv_push_member_object(L, &secondOwner, member, "ts.ParticlePool");
    lua_setglobal(L, "new");
    luaconv_forget_members(L, &firstOwner);
    lua_getglobal(L, "old");
    EXPECT_EQ(tolua_tousertype(L, -1, nullptr), nullptr);
    lua_getglobal(L, "new");
    EXPECT_EQ(tolua_tousertype(L, -1, nullptr), static_cast<void*>(member)) << "the second owner's member lives";
    lua_settop(L, 0);
    luaconv_forget_members(L, &secondOwner);
    lua_getglobal(L, "new");
    EXPECT_EQ(tolua_tousertype(L, -1, nullptr), nullptr) << "until its own owner dies";
    lua_settop(L, 0);
}

} // namespace
} // namespace testing
} // namespace tessera
