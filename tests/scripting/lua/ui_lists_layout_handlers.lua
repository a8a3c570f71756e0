-- A list whose scroll handler, reached while the list lays its items out (the container's new
-- size moves it), adds an item: the list lays that out at the next frame, so the container
-- holds every item.
local t = require("testlib")

local scene = ts.Scene:create()
local list = tsui.ListView:create()
list:setContentSize({width = 40, height = 48})
list:setClippingType(1)
local function row()
    local r = tsui.Layout:create()
    r:setContentSize({width = 40, height = 20})
    return r
end
for i = 1, 3 do list:pushBackCustomItem(row()) end
scene:addChild(list)
testhost.runFrame(scene)
local events = {}
list:addScrollViewEventListener(function(_, kind)
    events[#events + 1] = kind
    if #events == 1 then list:pushBackCustomItem(row()) end
end)
list:pushBackCustomItem(row())
testhost.runFrame(scene)
t.eq(events[1], 9, "the layout moved the content")
t.eq(#list:getItems(), 5, "five items")
testhost.runFrame(scene)
t.eq(list:getInnerContainerSize().height, 100, "the container holds every item")
t.eq(list:getItem(4):getPositionY(), 0, "the last at its bottom")
t.eq(list:getItem(0):getPositionY(), 80, "the first at its top")

t.done()
