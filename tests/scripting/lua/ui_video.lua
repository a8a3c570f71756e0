-- A video player from Lua: its play events reach the listener on the main loop's next
-- turn, and the listener method tests its arguments.
local t = require("testlib")

local player = tsexp.VideoPlayer:create()
t.eq(tolua.type(player), "tsexp.VideoPlayer")
local events = {}
player:addEventListener(function(sender, kind)
    t.eq(sender, player, "the sender is the player")
    events[#events + 1] = kind
end)
player:play()  -- no source yet: nothing
testhost.mainTurn()
t.eq(#events, 0, "no source, no event")

player:setFileName(TEST_FIXTURES .. "/../../ui/fixtures/segments.mp4")
player:play()
testhost.mainTurn()
t.ok(player:isPlaying(), "playing")
player:pause()
testhost.mainTurn()
player:stop()
testhost.mainTurn()
t.eq(table.concat(events, ","), "0,1,2", "playing, paused, stopped")
t.ok(not player:isPlaying(), "not playing")

t.raises(function() player:addEventListener() end,
    "tsexp.VideoPlayer:addEventListener has wrong number of arguments: 0, was expecting 1")
t.raises(function() tsexp.VideoPlayer.addEventListener(ts.Node:create(), function() end) end, "invalid 'self'",
    "a plain node is no video player")
t.done()
