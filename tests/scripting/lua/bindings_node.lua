-- Generated class bindings seen from a script: overloads, defaults, errors,
-- construction and most-derived pushes.

local function expectError(expected, f, ...)
    local ok, err = pcall(f, ...)
    assert(not ok, "call succeeded, expected: " .. expected)
    assert(err == expected, "got error: " .. tostring(err) .. "\nexpected: " .. expected)
end

local node = ts.Node:create()
assert(tolua.type(node) == "ts.Node")

-- Overloads by count: (x, y) and (point).
assert(node:setPosition(3, 4) == node, "a method without a result returns its object")
local p = node:getPosition()
assert(p.x == 3 and p.y == 4)
node:setPosition({x = 5, y = 6})
assert(node:getPositionX() == 5 and node:getPositionY() == 6)

-- Overloads by type: the third argument of addChild is a tag or a name.
local child = ts.Node:create()
node:addChild(child, 2, 7)
assert(child:getTag() == 7 and child:getLocalZOrder() == 2)
local named = ts.Node:create()
node:addChild(named, 1, "named")
assert(node:getChildByName("named") == named)
assert(named:getParent() == node)

-- Default arguments: removeChild(child[, cleanup = true]).
node:removeChild(child)
assert(child:getParent() == nil)
node:removeChild(named, false)
assert(#node:getChildren() == 0)

-- Wrong counts and wrong types, with the exact texts.
expectError("ts.Node:setPosition has wrong number of arguments: 3, was expecting 1 \n",
            node.setPosition, node, 1, 2, 3)
expectError("ts.Node:getPosition has wrong number of arguments: 1, was expecting 0 \n",
            node.getPosition, node, 1)
expectError("invalid arguments in function 'lua_ts_Node_setPosition'", node.setPosition, node, "a", {})
expectError("invalid arguments in function 'lua_ts_Node_setPosition'", node.setPosition, node, 7)
expectError("invalid arguments in function 'lua_ts_Node_addChild'", node.addChild, node, {})

-- Script construction: `new` on concrete reference-counted classes, no arguments.
local fresh = ts.Node:new()
assert(tolua.type(fresh) == "ts.Node")
expectError("ts.Node:Node has wrong number of arguments: 1, was expecting 0 \n", ts.Node.new, ts.Node, 1)
local scene = ts.Scene:new()
assert(tolua.type(scene) == "ts.Scene")
assert(ts.EventListener.new == nil, "an abstract class has no new")
assert(ts.GLProgramCache.new == nil and ts.Director.new == nil, "a singleton has no new")

-- Results are pushed as their most derived registered type.
node:addChild(ts.Scene:create())
assert(tolua.type(node:getChildren()[1]) == "ts.Scene")
local holder = ts.Scene:create()
holder:addChild(named)
assert(tolua.type(named:getParent()) == "ts.Scene")

-- The same object is the same userdata every time it is pushed.
assert(named:getParent() == holder)

-- Static functions.
local director = ts.Director:getInstance()
assert(tolua.type(director) == "ts.Director")
assert(director == ts.Director:getInstance())
