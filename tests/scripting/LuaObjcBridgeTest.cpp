// LuaObjcBridge.callStaticMethod against a shell class registered by the test: the result
// codes, the ":" rule, the argument dictionary and the result conversions, and the two
// registry tables of bridge function ids.

#include <gtest/gtest.h>

#include <string>

#include "LuaTestHost.h"
#include "support/LogCapture.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaObjcBridge.h"

namespace tessera {
namespace testing {
namespace {

constexpr const char* kBridgeTestClass = "BridgeTestClass";

// What the last method call received.
struct BridgeTestSeen {
    bool called = false;
    bool hadArgs = false;
    // Overwritten only by a call that passes a dictionary; after a call without one it keeps the
    // earlier contents, so hadArgs decides whether it is current.
    BridgeDictionary args;
};
// One record shared by the registered methods and the test bodies. It lives for the whole process,
// which is why SetUp resets it.
BridgeTestSeen& bridgeSeen() {
    static BridgeTestSeen seen;
    return seen;
}

// Builds a method that records its call and then returns a fixed value. The dictionary is copied,
// so a test can inspect it after the bridge call has ended.
BridgeMethod bridgeReturning(BridgeValue value) {
    return [value](const BridgeDictionary* args) {
        bridgeSeen().called = true;
        bridgeSeen().hadArgs = args != nullptr;
        if (args != nullptr) bridgeSeen().args = *args;
        return value;
    };
}

// Registers the class before each test and removes it afterwards. The methods differ in declared
// return type and in the value they hand back, so each conversion can be reached by a method name
// alone.
class LuaObjcBridgeTest : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        bridgeSeen() = BridgeTestSeen();
        using namespace bridgetype;
        BridgeRegistry::registerClassMethod(kBridgeTestClass, "nothing", kVoid, bridgeReturning(BridgeValue()));
        // The colon is part of the registered name. Scripts ask for "take" and the bridge adds the
        // colon when the third argument is a table.
        BridgeRegistry::registerClassMethod(kBridgeTestClass, "take:", kVoid, bridgeReturning(BridgeValue()));
        BridgeRegistry::registerClassMethod(kBridgeTestClass, "yes", kBool, bridgeReturning(BridgeValue::boolean(true)));
        // Declared as a char but holding a boolean; the script is still expected to see false,
        // just as for a bool method.
        BridgeRegistry::registerClassMethod(kBridgeTestClass, "no", kChar, bridgeReturning(BridgeValue::boolean(false)));
        BridgeRegistry::registerClassMethod(kBridgeTestClass, "seven", kInt, bridgeReturning(BridgeValue::integer(7)));
        BridgeRegistry::registerClassMethod(kBridgeTestClass, "tenth", kFloat, bridgeReturning(BridgeValue::number(0.1)));
        // A return type the bridge does not convert: the call succeeds, but its value arrives as
        // nil and a line is logged.
        BridgeRegistry::registerClassMethod(kBridgeTestClass, "wide", "d", bridgeReturning(BridgeValue::number(2.5)));
        BridgeDictionary inner;
        inner.set("deep", BridgeValue::string("yes"));
        BridgeDictionary dict;
        dict.set("text", BridgeValue::string("hello"));
        dict.set("flag", BridgeValue::boolean(true));
        // Differs from "flag" on the Lua side: a character becomes the number 1, while a boolean
        // stays true.
        dict.set("char", BridgeValue::character(true));
        dict.set("count", BridgeValue::integer(3));
        dict.set("ratio", BridgeValue::number(0.25));
        dict.set("inner", BridgeValue::dictionary(inner));
        dict.set("other", BridgeValue::object("<Thing 0x1>"));
        BridgeRegistry::registerClassMethod(kBridgeTestClass, "dictionary", kObject,
                                            bridgeReturning(BridgeValue::dictionary(dict)));
        BridgeRegistry::registerClassMethod(kBridgeTestClass, "explode", kVoid, [](const BridgeDictionary*) -> BridgeValue {
            throw BridgeException("NSInvalidArgumentException boom");
        });
        // Known to the class only as an instance method, so a static call must fail as if the name
        // were missing.
        BridgeRegistry::registerInstanceMethod(kBridgeTestClass, "instanceOnly");
    }
    void TearDown() override {
        // The registry outlasts a single test, so the class is removed here and SetUp can register
        // it afresh.
        BridgeRegistry::unregisterClass(kBridgeTestClass);
        LuaEngineTest::TearDown();
    }

    // Runs `code` (which sets globals ok and value) and returns "ok|value".
    std::string call(const std::string& expression) {
        run("ok, value = " + expression);
        lua_getglobal(L, "ok");
        lua_getglobal(L, "value");
        std::string text = std::string(lua_toboolean(L, -2) ? "true" : "false") + "|";
        // Nil and booleans are handled first because lua_tostring returns null for them, and the
        // last branch would then print only the type name.
        if (lua_isnil(L, -1)) {
            text += "nil";
        } else if (lua_isboolean(L, -1)) {
            text += lua_toboolean(L, -1) ? "true" : "false";
        } else {
            // lua_tostring changes a number into a string in place, so it works on a copy. A value
            // with no text form, such as a table, gives its type name instead.
            lua_pushvalue(L, -1);
            text += lua_tostring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
            lua_pop(L, 1);
        }
        lua_settop(L, 0);
        return text;
    }
};

// On failure the second result is a code: -1 for a wrong argument count or type, -2 for an unknown
// class, -3 for an empty method name, -4 for an exception and -5 for no such class method. Exactly
// three arguments are required, so both two and four give -1.
TEST_F(LuaObjcBridgeTest, ResultCodesForEachFailingStep) {
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"LuaObjcBridge.callStaticMethod('BridgeTestClass', 'nothing')", "false|-1"},
        {"LuaObjcBridge.callStaticMethod('BridgeTestClass', 'nothing', nil, nil)", "false|-1"},
        {"LuaObjcBridge.callStaticMethod({}, 'nothing', nil)", "false|-1"},
        {"LuaObjcBridge.callStaticMethod('BridgeTestClass', true, nil)", "false|-1"},
        {"LuaObjcBridge.callStaticMethod('NoSuchClass', 'nothing', nil)", "false|-2"},
        {"LuaObjcBridge.callStaticMethod('BridgeTestClass', '', nil)", "false|-3"},
        {"LuaObjcBridge.callStaticMethod('BridgeTestClass', 'missing', nil)", "false|-5"},
        // An instance method is a selector but no class method.
        {"LuaObjcBridge.callStaticMethod('BridgeTestClass', 'instanceOnly', nil)", "false|-5"},
        // The ":" rule: a table looks for the name with a colon, nil for the bare name.
        {"LuaObjcBridge.callStaticMethod('BridgeTestClass', 'nothing', {})", "false|-5"},
        {"LuaObjcBridge.callStaticMethod('BridgeTestClass', 'take', nil)", "false|-5"},
        {"LuaObjcBridge.callStaticMethod('BridgeTestClass', 'take', {})", "true|nil"},
        {"LuaObjcBridge.callStaticMethod('BridgeTestClass', 'explode', nil)", "false|-4"},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.expression), c.expected) << c.expression;
}

TEST_F(LuaObjcBridgeTest, AClassNameThatIsANumberPassesTheArgumentTest) {
    // Lua accepts a number where a string is wanted, so 42 finds the class "42". TearDown removes
    // only the usual class, so this one is unregistered here.
    BridgeRegistry::registerClassMethod("42", "nothing", bridgetype::kVoid, bridgeReturning(BridgeValue()));
    EXPECT_EQ(call("LuaObjcBridge.callStaticMethod(42, 'nothing', nil)"), "true|nil");
    BridgeRegistry::unregisterClass("42");
}

TEST_F(LuaObjcBridgeTest, ResultsByReturnType) {
    LogCapture log;
    EXPECT_EQ(call("LuaObjcBridge.callStaticMethod('BridgeTestClass', 'nothing', nil)"), "true|nil");
    EXPECT_EQ(call("LuaObjcBridge.callStaticMethod('BridgeTestClass', 'yes', nil)"), "true|true");
    EXPECT_EQ(call("LuaObjcBridge.callStaticMethod('BridgeTestClass', 'no', nil)"), "true|false");
    EXPECT_EQ(call("LuaObjcBridge.callStaticMethod('BridgeTestClass', 'seven', nil)"), "true|7");
    run("ok, value = LuaObjcBridge.callStaticMethod('BridgeTestClass', 'tenth', nil)");
    // Narrowing 0.1 to float and widening it again gives about 0.10000000149, not 0.1. The number
    // is read directly because call() would compare rounded text.
    EXPECT_EQ(globalNumber("value"), double(0.1f));  // a float result is a float
    EXPECT_EQ(call("LuaObjcBridge.callStaticMethod('BridgeTestClass', 'wide', nil)"), "true|nil");
    EXPECT_TRUE(log.contains("not support return type = d"));
}

TEST_F(LuaObjcBridgeTest, ExceptionsAreLoggedAndEndTheCall) {
    LogCapture log;
    EXPECT_EQ(call("LuaObjcBridge.callStaticMethod('BridgeTestClass', 'explode', nil)"), "false|-4");
    EXPECT_TRUE(log.contains("EXCEPTION THROW: NSInvalidArgumentException boom"));
}

TEST_F(LuaObjcBridgeTest, ADictionaryResultBecomesATable) {
    // table.concat takes only strings and numbers, so the booleans go through tostring. The two
    // type() entries at the end tell the character from the boolean.
    run("ok, d = LuaObjcBridge.callStaticMethod('BridgeTestClass', 'dictionary', nil)\n"
        "summary = table.concat({tostring(ok), d.text, tostring(d.flag), tostring(d.char), tostring(d.count),\n"
        "  tostring(d.ratio), d.inner.deep, d.other, type(d.char), type(d.flag)}, ',')");
    EXPECT_EQ(globalString("summary"), "true,hello,true,1,3,0.25,yes,<Thing 0x1>,number,boolean");
}

TEST_F(LuaObjcBridgeTest, TableArgumentsBecomeADictionary) {
    // The table holds one value of each kind the bridge must convert or drop. The value 2^53 - 1
    // would lose digits in a float or a 32-bit integer, so it shows that whole numbers are not
    // narrowed.
    run("local t = {s = 'text', b = false, n = 0.1, id = 2^53 - 1, neg = -7, sub = {1}, u = io.stdout, f = print}\n"
        "t[3] = 'three'\n"
        "ok = LuaObjcBridge.callStaticMethod('BridgeTestClass', 'take', t)");
    ASSERT_TRUE(bridgeSeen().called);
    ASSERT_TRUE(bridgeSeen().hadArgs);
    const BridgeDictionary& args = bridgeSeen().args;
    // Eight named entries and the key 3 make nine; without "sub" and "u" seven remain.
    EXPECT_EQ(args.size(), 7u);  // the table and the userdata are left out
    EXPECT_EQ(args.find("sub"), nullptr);
    EXPECT_EQ(args.find("u"), nullptr);
    // The ASSERT stops the test before the next lines dereference a null pointer.
    ASSERT_NE(args.find("s"), nullptr);
    EXPECT_EQ(args.find("s")->kind(), BridgeValue::Kind::STRING);
    EXPECT_EQ(args.find("s")->toString(), "text");
    EXPECT_EQ(args.find("b")->kind(), BridgeValue::Kind::BOOLEAN);
    EXPECT_FALSE(args.find("b")->toBool());
    // Numbers arrive exactly: a fraction as a double, a whole number as a 64-bit integer.
    EXPECT_EQ(args.find("n")->kind(), BridgeValue::Kind::NUMBER);
    EXPECT_EQ(args.find("n")->toDouble(), 0.1);
    EXPECT_EQ(args.find("id")->kind(), BridgeValue::Kind::INTEGER);
    EXPECT_EQ(args.find("id")->toInt64(), (int64_t(1) << 53) - 1);
    EXPECT_EQ(args.find("neg")->toInt64(), -7);
    // A numeric key arrives as its text.
    ASSERT_NE(args.find("3"), nullptr);
    EXPECT_EQ(args.find("3")->toString(), "three");
    // A function arrives as its bridge id.
    ASSERT_NE(args.find("f"), nullptr);
    EXPECT_EQ(args.find("f")->kind(), BridgeValue::Kind::INTEGER);
    EXPECT_GT(args.find("f")->toInt(), 0);
}

TEST_F(LuaObjcBridgeTest, ATableAsKeyEndsTheCallAsAnException) {
    LogCapture log;
    // A table has no text form to serve as a dictionary key. The conversion fails before the
    // method is invoked, yet the script gets the same -4 as for an exception thrown inside the
    // method.
    EXPECT_EQ(call("LuaObjcBridge.callStaticMethod('BridgeTestClass', 'take', {[{}] = 1})"), "false|-4");
    EXPECT_FALSE(bridgeSeen().called);
    EXPECT_TRUE(log.contains("EXCEPTION THROW:"));
}

TEST_F(LuaObjcBridgeTest, TheSameFunctionKeepsItsIdAndCountsItsRetains) {
    // The function is a global so that both calls pass the very same function object, which is
    // what the id is tied to.
    run("function kept() return 'kept' end\n"
        "LuaObjcBridge.callStaticMethod('BridgeTestClass', 'take', {scriptHandler = kept})");
    const int id = bridgeSeen().args.find("scriptHandler")->toInt();
    run("LuaObjcBridge.callStaticMethod('BridgeTestClass', 'take', {scriptHandler = kept})");
    EXPECT_EQ(bridgeSeen().args.find("scriptHandler")->toInt(), id);

    // Two retains: the registry holds the function until the second release.
    ASSERT_EQ(LuaBridge::pushFunctionById(id), -1);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_TRUE(lua_istable(L, 1));  // the id table stays below the function
    // The call consumes the function and leaves its result above the id table, so the stack is
    // cleared afterwards.
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "kept");
    lua_settop(L, 0);

    // Each release returns the retains that are left: two become 1, then 0, and the second one
    // drops the function. A further release of the dead id also returns 0 and does no harm.
    EXPECT_EQ(LuaBridge::releaseFunctionById(id), 1);
    EXPECT_EQ(LuaBridge::releaseFunctionById(id), 0);
    EXPECT_EQ(LuaBridge::pushFunctionById(id), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(LuaBridge::releaseFunctionById(id), 0);
    // Both tables are empty again.
    run("local ids = debug.getregistry()['lua_bridge_function_id']\n"
        "local counts = debug.getregistry()['lua_bridge_function_id_retain']\n"
        "left = 0\n"
        "for _ in pairs(ids) do left = left + 1 end\n"
        "for _ in pairs(counts) do left = left + 1 end");
    EXPECT_EQ(globalNumber("left"), 0);
}

// The method is looked up before the table is read: a failed call keeps no function.
TEST_F(LuaObjcBridgeTest, AFailedCallRetainsNoFunction) {
    EXPECT_EQ(call("LuaObjcBridge.callStaticMethod('NoSuchClass', 'take', {scriptHandler = print})"), "false|-2");
    EXPECT_EQ(call("LuaObjcBridge.callStaticMethod('BridgeTestClass', 'missing', {scriptHandler = print})"),
              "false|-5");
    // The id table may not exist when nothing has been retained in this Lua state, hence the empty
    // table as a stand-by.
    run("local ids = debug.getregistry()['lua_bridge_function_id']\n"
        "held = 0\n"
        "for _ in pairs(ids or {}) do held = held + 1 end");
    EXPECT_EQ(globalNumber("held"), 0);
}

TEST_F(LuaObjcBridgeTest, RetainFunctionCountsAndNewFunctionsGetNewIds) {
    run("function one() end\nfunction two() end");
    lua_getglobal(L, "one");
    int count = 0;
    // The count comes back through the pointer, while the return value is the id. Index -1 still
    // names the function on the next call because retainFunction restores the stack.
    const int first = LuaBridge::retainFunction(L, -1, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(LuaBridge::retainFunction(L, -1, &count), first);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(lua_gettop(L), 1);  // the looked-up values are popped
    lua_getglobal(L, "two");
    // With "two" pushed, -1 now means the second function. A caller that does not need the count
    // may pass null.
    const int second = LuaBridge::retainFunction(L, -1, nullptr);
    EXPECT_GT(second, first);
    lua_settop(L, 0);
    // The releases mirror the retains: two for the first function and one for the second, so
    // nothing stays held.
    EXPECT_EQ(LuaBridge::releaseFunctionById(first), 1);
    EXPECT_EQ(LuaBridge::releaseFunctionById(first), 0);
    EXPECT_EQ(LuaBridge::releaseFunctionById(second), 0);
}

TEST_F(LuaObjcBridgeTest, UnknownIdsLeaveTheStackAsItWas) {
    // The integer is a marker: with one value already on the stack, a stray pop would show as well
    // as a stray push.
    lua_pushinteger(L, 5);
    EXPECT_EQ(LuaBridge::pushFunctionById(987654), 0);
    EXPECT_EQ(LuaBridge::releaseFunctionById(987654), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
}

} // namespace
} // namespace testing
} // namespace tessera
