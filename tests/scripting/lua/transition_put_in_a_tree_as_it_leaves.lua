-- A transition that a handler puts in a tree while it leaves (its outgoing scene's exit
-- handler adds it to a node) is a plain scene from then on, but what it brought in is judged
-- as it was when it began to leave: finished, its incoming scene runs on, entered once;
-- popped from under it, its incoming scene leaves with it. The frame is 64x48 pixels.
local t = require("testlib")

local director = ts.Director:getInstance()

local events = {}
local function watch(node, name, onEvent)
    local heard = {}
    events[name] = heard
    node:registerScriptHandler(function(event)
        table.insert(heard, event)
        if onEvent then onEvent(event) end
    end)
    return node
end
local function eventsOf(name) return table.concat(events[name] or {}, ",") end

local cases = {
    -- The transition ends: the director runs its incoming scene, which it entered already.
    {what = "finished", duration = 0.05, holder = function() return ts.Node:create() end,
     leave = function(incoming)
         for _ = 1, 30 do
             if director:getRunningScene() == incoming then return end
             testhost.runFrame()
         end
     end,
     incoming = "enter,enterTransitionFinish", runs = true},
    -- Popped to the scene under it before its end: its incoming scene leaves with it, and the
    -- transition, added to that scene, enters with it as an empty scene.
    {what = "popped", duration = 10, holder = function(root) return root end,
     leave = function()
         director:popToRootScene()
         testhost.runFrame()
     end,
     incoming = "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup", runs = false},
}

for _, case in ipairs(cases) do
    events = {}
    local root = watch(ts.Scene:create(), "root")
    testhost.runFrame(root)
    local holder = case.holder(root)
    holder:retain()
    local transition
    local out = watch(ts.Scene:create(), "out", function(event)
        if event == "exit" then holder:addChild(transition) end
    end)
    director:pushScene(out)
    testhost.runFrame()
    local incoming = watch(ts.Scene:create(), "incoming")
    transition = ts.TransitionFade:create(case.duration, incoming)
    director:replaceScene(transition)
    testhost.runFrame()
    t.eq(director:getRunningScene(), transition, case.what .. ": the transition runs")
    case.leave(incoming)
    t.eq(transition:getParent(), holder, case.what .. ": the exit handler put the transition in a tree")
    t.eq(eventsOf("incoming"), case.incoming, case.what .. ": the incoming scene's events")
    t.eq(incoming:isRunning(), case.runs, case.what .. ": the incoming scene runs, or not")
    t.eq(director:getRunningScene(), case.runs and incoming or root, case.what .. ": the director's scene")
    for name in pairs(events) do t.wellFormedEvents(events[name], case.what .. ": " .. name) end
    holder:release()
    director:popToRootScene()
    testhost.runFrame()
end

t.done()
