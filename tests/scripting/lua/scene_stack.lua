-- The scene stack driven as a game drives it: changes asked for inside a frame (from a
-- scheduled function, as per-frame logic and a window's touches run) and from the scenes'
-- own enter and exit handlers, transitions replaced, pushed over and popped while they
-- run, and last the double tap on "back": a scene pushed in one frame and two pops in a
-- later one, which ends the run as one pop on the last scene does. The frame is 64x48
-- pixels, y from the bottom.
local t = require("testlib")

local director = ts.Director:getInstance()
local scheduler = director:getScheduler()

-- Runs `fn` inside a frame's scheduler update, and that frame to its end. A script
-- function scheduled now runs at the second update.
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

local function coloured(name, r, g, b)
    local scene = ts.Scene:create()
    scene:setName(name)
    scene:addChild(ts.LayerColor:create({r = r, g = g, b = b, a = 255}))
    return scene
end

local function shows(r, g, b)
    local p = {testhost.pixel(32, 24)}
    return math.abs(p[1] - r) < 8 and math.abs(p[2] - g) < 8 and math.abs(p[3] - b) < 8
end

local function runningName()
    local scene = director:getRunningScene()
    return scene and scene:getName() or "none"
end

-- Events of the scenes given, as "name.event".
local events = {}
local function watch(...)
    for _, scene in ipairs({...}) do
        local name = scene:getName()
        scene:registerScriptHandler(function(event) events[#events + 1] = name .. "." .. event end)
    end
end

-- Scene changes asked for by the scenes' handlers while the director changes scenes.
local home = coloured("home", 200, 0, 0)
testhost.runFrame(home)
t.ok(shows(200, 0, 0), "the first scene draws")

-- The leaving scene's exit handler replaces the scene that was coming: the scene it names
-- comes in the same frame, and the one it replaced is cleaned up without entering.
do
    local coming = coloured("coming", 0, 200, 0)
    local instead = coloured("instead", 0, 0, 200)
    local asked = false
    home:registerScriptHandler(function(event)
        if event == "exit" and not asked then
            asked = true
            director:replaceScene(instead)
        end
    end)
    watch(coming)
    events = {}
    coming:retain()
    director:replaceScene(coming)
    testhost.runFrame()
    t.eq(runningName(), "instead", "the exit handler's replacement runs")
    t.ok(shows(0, 0, 200), "and draws in that frame")
    t.eq(table.concat(events, ","), "coming.cleanup", "the replaced scene is cleaned up, never entered")
    coming:release()
end

-- The coming scene's enter handler pushes another and pops it back in later frames; the
-- pushed scene's own enter handler pops it at once.
do
    local base = director:getRunningScene()
    local popup = coloured("popup", 0, 200, 200)
    popup:registerScriptHandler(function(event)
        if event == "enterTransitionFinish" then director:popScene() end
    end)
    director:pushScene(popup)
    testhost.runFrame()
    t.eq(runningName(), "popup", "the pushed scene runs for its frame")
    testhost.runFrame()
    t.eq(runningName(), "instead", "then the scene under it again")
    t.ok(rawequal(director:getRunningScene(), base), "the same scene")
    testhost.runFrame()
    t.ok(shows(0, 0, 200), "which draws")
end

-- Scene changes inside a frame that stay within the stack.
inNextFrame(function()
    director:pushScene(coloured("a", 10, 20, 30))
    director:pushScene(coloured("b", 40, 50, 60))
    director:pushScene(coloured("c", 70, 80, 90))
    director:popToSceneStackLevel(3)
    director:pushScene(coloured("d", 100, 110, 120))
end)
t.eq(runningName(), "d", "pushes, a pop to a level and a push in one frame")
t.ok(shows(100, 110, 120), "the top draws")
inNextFrame(function()
    director:popScene()
    director:replaceScene(coloured("e", 130, 140, 150))
    director:popScene()
end)
t.eq(runningName(), "a", "a pop, a replace and a pop in one frame")
t.ok(shows(10, 20, 30), "the scene they lead to draws")

-- Transitions replaced, pushed over and popped while they run. Each ends with one scene
-- running and drawing, every scene that entered having left or running.
local function settle()
    for _ = 1, 90 do testhost.runFrame() end
end
for _, case in ipairs({
    {"replaced", function(target) director:replaceScene(target) end, "target"},
    {"pushed over", function(target) director:pushScene(target) end, "target"},
    {"popped", function() director:popScene() end, "under"},
    {"popped to the root", function() director:popToRootScene() end, "home2"},
    {"replaced by another transition", function(target)
        director:replaceScene(ts.TransitionFade:create(1, target, {r = 0, g = 0, b = 0}))
    end, "target"},
}) do
    local what, change, expected = case[1], case[2], case[3]
    director:popToRootScene()
    testhost.runFrame()
    testhost.runFrame(coloured("home2", 1, 2, 3))
    local under = coloured("under", 100, 0, 100)
    local incoming = coloured("incoming", 0, 100, 100)
    local target = coloured("target", 100, 100, 0)
    local counts = {}
    for _, scene in ipairs({under, incoming, target}) do
        counts[scene] = 0
        scene:retain()
        scene:registerScriptHandler(function(event)
            if event == "enter" then counts[scene] = counts[scene] + 1 end
            if event == "exit" then counts[scene] = counts[scene] - 1 end
        end)
    end
    director:pushScene(under)
    testhost.runFrame()
    director:pushScene(ts.TransitionFade:create(0.5, incoming, {r = 0, g = 0, b = 0}))
    testhost.runFrame()
    testhost.runFrame()
    t.ok(director:getRunningScene():isTransitionScene(), what .. ": the transition runs")
    inNextFrame(function() change(target) end)
    settle()
    t.eq(runningName(), expected, what .. ": the scene that runs in the end")
    local running = director:getRunningScene()
    for _, scene in ipairs({under, incoming, target}) do
        local name = what .. ": " .. scene:getName()
        if rawequal(scene, running) then
            t.eq(counts[scene], 1, name .. " entered once more than it left")
            t.ok(scene:isRunning(), name .. " runs")
        else
            t.eq(counts[scene], 0, name .. " left as often as it entered")
            t.ok(not scene:isRunning(), name .. " does not run")
        end
        scene:release()
    end
end

-- The double tap on "back": a scene pushed in one frame, two pops in a later one. The
-- running scene draws that frame, as after one pop on the last scene, and the next pass
-- ends the director; the scene under it, which the second pop released, never enters.
director:popToRootScene()
testhost.runFrame()
local bottom = coloured("bottom", 0, 0, 0)
testhost.runFrame(bottom)
local bottomEntered = 0
bottom:registerScriptHandler(function(event)
    if event == "enter" then bottomEntered = bottomEntered + 1 end
end)
inNextFrame(function() director:pushScene(coloured("top", 0, 150, 0)) end)
t.eq(runningName(), "top", "the pushed scene runs")
inNextFrame(function()
    director:popScene()
    director:popScene()
end)
t.eq(runningName(), "top", "after two pops the pushed scene still runs its last frame")
t.ok(shows(0, 150, 0), "and draws it")
t.eq(bottomEntered, 0, "the scene under it does not enter")
testhost.runFrame()
t.raises(function() return director:getRunningScene() end, "invalid 'self'", "the director has ended")

t.done()
