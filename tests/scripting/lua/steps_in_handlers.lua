-- A step asked for by a handler inside a step of the same object: the scheduler's from a
-- scheduled function, the action manager's from an action's callback, a 3D world's and a
-- scene's from a collision handler. Each is ignored with a log line, and the step under way
-- goes on as if it had not been asked: every function ticks once a frame, every action
-- finishes once, every pair is reported once a step. A step of another object of the same
-- kind is not refused.
local t = require("testlib")

local director = ts.Director:getInstance()
local scheduler = director:getScheduler()
local manager = director:getActionManager()
local STEP = 1 / 60

local logCount = t.logCount

local function runningScene(scene)
    scene = scene or ts.Scene:create()
    testhost.runFrame(scene)
    t.eq(director:getRunningScene(), scene, "the scene runs")
    return scene
end

-- The scheduler: the first node's update takes the second's out, then steps the scheduler
-- (the step would free the second's entry, which the walk reads next, and tick the script
-- entry a second time).
do
    local refusal = "Scheduler: update asked for inside a step of the same object is ignored"
    local refusedBefore = logCount(refusal)
    local scene = runningScene()
    local first, second = ts.Node:create(), ts.Node:create()
    scene:addChild(first)
    scene:addChild(second)
    local ticks = {first = 0, second = 0}
    local entryTicks = {}
    local frame = 0
    local depth = 0
    first:scheduleUpdateWithPriorityLua(function()
        ticks.first = ticks.first + 1
        second:unscheduleUpdate()
        depth = depth + 1
        if depth == 1 then scheduler:update(STEP) end
        depth = depth - 1
    end, 0)
    second:scheduleUpdateWithPriorityLua(function() ticks.second = ticks.second + 1 end, 0)
    local entry = scheduler:scheduleScriptFunc(function()
        entryTicks[frame] = (entryTicks[frame] or 0) + 1
    end, 0, false)
    for i = 1, 5 do
        frame = i
        testhost.runFrame(scene)
    end
    scheduler:unscheduleScriptEntry(entry)
    first:unscheduleUpdate()
    t.eq(ticks.first, 5, "the first node ticks once a frame")
    t.eq(ticks.second, 0, "the second node, taken out before its turn, never ticks")
    for i = 2, 5 do t.eq(entryTicks[i], 1, "the script entry ticks once in frame " .. i) end
    t.eq(logCount(refusal) - refusedBefore, 5, "each nested step is refused with a log line")

    -- Another scheduler stepped from a function of the director's runs its own functions.
    local other = ts.Scheduler:new()
    other:retain()
    local otherTicks, otherSteps = 0, 0
    other:scheduleScriptFunc(function() otherTicks = otherTicks + 1 end, 0, false)
    local outer = scheduler:scheduleScriptFunc(function()
        otherSteps = otherSteps + 1
        other:update(STEP)
    end, 0, false)
    for _ = 1, 4 do testhost.runFrame(scene) end
    scheduler:unscheduleScriptEntry(outer)
    t.ok(otherSteps >= 2, "the director's scheduler stepped the other one")
    -- A script function's first step starts its clock; it ticks at every step after it.
    t.eq(otherTicks, otherSteps - 1, "another scheduler steps inside a step of this one")
    t.eq(logCount(refusal) - refusedBefore, 5, "and is not refused")
    other:release()
end

-- The action manager: a call function in a sequence steps the manager (the nested step
-- would finish the sequence and free it while its own step is still inside it).
do
    local refusal = "ActionManager: update asked for inside a step of the same object is ignored"
    local refusedBefore = logCount(refusal)
    local scene = runningScene()
    local node = ts.Node:create()
    scene:addChild(node)
    local calls = {stepper = 0, last = 0, moved = nil}
    local depth = 0
    node:runAction(ts.Sequence:create(
        ts.DelayTime:create(2 * STEP),
        ts.CallFunc:create(function()
            calls.stepper = calls.stepper + 1
            depth = depth + 1
            if depth == 1 then manager:update(STEP) end
            depth = depth - 1
        end),
        ts.MoveBy:create(2 * STEP, {x = 10, y = 0}),
        ts.CallFunc:create(function()
            calls.last = calls.last + 1
            calls.moved = node:getPositionX()
        end)))
    for _ = 1, 10 do testhost.runFrame(scene) end
    t.eq(calls.stepper, 1, "the stepping call function is called once")
    t.eq(calls.last, 1, "the sequence finishes once")
    t.eq(calls.moved, 10, "its move is whole when it ends")
    t.eq(node:getNumberOfRunningActions(), 0, "and leaves the manager")
    t.eq(logCount(refusal) - refusedBefore, 1, "the nested step is refused with a log line")

    -- Another manager stepped from an action of the director's steps its own actions.
    local other = ts.ActionManager:new()
    other:retain()
    local elsewhere = ts.Node:create()
    elsewhere:retain()
    other:addAction(ts.MoveBy:create(3 * STEP, {x = 30, y = 0}), elsewhere, false)
    node:runAction(ts.Repeat:create(ts.Sequence:create(
        ts.CallFunc:create(function() other:update(STEP) end), ts.DelayTime:create(STEP)), 6))
    for _ = 1, 12 do testhost.runFrame(scene) end
    t.eq(elsewhere:getPositionX(), 30, "another manager steps inside a step of this one")
    t.eq(other:getNumberOfRunningActionsInTarget(elsewhere), 0, "to its action's end")
    t.eq(logCount(refusal) - refusedBefore, 1, "and is not refused")
    elsewhere:release()
    other:release()
end

-- A 3D world and its scene stepped from a collision handler: each nested step would report
-- the same pair to the same handler again, without bound.
do
    local refusals = {
        "physics3d: Physics3DWorld::stepSimulate asked for inside a step of the same object is ignored",
        "physics3d: Physics3DWorld::collisionChecking asked for inside a step of the same object is ignored",
        "Scene: stepPhysicsAndNavigation asked for inside a step of the same object is ignored",
    }
    local before = {}
    for i, text in ipairs(refusals) do before[i] = logCount(text) end
    local errorsBefore = testhost.scriptErrors()
    local scene = runningScene(ts.Scene:createWithPhysics())
    local world = scene:getPhysics3DWorld()
    local box = ts.Physics3DShape:createBox({x = 1, y = 1, z = 1})
    local slab = ts.Physics3DRigidBody:create({mass = 0, shape = ts.Physics3DShape:createBox({x = 20, y = 1, z = 20}),
        originalTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5, 0, 1}})
    local falling = ts.Physics3DRigidBody:create({mass = 1, shape = box,
        originalTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1}})
    world:addPhysics3DObject(slab)
    world:addPhysics3DObject(falling)
    local reports, depth, deepest = 0, 0, 0
    local reportsInFrame, mostInFrame = 0, 0
    falling:setCollisionCallback(function()
        reports = reports + 1
        reportsInFrame = reportsInFrame + 1
        depth = depth + 1
        deepest = math.max(deepest, depth)
        world:stepSimulate(STEP)
        world:collisionChecking()
        scene:stepPhysicsAndNavigation(STEP)
        depth = depth - 1
    end)
    local frames = 60
    for _ = 1, frames do
        reportsInFrame = 0
        testhost.runFrame(scene)
        mostInFrame = math.max(mostInFrame, reportsInFrame)
    end
    t.ok(reports > 10, "the resting box is reported (" .. reports .. " reports)")
    t.eq(mostInFrame, 1, "once a frame")
    t.eq(deepest, 1, "never from inside its own report")
    for i, text in ipairs(refusals) do
        t.eq(logCount(text) - before[i], reports, "each nested call is refused with a log line: " .. text)
    end
    t.eq(testhost.scriptErrors(), errorsBefore, "and raises no script error")

    -- A world stepped from a handler of another world's report steps.
    local otherScene = ts.Scene:createWithPhysics()
    otherScene:retain()
    local other = otherScene:getPhysics3DWorld()
    local ball = ts.Physics3DRigidBody:create({mass = 1, shape = box})
    other:addPhysics3DObject(ball)
    falling:setCollisionCallback(function() other:stepSimulate(STEP) end)
    for _ = 1, 10 do testhost.runFrame(scene) end
    t.ok(ball:getLinearVelocity().y < -1, "another world falls when stepped from this one's handler")
    falling:setCollisionCallback(function() end)
    otherScene:release()
end

-- A skeleton animation updated from its own complete handler: the update would advance the
-- state inside its notices, whose next loop reports to the same handler, without bound.
do
    local refusal = "Spine: SkeletonAnimation::update asked for inside a step of the same object is ignored"
    local dir = TEST_FIXTURES .. "/../../editor-support/fixtures/skeleton/"
    local function play(asking)
        local node = sp.SkeletonAnimation:create(dir .. "twopages.json", dir .. "skeleton.atlas", 1)
        local completes, depth, deepest, asks = 0, 0, 0, 0
        node:registerSpineEventHandler(function()
            completes = completes + 1
            depth = depth + 1
            deepest = math.max(deepest, depth)
            -- A few asks: unrefused, each one's pass would ask again, for ever.
            if asking and asks < 8 then
                asks = asks + 1
                node:update(2.6)
            end
            depth = depth - 1
        end, 2)  -- complete
        node:setAnimation(0, "wave", true)
        for _ = 1, 4 do node:update(2.6) end
        return completes, deepest, asks
    end
    local quiet = play(false)
    local before = logCount(refusal)
    local completes, deepest, asks = play(true)
    t.ok(quiet > 4, "a looping animation completes its passes (" .. quiet .. ")")
    t.eq(completes, quiet, "an update asked by the complete handler adds no pass")
    t.eq(deepest, 1, "the handler never runs inside itself")
    t.eq(logCount(refusal) - before, asks, "each asked update is refused with a log line")
end

-- An editor animation stepped from its own end callback: every node is still done, so the
-- step would call the callback again, and again.
do
    local refusal = "ActionObject: simulationActionUpdate asked for inside a step of the same object is ignored"
    local before = logCount(refusal)
    local scene = runningScene()
    local animation = tss.ActionObject:new()
    animation:retain()
    local ends, depth, deepest = 0, 0, 0
    animation:play(ts.CallFunc:create(function()
        ends = ends + 1
        depth = depth + 1
        deepest = math.max(deepest, depth)
        if depth < 3 then animation:simulationActionUpdate(STEP) end
        depth = depth - 1
    end))
    for _ = 1, 3 do testhost.runFrame(scene) end
    t.eq(ends, 1, "the end callback of an animation without frames runs once")
    t.eq(deepest, 1, "never from inside itself")
    t.eq(animation:isPlaying(), false, "and the animation has stopped")
    t.eq(logCount(refusal) - before, 1, "the step it asked for is refused with a log line")
    animation:release()
end

-- A scene the script steps itself and gives back from a collision handler: its step runs to
-- its end, and the scene goes after it.
do
    local scene = ts.Scene:createWithPhysics()
    scene:retain()
    testhost.runFrame()  -- the frame's pool gives its reference back: the script holds it alone
    local world = scene:getPhysics3DWorld()
    local box = ts.Physics3DShape:createBox({x = 1, y = 1, z = 1})
    world:addPhysics3DObject(ts.Physics3DRigidBody:create({mass = 0, shape = box}))
    local falling = ts.Physics3DRigidBody:create({mass = 1, shape = box,
        originalTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1.2, 0, 1}})
    world:addPhysics3DObject(falling)
    local givenBack = false
    falling:setCollisionCallback(function()
        if not givenBack then
            givenBack = true
            scene:release()
        end
    end)
    local steps = 0
    while not givenBack and steps < 120 do
        scene:stepPhysicsAndNavigation(STEP)
        steps = steps + 1
    end
    t.ok(givenBack, "the box landed and the handler gave the scene back")
    t.ok(not pcall(function() return scene:getReferenceCount() end), "the scene is freed after its step")
end

t.done()
