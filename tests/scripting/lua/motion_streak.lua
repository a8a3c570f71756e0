-- A motion streak from a script: its head, its settings and a ribbon drawn.
local t = require("testlib")

t.eq(ts.MotionStreak:create(0, -1, 10, {r = 255, g = 0, b = 0}, "no-texture.png"), nil, "a fade of 0 gives nil")

local streak = ts.MotionStreak:create(0.5, -1, 6, {r = 255, g = 0, b = 0}, "no-texture.png")
t.ok(streak ~= nil, "a streak")
t.eq(streak:isFastMode(), true, "fast mode after init")
t.eq(streak:getStroke(), 6, "stroke")
t.eq(streak:isStartingPositionInitialized(), false, "no position yet")
streak:setPosition(10, 20)
t.eq(streak:isStartingPositionInitialized(), true, "the first position")
local hx, hy = streak:getPosition()
t.eq(hx, 10, "head x, as the node's two numbers")
t.eq(hy, 20, "head y")
t.eq(streak:getOpacity(), 0, "opacity comes only from the points' life")

local scene = ts.Scene:create()
scene:addChild(streak)
for x = 10, 50, 5 do
    streak:setPosition(x, 24)
    testhost.runFrame(scene)
end
streak:tintWithColor({r = 0, g = 0, b = 255})
t.eq(streak:getColor().b, 255, "tinted")
streak:setFastMode(false)
streak:reset()
testhost.runFrame(scene)

-- The blend function: two numbers, or one table through the generated function; the
-- ribbon is drawn with it. The frame is 64x48 pixels, y from the bottom.
local function ribbonShows()
    for x = 20, 44, 4 do
        local r, g, b = testhost.pixel(x, 24)
        if r + g + b > 150 then return true end
    end
    return false
end
local white = ts.MotionStreak:create(2, -1, 8, {r = 255, g = 255, b = 255}, "images/halves.png")
local stage = ts.Scene:create()
stage:addChild(white)
testhost.runFrame(stage)
for x = 6, 58, 4 do
    white:setPosition(x, 24)
    testhost.runFrame(stage)
end
t.ok(ribbonShows(), "the ribbon with the default blend")
white:setBlendFunc(0, 1)  -- GL_ZERO, GL_ONE: the frame stays as it was cleared
local blend = white:getBlendFunc()
t.ok(blend.src == 0 and blend.dst == 1, "two numbers set the factors")
testhost.runFrame(stage)
t.ok(not ribbonShows(), "nothing of the ribbon reaches the frame")
white:setBlendFunc({src = 1, dst = 0})
blend = white:getBlendFunc()
t.ok(blend.src == 1 and blend.dst == 0, "one table")
testhost.runFrame(stage)
t.ok(ribbonShows(), "drawn again")
t.done()
