-- Model loads asked for after a reset inside a frame (from the scheduled function that reset,
-- and from the old scene's exit handler, which the frame's end runs) belong to the new game:
-- each calls back once with its sprite, started or not by the worker when the frame ended,
-- and the game's model cache works after it. A load asked for before
-- the reset calls back once at most. The frame is 64x48 pixels.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
local FIXTURES = here .. "../../3d/fixtures/"
-- Several loads, so that some are likely still queued when the frame ends (Sprite3DTest holds
-- the worker to make sure of it).
local MODELS = {"base_v0_7.c3b", "skinned.c3b", "base.c3t", "skinned.c3t", "base_v0_3.c3b", "base_v0_5.c3b"}

local director = ts.Director:getInstance()

-- Loads each model by its full path (the reset's frame end drops the search paths); what
-- each callback got, by the name of the load.
local answers = {}
local function load(name, file)
    answers[name] = {}
    ts.Sprite3D:createAsync(FIXTURES .. file, function(sprite)
        table.insert(answers[name], sprite == nil and "nil" or sprite:getMeshCount())
    end)
end

local function allAnswered(names)
    for _, name in ipairs(names) do
        if #answers[name] == 0 then return false end
    end
    return true
end

-- Frames until every named load answered; 30 s is a bound only a failing test reaches.
local function framesUntil(names)
    local deadline = os.time() + 30
    while not allAnswered(names) and os.time() < deadline do testhost.runFrame() end
    testhost.runFrame()
end

local old = ts.Scene:create()
testhost.runFrame(old)
local afterReset, fromExit = {}, {}
old:registerScriptHandler(function(event)
    if event ~= "exit" then return end
    for i, file in ipairs(MODELS) do
        fromExit[i] = "exit " .. file
        load(fromExit[i], file)
    end
end)
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    director:getScheduler():unscheduleScriptEntry(entry)
    load("before", "base.c3t")
    director:reset()
    director:runWithScene(ts.Scene:create())
    for i, file in ipairs(MODELS) do
        afterReset[i] = "after " .. file
        load(afterReset[i], file)
    end
end, 0, false)
testhost.runFrame()  -- script functions run from their second update
testhost.runFrame()
t.ok(answers.before ~= nil, "the scheduled function ran")
t.raises(function() old:isRunning() end, "invalid 'self'", "the old scene went at the frame's end")

framesUntil(afterReset)
framesUntil(fromExit)
for _, names in ipairs({afterReset, fromExit}) do
    for _, name in ipairs(names) do
        local got = answers[name]
        t.eq(#got, 1, name .. ": called back once")
        t.ok(type(got[1]) == "number" and got[1] > 0, name .. ": with its model, not " .. tostring(got[1]))
    end
end
t.ok(#answers.before <= 1, "the load asked for before the reset calls back once at most")

-- The new game has a model cache of its own. A load that answered inside the reset's frame
-- (the worker can be that quick) went to the cache the frame's end drops, so one more load
-- after the frame makes sure the model is in the game's cache; the next answers at once.
local reloaded = nil  -- its mesh count: the sprite goes with the frame that answered
ts.Sprite3D:createAsync(FIXTURES .. MODELS[1], function(sprite) reloaded = sprite and sprite:getMeshCount() or 0 end)
local deadline = os.time() + 30
while reloaded == nil and os.time() < deadline do testhost.runFrame() end
t.ok(reloaded ~= nil and reloaded > 0, "a load after the frame answers with its model")
local cached = nil
ts.Sprite3D:createAsync(FIXTURES .. MODELS[1], function(sprite) cached = sprite end)
t.ok(cached ~= nil and cached:getMeshCount() > 0, "a second load comes from the game's cache")

t.done()
