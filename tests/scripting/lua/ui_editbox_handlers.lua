-- Two edit boxes, where the "began" handler of the one tapped opens the other's keyboard, takes
-- its own box out of the scene, or both: the box whose keyboard was opened last edits, the one
-- that lost the keyboard ends ("ended" then "return", once), and typing reaches the box that
-- has it; a box taken out keeps no keyboard.
local t = require("testlib")
local dir = TEST_FIXTURES .. "/../../ui/fixtures/"

local function joined(list) return table.concat(list, ",") end

for _, case in ipairs({
    {what = "opens the other", began = function(a, b) b:openKeyboard() end,
     events = "a:began,b:began,a:ended:,a:return:", editing = "b"},
    {what = "opens the other, then leaves", began = function(a, b) b:openKeyboard(); a:removeFromParent() end,
     events = "a:began,b:began,a:ended:,a:return:", editing = "b"},
    {what = "leaves, then opens the other", began = function(a, b) a:removeFromParent(); b:openKeyboard() end,
     events = "a:began,a:ended:,a:return:,b:began", editing = "b"},
    {what = "leaves", began = function(a) a:removeFromParent() end,
     events = "a:began,a:ended:,a:return:"},
}) do
    local scene = ts.Scene:create()
    local boxes, events = {}, {}
    local once = true
    -- a at y 6..18 (the one tapped), b at y 30..42.
    for name, y in pairs({a = 12, b = 36}) do
        local box = tsui.EditBox:create({width = 40, height = 12}, dir .. "nine.png", 0)
        box:setPosition({x = 32, y = y})
        box:setInputMode(6)
        box:retain()  -- kept by the game, in the scene or not
        box:registerScriptEditBoxHandler(function(event, sender)
            local text = (event == "began") and "" or ":" .. sender:getText()
            events[#events + 1] = name .. ":" .. event .. text
            if name == "a" and event == "began" and once then
                once = false
                case.began(boxes.a, boxes.b)
            end
        end)
        scene:addChild(box)
        boxes[name] = box
    end
    testhost.runFrame(scene)
    local a, b = boxes.a, boxes.b

    testhost.touch("began", 32, 36)
    testhost.touch("ended", 32, 36)
    t.eq(joined(events), case.events, case.what .. ": the events of the tap")
    events = {}
    testhost.type("x\n")
    if case.editing then
        local n = case.editing
        t.eq(joined(events), n .. ":changed:x," .. n .. ":ended:x," .. n .. ":return:x",
            case.what .. ": typing reaches the box that has the keyboard")
    else
        t.eq(joined(events), "", case.what .. ": typing reaches no box")
    end
    t.eq(a:getText(), case.editing == "a" and "x" or "", case.what .. ": a's text")
    t.eq(b:getText(), case.editing == "b" and "x" or "", case.what .. ": b's text")
    testhost.runFrame(scene)
    for _, box in pairs(boxes) do
        box:removeFromParent()
        box:release()
    end
end

-- Two boxes whose "began" handlers each open the other's keyboard, every time: each opens once
-- in a tap, the other's second opening waits for the next frame, so the keyboard goes to and
-- fro a frame at a time and the game goes on (it froze, opening them for ever).
do
    local scene = ts.Scene:create()
    local boxes, events = {}, {}
    for name, y in pairs({a = 12, b = 36}) do
        local box = tsui.EditBox:create({width = 40, height = 12}, dir .. "nine.png", 0)
        box:setPosition({x = 32, y = y})
        box:setInputMode(6)
        box:registerScriptEditBoxHandler(function(event)
            events[#events + 1] = name .. ":" .. event
            if event == "began" then boxes[name == "a" and "b" or "a"]:openKeyboard() end
        end)
        scene:addChild(box)
        boxes[name] = box
    end
    testhost.runFrame(scene)
    testhost.touch("began", 32, 36)
    testhost.touch("ended", 32, 36)
    t.eq(joined(events), "a:began,b:began,a:ended,a:return", "to and fro: the tap opens each box once")
    for frame = 1, 3 do
        events = {}
        testhost.runFrame(scene)
        t.eq(joined(events), "a:began,b:ended,b:return,b:began,a:ended,a:return",
            "to and fro: frame " .. frame .. " opens each box once more")
    end
    for _, box in pairs(boxes) do box:unregisterScriptEditBoxHandler() end
    testhost.runFrame(scene)
end

t.done()
