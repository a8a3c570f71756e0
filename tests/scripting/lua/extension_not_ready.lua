-- Controls and table views made by new(), never given their sprites, container or data
-- source: their touch handlers claim nothing, their setters keep the value, their readers
-- give the values of an empty control at rest, and nothing ends the program.
local t = require("testlib")

local function touchAt(x, y)
    local touch = ts.Touch:new()
    touch:setTouchInfo(1, x, y)
    return touch
end
local event = ts.EventTouch:new()

-- Enabled and visible, a control of zero size at the origin holds a touch at the origin:
-- only the missing sprites keep the handlers from going on.
local slider = ts.ControlSlider:new()
slider:setEnabled(true)
local origin = touchAt(0, 0)
t.eq(slider:onTouchBegan(origin, event), false, "a slider without sprites claims no touch")
t.eq(slider:isSelected(), false, "nor is it selected")
slider:onTouchMoved(origin, event)
slider:onTouchEnded(origin, event)
t.eq(slider:getValue(), 0, "the value stays")
-- Unclamped: there is no track to clamp to.
t.eq(slider:locationFromTouch(origin).x, slider:getTouchLocation(origin).x, "the location is the touch's own")

local stepper = ts.ControlStepper:new()
stepper:setEnabled(true)
t.eq(stepper:onTouchBegan(origin, event), false, "a stepper without halves claims no touch")
local part = stepper:getTouchedPart()
stepper:updateLayoutUsingTouchLocation({x = 0, y = 0})
t.eq(stepper:getTouchedPart(), part, "no half touched")
stepper:onTouchMoved(origin, event)
stepper:onTouchEnded(origin, event)
stepper:onTouchCancelled(origin, event)
t.eq(stepper:getValue(), 0, "the value stays")

-- The switch's state still changes and is sent without its pictures.
local switch = ts.ControlSwitch:new()
local sent = 0
switch:registerControlEventHandler(function() sent = sent + 1 end, 256)
switch:setOn(false)
t.eq(switch:isOn(), false, "off")
switch:setOn(true, true)
t.eq(switch:isOn(), true, "on, animated")
t.eq(sent, 2, "each change sent")
switch:setEnabled(true)
t.eq(switch:onTouchBegan(origin, event), false, "a switch without pictures claims no touch")
switch:onTouchMoved(origin, event)
switch:onTouchEnded(origin, event)
switch:onTouchCancelled(origin, event)
t.eq(switch:isOn(), true, "the touches change nothing")
t.eq(switch:hasMoved(), false, "nor move the strip")

-- The potentiometer keeps its range and value without a progress timer and a thumb.
local knob = ts.ControlPotentiometer:new()
knob:setMaximumValue(10)
knob:setValue(4)
t.eq(knob:getValue(), 4, "the value is kept")
knob:setMinimumValue(2)
t.eq(knob:getMinimumValue(), 2, "the minimum is kept")
local before = knob:getValue()
knob:setEnabled(true)
t.eq(knob:isTouchInside(origin), false, "no centre to be near")
t.eq(knob:onTouchBegan(origin, event), false, "no touch claimed")
knob:potentiometerBegan({x = 0, y = 0})
t.eq(knob:isSelected(), true, "began selects")
knob:onTouchMoved(touchAt(30, 0), event)
knob:onTouchEnded(origin, event)
t.eq(knob:isSelected(), false, "ended deselects")
t.eq(knob:getValue(), before, "a move without a centre turns nothing")

-- The colour picker takes its values only from a picker of the right kind.
local picker = ts.ControlColourPicker:new()
picker:setColor({r = 10, g = 20, b = 30})
picker:hueSliderValueChanged(ts.DelayTime:create(1), 256)
picker:colourSliderValueChanged(ts.Node:create(), 256)
local colour = picker:getColor()
t.eq(colour.r .. "," .. colour.g .. "," .. colour.b, "10,20,30", "the colour stays")
t.ok(testhost.logged("hueSliderValueChanged needs a hue picker"), "the wrong sender is named")
t.ok(testhost.logged("colourSliderValueChanged needs a saturation and brightness picker"), "both ways")

-- A table view made by new() is an empty view at rest.
local tableView = ts.TableView:new()
tableView:reloadData()
tableView:_updateContentSize()
t.eq(tableView:indexFromOffset({x = 0, y = 0}), -1, "no cell at any offset")
local offset = tableView:offsetFromIndex(0)
t.eq(offset.x .. "," .. offset.y, "0,0", "every cell at the origin")
local contentOffset = tableView:getContentOffset()
t.eq(contentOffset.x .. "," .. contentOffset.y, "0,0", "the content at rest")
t.eq(tableView:getZoomScale(), 1, "unscaled")
tableView:setZoomScale(2)
tableView:setContentOffset({x = 5, y = 5})
t.eq(tableView:getContentOffset().x, 0, "nothing to move")
t.eq(tableView:onTouchBegan(origin, event), false, "no touch claimed")
local child = ts.Node:create()
tableView:addChild(child)
t.eq(child:getParent(), tableView, "a child is the view's own")
tableView:removeChild(child, true)
t.eq(child:getParent(), nil, "and leaves it")

t.done()
