-- A scroll view's container swapped by a game's per-frame function: a node that lives elsewhere
-- (another parent, one that holds the view) is refused with addChild's log line and the view
-- keeps its container and content; a container whose enter handler takes itself out, or an old
-- one whose exit handler takes the view away, is kept by no one that freed it.
local t = require("testlib")

local scheduler = ts.Director:getInstance():getScheduler()

local function colorAt(x, y)
    local r, g, b = testhost.pixel(x, y)
    if b > 200 and r < 60 and g < 60 then return "blue" end
    if r > 200 and g < 60 and b < 60 then return "red" end
    if r < 60 and g < 60 and b < 60 then return "black" end
    return string.format("%d,%d,%d", r, g, b)
end

-- The node events a node hears, in order, as one string.
local function track(node, also)
    local heard = {}
    node:registerScriptHandler(function(event)
        heard[#heard + 1] = event
        if also then also(event) end
    end)
    return function() return table.concat(heard, ",") end
end

local logCount = t.logCount

-- Runs `swap` once from the game's per-frame function, in the frames it takes to be called.
local function fromFrameFunction(scene, swap)
    local id
    local ran = false
    id = scheduler:scheduleScriptFunc(function()
        scheduler:unscheduleScriptEntry(id)
        ran = true
        swap()
    end, 0, false)
    for _ = 1, 3 do
        if ran then break end
        testhost.runFrame(scene)
    end
    t.ok(ran, "the frame function ran")
end

local HAS_PARENT = ": the child already has a parent"
local ANCESTOR = ": the child is this node or one of its ancestors"

-- A 20x20 view in a holder, showing a blue square; a panel elsewhere shows a red one.
local scene = ts.Scene:create()
testhost.runFrame(scene)
local holder = ts.Node:create()
local holderEvents = track(holder)
scene:addChild(holder)
local view = ts.ScrollView:create({width = 20, height = 20})
local container = view:getContainer()
local containerEvents = track(container)
holder:addChild(view)
view:addChild(ts.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 20, 20))
local panel = ts.Node:create()
panel:setPosition(30, 0)
scene:addChild(panel)
local elsewhere = ts.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 20, 20)
local elsewhereEvents = track(elsewhere)
panel:addChild(elsewhere)
testhost.runFrame(scene)
t.eq(colorAt(10, 10), "blue", "the view shows its content")

fromFrameFunction(scene, function()
    view:setContainer(elsewhere)
    view:setContainer(holder)
    view:setContainer(scene)
    view:setContainer(view)
end)
t.eq(logCount("ScrollView::setContainer" .. HAS_PARENT), 3,
     "a node with a parent refused with addChild's line: the panel's, the view's parent, the view")
t.eq(logCount("ScrollView::setContainer" .. ANCESTOR), 1, "and the scene that holds the view")
t.ok(view:getContainer() == container, "the view keeps its container")
t.eq(#container:getChildren(), 1, "and its content")
t.eq(elsewhere:getParent(), panel, "the node stays where it was")
t.eq(holder:getParent(), scene, "the holder too")
t.eq(colorAt(10, 10), "blue", "the view draws its content")
t.eq(colorAt(40, 10), "red", "the panel its own")
t.eq(containerEvents(), "enter,enterTransitionFinish", "the container runs on, entered once")
t.eq(elsewhereEvents(), "enter,enterTransitionFinish", "the refused node too")
t.eq(holderEvents(), "enter,enterTransitionFinish", "and the holder")

local lines = logCount("ScrollView::setContainer")
view:setContainer(container)
t.eq(logCount("ScrollView::setContainer"), lines, "its own container again: nothing to refuse")
t.eq(#container:getChildren(), 1, "nor to change")
t.eq(containerEvents(), "enter,enterTransitionFinish", "it runs on")

-- The panel goes: the view scrolls its own container as before.
panel:removeFromParent()
panel, elsewhere = nil, nil
collectgarbage()
testhost.runFrame(scene)
view:setContentOffset({x = -5, y = 0})
t.eq(view:getContentOffset().x, -5, "the view scrolls")
t.eq(container:getPositionX(), -5, "its own container")
testhost.runFrame(scene)
t.eq(colorAt(17, 10), "black", "the content moved left inside the view")
t.eq(colorAt(10, 10), "blue", "and is drawn")

-- A view made with a node that lives elsewhere makes its own container.
local other = ts.Node:create()
scene:addChild(other)
local taken = ts.Node:create()
other:addChild(taken)
local made = ts.ScrollView:create({width = 10, height = 10}, taken)
t.eq(logCount("ScrollView::initWithViewSize" .. HAS_PARENT), 1, "refused with addChild's line")
t.ok(made:getContainer() ~= nil and made:getContainer() ~= taken, "the view has its own container")
t.eq(made:getContainer():getParent(), made, "its child")
t.eq(taken:getParent(), other, "the node stays where it was")
-- Made again with its own container, the view keeps it.
local own = made:getContainer()
made:initWithViewSize({width = 10, height = 10}, own)
t.ok(made:getContainer() == own, "a view made again with its own container keeps it")
t.eq(logCount("ScrollView::initWithViewSize" .. HAS_PARENT), 1, "refused nothing")
scene:addChild(made)
other:removeFromParent()
other, taken = nil, nil
collectgarbage()
testhost.runFrame(scene)
made:setContentOffset({x = -3, y = 0})
t.eq(made:getContainer():getPositionX(), -3, "it scrolls its own")
made:removeFromParent()

-- A new container whose enter handler takes itself out and lets go of it: not kept; the old
-- one left first, as a swap does.
local fresh = ts.Node:create()
fresh:retain()
local freshEvents = track(fresh, function(event)
    if event == "enter" then
        fresh:removeFromParent()
        fresh:release()
        fresh = nil
    end
end)
testhost.runFrame(scene)
fromFrameFunction(scene, function() view:setContainer(fresh) end)
t.eq(view:getContainer(), nil, "the view has no container")
t.eq(freshEvents(), "enter,exitTransitionStart,exit,cleanup", "the new one entered and left once")
t.eq(containerEvents(), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup", "the old one left")
view:setContentOffset({x = -5, y = 0})
t.eq(view:getContentOffset().x, 0, "an empty view at rest")
collectgarbage()
testhost.runFrame(scene)
t.eq(colorAt(10, 10), "black", "that draws nothing")

-- A container whose enter handler swaps it for another: the last one stays.
local inner, innerEvents, outer, outerEvents
fromFrameFunction(scene, function()
    inner = ts.Node:create()
    innerEvents = track(inner)
    outer = ts.Node:create()
    outerEvents = track(outer, function(event)
        if event == "enter" then view:setContainer(inner) end
    end)
    view:setContainer(outer)
end)
t.ok(view:getContainer() == inner, "the view keeps the one swapped in last")
t.eq(inner:getParent(), view, "its child")
t.eq(outerEvents(), "enter,exitTransitionStart,exit,cleanup", "the first left after its enter")
t.eq(innerEvents(), "enter,enterTransitionFinish", "the last runs")

-- The old container's exit handler puts the new one elsewhere: addChild refuses it there, and
-- the view keeps none (the old one is gone); the other parent then goes.
local shelf = ts.Node:create()
scene:addChild(shelf)
local moved, movedEvents
track(inner, function(event)
    if event == "exit" then shelf:addChild(moved) end
end)
local refusedBefore = logCount(HAS_PARENT)
fromFrameFunction(scene, function()
    moved = ts.Node:create()
    movedEvents = track(moved)
    view:setContainer(moved)
end)
t.eq(logCount(HAS_PARENT), refusedBefore + 1, "addChild refused it with its line")
t.eq(view:getContainer(), nil, "the view keeps no container")
t.eq(moved:getParent(), shelf, "it stays where the handler put it")
t.eq(movedEvents(), "enter,enterTransitionFinish", "entered there once")
shelf:removeFromParent()
shelf, moved = nil, nil
collectgarbage()
testhost.runFrame(scene)
t.eq(view:getContainer(), nil, "nothing freed is kept")
view:setContentOffset({x = -5, y = 0})
t.eq(view:getContentOffset().x, 0, "an empty view at rest")

-- The old container's exit handler takes the view away (the holder was all that held it).
local first = ts.Node:create()
view:setContainer(first)
t.ok(view:getContainer() == first, "a free node is taken")
t.eq(first:getParent(), view, "as its child")
local firstEvents = track(first, function(event)
    if event == "exit" then view:removeFromParent() end
end)
local second = ts.Node:create()
local secondEvents = track(second)
second:retain()
testhost.runFrame(scene)
fromFrameFunction(scene, function() view:setContainer(second) end)
view = nil
collectgarbage()
testhost.runFrame(scene)
t.eq(firstEvents(), "exitTransitionStart,exit,cleanup", "the old container left once")
t.eq(second:getParent(), nil, "the new one went with the view")
t.eq(secondEvents(), "", "never entered: the view had left the scene")
t.eq(holderEvents(), "enter,enterTransitionFinish", "the holder runs on")
t.eq(#holder:getChildren(), 0, "without the view")
second:release()

t.done()
