-- The director's notification node runs beside the running scene, in one place. A node
-- that has a parent or runs already (the running scene, a running transition, a transition
-- whose scenes the director runs) is refused with a log line, and the node set before stays
-- and draws. A scene set as the notification node that the director comes to run leaves its
-- place first; a transition set as the notification node over the running scene leaves that
-- scene to the director, and goes with it when the director changes scenes. One that running
-- clipping nodes use as their stencil runs on as their stencil when it is let go of. Every
-- node hears enter and exit in turn, one
-- exitTransitionStart before each exit, cleanup only after its exit. The frame is 64x48 pixels.
local t = require("testlib")

local director = ts.Director:getInstance()

local events = {}
local function watch(node, name)
    events[name] = {}
    node:registerScriptHandler(function(event) table.insert(events[name], event) end)
    return node
end
local function eventsOf(name) return table.concat(events[name] or {}, ",") end

local function wellFormed(name) return t.wellFormedEvents(events[name], name) end

local function shows(r, g, b)
    local p = {testhost.pixel(32, 24)}
    return math.abs(p[1] - r) < 8 and math.abs(p[2] - g) < 8 and math.abs(p[3] - b) < 8
end

local ENTERED = "enter,enterTransitionFinish"
local LEFT = "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup"
local REFUSED = "Director: setNotificationNode: the node has a parent or runs already"
local SCENES_ELSEWHERE = "Director: setNotificationNode: the transition's scenes run elsewhere"
-- How many log lines hold `text` so far.
local function logged(text) return select(2, testhost.logged(text)) end

-- Refused: each case makes the node, the log line it gives, and the events the node has
-- once it is taken out again (nil: it stays where it runs).
local refusals = {
    {what = "a node of the running scene", line = REFUSED, make = function(scene)
        local node = watch(ts.Node:create(), "child")
        scene:addChild(node)
        return node, function() node:removeFromParent() end, LEFT
    end},
    {what = "a node of a tree that does not run", line = REFUSED, make = function()
        local parent = ts.Node:create()
        parent:retain()
        local node = watch(ts.Node:create(), "child")
        parent:addChild(node)
        return node, function() parent:release() end, ""
    end},
    {what = "the running scene", line = REFUSED, make = function(scene) return scene end},
    {what = "a running transition", line = REFUSED, make = function()
        local transition = ts.TransitionMoveInL:create(10, ts.Scene:create())
        director:replaceScene(transition)
        testhost.runFrame()
        return transition
    end},
    {what = "a transition that handed over to the running scene", line = SCENES_ELSEWHERE, make = function()
        local incoming = watch(ts.Scene:create(), "incoming")
        local transition = ts.TransitionMoveInL:create(0.01, incoming)
        transition:retain()
        director:replaceScene(transition)
        for _ = 1, 4 do testhost.runFrame() end
        t.eq(director:getRunningScene(), incoming, "the transition handed over")
        return transition, function() transition:release() end
    end},
}

for _, case in ipairs(refusals) do
    local scene = watch(ts.Scene:create(), "scene")
    testhost.runFrame(scene)
    -- A free-standing node set before: it stays, runs and draws.
    local kept = watch(ts.LayerColor:create({r = 0, g = 0, b = 220, a = 255}), "kept")
    director:setNotificationNode(kept)
    local node, takeOut, afterTakeOut = case.make(scene)
    local lines = logged(case.line)
    local before = eventsOf("scene")
    director:setNotificationNode(node)
    t.eq(logged(case.line), lines + 1, case.what .. ": refused with a log line")
    t.eq(director:getNotificationNode(), kept, case.what .. ": the node set before stays")
    t.eq(eventsOf("scene"), before, case.what .. ": the running scene heard nothing")
    testhost.runFrame()
    t.ok(shows(0, 0, 220), case.what .. ": the node set before draws")
    t.eq(eventsOf("kept"), ENTERED, case.what .. ": the node set before runs on")
    if case.what == "a transition that handed over to the running scene" then
        t.eq(eventsOf("incoming"), ENTERED, case.what .. ": its incoming scene runs once")
    end
    if takeOut then takeOut() end
    if afterTakeOut then t.eq(eventsOf("child"), afterTakeOut, case.what .. ": the node's events") end
    director:setNotificationNode(nil)
    t.eq(eventsOf("kept"), LEFT, case.what .. ": the node set before left once it was unset")
    director:reset()
    for name in pairs(events) do wellFormed(name) end
    events = {}
end

-- A scene set as the notification node, then run by the director: it leaves its place as the
-- notification node (not cleaned up: its actions go on) and enters once as the running scene.
local AS_NOTIFICATION_THEN_RUN = "enter,enterTransitionFinish,exitTransitionStart,exit,enter,enterTransitionFinish"
local runs = {
    {how = "pushed", change = function(scene) director:pushScene(scene) end},
    {how = "replaced", change = function(scene) director:replaceScene(scene) end},
    {how = "brought in by a transition", frames = 6,
     change = function(scene) director:pushScene(ts.TransitionMoveInL:create(0.01, scene)) end},
}
for _, case in ipairs(runs) do
    local first = watch(ts.Scene:create(), "first")
    testhost.runFrame(first)
    local scene = watch(ts.Scene:create(), "scene")
    local mover = ts.Node:create()
    scene:addChild(mover)
    mover:runAction(ts.MoveBy:create(1, {x = 30, y = 0}))
    director:setNotificationNode(scene)
    testhost.runFrame()
    case.change(scene)
    for _ = 1, case.frames or 2 do testhost.runFrame() end
    t.eq(director:getRunningScene(), scene, case.how .. ": the scene runs")
    t.eq(director:getNotificationNode(), nil, case.how .. ": it is no longer the notification node")
    t.eq(eventsOf("scene"), AS_NOTIFICATION_THEN_RUN, case.how .. ": it left as the notification node, then entered")
    local x = mover:getPositionX()
    testhost.runFrame()
    t.ok(mover:getPositionX() > x, case.how .. ": its actions go on")
    if case.how ~= "replaced" then
        director:popScene()
        testhost.runFrame()
        t.eq(director:getRunningScene(), first, case.how .. ": popped, the first scene runs again")
        t.eq(eventsOf("scene"), AS_NOTIFICATION_THEN_RUN .. ",exitTransitionStart,exit,cleanup",
             case.how .. ": popped, it left once")
    end
    director:reset()
    for name in pairs(events) do wellFormed(name) end
    events = {}
end

-- A transition set as the notification node over the running scene, then a scene pushed: the
-- transition goes with the scene it runs over, which the director takes out, once; popped back
-- to, that scene enters again, alone.
do
    local out = watch(ts.Scene:create(), "out")
    testhost.runFrame(out)
    local incoming = watch(ts.Scene:create(), "in")
    local transition = watch(ts.TransitionMoveInL:create(0.05, incoming), "T")
    director:setNotificationNode(transition)
    local pushed = watch(ts.Scene:create(), "pushed")
    director:pushScene(pushed)
    for _ = 1, 8 do testhost.runFrame() end
    t.eq(director:getNotificationNode(), nil, "the transition went with the scene it ran over")
    t.eq(eventsOf("T"), LEFT, "the transition left once")
    t.eq(eventsOf("in"), "enter,exitTransitionStart,exit", "its incoming scene left with it")
    t.eq(eventsOf("out"), "enter,enterTransitionFinish,exitTransitionStart,exit", "the pushed-over scene left once")
    t.eq(eventsOf("pushed"), ENTERED, "the pushed scene runs")
    director:popScene()
    testhost.runFrame()
    t.eq(director:getRunningScene(), out, "popped back to")
    t.eq(eventsOf("out"), "enter,enterTransitionFinish,exitTransitionStart,exit,enter,enterTransitionFinish",
         "it entered again, once")
    director:reset()
    for name in pairs(events) do wellFormed(name) end
    events = {}
end

-- The old node's exit handler puts the new one into the running scene: the new one runs there
-- alone, and the director lets it go with a log line. Set again, the same node hears nothing.
do
    local scene = watch(ts.Scene:create(), "scene")
    testhost.runFrame(scene)
    local old = ts.Node:create()
    local new = watch(ts.Node:create(), "new")
    old:registerScriptHandler(function(event)
        if event == "exit" then scene:addChild(new) end
    end)
    director:setNotificationNode(old)
    director:setNotificationNode(old)
    local lines = logged(REFUSED)
    director:setNotificationNode(new)
    t.eq(logged(REFUSED), lines + 1, "the new node, put in a tree meanwhile, is let go with a log line")
    t.eq(director:getNotificationNode(), nil, "no notification node")
    t.eq(eventsOf("new"), ENTERED, "it entered once, in the running scene")
    t.eq(new:getParent(), scene, "it runs there")

    local same = watch(ts.Node:create(), "same")
    director:setNotificationNode(same)
    lines = logged(REFUSED)
    director:setNotificationNode(same)
    t.eq(eventsOf("same"), ENTERED, "set again, the same node heard nothing")
    t.eq(logged(REFUSED), lines, "set again, the same node is not refused")
    director:reset()
    for name in pairs(events) do wellFormed(name) end
    t.eq(eventsOf("same"), LEFT, "the reset let it go once")
end

-- Handlers of what a reset ends that run it again: the notification node's exit handler sets
-- it as the notification node again (refused with a log line, as the director drops it), and,
-- in a reset asked for inside a frame, the old scene's exit handler puts it under the new
-- game's notification node (it runs there, not cleaned up under it).
do
    local TEARING = "Director: setNotificationNode while the director resets"
    local cases = {
        {what = "a node", make = function() return ts.Node:create() end},
        {what = "a transition over the running scene",
         make = function() return ts.TransitionMoveInL:create(0.05, ts.Scene:create()) end},
    }
    for _, case in ipairs(cases) do
        testhost.runFrame(ts.Scene:create())
        local node = watch(case.make(), "again")
        node:registerScriptHandler(function(event)
            table.insert(events.again, event)
            if event == "exit" then director:setNotificationNode(node) end
        end)
        director:setNotificationNode(node)
        local lines = logged(TEARING)
        director:reset()
        t.eq(logged(TEARING), lines + 1, case.what .. ": set again during the reset, with a log line")
        t.eq(director:getNotificationNode(), nil, case.what .. ": not the notification node")
        t.eq(eventsOf("again"), LEFT, case.what .. ": it left once")
        wellFormed("again")
        events = {}
    end

    local old = watch(ts.Scene:create(), "old")
    testhost.runFrame(old)
    local game = watch(ts.Node:create(), "game")
    game:retain()
    old:registerScriptHandler(function(event)
        table.insert(events.old, event)
        if event == "exit" then game:addChild(old) end
    end)
    local entry
    entry = director:getScheduler():scheduleScriptFunc(function()
        director:getScheduler():unscheduleScriptEntry(entry)
        director:reset()
        director:setNotificationNode(game)
        game:release()
    end, 0, false)
    for _ = 1, 3 do testhost.runFrame() end
    t.eq(director:getNotificationNode(), game, "the new game's notification node runs")
    t.eq(old:getParent(), game, "the old scene runs in its tree")
    t.eq(eventsOf("old"), "enter,enterTransitionFinish,exitTransitionStart,exit,enter,enterTransitionFinish",
         "the old scene, put in the new game's tree by its exit handler, is not cleaned up there")
    old:removeFromParent()
    director:reset()
    for name in pairs(events) do wellFormed(name) end
    t.eq(eventsOf("old"), "enter,enterTransitionFinish,exitTransitionStart,exit,enter,enterTransitionFinish," ..
         "exitTransitionStart,exit,cleanup", "taken out of it, it left for good")
    events = {}
end

-- The notification node used as the stencil of a clipping node in the running scene: let go
-- of as the notification node (unset, or another set), it runs on as the stencil, and leaves
-- with the clipping node; once that clipping node has left, it leaves as the notification node.
do
    local cases = {
        {what = "unset", set = function() director:setNotificationNode(nil) end},
        {what = "another set", set = function() director:setNotificationNode(ts.Node:create()) end},
    }
    for _, case in ipairs(cases) do
        local scene = ts.Scene:create()
        testhost.runFrame(scene)
        local node = watch(ts.Scene:create(), "stencil")
        director:setNotificationNode(node)
        local clipper = ts.ClippingNode:create(node)
        scene:addChild(clipper)
        testhost.runFrame()
        case.set()
        testhost.runFrame()
        t.ok(node:isRunning(), case.what .. ": it runs on as the stencil")
        t.eq(eventsOf("stencil"), ENTERED, case.what .. ": it heard no exit")
        clipper:removeFromParent()
        t.eq(eventsOf("stencil"), "enter,enterTransitionFinish,exitTransitionStart,exit",
             case.what .. ": it left with the clipping node")
        wellFormed("stencil")
        director:setNotificationNode(nil)
        events = {}
    end

    local scene = ts.Scene:create()
    testhost.runFrame(scene)
    local node = watch(ts.Node:create(), "stencil")
    director:setNotificationNode(node)
    local clipper = ts.ClippingNode:create(node)
    scene:addChild(clipper)
    clipper:removeFromParent()
    t.eq(eventsOf("stencil"), ENTERED, "the clipping node left first: the notification node runs on")
    director:setNotificationNode(nil)
    t.eq(eventsOf("stencil"), LEFT, "then unset, it left as the notification node")
    events = {}
end

-- Scenes and a clipping node under the notification node that uses one as its stencil: the
-- scene the director (or a transition) lets go of runs on as the stencil, and one the director
-- comes to run leaves as the stencil first, then enters as the director's.
do
    local function clipped(stencil)
        local top = ts.Node:create()
        top:addChild(ts.ClippingNode:create(stencil))
        director:setNotificationNode(top)
    end
    local cases = {
        {what = "the running scene, replaced", run = function(scene)
            clipped(scene)
            director:replaceScene(ts.Scene:create())
            testhost.runFrame()
        end, events = ENTERED, runs = true},
        {what = "the running scene, a transition's outgoing scene", run = function(scene)
            clipped(scene)
            local incoming = ts.Scene:create()
            director:replaceScene(ts.TransitionFade:create(0.05, incoming))
            for _ = 1, 30 do
                testhost.runFrame()
                if director:getRunningScene() == incoming then break end
            end
        end, events = ENTERED .. ",exitTransitionStart", runs = true},
        {what = "the running scene, pushed over then popped", run = function(scene)
            clipped(scene)
            director:pushScene(ts.Scene:create())
            testhost.runFrame()
            t.eq(eventsOf("scene"), ENTERED, "pushed over, it runs on as the stencil")
            director:popScene()
            testhost.runFrame()
        end, events = ENTERED .. ",exitTransitionStart,exit," .. ENTERED, runs = true, director = true},
        {what = "a scene the clipping node entered, pushed", run = function(scene)
            testhost.runFrame(ts.Scene:create())
            clipped(scene)
            t.eq(eventsOf("scene"), ENTERED, "the clipping node entered its stencil")
            director:pushScene(scene)
            testhost.runFrame()
        end, events = ENTERED .. ",exitTransitionStart,exit," .. ENTERED, runs = true, director = true},
    }
    for _, case in ipairs(cases) do
        local scene = watch(ts.Scene:create(), "scene")
        scene:retain()
        if case.what:match("^the running scene") then testhost.runFrame(scene) end
        case.run(scene)
        t.eq(eventsOf("scene"), case.events, case.what .. ": its events")
        t.eq(scene:isRunning(), case.runs, case.what .. ": it runs")
        t.eq(director:getRunningScene() == scene, case.director == true, case.what .. ": the director's scene, or not")
        director:setNotificationNode(nil)
        t.eq(scene:isRunning(), case.director == true, case.what .. ": the clipping node gone, it runs only as the director's")
        wellFormed("scene")
        scene:release()
        testhost.runFrame(ts.Scene:create())
        events = {}
    end
end

t.done()
