-- Classes of the sprite, layer and action families: most-derived pushes through
-- base-typed results, and overloads of their creation functions. Runs once those
-- classes are part of the build.
local t = require("testlib")
if not (ts.Sprite and ts.LayerColor and ts.Menu and ts.MoveBy and ts.Sequence) then
    t.done()
    return
end

-- The exact error text of a call.
local function expectError(expected, f, ...)
    local ok, err = pcall(f, ...)
    t.ok(not ok, "call succeeded, expected: " .. expected)
    t.eq(err, expected, "error text")
end

local node = ts.Node:create()
local sprite = ts.Sprite:create()
t.ok(tolua.type(sprite) == "ts.Sprite")
node:addChild(sprite)
t.ok(tolua.type(node:getChildren()[1]) == "ts.Sprite", "a Node* result holding a sprite")
t.ok(node:getChildren()[1] == sprite)

-- Overloads that the sprite does not redeclare still reach the node's.
local kid = ts.Sprite:create()
sprite:addChild(kid, 1, "kid")
t.ok(sprite:getChildByName("kid") == kid)
sprite:setPosition(4, 5)
t.ok(sprite:getPosition() == 4)

local move = ts.MoveBy:create(1, {x = 1, y = 2})
t.ok(tolua.type(move) == "ts.MoveBy")
t.ok(tolua.type(move:clone()) == "ts.MoveBy", "clone is declared to return a base")
local sequence = ts.Sequence:createWithTwoActions(move, ts.DelayTime:create(1))
t.ok(tolua.type(node:runAction(sequence)) == "ts.Sequence")

-- Overloads by count with records: create(), create(colour), create(colour, w, h).
local layer = ts.LayerColor:create({r = 1, g = 2, b = 3, a = 4}, 10, 20)
t.ok(tolua.type(layer) == "ts.LayerColor")
t.ok(layer:getContentSize().width == 10 and layer:getContentSize().height == 20)
t.ok(tolua.type(ts.LayerColor:create()) == "ts.LayerColor")
expectError("invalid arguments in function 'lua_ts_LayerColor_create'", ts.LayerColor.create, ts.LayerColor, 5)
expectError("ts.LayerColor:create has wrong number of arguments: 2, was expecting 0 \n",
            ts.LayerColor.create, ts.LayerColor, {}, 1)

-- An array of objects for a Vector argument; an element of another type is refused.
local listed = ts.Menu:createWithArray({ts.MenuItemImage:create(), ts.MenuItemFont:create("x")})
t.ok(tolua.type(listed) == "ts.Menu" and #listed:getChildren() == 2)
expectError("invalid arguments in function 'lua_ts_Menu_createWithArray'",
            ts.Menu.createWithArray, ts.Menu, {ts.MenuItemImage:create(), ts.Node:create()})

t.done()
