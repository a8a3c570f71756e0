-- A reset asked for from inside the engine's own passes, as a game asks for it: from a 2D
-- contact handler and a 3D collision callback while the world steps, from a script-drawn
-- node's draw handler while the renderer draws, from an action's callback, a scheduled
-- function and a touch handler. The frame under way finishes on what it was using, the old
-- scenes leave when it ends, and the game the handler starts after asking runs from the
-- next frame: it takes touches and runs actions. Last, an end asked for from a contact
-- handler. The frame is 64x48 pixels.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
local director = ts.Director:getInstance()

-- Every node event each watched node got, by name.
local events = {}
local function watch(node, name)
    events[name] = {}
    node:registerScriptHandler(function(event) table.insert(events[name], event) end)
    return node
end
local function eventsOf(name) return table.concat(events[name] or {}, ",") end

local function wellFormed(name) return t.wellFormedEvents(events[name], name) end

-- The game a handler starts right after its reset: a scene with a touch listener and a
-- node that an action moves.
local function newGame(name)
    local game = {scene = watch(ts.Scene:create(), name), mover = ts.Node:create(), touched = 0}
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

-- The game plays: it is the running scene, its action moves and it takes a touch.
local function plays(game, what)
    t.eq(director:getRunningScene(), game.scene, what .. ": the new scene runs")
    t.eq(eventsOf(game.name), "enter,enterTransitionFinish", what .. ": the new scene entered once")
    local x = game.mover:getPositionX()
    testhost.runFrame()
    testhost.runFrame()
    t.ok(game.mover:getPositionX() > x, what .. ": its action moves")
    testhost.touch("began", 32, 24)
    testhost.touch("ended", 32, 24)
    t.eq(game.touched, 1, what .. ": it takes a touch")
end

-- Scenes whose pass calls `ask` once, in the first frame that runs them. Each returns the
-- scene and the names of the nodes it watches.
local function contact2D(ask)
    local scene = ts.Scene:createWithPhysics()
    scene:getPhysicsWorld():setGravity({x = 0, y = 0})
    for i, x in ipairs({28, 36}) do
        local node = watch(ts.Node:create(), "disc" .. i)
        node:setPosition(x, 24)
        scene:addChild(node)
        local body = ts.PhysicsBody:createCircle(10)
        body:setContactTestBitmask(-1)
        node:setPhysicsBody(body)
    end
    local asked = false
    local listener = ts.EventListenerPhysicsContact:create()
    listener:registerScriptHandler(function()
        if not asked then
            asked = true
            ask()
        end
        return true
    end, 53)
    scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
    return scene, {"disc1", "disc2"}
end

local function collision3D(ask)
    local scene = ts.Scene:createWithPhysics()
    local world = scene:getPhysics3DWorld()
    local box = ts.Physics3DShape:createBox({x = 1, y = 1, z = 1})
    local slab = ts.Physics3DRigidBody:create({mass = 0, shape = ts.Physics3DShape:createBox({x = 20, y = 1, z = 20}),
        originalTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5, 0, 1}})
    -- Already sunk into the slab: the first step reports the collision.
    local falling = ts.Physics3DRigidBody:create({mass = 1, shape = box,
        originalTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.3, 0, 1}})
    world:addPhysics3DObject(slab)
    world:addPhysics3DObject(falling)
    local asked = false
    falling:setCollisionCallback(function()
        if asked then return end
        asked = true
        ask()
    end)
    scene:addChild(watch(ts.Node:create(), "child3D"))
    return scene, {"child3D"}
end

local function drawHandler(ask)
    local scene = ts.Scene:create()
    local drawn = watch(ts.GLNode:create(), "drawn")
    local asked = false
    drawn:registerScriptDrawHandler(function()
        if asked then return end
        asked = true
        ask()
    end)
    scene:addChild(drawn)
    -- Drawn after the handler's node: their commands wait in the renderer's queue.
    for i = 1, 3 do scene:addChild(watch(ts.LayerColor:create({r = 40 * i, g = 0, b = 0, a = 255}), "layer" .. i)) end
    return scene, {"drawn", "layer1", "layer2", "layer3"}
end

local function actionCallback(ask)
    local scene = ts.Scene:create()
    local node = watch(ts.Node:create(), "acting")
    scene:addChild(node)
    node:runAction(ts.Sequence:create(ts.DelayTime:create(0), ts.CallFunc:create(ask)))
    -- Another action stepped in the same pass, after the callback's.
    local other = watch(ts.Node:create(), "alsoActing")
    scene:addChild(other)
    other:runAction(ts.RotateBy:create(1, 90))
    return scene, {"acting", "alsoActing"}
end

local function scheduled(ask)
    local scene = ts.Scene:create()
    local node = watch(ts.Node:create(), "scheduling")
    scene:addChild(node)
    local asked = false
    node:scheduleUpdateWithPriorityLua(function()
        if asked then return end
        asked = true
        ask()
    end, 0)
    return scene, {"scheduling"}
end

-- A touch dispatched inside the frame, from a scheduled function, to the scene's listener.
local function touchInFrame(ask)
    local scene = ts.Scene:create()
    local node = watch(ts.Node:create(), "touchable")
    scene:addChild(node)
    local listener = ts.EventListenerTouchOneByOne:create()
    listener:registerScriptHandler(function()
        ask()
        return true
    end, 40)
    director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, node)
    local touched = false
    node:scheduleUpdateWithPriorityLua(function()
        if touched then return end
        touched = true
        testhost.touch("began", 32, 24)
        testhost.touch("ended", 32, 24)
    end, 0)
    return scene, {"touchable"}
end

local cases = {
    {"a 2D contact handler", contact2D},
    {"a 3D collision callback", collision3D},
    {"a draw handler", drawHandler},
    {"an action's callback", actionCallback},
    {"a scheduled function", scheduled},
    {"a touch handler inside the frame", touchInFrame},
}

for n, case in ipairs(cases) do
    local what, make = case[1], case[2]
    local oldName, gameName = "old" .. n, "game" .. n
    local resets, game, sawScene = 0, nil, "not asked"
    local scene, watched = make(function()
        resets = resets + 1
        director:reset()
        -- At once, the director has let go of its scenes, and the game starts again.
        sawScene = director:getRunningScene()
        game = newGame(gameName)
        game.name = gameName
        director:runWithScene(game.scene)
    end)
    watch(scene, oldName)
    -- The scene enters after its first frame's update: its updates, actions and contacts
    -- come in the frames after.
    testhost.runFrame(scene)
    for _ = 1, 10 do
        if resets > 0 then break end
        testhost.runFrame()
    end
    t.eq(resets, 1, what .. ": the handler reset once")
    t.eq(sawScene, nil, what .. ": no running scene right after the reset")
    -- The frame that asked finished with the old scene; it left when the frame ended.
    t.eq(eventsOf(oldName), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup",
         what .. ": the old scene left once")
    wellFormed(oldName)
    for _, name in ipairs(watched) do
        t.eq(eventsOf(name), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup",
             what .. ": " .. name .. " left once")
        wellFormed(name)
    end
    if game ~= nil then
        t.eq(eventsOf(gameName), "", what .. ": the new game waits for the next frame")
        testhost.runFrame()
        plays(game, what)
        wellFormed(gameName)
    end
end

-- Only a reset, no new game: the next frames run no scene, and a game run later plays.
do
    local resets = 0
    local scene = contact2D(function()
        resets = resets + 1
        director:reset()
    end)
    watch(scene, "alone")
    testhost.runFrame(scene)
    for _ = 1, 10 do
        if resets > 0 then break end
        testhost.runFrame()
    end
    testhost.runFrame()
    t.eq(resets, 1, "a reset with no new game")
    t.eq(director:getRunningScene(), nil, "no scene after a reset with no new game")
    t.eq(eventsOf("alone"), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup", "it left once")
    local game = newGame("later")
    game.name = "later"
    director:runWithScene(game.scene)
    testhost.runFrame()
    plays(game, "a game run after the reset")
end

-- Between frames, as the device delivers touches: a touch handler's reset takes effect at
-- once, while the dispatch goes on to the listeners after it.
do
    local scene = watch(ts.Scene:create(), "touchedBetween")
    local node = watch(ts.Node:create(), "touchedNode")
    scene:addChild(node)
    local game, heardBehind = nil, 0
    local listener = ts.EventListenerTouchOneByOne:create()
    listener:registerScriptHandler(function()
        if game ~= nil then return false end
        director:reset()
        game = newGame("gameBetween")
        game.name = "gameBetween"
        director:runWithScene(game.scene)
        return true
    end, 40)
    director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, node)
    local behind = ts.EventListenerTouchOneByOne:create()
    behind:registerScriptHandler(function()
        heardBehind = heardBehind + 1
        return true
    end, 40)
    director:getEventDispatcher():addEventListenerWithSceneGraphPriority(behind, scene)
    testhost.runFrame(scene)
    testhost.touch("began", 32, 24)
    testhost.touch("ended", 32, 24)
    t.ok(game ~= nil, "the touch handler reset")
    t.eq(eventsOf("touchedBetween"), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup",
         "a reset between frames: the old scene left once")
    t.eq(eventsOf("touchedNode"), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup",
         "a reset between frames: the touched node left once")
    if game ~= nil then
        testhost.runFrame()
        plays(game, "a reset from a touch handler between frames")
    end
end

-- The reset remade the caches: a texture loads through the new texture cache and draws.
ts.FileUtils:getInstance():addSearchPath(here .. "../../scene2d/fixtures/sprites/", true)
do
    local scene = ts.Scene:create()
    local sprite = ts.Sprite:create("quadrants.png")
    t.ok(sprite ~= nil, "a sprite after the resets")
    if sprite ~= nil then
        sprite:setPosition(32, 24)
        sprite:setScale(2)
        scene:addChild(sprite)
        testhost.runFrame(scene)
        local r, g, b = testhost.pixel(24, 32)
        t.ok(r > 200 and g < 60 and b < 60, "red at the top left: " .. r .. "," .. g .. "," .. b)
    end
end

-- An end asked for from a contact handler: the frame finishes, the next pass ends the run.
do
    local ends = 0
    local scene = contact2D(function()
        ends = ends + 1
        director["end"](director)
    end)
    watch(scene, "ending")
    testhost.runFrame(scene)
    for _ = 1, 10 do
        if ends > 0 then break end
        testhost.runFrame()
    end
    t.eq(ends, 1, "the contact handler ended the director")
    t.eq(eventsOf("ending"), "enter,enterTransitionFinish", "the scene still runs in the frame that asked")
    testhost.runFrame()
    t.eq(eventsOf("ending"), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup",
         "the next pass ended it")
end

t.done()
