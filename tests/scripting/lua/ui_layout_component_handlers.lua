-- Layout components refreshed by Helper.doLayout, where a scroll view's new size reaches its
-- handler (its content moves), which takes children out of the layout's root: the others are
-- laid out, those taken out are not, and a view taken out with them is freed once the layout
-- is done with it.
local t = require("testlib")

for _, case in ipairs({
    {what = "the widgets after it", remove = function(root, view, widgets)
        widgets[2]:removeFromParent()
        widgets[3]:removeFromParent()
    end, widths = {32, 10, 10}, viewKept = true},
    {what = "every child", remove = function(root) root:removeAllChildren() end, widths = {10, 10, 10}},
}) do
    local scene = ts.Scene:create()
    local root = tsui.Layout:create()
    root:setContentSize({width = 64, height = 48})
    scene:addChild(root)
    -- A scroll view first, filling the root's height, then three widgets half its width.
    local view = tsui.ScrollView:create()
    view:setInnerContainerSize({width = 40, height = 100})
    root:addChild(view)
    tsui.LayoutComponent:bindLayoutComponent(view):setPercentHeightEnabled(true)
    tsui.LayoutComponent:bindLayoutComponent(view):setPercentHeight(1)
    view:setContentSize({width = 40, height = 20})
    local widgets = {}
    for i = 1, 3 do
        local widget = tsui.Widget:create()
        widget:retain()
        root:addChild(widget)
        widgets[i] = widget
    end
    testhost.runFrame(scene)
    -- 10 wide until a refresh of their components.
    for _, widget in ipairs(widgets) do
        local component = tsui.LayoutComponent:bindLayoutComponent(widget)
        component:setPercentWidthEnabled(true)
        component:setPercentWidth(0.5)
        widget:setContentSize({width = 10, height = 10})
    end
    local events = {}
    view:addEventListener(function(_, kind)
        events[#events + 1] = kind
        if #events == 1 then case.remove(root, view, widgets) end
    end)
    view.alive = true
    tsui.Helper:doLayout(root)
    t.eq(table.concat(events, ","), "9", case.what .. ": the view's content moved")
    if case.viewKept then
        t.eq(view:getContentSize().height, 48, case.what .. ": the view fills the root's height")
    else
        t.eq(view.alive, nil, case.what .. ": the view, taken out, is freed after the layout")
    end
    for i, widget in ipairs(widgets) do
        t.eq(widget:getContentSize().width, case.widths[i], case.what .. ": widget " .. i .. "'s width")
        widget:release()
    end
    testhost.runFrame(scene)
end

t.done()
