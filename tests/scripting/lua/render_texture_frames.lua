-- A render texture that a game draws into (begin, visit, end) and lets go of in the same
-- frame: from a scheduled function, from an action's call function, or with its scene
-- replaced. Its drawing still reaches its texture when the frame renders (another sprite
-- shows the texture), it hears its events in order, and it dies once the frame is over.
-- The frame is 64x48 pixels, y from the bottom.
local t = require("testlib")

local director = ts.Director:getInstance()

local function near(p, r, g, b)
    return math.abs(p[1] - r) < 8 and math.abs(p[2] - g) < 8 and math.abs(p[3] - b) < 8
end

local function pixel(x, y) return {testhost.pixel(x, y)} end

-- What a node hears, in order.
local function watch(node)
    local events = {}
    node:registerScriptHandler(function(name) events[#events + 1] = name end)
    return events
end

-- A red frame with a sprite in its middle that shows `texture` (transparent until drawn into).
local function showing(texture)
    local scene = ts.Scene:create()
    scene:addChild(ts.LayerColor:create({r = 200, g = 0, b = 0, a = 255}))
    local shown = ts.Sprite:createWithTexture(texture)
    shown:setPosition(32, 24)
    scene:addChild(shown)
    return scene
end

-- The brush the game keeps: a green square the size of the canvas.
local brush = ts.LayerColor:create({r = 0, g = 200, b = 0, a = 255}, 32, 24)
brush:retain()

-- Runs `letGo` from a scheduled function (script functions run from their second update).
local function fromScheduled(letGo)
    local entry
    entry = director:getScheduler():scheduleScriptFunc(function()
        director:getScheduler():unscheduleScriptEntry(entry)
        letGo()
    end, 0, false)
    testhost.runFrame()
end

-- Runs `letGo` from a call function of an action on a node of `scene`.
local function fromCallFunc(letGo, scene)
    local runner = ts.Node:create()
    scene:addChild(runner)
    runner:runAction(ts.CallFunc:create(letGo))
end

local cases = {
    {what = "a scheduled function removes it", from = fromScheduled, replace = false},
    {what = "a call function removes it", from = fromCallFunc, replace = false},
    {what = "a scheduled function replaces its scene", from = fromScheduled, replace = true},
    {what = "a call function replaces its scene", from = fromCallFunc, replace = true},
}

for _, case in ipairs(cases) do
    local canvas = ts.RenderTexture:create(32, 24)
    canvas:setPosition(-100, -100)  -- off the frame: only the other sprite shows the texture
    local events = watch(canvas)
    local texture = canvas:getSprite():getTexture()
    local scene = showing(texture)
    scene:addChild(canvas)
    -- The next scene shows the texture too; the canvas stays behind in the old one.
    local nextScene = showing(texture)
    nextScene:retain()
    testhost.runFrame(scene)
    t.ok(near(pixel(32, 24), 200, 0, 0), case.what .. ": the texture is clear before the drawing")
    -- The scene alone holds the canvas from here on.
    scene = nil

    local aliveAfterLetGo
    case.from(function()
        canvas:beginWithClear(0, 0, 0, 0)
        brush:visit()
        canvas:endToLua()
        if case.replace then
            director:replaceScene(nextScene)
            nextScene:release()
        else
            canvas:removeFromParent()
            nextScene:release()
        end
        aliveAfterLetGo = pcall(function() return canvas:getSprite() end)
    end, director:getRunningScene())
    t.eq(aliveAfterLetGo, nil, case.what .. ": not let go yet")
    testhost.runFrame()
    t.eq(aliveAfterLetGo, true, case.what .. ": the canvas lives on while the frame runs")
    t.ok(near(pixel(32, 24), 0, 200, 0), case.what .. ": the drawing reached the texture in that frame: " ..
         table.concat(pixel(32, 24), ","))
    t.eq(table.concat(events, ","), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup",
         case.what .. ": the canvas's events")
    t.raises(function() canvas:getSprite() end, "invalid 'self'", case.what .. ": the canvas died with the frame")
    -- The texture lives on in the sprite that shows it.
    testhost.runFrame()
    t.ok(near(pixel(32, 24), 0, 200, 0), case.what .. ": the texture keeps the drawing")
    if not case.replace then testhost.runFrame(ts.Scene:create()) end
end

-- A canvas saved to a file and let go of in the same frame: the save runs with the frame.
local canvas = ts.RenderTexture:create(8, 8)
local scene = ts.Scene:create()
scene:addChild(canvas)
testhost.runFrame(scene)
local path = ts.FileUtils:getInstance():getWritablePath() .. "render_texture_frames.png"
os.remove(path)
fromScheduled(function()
    canvas:beginWithClear(0, 0, 1, 1)
    canvas:endToLua()
    t.eq(canvas:saveToFile("render_texture_frames.png"), true, "the save is queued")
    canvas:removeFromParent()
end)
testhost.runFrame()
local file = io.open(path, "rb")
t.ok(file ~= nil, "the save of a canvas let go in its frame wrote " .. path)
if file ~= nil then
    local head = file:read(24)
    file:close()
    t.eq(head:sub(1, 8), "\137PNG\r\n\26\n", "a PNG file")
    t.eq(head:byte(20) + head:byte(24), 16, "8 by 8 pixels")
    os.remove(path)
end
t.raises(function() canvas:getSprite() end, "invalid 'self'", "the saved canvas died with the frame")

brush:release()
t.done()
