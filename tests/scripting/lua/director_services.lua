-- The director from a script: its scheduler is never taken away, and what lives inside it
-- goes with it when its end purges it.
local t = require("testlib")

local director = ts.Director:getInstance()
local scheduler = director:getScheduler()
local ticks = 0
local entry = scheduler:scheduleScriptFunc(function() ticks = ticks + 1 end, 0, false)
testhost.runFrame(ts.Scene:create())
testhost.runFrame()
local before = ticks
testhost.runFrame()
t.eq(ticks, before + 1, "a frame runs the scheduler")

-- nil raises an error naming the function, or is refused with a log line; either way the
-- director keeps its scheduler and the next frame runs it.
local ok, err = pcall(director.setScheduler, director, nil)
if ok then
    t.ok(testhost.logged("Director: setScheduler needs a scheduler"), "a refused nil is logged")
else
    t.ok(string.find(tostring(err), "setScheduler", 1, true), "the error names setScheduler: " .. tostring(err))
end
t.ok(rawequal(director:getScheduler(), scheduler), "the director keeps its scheduler")
testhost.runFrame()
t.eq(ticks, before + 2, "the next frame runs it")
scheduler:unscheduleScriptEntry(entry)

-- The renderer lives inside the director: once the director's end has purged it, the
-- renderer the script kept reads no field and its methods raise, and the next director's
-- renderer is a new userdata.
local renderer = director:getRenderer()
renderer.mark = "old"
t.ok(rawequal(renderer, director:getRenderer()), "one renderer, one userdata while the director lives")
t.eq(type(renderer:getDrawnBatches()), "number", "the renderer answers while the director lives")
director["end"](director)
testhost.runFrame()
t.eq(renderer.mark, nil, "the renderer of an ended director reads no field")
if renderer.mark == nil then  -- else its methods would read freed memory
    t.raises(function() return renderer:getDrawnBatches() end, "invalid 'self'", "its methods")
end
t.raises(function() return director:getRenderer() end, "invalid 'self'", "the ended director's methods")
local fresh = ts.Director:getInstance()
t.ok(not rawequal(fresh, director), "the next director is a new userdata")
local freshRenderer = fresh:getRenderer()
t.ok(not rawequal(freshRenderer, renderer), "so is its renderer")
t.eq(freshRenderer.mark, nil, "with no field of the old")

t.done()
