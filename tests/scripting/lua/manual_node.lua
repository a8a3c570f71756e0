-- Hand-written additions of nodes, the scheduler, call-function and composite actions,
-- Bezier actions, menus and the layer multiplexer, driven through real frames.
local t = require("testlib")

local scene = ts.Scene:create()
testhost.runFrame(scene)

-- getPosition: two numbers; arguments (up to two) are ignored.
local node = ts.Node:create()
t.ok(node:setPosition(3, 4) == node)
local x, y = node:getPosition()
t.ok(x == 3 and y == 4, "two numbers")
x, y = node:getPosition(7, 8)
t.ok(x == 3 and y == 4, "arguments are not the position")

-- Setters with numbers or one table; they return the node.
t.ok(node:setContentSize(10, 20) == node)
t.eq(node:getContentSize().height, 20, "content size from numbers")
node:setContentSize({width = 5, height = 6})
t.eq(node:getContentSize().width, 5, "content size from a table")
t.ok(node:setAnchorPoint({x = 0.25, y = 0.75}) == node)
t.eq(node:getAnchorPoint().y, 0.75, "anchor from a table")
node:setAnchorPoint(1, 0)
t.eq(node:getAnchorPoint().x, 1, "anchor from numbers")
-- A sprite keeps its own anchor override behind the node's form.
local sprite = ts.Sprite:create()
sprite:setAnchorPoint(0, 1)
t.eq(sprite:getAnchorPoint().y, 1, "sprite anchor from numbers")

-- Additional transform: an affine table first, else a 4x4 matrix.
node:setPosition(0, 0)
node:setAnchorPoint(0, 0)
node:setAdditionalTransform({a = 1, b = 0, c = 0, d = 1, tx = 30, ty = 40})
local m = node:getNodeToParentTransform()
t.ok(m[13] == 30 and m[14] == 40, "affine translation applied")
node:setAdditionalTransform({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1})
m = node:getNodeToParentTransform()
t.ok(m[13] == 5 and m[14] == 6, "matrix translation applied")
t.ok(node:setRotationQuat({x = 0, y = 0, z = 0, w = 1}) == node)

-- Node events reach the type-0 handler until it is removed.
local events = {}
local watched = ts.Node:create()
watched:registerScriptHandler(function(event) events[#events + 1] = event end)
scene:addChild(watched)
watched:unregisterScriptHandler()
scene:removeChild(watched)
t.eq(table.concat(events, ","), "enter,enterTransitionFinish", "events before unregistering")

-- enumerateChildren: a true result stops; the function is not kept.
local parent = ts.Node:create()
for i = 1, 3 do
    local child = ts.Node:create()
    child:setName("kid" .. i)
    parent:addChild(child)
end
local seen = {}
local handlersBefore = t.handlerCount()
t.ok(parent:enumerateChildren("kid.*", function(n) seen[#seen + 1] = n:getName() return #seen == 2 end) == parent)
t.eq(table.concat(seen, ","), "kid1,kid2", "stops at the first true result")
t.eq(t.handlerCount(), handlersBefore, "the function is not kept")
seen = {}
parent:enumerateChildren("kid.*", function(n) seen[#seen + 1] = n:getName() end)
t.eq(#seen, 3, "nil keeps going")

-- Per-frame Lua updates, in priority order, and their removal.
local order = {}
local late = ts.Node:create()
local early = ts.Node:create()
scene:addChild(late)
scene:addChild(early)
late:scheduleUpdateWithPriorityLua(function(dt) order[#order + 1] = "late" end, 5)
early:scheduleUpdateWithPriorityLua(function(dt) order[#order + 1] = "early" t.ok(dt > 0, "elapsed time") end, -5)
testhost.runFrame()
t.eq(table.concat(order, ","), "early,late", "lower priority first")
late:unscheduleUpdate()
early:unscheduleUpdate()
order = {}
testhost.runFrame()
t.eq(#order, 0, "unscheduled")

-- Scheduled script functions: an entry id, ticks with the elapsed time, removal.
local scheduler = ts.Director:getInstance():getScheduler()
local ticks = 0
local entry = scheduler:scheduleScriptFunc(function(dt) ticks = ticks + 1 end, 0, false)
t.ok(type(entry) == "number" and entry > 0, "entry id")
testhost.runFrame()
local first = ticks
testhost.runFrame()
testhost.runFrame()
t.eq(ticks, first + 2, "one tick per frame at interval 0")
scheduler:unscheduleScriptEntry(entry)
testhost.runFrame()
t.eq(ticks, first + 2, "unscheduled entry")
local pausedTicks = 0
local pausedEntry = scheduler:scheduleScriptFunc(function() pausedTicks = pausedTicks + 1 end, 0, true)
testhost.runFrame()
t.eq(pausedTicks, 0, "a paused entry does not tick")
scheduler:unscheduleScriptEntry(pausedEntry)

-- CallFunc: the target, plus a table extra on the first call only; a number extra is
-- not passed.
local target = ts.Node:create()
scene:addChild(target)
local calls = {}
local extra = {word = "first"}
local callTable = ts.CallFunc:create(function(n, data) calls[#calls + 1] = {n, data} end, extra)
t.ok(tolua.type(callTable) == "ts.CallFunc")
target:runAction(ts.Sequence:create(callTable, ts.DelayTime:create(0), callTable:clone()))
testhost.runFrame()
testhost.runFrame()
t.eq(#calls, 2, "the action and its clone ran")
t.ok(calls[1][1] == target and calls[1][2] == extra, "first call: target and table")
t.ok(calls[2][1] == target and calls[2][2] == extra, "the clone holds its own reference to the table")
local numberArgs
target:runAction(ts.CallFunc:create(function(...) numberArgs = select("#", ...) end, 42))
testhost.runFrame()
t.eq(numberArgs, 1, "a number extra is not passed")

-- A CallFunc that never runs gives its extra value back when it dies.
local weak = setmetatable({}, {__mode = "v"})
do
    local held = {}
    weak[1] = held
    ts.CallFunc:create(function() end, held)
end
testhost.runFrame()  -- the frame's autorelease pool frees the unused action
collectgarbage("collect")
t.eq(weak[1], nil, "extra value released with the action")

-- A clone needs the action's handler; without one it is nothing.
local orphan = ts.CallFunc:create(function() end)
ScriptHandlerMgr:getInstance():unregisterScriptHandler(orphan, 2)
t.eq(orphan:clone(), nil, "no type-2 handler: no clone")

-- Sequence and Spawn from a table, from arguments, with a nil between.
local a, b = ts.DelayTime:create(0.5), ts.DelayTime:create(0.25)
local fromTable = ts.Sequence:create({a, b})
local fromArgs = ts.Sequence:create(a, nil, b)
t.ok(tolua.type(fromTable) == "ts.Sequence" and tolua.type(fromArgs) == "ts.Sequence")
t.eq(fromTable:getDuration(), 0.75, "table form")
t.eq(fromArgs:getDuration(), 0.75, "argument form skips nil")
local spawn = ts.Spawn:create(a, b)
t.ok(tolua.type(spawn) == "ts.Spawn")
t.eq(spawn:getDuration(), 0.5, "spawn lasts as its longest action")

-- Bezier: three points (control, control, end); fewer give nothing.
local curve = ts.BezierTo:create(1, {{x = 0, y = 10}, {x = 10, y = 10}, {x = 10, y = 0}})
t.ok(tolua.type(curve) == "ts.BezierTo")
t.eq(ts.BezierBy:create(1, {{x = 0, y = 1}, {x = 1, y = 1}}), nil, "two points give nothing")
local mover = ts.Node:create()
scene:addChild(mover)
mover:runAction(ts.BezierTo:create(0.01, {{x = 0, y = 10}, {x = 10, y = 10}, {x = 10, y = 0}}))
testhost.runFrame()
testhost.runFrame()
x, y = mover:getPosition()
t.ok(math.abs(x - 10) < 1e-3 and math.abs(y) < 1e-3, "the third point is the end")

-- Menus: items in order; nil skipped; an empty menu; the toggle selects index 0.
local one, two = ts.MenuItemImage:create(), ts.MenuItemImage:create()
t.eq(#ts.Menu:create():getChildren(), 0, "empty menu")
t.eq(#ts.Menu:create(one, nil, two):getChildren(), 2, "two items around a nil")
local toggle = ts.MenuItemToggle:create(ts.MenuItemFont:create("on"), ts.MenuItemFont:create("off"))
t.ok(tolua.type(toggle) == "ts.MenuItemToggle")
t.eq(toggle:getSelectedIndex(), 0, "toggle selects the first item")
t.ok(tolua.type(ts.MenuItemSprite:create(ts.Sprite:create(), ts.Sprite:create())) == "ts.MenuItemSprite")
t.ok(tolua.type(ts.MenuItemLabel:create(ts.Node:create())) == "ts.MenuItemLabel")
local aligned = ts.Menu:create(ts.MenuItemImage:create(), ts.MenuItemImage:create(), ts.MenuItemImage:create())
aligned:alignItemsInColumns(1, 2)
aligned:alignItemsInRows(2, "1")

-- Menu taps reach the item's type-1 handler with the tag and the item.
local tapped = {}
local button = ts.MenuItemImage:create()
button:setTag(9)
button:registerScriptTapHandler(function(tag, it) tapped = {tag, it} end)
button:activate()
t.ok(tapped[1] == 9 and tapped[2] == button, "tap handler gets the tag and the item")
button:unregisterScriptTapHandler()
tapped = {}
button:activate()
t.eq(tapped[1], nil, "tap handler removed")

-- LayerMultiplex from layers in order; non-userdata arguments skipped.
local first, second = ts.Layer:create(), ts.LayerColor:create()
local multiplex = ts.LayerMultiplex:create(first, 5, second)
t.ok(tolua.type(multiplex) == "ts.LayerMultiplex")
t.eq(multiplex:getLayerCount(), 2, "two layers")
t.ok(multiplex:getChildren()[1] == first, "the first layer shows")

t.done()
