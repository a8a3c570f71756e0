-- Scene transitions, splines, camera and grid actions from scripts.
local t = require("testlib")

local director = ts.Director:getInstance()

-- A transition handed to the director: its events and both scenes'.
local a = ts.Scene:create()
testhost.runFrame(a)
local b = ts.Scene:create()
local events = {}
local function watch(node, name)
    node:registerScriptHandler(function(event) events[#events + 1] = name .. "." .. event end)
end
local fade = ts.TransitionFade:create(0.1, b, {r = 0, g = 0, b = 255})
t.eq(tolua.type(fade), "ts.TransitionFade", "a transition under its own type")
t.eq(fade:getInScene(), b, "the incoming scene")
watch(a, "A")
watch(b, "B")
watch(fade, "T")
director:replaceScene(fade)
for _ = 1, 30 do
    if director:getRunningScene() == b then break end
    testhost.runFrame()
end
t.eq(director:getRunningScene(), b, "the incoming scene runs")
t.eq(table.concat(events, ","),
     "T.enter,A.exitTransitionStart,B.enter,T.enterTransitionFinish,T.exitTransitionStart,T.exit,A.exit," ..
     "B.enterTransitionFinish,T.cleanup,A.cleanup", "the hand-over's events")

-- Built with new, initialised by the script; the running scene is refused. A was
-- released with the hand-over: C comes next.
local c = ts.Scene:create()
local slide = ts.TransitionSlideInL:new()
t.eq(slide:initWithDuration(0.1, c), true, "initialised by the script")
t.eq(ts.TransitionMoveInL:create(0.1, b), nil, "the running scene cannot come in")
t.ok(testhost.logged("the incoming scene is the running scene"), "and that is logged")
local flip = ts.TransitionFlipX:create(0.1, c, 0)
t.eq(tolua.type(flip), "ts.TransitionFlipX", "an oriented transition")
local page = ts.TransitionPageTurn:create(0.1, c, true)
t.eq(tolua.type(page:actionWithSize({width = 4, height = 3})), "ts.ReverseTime", "a backwards page turn")
t.eq(tolua.type(ts.TransitionProgressInOut:create(0.1, c)), "ts.TransitionProgressInOut", "a progress kind")
director:replaceScene(ts.TransitionSplitCols:create(0.1, c))
for _ = 1, 30 do
    if director:getRunningScene() == c then break end
    testhost.runFrame()
end
t.eq(director:getRunningScene(), c, "back through a split")

-- A transition holds its two scenes: put where one of them would hold it (inside another
-- node, from a node's enter handler, a frame later) it is refused, as it is when set up
-- again with a scene that holds it. Either would keep them all for good.
local d = ts.Scene:create()
local held = ts.TransitionSlideInL:create(0.1, d)
local holder = ts.Node:create()
holder:retain() -- kept across the frames below
holder:addChild(held)
local fromHandler
local starter = ts.Node:create()
starter:registerScriptHandler(function(event)
    if event == "enter" then
        c:addChild(holder)
        fromHandler = holder:getParent()
    end
end)
c:addChild(starter)
t.eq(fromHandler, nil, "under the running scene it came from: refused from a handler")
t.ok(testhost.logged("a transition under its own scene"), "and that is logged")
testhost.runFrame()
d:addChild(holder)
t.eq(holder:getParent(), nil, "under its incoming scene: refused")
local e = ts.Scene:create()
e:addChild(holder)
t.eq(holder:getParent(), e, "under another scene it goes")
t.eq(held:initWithDuration(0.1, e), false, "set up again with the scene that holds it: refused")
t.ok(testhost.logged("the scene holds this transition"), "and that is logged")
t.eq(held:getInScene(), d, "it keeps its scenes")
testhost.runFrame()
-- Nor through a protected node's own children, a frame later.
holder:removeFromParent()
local widget = ts.ProtectedNode:create()
d:addChild(widget)
testhost.runFrame()
widget:addProtectedChild(holder)
t.eq(holder:getParent(), nil, "as a protected child under its incoming scene: refused")
starter:removeFromParent()
holder:release()

-- Splines from a point array and from point tables.
local points = ts.PointArray:create(3)
points:addControlPoint({x = 0, y = 0})
points:addControlPoint({x = 40, y = 0})
points:addControlPoint({x = 40, y = 40})
t.eq(points:count(), 3, "three points")
t.eq(points:getControlPointAtIndex(9).y, 40, "reads past the end clamp")
local node = ts.Node:create()
local spline = ts.CardinalSplineTo:create(1, points, 0.5)
spline:startWithTarget(node)
spline:update(1)
local x, y = node:getPosition()
t.eq(x, 40, "ends on the last point, x")
t.eq(y, 40, "ends on the last point, y")

local by = ts.CatmullRomBy:create(1, {{x = 0, y = 0}, {x = 10, y = 0}, {x = 10, y = 10}})
t.eq(tolua.type(by), "ts.CatmullRomBy", "a Catmull-Rom path from a table")
t.eq(by:getPoints():count(), 3, "its points")
node:setPosition(5, 5)
by:startWithTarget(node)
by:update(1)
x, y = node:getPosition()
t.eq(x, 15, "relative to the start, x")
t.eq(y, 15, "relative to the start, y")
t.eq(tolua.type(ts.CardinalSplineBy:create(1, {{x = 1, y = 2}}, 0.2)), "ts.CardinalSplineBy", "one point is a path")
t.eq(tolua.type(ts.CatmullRomTo:create(1, {{x = 1, y = 2}, {x = 3, y = 4}})), "ts.CatmullRomTo", "To form")
t.raises(function() return ts.CatmullRomTo:create(1, {}) end, "ts.CatmullRomTo:create has wrong number of arguments",
         "an empty point list")
t.raises(function() return ts.CardinalSplineBy:create(1, {}) end, "has wrong number of arguments", "the same for By")
t.eq(ts.CatmullRomBy:create(1, {{x = 1, y = 2}, 7}), nil, "a point that is not a table ends the call")

-- Cameras.
local r, zenith, azimuth = ts.OrbitCamera:create(1, 1, 0, 0, 0, 0, 0):sphericalRadius(0, 0, 0)
t.eq(r, 1, "default camera radius")
t.eq(zenith, 0, "default camera zenith")
t.eq(azimuth, 0, "default camera azimuth")
t.raises(function() return ts.OrbitCamera:create(1, 1, 0, 0, 0, 0, 0):sphericalRadius() end,
         "ts.OrbitCamera:sphericalRadius has wrong number of arguments: 0, was expecting 3 \n", "three values")
local camera = ts.ActionCamera:new()
camera:setEye(0, 0, 2)
t.eq(camera:getEye().z, 2, "a stored eye")
t.eq(tolua.type(camera:reverse()), "ts.ReverseTime", "a camera's reverse")

-- Grid effects on a grid node.
t.ok(ts.GridAction.new == nil and ts.Grid3DAction.new == nil and ts.TiledGrid3DAction.new == nil,
     "abstract grid actions have no new")
t.ok(ts.ActionTweenDelegate == nil, "the tween delegate is not a script class")
local gridNode = ts.NodeGrid:create()
gridNode:setTarget(ts.LayerColor:create({r = 255, g = 0, b = 0, a = 255}))
c:addChild(gridNode)
local waves = ts.Waves3D:new()
t.eq(waves:initWithDuration(0.1, {width = 4, height = 3}, 2, 5), true, "initialised by the script")
t.eq(tolua.type(waves:reverse()), "ts.ReverseTime", "a grid action's reverse")
gridNode:runAction(ts.Sequence:create(waves, ts.TurnOffTiles:create(0.05, {width = 4, height = 3}, 3)))
testhost.runFrame()
t.ok(gridNode:getGrid() ~= nil and gridNode:getGrid():isActive(), "the effect put its grid on")
t.eq(gridNode:getGrid():getGridSize().width, 4, "of its size")
for _ = 1, 12 do testhost.runFrame() end
gridNode:runAction(ts.StopGrid:create())
testhost.runFrame()
t.eq(gridNode:getGrid():isActive(), false, "StopGrid switched it off")

-- A progress timer moved by the progress actions.
local timer = ts.ProgressTimer:create(ts.Sprite:create())
c:addChild(timer)
timer:runAction(ts.ProgressFromTo:create(0.05, 20, 60))
for _ = 1, 6 do testhost.runFrame() end
t.eq(timer:getPercentage(), 60, "moved to its end")
t.eq(ts.ProgressTo:create(1, 10):reverse(), nil, "ProgressTo has no reverse")
t.done()
