-- Node events in order while handlers move, re-add or remove nodes, or their ancestors,
-- during an enter. For every node: enter and exit alternate, starting with enter; one
-- exitTransitionStart comes before each exit; cleanup comes only when the node is not
-- entered; and the node runs exactly when it is under the running scene.
local t = require("testlib")

local director = ts.Director:getInstance()
local dispatcher = director:getEventDispatcher()

local logs = {}

-- A node that logs its events; `on(event)` runs after the entry.
local function track(name, on)
    local node = ts.Node:create()
    node:setName(name)
    local log = {}
    logs[name] = log
    node:registerScriptHandler(function(event)
        table.insert(log, event)
        if on then on(event) end
    end)
    return node
end

-- Whether `node` is under the running scene.
local function underRunningScene(node)
    local at = node
    while at ~= nil do
        if rawequal(at, director:getRunningScene()) then return true end
        at = at:getParent()
    end
    return false
end

-- `name`'s events keep the rule, and the node runs exactly when it is in the running tree.
local function obeys(what, name, node)
    local inside, started = false, false
    for i, event in ipairs(logs[name]) do
        local at = string.format("%s: %s's event %d (%s) in %s", what, name, i, event, table.concat(logs[name], " "))
        if event == "enter" then
            t.ok(not inside, at .. ": enter while entered")
            inside, started = true, false
        elseif event == "exitTransitionStart" then
            t.ok(inside and not started, at .. ": exitTransitionStart not once before an exit")
            started = true
        elseif event == "exit" then
            t.ok(inside and started, at .. ": exit without its exitTransitionStart")
            inside = false
        elseif event == "cleanup" then
            t.ok(not inside, at .. ": cleanup while entered")
        elseif event == "enterTransitionFinish" then
            t.ok(inside, at .. ": enterTransitionFinish while not entered")
        end
    end
    local shouldRun = underRunningScene(node)
    t.eq(node:isRunning(), shouldRun, what .. ": " .. name .. " runs exactly in the running tree")
    t.eq(inside, shouldRun, what .. ": " .. name .. "'s last event matches where it is")
end

-- What P's enter handler starts, and what P has from the start (a listener): each counts
-- while it works.
local function equip(p, counts)
    local listener = ts.EventListenerCustom:create("node_order_ping", function() counts.heard = counts.heard + 1 end)
    dispatcher:addEventListenerWithSceneGraphPriority(listener, p)
    return function(event)
        if event ~= "enter" then return end
        p:runAction(ts.MoveBy:create(100, {x = 100, y = 0}))
        p:scheduleUpdateWithPriorityLua(function() counts.updates = counts.updates + 1 end, 0)
    end
end

-- P (with C and D) is added under Q; C's first enter moves P: to R, back under Q, with or
-- without cleanup.
local cases = {
    {what = "moved to R", to = "R", cleanup = true},
    {what = "put back under Q", to = "Q", cleanup = true},
    {what = "moved to R without cleanup", to = "R", cleanup = false},
    {what = "put back under Q without cleanup", to = "Q", cleanup = false},
}
for _, case in ipairs(cases) do
    local scene = ts.Scene:create()
    testhost.runFrame(scene)
    local q, r = track("Q"), track("R")
    scene:addChild(q)
    scene:addChild(r)
    local counts = {heard = 0, updates = 0}
    local onP
    local p = track("P", function(event) onP(event) end)
    onP = equip(p, counts)
    local moved = false
    local c = track("C", function(event)
        if event ~= "enter" or moved then return end
        moved = true
        q:removeChild(p, case.cleanup)
        local target = case.to == "R" and r or q
        target:addChild(p)
    end)
    local d = track("D")
    p:addChild(c)
    p:addChild(d)
    q:addChild(p)

    local target = case.to == "R" and r or q
    t.ok(rawequal(p:getParent(), target), case.what .. ": P is where the handler put it")
    for name, node in pairs({Q = q, R = r, P = p, C = c, D = d}) do obeys(case.what, name, node) end
    t.eq(p:isRunning(), true, case.what .. ": P runs")
    -- It finishes the enter under way, leaves as the removal asked, and enters where it is.
    local left = case.cleanup and "exitTransitionStart exit cleanup" or "exitTransitionStart exit"
    for _, name in ipairs({"P", "C"}) do
        t.eq(table.concat(logs[name], " "), "enter " .. left .. " enter enterTransitionFinish",
             case.what .. ": " .. name .. "'s events")
    end

    -- Its action, update and listener work in the frames after.
    local x = p:getPositionX()
    testhost.runFrame()
    testhost.runFrame()
    t.ok(p:getPositionX() > x, case.what .. ": P's action moves it")
    t.ok(counts.updates >= 2, case.what .. ": P's update runs: " .. counts.updates)
    testhost.customEvent("node_order_ping")
    t.eq(counts.heard, 1, case.what .. ": P's listener hears")
end

-- Q is removed (with cleanup) by C's enter handler while P and C are added under it. Each
-- node leaves after its enter and is cleaned up after its exit; the action P starts in its
-- enter stops, so P dies once the script lets it go.
do
    local scene = ts.Scene:create()
    testhost.runFrame(scene)
    local q = track("Q")
    scene:addChild(q)
    local p
    p = track("P", function(event)
        if event == "enter" then p:runAction(ts.MoveBy:create(100, {x = 100, y = 0})) end
    end)
    local c = track("C", function(event)
        if event == "enter" then scene:removeChild(q) end
    end)
    p:addChild(c)
    -- Held for the checks: nothing else keeps them once Q is out.
    for _, node in ipairs({q, p, c}) do node:retain() end
    q:addChild(p)

    local what = "ancestor removed"
    for name, node in pairs({Q = q, P = p, C = c}) do obeys(what, name, node) end
    t.eq(table.concat(logs.P, " "), "enter exitTransitionStart exit cleanup", what .. ": P's events")
    t.eq(table.concat(logs.C, " "), "enter exitTransitionStart exit cleanup", what .. ": C's events")
    t.eq(p:getNumberOfRunningActions(), 0, what .. ": P's action stopped with its cleanup")
    for _, node in ipairs({q, p, c}) do node:release() end
    testhost.runFrame()
    collectgarbage()
    testhost.runFrame()
    t.raises(function() p:getName() end, "invalid 'self'", what .. ": P is freed")
    t.raises(function() q:getName() end, "invalid 'self'", what .. ": Q is freed")
end

-- The same, with the ancestor put back at once: the tree runs again, and so does P's action.
do
    local scene = ts.Scene:create()
    testhost.runFrame(scene)
    local q = track("Q")
    scene:addChild(q)
    local p
    p = track("P", function(event)
        if event == "enter" then p:runAction(ts.MoveBy:create(100, {x = 100, y = 0})) end
    end)
    local again = true
    local c = track("C", function(event)
        if event ~= "enter" or not again then return end
        again = false
        scene:removeChild(q)
        scene:addChild(q)
    end)
    p:addChild(c)
    q:addChild(p)
    local what = "ancestor removed and put back"
    for name, node in pairs({Q = q, P = p, C = c}) do obeys(what, name, node) end
    t.eq(p:isRunning(), true, what .. ": P runs")
    t.eq(p:getNumberOfRunningActions(), 1, what .. ": with the action of its last enter")
    local x = p:getPositionX()
    testhost.runFrame()
    testhost.runFrame()  -- an action's first step takes no time
    t.ok(p:getPositionX() > x, what .. ": which moves it")
end

-- A node added to the outgoing scene while a transition runs gets its own exitTransitionStart
-- before its exit: the scene's came before it entered.
do
    local a = ts.Scene:create()
    testhost.runFrame(a)
    local b = ts.Scene:create()
    director:replaceScene(ts.TransitionFade:create(0.1, b))
    testhost.runFrame()
    local late = track("late")
    late:retain()  -- for the checks once its scene is gone
    a:addChild(late)
    t.eq(late:isRunning(), true, "added to the outgoing scene: it runs")
    for _ = 1, 30 do
        if director:getRunningScene() == b then break end
        testhost.runFrame()
    end
    t.eq(director:getRunningScene(), b, "the transition ended")
    obeys("added during a transition", "late", late)
    t.eq(table.concat(logs.late, " "), "enter enterTransitionFinish exitTransitionStart exit cleanup", "its events")
    late:release()
end

-- A script component's handlers run while its owner enters or leaves. One that takes its owner
-- out (with cleanup) as the owner's parent leaves, or as the owner enters, keeps the owner's
-- and its child's events in order.
for _, case in ipairs({
    {what = "a component's exit takes its owner out", on = "exit",
     P = "enter enterTransitionFinish exitTransitionStart exit cleanup"},
    {what = "a component's enter takes its owner out", on = "enter",
     P = "enter exitTransitionStart exit cleanup"},
}) do
    local scene = ts.Scene:create()
    testhost.runFrame(scene)
    local q, p, c = track("Q"), track("P"), track("C")
    for _, node in ipairs({q, p, c}) do node:retain() end  -- for the checks once they are out
    p:addChild(c)
    local component = ts.ComponentLua:create("components/hooked.lua")
    p:addComponent(component)
    scene:addChild(q)
    local taken = 0
    HOOKS = {[case.on] = function(self)
        taken = taken + 1
        self:getOwner():removeFromParent()
    end}
    q:addChild(p)
    if case.on == "exit" then scene:removeChild(q) end
    HOOKS = nil
    t.eq(taken, 1, case.what .. ": the handler ran once")
    t.eq(p:getParent(), nil, case.what .. ": P is out")
    for name, node in pairs({P = p, C = c}) do obeys(case.what, name, node) end
    t.eq(table.concat(logs.P, " "), case.P, case.what .. ": P's events")
    t.eq(table.concat(logs.C, " "), case.P, case.what .. ": C's events")
    for _, node in ipairs({q, p, c}) do node:release() end
end

-- A child's exit handler takes its parent out, with cleanup, while the parent leaves too (a
-- node's exit comes after its children's): the parent's exit comes first, then the cleanups.
do
    local scene = ts.Scene:create()
    testhost.runFrame(scene)
    local q, p = track("Q"), track("P")
    local c = track("C", function(event)
        if event == "exit" then q:removeChild(p, true) end
    end)
    for _, node in ipairs({q, p, c}) do node:retain() end  -- for the checks once they are out
    p:addChild(c)
    q:addChild(p)
    scene:addChild(q)
    scene:removeChild(q)
    local what = "a child's exit takes its leaving parent out"
    t.eq(p:getParent(), nil, what .. ": P is out")
    for name, node in pairs({Q = q, P = p, C = c}) do obeys(what, name, node) end
    for _, name in ipairs({"Q", "P", "C"}) do
        t.eq(table.concat(logs[name], " "), "enter enterTransitionFinish exitTransitionStart exit cleanup",
             what .. ": " .. name .. "'s events")
    end
    for _, node in ipairs({q, p, c}) do node:release() end
end

-- A child's exit handler moves its leaving parent to another running node (without cleanup,
-- then with): the parent finishes its exit, is cleaned up if asked, then enters where it is.
for _, cleanup in ipairs({false, true}) do
    local scene = ts.Scene:create()
    testhost.runFrame(scene)
    local q, r, p = track("Q"), track("R"), track("P")
    local moved = false
    local c = track("C", function(event)
        if event ~= "exit" or moved then return end
        moved = true
        q:removeChild(p, cleanup)
        r:addChild(p)
    end)
    for _, node in ipairs({q, r, p, c}) do node:retain() end  -- for the checks once they are out
    p:addChild(c)
    q:addChild(p)
    scene:addChild(q)
    scene:addChild(r)
    scene:removeChild(q)
    local what = "a child's exit moves its leaving parent" .. (cleanup and ", with cleanup" or "")
    t.ok(rawequal(p:getParent(), r), what .. ": P is under R")
    for name, node in pairs({P = p, C = c, R = r}) do obeys(what, name, node) end
    local left = cleanup and "exitTransitionStart exit cleanup" or "exitTransitionStart exit"
    for _, name in ipairs({"P", "C"}) do
        t.eq(table.concat(logs[name], " "), "enter enterTransitionFinish " .. left .. " enter enterTransitionFinish",
             what .. ": " .. name .. "'s events")
    end
    for _, node in ipairs({q, r, p, c}) do node:release() end
end

t.done()
