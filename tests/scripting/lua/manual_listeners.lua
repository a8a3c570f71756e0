-- Listener handlers from Lua: each class's handler types, the claim by the began
-- result, swallowing, all-at-once tables, clones with their own handler ids, and the
-- custom and acceleration listeners created with their function.
local t = require("testlib")

local scene = ts.Scene:create()
testhost.runFrame(scene)
local dispatcher = ts.Director:getInstance():getEventDispatcher()

-- One touch: a began handler that returns nothing does not claim.
local log = {}
local quiet = ts.EventListenerTouchOneByOne:create()
t.ok(tolua.type(quiet) == "ts.EventListenerTouchOneByOne")
quiet:registerScriptHandler(function(touch, event)
    t.ok(tolua.type(touch) == "ts.Touch" and tolua.type(event) == "ts.EventTouch", "touch and event")
    log[#log + 1] = "quiet:began"
end, 40)
quiet:registerScriptHandler(function() log[#log + 1] = "quiet:ended" end, 42)
quiet:registerScriptHandler(function() log[#log + 1] = "wrong type" end, 44)  -- not a one-touch type
dispatcher:addEventListenerWithFixedPriority(quiet, 1)
testhost.touch("began", 4, 4)
testhost.touch("ended", 4, 4)
t.eq(table.concat(log, ","), "quiet:began", "no claim: no ended")

-- A claiming, swallowing listener in front keeps the touch from the quiet one.
log = {}
local front = ts.EventListenerTouchOneByOne:create()
front:setSwallowTouches(true)
front:registerScriptHandler(function() log[#log + 1] = "front:began" return true end, 40)
front:registerScriptHandler(function(touch) log[#log + 1] = "front:moved" end, 41)
front:registerScriptHandler(function() log[#log + 1] = "front:ended" end, 42)
dispatcher:addEventListenerWithFixedPriority(front, -1)
testhost.touch("began", 4, 4)
testhost.touch("moved", 5, 4)
testhost.touch("ended", 5, 4)
t.eq(table.concat(log, ","), "front:began,front:moved,front:ended", "claimed and swallowed")

-- A clone carries the swallow flag and copies of the handlers; releasing the source's
-- handlers leaves the copy working.
local copy = front:clone()
t.ok(tolua.type(copy) == "ts.EventListenerTouchOneByOne")
t.eq(copy:isSwallowTouches(), true, "swallow flag copied")
dispatcher:removeEventListener(front)
ScriptHandlerMgr:getInstance():removeObjectAllHandlers(front)
dispatcher:addEventListenerWithFixedPriority(copy, -1)
log = {}
testhost.touch("began", 4, 4)
testhost.touch("ended", 4, 4)
t.eq(table.concat(log, ","), "front:began,front:ended", "the clone works on its own ids")
dispatcher:removeEventListener(copy)
dispatcher:removeEventListener(quiet)
local bare = ts.EventListenerTouchOneByOne:create():clone()
t.ok(tolua.type(bare) == "ts.EventListenerTouchOneByOne", "a listener without handlers clones")

-- All at once: a table of touches.
local touches
local all = ts.EventListenerTouchAllAtOnce:create()
all:registerScriptHandler(function(list, event) touches = list end, 44)
dispatcher:addEventListenerWithFixedPriority(all, 2)
testhost.touch("began", 1, 1, 20, 20)
t.eq(touches and #touches, 2, "two touches")
t.ok(tolua.type(touches[1]) == "ts.Touch", "touch objects")
testhost.touch("ended", 1, 1, 20, 20)
local allCopy = all:clone()
dispatcher:removeEventListener(all)
touches = nil
dispatcher:addEventListenerWithFixedPriority(allCopy, 2)
testhost.touch("began", 3, 3)
t.eq(touches and #touches, 1, "the all-at-once clone")
testhost.touch("ended", 3, 3)
dispatcher:removeEventListener(allCopy)

-- Keyboard: pressed and released.
local keys = {}
local keyboard = ts.EventListenerKeyboard:create()
keyboard:registerScriptHandler(function(code, event) keys[#keys + 1] = "down " .. code end, 38)
keyboard:registerScriptHandler(function(code, event) keys[#keys + 1] = "up " .. code end, 39)
dispatcher:addEventListenerWithFixedPriority(keyboard, 1)
testhost.key(30, true)
testhost.key(30, false)
t.eq(table.concat(keys, ","), "down 30,up 30", "key codes")
local keyCopy = keyboard:clone()
dispatcher:removeEventListener(keyboard)
dispatcher:addEventListenerWithFixedPriority(keyCopy, 1)
keys = {}
testhost.key(31, false)
t.eq(table.concat(keys, ","), "up 31", "keyboard clone")
dispatcher:removeEventListener(keyCopy)

-- Mouse listeners take their four types and ignore the rest.
local mouse = ts.EventListenerMouse:create()
mouse:registerScriptHandler(function(event) end, 48)
mouse:registerScriptHandler(function(event) end, 40)
t.ok(tolua.type(mouse:clone()) == "ts.EventListenerMouse")

-- Custom: called for its own name only, with the event.
local custom = {}
local named = ts.EventListenerCustom:create("script_ping", function(event)
    custom[#custom + 1] = tolua.type(event) .. " " .. event:getEventName()
end)
t.ok(tolua.type(named) == "ts.EventListenerCustom")
dispatcher:addEventListenerWithFixedPriority(named, 1)
testhost.customEvent("script_ping")
testhost.customEvent("other_name")
testhost.customEvent("script_ping")
t.eq(table.concat(custom, ","), "ts.EventCustom script_ping,ts.EventCustom script_ping", "only its own name")
dispatcher:removeEventListener(named)

-- Acceleration: the event and the four values.
local acc
local accel = ts.EventListenerAcceleration:create(function(event, x, y, z, stamp) acc = {event, x, y, z, stamp} end)
t.ok(tolua.type(accel) == "ts.EventListenerAcceleration")
dispatcher:addEventListenerWithFixedPriority(accel, 1)
-- The device's updates are switched on through a layer (the host drops samples otherwise).
local switch = ts.Layer:create()
scene:addChild(switch)
switch:setAccelerometerEnabled(true)
testhost.accelerate(0.125, 2, -3, 99.5)
t.ok(acc and acc[2] == 0.125 and acc[3] == 2 and acc[4] == -3 and acc[5] == 99.5, "acceleration values")
switch:setAccelerometerEnabled(false)
dispatcher:removeEventListener(accel)

t.done()
