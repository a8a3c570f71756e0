-- 2D physics from scripts: worlds stepped by hand, bodies and shapes from point arrays,
-- contact handlers and their verdicts, queries with Lua callbacks, the constants, and the
-- clean errors a script gets from a world, joint or contact that has died.
local t = require("testlib")

local function near(actual, expected, what, tolerance)
    t.ok(math.abs(actual - expected) < (tolerance or 1e-4),
        string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)))
end

t.eq(PHYSICS_INFINITY, math.huge)
t.eq(ts.PhysicsWorld.DEBUGDRAW_ALL,
    ts.PhysicsWorld.DEBUGDRAW_SHAPE + ts.PhysicsWorld.DEBUGDRAW_JOINT + ts.PhysicsWorld.DEBUGDRAW_CONTACT)
t.eq(ts.PhysicsWorld.DEBUGDRAW_NONE, 0)

local scene = ts.Scene:createWithPhysics()
scene:retain()
local world = scene:getPhysicsWorld()
t.eq(tolua.type(world), "ts.PhysicsWorld")
t.eq(world:getScene(), scene)
t.eq(ts.Scene:create():getPhysicsWorld(), nil)
near(world:getGravity().y, -98, "default gravity")
world:setGravity({x = 0, y = 0})
world:setAutoStep(false)

local function place(body, x, y)
    local node = ts.Node:create()
    node:setPosition(x, y)
    scene:addChild(node)
    node:setPhysicsBody(body)
    return node
end

-- Bodies from point arrays: the body creators' material is (0.1, 0.5, 0.5), the shapes' zeros.
local square = {{x = -5, y = -5}, {x = -5, y = 5}, {x = 5, y = 5}, {x = 5, y = -5}}
local body = ts.PhysicsBody:createPolygon(square)
t.eq(tolua.type(body), "ts.PhysicsBody")
local shape = body:getShapes()[1]
near(shape:getDensity(), 0.1, "body density")
near(shape:getRestitution(), 0.5, "body restitution")
near(shape:getFriction(), 0.5, "body friction")
near(body:getMass(), 10, "mass from density and area")
local bare = ts.PhysicsShapePolygon:create(square)
t.eq(tolua.type(bare), "ts.PhysicsShapePolygon")
t.eq(bare:getDensity(), 0)
t.eq(bare:getFriction(), 0)
local heavy = ts.PhysicsShapePolygon:create(square, {density = 2, restitution = 0, friction = 1}, {x = 10, y = 0})
t.eq(heavy:getMass(), 200)
t.eq(#heavy:getPoints(), 4)
near(heavy:getPoints()[1].x, 5, "offset moves the points")
t.eq(#ts.PhysicsShapeBox:create({width = 4, height = 6}):getPoints(), 4)
t.eq(#ts.PhysicsShapeEdgeBox:create({width = 4, height = 6}):getPoints(), 4)
t.eq(#ts.PhysicsShapeEdgeChain:create({{x = 0, y = 0}, {x = 1, y = 0}, {x = 1, y = 1}}):getPoints(), 3)
t.eq(#ts.PhysicsShapeEdgePolygon:create({{x = 0, y = 0}, {x = 1, y = 0}, {x = 1, y = 1}}):getPoints(), 3)
t.eq(#ts.PhysicsShapeEdgeChain:create({{x = 0, y = 0}}):getPoints(), 0, "a chain of one point")
t.eq(ts.PhysicsBody:createEdgeChain(square, {density = 1, restitution = 0, friction = 0}, 2):getShapes()[1]:getType(), 7)
near(ts.PhysicsShapePolygon:calculateArea(square), 100, "area")
t.eq(ts.PhysicsShapePolygon:calculateMoment(PHYSICS_INFINITY, square), math.huge)
local moved = ts.PhysicsShape:recenterPoints({{x = 0, y = 0}, {x = 2, y = 0}, {x = 2, y = 2}, {x = 0, y = 2}},
    {x = 10, y = 10})
near(moved[1].x, 9, "recentred x")
near(moved[3].y, 11, "recentred y")
near(ts.PhysicsShape:getPolyonCenter(square).x, 0, "centre")

-- Points a script cannot use give nil and a log line; nothing stops the process.
t.eq(ts.PhysicsShapePolygon:create({{x = 0, y = 0}, {x = 1, y = 1}}), nil, "two points")
t.eq(ts.PhysicsBody:createPolygon({{x = 0, y = 0}, {x = 1, y = 1}, {x = 2, y = 2}}), nil, "no area")
t.eq(ts.PhysicsBody:createPolygon({}), nil, "no points")
t.eq(ts.PhysicsShapePolygon:create({{x = 0, y = 0}, {x = 0 / 0, y = 1}, {x = 2, y = 0}}), nil, "not a number")
local hull = ts.PhysicsShapePolygon:create({{x = 0, y = 0}, {x = 4, y = 0}, {x = 4, y = 4}, {x = 1, y = 1}})
t.eq(#hull:getPoints(), 3, "a hull of the points")
t.ok(testhost.logged("convex hull"), "the hull is logged")
t.eq(ts.PhysicsShapePolygon:create(5), nil)
t.ok(testhost.logged("Invalid Native Object"), "a point argument that is not a table")

-- Count errors name the bare function.
t.raises(function() ts.PhysicsBody:createPolygon() end, "createPolygon has wrong number of arguments: 0, was expecting 2\n ")
t.raises(function() world:rayCast(function() end) end, "rayCast has wrong number of arguments: 1, was expecting 3 \n")
t.raises(function() body:getJoints(1) end, "getJoints has wrong number of arguments: 1, was expecting 0 \n")
local listener = ts.EventListenerPhysicsContact:create()
t.raises(function() listener:registerScriptHandler(function() end) end,
    "'registerScriptHandler' has wrong number of arguments: 1, was expecting 2\n")

-- Two discs that meet: the begin handler's answer decides.
local function meeting(answer)
    local a = ts.PhysicsBody:createCircle(10)
    local b = ts.PhysicsBody:createCircle(10)
    a:setContactTestBitmask(-1)
    b:setContactTestBitmask(-1)
    local na = place(a, 100, 100)
    local nb = place(b, 110, 100)
    local heard = {}
    local l = ts.EventListenerPhysicsContact:create()
    l:registerScriptHandler(function(contact)
        heard.begin = tolua.type(contact)
        heard.contact = contact
        heard.shapes = {contact:getShapeA(), contact:getShapeB()}
        heard.data = contact:getContactData()
        return answer
    end, 53)
    l:registerScriptHandler(function(contact, solve)
        heard.solve = tolua.type(solve)
        heard.friction = solve:getFriction()
        solve:setRestitution(0)
        heard.kept = solve
        return true
    end, 54)
    l:registerScriptHandler(function(contact, solve) heard.post = (heard.post or 0) + 1 end, 55)
    l:registerScriptHandler(function(contact) heard.separate = contact:getEventCode() end, 56)
    scene:getEventDispatcher():addEventListenerWithFixedPriority(l, 1)
    for _ = 1, 3 do world:step(1 / 60) end
    heard.apart = nb:getPositionX() - na:getPositionX() > 10.5
    na:removeComponent("PhysicsBody")
    nb:removeComponent("PhysicsBody")
    scene:getEventDispatcher():removeEventListener(l)
    return heard
end

local accepted = meeting(true)
t.eq(accepted.begin, "ts.PhysicsContact")
t.eq(tolua.type(accepted.shapes[1]), "ts.PhysicsShapeCircle")
t.eq(accepted.data.POINT_MAX, 4)
t.eq(#accepted.data.points, 1)
t.eq(accepted.solve, "ts.PhysicsContactPreSolve")
near(accepted.friction, 0.25, "pair friction")
t.ok(accepted.post >= 1, "post-solve heard")
t.eq(accepted.separate, 4, "separate on removal")
t.ok(accepted.apart, "an accepted pair collides")
t.ok(meeting(1).apart, "1 accepts")
t.ok(not meeting(nil).apart, "nothing rejects")
t.ok(not meeting(0.5).apart, "0.5 counts as 0")
t.ok(not meeting(false).apart, "false rejects")
-- Contacts and solve records do not outlive their callbacks.
t.raises(function() accepted.contact:getShapeA() end, "invalid 'self'")
t.raises(function() accepted.kept:getFriction() end, "invalid 'self'")

-- Queries: the callback's answer stops or continues; ids live for one query only.
for i = 1, 3 do place(ts.PhysicsBody:createCircle(10), 100 * i, 300) end
world:step(1 / 60)  -- bodies take their nodes' places in the world's frame update
local handlers = t.handlerCount()
local hits = 0
local returned = world:rayCast(function(w, info)
    hits = hits + 1
    t.eq(w, world)
    t.eq(tolua.type(info.shape), "ts.PhysicsShapeCircle")
    near(info.contact.y, 300, "contact y")
    near(info.ended.x, 400, "end point")
    t.ok(info.fraction > 0 and info.fraction < 1, "fraction")
    return false
end, {x = 0, y = 300}, {x = 400, y = 300})
t.eq(hits, 1)
t.eq(returned, world)
local all = 0
world:rayCast(function() all = all + 1; return 1 end, {x = 0, y = 300}, {x = 400, y = 300})
t.eq(all, 3)
local found = {}
world:queryRect(function(w, s) found[#found + 1] = s; return true end, {x = 50, y = 250, width = 200, height = 100})
t.eq(#found, 2)
local points = 0
world:queryPoint(function(w, s) points = points + 1 end, {x = 300, y = 300})
t.eq(points, 1)
t.eq(t.handlerCount(), handlers, "query handlers released")
-- A rectangle or point that does not convert gives nothing back and keeps no handler.
t.eq(select("#", world:queryRect(function() return true end, 5)), 0)
t.eq(select("#", world:queryPoint(function() return true end, "here")), 0)
t.eq(t.handlerCount(), handlers, "no handler kept after a failed conversion")

-- Joints go to scripts as plain objects of their kind, and die cleanly.
local ja = ts.PhysicsBody:createCircle(5)
local jb = ts.PhysicsBody:createCircle(5)
place(ja, 0, 0)
place(jb, 50, 0)
world:step(1 / 60)
t.eq(#ja:getJoints(), 0)
local spring = ts.PhysicsJointSpring:construct(ja, jb, {x = 0, y = 0}, {x = 0, y = 0}, 10, 1)
near(spring:getRestLength(), 50, "rest length before installation")
world:addJoint(spring)
world:step(1 / 60)
t.eq(#ja:getJoints(), 1)
t.eq(tolua.type(ja:getJoints()[1]), "ts.PhysicsJointSpring")
t.eq(spring:getBodyA(), ja)
world:removeJoint(spring, true)
t.raises(function() spring:getRestLength() end, "invalid 'self'")

-- A 2D body from create() has no node: onAdd has nothing to attach to.
local body2d = ts.PhysicsBody:create()
body2d:onAdd()
t.eq(body2d:getNode(), nil, "onAdd without a node attaches to nothing")
local node = ts.Node:create()
node:addComponent(body2d)
t.eq(node:getPhysicsBody(), body2d, "adding it to a node still attaches it")

-- The world dies with its scene.
scene:release()
testhost.runFrame()
t.raises(function() world:getGravity() end, "invalid 'self'")

t.done()
