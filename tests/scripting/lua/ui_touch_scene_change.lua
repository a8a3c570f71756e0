-- A widget whose own handler, in the middle of a drag, moves it into a new scene that replaces
-- the running one: the old scene and the camera the touch began under are freed at the next
-- frame, and the rest of the drag is hit-tested in the new scene. A button's highlight follows
-- the finger off and back on and its release clicks; a slider's percent and a scroll view's
-- content follow the finger.
local t = require("testlib")
local dir = TEST_FIXTURES .. "/../../ui/fixtures/"
local director = ts.Director:getInstance()

local function joined(list) return table.concat(list, ",") end

-- Runs `widget` in a scene of its own; `moving(kind)` tells which of its events moves it into
-- a new scene, once. Returns the log of its events and the new scene.
local function start(widget, log)
    local scene = ts.Scene:create()
    scene:addChild(widget)
    testhost.runFrame(scene)
    scene.alive = true
    local camera = ts.Camera:getDefaultCamera()
    camera.alive = true
    local moved = {}
    function moved.now()
        if moved.scene then return end
        moved.scene = ts.Scene:create()
        widget:retain()
        widget:removeFromParent()
        moved.scene:addChild(widget)
        widget:release()
        director:replaceScene(moved.scene)
    end
    -- The replace lets the old scene go at the next frame.
    function moved.frame()
        testhost.runFrame()
        collectgarbage()
        t.eq(director:getRunningScene(), moved.scene, "the new scene runs")
        t.eq(scene.alive, nil, "the old scene is freed")
        t.eq(camera.alive, nil, "and its camera, which the widget no longer keeps")
        t.eq(widget:getParent(), moved.scene, "the widget is in the new scene")
    end
    return moved
end

-- A button (x 6..26, y 14..34) moved by its first move.
do
    local log = {}
    local button = tsui.Button:create(dir .. "button.png")
    button:setPosition({x = 16, y = 24})
    local moved = start(button, log)
    button:addTouchEventListener(function(_, kind)
        log[#log + 1] = kind
        if kind == 1 then moved.now() end
    end)
    button:addClickEventListener(function() log[#log + 1] = "click" end)
    testhost.touch("began", 16, 24)
    testhost.touch("moved", 17, 24)
    moved.frame()
    testhost.touch("moved", 18, 24)
    t.eq(button:isHighlighted(), true, "the finger on the button")
    testhost.touch("moved", 40, 24)
    t.eq(button:isHighlighted(), false, "the finger off it")
    testhost.touch("moved", 20, 20)
    t.eq(button:isHighlighted(), true, "the finger back on it")
    testhost.touch("ended", 20, 20)
    t.eq(joined(log), "0,1,1,1,1,2,click", "began, four moves, released inside")
    t.eq(button:isHighlighted(), false, "released")
end

-- A slider (its bar x 12..52) moved by the first percent change of the drag, which then sets
-- the percent from where the finger is on the bar.
do
    local log = {}
    local slider = tsui.Slider:create(dir .. "bar.png", dir .. "ball.png")
    slider:setPosition({x = 32, y = 6})
    local moved = start(slider, log)
    slider:addEventListener(function(sender, kind)
        log[#log + 1] = kind .. ":" .. sender:getPercent()
        if kind == 0 then moved.now() end
    end)
    testhost.touch("began", 43, 42)
    testhost.touch("moved", 30, 42)
    moved.frame()
    testhost.touch("moved", 22, 42)
    t.eq(slider:getPercent(), 25, "the percent under the finger")
    testhost.touch("ended", 22, 42)
    t.eq(joined(log), "1:77,0:45,0:25,0:25,2:25", "down, changed by each step, up")
end

-- A scroll view (40 x 48 over 40 x 200 of content) moved by its first drag event; the next
-- steps of the drag move the content by the finger's travel.
do
    local log = {}
    local view = tsui.ScrollView:create()
    view:setContentSize({width = 40, height = 48})
    view:setInnerContainerSize({width = 40, height = 200})
    local moved = start(view, log)
    view:addEventListener(function(_, kind)
        if kind == 4 then
            log[#log + 1] = kind
            moved.now()
        end
    end)
    testhost.touch("began", 20, 30)
    testhost.touch("moved", 20, 20)
    moved.frame()
    -- Hit points come through the camera's projection: a hundredth of a point is rounding.
    local function travel(from) return math.floor((view:getInnerContainerPosition().y - from) * 10 + 0.5) / 10 end
    local before = view:getInnerContainerPosition().y
    testhost.touch("moved", 20, 14)
    t.eq(travel(before), 6, "the content follows the finger up")
    testhost.touch("moved", 20, 17)
    t.eq(travel(before), 3, "and back down")
    testhost.touch("ended", 20, 17)
    t.eq(joined(log), "4,4,4", "a drag event for each step")
end

t.done()
