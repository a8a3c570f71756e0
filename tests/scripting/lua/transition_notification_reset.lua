-- A transition set as the director's notification node runs over the running scene without
-- a parent, and leaves that scene to the director: unset, it left the director running a
-- scene it had taken out. Whatever ends it (a handler of the transition or of its scenes that
-- resets the director, the transition set inside or outside a frame, a replace, the node
-- unset), each scene hears one exitTransitionStart before each exit. A
-- handler that resets and starts a new game leaves input on and no scene running but the new
-- game's: the transition neither turns the input off nor enters its scenes once it has left.
-- The frame is 64x48 pixels.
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

-- Runs `fn` inside a scheduler update (a scheduled function first runs in the second update
-- after it was scheduled), and that frame to its end.
local function inAFrame(fn)
    local scheduler = director:getScheduler()
    local ran, entry = false, nil
    entry = scheduler:scheduleScriptFunc(function()
        scheduler:unscheduleScriptEntry(entry)
        ran = true
        fn()
    end, 0, false)
    for _ = 1, 2 do
        if not ran then testhost.runFrame() end
    end
    t.ok(ran, "the scheduled function ran")
end

-- The game a handler starts after its reset: a scene with a touch listener and an action.
local function newGame(name)
    local game = {name = name, scene = watch(ts.Scene:create(), name), mover = ts.Node:create(), touched = 0}
    game.scene:addChild(game.mover)
    local listener = ts.EventListenerTouchOneByOne:create()
    listener:registerScriptHandler(function()
        game.touched = game.touched + 1
        return true
    end, 40)
    director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, game.scene)
    game.mover:runAction(ts.MoveBy:create(1, {x = 30, y = 0}))
    return game
end

local LEFT = "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup"
local NEVER = ""
local BROUGHT_IN_AND_LEFT = "enter,exitTransitionStart,exit"

-- `acts`: what the handler of `who` does on an event, once each: "reset" (and start a new
-- game), or "exit" (the scene exits itself). `frame`: the transition is set from a scheduled
-- function. `leftBefore`: the outgoing scene was replaced before the transition was set, so
-- the transition enters it. `after`: what the script does once the transition is set.
-- The events each scene got by the end of the case's frames.
local cases = {
    {who = "T", acts = {enter = "reset"}, T = LEFT:gsub(",enterTransitionFinish", ""), out = LEFT, ["in"] = NEVER},
    {who = "T", acts = {enter = "reset"}, frame = true, T = LEFT:gsub(",enterTransitionFinish", ""), out = LEFT,
     ["in"] = BROUGHT_IN_AND_LEFT},
    -- Unset, it leaves; the scene it ran over runs on, told nothing.
    {after = {"unset"}, T = LEFT, out = "enter,enterTransitionFinish", ["in"] = BROUGHT_IN_AND_LEFT, runs = "out"},
    {after = {"unset"}, frame = true, T = LEFT, out = "enter,enterTransitionFinish", ["in"] = BROUGHT_IN_AND_LEFT,
     runs = "out"},
    {who = "in", acts = {enter = "reset"}, T = LEFT:gsub(",enterTransitionFinish", ""), out = LEFT,
     ["in"] = BROUGHT_IN_AND_LEFT},
    {who = "in", acts = {enter = "reset"}, frame = true, T = LEFT:gsub(",enterTransitionFinish", ""), out = LEFT,
     ["in"] = BROUGHT_IN_AND_LEFT},
    -- The transition enters the outgoing scene again; the reset from its enter takes the
    -- transition out before it told the scene anything.
    {who = "out", acts = {enter = "reset"}, leftBefore = true, T = LEFT:gsub(",enterTransitionFinish", ""),
     out = LEFT .. ",enter,exitTransitionStart,exit", ["in"] = NEVER},
    {who = "out", acts = {enter = "reset"}, leftBefore = true, frame = true,
     T = LEFT:gsub(",enterTransitionFinish", ""), out = LEFT .. ",enter,exitTransitionStart,exit",
     ["in"] = BROUGHT_IN_AND_LEFT},
    -- There the scene's exitTransitionStart handler exits it: the transition sends no second exit.
    {who = "out", acts = {enter = "reset", exitTransitionStart = "exit"}, leftBefore = true,
     T = LEFT:gsub(",enterTransitionFinish", ""), out = LEFT .. ",enter,exitTransitionStart,exit", ["in"] = NEVER},
    -- No reset: the director replaces the scene the transition runs over, and lets the
    -- transition go first; the replace takes the scene out.
    {after = {"replace"}, T = LEFT, out = LEFT, ["in"] = BROUGHT_IN_AND_LEFT, next = "enter,enterTransitionFinish"},
    -- The transition unset first, then the scene replaced.
    {after = {"unset", "replace"}, T = LEFT, out = LEFT, ["in"] = BROUGHT_IN_AND_LEFT,
     next = "enter,enterTransitionFinish"},
}

for n, case in ipairs(cases) do
    local acts = {}
    for event, act in pairs(case.acts or {}) do acts[#acts + 1] = event .. " " .. act end
    table.sort(acts)
    local what = string.format("case %d (%s; set %s%s%s)", n,
                               case.who and table.concat(acts, ", ") .. " by " .. case.who or "no handler acts",
                               case.frame and "inside a frame" or "outside a frame",
                               case.leftBefore and "; the scene left before" or "",
                               case.after and "; then " .. table.concat(case.after, ", ") or "")
    local prefix = "n" .. n
    local out = watch(ts.Scene:create(), prefix .. "out")
    testhost.runFrame(out)
    local incoming = watch(ts.Scene:create(), prefix .. "in")
    local transition = watch(ts.TransitionMoveInL:create(0.1, incoming), prefix .. "T")
    transition:retain()  -- across the frames before it is set
    local nextScene = watch(ts.Scene:create(), prefix .. "next")
    nextScene:retain()
    if case.leftBefore then
        director:replaceScene(nextScene)
        testhost.runFrame()
    end
    local watched = {T = transition, ["in"] = incoming, out = out}
    local done, resets, game = {}, 0, nil
    if case.who then
        local name = prefix .. case.who
        local node = watched[case.who]
        node:registerScriptHandler(function(event)
            table.insert(events[name], event)
            local act = case.acts[event]
            if act == nil or done[event] then return end
            done[event] = true
            if act == "reset" then
                resets = resets + 1
                director:reset()
                game = newGame(prefix .. "game")
                director:runWithScene(game.scene)
            elseif act == "exit" then
                node:onExit()
            end
        end)
    end
    if case.frame then
        inAFrame(function() director:setNotificationNode(transition) end)
    else
        director:setNotificationNode(transition)
    end
    transition:release()
    for _, step in ipairs(case.after or {}) do
        if step == "unset" then director:setNotificationNode(nil) end
        if step == "replace" then director:replaceScene(nextScene) end
    end
    testhost.runFrame()
    testhost.runFrame()

    for _, part in ipairs({"T", "out", "in"}) do
        t.eq(eventsOf(prefix .. part), case[part], what .. ": the " .. part .. " scene's events")
    end
    if case.next then t.eq(eventsOf(prefix .. "next"), case.next, what .. ": the next scene's events") end
    if case.acts and (case.acts.enter == "reset" or case.acts.exitTransitionStart == "reset") then
        t.eq(resets, 1, what .. ": the handler reset")
        t.eq(director:getNotificationNode(), nil, what .. ": the reset let the transition go")
        t.eq(director:getRunningScene(), game and game.scene, what .. ": the new game's scene runs")
        t.eq(eventsOf(prefix .. "game"), "enter,enterTransitionFinish", what .. ": it entered once")
        local x = game.mover:getPositionX()
        testhost.runFrame()
        t.ok(game.mover:getPositionX() > x, what .. ": its action moves")
        testhost.touch("began", 32, 24)
        testhost.touch("ended", 32, 24)
        t.eq(game.touched, 1, what .. ": input reaches it")
        for _, part in ipairs({"T", "in", "out"}) do
            t.ok(wellFormed(prefix .. part), what .. ": the " .. part .. " scene still runs: " .. eventsOf(prefix .. part))
        end
    elseif case.runs == "out" then
        t.eq(director:getRunningScene(), out, what .. ": the scene it ran over is the director's")
        t.ok(out:isRunning(), what .. ": and runs")
    else
        t.eq(director:getRunningScene(), nextScene, what .. ": the next scene runs")
    end
    director:reset()
    nextScene:release()
    for _, part in ipairs({"T", "in", "out", "next", "game"}) do
        if events[prefix .. part] then
            t.ok(wellFormed(prefix .. part), what .. ": after the last reset, the " .. part .. " scene still runs: " ..
                 eventsOf(prefix .. part))
        end
    end
end

t.done()
