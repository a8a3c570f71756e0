-- Direction-key navigation turned off by a game's focus listener while a key moves the
-- focus (a menu that closes when the focus leaves its first entry), or turned off and on
-- again there: the key that moved the focus ends there, and the next key follows what the
-- listener left. The frame is 64x48 pixels.
local t = require("testlib")

local KEY_DPAD_RIGHT = 160
local dispatcher = ts.Director:getInstance():getEventDispatcher()

local scene = ts.Scene:create()
local row = tsui.HBox:create()
row:setContentSize({width = 64, height = 48})
local items = {}
for i = 1, 3 do
    local widget = tsui.Widget:create()
    widget:ignoreContentAdaptWithSize(false)
    widget:setContentSize({width = 10, height = 10})
    widget:setName("w" .. i)
    row:addChild(widget)
    items[i] = widget
end
scene:addChild(row)
testhost.runFrame(scene)

local function focused()
    for i, widget in ipairs(items) do
        if widget:isFocused() then return "w" .. i end
    end
    return "none"
end

-- `again`: the listener turns navigation on again at once; then where the second key leaves the
-- focus, and every focus event the two keys gave.
local cases = {
    {name = "turned off", again = false, afterSecondKey = "w2", gained = "w2"},
    {name = "turned off and on again", again = true, afterSecondKey = "w3", gained = "w2,w3"},
}
for _, case in ipairs(cases) do
    items[1]:requestFocus()
    tsui.Widget:enableDpadNavigation(true)
    local gained = {}
    local listener = ts.EventListenerFocus:create()
    listener:registerScriptHandler(function(lost, got)
        gained[#gained + 1] = got:getName()
        if #gained == 1 then
            tsui.Widget:enableDpadNavigation(false)
            if case.again then tsui.Widget:enableDpadNavigation(true) end
        end
    end)
    dispatcher:addEventListenerWithFixedPriority(listener, 1)

    testhost.key(KEY_DPAD_RIGHT, true)
    t.eq(table.concat(gained, ","), "w2", case.name .. ": the key moved the focus once")
    t.eq(focused(), "w2", case.name .. ": the focus after the first key")
    testhost.key(KEY_DPAD_RIGHT, true)
    t.eq(focused(), case.afterSecondKey, case.name .. ": the focus after the second key")
    t.eq(table.concat(gained, ","), case.gained, case.name .. ": the focus events")

    dispatcher:removeEventListener(listener)
    tsui.Widget:enableDpadNavigation(false)
    testhost.runFrame()
end

t.done()
