-- What an armature keeps names the armature, or a bone of it: a bone its armature and parent
-- bone, a tween its animation, a display its bone (or, for a particle system, a parent that
-- stands for the armature's place). A game that holds one of them and lets the armature go
-- (here from the armature's own frame handler) finds no link to it left; one that takes a
-- display out of a bone's list finds no link to the bone.
local t = require("testlib")

local function newScene()
    local scene = ts.Scene:create()
    testhost.runFrame(scene)
    return scene
end

local function frames(scene, n)
    for _ = 1, n do testhost.runFrame(scene) end
end

local track = t.track

local logCount = t.logCount

require("heroes").addWalkingHero("al_hero")

-- A particle display ---------------------------------------------------------------------

-- At "mid" the game shows sparks on the arm; at the next "swing" it takes the armature out.
local scene = newScene()
local holder = ts.Node:create()
scene:addChild(holder)
local hero = tss.Armature:create("al_hero")
local heroEvents = track(hero)
hero:setPosition(20, 10)
holder:addChild(hero)
local sparks = ts.ParticleSystemQuad:createWithTotalParticles(4)
sparks:retain()
local sparksEvents = track(sparks)
local shown, leave = false, false
hero:getAnimation():setFrameEventCallFunc(function(bone, name)
    if name == "mid" and not shown then
        shown = true
        bone:addDisplay(sparks, 0)
        bone:changeDisplayWithIndex(0, true)
    elseif name == "swing" and leave then
        leave = false
        hero:removeFromParent()
    end
end)
hero:getAnimation():play("walk")
frames(scene, 8)
t.ok(shown, "the handler showed the sparks")
t.ok(hero:getBone("arm"):getDisplayRenderNode() == sparks, "the arm shows them")
local space = sparks:getParent()
t.ok(space ~= nil and space ~= hero, "they hang from a node other than the armature")
t.eq(#space:getChildren(), 1, "which lists them")
t.ok(space:getChildren()[1] == sparks, "them only")
t.eq(#hero:getChildren(), 2, "the armature lists its bones only")
t.eq(sparksEvents(), "", "drawn and stepped by the armature, they never enter")
scene:addChild(sparks)
t.eq(logCount("Node::addChild: the child already has a parent"), 1, "a scene may not take them")
space:retain()
local displays = hero:getBone("arm"):getDisplayManager()
displays:retain()
local before = sparks:convertToWorldSpace({x = 0, y = 0})
t.eq(space:getParentToNodeTransform()[13], -20, "the space stands for the armature's place")
holder:setPosition(10, 4)
local after = sparks:convertToWorldSpace({x = 0, y = 0})
t.eq(after.x - before.x, 10, "their place in the world moves with the armature's")
t.eq(after.y - before.y, 4, "both ways")
local inverse = space:getParentToNodeTransform()
t.ok(inverse[13] == -30 and inverse[14] == -14, "and so does the way back")

-- Shown by a bone of another armature, they move to its space, still without node events.
local other = tss.Armature:create("al_hero")
holder:addChild(other)
other:getBone("arm"):addDisplay(sparks, 0)
t.ok(sparks:getParent() ~= space and sparks:getParent() ~= nil, "they hang from the other bone's space")
t.eq(#space:getChildren(), 0, "the first lists them no more")
t.eq(sparksEvents(), "", "with no node event")
hero:getBone("arm"):addDisplay(sparks, 0)
t.ok(sparks:getParent() == space, "and back")
other:removeFromParent()
other = nil

leave = true
frames(scene, 12)
hero = nil
collectgarbage()
frames(scene, 1)
t.eq(leave, false, "the handler took the armature out")
t.eq(heroEvents(), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup", "it left once")
t.eq(sparks:getParent(), nil, "the armature gone, the sparks name no parent")
t.eq(#space:getChildren(), 0, "their space lists none")
local origin = space:convertToWorldSpace({x = 3, y = 4})
t.ok(origin.x == 3 and origin.y == 4, "and stands for no armature")
displays:release()
space:release()
local alone = sparks:convertToWorldSpace({x = 1, y = 0})
t.eq(alone.x, sparks:getPositionX() + sparks:getScaleX(), "their world is their own")
scene:addChild(sparks)
t.eq(sparks:getParent(), scene, "the game puts them in the scene")
frames(scene, 2)
t.eq(sparksEvents(), "enter,enterTransitionFinish", "where they enter")
sparks:removeFromParent()
t.eq(sparksEvents(), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup", "and leave")
sparks:release()
sparks = nil

-- Links left by the armature going ---------------------------------------------------------

-- Each row takes what a game may hold from a playing armature; the armature's "mid" handler
-- takes the armature out of the scene, the game lets go of it, and what it held names nothing
-- of it any more and still works.
local rows = {
    {
        what = "a bone's armature",
        take = function(armature) return armature:getBone("arm") end,
        link = function(bone) return bone:getArmature() end,
        use = function(bone) bone:update(0.1) end,
    },
    {
        what = "a bone's parent bone",
        take = function(armature) return armature:getBone("arm") end,
        link = function(bone) return bone:getParentBone() end,
    },
    {
        what = "a tween's animation",
        take = function(armature) return armature:getBone("arm"):getTween() end,
        link = function(tween) return tween:getAnimation() end,
        use = function(tween) tween:update(0.1) end,
    },
    {
        what = "a skin's bone",
        take = function(armature)
            local skin = tss.Skin:create()
            armature:getBone("arm"):addDisplay(skin, 0)
            armature:getBone("arm"):changeDisplayWithIndex(0, true)
            return skin
        end,
        link = function(skin) return skin:getBone() end,
        use = function(skin) skin:convertToWorldSpace({x = 0, y = 0}) end,
    },
    {
        what = "a child armature's parent bone",
        take = function(armature)
            local child = tss.Armature:create("al_hero")
            armature:getBone("arm"):addDisplay(child, 0)
            armature:getBone("arm"):changeDisplayWithIndex(0, true)
            return child
        end,
        link = function(child) return child:getParentBone() end,
        use = function(child) child:update(0.1) end,
    },
    {
        what = "a display entry's detector's bone",
        take = function(armature)
            local arm = armature:getBone("arm")
            arm:addDisplay(ts.Node:create(), 0)
            local detector = tss.ColliderDetector:create(arm)
            arm:getDisplayManager():getDecorativeDisplayByIndex(0):setColliderDetector(detector)
            return detector
        end,
        link = function(detector) return detector:getBone() end,
    },
    {
        what = "a display manager's display",
        take = function(armature)
            local arm = armature:getBone("arm")
            arm:addDisplay(ts.Node:create(), 0)
            arm:changeDisplayWithIndex(0, true)
            return arm:getDisplayManager()
        end,
        link = function(displays) return displays:getDisplayRenderNode() end,
        use = function(displays) displays:changeDisplayWithIndex(-1, true) end,
    },
}
for _, row in ipairs(rows) do
    scene = newScene()
    local armature = tss.Armature:create("al_hero")
    local events = track(armature)
    scene:addChild(armature)
    local held = row.take(armature)
    held:retain()
    t.ok(row.link(held) ~= nil, row.what .. ": there to begin with")
    armature:getAnimation():setFrameEventCallFunc(function(_, name)
        if name == "mid" then armature:removeFromParent() end
    end)
    armature:getAnimation():play("walk")
    frames(scene, 8)
    t.eq(events(), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup", row.what .. ": the armature left")
    armature = nil
    collectgarbage()
    frames(scene, 1)
    t.eq(row.link(held), nil, row.what .. ": gone with the armature")
    if row.use then row.use(held) end
    held:release()
end

-- Made anew, an armature lets go of its bones; a bone made anew, of its tween and displays.
scene = newScene()
hero = tss.Armature:create("al_hero")
scene:addChild(hero)
hero:getAnimation():play("walk")
frames(scene, 2)
local oldArm = hero:getBone("arm")
oldArm:retain()
local oldTween = oldArm:getTween()
oldTween:retain()
local oldDisplays = oldArm:getDisplayManager()
oldDisplays:retain()
oldArm:addDisplay(ts.Node:create(), 0)
oldArm:changeDisplayWithIndex(0, true)
local oldSkin = tss.Skin:create()
oldArm:addDisplay(oldSkin, 1)
oldSkin:retain()
hero:init("al_hero")
t.ok(hero:getBone("arm") ~= oldArm, "the armature has new bones")
t.eq(oldArm:getArmature(), nil, "the old one names it no more")
t.eq(oldTween:getAnimation(), nil, "nor does its tween name the old animation")
oldArm:init("arm")
oldTween:update(0.1)
t.eq(oldDisplays:getDisplayRenderNode(), nil, "the bone made anew hides what its old manager showed")
t.eq(oldSkin:getBone(), nil, "whose displays name it no more")
oldTween:update(0.1)
oldArm:release()
oldArm = nil
collectgarbage()
frames(scene, 1)
oldDisplays:changeDisplayWithIndex(1, true)
t.eq(oldDisplays:getDisplayRenderNode(), nil, "a manager without its bone shows nothing")
oldTween:update(0.1)
oldTween:release()
oldDisplays:release()
oldSkin:release()

-- Displays taken out of a bone's list ------------------------------------------------------

scene = newScene()
hero = tss.Armature:create("al_hero")
scene:addChild(hero)
local arm = hero:getBone("arm")
local skin = tss.Skin:create()
local child = tss.Armature:create("al_hero")
arm:addDisplay(skin, 0)
arm:addDisplay(child, 1)
arm:changeDisplayWithIndex(1, true)
t.ok(skin:getBone() == arm and child:getParentBone() == arm, "the arm's displays name it")
arm:changeDisplayWithIndex(0, true)
t.ok(skin:getBone() == arm, "shown, the skin names it")
t.eq(child:getParentBone(), nil, "hidden, the child armature does not")
skin:retain()
child:retain()
arm:removeDisplay(1)
arm:removeDisplay(0)
t.eq(skin:getBone(), nil, "out of the list, the skin names no bone")
t.eq(arm:getDisplayManager():getDecorativeDisplayByIndex(0), nil, "the list is empty")
arm:addDisplay(skin, 0)
arm:addDisplay(skin, 1)
arm:removeDisplay(1)
t.ok(skin:getBone() == arm, "a skin its list still holds names the bone")
arm:getDisplayManager():getDecorativeDisplayByIndex(0):setDisplay(child)
t.eq(skin:getBone(), nil, "replaced in its entry, it names none")
arm:addDisplay(skin, 0)
arm:changeDisplayWithIndex(0, true)
arm:getDisplayManager():getDecorativeDisplayByIndex(0):setDisplay(child)
t.ok(skin:getBone() == arm, "replaced in its entry while shown, it names the bone")
arm:changeDisplayWithIndex(-1, true)
t.eq(skin:getBone(), nil, "hidden then, it names none")
skin:release()
child:release()
-- A child armature the bone made from its data names the bone while listed, hidden or not.
local made = tss.ArmatureDisplayData:create()
made.displayName = "al_hero"
arm:addDisplay(made, 1)
local madeChild = arm:getDisplayManager():getDecorativeDisplayByIndex(1):getDisplay()
madeChild:retain()
t.ok(madeChild:getParentBone() == arm, "a child armature made for the bone names it")
arm:removeDisplay(1)
t.eq(madeChild:getParentBone(), nil, "out of the list, it names none")
madeChild:release()
-- A detector goes with its entry out of the list, or with the whole list.
for _, takeOut in ipairs({
    function(bone) bone:removeDisplay(0) end,
    function(bone)
        local boneData = tss.BoneData:create()
        boneData.name = "arm"
        bone:setBoneData(boneData)
    end,
}) do
    arm:addDisplay(ts.Node:create(), 0)
    local detector = tss.ColliderDetector:create(arm)
    detector:retain()
    arm:getDisplayManager():getDecorativeDisplayByIndex(0):setColliderDetector(detector)
    frames(scene, 1) -- the list alone holds the entry and its node
    t.ok(detector:getBone() == arm, "an entry's detector names the bone")
    takeOut(arm)
    t.eq(detector:getBone(), nil, "out of the list, it names none")
    detector:release()
end

-- Nodes only the bone held: replaced in their entry, shown from a loose entry and hidden.
arm:addDisplay(ts.Node:create(), 0)
frames(scene, 1)
arm:getDisplayManager():getDecorativeDisplayByIndex(0):setDisplay(ts.Node:create())
local loose = tss.DecorativeDisplay:create()
loose:setDisplay(ts.Node:create())
arm:getDisplayManager():setCurrentDecorativeDisplay(loose)
loose = nil
frames(scene, 1)
arm:changeDisplayWithIndex(0, true)
t.eq(tolua.type(arm:getDisplayRenderNode()), "ts.Node", "the bone shows its entry's node")

-- The shown node's cleanup handler (a game put it in its scene too) takes the entry out while
-- the bone hides it to take it out.
local doubled = ts.Node:create()
arm:addDisplay(doubled, 1)
arm:changeDisplayWithIndex(1, true)
scene:addChild(doubled)
doubled:registerScriptHandler(function(event)
    if event == "cleanup" then arm:removeDisplay(1) end
end)
arm:removeDisplay(1)
t.eq(arm:getDisplayManager():getDecorativeDisplayByIndex(1), nil, "the entry is out once")
t.ok(arm:getDisplayManager():getDecorativeDisplayByIndex(0) ~= nil, "the other stays")
doubled = nil

-- A batch node ----------------------------------------------------------------------------

-- Its armatures name it while they are its children: not one addChild refused, not after
-- removeAllChildren, not after it went.
scene = newScene()
local batch = tss.BatchNode:create()
scene:addChild(batch)
local kept = tss.Armature:create("al_hero")
kept:retain()
batch:addChild(kept)
t.ok(kept:getBatchNode() == batch, "a child names its batch node")
batch:removeAllChildren()
t.eq(kept:getBatchNode(), nil, "removeAllChildren: no longer")
local elsewhere = ts.Node:create()
scene:addChild(elsewhere)
elsewhere:addChild(kept)
batch:addChild(kept)
t.eq(kept:getParent(), elsewhere, "a child of another node is refused")
t.eq(kept:getBatchNode(), nil, "and names no batch node")
kept:removeFromParent()
batch:addChild(kept)
-- One whose enter handler takes it out again and lets go of it is gone, and not named.
local leaving = tss.Armature:create("al_hero")
leaving:retain()
frames(scene, 1)
leaving:registerScriptHandler(function(event)
    if event == "enter" then
        leaving:removeFromParent()
        leaving:release()
        leaving = nil
    end
end)
batch:addChild(leaving)
t.eq(batch:getChildrenCount(), 1, "the batch node keeps the other")
batch:removeFromParent()
batch = nil
collectgarbage()
frames(scene, 1)
t.eq(kept:getParent(), nil, "the batch node gone")
t.eq(kept:getBatchNode(), nil, "its armature names none")
scene:addChild(kept)
frames(scene, 1)
kept:removeFromParent()
kept:release()

t.done()
