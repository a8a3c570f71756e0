-- A game's widget type whose creation function hands out a widget made in an earlier frame and
-- kept under a node of the game's own, and whose property function takes it from there: the UI
-- reader goes on building it (its children, its place in the tree), and it is drawn there.
local t = require("testlib")

local base = os.tmpname()
os.remove(base)
local file = base .. ".json"
t.writeFile(file, [[{"version":"1.6.0.0","designWidth":64,"designHeight":48,"textures":[],
"widgetTree":{"classname":"Panel","options":{"name":"root","width":64,"height":48},"children":[
 {"classname":"ScriptTakenGauge","options":{"name":"gauge","x":8,"y":6,"width":30,"height":20,
  "customProperty":"{\"level\":3}"},
  "children":[{"classname":"Label","options":{"name":"caption","text":"F"}}]}]},
"animation":{"actionlist":[]}}]])

local keeper = ts.Node:create()
keeper:retain()
local spare = tsui.Layout:create()
keeper:addChild(spare)
testhost.runFrame(ts.Scene:create())  -- the frame's pool lets go: the keeper alone holds the spare

local calls = {}
tss.CustomGUIReader:create("ScriptTakenGauge",
    function()
        calls[#calls + 1] = "create"
        return spare
    end,
    function(classType, widget, json)
        calls[#calls + 1] = classType .. " " .. json
        widget:setBackGroundColorType(1)
        widget:setBackGroundColor({r = 255, g = 0, b = 0})
        widget:setBackGroundColorOpacity(255)
        keeper:removeChild(widget)
    end)

local root = tss.GUIReader:getInstance():widgetFromJsonFile(file)
os.remove(file)
t.eq(tolua.type(root), "tsui.Layout", "the file's root panel")
t.eq(#calls, 2, "each function once")
t.eq(calls[1], "create")
t.eq(calls[2], 'ScriptTakenGauge {"level":3}', "then the properties")
t.eq(keeper:getChildrenCount(), 0, "taken from the game's node")
local gauge = root and root:getChildByName("gauge")
t.ok(gauge == spare, "the tree's gauge is the game's widget")
t.ok(gauge and gauge:getChildByName("caption") ~= nil, "its children were read under it")

local scene = ts.Scene:create()
scene:addChild(root)
testhost.runFrame(scene)
local r, g, b = testhost.pixel(20, 15)
t.ok(r > 200 and g < 40 and b < 40, string.format("gauge pixel %d,%d,%d", r, g, b))
r, g, b = testhost.pixel(50, 40)
t.ok(not (r > 200 and g < 40 and b < 40), string.format("outside the gauge %d,%d,%d", r, g, b))
keeper:release()
t.done()
