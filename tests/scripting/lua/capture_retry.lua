-- A game that retries a failed screen capture from the capture's own callback: the callback
-- runs to its end, the retry is taken on the next frame, and each callback is called once,
-- in order, with its handler id released after it.
local t = require("testlib")

local scene = ts.Scene:create()
scene:addChild(ts.LayerColor:create({r = 0, g = 128, b = 255, a = 255}))
testhost.runFrame(scene)

local calls = {}
local handlersBefore = t.handlerCount()
ts.utils:captureScreen(function(ok, path)
    calls[#calls + 1] = {"first", ok, path}
    if not ok then
        ts.utils:captureScreen(function(again, retried)
            calls[#calls + 1] = {"retry", again, retried}
        end, "capture_retry.png")
    end
    calls[#calls + 1] = {"first ends"}
end, "../outside.png")

testhost.runFrame()
t.eq(#calls, 2, "the failed capture answered in its frame; the retry waits")
t.eq(calls[1] and calls[1][1], "first")
t.eq(calls[1] and calls[1][2], false, "refused")
t.eq(calls[1] and calls[1][3], "", "no file")
t.eq(calls[2] and calls[2][1], "first ends", "the callback ran to its end")

testhost.runFrame()
t.ok(testhost.pumpUntil(function() return #calls >= 3 end), "the retry answered")
testhost.runFrame()
testhost.runFrame()
t.eq(#calls, 3, "each callback once")
local retry = calls[3] or {}
t.eq(retry[1], "retry")
t.eq(retry[2], true, "saved")
t.ok(type(retry[3]) == "string" and retry[3]:sub(-#"capture_retry.png") == "capture_retry.png", "its path")
t.eq(t.handlerCount(), handlersBefore, "both handler ids are released")

local file = io.open(retry[3] or "", "rb")
t.ok(file and file:read(4) == "\137PNG", "a PNG file")
if file then file:close() end
os.remove(retry[3] or "")
t.done()
