-- Armatures and timelines from scripts: records built field by field and registered, an
-- armature played and stepped by hand with its movement and frame events; a timeline bound to
-- its node through the extension component, with its frame events.
local t = require("testlib")

-- The records: a body bone and an arm bone below it; "walk" moves the arm from x 0 to 18.
local data = tss.ArmatureData:create()
data.name = "lua_hero"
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
t.eq(data:getBoneData("arm").parentName, "body")

local animation = tss.AnimationData:create()
animation.name = "lua_hero"
local walk = tss.MovementData:create()
walk.name = "walk"
walk.duration = 10
walk.loop = false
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
t.eq(animation:getMovementCount(), 1)

local manager = tss.ArmatureDataManager:getInstance()
manager:addArmatureData("lua_hero", data, "lua_hero.json")
manager:addAnimationData("lua_hero", animation, "lua_hero.json")

local hero = tss.Armature:create("lua_hero")
t.eq(tolua.type(hero), "tss.Armature")
t.eq(tolua.type(hero:getBone("arm")), "tss.Bone")
t.eq(hero:getBone("arm"):getParentBone():getName(), "body")

local events = {}
local animator = hero:getAnimation()
t.eq(tolua.type(animator), "tss.ArmatureAnimation")
animator:setMovementEventCallFunc(function(armature, kind, id)
    t.eq(armature, hero, "the armature comes back")
    events[#events + 1] = "movement " .. kind .. " " .. id
end)
animator:setFrameEventCallFunc(function(bone, name, origin, current)
    events[#events + 1] = string.format("frame %s %s %d", name, bone:getName(), origin)
end)
animator:play("walk")
for _ = 1, 12 do hero:update(1 / 60) end
t.eq(events[1], "frame swing arm 0")
t.eq(events[2], "movement 0 walk")
t.eq(events[#events], "movement 1 walk")
t.eq(hero:getBone("arm"):getTweenData().x, 18)
t.eq(animator:getCurrentMovementID(), "")

-- A second listener replaces the first.
local replaced = 0
animator:setMovementEventCallFunc(function() replaced = replaced + 1 end)
animator:play("walk")
for _ = 1, 12 do hero:update(1 / 60) end
t.eq(replaced, 2, "START and COMPLETE reach the new listener")
t.raises(function() animator:setMovementEventCallFunc() end,
    "'setMovementEventCallFunc' function of ArmatureAnimation has wrong number of arguments: 0, was expecting 1")

local bone = hero:getBone("arm")
bone:setIgnoreMovementBoneData(true)
t.eq(bone:getIgnoreMovementBoneData(), true)
t.raises(function() bone:getIgnoreMovementBoneData(1) end, "function of Bone  has wrong number of arguments: 1")

-- A timeline on a node tagged 3: position 0 -> 100 over ten frames, an event on frame 4.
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
local hit = tss.EventFrame:create()
hit:setFrameIndex(4)
hit:setEvent("hit")
marks:addFrame(hit)

local action = tss.ActionTimeline:create()
action:setDuration(20)
action:addTimeline(track)
action:addTimeline(marks)
local fired = {}
action:setFrameEventCallFunc(function(frame)
    fired[#fired + 1] = tolua.type(frame) .. " " .. frame:getEvent()
end)
node:runAction(action)
action:gotoFrameAndPlay(0, 20, false)
for _ = 1, 8 do action:step(1 / 60) end
t.eq(fired[1], "tss.EventFrame hit")
action:gotoFrameAndPause(5)
t.eq(node:getPositionX(), 50)

-- Animation infos are tables; a missing name gives an empty one. The last frame calls back.
action:addAnimationInfo({name = "rise", startIndex = 2, endIndex = 6})
local info = action:getAnimationInfo("rise")
t.eq(info.name, "rise")
t.eq(info.endIndex, 6)
t.eq(action:getAnimationInfo("none").name, "")
local ended = 0
action:setLastFrameCallFunc(function() ended = ended + 1 end)
action:play("rise", false)
for _ = 1, 20 do action:step(1 / 60) end
t.eq(ended, 1)
t.eq(action:getCurrentFrame(), 6)

-- A skeleton of bone nodes: bones and skins sort themselves; skin groups switch skins.
local skeleton = tss.SkeletonNode:create()
local head = tss.BoneNode:create()
head:setName("head")
skeleton:addChild(head)
local happy = ts.Node:create()
happy:setName("happy")
local sad = ts.Node:create()
sad:setName("sad")
head:addSkin(happy, true)
head:addSkin(sad, false)
t.eq(#head:getSkins(), 2)
t.eq(#skeleton:getChildBones(), 1)
t.eq(skeleton:getAllSubBones()[1], head)
t.eq(skeleton:getBoneNode("head"), head)
skeleton:addSkinGroup("gloom", {head = "sad"})
skeleton:changeSkins("gloom")
local visible = head:getVisibleSkins()
t.eq(#visible, 1)
t.eq(visible[1]:getName(), "sad")
t.eq(head:getDebugDrawLength(), 50)

local cache = tss.ActionTimelineCache:getInstance()
t.eq(tolua.type(cache), "tss.ActionTimelineCache")
t.eq(cache:createAction("anything.txt"), nil)
t.raises(function() tss.ActionTimelineCache:getInstance(1) end, "tss.ActionTimelineCache:getInstance has wrong number")

manager:removeArmatureFileInfo("lua_hero.json")
t.eq(manager:getArmatureData("lua_hero"), nil)
-- A collision contour's vertices cross as a list of points, both ways.
local contour = tss.ContourData:create()
contour:addVertex({x = 1, y = 2})
contour:addVertex({x = -3, y = 4.5})
t.eq(#contour.vertexList, 2)
t.eq(contour.vertexList[2].x, -3)
t.eq(contour.vertexList[2].y, 4.5)
contour.vertexList = {{x = 7, y = 8}}
t.eq(#contour.vertexList, 1)
t.eq(contour.vertexList[1].y, 8)

t.done()
