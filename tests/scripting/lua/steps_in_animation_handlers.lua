-- An animation's own step asked for by a handler that step runs: an armature's frame and
-- movement handlers asking for the armature's, its animation's or a bone's update, a
-- display's exit handler asking for its tween's, a timeline's frame event handler asking for
-- the timeline's step. Each asked step is ignored with a log line: the handlers hear what
-- they hear without asking, once each, never inside one another, and the animation ends
-- where it would have.
local t = require("testlib")

local STEP = 1 / 60
local scene = ts.Scene:create()
testhost.runFrame(scene)

local logCount = t.logCount

local function refused(what)
    return logCount(what .. " asked for inside a step of the same object is ignored")
end

-- A looping ten-frame walk: "arm" (under "body") swings at its first frame.
local manager = tss.ArmatureDataManager:getInstance()
do
    local data = tss.ArmatureData:create()
    data.name = "stepping_hero"
    data.dataVersion = 0.3
    local body = tss.BoneData:create()
    body.name = "body"
    body.x = 10
    local arm = tss.BoneData:create()
    arm.name = "arm"
    arm.parentName = "body"
    arm.x = 5
    data:addBoneData(arm)
    data:addBoneData(body)
    local animation = tss.AnimationData:create()
    animation.name = "stepping_hero"
    local walk = tss.MovementData:create()
    walk.name = "walk"
    walk.duration = 10
    walk.loop = true
    local armFrames = tss.MovementBoneData:create()
    armFrames.name = "arm"
    local first = tss.FrameData:create()
    first.strEvent = "swing"
    local last = tss.FrameData:create()
    last.frameID = 9
    last.x = 18
    armFrames:addFrameData(first)
    armFrames:addFrameData(last)
    walk:addMovementBoneData(armFrames)
    animation:addMovement(walk)
    manager:addArmatureData("stepping_hero", data, "stepping_hero.json")
    manager:addAnimationData("stepping_hero", animation, "stepping_hero.json")
end

-- The frame and movement handlers ask for an update of the armature, of its animation, or of
-- the animation through the process's own update.
do
    local function walk(ask)
        local hero = tss.Armature:create("stepping_hero")
        hero:retain()
        local animator = hero:getAnimation()
        animator:play("walk")
        local heard, depth, deepest, asks = {}, 0, 0, 0
        local function hear(what)
            heard[#heard + 1] = what
            depth = depth + 1
            deepest = math.max(deepest, depth)
            if ask and asks < 40 then
                asks = asks + 1
                ask(hero, animator)
            end
            depth = depth - 1
        end
        animator:setMovementEventCallFunc(function(_, kind) hear("movement " .. kind) end)
        animator:setFrameEventCallFunc(function(_, name) hear("frame " .. name) end)
        for _ = 1, 30 do hero:update(STEP) end
        local frame = animator:getCurrentFrameIndex()
        local x = hero:getBone("arm"):getWorldInfo().x
        hero:release()
        return table.concat(heard, ","), frame, x, deepest, asks
    end
    local heard, frame, x = walk(nil)
    t.ok(select(2, heard:gsub("movement 2", "")) >= 2, "the walk loops: " .. heard)
    local cases = {
        {"Armature: update", function(hero) hero:update(STEP) end},
        {"ArmatureAnimation: update", function(_, animator) animator:update(STEP) end},
        {"ArmatureAnimation: update", function(_, animator) tss.ProcessBase.update(animator, STEP) end},
    }
    for _, case in ipairs(cases) do
        local what, ask = case[1], case[2]
        local before = refused(what)
        local askedHeard, askedFrame, askedX, deepest, asks = walk(ask)
        t.eq(askedHeard, heard, what .. ": the handlers hear what they hear without asking")
        t.eq(askedFrame, frame, what .. ": the walk ends on the same frame")
        t.eq(askedX, x, what .. ": in the same pose")
        t.eq(deepest, 1, what .. ": no handler runs inside another")
        t.eq(refused(what) - before, asks, what .. ": each asked update is refused with a log line")
    end
end

-- Two child armatures shown on the parent's bones: "arm"'s child asks, from its frame
-- handler, for an update of "body", the bone above it, which would step "body"'s child
-- (and its own bones) a second time in the frame.
do
    local function walk(asking)
        local parent = tss.Armature:create("stepping_hero")
        parent:retain()
        local below = tss.Armature:create("stepping_hero")
        local above = tss.Armature:create("stepping_hero")
        parent:getBone("arm"):addDisplay(below, 0)
        parent:getBone("arm"):changeDisplayWithIndex(0, true)
        parent:getBone("body"):addDisplay(above, 0)
        parent:getBone("body"):changeDisplayWithIndex(0, true)
        below:getAnimation():play("walk")
        above:getAnimation():play("walk")
        local swings, depth, deepest, asks = 0, 0, 0, 0
        below:getAnimation():setFrameEventCallFunc(function()
            swings = swings + 1
            depth = depth + 1
            deepest = math.max(deepest, depth)
            if asking and asks < 40 then
                asks = asks + 1
                parent:getBone("body"):update(STEP)
            end
            depth = depth - 1
        end)
        local aboveSwings = 0
        above:getAnimation():setFrameEventCallFunc(function() aboveSwings = aboveSwings + 1 end)
        for _ = 1, 25 do parent:update(STEP) end
        local frames = below:getAnimation():getCurrentFrameIndex() .. "/" .. above:getAnimation():getCurrentFrameIndex()
        parent:release()
        return swings, aboveSwings, frames, deepest, asks
    end
    local swings, aboveSwings, frames = walk(false)
    t.ok(swings >= 2, "the child below swings (" .. swings .. ")")
    local before = refused("Bone: update")
    local askedSwings, askedAboveSwings, askedFrames, deepest, asks = walk(true)
    t.eq(askedSwings, swings, "the child below swings as often")
    t.eq(askedAboveSwings, aboveSwings, "so does the child above")
    t.eq(askedFrames, frames, "both end on the frames they would have")
    t.eq(deepest, 1, "no handler runs inside another")
    t.eq(refused("Bone: update") - before, asks, "each asked update is refused with a log line")
end

-- A bone that changes its display at frames 3, 6 and 9: the display it hides leaves the
-- running scene and asks, from its exit handler, for the bone's tween's update, which would
-- pass the next change inside this one.
do
    local data = tss.ArmatureData:create()
    data.name = "stepping_flag"
    data.dataVersion = 0.3
    local arm = tss.BoneData:create()
    arm.name = "arm"
    data:addBoneData(arm)
    local animation = tss.AnimationData:create()
    animation.name = "stepping_flag"
    local wave = tss.MovementData:create()
    wave.name = "wave"
    wave.duration = 10
    wave.loop = true
    local armFrames = tss.MovementBoneData:create()
    armFrames.name = "arm"
    for _, key in ipairs({{0, 0}, {3, 1}, {6, 0}, {9, 1}}) do
        local frame = tss.FrameData:create()
        frame.frameID = key[1]
        frame.displayIndex = key[2]
        frame.x = key[1]
        armFrames:addFrameData(frame)
    end
    wave:addMovementBoneData(armFrames)
    animation:addMovement(wave)
    manager:addArmatureData("stepping_flag", data, "stepping_flag.json")
    manager:addAnimationData("stepping_flag", animation, "stepping_flag.json")

    local function wave(asking)
        local flag = tss.Armature:create("stepping_flag")
        flag:retain()
        local bone = flag:getBone("arm")
        local shown = {ts.Node:create(), ts.Node:create()}
        local tween = bone:getTween()
        local events, depth, deepest, asks = {}, 0, 0, 0
        for i, display in ipairs(shown) do
            bone:addDisplay(display, i - 1)
            display:registerScriptHandler(function(event)
                if event ~= "enter" and event ~= "exit" then return end
                events[#events + 1] = event .. i
                if event ~= "exit" then return end
                depth = depth + 1
                deepest = math.max(deepest, depth)
                if asking and asks < 40 then
                    asks = asks + 1
                    tween:update(3 * STEP)
                end
                depth = depth - 1
            end)
        end
        flag:getAnimation():play("wave")
        for _ = 1, 30 do
            -- The display shown is kept in the running scene: it exits when the bone hides it.
            local display = bone:getDisplayRenderNode()
            if display ~= nil and display:getParent() == nil then scene:addChild(display) end
            flag:update(STEP)
        end
        local frame = tween:getCurrentFrameIndex()
        for _, display in ipairs(shown) do display:removeFromParent() end
        flag:release()
        return table.concat(events, ","), frame, deepest, asks
    end
    local events, frame = wave(false)
    t.ok(select(2, events:gsub("exit", "")) >= 4, "the displays take turns: " .. events)
    local before = refused("ProcessBase: update")
    local askedEvents, askedFrame, deepest, asks = wave(true)
    t.eq(askedEvents, events, "each display enters and exits as without asking, in turn")
    t.eq(askedFrame, frame, "the tween ends on the same frame")
    t.eq(deepest, 1, "no exit handler runs inside another")
    t.eq(refused("ProcessBase: update") - before, asks, "each asked update is refused with a log line")
end

-- A timeline run by its node: the frame event handler asks for the action's step, or for the
-- step of the event frames' own timeline.
do
    local function play(ask)
        local node = ts.Node:create()
        local extension = tss.ComExtensionData:create()
        extension:setActionTag(3)
        node:addComponent(extension)
        local track = tss.Timeline:create()
        track:setActionTag(3)
        local from = tss.PositionFrame:create()
        local to = tss.PositionFrame:create()
        to:setFrameIndex(10)
        to:setX(100)
        track:addFrame(from)
        track:addFrame(to)
        local marks = tss.Timeline:create()
        marks:setActionTag(3)
        for _, index in ipairs({0, 4, 8}) do
            local hit = tss.EventFrame:create()
            hit:setFrameIndex(index)
            hit:setEvent("hit" .. index)
            marks:addFrame(hit)
        end
        local action = tss.ActionTimeline:create()
        action:setDuration(12)
        action:addTimeline(track)
        action:addTimeline(marks)
        scene:addChild(node)
        node:runAction(action)
        action:gotoFrameAndPlay(0, 12, true)
        local fired, depth, deepest, asks = {}, 0, 0, 0
        action:setFrameEventCallFunc(function(frame)
            fired[#fired + 1] = frame:getEvent() .. "@" .. action:getCurrentFrame()
            depth = depth + 1
            deepest = math.max(deepest, depth)
            if ask and asks < 40 and ask(action, marks, frame) then asks = asks + 1 end
            depth = depth - 1
        end)
        for _ = 1, 40 do testhost.runFrame(scene) end
        local x = node:getPositionX()
        node:removeFromParent()
        return table.concat(fired, ","), x, deepest, asks
    end
    local fired, x = play(nil)
    t.ok(select(2, fired:gsub("hit8", "")) >= 2, "the timeline loops: " .. fired)
    local cases = {
        {"ActionTimeline: step", function(action)
            action:step(STEP)
            return true
        end},
        -- Back to frame 1: the walk inside would enter the frames after 4 on its way round.
        {"Timeline: stepToFrame", function(_, marks, frame)
            if frame:getEvent() ~= "hit4" then return false end
            marks:stepToFrame(1)
            return true
        end},
    }
    for _, case in ipairs(cases) do
        local what, ask = case[1], case[2]
        local before = refused(what)
        local askedFired, askedX, deepest, asks = play(ask)
        t.eq(askedFired, fired, what .. ": each event fires once, on its frame")
        t.eq(askedX, x, what .. ": the node ends where it would have")
        t.eq(deepest, 1, what .. ": no handler runs inside another")
        t.eq(refused(what) - before, asks, what .. ": each asked step is refused with a log line")
    end
end

t.done()
