/*
 * Checks the life of a script handler: a Lua function is stored under a number, and the handler
 * manager files that number under an object and a handler type. A new function for the same pair,
 * or the object's death, releases the old one. The manager is a singleton keyed by object address,
 * so the tests ask it directly. Other tests cover how an object appears in Lua: one userdata while
 * it lives, typed by its class, emptied when it dies.
 */
#include <gtest/gtest.h>

#include "LuaTestHost.h"

namespace tessera {
namespace testing {
namespace {

using Type = ScriptHandlerMgr::HandlerType;
using HandlerMgrTest = LuaEngineTest;

// The body is compiled, not run. The id must be taken before the stack is cleared, as until then
// only the stack holds the function.
int storeFunction(lua_State* L, const char* body) {
    luaL_loadstring(L, body);
    int id = toluafix_store_function(L, -1);
    lua_settop(L, 0);
    return id;
}

bool hasFunction(lua_State* L, int id) {
    toluafix_push_function(L, id);
    bool result = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return result;
}

TEST_F(HandlerMgrTest, RegisteringATypeAgainReleasesTheOldFunction) {
    auto* mgr = ScriptHandlerMgr::getInstance();
    Node* layer = Node::create();
    int first = storeFunction(L, "return 1");
    int second = storeFunction(L, "return 2");
    mgr->registerScriptHandler(layer, first, Type::LayerTouch);
    mgr->registerScriptHandler(layer, second, Type::LayerTouch);
    EXPECT_EQ(mgr->findScriptHandler(layer, Type::LayerTouch), second);
    EXPECT_EQ(mgr->handlers().at(layer).size(), 1u);
    EXPECT_FALSE(hasFunction(L, first));
    EXPECT_TRUE(hasFunction(L, second));

    mgr->registerScriptHandler(nullptr, second, Type::NodeEvent);  // ignored
    EXPECT_EQ(mgr->findScriptHandler(nullptr, Type::NodeEvent), 0);
}

// A custom type is one more than the type of the object's last pair: NodeEvent is 0 and gives 1.
// With no pair left, numbering starts at CustomFirst, 10000.
TEST_F(HandlerMgrTest, CustomTypesFollowTheLastPair) {
    auto* mgr = ScriptHandlerMgr::getInstance();
    Node* node = Node::create();
    mgr->registerScriptHandler(node, storeFunction(L, "return 0"), Type::NodeEvent);
    mgr->unregisterScriptHandler(node, Type::NodeEvent);
    ASSERT_EQ(mgr->handlers().count(node), 1u);  // the entry stays, empty
    EXPECT_EQ(mgr->addCustomScriptHandler(node, 11), Type::CustomFirst);
    EXPECT_EQ(static_cast<int>(mgr->addCustomScriptHandler(node, 12)), 10001);

    // The last pair decides, a fixed type included.
    Node* other = Node::create();
    mgr->registerScriptHandler(other, 1, Type::NodeEvent);
    EXPECT_EQ(static_cast<int>(mgr->addCustomScriptHandler(other, 13)), 1);

    Node* listener = Node::create();
    mgr->registerScriptHandler(listener, 2, Type::ListenerTouchBegan);
    EXPECT_EQ(static_cast<int>(mgr->addCustomScriptHandler(listener, 14)), 41);
}

TEST_F(HandlerMgrTest, ObjectDeathDropsItsHandlersAndCutsItsUserdataLoose) {
    Node* node = Node::create();
    node->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();  // ours is now the only reference
    int handler = storeFunction(L, "return 1");
    ScriptHandlerMgr::getInstance()->registerScriptHandler(node, handler, Type::NodeEvent);

    stack->pushObject(node, "ts.Node");
    lua_setglobal(L, "kept");
    EXPECT_EQ(node->_luaID, static_cast<int>(node->_ID));
    stack->pushObject(node, "ts.Node");
    lua_getglobal(L, "kept");
    EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "one object, one userdata";
    lua_settop(L, 0);

    // This frees the node; from here on its address serves only as a map key.
    node->release();
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->handlers().count(node), 0u);
    EXPECT_FALSE(hasFunction(L, handler));
    lua_getglobal(L, "kept");
    ASSERT_TRUE(lua_isuserdata(L, -1));
    // The userdata outlives the object, so the pointer inside is nulled and a script still holding
    // `kept` finds no object.
    EXPECT_EQ(*static_cast<void**>(lua_touserdata(L, -1)), nullptr);
    lua_settop(L, 0);
}

TEST_F(HandlerMgrTest, RemovingObjectsLuaNeverSaw) {
    EXPECT_EQ(toluafix_remove_ref_object(L, 0), -1);
    EXPECT_EQ(toluafix_remove_ref_object(L, 987654), -2);
}

// Zero is the answer for a value that is no function, so a real id lies above it. Equal bodies
// still get ids of their own.
TEST_F(HandlerMgrTest, OnlyFunctionsGetHandlerIds) {
    lua_newtable(L);
    EXPECT_EQ(toluafix_store_function(L, -1), 0);
    lua_settop(L, 0);
    int a = storeFunction(L, "return 1");
    int b = storeFunction(L, "return 1");
    EXPECT_GT(a, 0);
    EXPECT_EQ(b, a + 1);
}

// The type name passed does not decide: the scene is pushed as ts.Ref and arrives as ts.Scene. A
// null object gives a null name, not the fallback.
TEST_F(HandlerMgrTest, ObjectsPushUnderTheirMostDerivedRegisteredType) {
    Scene* scene = Scene::create();
    stack->pushObject(scene, "ts.Ref");
    EXPECT_STREQ(tolua_typename(L, -1), "ts.Scene");
    lua_settop(L, 0);
    EXPECT_STREQ(luaTypeNameOf(scene, "fallback"), "ts.Scene");
    EXPECT_EQ(luaTypeNameOf(nullptr, "fallback"), nullptr);
}

TEST_F(HandlerMgrTest, ScriptClassRegistersAndReportsBadArguments) {
    Node* node = Node::create();
    stack->pushObject(node, "ts.Node");
    lua_setglobal(L, "node");
    run("mgr = ScriptHandlerMgr:getInstance()\n"
        "mgr:registerScriptHandler(node, function(e) return 3 end, 0)");
    int handler = ScriptHandlerMgr::getInstance()->findScriptHandler(node, Type::NodeEvent);
    ASSERT_NE(handler, 0);
    EXPECT_EQ(stack->executeHandler(handler, 0), 3);

    // pcall turns the two bad calls into strings to check: a table where a function belongs, and a
    // missing type. The last line is well formed and removes the handler.
    run("ok1, err1 = pcall(function() mgr:registerScriptHandler(node, {}, 0) end)\n"
        "ok2, err2 = pcall(function() mgr:unregisterScriptHandler(node) end)\n"
        "mgr:unregisterScriptHandler(node, 0)");
    EXPECT_NE(globalString("err1").find("error in function 'registerScriptHandler'."), std::string::npos)
        << globalString("err1");
    EXPECT_NE(globalString("err2").find("error in function 'unregisterScriptHandler'."), std::string::npos)
        << globalString("err2");
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->findScriptHandler(node, Type::NodeEvent), 0);
}

} // namespace
} // namespace testing
} // namespace tessera
