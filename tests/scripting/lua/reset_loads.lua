-- Texture loads asked for right after a reset inside a frame (from a scheduled function, a
-- model load's callback, a texture load's callback, the old scene's exit handler at the
-- frame's end) belong to the new game: each calls back once, with its texture, which stays
-- in the game's texture cache. Loads the old game asked for before the reset are dropped.
-- The frame is 64x48 pixels, y from the bottom.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
local QUADRANTS = here .. "../../scene2d/fixtures/sprites/quadrants.png"
local HALF_CLEAR = here .. "../../scene2d/fixtures/sprites/half_clear.png"
local HALVES = here .. "../fixtures/images/halves.png"
local MODEL = here .. "../../3d/fixtures/base_v0_7.c3b"

local director = ts.Director:getInstance()

local function near(p, r, g, b)
    return math.abs(p[1] - r) < 40 and math.abs(p[2] - g) < 40 and math.abs(p[3] - b) < 40
end

-- Frames until `done()`: a load's callback comes at the pickup of a later frame, once its
-- loading thread is done. 30 s is a bound only a failing test reaches.
local function framesUntil(done)
    local deadline = os.time() + 30
    while not done() and os.time() < deadline do testhost.runFrame() end
end

-- What a handler does after its reset: it runs the new game's scene (the reset stopped the
-- director; running a scene starts it again) and asks for a load; what the callback got.
local function loadAfterReset(loads, what)
    if director:getRunningScene() == nil then director:runWithScene(ts.Scene:create()) end
    director:getTextureCache():addImageAsync(QUADRANTS, function(texture)
        loads[#loads + 1] = {texture = texture, what = what}
    end)
end

-- What every case checks once the loads had their frames: one answer, with a 16x16 texture
-- that the game's cache holds, which a sprite of the new scene draws.
local function checkLoaded(loads, what)
    framesUntil(function() return #loads > 0 end)
    testhost.runFrame()
    t.eq(#loads, 1, what .. ": the load asked for after the reset calls back once")
    local texture = loads[1] and loads[1].texture
    t.ok(texture ~= nil, what .. ": with its texture")
    if texture == nil then return end
    t.eq(texture:getPixelsWide(), 16, what .. ": the file's texture")
    t.eq(director:getTextureCache():getTextureForKey(QUADRANTS), texture, what .. ": kept in the game's cache")
    local scene = ts.Scene:create()
    local sprite = ts.Sprite:createWithTexture(texture)
    sprite:setPosition(32, 24)
    sprite:setScale(2)
    scene:addChild(sprite)
    testhost.runFrame(scene)
    t.ok(near({testhost.pixel(24, 32)}, 255, 0, 0), what .. ": red at the top left")
    t.ok(near({testhost.pixel(40, 16)}, 255, 255, 0), what .. ": yellow at the bottom right")
end

local function runningScene()
    local scene = ts.Scene:create()
    testhost.runFrame(scene)
    return scene
end

-- ---- from a scheduled function ----
runningScene()
local loads, oldLoads, synchronous = {}, 0, nil
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    director:getScheduler():unscheduleScriptEntry(entry)
    -- The old game's load, then the reset: it is dropped.
    director:getTextureCache():addImageAsync(HALF_CLEAR, function() oldLoads = oldLoads + 1 end)
    director:reset()
    loadAfterReset(loads, "scheduled")
    synchronous = director:getTextureCache():addImage(HALVES)
end, 0, false)
testhost.runFrame()  -- script functions run from their second update
testhost.runFrame()
t.ok(synchronous ~= nil, "scheduled: the function ran")
t.eq(director:getTextureCache():getTextureForKey(HALVES), synchronous,
     "scheduled: a texture made after the reset stays in the game's cache")
checkLoaded(loads, "scheduled")
t.eq(oldLoads, 0, "scheduled: the load asked for before the reset is dropped")

-- ---- from a model load's callback ----
runningScene()
loads = {}
local models = 0
ts.Sprite3D:createAsync(MODEL, function(sprite)
    models = models + 1
    director:reset()
    loadAfterReset(loads, "model")
end)
framesUntil(function() return models > 0 end)
t.eq(models, 1, "model: the model's callback ran")
checkLoaded(loads, "model")

-- ---- from a texture load's callback, inside a frame ----
runningScene()
director:getTextureCache():removeAllTextures()
loads = {}
local firstLoads = 0
director:getTextureCache():addImageAsync(HALF_CLEAR, function()
    firstLoads = firstLoads + 1
    director:reset()
    loadAfterReset(loads, "texture")
end)
framesUntil(function() return firstLoads > 0 end)
t.eq(firstLoads, 1, "texture: the first load's callback ran")
checkLoaded(loads, "texture")

-- ---- from the old scene's exit handler, which the reset's frame end runs ----
local old = runningScene()
loads = {}
old:registerScriptHandler(function(name)
    if name == "exit" then loadAfterReset(loads, "exit") end
end)
entry = director:getScheduler():scheduleScriptFunc(function()
    director:getScheduler():unscheduleScriptEntry(entry)
    director:reset()
    director:runWithScene(ts.Scene:create())
end, 0, false)
testhost.runFrame()
testhost.runFrame()
t.raises(function() old:isRunning() end, "invalid 'self'", "exit: the old scene went at the frame's end")
checkLoaded(loads, "exit")

t.done()
