-- Layer script input through the host's input: the settings dictionary, the listener
-- rebuilds, fixed against scene-graph priority, and what each handler receives.
-- The view is 64x48 points; touches are given in view points (y down), handlers get
-- GL points (y up).
local t = require("testlib")

local scene = ts.Scene:create()
testhost.runFrame(scene)

local layer = ts.Layer:create()
scene:addChild(layer)
t.eq(select("#", layer:isTouchEnabled()), 0, "no settings: no value")
t.eq(select("#", layer:getTouchMode()), 0, "no settings: no mode")

local got = {}
local function record(phase, x, y)
    got[#got + 1] = string.format("%s %d,%d", phase, math.floor(x + 0.5), math.floor(y + 0.5))
    if phase == "began" then return true end
end
layer:registerScriptTouchHandler(record)
t.eq(layer:getTouchMode(), 1, "one touch at a time by default")
t.eq(layer:isSwallowsTouches(), true, "swallows by default")
t.eq(layer:isTouchEnabled(), false, "registering does not switch input on")
t.ok(tolua.type(layer:getUserObject()) == "ts.__Dictionary" or layer:getUserObject() ~= nil, "settings object")
testhost.touch("began", 10, 8)
testhost.touch("ended", 10, 8)
t.eq(#got, 0, "no input before setTouchEnabled")

-- A listener behind the layer (positive fixed priority) sees only what the layer lets by.
local behind = {}
local listener = ts.EventListenerTouchOneByOne:create()
listener:registerScriptHandler(function(touch) behind[#behind + 1] = "began" return true end, 40)
ts.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)

layer:setTouchEnabled(true)
t.eq(layer:isTouchEnabled(), true, "enabled")
testhost.touch("began", 10, 8)
testhost.touch("moved", 12, 9)
testhost.touch("ended", 12, 9)
t.eq(table.concat(got, ";"), "began 10,40;moved 12,39;ended 12,39", "phase names and GL points")
t.eq(#behind, 0, "a claimed touch is swallowed")

-- Changing the swallow flag rebuilds the listener at once.
layer:setSwallowsTouches(false)
t.eq(layer:isSwallowsTouches(), false)
got = {}
testhost.touch("began", 5, 5)
testhost.touch("ended", 5, 5)
t.eq(#got, 2, "still receives after the rebuild")
t.eq(#behind, 1, "no longer swallowed")

-- Disabled: no input, the mode stays.
layer:setTouchEnabled(false)
got = {}
testhost.touch("began", 5, 5)
testhost.touch("ended", 5, 5)
t.eq(#got, 0, "disabled")
t.eq(layer:getTouchMode(), 1, "mode kept while disabled")
ts.Director:getInstance():getEventDispatcher():removeEventListener(listener)

-- Fixed priority against scene-graph order: a layer above claims and swallows every
-- touch; the first layer still gets it with a negative fixed priority, not with 0.
local cover = ts.Layer:create()
scene:addChild(cover, 10)
cover:registerScriptTouchHandler(function(phase) return true end)
cover:setTouchEnabled(true)
got = {}
layer:setTouchEnabled(true)
testhost.touch("began", 5, 5)
testhost.touch("ended", 5, 5)
t.eq(#got, 0, "scene-graph order: the cover layer swallows first")
layer:registerScriptTouchHandler(record, false, -5, true)
testhost.touch("began", 5, 5)
testhost.touch("ended", 5, 5)
t.eq(#got, 2, "priority -5 comes before the scene graph")
cover:setTouchEnabled(false)

-- Multiple touches: one all-at-once listener; a flat table of x, y and id.
local multi = ts.Layer:create()
scene:addChild(multi)
local phases, flat = {}, nil
multi:registerScriptTouchHandler(function(phase, points)
    phases[#phases + 1] = phase
    flat = points
end, true)
t.eq(multi:getTouchMode(), 0, "all at once")
multi:setTouchEnabled(true)
layer:setTouchEnabled(false)
testhost.touch("began", 1, 2, 30, 40)
t.eq(phases[1], "began", "multi phase")
t.eq(#flat, 6, "x, y and id per touch")
local function close(a, b) return math.abs(a - b) < 0.5 end
t.ok(close(flat[1], 1) and close(flat[2], 46) and close(flat[4], 30) and close(flat[5], 8), "GL points in list order")
t.ok(flat[3] ~= flat[6], "each touch has its id")
testhost.touch("ended", 1, 2, 30, 40)
t.eq(phases[2], "ended")

-- Unregistering removes the listeners and the handler; the flag stays.
multi:unregisterScriptTouchHandler()
phases = {}
testhost.touch("began", 1, 2)
testhost.touch("ended", 1, 2)
t.eq(#phases, 0, "unregistered")
t.eq(multi:isTouchEnabled(), true, "the flag is left as it was")
multi:setTouchEnabled(false)

-- Keypad: releases only, back and menu keys by name.
local keys = {}
layer:registerScriptKeypadHandler(function(name) keys[#keys + 1] = name end)
layer:setKeyboardEnabled(true)
t.eq(layer:isKeyboardEnabled(), true)
testhost.key(7, true)
testhost.key(7, false)
testhost.key(18, false)
testhost.key(30, false)
t.eq(table.concat(keys, ","), "backClicked,menuClicked", "key releases of back and menu")
layer:setKeyboardEnabled(false)
testhost.key(7, false)
t.eq(#keys, 2, "keyboard off")

-- Accelerometer through the host's samples.
local acc
layer:registerScriptAccelerateHandler(function(ax, ay, az, stamp) acc = {ax, ay, az, stamp} end)
layer:setAccelerometerInterval(0.05)
layer:setAccelerometerEnabled(true)
t.eq(layer:isAccelerometerEnabled(), true)
testhost.accelerate(0.5, -0.25, 1, 12)
t.ok(acc and acc[1] == 0.5 and acc[2] == -0.25 and acc[3] == 1 and acc[4] == 12, "acceleration values")
layer:unregisterScriptAccelerateHandler()
acc = nil
testhost.accelerate(1, 1, 1, 13)
t.eq(acc, nil, "unregistered")
layer:setAccelerometerEnabled(false)

t.done()
