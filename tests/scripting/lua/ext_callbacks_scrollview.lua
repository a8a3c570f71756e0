-- A scroll view's container through the ways a game takes things away: all its children
-- removed, the container itself removed (also from the zoom handler), and a container the game
-- keeps after the view is gone, in the middle of an animated scroll.
local t = require("testlib")

local scene = ts.Scene:create()

-- removeAllChildren takes the content: the container stays, and what is added next scrolls.
local view = ts.ScrollView:create({width = 20, height = 20})
local container = view:getContainer()
view:addChild(ts.Node:create())
scene:addChild(view)
testhost.runFrame(scene)
view:removeAllChildren()
collectgarbage()
testhost.runFrame(scene)
t.eq(view:getContainer(), container, "the container stays")
t.eq(#container:getChildren(), 0, "its content went")
local node = ts.Node:create()
view:addChild(node)
t.eq(node:getParent(), container, "new content goes into the container")
view:setContentOffset({x = -5, y = 0})
t.eq(view:getContentOffset().x, -5, "and scrolls")

-- The container itself taken out: the view is an empty one at rest.
view:removeChild(container)
container = nil
collectgarbage()
testhost.runFrame(scene)
t.eq(view:getContainer(), nil, "no container")
t.eq(view:getContentOffset().x, 0, "an empty view at rest")
view:setContentOffset({x = -5, y = 0})
t.eq(view:getContentOffset().x, 0, "that does not scroll")
view:removeFromParent()

-- A zoom handler that takes the container out: the zoom stops there.
local zooms = 0
view = ts.ScrollView:create({width = 20, height = 20})
view:setMinScale(0.5)
view:setMaxScale(2)
view:setDelegate()
view:registerScriptHandler(function()
    zooms = zooms + 1
    view:removeChild(view:getContainer())
end, 1)
scene:addChild(view)
testhost.runFrame(scene)
view:setZoomScale(2)
t.eq(zooms, 1, "one zoom")
t.eq(view:getContainer(), nil, "the container is out")
t.eq(view:getZoomScale(), 1, "an empty view at rest")
view:removeFromParent()

-- A container the game keeps, the view gone in the middle of an animated scroll: put on the
-- scene again, the container no longer ends the scroll of the view.
local kept = ts.Node:create()
kept:retain()
view = ts.ScrollView:create({width = 20, height = 20}, kept)
scene:addChild(view)
testhost.runFrame(scene)
view:setContentOffset({x = -8, y = 0}, true)
t.eq(kept:getNumberOfRunningActions(), 1, "the scroll runs on the container")
kept:removeFromParent()
t.eq(view:getContainer(), nil, "the view let it go")
view:removeFromParent()
view = nil
collectgarbage()
testhost.runFrame(scene)
scene:addChild(kept)
t.eq(kept:getNumberOfRunningActions(), 0, "the view's scroll went with the view")
for _ = 1, 20 do testhost.runFrame(scene) end
kept:removeFromParent()
-- The same with the view freed while the container is still its own.
view = ts.ScrollView:create({width = 20, height = 20}, kept)
scene:addChild(view)
testhost.runFrame(scene)
view:setContentOffset({x = -4, y = 0}, true)
view:removeFromParent()
view = nil
collectgarbage()
testhost.runFrame(scene)
t.eq(kept:getParent(), nil, "the view let the container go as it went")
scene:addChild(kept)
t.eq(kept:getNumberOfRunningActions(), 0, "and its scroll with it")
for _ = 1, 20 do testhost.runFrame(scene) end
kept:removeFromParent()
kept:release()

t.done()
