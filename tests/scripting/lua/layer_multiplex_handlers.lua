-- A layer multiplex whose shown layer's exit or cleanup handler switches it again, or lets go of
-- it: the switch made in the handler stands, a multiplex let go of lives to the switch's end,
-- one layer is shown, each layer that left had exit then cleanup once, and a layer given up by
-- switchToAndReleaseMe is given up, not another.
local t = require("testlib")

local function joined(list) return table.concat(list, ",") end
local SHOWN = "enter,enterTransitionFinish"
local LEFT = SHOWN .. ",exitTransitionStart,exit,cleanup"

for _, case in ipairs({
    {what = "switchTo, the exit handler switches to c", event = "exit",
     switch = function(mux) mux:switchTo(1) end, inside = function(mux) mux:switchTo(2) end,
     shown = "c", a = LEFT, b = "", c = SHOWN},
    {what = "switchToAndReleaseMe, the cleanup handler switches to c", event = "cleanup",
     switch = function(mux) mux:switchToAndReleaseMe(1) end, inside = function(mux) mux:switchTo(2) end,
     shown = "c", a = LEFT, b = "", c = SHOWN, released = true},
    {what = "switchToAndReleaseMe, the exit handler lets go of the multiplex", event = "exit",
     switch = function(mux) mux:switchToAndReleaseMe(1) end,
     inside = function(mux) mux:removeFromParent(); mux:release() end,
     a = LEFT, b = "", c = "cleanup", gone = true},
}) do
    local scene = ts.Scene:create()
    local events = {a = {}, b = {}, c = {}}
    local layers = {}
    local mux
    local once = true
    for _, name in ipairs({"a", "b", "c"}) do
        local layer = ts.Layer:create()
        layer:setName(name)
        layer:registerScriptHandler(function(event)
            table.insert(events[name], event)
            if name == "a" and event == case.event and once then
                once = false
                case.inside(mux)
            end
        end)
        layers[#layers + 1] = layer
    end
    mux = ts.LayerMultiplex:create(layers[1], layers[2], layers[3])
    mux:setName("mux")
    mux:retain()
    scene:addChild(mux)
    testhost.runFrame(scene)
    case.switch(mux)
    testhost.runFrame(scene)
    for _, name in ipairs({"a", "b", "c"}) do
        t.eq(joined(events[name]), case[name], case.what .. ": " .. name .. "'s events")
    end
    if case.gone then
        -- b went into a multiplex that had left: it never entered; c, kept, had its cleanup.
        t.eq(scene:getChildByName("mux"), nil, case.what .. ": the multiplex left the scene")
    else
        local shown = mux:getChildren()
        t.eq(#shown, 1, case.what .. ": one layer shown")
        t.eq(shown[1] and shown[1]:getName(), case.shown, case.what .. ": the layer shown")
        if case.released then
            -- Given up: switching back to a's slot is refused; b's slot still holds b.
            mux:switchTo(0)
            t.eq(mux:getChildren()[1]:getName(), "c", case.what .. ": a's slot was given up")
            mux:switchTo(1)
            t.eq(mux:getChildren()[1]:getName(), "b", case.what .. ": b's slot was kept")
        end
        mux:removeFromParent()
        mux:release()
    end
    testhost.runFrame(scene)
end

t.done()
