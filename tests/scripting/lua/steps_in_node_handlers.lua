-- A node's own update asked for by a handler that update runs: a node's update handler, a
-- text field's and a scroll view's event handlers, a stepper's value handler. Each asked
-- update is ignored with a log line, and the update under way goes on as if it had not been
-- asked: every event is heard once, every frame moves the view as far as without asking.
local t = require("testlib")

local STEP = 1 / 60
local scene = ts.Scene:create()
testhost.runFrame(scene)

local logCount = t.logCount

local function refusal(what)
    return what .. " asked for inside a step of the same object is ignored"
end

-- A node's update handler asks for the node's update: unrefused, it calls itself.
do
    local before = logCount(refusal("Node: update"))
    local node = ts.Node:create()
    scene:addChild(node)
    local perFrame, depth, deepest = {}, 0, 0
    local frame = 0
    node:scheduleUpdateWithPriorityLua(function(dt)
        perFrame[frame] = (perFrame[frame] or 0) + 1
        depth = depth + 1
        deepest = math.max(deepest, depth)
        if depth < 4 then node:update(dt) end
        depth = depth - 1
    end, 0)
    for i = 1, 4 do
        frame = i
        testhost.runFrame(scene)
    end
    for i = 1, 4 do t.eq(perFrame[i], 1, "the handler runs once in frame " .. i) end
    t.eq(deepest, 1, "never inside itself")
    t.eq(logCount(refusal("Node: update")) - before, 4, "each asked update is refused with a log line")

    -- Out of any update, the script's own call runs the handler (which asks once more).
    node:update(STEP)
    t.eq(perFrame[4], 2, "an update asked for outside one runs")
    t.eq(logCount(refusal("Node: update")) - before, 5, "and only the one inside it is refused")
    node:unscheduleUpdate()
    node:removeFromParent()

    -- A handler that takes its node out (its last reference) and then asks for its update:
    -- the node stays for the update and goes after it.
    local lonely = ts.Node:create()
    scene:addChild(lonely)
    local ticks, events = 0, {}
    lonely:registerScriptHandler(function(event) events[#events + 1] = event end)
    lonely:scheduleUpdateWithPriorityLua(function(dt)
        ticks = ticks + 1
        lonely:removeFromParent()
        lonely:update(dt)
    end, 0)
    testhost.runFrame(scene)
    testhost.runFrame(scene)
    t.eq(ticks, 1, "the node taken out ticks once")
    t.eq(table.concat(events, ","), "exitTransitionStart,exit,cleanup", "it left once, in order")
    t.ok(not pcall(function() return lonely:getReferenceCount() end), "and was freed after its update")
end

-- A text field's handler asks for the field's update: unrefused, the flag of the event being
-- heard is still up, and the event fires again, without bound.
do
    local before = logCount(refusal("TextField: update"))
    local field = tsui.TextField:create("name", "Thonburi", 12)
    field:ignoreContentAdaptWithSize(false)
    field:setContentSize({width = 40, height = 20})
    field:setPosition({x = 32, y = 24})
    local heard, depth, deepest = {}, 0, 0
    field:addEventListener(function(_, kind)
        heard[#heard + 1] = kind
        depth = depth + 1
        deepest = math.max(deepest, depth)
        if #heard < 20 then field:update(STEP) end
        depth = depth - 1
    end)
    scene:addChild(field)
    testhost.runFrame(scene)
    testhost.touch("began", 32, 24)
    testhost.touch("ended", 32, 24)
    local renderer = field:getRenderer()
    renderer:insertText("abc", 3)
    renderer:deleteBackward()
    testhost.runFrame(scene)
    -- attach, delete, insert: each once, in the order the update fires them.
    t.eq(table.concat(heard, ","), "0,3,2", "each event is heard once")
    t.eq(deepest, 1, "never inside a handler")
    t.eq(field:getString(), "ab", "the text is the typed text less one")
    t.eq(logCount(refusal("TextField: update")) - before, #heard, "each asked update is refused")
    field:removeFromParent()
end

-- A scroll view's moved handler asks for the view's update while it scrolls itself: each
-- frame still moves the content one frame's way, and the scroll ends when it was due to.
do
    local function scroll(asking)
        local view = tsui.ScrollView:create()
        view:setContentSize({width = 40, height = 40})
        view:setInnerContainerSize({width = 40, height = 400})
        scene:addChild(view)
        testhost.runFrame(scene)
        local moves, depth, deepest = 0, 0, 0
        view:addEventListener(function(_, kind)
            if kind ~= 9 then return end  -- container moved
            moves = moves + 1
            depth = depth + 1
            deepest = math.max(deepest, depth)
            if asking then view:update(STEP) end
            depth = depth - 1
        end)
        view:scrollToBottom(10 * STEP, false)
        local ys = {}
        for i = 1, 12 do
            testhost.runFrame(scene)
            ys[i] = string.format("%.2f", view:getInnerContainerPosition().y)
        end
        view:removeFromParent()
        return table.concat(ys, " "), moves, deepest
    end
    local path, moves = scroll(false)
    local before = logCount(refusal("ScrollView: update"))
    local askedPath, askedMoves, deepest = scroll(true)
    t.ok(moves >= 10, "the scroll moves the content every frame (" .. moves .. ")")
    t.eq(askedPath, path, "an update asked by the moved handler moves nothing more")
    t.eq(askedMoves, moves, "and adds no move event")
    t.eq(deepest, 1, "never inside a handler")
    t.eq(logCount(refusal("ScrollView: update")) - before, askedMoves, "each asked update is refused")
end

-- A stepper's value handler asks for the autorepeat's tick: unrefused, the tick steps the
-- value, which calls the handler, which asks again.
do
    local scheduler = ts.Director:getInstance():getScheduler()
    local ui = TEST_FIXTURES .. "/../../ui/fixtures/"
    local function press(asking)
        local stepper = ts.ControlStepper:create(ts.Sprite:create(ui .. "box.png"), ts.Sprite:create(ui .. "box.png"))
        stepper:setPosition({x = 32, y = 24})
        scene:addChild(stepper)
        testhost.runFrame(scene)
        local changes, depth, deepest = 0, 0, 0
        stepper:registerControlEventHandler(function()
            changes = changes + 1
            depth = depth + 1
            deepest = math.max(deepest, depth)
            if asking and depth < 50 then stepper:update(0) end
            depth = depth - 1
        end, 256)  -- value changed
        testhost.touch("began", 45, 24)  -- the plus side: the autorepeat starts
        scheduler:update(0)
        for _ = 1, 20 do scheduler:update(0.15) end
        testhost.touch("cancelled", 45, 24)
        local value = stepper:getValue()
        stepper:removeFromParent()
        return changes, value, deepest
    end
    local changes, value = press(false)
    local before = logCount(refusal("ControlStepper: update"))
    local askedChanges, askedValue, deepest = press(true)
    t.ok(changes >= 8, "the held stepper repeats (" .. changes .. " steps)")
    t.eq(value, changes, "one step a change")
    t.eq(askedChanges, changes, "a tick asked by the value handler steps nothing more")
    t.eq(askedValue, value, "the value is the same")
    t.eq(deepest, 1, "never inside its handler")
    t.eq(logCount(refusal("ControlStepper: update")) - before, askedChanges, "each asked tick is refused")
end

t.done()
