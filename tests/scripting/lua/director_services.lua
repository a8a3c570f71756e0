-- The director from a script: its services are never taken away, and what lives inside it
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

-- nil raises an error naming the setter, or is refused with a log line; either way the
-- director keeps the service, and the next frame runs a new node's action and the
-- scheduler.
for _, case in ipairs({
    {"setScheduler", "getScheduler", "Director: setScheduler needs a scheduler"},
    {"setActionManager", "getActionManager", "Director: setActionManager needs an action manager"},
    {"setEventDispatcher", "getEventDispatcher", "Director: setEventDispatcher needs an event dispatcher"},
}) do
    local setter, getter, logged = case[1], case[2], case[3]
    local held = director[getter](director)
    local ok, err = pcall(director[setter], director, nil)
    if ok then
        t.ok(testhost.logged(logged), setter .. ": a refused nil is logged")
    else
        t.ok(string.find(tostring(err), setter, 1, true), "the error names " .. setter .. ": " .. tostring(err))
    end
    t.ok(rawequal(director[getter](director), held), setter .. ": the director keeps its own")
    local node = ts.Node:create()
    director:getRunningScene():addChild(node)
    node:runAction(ts.RotateBy:create(1, 90))
    local ticked = ticks
    testhost.runFrame()
    testhost.runFrame()
    t.ok(node:getRotation() > 0, setter .. ": a new node's action runs")
    t.eq(ticks, ticked + 2, setter .. ": the scheduler runs")
    node:removeFromParent()
end
scheduler:unscheduleScriptEntry(entry)

-- A new action manager takes over the frame's step: a node made after the change runs its
-- action on it, and the old one, whose last holder (the old scene) goes, is not stepped after
-- its deletion.
director:setActionManager(ts.ActionManager:new())
testhost.runFrame(ts.Scene:create())
collectgarbage()
testhost.runFrame()
local turning = ts.Node:create()
director:getRunningScene():addChild(turning)
turning:runAction(ts.RotateBy:create(1, 90))
testhost.runFrame()
testhost.runFrame()
t.ok(turning:getRotation() > 0, "setActionManager: the new manager runs a new node's action")
turning:removeFromParent()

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
