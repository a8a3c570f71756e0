-- Engine records and scalars through generated methods, and the singletons.
local t = require("testlib")

-- The exact error text of a call.
local function expectError(expected, f, ...)
    local ok, err = pcall(f, ...)
    t.ok(not ok, "call succeeded, expected: " .. expected)
    t.eq(err, expected, "error text")
end

local node = ts.Node:create()

-- Records go in as tables with their field names and come back the same way.
node:setContentSize({width = 30, height = 20})
local size = node:getContentSize()
t.ok(size.width == 30 and size.height == 20)
node:setColor({r = 10, g = 20})
local color = node:getColor()
t.ok(color.r == 10 and color.g == 20 and color.b == 0, "a missing field reads as 0")

-- Strings, numbers and booleans.
node:setName("board")
t.ok(node:getName() == "board")
node:setName(42)
t.ok(node:getName() == "42", "a number passes as text")
node:setVisible(false)
t.ok(node:isVisible() == false)
node:setVisible(nil)
t.ok(node:isVisible() == false, "nil reads as false")
node:setScale(2)
t.ok(node:getScaleX() == 2 and node:getScaleY() == 2)
node:setScale(3, 4)
t.ok(node:getScaleX() == 3 and node:getScaleY() == 4)
node:setLocalZOrder("5")
t.ok(node:getLocalZOrder() == 5, "a numeric string passes as a number")

-- Wrong kinds are refused with the wrapper's name.
expectError("invalid arguments in function 'lua_ts_Node_setPosition3D'", node.setPosition3D, node, 5)
expectError("invalid arguments in function 'lua_ts_Node_setVisible'", node.setVisible, node, 1)
expectError("invalid arguments in function 'lua_ts_Node_setName'", node.setName, node, {})
expectError("ts.Node:setPosition3D has wrong number of arguments: 0, was expecting 1 \n", node.setPosition3D, node)

-- Calling a method on something that is not the class.
expectError("invalid 'self' in function 'lua_ts_Node_getName'", node.getName, {})

-- A field's accessors, which a script finds in the class table, check the object as methods do.
local box = ts.AABB:new()
box._max = {x = 1, y = 2, z = 3}
t.eq(box._max.z, 3, "a field through the userdata")
t.eq(ts.AABB[".get"]._max(box).y, 2, "the getter itself on the object")
for _, notBox in ipairs({{}, ts.AABB, 0, "", node}) do
    expectError("invalid 'self' in function 'lua_ts_AABB_get__max'", ts.AABB[".get"]._max, notBox)
    expectError("invalid 'self' in function 'lua_ts_AABB_set__max'", ts.AABB[".set"]._max, notBox, {x = 1})
end
expectError("invalid 'self' in function 'lua_ts_AABB_get__max'", ts.AABB[".get"]._max)

-- Singletons and their objects, pushed under their own Lua types.
local director = ts.Director:getInstance()
t.ok(tolua.type(director:getScheduler()) == "ts.Scheduler")
t.ok(tolua.type(director:getEventDispatcher()) == "ts.EventDispatcher")
t.ok(tolua.type(ts.FileUtils:getInstance()) == "ts.FileUtils")
t.ok(ts.FileUtils:getInstance():isAbsolutePath("/x") == true)
expectError("ts.Director:getInstance has wrong number of arguments: 1, was expecting 0 \n",
            ts.Director.getInstance, ts.Director, 1)

t.done()
