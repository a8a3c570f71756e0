-- A script's director reset tears the scenes and the shared caches down and leaves an
-- engine that works: textures, sprites, labels, sprite frames and 3D sprites can be made
-- after it, actions run again, and loads still pending at the reset neither crash nor
-- reach the caches it freed. Resets are asked for as a game would: between frames, from
-- a scheduled function and from node handlers. The frame is 64x48 pixels, y from the bottom.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
local SPRITES = here .. "../../scene2d/fixtures/sprites/"
local SHEETS = here .. "../../scene2d/fixtures/sheets/"
local TEXT = here .. "../../text/fixtures/"
local MODELS = here .. "../../3d/fixtures/"
local SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

local director = ts.Director:getInstance()

-- The reset makes the file utilities anew: a game sets its search paths again.
local function searchPaths()
    local files = ts.FileUtils:getInstance()
    for _, path in ipairs({SPRITES, SHEETS, TEXT, MODELS}) do files:addSearchPath(path, true) end
end

local function near(p, r, g, b)
    return math.abs(p[1] - r) < 40 and math.abs(p[2] - g) < 40 and math.abs(p[3] - b) < 40
end

-- A scene with the four-colour sprite doubled in the middle (red top left, yellow bottom
-- right), run for one frame; whether the frame shows it.
local function drawsQuadrants(what)
    local scene = ts.Scene:create()
    local sprite = ts.Sprite:create("quadrants.png")
    t.ok(sprite ~= nil, what .. ": a textured sprite")
    if sprite == nil then return end
    sprite:setPosition(32, 24)
    sprite:setScale(2)
    scene:addChild(sprite)
    testhost.runFrame(scene)
    t.ok(near({testhost.pixel(24, 32)}, 255, 0, 0), what .. ": red at the top left")
    t.ok(near({testhost.pixel(40, 16)}, 255, 255, 0), what .. ": yellow at the bottom right")
end

-- Everything a game makes after the reset.
local function makesEverything(what)
    searchPaths()
    drawsQuadrants(what)
    t.ok(ts.Sprite:create() ~= nil, what .. ": a sprite without a texture")
    local cache = director:getTextureCache()
    t.ok(cache ~= nil, what .. ": a texture cache")
    if cache ~= nil then
        t.ok(cache:addImage("quadrants.png") ~= nil, what .. ": a texture through the cache")
    end
    local ttf = ts.Label:createWithTTF("Hi", SANS, 14)
    t.ok(ttf ~= nil and ttf:getContentSize().width > 0, what .. ": a TrueType label")
    local system = ts.Label:createWithSystemFont("Hi", "Sans", 14)
    t.ok(system ~= nil and system:getContentSize().width > 0, what .. ": a system font label")
    local bm = ts.Label:createWithBMFont("blocks.fnt", "AB")
    t.ok(bm ~= nil and bm:getContentSize().width > 0, what .. ": a bitmap font label")
    ts.SpriteFrameCache:getInstance():addSpriteFramesWithFile("sheet.plist")
    t.ok(ts.Sprite:createWithSpriteFrameName("plain.png") ~= nil, what .. ": a sprite of a sheet's frame")
    local model = ts.Sprite3D:create("base_v0_7.c3b")
    t.ok(model ~= nil and model:getMeshCount() == 2, what .. ": a 3D sprite")
    -- Labels and the 3D sprite are drawn, and an action moves a node.
    local scene = director:getRunningScene()
    if scene ~= nil and ttf ~= nil and bm ~= nil and model ~= nil then
        scene:addChild(ttf)
        scene:addChild(bm)
        scene:addChild(system)
        scene:addChild(model)
    end
    local mover = ts.Node:create()
    if scene ~= nil then scene:addChild(mover) end
    mover:runAction(ts.MoveBy:create(0.1, {x = 10, y = 0}))
    testhost.runFrame()
    testhost.runFrame()
    t.ok(mover:getPositionX() > 0, what .. ": actions run")
end

searchPaths()
drawsQuadrants("before any reset")

-- Between frames.
director:reset()
t.eq(director:getRunningScene(), nil, "the reset leaves no scene")
makesEverything("after a reset between frames")

-- Loads pending at the reset: textures and models asked for, then the reset before any
-- frame took them up. Each is dropped or answers, once at most, into the new caches.
local textures, models, modelSprites = 0, 0, 0
local handlersBefore = t.handlerCount()
for _ = 1, 4 do
    director:getTextureCache():addImageAsync("quadrants.png", function() textures = textures + 1 end)
    director:getTextureCache():addImageAsync(SPRITES .. "half_clear.png", function() textures = textures + 1 end)
end
for i = 1, 12 do
    ts.Sprite3D:createAsync(i % 2 == 0 and "base_v0_7.c3b" or "skinned.c3b", function(sprite)
        models = models + 1
        if sprite ~= nil then modelSprites = modelSprites + 1 end
    end)
end
director:reset()
searchPaths()
testhost.runFrame(ts.Scene:create())
-- Enough updates for every model the worker had taken to be handed over.
local updates = 0
testhost.pumpUntil(function()
    updates = updates + 1
    return updates > 30
end)
t.ok(textures <= 8, "texture answers after the reset: " .. textures)
t.ok(models <= 12, "model answers after the reset: " .. models)
-- Each load's function goes with its request, whether it answered or was dropped.
t.eq(t.handlerCount(), handlersBefore, "no function of a load is left after the reset")
makesEverything("after a reset with loads pending")

-- From a texture load's callback: the cache that calls it is the one the reset drops, and
-- the loads it answers after it in the same pass go with it.
local answers, resetsInLoad = 0, 0
handlersBefore = t.handlerCount()
-- None cached: each is answered from the loading thread.
director:getTextureCache():removeAllTextures()
for _, file in ipairs({SPRITES .. "quadrants.png", SPRITES .. "half_clear.png", here .. "../fixtures/images/halves.png"}) do
    director:getTextureCache():addImageAsync(file, function()
        answers = answers + 1
        if resetsInLoad == 0 then
            resetsInLoad = 1
            director:reset()
        end
    end)
end
t.eq(answers, 0, "no load answered at once")
testhost.pumpUntil(function() return resetsInLoad > 0 end)
updates = 0
testhost.pumpUntil(function()
    updates = updates + 1
    return updates > 10
end)
t.eq(answers, 1, "a reset from a load's callback drops the loads after it")
t.eq(t.handlerCount(), handlersBefore, "no function of a dropped load is left")
makesEverything("after a reset from a load's callback")

-- From a scheduled function, inside the frame (a script function runs at the second update).
local scheduledResets = 0
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    director:getScheduler():unscheduleScriptEntry(entry)
    scheduledResets = scheduledResets + 1
    director:reset()
end, 0, false)
testhost.runFrame()
testhost.runFrame()
t.eq(scheduledResets, 1, "the scheduled function reset the director")
t.eq(director:getRunningScene(), nil, "a reset from a scheduled function")
makesEverything("after a reset from a scheduled function")

-- From node handlers, while the director changes scenes: the leaving scene's exit or
-- cleanup, or the coming scene's enter.
for _, case in ipairs({
    {"exit", "leaving"}, {"exitTransitionStart", "leaving"}, {"cleanup", "leaving"},
    {"enter", "coming"}, {"enterTransitionFinish", "coming"},
}) do
    local event, which = case[1], case[2]
    local leaving = ts.Scene:create()
    leaving:addChild(ts.Sprite:create("quadrants.png"))
    testhost.runFrame(leaving)
    local coming = ts.Scene:create()
    coming:addChild(ts.Sprite:create("quadrants.png"))
    local resets = 0
    local watched = which == "leaving" and leaving or coming
    watched:registerScriptHandler(function(name)
        if name == event and resets == 0 then
            resets = resets + 1
            director:reset()
        end
    end)
    director:replaceScene(coming)
    testhost.runFrame()
    t.eq(resets, 1, event .. " of the " .. which .. " scene resets once")
    t.eq(director:getRunningScene(), nil, event .. ": no scene after the reset")
    makesEverything("after a reset from " .. event)
end

-- From a child's exit handler while the reset itself takes the scene down: the reset in
-- progress finishes, and the one asked for inside it is that same reset.
local scene = ts.Scene:create()
local child = ts.Node:create()
scene:addChild(child)
testhost.runFrame(scene)
local nested = 0
child:registerScriptHandler(function(name)
    if name == "exit" then
        nested = nested + 1
        director:reset()
    end
end)
director:reset()
t.eq(nested, 1, "a reset asked for inside the reset's own teardown runs no second teardown")
makesEverything("after a reset inside a reset")

-- From the enter handler of a node being added to the running scene: the reset lets the
-- scene go while its addChild is still running.
local host = ts.Scene:create()
testhost.runFrame(host)
local entering = ts.Node:create()
local enterResets = 0
entering:registerScriptHandler(function(name)
    if name == "enter" then
        enterResets = enterResets + 1
        director:reset()
    end
end)
host:addChild(entering)
t.eq(enterResets, 1, "a reset from the enter handler of a node being added")
t.eq(director:getRunningScene(), nil, "no scene after a reset from an added node's enter")
makesEverything("after a reset from an added node's enter")

-- An updater the script keeps across a reset goes on with the file utilities and the
-- dispatcher that the engine has after it: its check reads and removes files in its
-- storage and tells its listener (no server answers: a manifest fetch error).
local root = os.tmpname()
os.remove(root)
t.ok(os.execute("mkdir -p " .. root .. "/bundle"), "the updater's scratch directory")
t.writeFile(root .. "/bundle/project.manifest", '{"packageUrl":"http://127.0.0.1:1/pkg",' ..
    '"remoteManifestUrl":"http://127.0.0.1:1/project.manifest","version":"1","assets":{},"searchPaths":[]}')
local updater = ts.AssetsManagerEx:create(root .. "/bundle/project.manifest", root .. "/storage")
updater:retain()
director:reset()
local codes = {}
local updaterListener = ts.EventListenerAssetsManagerEx:create(updater, function(event)
    codes[#codes + 1] = event:getEventCode()
end)
director:getEventDispatcher():addEventListenerWithFixedPriority(updaterListener, 1)
updater:checkUpdate()
testhost.pumpUntil(function() return #codes > 0 end)
t.eq(codes[1], 1, "an updater kept across the reset checks and tells its listener")
updater:release()
os.execute("rm -rf " .. root)

t.done()
