-- A node's script handler sees its lifecycle, and a dead node's userdata is inert.
local t = require("testlib")

local events = {}
local scene = testhost.newScene()
local node = testhost.newNode()
ScriptHandlerMgr:getInstance():registerScriptHandler(node, function(event)
    events[#events + 1] = event
end, 0)
testhost.addChild(scene, node)
testhost.runFrame(scene)
t.eq(table.concat(events, ","), "enter,enterTransitionFinish", "events once the scene runs")

-- Unregistered: the next transition is not seen.
local other = testhost.newNode()
local otherEvents = 0
ScriptHandlerMgr:getInstance():registerScriptHandler(other, function() otherEvents = otherEvents + 1 end, 0)
ScriptHandlerMgr:getInstance():unregisterScriptHandler(other, 0)
testhost.addChild(scene, other)
t.eq(otherEvents, 0, "calls after unregistering")

events = {}
testhost.removeFromParent(node)  -- the scene held the last reference
t.eq(table.concat(events, ","), "exitTransitionStart,exit,cleanup", "events on removal")

t.eq(tolua.type(node), "ts.Node", "a dead node keeps its type")
t.raises(function() return testhost.tag(node) end, "invalid 'node'", "using a dead node")
t.eq(testhost.tag(other), -1, "a live node still works")
t.done()
