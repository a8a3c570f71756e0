-- The value controls from Lua: a slider dragged, a stepper tapped and held (its
-- autorepeat stepped on the scheduler), a knob turned, a switch tapped and dragged and
-- the colour panel's ring touched, each reporting through handlers per event bit; and
-- creators whose pictures are missing give nil.
local t = require("testlib")
local ui = TEST_FIXTURES .. "/../../ui/fixtures/"
local scheduler = ts.Director:getInstance():getScheduler()

local function near(a, b, what, tolerance)
    t.ok(math.abs(a - b) < (tolerance or 1e-3), (what or "") .. ": " .. tostring(a) .. " vs " .. tostring(b))
end

local function place(control)
    local scene = ts.Scene:create()
    control:setPosition({x = 32, y = 24})
    scene:addChild(control)
    testhost.runFrame(scene)
    return control
end

-- Slider: a 40-wide track from x 12 to 52.
local slider = place(ts.ControlSlider:create(ui .. "bar.png", ui .. "progress.png", ui .. "ball.png"))
t.eq(tolua.type(slider), "ts.ControlSlider")
local values = {}
slider:registerControlEventHandler(function(sender, mask)
    t.eq(mask, 256)
    values[#values + 1] = sender:getValue()
end, 256)
testhost.touch("began", 22, 24)
testhost.touch("moved", 42, 24)
testhost.touch("ended", 42, 24)
t.eq(#values, 3, "began, moved and the release each report")
near(values[1], 0.25, "began")
near(values[2], 0.75, "moved")
near(slider:getValue(), 0.75, "released")
slider:setMaximumAllowedValue(0.5)
testhost.touch("began", 50, 24)
testhost.touch("ended", 50, 24)
near(slider:getValue(), 0.5, "the allowed maximum bounds the finger")
t.eq(ts.ControlSlider:create(ui .. "bar.png", ui .. "no-such.png", ui .. "ball.png"), nil, "missing image")

-- Stepper: two 20x20 halves, minus x 12..32, plus 32..52.
local stepper = place(ts.ControlStepper:create(ts.Sprite:create(ui .. "box.png"), ts.Sprite:create(ui .. "box.png")))
t.eq(tolua.type(stepper), "ts.ControlStepper")
local steps = 0
stepper:registerControlEventHandler(function() steps = steps + 1 end, 256)
testhost.touch("began", 45, 24)
testhost.touch("ended", 45, 24)
t.eq(stepper:getValue(), 1, "a tap on plus")
t.eq(steps, 1)
-- Held on plus: the first repeat comes after 0.45 s, then every third 0.15 s tick.
testhost.touch("began", 45, 24)
scheduler:update(0)
scheduler:update(0.3)
t.eq(stepper:getValue(), 1, "nothing before the delay")
scheduler:update(0.15)
t.eq(stepper:getValue(), 2, "the first repeat")
scheduler:update(0.15)
scheduler:update(0.15)
t.eq(stepper:getValue(), 2, "slow at first")
scheduler:update(0.15)
t.eq(stepper:getValue(), 3)
testhost.touch("cancelled", 45, 24)
scheduler:update(0.6)
t.eq(stepper:getValue(), 3, "a cancelled touch stops the repeat")
stepper:setWraps(true)
stepper:setValue(0)
testhost.touch("began", 20, 24)
testhost.touch("ended", 20, 24)
t.eq(stepper:getValue(), 100, "wraps below the minimum")
t.raises(function() return ts.ControlStepper:create(nil, ts.Sprite:create(ui .. "box.png")) end,
         "argument #2 is 'nil'; 'ts.Sprite' expected.", "no minus sprite")

-- Potentiometer: a 20x20 dial about (32, 24); a quarter turn clockwise adds a quarter.
local knob = place(ts.ControlPotentiometer:create(ui .. "box.png", ui .. "cross.png", ui .. "ball.png"))
t.eq(tolua.type(knob), "ts.ControlPotentiometer")
local turns = 0
knob:registerControlEventHandler(function() turns = turns + 1 end, 256)
testhost.touch("began", 32, 16)   -- 12 o'clock (host y runs downwards)
testhost.touch("moved", 40, 24)   -- 3 o'clock
testhost.touch("ended", 40, 24)
near(knob:getValue(), 0.25, "quarter turn")
t.eq(turns, 1)
t.eq(ts.ControlPotentiometer:create(ui .. "box.png", ui .. "no-such.png", ui .. "ball.png"), nil, "missing image")

-- Switch: 40x20 about (32, 24); a tap turns it off, a drag released on the right turns it on.
local fx = TEST_FIXTURES .. "/../../extension/fixtures/"
local function picture(name) return ts.Sprite:create(fx .. name) end
local switch = place(ts.ControlSwitch:create(picture("switch-mask.png"), picture("switch-on.png"),
    picture("switch-off.png"), picture("switch-thumb.png")))
t.eq(tolua.type(switch), "ts.ControlSwitch")
local states = {}
switch:registerControlEventHandler(function(sender) states[#states + 1] = tostring(sender:isOn()) end, 256)
testhost.touch("began", 20, 24)
testhost.touch("ended", 20, 24)
testhost.touch("began", 20, 24)
testhost.touch("moved", 45, 24)
testhost.touch("ended", 45, 24)
t.eq(table.concat(states, ","), "false,true", "tap, then drag to the right")
t.raises(function()
    return ts.ControlSwitch:create(picture("switch-mask.png"), nil, picture("switch-off.png"),
                                   picture("switch-thumb.png"))
end, "argument #3 is 'nil'; 'ts.Sprite' expected.", "no on picture")

-- Colour panel: its picture set comes from the sample bundle.
local files = ts.FileUtils:getInstance()
local savedPaths = files:getSearchPaths()
files:addSearchPath(TEST_FIXTURES .. "/../../../samples/bundle")
local panel = place(ts.ControlColourPicker:create())
t.eq(tolua.type(panel), "ts.ControlColourPicker")
t.eq(tolua.type(panel:getHuePicker()), "ts.ControlHuePicker")
t.eq(tolua.type(panel:getcolourPicker()), "ts.ControlSaturationBrightnessPicker")
panel:setColor({r = 255, g = 0, b = 0})
local colours = {}
panel:registerControlEventHandler(function(sender)
    local c = sender:getColor()
    colours[#colours + 1] = c.r .. "/" .. c.g .. "/" .. c.b
end, 256)
testhost.touch("began", 22, 94)   -- panel point (-10, -70): hue 90 below the ring's centre
testhost.touch("ended", 22, 94)
t.eq(table.concat(colours, ","), "127/255/0", "the ring sets the panel's colour")
near(panel:getHuePicker():getHue(), 90, "hue", 0.05)  -- a touch lands within a hair

-- The panel's colour as {h, s, v}, and the square picker driven by one.
local hsv = panel:getHsv()
near(hsv.h, 90, "panel hue", 0.05)
t.eq(type(hsv.s), "number")
t.eq(type(hsv.v), "number")
local square = panel:getcolourPicker()
square:updateTintWithHsv({h = 240, s = 1, v = 1})
local tint = square:getBackground():getColor()
t.eq(tint.r .. "/" .. tint.g .. "/" .. tint.b, "0/0/255", "hue 240 tints the square blue")
square:placeDraggerWithHsv({h = 0, s = 0.5, v = 0.25})
local start, side = square:getStartPos(), math.floor(square:getBackground():getContentSize().width / 2)
near(square:getSlider():getPositionX(), start.x + 35 + 0.5 * side, "dragger x from the saturation", 0.01)
near(square:getSlider():getPositionY(), start.y + 35 + 0.25 * side, "dragger y from the brightness", 0.01)
t.raises(function() square:updateTintWithHsv(240) end,
         "invalid arguments in function 'lua_ts_ControlSaturationBrightnessPicker_updateTintWithHsv'",
         "a number is no colour")
files:setSearchPaths(savedPaths)

t.done()
