-- Scene changes and resets from a game's handlers, checked on the events each scene got.
-- Stack changes asked for in one frame act as their sum: a push and a pop leave the running
-- scene alone, with its actions; a scene leaves once. A reset from any handler of a
-- transition or of its scenes leaves input working and no scene running but the game the
-- handler starts. The frame is 64x48 pixels.
local t = require("testlib")

local director = ts.Director:getInstance()
local scheduler = director:getScheduler()

-- Every node event each watched scene got, by name.
local events = {}
local function watch(node, name)
    events[name] = {}
    node:registerScriptHandler(function(event) table.insert(events[name], event) end)
    return node
end
local function eventsOf(name) return table.concat(events[name] or {}, ",") end
local function scene(name) return watch(ts.Scene:create(), name) end

local function wellFormed(name) return t.wellFormedEvents(events[name], name) end

-- Runs `fn` inside the next frame's scheduler update, and that frame to its end.
local function inNextFrame(fn)
    local ran = false
    local entry
    entry = scheduler:scheduleScriptFunc(function()
        scheduler:unscheduleScriptEntry(entry)
        ran = true
        fn()
    end, 0, false)
    for _ = 1, 2 do
        testhost.runFrame()
        if ran then return end
    end
    t.ok(ran, "the scheduled function ran")
end

-- What each watched node got since mark().
local marks = {}
local function mark()
    for name, list in pairs(events) do marks[name] = #list end
end
local function since(name)
    local list = events[name] or {}
    return table.concat(list, ",", (marks[name] or 0) + 1, #list)
end

-- ---- Stack changes in one frame ----

-- Each case starts from a root scene A running, with `below` pushed over it first when
-- given; `frame` is what one frame asks for. R is the scene running before that frame,
-- with a long action on it.
local stackCases = {
    {name = "a push and a pop", frame = function(s) director:pushScene(s.X); director:popScene() end,
     running = "R", events = {R = "", X = ""}},
    {name = "a push and a pop to the root, the running scene the root",
     frame = function(s) director:pushScene(s.X); director:popToRootScene() end,
     running = "R", events = {R = "", X = "cleanup"}},
    {name = "a push and a pop to the root, the running scene above it", below = true,
     frame = function(s) director:pushScene(s.X); director:popToRootScene() end,
     running = "A",
     events = {R = "exitTransitionStart,exit,cleanup", X = "cleanup", A = "enter,enterTransitionFinish"}},
    {name = "a push and a pop to level 2", below = true,
     frame = function(s) director:pushScene(s.X); director:pushScene(s.Y); director:popToSceneStackLevel(2) end,
     running = "R", events = {R = "", X = "cleanup", Y = "cleanup", A = ""}},
    {name = "a replace by itself", frame = function(s) director:replaceScene(s.R) end,
     running = "R", events = {R = ""}},
    {name = "a push and a replace", below = true,
     frame = function(s) director:pushScene(s.X); director:replaceScene(s.Y) end,
     running = "Y", events = {R = "exitTransitionStart,exit", X = "cleanup", Y = "enter,enterTransitionFinish"},
     thenPop = true},
    {name = "a pop and a push", below = true,
     frame = function(s) director:popScene(); director:pushScene(s.X) end,
     running = "X", events = {R = "exitTransitionStart,exit,cleanup", X = "enter,enterTransitionFinish", A = ""}},
}

for i, case in ipairs(stackCases) do
    local prefix = "s" .. i
    local s = {}
    -- Held by the script: a scene the stack does not hold yet would go with the frame's pool.
    for _, name in ipairs({"A", "R", "X", "Y"}) do
        s[name] = scene(prefix .. name)
        s[name]:retain()
    end
    if case.below then
        testhost.runFrame(s.A)
        inNextFrame(function() director:pushScene(s.R) end)
    else
        testhost.runFrame(s.R)
    end
    testhost.runFrame()
    t.eq(director:getRunningScene(), s.R, case.name .. ": R runs")
    local spinner = ts.Node:create()
    s.R:addChild(spinner)
    spinner:runAction(ts.RotateBy:create(10, 360))
    testhost.runFrame()
    local angle = spinner:getRotation()
    mark()
    inNextFrame(function() case.frame(s) end)
    testhost.runFrame()
    t.eq(director:getRunningScene(), s[case.running], case.name .. ": the scene running after")
    for name, expected in pairs(case.events) do
        t.eq(since(prefix .. name), expected, case.name .. ": the events of " .. name)
    end
    -- R keeps its action while it is still on the stack, and turns while it runs.
    local still = case.running == "R" or case.thenPop
    t.eq(spinner:getNumberOfRunningActions(), still and 1 or 0, case.name .. ": R's actions")
    if case.running == "R" then
        t.ok(spinner:getRotation() > angle, case.name .. ": R's action goes on")
    end
    if case.thenPop then
        inNextFrame(function() director:popScene() end)
        testhost.runFrame()
        t.eq(director:getRunningScene(), s.R, case.name .. ": R comes back")
        t.eq(since(prefix .. "R"), "exitTransitionStart,exit,enter,enterTransitionFinish",
             case.name .. ": R entered again")
        local back = spinner:getRotation()
        testhost.runFrame()
        t.ok(spinner:getRotation() > back, case.name .. ": R's action goes on after it comes back")
    end
    for name in pairs(s) do
        wellFormed(prefix .. name)
        s[name]:release()
    end
end

-- ---- Resets from a transition's handlers ----

-- The game a handler starts after its reset: a scene with a touch listener and an action.
local function newGame(name)
    local game = {name = name, scene = scene(name), mover = ts.Node:create(), touched = 0}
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

local function plays(game, what)
    t.eq(director:getRunningScene(), game.scene, what .. ": the new game's scene runs")
    t.eq(eventsOf(game.name), "enter,enterTransitionFinish", what .. ": it entered once")
    local x = game.mover:getPositionX()
    testhost.runFrame()
    testhost.runFrame()
    t.ok(game.mover:getPositionX() > x, what .. ": its action moves")
    testhost.touch("began", 32, 24)
    testhost.touch("ended", 32, 24)
    t.eq(game.touched, 1, what .. ": it takes a touch")
end

-- Which scene's handler resets, on which event; every one of these is called while a
-- replaceScene with a transition runs.
local transitionCases = {
    {"T", "enter"}, {"T", "enterTransitionFinish"}, {"T", "exitTransitionStart"}, {"T", "exit"}, {"T", "cleanup"},
    {"in", "enter"}, {"in", "enterTransitionFinish"},
    {"out", "exitTransitionStart"}, {"out", "exit"}, {"out", "cleanup"},
}

for n, case in ipairs(transitionCases) do
    local who, on = case[1], case[2]
    local what = string.format("a reset from the %s's %s", who, on)
    local prefix = "t" .. n
    local out = scene(prefix .. "out")
    testhost.runFrame(out)
    local incoming = scene(prefix .. "in")
    local transition = ts.TransitionMoveInL:create(0.1, incoming)
    watch(transition, prefix .. "T")
    local resets, game = 0, nil
    local watched = {T = transition, ["in"] = incoming, out = out}
    local name = prefix .. who
    watched[who]:registerScriptHandler(function(event)
        table.insert(events[name], event)
        if event == on and resets == 0 then
            resets = resets + 1
            director:reset()
            game = newGame(prefix .. "game")
            director:runWithScene(game.scene)
        end
    end)
    director:replaceScene(transition)
    for _ = 1, 12 do testhost.runFrame() end
    t.eq(resets, 1, what .. ": the handler reset")
    if game ~= nil then plays(game, what) end
    for _, part in ipairs({"T", "in", "out"}) do
        t.ok(wellFormed(prefix .. part), what .. ": the " .. part .. " scene is not running: " .. eventsOf(prefix .. part))
    end
end

-- Outside a frame: a transition added to the running scene by the script, whose own enter
-- handler resets the director at once. Kept as a child, it is not run as a transition: its
-- outgoing scene is never told it leaves (the list's second case, which reset from there).
for _, case in ipairs({{"T", "enter"}, {"out", "exitTransitionStart"}}) do
    local who, on = case[1], case[2]
    local what = string.format("outside a frame, a reset from the %s's %s", who, on)
    local prefix = "o" .. who
    local out = scene(prefix .. "out")
    testhost.runFrame(out)
    local incoming = scene(prefix .. "in")
    local transition = ts.TransitionMoveInL:create(0.1, incoming)
    watch(transition, prefix .. "T")
    transition:retain()  -- across the host's first frame
    local host = scene(prefix .. "host")
    testhost.runFrame(host)
    local watched = {T = transition, out = out}
    local resets, game = 0, nil
    local name = prefix .. who
    watched[who]:registerScriptHandler(function(event)
        table.insert(events[name], event)
        if event == on and resets == 0 then
            resets = resets + 1
            director:reset()
            game = newGame(prefix .. "game")
            director:runWithScene(game.scene)
        end
    end)
    local outBefore = eventsOf(prefix .. "out")
    host:addChild(transition)
    transition:release()
    t.eq(resets, who == "T" and 1 or 0, what .. ": the handler reset")
    testhost.runFrame()
    if game ~= nil then plays(game, what) end
    if who == "out" then
        t.eq(eventsOf(prefix .. "out"), outBefore, what .. ": the outgoing scene heard nothing")
        director:reset()
    end
    for _, part in ipairs({"T", "in", "out", "host"}) do
        t.ok(wellFormed(prefix .. part), what .. ": the " .. part .. " scene is not running: " .. eventsOf(prefix .. part))
    end
    t.eq(eventsOf(prefix .. "in"), "", what .. ": the incoming scene never entered")
end

-- A transition that brings in another made over the same scene, replaced by that scene before
-- either hands over: the inner one takes the scene out as it goes, and the scene enters once
-- more as the running scene.
do
    director:reset()
    local base = scene("nestedBase")
    testhost.runFrame(base)
    local inner = watch(ts.TransitionMoveInR:create(0.15, scene("nestedIn")), "nestedInner")
    local outer = watch(ts.TransitionMoveInR:create(0.15, inner), "nestedOuter")
    director:pushScene(outer)
    for _ = 1, 4 do testhost.runFrame() end
    director:replaceScene(base)
    testhost.runFrame()
    t.eq(director:getRunningScene(), base, "nested transitions replaced by their scene: it runs")
    t.eq(eventsOf("nestedBase"), "enter,enterTransitionFinish,exitTransitionStart,exit,enter,enterTransitionFinish",
         "nested transitions replaced by their scene: it left and entered again once")
    director:reset()
    for _, name in ipairs({"nestedBase", "nestedIn", "nestedInner", "nestedOuter"}) do
        t.ok(wellFormed(name), "nested transitions replaced by their scene: " .. name .. " left: " .. eventsOf(name))
    end
end

t.done()
