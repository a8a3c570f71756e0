-- What a game calls outside a step that takes a body's shapes out of the space (a component
-- removed, a body taken out, disabled, made static, a shape taken off...) calls the separate
-- handlers of the body's pairs at once. A handler that lets go of the body's node, or of the
-- world's scene, leaves the call to finish on what is still there: each pair is told once,
-- the nodes hear their events in order, and what was let go of is gone afterwards. Then
-- jointed bodies whose nodes a query or contact handler removes, with the scene replaced:
-- the world dies with the joint's removal still waiting, and nothing reaches the freed joint.
local t = require("testlib")

local director = ts.Director:getInstance()
local BEGIN, SEPARATE = 53, 56

-- What a node hears, in order.
local function watch(node)
    local events = {}
    node:registerScriptHandler(function(name) events[#events + 1] = name end)
    return events
end
local HEARD_ALL = "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup"

local function disc(scene, tag, x, y)
    local body = ts.PhysicsBody:createCircle(10)
    body:setContactTestBitmask(-1)
    body:setTag(tag)
    body:getShapes()[1]:setTag(tag)
    local node = ts.Node:create()
    node:setTag(tag)
    node:setPosition(x, y)
    scene:addChild(node)
    node:setPhysicsBody(body)
    return node, body
end

local function physicsScene()
    local scene = ts.Scene:createWithPhysics()
    scene:getPhysicsWorld():setGravity({x = 0, y = 0})
    scene:getPhysicsWorld():setAutoStep(false)
    return scene
end

local function pair(contact)
    local a, b = contact:getShapeA():getTag(), contact:getShapeB():getTag()
    if a > b then a, b = b, a end
    return a .. "-" .. b
end

-- One listener for every world of the test; what each handler does is set per case.
local heard, onBegin, onSeparate = {}, nil, nil
local listener = ts.EventListenerPhysicsContact:create()
listener:registerScriptHandler(function(contact)
    heard[#heard + 1] = "begin " .. pair(contact)
    if onBegin then onBegin(contact) end
    return false  -- the pair passes through: it stays touching until one of it leaves
end, BEGIN)
listener:registerScriptHandler(function(contact)
    heard[#heard + 1] = "separate " .. pair(contact)
    if onSeparate then onSeparate(contact) end
end, SEPARATE)
director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)

-- ---- calls outside a step whose separate handler takes away the node or the scene ----

local calls = {
    {"removeComponent", function(world, node, body) node:removeComponent("PhysicsBody") end},
    {"removeFromWorld", function(world, node, body) body:removeFromWorld() end},
    {"setEnabled(false)", function(world, node, body) body:setEnabled(false) end},
    {"removeShape", function(world, node, body) body:removeShape(body:getShapes()[1]) end},
    {"removeAllShapes", function(world, node, body) body:removeAllShapes() end},
    {"setDynamic(false)", function(world, node, body) body:setDynamic(false) end},
    {"world:removeBody", function(world, node, body) world:removeBody(body) end},
    {"world:removeAllBodies", function(world, node, body) world:removeAllBodies() end},
}

-- The handler lets go of the body's node, in the running scene.
local running = physicsScene()
local world = running:getPhysicsWorld()
testhost.runFrame(running)
for i, call in ipairs(calls) do
    local what = call[1] .. ", the node removed"
    local y = 40 * i
    local node, body = disc(running, 1, 100, y)
    local partner, partnerBody = disc(running, 2, 110, y)
    local bystander, bystanderBody = disc(running, 4, 300, y)  -- touches nothing
    world:step(1 / 60)
    testhost.runFrame()  -- the frame's pool lets go: the scene alone holds the nodes
    local events = watch(node)
    heard = {}
    onSeparate = function() node:removeFromParent() end
    call[2](world, node, body)
    onSeparate = nil
    t.eq(table.concat(heard, ","), "separate 1-2", what .. ": the pair is told once, at the call")
    t.eq(table.concat(events, ","), "exitTransitionStart,exit,cleanup", what .. ": the node's events")
    t.raises(function() node:getTag() end, "invalid 'self'", what .. ": the node is gone")
    t.eq(partner:getParent(), running, what .. ": the partner stays")
    local inWorld = call[1] ~= "world:removeAllBodies"
    t.eq(partnerBody:getWorld() == world, inWorld, what .. ": the partner's body in the world")
    t.eq(bystanderBody:getWorld() == world, inWorld, what .. ": the bystander's body in the world")
    t.eq(#world:getAllBodies(), inWorld and 2 or 0, what .. ": the world's bodies")
    world:step(1 / 60)
    partner:removeFromParent()
    bystander:removeFromParent()
    world:step(1 / 60)
end

-- The handler lets go of the scene, which owns the world: the scene is the script's alone.
for _, call in ipairs(calls) do
    local what = call[1] .. ", the scene let go of"
    local scene = physicsScene()
    scene:retain()
    local sceneWorld = scene:getPhysicsWorld()
    local node, body = disc(scene, 1, 100, 100)
    disc(scene, 2, 110, 100)
    sceneWorld:step(1 / 60)
    testhost.runFrame()
    heard = {}
    onSeparate = function() scene:release() end
    call[2](sceneWorld, node, body)
    onSeparate = nil
    t.eq(table.concat(heard, ","), "separate 1-2", what .. ": the pair is told once, at the call")
    t.raises(function() sceneWorld:getGravity() end, "invalid 'self'", what .. ": the world died with its scene")
    t.raises(function() node:getTag() end, "invalid 'self'", what .. ": the node died with its scene")
end

-- ---- jointed bodies taken away in a query or contact handler, the scene replaced ----

local takers = {
    {"queryRect", function(world, takeAway)
        world:queryRect(function() takeAway() return true end, {x = 90, y = 90, width = 40, height = 20})
    end},
    {"rayCast", function(world, takeAway)
        world:rayCast(function() takeAway() return true end, {x = 0, y = 100}, {x = 300, y = 100})
    end},
    {"queryPoint", function(world, takeAway)
        world:queryPoint(function() takeAway() return true end, {x = 105, y = 100})
    end},
    {"a contact's begin", function(world, takeAway)
        onBegin = takeAway
        world:step(1 / 60)
        onBegin = nil
    end},
}
for _, taker in ipairs(takers) do
    local what = "jointed bodies taken away in " .. taker[1]
    local scene = physicsScene()
    local sceneWorld = scene:getPhysicsWorld()
    local sceneEvents = watch(scene)
    local a, bodyA = disc(scene, 1, 100, 100)
    local b, bodyB = disc(scene, 2, 110, 100)
    local joint = ts.PhysicsJointPin:construct(bodyA, bodyB, {x = 105, y = 100})
    sceneWorld:addJoint(joint)
    testhost.runFrame(scene)
    if taker[1] ~= "a contact's begin" then sceneWorld:step(1 / 60) end
    local aEvents, bEvents = watch(a), watch(b)
    local nextScene = ts.Scene:create()
    local taken = 0
    taker[2](sceneWorld, function()
        taken = taken + 1
        if taken > 1 then return end
        a:removeFromParent()
        b:removeFromParent()
        director:replaceScene(nextScene)
    end)
    t.eq(taken > 0, true, what .. ": the handler ran")
    t.eq(table.concat(aEvents, ","), "exitTransitionStart,exit,cleanup", what .. ": the first node's events")
    t.eq(table.concat(bEvents, ","), "exitTransitionStart,exit,cleanup", what .. ": the second node's events")
    testhost.runFrame()  -- the replaced scene goes, and its world with it
    t.eq(director:getRunningScene(), nextScene, what .. ": the next scene runs")
    t.eq(table.concat(sceneEvents, ","), HEARD_ALL, what .. ": the replaced scene's events")
    t.raises(function() sceneWorld:getGravity() end, "invalid 'self'", what .. ": the world died with its scene")
    t.raises(function() joint:getTag() end, "invalid 'self'", what .. ": the joint died with the world")
    t.raises(function() a:getTag() end, "invalid 'self'", what .. ": the first node is gone")
end

director:getEventDispatcher():removeEventListener(listener)
testhost.runFrame(ts.Scene:create())
t.done()
