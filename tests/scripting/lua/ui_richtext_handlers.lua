-- Rich text whose custom elements' enter handlers ask for its layout, or edit its elements and
-- ask, while the layout under way adds them: that layout ends as it began, the edit is laid out
-- by the next frame's, and each node's events alternate. Once with the text flowed into lines
-- of its width, once on one line (the widget adapting its size).
local t = require("testlib")

local white = {r = 255, g = 255, b = 255}

for _, case in ipairs({
    {name = "lines", ignoreSize = false, a = {0, 50}, b = {0, 40}, c = {0, 30}, size = {40, 60}},
    {name = "one line", ignoreSize = true, a = {0, 0}, b = {30, 0}, c = {60, 0}, size = {80, 10}},
}) do
    local scene = ts.Scene:create()
    local rich = tsui.RichText:create()
    rich:ignoreContentAdaptWithSize(case.ignoreSize)
    rich:setContentSize({width = 40, height = 60})
    local events = {a = {}, b = {}, c = {}}
    local nodes = {}
    local function custom(name, width, onEnter)
        local node = ts.Node:create()
        node:setContentSize({width = width, height = 10})
        node:registerScriptHandler(function(event)
            table.insert(events[name], event)
            if event == "enter" and onEnter then onEnter() end
        end)
        nodes[name] = node
        return tsui.RichElementCustomNode:create(0, white, 255, node)
    end
    -- a asks for a layout each time it enters; b, the first time, adds c and asks.
    local formats = 0
    rich:pushBackElement(custom("a", 30, function()
        formats = formats + 1
        rich:formatText()
    end))
    local added = false
    rich:pushBackElement(custom("b", 30, function()
        if added then return end
        added = true
        rich:pushBackElement(custom("c", 20))
        rich:formatText()
    end))
    scene:addChild(rich)
    testhost.runFrame(scene)

    local what = case.name .. ": "
    t.eq(formats, 1, what .. "a entered once")
    t.eq(table.concat(events.a, ","), "enter,enterTransitionFinish", what .. "a's events")
    t.eq(table.concat(events.b, ","), "enter,enterTransitionFinish", what .. "b's events")
    t.eq(nodes.a:getParent(), rich, what .. "a shown")
    t.eq(nodes.b:getParent(), rich, what .. "b shown")
    t.eq(nodes.c:getParent(), nil, what .. "c waits for the next layout")
    t.eq(nodes.a:getPositionX(), case.a[1], what .. "a's x")
    t.eq(nodes.a:getPositionY(), case.a[2], what .. "a's y")
    t.eq(nodes.b:getPositionX(), case.b[1], what .. "b's x")
    t.eq(nodes.b:getPositionY(), case.b[2], what .. "b's y")

    -- The next frame lays the three out: a and b leave and come back, c enters.
    testhost.runFrame(scene)
    t.eq(formats, 2, what .. "a entered again")
    local again = "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup,enter,enterTransitionFinish"
    t.eq(table.concat(events.a, ","), again, what .. "a's events")
    t.eq(table.concat(events.b, ","), again, what .. "b's events")
    t.eq(table.concat(events.c, ","), "enter,enterTransitionFinish", what .. "c's events")
    for name, node in pairs(nodes) do
        t.eq(node:getParent(), rich, what .. name .. " shown")
        t.eq(node:getPositionX(), case[name][1], what .. name .. "'s x")
        t.eq(node:getPositionY(), case[name][2], what .. name .. "'s y")
    end
    t.eq(rich:getContentSize().width, case.size[1], what .. "width")
    t.eq(rich:getContentSize().height, case.size[2], what .. "height")

    -- Nothing is left to lay out.
    testhost.runFrame(scene)
    t.eq(formats, 2, what .. "no layout after")
    t.eq(#events.c, 2, what .. "c stays")
    rich:removeFromParent()
    t.eq(table.concat(events.c, ","), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup",
        what .. "c leaves with the text")
end

t.done()
