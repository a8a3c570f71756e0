-- Widgets whose own handlers take them out of the scene in the middle of a touch, a jump or
-- an update: each hears what happened up to then, nothing after, and is freed once the step
-- is over. A field set on a widget reads nil once the widget is freed.
local t = require("testlib")

local function joined(list) return table.concat(list, ",") end

-- A 40 x 200 touchable row at the bottom of a scroll view's content.
local function tallRow(log)
    local row = tsui.Widget:create()
    row:ignoreContentAdaptWithSize(false)
    row:setContentSize({width = 40, height = 200})
    row:setAnchorPoint({x = 0, y = 0})
    row:setTouchEnabled(true)
    row:addTouchEventListener(function(_, kind) log[#log + 1] = kind end)
    row:addClickEventListener(function() log[#log + 1] = "click" end)
    return row
end

-- A scroll view the script retained, removed and let go by its drag event while a row in it
-- is dragged: content moved (9), then dragged (4), then nothing; the row began (0), then is
-- cancelled (3) as it leaves.
do
    local scene = ts.Scene:create()
    local view = tsui.ScrollView:create()
    view:retain()
    view:setContentSize({width = 40, height = 48})
    view:setClippingType(1)  -- scissor: this window has no stencil bits
    view:setInnerContainerSize({width = 40, height = 200})
    local rowLog, viewLog = {}, {}
    local row = tallRow(rowLog)
    view:addChild(row)
    view:addEventListener(function(_, kind)
        viewLog[#viewLog + 1] = kind
        if kind == 4 then
            view:removeFromParent()
            view:release()
            t.ok(view.alive, "the view lives while its handler runs")
        end
    end)
    view.alive, row.alive = true, true
    scene:addChild(view)
    testhost.runFrame(scene)
    testhost.touch("began", 20, 30)
    testhost.touch("moved", 20, 10)
    t.eq(joined(viewLog), "9,4", "the view's events up to its removal")
    t.eq(joined(rowLog), "0,3", "the dragged row began, then was cancelled")
    t.eq(view.alive, nil, "the view is freed after the step")
    t.eq(row.alive, nil, "and its row with it")
    testhost.touch("moved", 20, 5)
    testhost.touch("ended", 20, 5)
    testhost.runFrame(scene)
    t.eq(joined(viewLog), "9,4", "the rest of the touch reaches nothing")
    t.eq(joined(rowLog), "0,3")
end

-- A list whose item event removes it during a row's touch began: the row, taken out before its
-- own event, hears nothing and does not keep the touch.
do
    local scene = ts.Scene:create()
    local list = tsui.ListView:create()
    list:setContentSize({width = 40, height = 48})
    list:setClippingType(1)
    local rowLog, listLog = {}, {}
    for i = 1, 3 do
        local row = tsui.Layout:create()
        row:setContentSize({width = 40, height = 20})
        row:setTouchEnabled(true)
        row:addTouchEventListener(function(_, kind) rowLog[#rowLog + 1] = i .. ":" .. kind end)
        list:pushBackCustomItem(row)
    end
    list:addEventListener(function(_, kind)
        listLog[#listLog + 1] = kind
        if kind == 0 then list:removeFromParent() end
    end)
    list.alive = true
    scene:addChild(list)
    testhost.runFrame(scene)
    testhost.touch("began", 20, 10)
    t.eq(joined(listLog), "0", "item touch began, then the list is gone")
    t.eq(joined(rowLog), "", "the row heard nothing")
    t.eq(list.alive, nil, "the list is freed after the touch began")
    testhost.touch("ended", 20, 10)
    testhost.runFrame(scene)
    t.eq(joined(listLog), "0")
    t.eq(joined(rowLog), "")
end

-- A row whose click removes it: the list's items and selection follow, whoever removed it.
do
    local scene = ts.Scene:create()
    local list = tsui.ListView:create()
    list:setContentSize({width = 40, height = 48})
    list:setClippingType(1)
    local clicks = {}
    for i = 1, 3 do
        local row = tsui.Layout:create()
        row:setContentSize({width = 40, height = 20})
        row:setTouchEnabled(true)
        row:setTag(i)
        row:addClickEventListener(function(sender)
            clicks[#clicks + 1] = i
            sender:removeFromParent()
        end)
        list:pushBackCustomItem(row)
    end
    scene:addChild(list)
    testhost.runFrame(scene)
    testhost.touch("began", 20, 30)
    testhost.touch("ended", 20, 30)
    t.eq(joined(clicks), "2", "the second row clicked")
    t.eq(#list:getItems(), 2, "and left the items")
    t.eq(list:getCurSelectedIndex(), -1, "the selection went with it")
    t.eq(list:getItem(1):getTag(), 3, "the third row is second now")
    testhost.runFrame(scene)
end

-- A page view whose page turn removes it: once from a drag, once from a jump to a page.
for _, how in ipairs({"drag", "jump"}) do
    local scene = ts.Scene:create()
    local pages = tsui.PageView:create()
    pages:setContentSize({width = 40, height = 40})
    pages:setClippingType(1)
    for i = 1, 3 do
        local page = tsui.Layout:create()
        page:setTag(i)
        pages:addPage(page)
    end
    local turns, scrolls = 0, {}
    pages:addEventListener(function()
        turns = turns + 1
        pages:removeFromParent()
    end)
    pages:addScrollViewEventListener(function(_, kind) scrolls[#scrolls + 1] = kind end)
    pages.alive = true
    scene:addChild(pages)
    testhost.runFrame(scene)
    if how == "drag" then
        testhost.touch("began", 36, 30)
        testhost.touch("moved", 6, 30)
        testhost.touch("moved", 2, 30)
        testhost.touch("ended", 2, 30)
    else
        pages:setCurrentPageIndex(2)
    end
    t.eq(turns, 1, how .. ": one turn")
    t.eq(scrolls[#scrolls], 9, how .. ": the move that turned the page is the last scroll event")
    t.eq(pages.alive, nil, how .. ": the page view is freed after the step")
    testhost.runFrame(scene)
    t.eq(turns, 1, how)
end

-- A text field whose attach clears the scene: the typing of the same frame is still told,
-- then the field is freed and the keyboard goes with it.
do
    local scene = ts.Scene:create()
    local field = tsui.TextField:create("name", "Thonburi", 12)
    field:ignoreContentAdaptWithSize(false)
    field:setContentSize({width = 40, height = 20})
    field:setPosition({x = 32, y = 24})
    local log = {}
    field:addEventListener(function(_, kind)
        log[#log + 1] = kind
        if kind == 0 then scene:removeAllChildren() end
    end)
    field.alive = true
    scene:addChild(field)
    testhost.runFrame(scene)
    testhost.touch("began", 32, 24)
    testhost.touch("ended", 32, 24)
    t.ok(testhost.type("ab"), "the field takes the typing")
    testhost.runFrame(scene)
    t.eq(joined(log), "0,2", "attach, then insert")
    t.eq(field.alive, nil, "the field is freed after its update")
    testhost.type("c")
    testhost.runFrame(scene)
    t.eq(joined(log), "0,2", "the typing after reaches no field")
end

-- A web view whose should-start handler removes it: the platform view goes on with the load
-- on a live view, which is freed when the frame ends and then hears of no load.
do
    local scene = ts.Scene:create()
    local view = tsexp.WebView:create()
    local log = {}
    view:setOnShouldStartLoading(function()
        log[#log + 1] = "start"
        view:removeFromParent()
        return true
    end)
    view:setOnDidFinishLoading(function() log[#log + 1] = "finish" end)
    view.alive = true
    scene:addChild(view)
    testhost.runFrame(scene)
    view:loadURL("file://" .. TEST_FIXTURES .. "/../../ui/fixtures/page.html")
    t.ok(view.alive, "the web view lives until the frame ends")
    testhost.runFrame(scene)
    t.eq(view.alive, nil, "then it is freed")
    testhost.mainTurn()
    t.eq(joined(log), "start", "a freed web view hears of no load")
end

t.done()
