-- Generated class bindings seen from a script: overloads, defaults, errors,
-- construction and most-derived pushes.
local t = require("testlib")

-- The exact error text of a call.
local function expectError(expected, f, ...)
    local ok, err = pcall(f, ...)
    t.ok(not ok, "call succeeded, expected: " .. expected)
    t.eq(err, expected, "error text")
end

local node = ts.Node:create()
t.ok(tolua.type(node) == "ts.Node")

-- Overloads by count: (x, y) and (point).
t.ok(node:setPosition(3, 4) == node, "a method without a result returns its object")
local px, py = node:getPosition()
t.ok(px == 3 and py == 4)
node:setPosition({x = 5, y = 6})
t.ok(node:getPositionX() == 5 and node:getPositionY() == 6)

-- Overloads by type: the third argument of addChild is a tag or a name.
local child = ts.Node:create()
node:addChild(child, 2, 7)
t.ok(child:getTag() == 7 and child:getLocalZOrder() == 2)
local named = ts.Node:create()
node:addChild(named, 1, "named")
t.ok(node:getChildByName("named") == named)
t.ok(named:getParent() == node)

-- Default arguments: removeChild(child[, cleanup = true]).
node:removeChild(child)
t.ok(child:getParent() == nil)
node:removeChild(named, false)
t.ok(#node:getChildren() == 0)

-- Wrong counts and wrong types, with the exact texts.
expectError("ts.Node:setPosition has wrong number of arguments: 3, was expecting 1 \n",
            node.setPosition, node, 1, 2, 3)
expectError("ts.Node:getPositionX has wrong number of arguments: 1, was expecting 0 \n",
            node.getPositionX, node, 1)
expectError("invalid arguments in function 'lua_ts_Node_setPosition'", node.setPosition, node, "a", {})
expectError("invalid arguments in function 'lua_ts_Node_setPosition'", node.setPosition, node, 7)
expectError("invalid arguments in function 'lua_ts_Node_addChild'", node.addChild, node, {})

-- Script construction: `new` on concrete reference-counted classes, no arguments.
local fresh = ts.Node:new()
t.ok(tolua.type(fresh) == "ts.Node")
expectError("ts.Node:Node has wrong number of arguments: 1, was expecting 0 \n", ts.Node.new, ts.Node, 1)
local scene = ts.Scene:new()
t.ok(tolua.type(scene) == "ts.Scene")
t.ok(ts.EventListener.new == nil, "an abstract class has no new")
t.ok(ts.GLProgramCache.new == nil and ts.Director.new == nil, "a singleton has no new")

-- Results are pushed as their most derived registered type.
node:addChild(ts.Scene:create())
t.ok(tolua.type(node:getChildren()[1]) == "ts.Scene")
local holder = ts.Scene:create()
holder:addChild(named)
t.ok(tolua.type(named:getParent()) == "ts.Scene")

-- The same object is the same userdata every time it is pushed.
t.ok(named:getParent() == holder)

-- Static functions.
local director = ts.Director:getInstance()
t.ok(tolua.type(director) == "ts.Director")
t.ok(director == ts.Director:getInstance())

t.done()
