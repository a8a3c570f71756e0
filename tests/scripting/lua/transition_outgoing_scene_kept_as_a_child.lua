-- A transition whose outgoing scene a script keeps as a child (here of the transition's own
-- incoming scene) takes it out of that tree as it enters, as it does its incoming scene: the
-- outgoing scene runs once, under the transition, and leaves once when the transition ends.
-- The frame is 64x48 pixels.
local t = require("testlib")

local director = ts.Director:getInstance()

local out = ts.Scene:create()
local outEvents = t.track(out)
testhost.runFrame(out)
local incoming = ts.Scene:create()
local incomingEvents = t.track(incoming)
local transition = ts.TransitionFade:create(0.05, incoming)  -- over the running scene
transition:retain()
director:pushScene(incoming)
testhost.runFrame()
incoming:addChild(out)
t.eq(outEvents(), "enter,enterTransitionFinish,exitTransitionStart,exit,enter,enterTransitionFinish",
     "pushed over, the scene entered again as a child of the incoming scene")

director:pushScene(transition)
testhost.runFrame()
t.eq(out:getParent(), nil, "the transition took its outgoing scene out of the tree")
t.ok(out:isRunning(), "the outgoing scene runs under the transition")
incoming:removeChild(out)  -- no longer its child: nothing happens to it
t.ok(out:isRunning(), "removed from where it was no longer, it runs on")

for _ = 1, 30 do
    if director:getRunningScene() == incoming then break end
    testhost.runFrame()
end
t.eq(director:getRunningScene(), incoming, "the transition ended")
t.ok(not out:isRunning(), "the outgoing scene left with the transition")
for name, events in pairs({out = outEvents(), incoming = incomingEvents()}) do
    local list = {}
    for event in events:gmatch("[^,]+") do list[#list + 1] = event end
    t.wellFormedEvents(list, name)
end
transition:release()
director:popToRootScene()
testhost.runFrame()

t.done()
