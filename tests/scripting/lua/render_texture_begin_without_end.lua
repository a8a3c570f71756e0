-- A script error between a render texture's begin and its end (from a scheduled function, as a
-- game draws): the frame ends the pass it left open, with a log line, and the next frames draw
-- as before. Before, every later command went into the texture's queue, which nothing drew
-- again: a GL node's draw handler was never called again, and the node never let go of.
local t = require("testlib")

local director = ts.Director:getInstance()

local scene = ts.Scene:create()
local drawn = 0
local gl = ts.GLNode:create()
gl:registerScriptDrawHandler(function() drawn = drawn + 1 end)
gl:retain()
scene:addChild(gl)
testhost.runFrame(scene)
t.eq(drawn, 1, "the GL node is drawn before")

local rt = ts.RenderTexture:create(16, 16)
rt:retain()
local entry
local failed
entry = director:getScheduler():scheduleScriptFunc(function()
    director:getScheduler():unscheduleScriptEntry(entry)
    failed = not pcall(function()
        rt:begin()
        error("the game's drawing fails before its end")
    end)
end, 0, false)
for _ = 1, 3 do testhost.runFrame() end
t.ok(failed, "the scheduled function ran and failed")

drawn = 0
testhost.runFrame()
testhost.runFrame()
t.eq(drawn, 2, "the GL node is drawn in each later frame")

rt:release()
gl:removeFromParent()
gl:release()
testhost.runFrame()
t.done()
