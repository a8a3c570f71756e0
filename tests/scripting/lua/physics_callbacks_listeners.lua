-- Listener handlers that take away their own node, its parent or other listeners: the node
-- stays usable until its handler returns, and a listener removed during a dispatch is not
-- called again, in that dispatch or later.
local t = require("testlib")

local scene = ts.Scene:create()
testhost.runFrame(scene)
local dispatcher = ts.Director:getInstance():getEventDispatcher()
local errorsBefore = testhost.scriptErrors()

local function square(tag, parent)
    local node = ts.Node:create()
    node:setContentSize(64, 48)
    node:setTag(tag)
    parent:addChild(node)
    return node
end

-- ---- touches: the node on top removes itself from its began handler, and claims ----
local log = {}
local top = square(1, scene)
local under = square(2, scene)
top:setLocalZOrder(2)
local function touchListener(node, name, onBegan)
    local listener = ts.EventListenerTouchOneByOne:create()
    listener:setSwallowTouches(true)
    listener:registerScriptHandler(function(touch, event)
        log[#log + 1] = name .. ":began"
        if onBegan then onBegan(event) end
        return true
    end, 40)
    listener:registerScriptHandler(function() log[#log + 1] = name .. ":ended" end, 42)
    dispatcher:addEventListenerWithSceneGraphPriority(listener, node)
end
touchListener(top, "top", function(event)
    top:removeFromParent()
    log[#log + 1] = "tag " .. top:getTag()
    log[#log + 1] = "target " .. event:getCurrentTarget():getTag()
end)
touchListener(under, "under")
testhost.runFrame(scene)  -- the nodes and listeners leave the frame's pool
testhost.touch("began", 10, 10)
testhost.touch("ended", 10, 10)
t.eq(table.concat(log, ","), "top:began,tag 1,target 1",
     "the removed node is usable in its handler, whose claim stands; its listener hears no end")
t.eq(testhost.scriptErrors() - errorsBefore, 0, "no script error")
testhost.runFrame(scene)

-- ---- keys: a handler removes its node's parent, with the node, and goes on using the node ----
log = {}
local parent = square(10, scene)
local child = square(11, parent)
local keys = ts.EventListenerKeyboard:create()
keys:registerScriptHandler(function(code)
    log[#log + 1] = "pressed " .. code
    parent:removeFromParent()
    log[#log + 1] = "child " .. child:getTag() .. (child:getParent() and " under a parent" or " alone")
end, 38)
dispatcher:addEventListenerWithSceneGraphPriority(keys, child)
testhost.runFrame(scene)
testhost.key(30, true)
testhost.key(30, true)
t.eq(table.concat(log, ","), "pressed 30,child 11 alone", "called once; the node lives to the end, its freed parent let go of it")
t.eq(testhost.scriptErrors() - errorsBefore, 0, "no script error")

-- ---- custom events: the first listener removes the second and its own node ----
log = {}
local owner = square(20, scene)
local second = ts.EventListenerCustom:create("callbacks_custom", function() log[#log + 1] = "second" end)
local first = ts.EventListenerCustom:create("callbacks_custom", function()
    log[#log + 1] = "first"
    dispatcher:removeEventListener(second)
    owner:removeFromParent()
    log[#log + 1] = "owner " .. owner:getTag()
end)
dispatcher:addEventListenerWithSceneGraphPriority(first, owner)
dispatcher:addEventListenerWithFixedPriority(second, 1)
testhost.runFrame(scene)
testhost.customEvent("callbacks_custom")
testhost.customEvent("callbacks_custom")
t.eq(table.concat(log, ","), "first,owner 20", "the removed listener is not called, now or later")
t.eq(testhost.scriptErrors() - errorsBefore, 0, "no script error")

t.done()
