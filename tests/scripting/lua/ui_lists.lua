-- A list of rows and a page view built from Lua: item taps and their events, drags that
-- scroll, jumps to items, page turns, and the listener methods' errors.
local t = require("testlib")

local scene = ts.Scene:create()
local list = tsui.ListView:create()
t.eq(tolua.type(list), "tsui.ListView")
list:setContentSize({width = 40, height = 48})
list:setItemsMargin(4)
list:setClippingType(1)  -- scissor: this window has no stencil bits
for i = 1, 10 do
    local row = tsui.Layout:create()
    row:setContentSize({width = 40, height = 20})
    row:setTouchEnabled(true)
    row:setTag(i)
    list:pushBackCustomItem(row)
end
local events, scrolls = {}, {}
list:addEventListener(function(sender, kind)
    t.eq(sender, list, "the sender is the list")
    events[#events + 1] = kind
end)
list:addScrollViewEventListener(function(sender, kind) scrolls[kind] = (scrolls[kind] or 0) + 1 end)
scene:addChild(list)
testhost.runFrame(scene)
-- 10 rows of 20 with 9 gaps of 4: 236 points of content.
t.eq(list:getInnerContainerSize().height, 236, "content height")

-- The top row shows at y 0..20 from the top of the window, the second at 24..44.
testhost.touch("began", 20, 30)
testhost.touch("ended", 20, 30)
t.eq(table.concat(events, ","), "0,1", "tap: began then ended")
t.eq(list:getCurSelectedIndex(), 1, "second row selected")

-- A drag up scrolls the rows and reports it.
events = {}
testhost.touch("began", 20, 40)
for y = 36, 8, -4 do testhost.touch("moved", 20, y) end
testhost.touch("ended", 20, 8)
t.eq(table.concat(events, ","), "0", "a drag gives only the start")
t.ok((scrolls[4] or 0) > 0, "dragged events")
t.ok((scrolls[9] or 0) > 0, "content moved events")
t.ok(list:getInnerContainerPosition().y > 48 - 236, "the content moved up")

list:jumpToItem(9, {x = 0.5, y = 0}, {x = 0.5, y = 0})
t.eq(list:getInnerContainerPosition().y, 0, "jumped to the last row")
t.eq(list:getItem(9):getTag(), 10)
t.eq(list:getIndex(list:getItem(3)), 3)
list:removeItem(0)
t.eq(#list:getItems(), 9, "a row removed")

-- Pages: one page at a time, turned by index.
local pages = tsui.PageView:create()
t.eq(tolua.type(pages), "tsui.PageView")
pages:setContentSize({width = 40, height = 40})
pages:setClippingType(1)
for i = 1, 3 do
    local page = tsui.Layout:create()
    page:setTag(100 + i)
    pages:addPage(page)
end
local turned = 0
pages:addEventListener(function(sender, kind) turned = turned + 1 end)
scene:addChild(pages)
testhost.runFrame(scene)
pages:setCurrentPageIndex(2)
t.eq(pages:getCurrentPageIndex(), 2, "third page")
t.eq(pages:getInnerContainerPosition().x, -80, "third page centred")
t.ok(turned > 0, "page event")
pages:setIndicatorEnabled(true)
t.ok(pages:getIndicatorEnabled(), "indicator on")

local view = tsui.ScrollView:create()
local moved = 0
view:addEventListener(function(sender, kind) if kind == 9 then moved = moved + 1 end end)
view:setContentSize({width = 20, height = 20})
view:setInnerContainerSize({width = 20, height = 100})
view:jumpToBottom()
t.ok(moved >= 1, "scroll view events")

-- The listener methods test what they are given.
t.raises(function() list:addEventListener() end,
    "'addEventListener' function of ListView has wrong number of arguments: 0, was expecting 1")
t.raises(function() list:addScrollViewEventListener(1, 2) end,
    "'addScrollViewEventListener' function of ListView has wrong number of arguments: 2, was expecting 1")
t.raises(function() pages:addEventListener() end,
    "'addEventListener' function of PageView has wrong number of arguments: 0, was expecting 1")
t.raises(function() view:addEventListener() end,
    "'addEventListener' function of ScrollView has wrong number of arguments: 0, was expecting 1")
t.raises(function() tsui.ListView.addEventListener(ts.Node:create(), function() end) end, "invalid 'self'",
    "a plain node is no list")
t.raises(function() tsui.ScrollView.addEventListener(tsui.Layout:create(), function() end) end,
    "invalid 'self'", "a layout is no scroll view")

t.done()
