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
local head = streak:getPosition()
t.eq(head.x, 10, "head x")
t.eq(head.y, 20, "head y")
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
t.done()
