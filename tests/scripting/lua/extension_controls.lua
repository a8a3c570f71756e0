-- Extension controls from Lua: a push button pressed with touches through the host,
-- handlers per event bit with the whole mask, one id per bit so removing one bit keeps
-- the others, and the count errors of the two registration functions.
local t = require("testlib")

local scene = ts.Scene:create()
local button = ts.ControlButton:create("OK", "Arial", 12)
t.eq(tolua.type(button), "ts.ControlButton")
button:setPreferredSize({width = 30, height = 20})
button:setPosition({x = 32, y = 24})  -- covers x 17..47, y 14..34
scene:addChild(button)
testhost.runFrame(scene)

local log = {}
local function record(sender, mask)
    t.eq(sender, button, "the sender is the button")
    log[#log + 1] = tostring(mask)
end

local before = t.handlerCount()
button:registerControlEventHandler(record, 1 + 32)  -- touch down, touch up inside
t.eq(t.handlerCount(), before + 2, "one handler id per bit")
testhost.touch("began", 32, 24)
t.ok(button:isHighlighted(), "held")
testhost.touch("ended", 32, 24)
t.eq(table.concat(log, ","), "1,32", "tap inside")

-- Removing the touch-down bit leaves touch up inside calling.
log = {}
button:unregisterControlEventHandler(1)
testhost.touch("began", 32, 24)
testhost.touch("ended", 32, 24)
t.eq(table.concat(log, ","), "32", "one bit removed")

-- A mask with several bits removes every one of them.
button:registerControlEventHandler(record, 1 + 64)
button:unregisterControlEventHandler(1 + 32 + 64)
t.eq(t.handlerCount(), before, "every set bit removed")
log = {}
testhost.touch("began", 32, 24)
testhost.touch("moved", 60, 45)
testhost.touch("ended", 60, 45)
t.eq(#log, 0, "nothing registered")

-- A release outside reports its own bit; the mask reaches Lua whole.
button:registerControlEventHandler(record, 16 + 64)  -- drag exit, touch up outside
testhost.touch("began", 32, 24)
testhost.touch("moved", 60, 45)
testhost.touch("ended", 60, 45)
t.eq(table.concat(log, ","), "16,64", "drag out and release outside")

-- The base control sends value changes from a script too.
local plain = ts.Control:create()
local masks = {}
-- One script event per set bit, each carrying the whole mask: a handler on bit 0 runs twice.
plain:registerControlEventHandler(function(sender, mask) masks[#masks + 1] = mask end, 1)
plain:sendActionsForControlEvents(1 + 256)
t.eq(table.concat(masks, ","), "257,257", "each call with the whole mask")
plain:registerControlEventHandler(function() masks[#masks + 1] = "none" end, 0)
plain:sendActionsForControlEvents(0)
t.eq(#masks, 2, "mask 0 registers and sends nothing")

t.raises(function() button:registerControlEventHandler(record) end,
    "ts.Control:registerControlEventHandler function of Control has wrong number of arguments: 1, was expecting 2")
t.raises(function() button:unregisterControlEventHandler() end,
    "ts.Control:unregisterControlEventHandler function of Control  has wrong number of arguments: 0, was expecting 1")
t.raises(function() button.registerControlEventHandler(ts.Node:create(), record, 1) end, "invalid")
-- A mask that is not a number is an invalid argument.
for _, bad in ipairs({"", "one", {}, true}) do
    t.raises(function() button:unregisterControlEventHandler(bad) end, "invalid arguments",
        "unregisterControlEventHandler(" .. type(bad) .. ")")
    t.raises(function() button:registerControlEventHandler(record, bad) end, "invalid arguments",
        "registerControlEventHandler(f, " .. type(bad) .. ")")
end

-- A creator given nil for its label is refused, naming the argument.
t.raises(function() return ts.ControlButton:create(nil, tsui.Scale9Sprite:create()) end,
         "argument #2 is 'nil'; 'ts.Node' expected.", "no label")
t.eq(button:getTitleForState(1), "OK")

t.done()
