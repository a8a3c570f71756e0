-- A small form built from Lua: a button, a check box and a slider in a layout, driven
-- by touches through the host; callback orders and values, margins as tables, the
-- listener methods' errors, and handler ids released with their widget.
local t = require("testlib")
local dir = TEST_FIXTURES .. "/../../ui/fixtures/"

local scene = ts.Scene:create()
local panel = tsui.Layout:create()
panel:setContentSize({width = 64, height = 48})
scene:addChild(panel)

local log = {}
local button = tsui.Button:create(dir .. "button.png")
t.eq(tolua.type(button), "tsui.Button")
button:setPosition({x = 16, y = 24})  -- covers x 6..26, y 14..34
button:addTouchEventListener(function(sender, kind)
    t.eq(sender, button, "the sender is the button")
    log[#log + 1] = "touch" .. kind
end)
button:addClickEventListener(function(sender) log[#log + 1] = "click" end)
panel:addChild(button)

local box = tsui.CheckBox:create(dir .. "box.png", dir .. "cross.png")
box:setPosition({x = 48, y = 24})
box:addClickEventListener(function() log[#log + 1] = "box-click:" .. tostring(box:isSelected()) end)
box:addEventListener(function(sender, kind) log[#log + 1] = "box" .. kind end)
panel:addChild(box)

local slider = tsui.Slider:create(dir .. "bar.png", dir .. "ball.png")
slider:setPosition({x = 32, y = 6})  -- the bar covers x 12..52
slider:addEventListener(function(sender, kind) log[#log + 1] = "slider" .. kind .. ":" .. sender:getPercent() end)
panel:addChild(slider)
testhost.runFrame(scene)

-- Touches are in view points, y down from the top of the 48-point window.
testhost.touch("began", 16, 24)
testhost.touch("ended", 16, 24)
t.eq(table.concat(log, ","), "touch0,touch2,click", "button tap")

log = {}
testhost.touch("began", 48, 24)
testhost.touch("ended", 48, 24)
t.eq(table.concat(log, ","), "box-click:true,box0", "check box tap")
t.ok(box:isSelected(), "selected")

log = {}
testhost.touch("began", 43, 42)
testhost.touch("ended", 43, 42)
t.eq(table.concat(log, ","), "slider1:77,slider0:77,slider2:77", "slider tap")

-- A radio group reports the member a script selects.
local group = tsui.RadioButtonGroup:create()
local first = tsui.RadioButton:create(dir .. "box.png", dir .. "cross.png")
local second = tsui.RadioButton:create(dir .. "box.png", dir .. "cross.png")
group:addRadioButton(first)
group:addRadioButton(second)
local picked = {}
group:addEventListener(function(button, index, kind) picked[#picked + 1] = tolua.type(button) .. index .. kind end)
second:addEventListener(function(button, kind) picked[#picked + 1] = "second" .. kind end)
group:setSelectedButton(second)
t.eq(table.concat(picked, ","), "tsui.RadioButton10", "group event")
t.ok(second:isSelected() and not first:isSelected(), "one selected")

-- Margins come and go as plain tables.
local parameter = tsui.LinearLayoutParameter:create()
parameter:setMargin({left = 1, top = 2, right = 3})
local margin = parameter:getMargin()
t.eq(margin.left + margin.top * 10 + margin.right * 100 + margin.bottom * 1000, 321, "margin table")
t.raises(function() parameter:setMargin() end,
    "'setMargin' function of LayoutParameter has wrong number of arguments: 0, was expecting 1")

-- The listener methods test what they are given.
local plain = ts.Node:create()
t.raises(function() tsui.Widget.addTouchEventListener(plain, function() end) end, "invalid 'self'",
    "a plain node is no widget")
t.raises(function() button:addTouchEventListener() end,
    "'addTouchEventListener' function of Widget has wrong number of arguments: 0, was expecting 1")
t.raises(function() slider:addEventListener(1, 2) end,
    "'addEventListener' function of Slider has wrong number of arguments: 2, was expecting 1")

-- Focus changes reach a script listener.
local focus = {}
local focusListener = ts.EventListenerFocus:create()
focusListener:registerScriptHandler(function(lost, got) focus[#focus + 1] = tolua.type(got) end)
ts.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(focusListener, 1)
testhost.touch("began", 16, 24)
testhost.touch("ended", 16, 24)
t.eq(focus[#focus], "tsui.Button", "focus moved to the button")
ts.Director:getInstance():getEventDispatcher():removeEventListener(focusListener)
-- The focused widget and the direction keys are class-wide: asked of the class itself.
t.ok(tsui.Widget:getCurrentFocusedWidget() == button, "the class knows the focused widget")
t.ok(slider:getCurrentFocusedWidget() == button, "any widget answers the same")
tsui.Widget:enableDpadNavigation(true)
tsui.Widget:enableDpadNavigation(false)

-- A dead widget gives its handler ids back.
testhost.runFrame(scene)
collectgarbage()
local before = t.handlerCount()
local doomed = tsui.Button:create(dir .. "button.png")
doomed:addTouchEventListener(function() end)
doomed:addClickEventListener(function() end)
panel:addChild(doomed)
t.eq(t.handlerCount(), before + 2, "two handlers held")
panel:removeChild(doomed)
doomed = nil
testhost.runFrame(scene)
collectgarbage()
t.eq(t.handlerCount(), before, "released with the widget")

-- Widgets found through a plain node keep their own Lua type.
local holder = ts.Node:create()
local made = {
    {tsui.Scale9Sprite:create(), "tsui.Scale9Sprite"},
    {tsui.HBox:create(), "tsui.HBox"},
    {tsui.VBox:create(), "tsui.VBox"},
    {tsui.RelativeBox:create(), "tsui.RelativeBox"},
    {tsui.RichText:create(), "tsui.RichText"},
}
for i, case in ipairs(made) do
    case[1]:setName("made" .. i)
    holder:addChild(case[1])
end
for i, case in ipairs(made) do
    t.eq(tolua.type(holder:getChildByName("made" .. i)), case[2], case[2] .. " found by name")
end
local box = tsui.HBox:create()
box:setLayoutParameter(tsui.LinearLayoutParameter:create())
t.eq(tolua.type(box:getLayoutParameter()), "tsui.LinearLayoutParameter", "a parameter read back")

t.done()
