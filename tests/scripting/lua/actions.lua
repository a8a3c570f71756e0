-- Actions built and driven from scripts: eased timing, relative actions adding up,
-- composites, and the binding errors of their creators.
local t = require("testlib")

local STEP = 1 / 60
local function near(a, b, what) t.ok(math.abs(a - b) < 1e-3, string.format("%s: %g, expected %g", what, a, b)) end

local manager = ts.ActionManager:new()
local function steps(n) for _ = 1, n do manager:update(STEP) end end

-- The first step drops its delta time: 31 steps are 0.5 s, where EaseIn(rate 2) is at 0.25.
local node = ts.Node:create()
manager:addAction(ts.EaseIn:create(ts.MoveBy:create(1, {x = 100, y = 0}), 2), node, false)
steps(31)
near(node:getPositionX(), 25, "eased move at half time")
steps(40)
near(node:getPositionX(), 100, "eased move at the end")
t.eq(manager:getNumberOfRunningActionsInTarget(node), 0, "finished actions leave the manager")

-- Two relative moves on one node end at their sum; an absolute one overwrites.
local both = ts.Node:create()
manager:addAction(ts.MoveBy:create(1, {x = 100, y = 0}), both, false)
manager:addAction(ts.MoveBy:create(1, {x = 0, y = 50}), both, false)
steps(70)
near(both:getPositionX(), 100, "x of two moves")
near(both:getPositionY(), 50, "y of two moves")

-- A repeated sequence of a move and a turn, stepped past two rounds.
local spinner = ts.Node:create()
local round = ts.Sequence:createWithTwoActions(ts.MoveBy:create(0.5, {x = 10, y = 0}), ts.RotateBy:create(0.5, 90))
manager:addAction(ts.RepeatForever:create(round), spinner, false)
steps(121)
near(spinner:getPositionX(), 20, "two rounds of moves")
near(spinner:getRotation(), 180, "two rounds of turns")
manager:removeAllActionsFromTarget(spinner)
t.eq(manager:getNumberOfRunningActionsInTarget(spinner), 0, "removed")

-- Eased wrappers reach their end value and pass as actions, whichever order their
-- classes and bases were declared in.
for _, ease in ipairs({ts.EaseSineInOut, ts.EaseExponentialOut, ts.EaseElasticIn, ts.EaseBounceOut,
                       ts.EaseBackInOut, ts.EaseQuadraticActionIn, ts.EaseCubicActionOut, ts.EaseCircleActionInOut}) do
    local target = ts.Node:create()
    local eased = ease:create(ts.MoveTo:create(0.25, {x = 8, y = 0}))
    t.ok(eased ~= nil, "an eased action for every wrapper")
    manager:addAction(eased, target, false)
    steps(20)
    near(target:getPositionX(), 8, "end of an eased move")
end

t.raises(function() return ts.MoveBy:create(1) end,
         "ts.MoveBy:create has wrong number of arguments: 1, was expecting 2 \n", "a missing argument")
t.raises(function() return ts.MoveBy:create(1, "left") end, "invalid arguments in function", "a wrong argument")
t.done()
