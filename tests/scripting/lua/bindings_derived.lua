-- Classes of the sprite, layer and action families: most-derived pushes through
-- base-typed results, and overloads of their creation functions. Runs once those
-- classes are part of the build.
if not (ts.Sprite and ts.LayerColor and ts.LayerMultiplex and ts.MoveBy and ts.Sequence) then
    return
end

local function expectError(expected, f, ...)
    local ok, err = pcall(f, ...)
    assert(not ok, "call succeeded, expected: " .. expected)
    assert(err == expected, "got error: " .. tostring(err) .. "\nexpected: " .. expected)
end

local node = ts.Node:create()
local sprite = ts.Sprite:create()
assert(tolua.type(sprite) == "ts.Sprite")
node:addChild(sprite)
assert(tolua.type(node:getChildren()[1]) == "ts.Sprite", "a Node* result holding a sprite")
assert(node:getChildren()[1] == sprite)

-- Overloads that the sprite does not redeclare still reach the node's.
local kid = ts.Sprite:create()
sprite:addChild(kid, 1, "kid")
assert(sprite:getChildByName("kid") == kid)
sprite:setPosition(4, 5)
assert(sprite:getPosition().x == 4)

local move = ts.MoveBy:create(1, {x = 1, y = 2})
assert(tolua.type(move) == "ts.MoveBy")
assert(tolua.type(move:clone()) == "ts.MoveBy", "clone is declared to return a base")
local sequence = ts.Sequence:createWithTwoActions(move, ts.DelayTime:create(1))
assert(tolua.type(node:runAction(sequence)) == "ts.Sequence")

-- Overloads by count with records: create(), create(colour), create(colour, w, h).
local layer = ts.LayerColor:create({r = 1, g = 2, b = 3, a = 4}, 10, 20)
assert(tolua.type(layer) == "ts.LayerColor")
assert(layer:getContentSize().width == 10 and layer:getContentSize().height == 20)
assert(tolua.type(ts.LayerColor:create()) == "ts.LayerColor")
expectError("invalid arguments in function 'lua_ts_LayerColor_create'", ts.LayerColor.create, ts.LayerColor, 5)
expectError("ts.LayerColor:create has wrong number of arguments: 2, was expecting 0 \n",
            ts.LayerColor.create, ts.LayerColor, {}, 1)

-- An array of objects for a Vector argument; an element of another type is refused.
local multiplex = ts.LayerMultiplex:create({ts.Layer:create(), ts.LayerColor:create()})
assert(tolua.type(multiplex) == "ts.LayerMultiplex")
expectError("invalid arguments in function 'lua_ts_LayerMultiplex_create'",
            ts.LayerMultiplex.create, ts.LayerMultiplex, {ts.Layer:create(), ts.Node:create()})
