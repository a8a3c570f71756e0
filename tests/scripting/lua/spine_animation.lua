-- Skeletal animation from Lua: creation (nil for unreadable files), chained track calls,
-- event tables for start, end, complete and keyed events, handler registration with its
-- argument errors, and the two-integer blend setter.
local t = require("testlib")

local dir = TEST_FIXTURES .. "/../../editor-support/fixtures/skeleton/"
local skeleton = dir .. "twopages.json"
local atlas = dir .. "skeleton.atlas"

t.eq(sp.SkeletonAnimation:create(dir .. "missing.json", atlas), nil, "unreadable skeleton")
t.ok(testhost.logged("Unable to read skeleton file: " .. dir .. "missing.json"), "the runtime's message")
t.raises(function() sp.SkeletonAnimation:create(skeleton) end,
    "'createWithFile' function of SkeletonAnimation has wrong number of arguments: 1, was expecting 2")

local node = sp.SkeletonAnimation:create(skeleton, atlas, 1)
t.eq(tolua.type(node), "sp.SkeletonAnimation")

local events = {}
local function record(e)
    local line = e.type .. " " .. e.trackIndex .. " " .. e.animation .. " " .. e.loopCount
    if e.eventData then
        local d = e.eventData
        line = line .. " " .. d.name .. " " .. d.intValue .. " " .. d.floatValue .. " " .. d.stringValue
    end
    events[#events + 1] = line
end
local before = t.handlerCount()
for kind = 0, 3 do node:registerSpineEventHandler(record, kind) end
t.eq(t.handlerCount(), before + 4, "one id per kind")

-- Both track calls return the node, so they chain.
t.eq(node:setAnimation(0, "wave", true):addAnimation(0, "back", false, 5), node, "chained")
t.eq(events[1], "start 0 wave 0", "start table")
node:update(2.6)
t.eq(events[2], "event 0 wave 0 hit 7 2.5 boom", "keyed event with its values")
t.eq(events[5], "complete 0 wave 1", "first pass")
t.eq(events[6], "complete 0 wave 2", "second pass")
node:update(0.5)
t.eq(events[7], "complete 0 wave 3", "third pass")
-- Five seconds after wave started, back takes over: wave ends while back is current.
node:update(2)
t.eq(events[#events - 1], "end 0 back 0", "end table")
t.eq(events[#events], "start 0 back 0", "start of the queued entry")

-- A non-boolean loop converts to nothing: no results, no change.
local n = #events
t.eq(select("#", node:setAnimation(0, "hold", "yes")), 0, "no results")
t.eq(#events, n, "nothing started")
t.raises(function() node:setAnimation(0, "hold") end, "setAnimation has wrong number of arguments: 2, was expecting 3 \n")
t.raises(function() node:addAnimation(0) end, "addAnimation has wrong number of arguments: 1, was expecting 3 \n")
node:setAnimation(0, "nope", true)
t.ok(testhost.logged("Spine: Animation not found: nope"), "unknown animation logged")

-- Kind 5 stores nothing; unregistering kind 5 removes the start handler.
node:registerSpineEventHandler(record, 5)
t.eq(t.handlerCount(), before + 4, "kind 5 keeps no function")
node:unregisterSpineEventHandler(5)
t.eq(t.handlerCount(), before + 3, "start handler released")
n = #events
node:setAnimation(0, "hold", false)
t.eq(events[#events], "end 0 hold 0", "the end still reaches Lua, the start no longer")
t.eq(#events, n + 1, "one call")

t.raises(function() node:registerSpineEventHandler("f", 0) end, "error in function 'registerSpineEventHandler'.")
t.raises(function() node:registerSpineEventHandler(record, 0, 1) end, "argument #4")
t.raises(function() node:unregisterSpineEventHandler({}) end, "error in function 'unregisterSpineEventHandler'.")

-- The two-integer setter and the generated one taking a table.
node:setBlendFunc(770, 771)
local blend = node:getBlendFunc()
t.eq(blend.src, 770, "src")
t.eq(blend.dst, 771, "dst")
node:setBlendFunc({src = 1, dst = 771})
t.eq(node:getBlendFunc().src, 1, "table form")

-- Drawn in a scene: the region is red, the hand yellow.
node:setToSetupPose()
node:clearTracks()
local scene = ts.Scene:create()
scene:addChild(node)
-- The setup pose reaches the world transforms at the node's next update, in the second frame.
testhost.runFrame(scene)
testhost.runFrame(scene)
local r, g, b = testhost.pixel(12, 24)
t.eq(r .. "," .. g .. "," .. b, "255,0,0", "region pixel")
r, g, b = testhost.pixel(40, 24)
t.eq(r .. "," .. g .. "," .. b, "255,255,0", "mesh pixel")

-- The node frees its handlers when it dies.
scene:removeChild(node)
node = nil
collectgarbage()
testhost.runFrame(ts.Scene:create())
testhost.runFrame(ts.Scene:create())
t.eq(t.handlerCount(), before, "handlers freed with the node")
t.done()
