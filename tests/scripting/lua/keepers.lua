-- Nodes that keep and draw others besides their children, used from a game's handlers across
-- frames: an armature bone's displays, a timeline bone's skins, menu items' labels and images,
-- a toggle's sub-items. Each refuses a node that holds it, or one addChild refuses, with
-- addChild's log line, keeps what it had and goes on drawing it. Node:setParent is refused
-- for scripts; armature data a handler unloads stays alive for the armatures that use it.
local t = require("testlib")

local function newScene()
    local scene = ts.Scene:create()
    testhost.runFrame(scene)
    return scene
end

local function frames(scene, n)
    for _ = 1, n do testhost.runFrame(scene) end
end

local function colorAt(x, y)
    local r, g, b = testhost.pixel(x, y)
    if r > 200 and g < 60 and b < 60 then return "red" end
    if g > 200 and r < 60 and b < 60 then return "green" end
    if b > 200 and r < 60 and g < 60 then return "blue" end
    if r > 200 and g > 200 and b > 200 then return "white" end
    return string.format("%d,%d,%d", r, g, b)
end

local track = t.track

local logCount = t.logCount

local ANCESTOR = ": the child is this node or one of its ancestors"
local HAS_PARENT = ": the child already has a parent"

require("heroes").addWalkingHero("kp_hero")
local manager = tss.ArmatureDataManager:getInstance()

-- Armature bones ---------------------------------------------------------------------------

-- The arm shows a layer over the window (white: the bone gives its display its colour). At its
-- "mid" frame event a game's handler swaps the display for a node at hand that holds the bone:
-- the armature's parent, the armature, the scene. Each is refused; the arm keeps its layer.
local scene = newScene()
local holder = ts.Node:create()
local holderEvents = track(holder)
scene:addChild(holder)
local hero = tss.Armature:create("kp_hero")
local heroEvents = track(hero)
holder:addChild(hero)
local arm = hero:getBone("arm")
local body = hero:getBone("body")
local shown = ts.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 64, 48)
arm:addDisplay(shown, 0)
arm:changeDisplayWithIndex(0, true)
local swaps = 0
hero:getAnimation():setFrameEventCallFunc(function(bone, name)
    if name ~= "mid" then return end
    for _, node in ipairs({ holder, hero, scene }) do
        swaps = swaps + 1
        bone:addDisplay(node, 1)
        bone:changeDisplayWithIndex(1, true)
    end
end)
hero:getAnimation():play("walk")
frames(scene, 12)
t.ok(swaps >= 3, "the handler tried its swaps")
t.eq(logCount("DisplayManager::addDisplay" .. ANCESTOR), swaps, "each swap refused with addChild's line")
t.eq(arm:getDisplayManager():getDecorativeDisplayByIndex(1), nil, "no display added")
t.ok(arm:getDisplayRenderNode() == shown, "the arm shows its own display")
t.eq(colorAt(32, 24), "white", "and draws it")
t.eq(holder:getParent(), scene, "the holder stays where it was")
t.eq(hero:getParent(), holder, "the armature too")
t.eq(holderEvents(), "enter,enterTransitionFinish", "the holder entered once and runs")
t.eq(heroEvents(), "enter,enterTransitionFinish", "the armature too")

-- The other ways a bone takes a node: an entry of its list, a loose entry shown, a child
-- armature, a child bone, a new parent bone.
local entry = arm:getDisplayManager():getDecorativeDisplayByIndex(0)
entry:setDisplay(holder)
t.ok(entry:getDisplay() == shown, "its list's entry keeps its node")
t.eq(logCount("DecorativeDisplay::setDisplay" .. ANCESTOR), 1, "refused with the line")
local loose = tss.DecorativeDisplay:create()
loose:setDisplay(hero)
t.ok(loose:getDisplay() == hero, "an entry of no bone takes any node")
arm:getDisplayManager():setCurrentDecorativeDisplay(loose)
t.eq(logCount("DisplayManager::setCurrentDecorativeDisplay" .. ANCESTOR), 1, "shown on the arm: refused")
t.ok(arm:getDisplayRenderNode() == shown, "the arm still shows its own")
arm:setChildArmature(hero)
t.eq(arm:getChildArmature(), nil, "the armature is no child armature of its own bone")
t.eq(logCount("Bone::setChildArmature" .. ANCESTOR), 1, "refused with the line")
arm:addChildBone(body)
t.eq(logCount("Bone::addChildBone: the child keeps this node or one of its ancestors"), 1,
     "the arm's parent bone is no child bone of it")
arm:addChildBone(arm)
t.eq(logCount("Bone::addChildBone" .. ANCESTOR), 1, "nor is the arm itself")
hero:changeBoneParent(body, "arm")
t.eq(body:getParentBone(), nil, "the body stays a top bone")
t.eq(arm:getParentBone(), body, "the arm stays below it")
t.eq(logCount("Armature::changeBoneParent: the child keeps this node or one of its ancestors"), 1, "logged")
frames(scene, 3)
t.eq(colorAt(32, 24), "white", "the armature goes on drawing the arm's display")
t.eq(holderEvents(), "enter,enterTransitionFinish", "nothing left")

-- Timeline skins ---------------------------------------------------------------------------

-- A red skin on a bone of a skeleton; a per-frame function of the game tries to dress the bone
-- in the skeleton itself (hiding the others) and in the scene: refused, the red skin stays shown.
scene = newScene()
local skeleton = tss.SkeletonNode:create()
local skeletonEvents = track(skeleton)
scene:addChild(skeleton)
local head = tss.BoneNode:create()
skeleton:addChild(head)
local red = ts.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 64, 48)
head:addSkin(red, true)
local scheduler = ts.Director:getInstance():getScheduler()
local tries = 0
local entryId
entryId = scheduler:scheduleScriptFunc(function()
    tries = tries + 1
    head:addSkin(skeleton, true, true)
    head:addSkin(scene, true)
    head:addChild(skeleton)
    if tries == 2 then scheduler:unscheduleScriptEntry(entryId) end
end, 0, false)
frames(scene, 4)
t.eq(tries, 2, "the function ran twice")
t.eq(logCount("BoneNode::addSkin" .. HAS_PARENT), 2, "the skeleton refused as a skin with addChild's line")
t.eq(logCount("BoneNode::addSkin" .. ANCESTOR), 2, "the scene too")
t.eq(logCount("BoneNode::addChild" .. HAS_PARENT), 2, "and the skeleton as a child")
t.eq(#head:getSkins(), 1, "the bone keeps its one skin")
t.eq(red:isVisible(), true, "not hidden by a refused skin")
t.eq(colorAt(32, 24), "red", "the skeleton draws it")
t.eq(skeleton:getParent(), scene, "the skeleton stays where it was")
t.eq(skeletonEvents(), "enter,enterTransitionFinish", "and runs")
-- A skin the bone lets go of with its children is no longer drawn.
head:removeAllChildren()
t.eq(#head:getSkins(), 0, "the skins went with the children")
frames(scene, 1)
t.ok(colorAt(32, 24) ~= "red", "and are not drawn")

-- Menu items -------------------------------------------------------------------------------

-- An item's images and a label item's label set to nodes that live elsewhere (another parent,
-- the menu holding the item): refused; when that other parent goes, a tap still reaches the
-- item's own images.
scene = newScene()
local blue = ts.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 10, 10)
local pressed = ts.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 10, 10)
local item = ts.MenuItemSprite:create(blue, pressed)
local taps = 0
item:registerScriptTapHandler(function() taps = taps + 1 end)
local caption = ts.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 6, 6)
local labelItem = ts.MenuItemLabel:create(caption)
labelItem:setPosition(20, 0)
local menu = ts.Menu:create(item, labelItem)
scene:addChild(menu)
local other = ts.Node:create()
scene:addChild(other)
local elsewhere = ts.LayerColor:create({r = 255, g = 255, b = 255, a = 255}, 10, 10)
other:addChild(elsewhere)
item:setNormalImage(elsewhere)
item:setSelectedImage(menu)
item:setDisabledImage(elsewhere)
labelItem:setLabel(elsewhere)
t.eq(logCount("MenuItemSprite::setNormalImage" .. HAS_PARENT), 1, "the normal image refused")
t.eq(logCount("MenuItemSprite::setSelectedImage" .. HAS_PARENT), 1, "the selected image refused")
t.eq(logCount("MenuItemSprite::setDisabledImage" .. HAS_PARENT), 1, "the disabled image refused")
t.eq(logCount("MenuItemLabel::setLabel" .. HAS_PARENT), 1, "the label refused")
t.ok(item:getNormalImage() == blue and item:getSelectedImage() == pressed, "the item keeps its images")
t.eq(item:getDisabledImage(), nil, "and has no disabled one")
t.ok(labelItem:getLabel() == caption, "the label item keeps its label")
t.eq(elsewhere:getParent(), other, "the node stays where it was")
t.eq(menu:getParent(), scene, "the menu too")
other:removeFromParent()
other, elsewhere = nil, nil
collectgarbage()
frames(scene, 1)
t.eq(colorAt(32, 24), "blue", "the item draws its normal image")
testhost.touch("began", 32, 24)
t.eq(blue:isVisible(), false, "a touch shows the selected image")
t.eq(pressed:isVisible(), true, "over the normal one")
frames(scene, 1)
t.eq(colorAt(32, 24), "red", "drawn")
testhost.touch("ended", 32, 24)
t.eq(taps, 1, "the tap reached the item")
t.eq(blue:isVisible(), true, "the normal image is back")
-- The label item's own label is tapped as before.
local labelTaps = 0
labelItem:registerScriptTapHandler(function() labelTaps = labelTaps + 1 end)
testhost.touch("began", 52, 24)
testhost.touch("ended", 52, 24)
t.eq(labelTaps, 1, "the label item is tapped")

-- A toggle shown by another toggle is given that toggle as a sub-item: the two would follow
-- each other's selection without end. Refused; a tap toggles as before.
scene = newScene()
local function square()
    local square = ts.MenuItemImage:create()
    square:setContentSize({width = 10, height = 10})
    return square
end
local first, second = square(), square()
local inner = ts.MenuItemToggle:create(first, second)
local outer = ts.MenuItemToggle:create(inner)
local toggleMenu = ts.Menu:create(outer)
scene:addChild(toggleMenu)
inner:addSubItem(outer)
t.eq(logCount("MenuItemToggle::addSubItem" .. ANCESTOR), 1, "the holding toggle refused")
t.eq(#inner:getSubItems(), 2, "the sub-items stay")
inner:setSelectedIndex(2)
t.eq(logCount("MenuItemToggle: index 2 is out of range (2 sub-items)"), 1, "so there is no third to show")
frames(scene, 1)
testhost.touch("began", 32, 24)
t.eq(inner:isSelected(), true, "a touch selects the shown toggle")
testhost.touch("ended", 32, 24)
t.eq(inner:getSelectedIndex(), 0, "the outer toggle's tap goes to its one item")
t.eq(inner:getSelectedItem(), first, "which shows its first")

-- Rich text elements and list models --------------------------------------------------------

-- A rich text's custom element and a list view's item model are kept by them. One that holds
-- the rich text or the list (itself, its parent) would be held by it for good: refused, with
-- addChild's line, and nothing more holds the rich text or the list. A node elsewhere is kept.
scene = newScene()
local richHolder = ts.Node:create()
scene:addChild(richHolder)
local rich = tsui.RichText:create()
richHolder:addChild(rich)
frames(scene, 1)
local richRefs = rich:getReferenceCount()
local white = {r = 255, g = 255, b = 255}
rich:pushBackElement(tsui.RichElementCustomNode:create(1, white, 255, rich))
rich:insertElement(tsui.RichElementCustomNode:create(2, white, 255, richHolder), 0)
t.eq(logCount("RichText::pushBackElement" .. ANCESTOR), 1, "the rich text itself as an element: refused")
t.eq(logCount("RichText::insertElement" .. ANCESTOR), 1, "its parent as an element: refused")
frames(scene, 1)
t.eq(rich:getReferenceCount(), richRefs, "once the refused elements are gone, nothing more holds the rich text")
local shown = ts.Node:create()
shown:setContentSize({width = 4, height = 4})
rich:pushBackElement(tsui.RichElementCustomNode:create(3, white, 255, shown))
rich:formatText()
t.ok(shown:getParent() ~= nil, "a node from elsewhere is shown")
t.eq(richHolder:getParent(), scene, "the refused parent stays where it is")

local listHolder = tsui.Layout:create()
scene:addChild(listHolder)
local list = tsui.ListView:create()
listHolder:addChild(list)
frames(scene, 1)
local listRefs = list:getReferenceCount()
list:setItemModel(listHolder)
t.eq(logCount("ListView::setItemModel" .. ANCESTOR), 1, "the list's parent as its model: refused")
t.eq(list:getReferenceCount(), listRefs, "nothing more holds the list")
list:pushBackDefaultItem()
t.eq(#list:getItems(), 0, "without a model there is no default item")
list:setItemModel(tsui.Button:create())
list:pushBackDefaultItem()
t.eq(#list:getItems(), 1, "a model from elsewhere makes the default items")
frames(scene, 1)

-- Extension controls' parts ---------------------------------------------------------------

-- Each control keeps its parts (a button's labels, a slider's sprites) outside its children.
-- A part that holds the control (its own parent) would be held by it for good: refused, with
-- addChild's line, and nothing more holds the parent.
local ui = TEST_FIXTURES .. "/../../ui/fixtures/"
local controlParts = {
    {who = "ControlButton::setTitleLabel", parent = function() return ts.Node:create() end,
     make = function() return ts.ControlButton:create("OK", "Arial", 12) end,
     set = function(control, part) control:setTitleLabel(part) end},
    {who = "ControlButton::setTitleLabelForState", parent = function() return ts.Node:create() end,
     make = function() return ts.ControlButton:create("OK", "Arial", 12) end,
     set = function(control, part) control:setTitleLabelForState(part, 1) end},
    {who = "ControlSlider::setThumbSprite", parent = function() return ts.Sprite:create(ui .. "ball.png") end,
     make = function() return ts.ControlSlider:create(ui .. "bar.png", ui .. "progress.png", ui .. "ball.png") end,
     set = function(control, part) control:setThumbSprite(part) end},
    {who = "ControlStepper::setMinusSprite", parent = function() return ts.Sprite:create(ui .. "box.png") end,
     make = function() return ts.ControlStepper:create(ts.Sprite:create(ui .. "box.png"), ts.Sprite:create(ui .. "box.png")) end,
     set = function(control, part) control:setMinusSprite(part) end},
    {who = "ControlPotentiometer::setThumbSprite", parent = function() return ts.Sprite:create(ui .. "ball.png") end,
     make = function() return ts.ControlPotentiometer:create(ui .. "box.png", ui .. "cross.png", ui .. "ball.png") end,
     set = function(control, part) control:setThumbSprite(part) end},
    {who = "ControlColourPicker::setBackground", parent = function() return ts.Sprite:create(ui .. "box.png") end,
     make = function() return ts.ControlColourPicker:create() end,
     set = function(control, part) control:setBackground(part) end},
}
-- A nine-slice sprite keeps the first sprite it slices.
controlParts[#controlParts + 1] = {who = "Scale9Sprite::updateWithSprite",
    parent = function() return ts.Sprite:create(ui .. "box.png") end,
    make = function() return tsui.Scale9Sprite:create() end,
    set = function(control, part)
        local rect = {x = 0, y = 0, width = 8, height = 8}
        control:updateWithSprite(part, rect, false, {x = 2, y = 2, width = 4, height = 4})
    end}
scene = newScene()
for _, case in ipairs(controlParts) do
    local parent = case.parent()
    scene:addChild(parent)
    local control = case.make()
    parent:addChild(control)
    frames(scene, 1)
    local refs = parent:getReferenceCount()
    local lines = logCount(case.who .. ANCESTOR)
    case.set(control, parent)
    t.eq(logCount(case.who .. ANCESTOR), lines + 1, case.who .. ": the control's parent as its part: refused")
    frames(scene, 1)
    t.eq(parent:getReferenceCount(), refs, case.who .. ": nothing more holds the parent")
    t.eq(control:getParent(), parent, case.who .. ": the control stays where it is")
    case.set(control, case.parent())
    t.eq(logCount(case.who .. ANCESTOR), lines + 1, case.who .. ": a part from elsewhere is kept")
    parent:removeFromParent()
end
frames(scene, 1)

-- Node:setParent ---------------------------------------------------------------------------

-- The parent link alone would leave the node in its parent's list, drawn, while the checks
-- above walk the links: refused, the tree stays whole and a clipping node below the node
-- still refuses the node's real parent as stencil.
scene = newScene()
local parent = ts.Node:create()
scene:addChild(parent)
local child = ts.Node:create()
local childEvents = track(child)
parent:addChild(child)
local clip = ts.ClippingNode:create()
child:addChild(clip)
child:setParent(nil)
t.eq(logCount("Node:setParent: refused"), 1, "a parent cleared: refused")
t.eq(child:getParent(), parent, "the node keeps its parent")
t.eq(#parent:getChildren(), 1, "which lists it once")
child:setParent(scene)
t.eq(logCount("Node:setParent: refused"), 2, "another parent: refused")
child:setParent(parent)
t.eq(logCount("Node:setParent: refused"), 2, "its own parent changes nothing and logs nothing")
clip:setStencil(parent)
t.eq(clip:getStencil(), nil, "the real parent is no stencil below it")
t.eq(logCount("ClippingNode::setStencil" .. ANCESTOR), 1, "refused with the line")
frames(scene, 2)
t.eq(childEvents(), "enter,enterTransitionFinish", "the node runs on")
parent:removeChild(child)
t.eq(childEvents(), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup", "and leaves once")

-- Armature data unloaded by a handler --------------------------------------------------------

-- At its first "swing" a game's frame handler unloads the file the armature came from; the
-- armature plays on, and plays again, from the data it holds.
scene = newScene()
local runner = tss.Armature:create("kp_hero")
scene:addChild(runner)
local heard = {}
runner:getAnimation():setFrameEventCallFunc(function(_, name)
    heard[#heard + 1] = name
    if #heard == 1 then
        manager:removeArmatureData("kp_hero")
        manager:removeAnimationData("kp_hero")
        manager:removeArmatureFileInfo("kp_hero.json")
    end
end)
runner:getAnimation():play("walk")
frames(scene, 2)
collectgarbage()
t.eq(manager:getArmatureData("kp_hero"), nil, "the data is unloaded")
t.eq(manager:getAnimationData("kp_hero"), nil, "and the movements")
runner:getAnimation():play("walk")
frames(scene, 12)
t.eq(table.concat(heard, ","), "swing,swing,mid,swing", "the armature plays on, and again")
t.eq(runner:getArmatureData().name, "kp_hero", "from the data it holds")
t.eq(runner:getAnimation():getCurrentMovementID(), "walk", "the movement it plays")
t.eq(tss.Armature:create("kp_hero"):getName(), "new_armature", "a new armature finds none")

t.done()
