-- Handlers of skeletons, timelines and armatures that take away what called them, as games
-- write them: an effect that removes itself when done, a frame event that removes its timeline
-- or its node, a movement event that removes a bone, a load callback that starts over. Each runs
-- across frames of a running scene; what every handler heard is checked.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local fixtures = here .. "../../editor-support/fixtures/"
local scene = ts.Scene:create()
testhost.runFrame(scene)

local function frames(n)
    for _ = 1, n do testhost.runFrame(scene) end
end

local function gone(object)
    return not pcall(function() return object:getParent() end)
end

-- Skeletons ---------------------------------------------------------------------------------

local skeletons = fixtures .. "skeleton/"
local function skeleton()
    local node = sp.SkeletonAnimation:create(skeletons .. "twopages.json", skeletons .. "skeleton.atlas", 1)
    scene:addChild(node)
    return node
end

-- An effect removes itself when its animation completes; the frame's pool has let go of it, so
-- the scene was its only holder.
local effect = skeleton()
frames(1)
local heard = {}
local function note(e) heard[#heard + 1] = e.type .. " " .. e.animation end
effect:registerSpineEventHandler(note, 0)
effect:registerSpineEventHandler(note, 3)
effect:registerSpineEventHandler(function(e)
    note(e)
    effect:removeFromParent()
end, 2)
effect:setAnimation(0, "wave", false)
frames(70)
t.eq(table.concat(heard, ","), "start wave,event wave,complete wave", "what the effect heard")
t.ok(gone(effect), "the effect is freed")

-- Removed by the start of its own setAnimation: the call still returns the node, which goes at
-- the frame's end.
local early = skeleton()
frames(1)
early:registerSpineEventHandler(function() early:removeFromParent() end, 0)
t.eq(early:setAnimation(0, "wave", false), early, "the call returns the node")
t.eq(early:getParent(), nil, "removed")
frames(1)
t.ok(gone(early), "freed at the frame's end")

-- A complete handler that sets the next animation, and an end handler that clears the tracks.
local chained = skeleton()
frames(1)
local chain = {}
chained:registerSpineEventHandler(function(e)
    chain[#chain + 1] = "complete " .. e.animation
    if e.animation == "wave" then chained:setAnimation(0, "back", false) end
end, 2)
chained:registerSpineEventHandler(function(e)
    chain[#chain + 1] = "end " .. e.animation
    chained:clearTracks()
end, 1)
chained:setAnimation(0, "wave", false)
frames(100)
-- An end reports the animation then current: back for wave's end, none for back's own.
t.eq(table.concat(chain, ","), "complete wave,end back,end ", "the chain")
t.eq(chained:getParent(), scene, "still in the scene")
scene:removeChild(chained)

-- Timelines ---------------------------------------------------------------------------------

local function taggedNode(tag)
    local node = ts.Node:create()
    local extension = tss.ComExtensionData:create()
    extension:setActionTag(tag)
    node:addComponent(extension)
    return node
end

local function events(tag)
    local track = tss.Timeline:create()
    track:setActionTag(tag)
    for _, entry in ipairs({ { 3, "hit" }, { 6, "late" } }) do
        local frame = tss.EventFrame:create()
        frame:setFrameIndex(entry[1])
        frame:setEvent(entry[2])
        track:addFrame(frame)
    end
    return track
end

local function moves(tag)
    local track = tss.Timeline:create()
    track:setActionTag(tag)
    local from = tss.PositionFrame:create()
    local to = tss.PositionFrame:create()
    to:setFrameIndex(10)
    to:setX(100)
    track:addFrame(from)
    track:addFrame(to)
    return track
end

-- react(action, node) runs at "hit".
local function playTimeline(react)
    local node = taggedNode(1)
    scene:addChild(node)
    local action = tss.ActionTimeline:create()
    action:setDuration(20)
    action:addTimeline(events(1))
    action:addTimeline(moves(1))
    local fired = {}
    action:setFrameEventCallFunc(function(frame)
        fired[#fired + 1] = frame:getEvent()
        if frame:getEvent() == "hit" then react(action, node) end
    end)
    node:runAction(action)
    action:gotoFrameAndPlay(0, 20, false)
    frames(15)
    return node, table.concat(fired, ",")
end

local node, fired = playTimeline(function(action) action:removeTimeline(action:getTimelines()[1]) end)
t.eq(fired, "hit", "the removed timeline raises nothing more")
t.eq(node:getPositionX(), 100, "the other timeline plays on")
scene:removeChild(node)

node, fired = playTimeline(function(_, target) target:removeFromParent() end)
t.eq(fired, "hit", "the node removed in the callback")
t.ok(gone(node), "the node is freed")

node, fired = playTimeline(function(_, target) target:stopAllActions() end)
t.eq(fired, "hit", "the action stopped in the callback")
t.ok(math.abs(node:getPositionX() - 30) < 1e-3, "moved up to the frame of the callback")
scene:removeChild(node)

-- Armatures ---------------------------------------------------------------------------------

require("heroes").addWalkingHero("cb_hero")
local manager = tss.ArmatureDataManager:getInstance()

-- react(hero) runs at the first event named `at`.
local function playArmature(at, react)
    local hero = tss.Armature:create("cb_hero")
    scene:addChild(hero)
    local log = {}
    local reacted = false
    local function heardEvent(line)
        log[#log + 1] = line
        if line == at and not reacted then
            reacted = true
            react(hero)
        end
    end
    hero:getAnimation():setMovementEventCallFunc(function(_, kind, id) heardEvent(kind .. " " .. id) end)
    hero:getAnimation():setFrameEventCallFunc(function(bone, name) heardEvent(name .. " " .. bone:getName()) end)
    hero:getAnimation():play("walk")
    frames(25)
    return hero, table.concat(log, ",")
end

-- 0 START, 2 LOOP_COMPLETE.
local hero, log = playArmature("2 walk", function(armature) armature:removeBone(armature:getBone("arm"), true) end)
t.eq(log, "swing arm,0 walk,mid arm,2 walk,2 walk", "the arm removed at the first loop")
t.eq(hero:getBone("arm"), nil, "the arm is gone")
scene:removeChild(hero)

hero, log = playArmature("mid arm", function(armature) armature:removeFromParent() end)
t.eq(log, "swing arm,0 walk,mid arm", "the armature removed at a frame event")
t.ok(gone(hero), "the armature is freed")

-- A load callback that lets go of the loader and loads again: the first load's other file is
-- dropped with the loader, the new one completes.
local armatures = fixtures .. "armature/"
local progress = {}
manager:addArmatureFileInfoAsync(armatures .. "hero.csb", function(percent)
    progress[#progress + 1] = "first " .. percent
    tss.ArmatureDataManager:destroyInstance()
    tss.ArmatureDataManager:getInstance():addArmatureFileInfoAsync(armatures .. "binary-rules.csb", function(again)
        progress[#progress + 1] = "again " .. again
    end)
end)
manager:addArmatureFileInfoAsync("", "", armatures .. "binary-rules.csb", function(percent)
    progress[#progress + 1] = "second " .. percent
end)
t.ok(testhost.pumpUntil(function() return #progress == 2 end), "both callbacks ran")
t.eq(table.concat(progress, ","), "first 0.5,again 1", "what the callbacks heard")
t.ok(tss.ArmatureDataManager:getInstance():getArmatureData("rules") ~= nil, "loaded by the new loader")
tss.ArmatureDataManager:destroyInstance()

-- Layouts --------------------------------------------------------------------------------

-- A node callback that lets go of the loader: the layout is still read whole.
local reported = {}
local layout = ts.CsbLoader:createNode(here .. "../fixtures/layouts/widgets.csb", function(child)
    reported[#reported + 1] = tolua.cast(child, "ts.Node"):getName()
    if #reported == 1 then ts.CsbLoader:destroyInstance() end
end)
t.ok(layout ~= nil, "the layout is read")
t.eq(table.concat(reported, " "), "label go first second list", "every node reported")
t.eq(#layout:getChildByName("list"):getItems(), 2, "the list holds its items")

t.done()
