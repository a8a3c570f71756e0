-- A 2D world stepped from a handler its own step or query runs, and a navigation mesh loaded
-- a second time while its agents walk on it.
local t = require("testlib")

local STEP = 1 / 60

local logCount = t.logCount

-- A body removed in a contact handler leaves the space at the next step's start, where the
-- library calls its pair's separate handler; the handler steps the world. The step is
-- refused as a step inside a step, not as one inside a query.
local refusal = "physics: PhysicsWorld::update asked for inside a step of the same object is ignored"
local queryRefusal = "physics: a step asked for inside a query of the same world is ignored"
do
    local scene = ts.Scene:createWithPhysics()
    scene:retain()
    local world = scene:getPhysicsWorld()
    world:setGravity({x = 0, y = 0})
    world:setAutoStep(false)
    local function disc(tag, x, vx)
        local body = ts.PhysicsBody:createCircle(10)
        body:setContactTestBitmask(-1)
        body:setTag(tag)
        body:setVelocity({x = vx, y = 0})
        local node = ts.Node:create()
        node:setPosition(x, 100)
        scene:addChild(node)
        node:setPhysicsBody(body)
        return node, body
    end
    local _, still = disc(1, 100, 0)
    local drifter = disc(3, 300, 60)
    disc(2, 110, 0)
    local heard, depth, deepest = {}, 0, 0
    local listener = ts.EventListenerPhysicsContact:create()
    listener:registerScriptHandler(function()
        heard[#heard + 1] = "begin"
        still:removeFromWorld()
        return true
    end, 53)
    listener:registerScriptHandler(function()
        heard[#heard + 1] = "separate"
        depth = depth + 1
        deepest = math.max(deepest, depth)
        world:step(STEP)
        depth = depth - 1
    end, 56)
    scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
    local before, queryBefore = logCount(refusal), logCount(queryRefusal)
    for _ = 1, 3 do world:step(STEP) end
    t.eq(table.concat(heard, ","), "begin,separate", "the pair begins once and separates once")
    t.eq(deepest, 1, "the separate handler runs once")
    t.eq(logCount(refusal) - before, 1, "its step is refused with a log line")
    t.eq(logCount(queryRefusal) - queryBefore, 0, "as a step inside a step")
    t.ok(math.abs(drifter:getPositionX() - 303) < 0.01,
        "a body moving 60 per second moved three frames' way: " .. drifter:getPositionX())
    scene:getEventDispatcher():removeEventListener(listener)

    -- A query's handler steps the world: the library is inside the query's walk.
    local queryBefore = logCount(queryRefusal)
    local x = drifter:getPositionX()
    local reported = 0
    world:queryPoint(function()
        reported = reported + 1
        world:step(STEP)
        return true
    end, {x = x, y = 100})
    t.eq(reported, 1, "the query reports the body under the point")
    t.eq(drifter:getPositionX(), x, "and the world did not move")
    t.eq(logCount(queryRefusal) - queryBefore, 1, "its step is refused with a log line")
    t.eq(logCount(refusal) - before, 1, "as a step inside a query")
    world:step(STEP)
    t.ok(drifter:getPositionX() > x, "the world steps again after the query")
    scene:release()
end

-- A mesh loaded a second time, from its agent's move callback and from outside: refused,
-- and the agent walks on the first mesh to its goal.
do
    local fixtures = TEST_FIXTURES .. "/../../navmesh/fixtures/"
    local refusal = "NavMesh: initWithFilePath(" .. fixtures .. "colonnade.bin) on a mesh made from "
    local before = logCount(refusal)
    local scene = ts.Scene:createWithPhysics()
    scene:retain()
    local mesh = ts.NavMesh:create(fixtures .. "floor_block.bin", fixtures .. "floor_block.gset")
    scene:setNavMesh(mesh)
    local agent = ts.NavMeshAgent:create({radius = 0.5, maxSpeed = 4})
    local walker = ts.Node:create()
    walker:setPosition3D({x = -4, y = 0, z = 0})
    scene:addChild(walker)
    walker:addComponent(agent)
    agent:onEnter()
    local reloads, answers = 0, {}
    agent:move({x = 4, y = 0, z = 0}, function()
        if reloads < 3 then
            reloads = reloads + 1
            answers[#answers + 1] = tostring(mesh:initWithFilePath(fixtures .. "colonnade.bin", fixtures .. "floor_block.gset"))
        end
    end)
    for _ = 1, 120 do mesh:update(1 / 30) end
    t.eq(mesh:initWithFilePath(fixtures .. "colonnade.bin", fixtures .. "floor_block.gset"), false,
        "a second load is refused")
    t.eq(table.concat(answers, ","), "false,false,false", "from the move callback too")
    t.eq(logCount(refusal) - before, 4, "each with a log line")
    for _ = 1, 120 do mesh:update(1 / 30) end
    t.ok(math.abs(walker:getPosition3D().x - 4) < 0.3, "the agent reached its goal: " .. walker:getPosition3D().x)
    scene:release()

    -- A mesh whose first load failed part way is empty again, and loads.
    local fresh = ts.NavMesh:new()
    t.eq(fresh:initWithFilePath(fixtures .. "no_usable_tile.bin", fixtures .. "floor_block.gset"), false,
        "a set without a usable tile is refused")
    t.eq(fresh:initWithFilePath(fixtures .. "floor_block.bin", fixtures .. "floor_block.gset"), true,
        "the mesh then loads another")
    t.eq(fresh:getTileCount() > 0, true, "with its tiles")
end

t.done()
