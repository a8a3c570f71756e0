-- Legacy scene files from scripts: a script-controlled scene loaded through the proxy, Lua
-- functions attached to its menu item and button with setCallback and to its keyframe
-- callbacks through call functions, the type names scripts cast by, and the count errors.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local fixtures = here .. "../../scenebuilder/fixtures/"

local proxy = ts.TSBProxy:create()
t.eq(tolua.type(proxy), "ts.TSBProxy")
local reader = proxy:createTSBReader()
t.eq(tolua.type(reader), "ts.TSBReader")
t.eq(proxy:readTSBFromFile("", reader), nil, "an empty name")

local root = proxy:readTSBFromFile(fixtures .. "script.tsbi", reader)
t.ok(root ~= nil, "loaded")
t.eq(proxy:getNodeTypeName(root), "ts.Layer")
t.ok(reader:getOwner() == proxy, "the proxy owns the graph")
local manager = reader:getAnimationManager()
t.eq(tolua.type(manager), "ts.TSBAnimationManager")
t.eq(manager:getDocumentControllerName(), "MainScene")

-- The outlets and callbacks the script wires itself.
t.eq(table.concat(reader:getOwnerOutletNames(), ","), "playItem")
local item = reader:getOwnerOutletNodes()[1]
t.eq(proxy:getNodeTypeName(item), "ts.MenuItemImage")
t.eq(table.concat(manager:getDocumentOutletNames(), ","), "title")
local title = manager:getDocumentOutletNodes()[1]
t.eq(proxy:getNodeTypeName(title), "ts.Label")
t.eq(table.concat(reader:getOwnerCallbackNames(), ","), "onPress")
local button = reader:getOwnerCallbackNodes()[1]
t.eq(proxy:getNodeTypeName(button), "ts.ControlButton")
t.eq(reader:getOwnerCallbackControlEvents()[1], 32)
t.eq(table.concat(manager:getDocumentCallbackNames(), ","), "onPlay")
t.ok(manager:getDocumentCallbackNodes()[1] == item, "the item carries onPlay")
t.eq(proxy:getNodeTypeName(ts.Node:create()), "No Support")
t.eq(proxy:getNodeTypeName(nil), nil)

local calls = {}
local handlers = t.handlerCount()
proxy:setCallback(item, function() calls[#calls + 1] = "onPlay" end, 64)
proxy:setCallback(button, function(sender, mask) calls[#calls + 1] = "onPress " .. mask end, 32)
t.eq(t.handlerCount(), handlers + 2, "one id for the item (its type only), one for the bit")
proxy:setCallback(ts.Node:create(), function() end)
t.eq(t.handlerCount(), handlers + 2, "a node that takes no handler keeps none")
item:activate()
button:sendActionsForControlEvents(32)
t.eq(table.concat(calls, ","), "onPlay,onPress 32")

-- Keyframe callbacks: one call function per key, run in order and on time.
calls = {}
local keys = manager:getKeyframeCallbacks()
t.eq(table.concat(keys, ","), "1:onTick,2:onOwner")
for _, key in ipairs(keys) do
    manager:setCallFuncForLuaCallbackNamed(ts.CallFunc:create(function() calls[#calls + 1] = key end), key)
end
local scene = ts.Scene:create()
scene:addChild(root)
testhost.runFrame(scene)
manager:runAnimationsForSequenceNamed("start")
testhost.runFrame(scene)  -- the timeline's first frame
for _ = 1, 14 do testhost.runFrame(scene) end
t.eq(#calls, 0, "nothing before 0.25 s")
for _ = 1, 2 do testhost.runFrame(scene) end
t.eq(table.concat(calls, ","), "1:onTick", "at 0.25 s")
for _ = 1, 30 do testhost.runFrame(scene) end
t.eq(table.concat(calls, ","), "1:onTick,2:onOwner", "at 0.75 s")
for _ = 1, 20 do testhost.runFrame(scene) end
t.eq(manager:getLastCompletedSequenceName(), "start")

-- "load" of the reader class, with the owner and the container size.
local second = ts.TSBReader:new()
local loaded = second:load(fixtures .. "minimal.tsbi", proxy, {width = 10, height = 20})
t.ok(loaded ~= nil, "load with three arguments")
t.eq(second:load(fixtures .. "minimal.tsbi", proxy, 5), nil, "a size that is not a table returns nothing")

-- Count errors and arguments of the wrong kind.
t.raises(function() ts.TSBProxy:create(1) end,
    "ts.TSBProxy:create function of TSBProxy has wrong number of arguments: 1, was expecting 0")
t.raises(function() proxy:readTSBFromFile("x") end,
    "ts.TSBProxy:readTSBFromFile function of TSBProxy  has wrong number of arguments: 1, was expecting 2")
t.raises(function() proxy:getNodeTypeName() end,
    " ts.TSBProxy:getNodeTypeName has wrong number of arguments: 0, was expecting 1")
t.raises(function() proxy:setCallback(item) end,
    " ts.TSBProxy:setCallback has wrong number of arguments: 1, was expecting 2")
t.raises(function() second:load("a", proxy, {}, 4) end,
    "ts.TSBReader:load has wrong number of arguments: 4, was expecting 1")
t.raises(function() manager:setCallFuncForLuaCallbackNamed(ts.CallFunc:create(function() end)) end,
    "ts.TSBAnimationManager:setCallFuncForLuaCallbackNamed has wrong number of arguments: 1, was expecting 2")
t.raises(function() proxy:readTSBFromFile("x", 5) end, "invalid arguments in function")
t.raises(function() proxy:getNodeTypeName(reader) end, "invalid arguments in function")
t.raises(function() second:load("x", 5) end, "invalid arguments in function")
t.raises(function() manager:setCallFuncForLuaCallbackNamed(root, "k") end, "invalid arguments in function")

t.done()
