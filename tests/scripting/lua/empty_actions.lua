-- Actions a script makes with new() and never initialises: a wrapper without its inner action,
-- a composite without its parts, an animation or spline action without its data. Each is an
-- empty action: done at once, touching nothing, removed by the manager after its first frame;
-- its reverse is nil and so is its clone, except an empty sequence's or spawn's, which is an
-- empty one of its kind. A part that cannot be cloned leaves its composite without a clone.
local t = require("testlib")

local manager = ts.ActionManager:new()

local empty = {}
for name, class in pairs(ts) do
    if type(class) == "table" and name:find("^Ease") and rawget(class, "new") then
        empty[#empty + 1] = {name = name, clone = "nil"}
    end
end
t.ok(#empty >= 34, "every eased action's class has new: " .. #empty)
empty[#empty + 1] = {name = "ActionEase", clone = "nil"}
for _, name in ipairs({"Repeat", "RepeatForever", "ReverseTime", "TargetedAction", "Speed", "Animate",
                       "CardinalSplineTo", "CardinalSplineBy", "CatmullRomTo", "CatmullRomBy", "Follow"}) do
    empty[#empty + 1] = {name = name, clone = "nil"}
end
empty[#empty + 1] = {name = "Sequence", clone = "ts.Sequence"}
empty[#empty + 1] = {name = "Spawn", clone = "ts.Spawn"}

for _, case in ipairs(empty) do
    local what = "ts." .. case.name .. ":new()"
    local action = ts[case.name]:new()
    t.ok(action:isDone(), what .. " is done before it starts")

    local node = ts.Node:create()
    node:setPosition(3, 4)
    manager:addAction(action, node, false)
    t.eq(manager:getNumberOfRunningActionsInTarget(node), 1, what .. " is run")
    manager:update(1 / 60)
    manager:update(1 / 60)
    t.eq(manager:getNumberOfRunningActionsInTarget(node), 0, what .. " is removed as finished")
    t.eq(node:getPositionX(), 3, what .. " leaves the node where it was")

    -- Driven by hand as a composite would.
    action:startWithTarget(node)
    action:update(0.5)
    action:update(1)
    action:stop()
    t.ok(action:isDone(), what .. " is done after a run")

    local clone = action:clone()
    t.eq(clone and tolua.type(clone) or "nil", case.clone, what .. ":clone()")
    t.eq(action:reverse(), nil, what .. ":reverse()")
end
t.ok(testhost.logged("ActionEase: no inner action to ease"), "an empty eased action's clone is logged")

-- A part without a clone: a bare rate action (its class has no curve, so no clone).
local function bare() return ts.EaseRateAction:create(ts.DelayTime:create(1), 2) end
t.eq(bare():clone(), nil, "a bare rate action has no clone")
t.eq(ts.Sequence:createWithTwoActions(bare(), ts.DelayTime:create(1)):clone(), nil, "a sequence of it")
t.eq(ts.Sequence:createWithTwoActions(ts.DelayTime:create(1), bare()):clone(), nil, "a sequence ending in it")
t.eq(ts.Spawn:createWithTwoActions(ts.DelayTime:create(1), bare()):clone(), nil, "a spawn of it")
t.eq(ts.Repeat:create(bare(), 3):clone(), nil, "a repeat of it")
t.eq(ts.RepeatForever:create(bare()):clone(), nil, "a repeat for ever of it")
t.eq(ts.TargetedAction:create(ts.Node:create(), bare()):clone(), nil, "a targeted action of it")
t.eq(ts.EaseIn:create(bare(), 2):clone(), nil, "an eased action around it")

-- Played backwards it is a clone that cannot be made: an empty action, done at once.
local backwards = ts.ReverseTime:create(bare())
t.ok(backwards ~= nil, "ReverseTime of a part without a clone is made")
t.ok(backwards:isDone(), "and is empty")
t.ok(testhost.logged("ReverseTime: no action to play backwards"), "and says so")

-- A follower stepped before it has a node to move moves nothing; once started it follows.
local followed = ts.Node:create()
followed:setPosition(10, 20)
local follow = ts.Follow:create(followed)
follow:step(1 / 60)
local mover = ts.Node:create()
follow:startWithTarget(mover)
follow:step(1 / 60)
local half = ts.Director:getInstance():getWinSize()
t.eq(mover:getPositionX(), half.width / 2 - 10, "a started follower moves its node")
-- Nil for the followed node: a Lua error, or an empty follower that says why.
local made, nothing = pcall(ts.Follow.create, ts.Follow, nil)
if made then
    t.ok(nothing:isDone(), "a follower of nothing is done at once")
    t.ok(testhost.logged("Follow: no node to follow"), "and says so")
end

-- Clones of whole composites are as before.
local whole = ts.Sequence:createWithTwoActions(ts.MoveBy:create(1, {x = 1, y = 0}), ts.DelayTime:create(1))
t.eq(tolua.type(whole:clone()), "ts.Sequence", "a sequence of clonable parts clones")
t.eq(tolua.type(ts.Repeat:create(ts.DelayTime:create(1), 2):clone()), "ts.Repeat", "a repeat clones")
t.done()
