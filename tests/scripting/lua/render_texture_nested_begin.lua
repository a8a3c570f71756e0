-- A game that begins a render texture again before its end (the same texture, or one begun
-- inside another that is then begun again): the second begin queued the texture's group
-- inside itself, and drawing the frame walked it until the stack ran out. A begin before the
-- end is now ignored with a log line (its end too), and the drawing goes on where it was. An
-- end without its begin is ignored: it closed the pass of whatever texture was begun.
-- Later frames draw as before. The frame is 64x48 pixels, y from the bottom.
local t = require("testlib")

local director = ts.Director:getInstance()

local function near(p, r, g, b)
    return math.abs(p[1] - r) < 8 and math.abs(p[2] - g) < 8 and math.abs(p[3] - b) < 8
end

local function pixel(x, y) return {testhost.pixel(x, y)} end

local brush = ts.LayerColor:create({r = 0, g = 200, b = 0, a = 255}, 32, 24)
brush:retain()

local function fromScheduled(draw)
    local entry
    entry = director:getScheduler():scheduleScriptFunc(function()
        director:getScheduler():unscheduleScriptEntry(entry)
        draw()
    end, 0, false)
    testhost.runFrame()
end

local cases = {
    {what = "the same texture begun twice", shows = "a", draw = function(a, _)
        a:beginWithClear(0, 0, 0, 0)
        a:begin()
        brush:visit()
        a:endToLua()
        a:endToLua()
    end},
    {what = "a texture begun again inside another it began", shows = "b", draw = function(a, b)
        a:beginWithClear(0, 0, 0, 0)
        b:beginWithClear(0, 0, 0, 0)
        a:begin()
        brush:visit()
        a:endToLua()
        b:endToLua()
        a:endToLua()
    end},
    {what = "another texture ended without its begin", shows = "a", draw = function(a, b)
        a:beginWithClear(0, 0, 0, 0)
        b:endToLua()
        brush:visit()
        a:endToLua()
    end},
}

for _, case in ipairs(cases) do
    local a, b = ts.RenderTexture:create(32, 24), ts.RenderTexture:create(32, 24)
    a:setPosition(-100, -100)
    b:setPosition(-100, -100)
    local scene = ts.Scene:create()
    scene:addChild(ts.LayerColor:create({r = 200, g = 0, b = 0, a = 255}))
    local shown = ts.Sprite:createWithTexture((case.shows == "a" and a or b):getSprite():getTexture())
    shown:setPosition(32, 24)
    scene:addChild(shown)
    scene:addChild(a)
    scene:addChild(b)
    local drawn = 0
    local gl = ts.GLNode:create()
    gl:registerScriptDrawHandler(function() drawn = drawn + 1 end)
    scene:addChild(gl)
    testhost.runFrame(scene)
    t.ok(near(pixel(32, 24), 200, 0, 0), case.what .. ": the texture is clear before")

    fromScheduled(function() case.draw(a, b) end)
    testhost.runFrame()
    t.ok(near(pixel(32, 24), 0, 200, 0), case.what .. ": the drawing reached the texture: " ..
         table.concat(pixel(32, 24), ","))
    drawn = 0
    testhost.runFrame()
    testhost.runFrame()
    t.eq(drawn, 2, case.what .. ": later frames draw as before")
    t.ok(near(pixel(32, 24), 0, 200, 0), case.what .. ": the texture keeps the drawing")
end

testhost.runFrame(ts.Scene:create())
brush:release()
t.done()
