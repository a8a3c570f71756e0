-- A menu used from its own handlers, across frames: its items taken away in the middle of a
-- touch (all at once, by the item's own tap, by cleanup), the menu taken off the scene by a
-- tap and mid-touch. Each step checks which items were tapped and which stay selected.
local t = require("testlib")

local scene = ts.Scene:create()
local taps = {}

-- A 10x10 item at x from the menu's centre (the window's, 32, 24).
local function item(name, x, onTap)
    local it = ts.MenuItemImage:create()
    it:setContentSize({width = 10, height = 10})
    it:setPosition(x, 0)
    it:registerScriptTapHandler(function(tag, sender)
        taps[#taps + 1] = name
        if onTap then onTap(sender) end
    end)
    return it
end

local function newMenu(...)
    local menu = ts.Menu:create(...)
    scene:addChild(menu)
    testhost.runFrame(scene)
    taps = {}
    return menu
end

-- Touch points in view coordinates: "a" at x 17, "b" at x 47 (y 24 either way).
local A, B = 17, 47

-- All items removed between began and moved: the selected one goes with them, and a new
-- item under the finger is selected and tapped.
local menu = newMenu(item("a", -15), item("b", 15))
testhost.touch("began", A, 24)
t.eq(menu:getSelectedItem():isSelected(), true, "a selected")
menu:removeAllChildrenWithCleanup(true)
collectgarbage()
testhost.runFrame(scene)
t.eq(menu:getSelectedItem(), nil, "the selection went with the items")
local c = item("c", 15)
menu:addChild(c)
testhost.touch("moved", B, 24)
t.eq(c:isSelected(), true, "the new item under the finger is selected")
testhost.touch("ended", B, 24)
t.eq(table.concat(taps, ","), "c", "only the new item is tapped")
t.eq(c:isSelected(), false, "and let go")
menu:removeFromParent()

-- The same, ended by a cancel.
menu = newMenu(item("a", -15))
testhost.touch("began", A, 24)
menu:removeAllChildren()
collectgarbage()
testhost.touch("cancelled", A, 24)
t.eq(menu:getSelectedItem(), nil, "nothing selected after the cancel")
t.eq(#taps, 0, "a cancel taps nothing")
menu:removeFromParent()

-- An item whose tap takes every item out and the menu off the scene: the tap completes, and
-- the next touch there reaches nothing.
menu = newMenu(item("a", -15, function(sender)
    local owner = sender:getParent()
    owner:removeAllChildren()
    owner:removeFromParent()
end), item("b", 15))
testhost.touch("began", A, 24)
testhost.touch("ended", A, 24)
t.eq(table.concat(taps, ","), "a", "the tap that emptied the menu")
menu = nil
collectgarbage()
testhost.runFrame(scene)
testhost.touch("began", B, 24)
testhost.touch("ended", B, 24)
t.eq(table.concat(taps, ","), "a", "the menu is gone")

-- A menu taken off the scene mid-touch and put back forgets that touch: the finger moving
-- onto another item selects nothing, and lifting it taps nothing.
local a, b = item("a", -15), item("b", 15)
menu = newMenu(a, b)
testhost.touch("began", A, 24)
menu:retain()
menu:removeFromParent()
scene:addChild(menu)
menu:release()
testhost.runFrame(scene)
testhost.touch("moved", B, 24)
t.eq(b:isSelected(), false, "a touch from before the menu left selects nothing")
testhost.touch("ended", B, 24)
t.eq(#taps, 0, "nor taps")
testhost.touch("began", B, 24)
testhost.touch("ended", B, 24)
t.eq(table.concat(taps, ","), "b", "a new touch does")
menu:removeFromParent()

-- Cleaned up mid-touch (its actions and schedules stopped), the menu ends the touch too.
taps = {}
a = item("a", -15)
menu = newMenu(a)
testhost.touch("began", A, 24)
menu:cleanup()
t.eq(menu:getSelectedItem(), nil, "cleanup forgets the selection")
testhost.touch("ended", A, 24)
t.eq(#taps, 0, "and the touch")
testhost.touch("began", A, 24)
testhost.touch("ended", A, 24)
t.eq(table.concat(taps, ","), "a", "the next touch taps")
menu:removeFromParent()

-- A toggle whose shown item was replaced in its list and then taken out by a script shows
-- nothing, and its next tap shows the next item; an item the script moved elsewhere stays.
local toggle = ts.MenuItemToggle:create(ts.MenuItemFont:create("on"), ts.MenuItemFont:create("off"))
toggle:retain()
testhost.runFrame(scene)
local x, y = ts.MenuItemFont:create("x"), ts.MenuItemFont:create("y")
toggle:setSubItems({x, y})
toggle:removeAllChildren()
collectgarbage()
toggle:activate()
t.eq(toggle:getSelectedIndex(), 1, "the next item")
t.eq(y:getParent(), toggle, "is shown")
local elsewhere = ts.Node:create()
y:retain()
y:removeFromParent()
elsewhere:addChild(y)
y:release()
toggle:activate()
t.eq(y:getParent(), elsewhere, "an item moved elsewhere stays there")
t.eq(x:getParent(), toggle, "the first is shown")
toggle:release()

-- A toggle whose shown item, leaving, makes the toggle show another (or empties its list):
-- the toggle shows what the handler asked for, and only that.
local i0, i1, i2 = ts.MenuItemFont:create("0"), ts.MenuItemFont:create("1"), ts.MenuItemFont:create("2")
local three = ts.MenuItemToggle:create(i0, i1, i2)
scene:addChild(three)
testhost.runFrame(scene)
i0:registerScriptHandler(function(event)
    if event == "exit" then three:setSelectedIndex(2) end
end)
three:setSelectedIndex(1)
t.eq(three:getSelectedIndex(), 2, "the index the handler asked for")
t.eq(#three:getChildren(), 1, "one item shown")
t.eq(i2:getParent(), three, "the handler's")
t.eq(i1:getParent(), nil, "not the one first asked for")
i2:registerScriptHandler(function(event)
    if event == "exit" then three:setSubItems({}) end
end)
three:setSelectedIndex(0)
t.eq(#three:getChildren(), 0, "an emptied list shows nothing")
three:removeFromParent()

-- Items whose label or images a script takes out forget them: the item shows nothing, and
-- what it does next does not reach the freed nodes.
local labelItem = ts.MenuItemLabel:create(ts.Label:createWithSystemFont("x", "", 12))
local spriteItem = ts.MenuItemSprite:create(ts.Sprite:create(), ts.Sprite:create(), ts.Sprite:create())
labelItem:retain()
spriteItem:retain()
testhost.runFrame(scene)
labelItem:removeAllChildren()
spriteItem:removeChild(spriteItem:getSelectedImage())
collectgarbage()
t.eq(labelItem:getLabel(), nil, "the label is out")
labelItem:setString("y")
labelItem:setEnabled(false)
t.eq(spriteItem:getSelectedImage(), nil, "the selected image is out")
spriteItem:selected()
t.eq(spriteItem:getNormalImage():isVisible(), true, "without a selected image the normal one shows")
spriteItem:removeAllChildren()
collectgarbage()
t.eq(spriteItem:getNormalImage(), nil, "every image is out")
t.eq(spriteItem:getDisabledImage(), nil, "the disabled one too")
spriteItem:setEnabled(false)
spriteItem:unselected()
local image = ts.Sprite:create()
spriteItem:setNormalImage(image)
t.eq(image:getParent(), spriteItem, "a new image is shown")
labelItem:release()
spriteItem:release()

t.done()
