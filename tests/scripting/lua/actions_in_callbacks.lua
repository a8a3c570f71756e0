-- An action stepped or updated by a script its own step calls: a call function, or a frame
-- handler of an animation, asks the sequence, spawn, repeat, ease, reversal or targeted action
-- it is part of (or itself) for a step or an update. Each is ignored with a log line, and the
-- director's step goes on as if it had not been asked: the call function is called once per
-- run, never from inside itself, the action finishes once, its move is whole.
local t = require("testlib")

local director = ts.Director:getInstance()
local S = 1 / 60

local logCount = t.logCount

local scene = ts.Scene:create()
testhost.runFrame(scene)
t.eq(director:getRunningScene(), scene, "the scene runs")

local refusals = {step = "Action: step asked for inside a step of the same object is ignored",
                  update = "Action: update asked for inside a step of the same object is ignored"}

-- Each case builds its action around `f`, the call function that asks, and `last`, a call
-- function that ends it; `ask` is what f asks, `calls` how often f runs in a whole run.
local cases = {
    {"a sequence stepped from its call function", "step", 1, function(f, last, node)
        local seq = ts.Sequence:create(ts.DelayTime:create(2 * S), f, ts.MoveBy:create(2 * S, {x = 10, y = 0}), last)
        return seq, function() seq:step(S) end
    end},
    {"a sequence updated from its call function", "update", 1, function(f, last)
        local seq = ts.Sequence:create(ts.DelayTime:create(2 * S), f, ts.MoveBy:create(2 * S, {x = 10, y = 0}), last)
        return seq, function() seq:update(0.75) end
    end},
    -- Updated by its sequence, not stepped: its step reaches the update it is inside.
    {"a call function stepped from itself", "update", 1, function(f, last)
        return ts.Sequence:create(f, ts.MoveBy:create(2 * S, {x = 10, y = 0}), last), function() f:step(S) end
    end},
    {"a call function updated from itself", "update", 1, function(f, last)
        return ts.Sequence:create(f, ts.MoveBy:create(2 * S, {x = 10, y = 0}), last), function() f:update(1) end
    end},
    {"a spawn updated from a part", "update", 1, function(f, last)
        local spawn
        spawn = ts.Spawn:create(ts.Sequence:create(ts.DelayTime:create(S), f),
                                ts.MoveBy:create(4 * S, {x = 10, y = 0}))
        return ts.Sequence:create(spawn, last), function() spawn:update(1) end
    end},
    {"a repeat updated from its part", "update", 3, function(f, last)
        local rep = ts.Repeat:create(ts.Sequence:create(ts.DelayTime:create(S), f, ts.MoveBy:create(2 * S, {x = 10 / 3, y = 0})), 3)
        return ts.Sequence:create(rep, last), function() rep:update(0.9) end
    end},
    {"a repeat forever stepped from its part", "step", 3, function(f, last, node, finish)
        local forever
        local runs = 0
        -- f ends each run: the inner sequence is done while it asks.
        forever = ts.RepeatForever:create(ts.Sequence:create(ts.DelayTime:create(S),
            ts.MoveBy:create(2 * S, {x = 10 / 3, y = 0}),
            ts.CallFunc:create(function()
                runs = runs + 1
                if runs == 3 then
                    node:stopAction(forever)
                    finish()
                end
            end), f))
        return forever, function() forever:step(S) end
    end},
    {"a sped-up sequence stepped from its part", "step", 1, function(f, last)
        local speed
        speed = ts.Speed:create(ts.Sequence:create(ts.DelayTime:create(2 * S), f,
            ts.MoveBy:create(4 * S, {x = 10, y = 0}), last), 2)
        return speed, function() speed:step(S) end
    end},
    {"an eased sequence updated from its part", "update", 1, function(f, last)
        local eased = ts.EaseIn:create(ts.Sequence:create(ts.DelayTime:create(2 * S), f,
            ts.MoveBy:create(2 * S, {x = 10, y = 0})), 1)
        return ts.Sequence:create(eased, last), function() eased:update(0.9) end
    end},
    {"a reversed sequence updated from its part", "update", 1, function(f, last)
        local reversed = ts.ReverseTime:create(ts.Sequence:create(ts.DelayTime:create(2 * S), f,
            ts.DelayTime:create(2 * S)))
        return ts.Sequence:create(reversed, ts.MoveBy:create(2 * S, {x = 10, y = 0}), last),
            function() reversed:update(0.9) end
    end},
    {"a targeted sequence updated from its part", "update", 1, function(f, last, node)
        local targeted = ts.TargetedAction:create(node, ts.Sequence:create(ts.DelayTime:create(2 * S), f,
            ts.MoveBy:create(2 * S, {x = 10, y = 0})))
        return ts.Sequence:create(targeted, last), function() targeted:update(0.9) end
    end},
}

-- Runs a case's action on a node of the scene for 20 frames; f asks only when `asking`.
local function run(build, kind, asking)
    local node = ts.Node:create()
    scene:addChild(node)
    local state = {calls = 0, depth = 0, deepest = 0, last = 0, x = nil, frame = 0, lastFrame = nil}
    local ask
    local f = ts.CallFunc:create(function()
        state.calls = state.calls + 1
        state.depth = state.depth + 1
        state.deepest = math.max(state.deepest, state.depth)
        if asking and state.depth == 1 then
            local x = node:getPositionX()
            ask()
            if node:getPositionX() ~= x then state.moved = true end
        end
        state.depth = state.depth - 1
    end)
    local function finish()
        state.last = state.last + 1
        state.x = node:getPositionX()
        state.lastFrame = state.frame
    end
    local last = ts.CallFunc:create(finish)
    local before = logCount(refusals[kind])
    local action
    action, ask = build(f, last, node, finish)
    node:runAction(action)
    for i = 1, 20 do
        state.frame = i
        testhost.runFrame(scene)
    end
    state.refused = logCount(refusals[kind]) - before
    state.running = node:getNumberOfRunningActions()
    node:removeFromParent()
    return state
end

for _, case in ipairs(cases) do
    local what, kind, runs, build = case[1], case[2], case[3], case[4]
    local quiet = run(build, kind, false)
    local state = run(build, kind, true)
    t.eq(state.calls, runs, what .. ": the call function runs once a run")
    t.eq(state.deepest, 1, what .. ": never from inside itself")
    t.ok(not state.moved, what .. ": what it asks moves nothing")
    t.eq(state.last, 1, what .. ": the action finishes once")
    t.ok(state.x and math.abs(state.x - 10) < 1e-3, what .. ": with its move whole (x = " .. tostring(state.x) .. ")")
    t.ok(quiet.lastFrame ~= nil and state.lastFrame == quiet.lastFrame,
        what .. ": in the frame it ends in when nothing is asked (" .. tostring(state.lastFrame) .. ")")
    t.eq(state.running, 0, what .. ": and leaves the manager")
    t.eq(state.refused, runs, what .. ": each ask is refused with a log line")
end

-- An animation updated from the handler of a frame it shows.
do
    local image = TEST_FIXTURES .. "/images/halves.png"
    local frames = {}
    for i = 1, 3 do
        local frame = ts.SpriteFrame:create(image, {x = 0, y = 0, width = 2, height = 2})
        frames[i] = ts.AnimationFrame:create(frame, 1, i == 2 and {mark = "two"} or {})
    end
    local animate = ts.Animate:create(ts.Animation:create(frames, 2 * S, 1))
    local sprite = ts.Sprite:create(image)
    scene:addChild(sprite)
    local heard, depth, deepest = 0, 0, 0
    local listener = ts.EventListenerCustom:create("TSAnimationFrameDisplayedNotification", function()
        heard = heard + 1
        depth = depth + 1
        deepest = math.max(deepest, depth)
        if depth == 1 then animate:update(0.5) end
        depth = depth - 1
    end)
    director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
    local before = logCount(refusals.update)
    sprite:runAction(animate)
    for _ = 1, 12 do testhost.runFrame(scene) end
    director:getEventDispatcher():removeEventListener(listener)
    t.eq(heard, 1, "the marked frame is shown once")
    t.eq(deepest, 1, "its handler never runs inside itself")
    t.eq(logCount(refusals.update) - before, 1, "the update it asks is refused with a log line")
    t.eq(sprite:getNumberOfRunningActions(), 0, "the animation finishes")
end

t.done()
