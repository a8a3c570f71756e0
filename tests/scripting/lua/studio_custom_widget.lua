-- A UI file naming a widget type that a script defines: tss.CustomGUIReader registers the
-- type with the object factory, the UI reader builds it through the script's creation
-- function, applies the standard reader of its class (a layout here) and hands the
-- "customProperty" text to the script's property function; the result is drawn.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local file = here .. "../fixtures/layouts/custom-widget.json"

local made, calls = {}, {}
local reader = tss.CustomGUIReader:create("ScriptGauge",
    function()
        local widget = tsui.Layout:create()
        made[#made + 1] = widget
        return widget
    end,
    function(classType, widget, json)
        calls[#calls + 1] = {classType = classType, widget = widget, json = json}
        -- The script's own property: a gauge level of 3 or more shows red.
        local level = tonumber(json:match('"level":(%d+)'))
        widget:setBackGroundColorType(1)
        widget:setBackGroundColor(level >= 3 and {r = 255, g = 0, b = 0} or {r = 0, g = 0, b = 255})
        widget:setBackGroundColorOpacity(255)
    end)
t.eq(tolua.type(reader), "tss.CustomGUIReader")

local root = tss.GUIReader:getInstance():widgetFromJsonFile(file)
t.eq(tolua.type(root), "tsui.Layout", "the file's root panel")
local gauge = root:getChildByName("gauge")
t.eq(#made, 1, "the creation function ran once, for the one gauge")
t.ok(gauge == made[1], "the file's gauge is the script's widget")
t.eq(tolua.type(gauge), "tsui.Layout", "under its most derived registered type")
t.eq(root:getChildByTag(5), gauge, "found by its tag too")

-- The layout reader applied the standard options; the script got the custom ones.
t.eq(gauge:getTag(), 5)
t.eq(gauge:getPositionX(), 8)
t.eq(gauge:getPositionY(), 6)
t.eq(gauge:getContentSize().width, 30)
t.eq(gauge:getContentSize().height, 20)
t.eq(#calls, 1, "the property function ran once")
t.eq(calls[1].classType, "ScriptGauge")
t.ok(calls[1].widget == gauge, "with the widget it made")
t.eq(calls[1].json, '{"level":3,"label":"fuel"}')

-- Children of the custom widget are read under it.
local caption = gauge:getChildByName("caption")
t.eq(tolua.type(caption), "tsui.Text")
t.eq(caption:getString(), "F")

-- On screen (64x48 frame, y from the bottom): the gauge red where its property put it,
-- not beside it.
local scene = ts.Scene:create()
scene:addChild(root)
testhost.runFrame(scene)
local r, g, b = testhost.pixel(30, 12)
t.ok(r > 200 and g < 40 and b < 40, string.format("gauge pixel %d,%d,%d", r, g, b))
r, g, b = testhost.pixel(50, 40)
t.ok(not (r > 200 and g < 40 and b < 40), string.format("outside the gauge %d,%d,%d", r, g, b))

t.done()
