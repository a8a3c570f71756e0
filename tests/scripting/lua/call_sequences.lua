-- Calls that are each fine alone but once ended the program one after another.
local t = require("testlib")

local scene = ts.Scene:create()
testhost.runFrame(scene)
local scheduler = ts.Director:getInstance():getScheduler()

-- A node whose update function removes it from its parent, its last holder (it is made
-- inside a frame, so the frame's pool has let it go): that update is its last, and the frame
-- goes on to the next node's.
local leaving, staying
local calls = {}
local entry
entry = scheduler:scheduleScriptFunc(function()
    scheduler:unscheduleScriptEntry(entry)
    leaving = ts.Node:create()
    staying = ts.Node:create()
    leaving:scheduleUpdateWithPriorityLua(function()
        calls[#calls + 1] = "leaving"
        leaving:removeFromParent()
    end, 0)
    staying:scheduleUpdateWithPriorityLua(function() calls[#calls + 1] = "staying" end, 1)
    scene:addChild(leaving)
    scene:addChild(staying)
end, 0, false)
for _ = 1, 5 do
    if #calls > 0 then break end
    testhost.runFrame()
end
testhost.runFrame()
testhost.runFrame()
t.eq(table.concat(calls, ","), "leaving,staying,staying,staying", "the removed node's one update, the other's each")
t.raises(function() leaving:getTag() end, "invalid 'self'", "the removed node is gone")

t.done()
