-- Armature objects a script makes with new() (init never ran), records handed no record, a
-- tween with no frames to play, and an armature given an animation of the script's own.
local t = require("testlib")

-- Records: a missing record is refused (an error, or ignored) and the record keeps what it had.
local base = tss.BaseData:create()
base.x = 3
pcall(base.copy, base, nil)
pcall(base.subtract, base, nil, tss.BaseData:create(), true)
pcall(base.subtract, base, tss.BaseData:create(), nil, true)
t.eq(base.x, 3, "copy and subtract without a record change nothing")
local frame = tss.FrameData:create()
frame.x = 4
pcall(frame.copy, frame, nil)
t.eq(frame.x, 4)
local display = tss.SpriteDisplayData:create()
display.displayName = "kept"
pcall(display.copy, display, nil)
t.eq(display.displayName, "kept")
local animationData = tss.AnimationData:new()
pcall(animationData.addMovement, animationData, nil)
t.eq(animationData:getMovementCount(), 0, "no movement added")

-- A bone made by new(): no displays, no tween, no pose; nothing it is asked does anything.
local bone = tss.Bone:new()
t.eq(bone:getDisplayRenderNode(), nil)
t.eq(bone:getDisplayRenderNodeType(), 3, "DISPLAY_NONE")
bone:addDisplay(tss.SpriteDisplayData:create(), 0)
t.ok(testhost.logged("was not initialised"), "the ignored display is logged")
bone:changeDisplayWithIndex(0, true)
bone:changeDisplayWithName("x", true)
bone:removeDisplay(0)
bone:setBoneData(tss.BoneData:create())
bone:update(1 / 60)
bone:updateColor()
bone:updateZOrder()
bone:updateDisplayedOpacity(128)
t.eq(bone:getDisplayRenderNode(), nil, "still no display")
-- Its armature space is the world while it has no armature.
local m = tss.Bone:create("lone"):getNodeToWorldTransform()
t.eq(m[1], 1)
t.eq(m[16], 1)

-- An armature and an animation made by new().
local armature = tss.Armature:new()
t.eq(armature:getAnimation(), nil)
armature:update(1 / 60)
armature:onEnter()
testhost.runFrame(ts.Scene:create())
local animation = tss.ArmatureAnimation:new()
animation:setSpeedScale(2)
t.eq(animation:getSpeedScale(), 2, "the scale is kept without an armature")
animation:setAnimationScale(0 / 0)

-- A tween asked to play movement data with no frames plays nothing.
local tween = tss.Tween:create(tss.Bone:create("t"))
tween:play(tss.MovementBoneData:create(), 0, 1, 1, 0)
t.ok(testhost.logged("has no frames to play"))
t.eq(tween:isPlaying(), false)
tss.Tween:new():play(tss.MovementBoneData:create(), 0, 1, 1, 0)

-- An armature whose animation the script set: the armature keeps it, and its bones' frame
-- events reach it.
local data = tss.ArmatureData:create()
data.name = "unready_hero"
local armBone = tss.BoneData:create()
armBone.name = "arm"
data:addBoneData(armBone)
local walkData = tss.AnimationData:create()
walkData.name = "unready_hero"
local walk = tss.MovementData:create()
walk.name = "walk"
walk.duration = 10
walk.loop = false
local frames = tss.MovementBoneData:create()
frames.name = "arm"
local first = tss.FrameData:create()
first.strEvent = "swing"
local last = tss.FrameData:create()
last.frameID = 9
frames:addFrameData(first)
frames:addFrameData(last)
walk:addMovementBoneData(frames)
walkData:addMovement(walk)
local manager = tss.ArmatureDataManager:getInstance()
manager:addArmatureData("unready_hero", data, "unready_hero.json")
manager:addAnimationData("unready_hero", walkData, "unready_hero.json")

local hero = tss.Armature:create("unready_hero")
hero:retain() -- lives past the frame; its new animation lives as long as it does
local own = tss.ArmatureAnimation:create(hero)
own:setAnimationData(walkData)
hero:setAnimation(own)
own = nil
collectgarbage()
collectgarbage()
testhost.runFrame(ts.Scene:create())
local events = {}
local mine = hero:getAnimation()
mine:setFrameEventCallFunc(function(_, name) events[#events + 1] = name end)
mine:play("walk")
for _ = 1, 12 do hero:update(1 / 60) end
t.eq(table.concat(events, ","), "swing", "the bone's frame event reaches the armature's new animation")
hero:setAnimation(nil)
hero:update(1 / 60)
hero:release()

t.done()
