-- Nil (or a freed object) where a function needs an object is an error that names the
-- function and the argument; where nil means something to the class (a texture, target or
-- parent cleared) or the parameter defaults to none, nil still passes.
local t = require("testlib")

local function refused(binding, slot, luaType, given)
    return string.format("invalid arguments in function '%s'\n     argument #%d is '%s'; '%s' expected.\n",
                         binding, slot, given or "nil", luaType)
end

local move = ts.MoveBy:create(1, {x = 1, y = 0})
local node = ts.Node:create()

-- The slot counts as tolua++ counts it: the class or object the function is called on is #1.
local rows = {
    {"the first argument of a static function", function() return ts.Repeat:create(nil, 3) end,
     refused("lua_ts_Repeat_create", 2, "ts.FiniteTimeAction")},
    {"a later argument", function() return ts.Sequence:createWithTwoActions(move, nil) end,
     refused("lua_ts_Sequence_createWithTwoActions", 3, "ts.FiniteTimeAction")},
    {"a method's argument", function() return ts.TargetedAction:create(node, move):initWithTarget(node, nil) end,
     refused("lua_ts_TargetedAction_initWithTarget", 3, "ts.FiniteTimeAction")},
    {"every overload refuses it", function() return ts.Follow:create(nil) end,
     refused("lua_ts_Follow_create", 2, "ts.Node")},
}
for _, row in ipairs(rows) do
    local what, call, text = row[1], row[2], row[3]
    local ok, message = pcall(call)
    t.ok(not ok, what .. " raises")
    t.eq(message, text, what .. ": the error names the function and the argument")
end

-- A wrong type is still the plain invalid-arguments error: only nil is named as missing.
local ok, message = pcall(function() return ts.Repeat:create(5, 3) end)
t.ok(not ok and message:find("invalid arguments in function 'lua_ts_Repeat_create'", 1, true) ~= nil
     and message:find("argument #", 1, true) == nil, "a number where an action is needed")

-- Where nil means something, it passes and does what it always did.
local sprite = ts.Sprite:create()
sprite:setTexture(nil)
t.ok(sprite:getTexture() ~= nil, "a sprite's texture set to nil is the default one")
-- setParent takes nil as it takes a node, and is refused for either (keepers.lua).
local child = ts.Node:create()
node:addChild(child)
t.ok(pcall(child.setParent, child, nil), "setParent takes nil")
t.eq(child:getParent(), node, "the parent stays: a script moves a node with addChild and removeFromParent")
node:setUserObject(move)
node:setUserObject(nil)
t.eq(node:getUserObject(), nil, "a user object cleared")
local targeted = ts.TargetedAction:create(node, move)
targeted:setForcedTarget(nil)
t.eq(targeted:getForcedTarget(), nil, "a forced target cleared")
local camera = ts.Camera:create()
local scene = ts.Scene:create()
scene:addChild(camera)
t.ok(pcall(camera.setScene, camera, nil), "a camera's scene cleared")
-- A parameter whose default is none takes nil too.
local view = ts.ScrollView:create({width = 10, height = 10}, nil)
t.ok(view ~= nil and view:getContainer() ~= nil, "a scroll view made with no container makes its own")

-- A freed object's userdata is refused as nil is.
local dead = ts.MoveBy:create(1, {x = 1, y = 0})
testhost.runFrame()
t.raises(function() return ts.Repeat:create(dead, 3) end, "argument #2 is 'a freed object'; 'ts.FiniteTimeAction'",
         "a freed action")

t.done()
