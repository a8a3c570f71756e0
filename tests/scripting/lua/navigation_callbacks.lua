-- Move callbacks that change what the navigation step walks, in a running scene stepped by
-- the director: one replaces the scene's mesh, one takes its agent's node out, one lets go
-- of its agent, one steps the mesh again; and a node that removes its components. An agent
-- taken off its mesh, its node or the tree stops: no more callbacks, its node stays where it
-- is. The other agents go on.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
local fixtures = here .. "../../navmesh/fixtures/"
local director = ts.Director:getInstance()

local function newMesh()
    local mesh = ts.NavMesh:create(fixtures .. "floor_block.bin", fixtures .. "floor_block.gset")
    t.eq(tolua.type(mesh), "ts.NavMesh")
    return mesh
end

local function dead(object)
    return not pcall(function() return object:getReferenceCount() end)
end

-- A running scene with a mesh, and `count` agents on nodes along x = -4, each walking to
-- x = 4 and counting its callbacks (`calls[i]`); `onMove[i]`, when set, runs in agent i's
-- callback. Nodes and agents are the scene's and the mesh's only: the script keeps none.
local function walkers(count)
    local scene = ts.Scene:create()
    local mesh = newMesh()
    scene:setNavMesh(mesh)
    testhost.runFrame(scene)
    local world = {scene = scene, mesh = mesh, nodes = {}, agents = {}, calls = {}, onMove = {}}
    for i = 1, count do
        local node = ts.Node:create()
        node:setPosition3D({x = -4, y = 0, z = -4 + 2 * i})
        local agent = ts.NavMeshAgent:create({radius = 0.5, maxSpeed = 4})
        node:addComponent(agent)
        scene:addChild(node)
        t.ok(agent:getAgentID() ~= -1, "agent " .. i .. " joined the scene's mesh")
        world.nodes[i], world.agents[i], world.calls[i] = node, agent, 0
        agent:move({x = 4, y = 0, z = -4 + 2 * i}, function(who)
            world.calls[i] = world.calls[i] + 1
            t.ok(rawequal(who, agent), "the callback names its agent")
            if world.onMove[i] then world.onMove[i]() end
        end)
    end
    return world
end

local function frames(world, n)
    for _ = 1, n do testhost.runFrame(world.scene) end
end

-- A callback that replaces the scene's mesh: the old one, which only the scene held, goes
-- after its step, which stops there; its agents leave with it.
do
    local world = walkers(2)
    frames(world, 3)
    local old = world.mesh
    local replacement = newMesh()
    local callsAtSwap
    world.onMove[1] = function()
        world.onMove[1] = nil
        world.scene:setNavMesh(replacement)
        callsAtSwap = {world.calls[1], world.calls[2]}
    end
    frames(world, 1)
    t.ok(rawequal(world.scene:getNavMesh(), replacement), "the scene keeps the new mesh")
    t.ok(dead(old), "the old mesh is freed after its step")
    t.eq(world.calls[2], callsAtSwap[2], "its step went no further than the callback")
    local x = {world.nodes[1]:getPositionX(), world.nodes[2]:getPositionX()}
    frames(world, 5)
    for i = 1, 2 do
        t.eq(world.calls[i], callsAtSwap[i], "agent " .. i .. " of the old mesh is called no more")
        t.eq(world.agents[i]:getAgentID(), -1, "agent " .. i .. " left the crowd")
        t.eq(world.nodes[i]:getPositionX(), x[i], "node " .. i .. " stays where it is")
    end
end

-- A callback that takes its agent's node out of the tree: node and agent are freed (nothing
-- else keeps them) once the step is done with them; the next agent goes on.
do
    local world = walkers(2)
    frames(world, 2)
    world.onMove[1] = function() world.nodes[1]:removeFromParent() end
    frames(world, 1)
    local called = world.calls[1]
    t.ok(dead(world.agents[1]) and dead(world.nodes[1]), "the agent and its node are freed")
    local before = world.calls[2]
    local x = world.nodes[2]:getPositionX()
    frames(world, 5)
    t.eq(world.calls[1], called, "the freed agent is called no more")
    t.eq(world.calls[2], before + 5, "the other agent is called each frame")
    t.ok(world.nodes[2]:getPositionX() > x, "and walks on")
end

-- The same with the node kept by the script: the agent leaves its mesh and stops.
do
    local world = walkers(1)
    local node, agent = world.nodes[1], world.agents[1]
    node:retain()
    frames(world, 2)
    world.onMove[1] = function() node:removeFromParent() end
    frames(world, 1)
    local called = world.calls[1]
    t.eq(agent:getAgentID(), -1, "the agent of a node taken out leaves its crowd")
    local x = node:getPositionX()
    frames(world, 3)
    t.eq(world.calls[1], called, "and is called no more")
    t.eq(node:getPositionX(), x, "its node stays where it is")
    node:release()
end

-- A node taken out after its scene changed meshes leaves the mesh it is in, which the script
-- keeps and steps itself.
do
    local world = walkers(1)
    local old, node = world.mesh, world.nodes[1]
    old:retain()
    node:retain()
    frames(world, 1)
    world.scene:setNavMesh(newMesh())
    node:removeFromParent()
    local called = world.calls[1]
    t.eq(world.agents[1]:getAgentID(), -1, "the agent left the old mesh's crowd")
    for _ = 1, 3 do old:update(1 / 60) end
    t.eq(world.calls[1], called, "and the old mesh calls it no more")
    node:release()
    old:release()
end

-- A node that removes its components, between frames and from the callback itself.
for _, fromCallback in ipairs({false, true}) do
    local world = walkers(2)
    local node, agent = world.nodes[1], world.agents[1]
    agent:retain()
    frames(world, 2)
    if fromCallback then
        world.onMove[1] = function() node:removeAllComponents() end
        frames(world, 1)
    else
        node:removeComponent(agent)
    end
    local what = fromCallback and " (from its callback)" or ""
    local called = world.calls[1]
    t.eq(agent:getAgentID(), -1, "an agent removed from its node leaves its crowd" .. what)
    t.eq(agent:getOwner(), nil, "and has no node" .. what)
    local x = node:getPositionX()
    local before = world.calls[2]
    frames(world, 4)
    t.eq(world.calls[1], called, "it is called no more" .. what)
    t.eq(node:getPositionX(), x, "its node stays where it is" .. what)
    t.eq(world.calls[2], before + 4, "the other agent goes on" .. what)
    agent:release()
end

-- A callback that lets go of its agent, which a script put on the mesh itself and which
-- nothing else holds: the step finishes with it before it is freed.
do
    local world = walkers(1)
    local loose = ts.NavMeshAgent:create({radius = 0.5})
    world.mesh:addNavMeshAgent(loose)
    t.ok(loose:getAgentID() ~= -1, "a script's agent joins the mesh")
    frames(world, 1)  -- the frame's pool gives its reference back: the mesh holds it alone
    local looseCalls = 0
    loose:move({x = 4, y = 0, z = 4}, function()
        looseCalls = looseCalls + 1
        world.mesh:removeNavMeshAgent(loose)
    end)
    frames(world, 3)
    t.eq(looseCalls, 1, "the agent let go of is called once")
    t.ok(dead(loose), "and freed")
    t.eq(world.calls[1], 4, "the scene's agent is called each frame")
end

-- A callback that steps the mesh again: ignored with a log line.
do
    local refusal = "NavMesh: update asked for inside a step of the same object is ignored"
    local _, before = testhost.logged(refusal)
    local world = walkers(2)
    world.onMove[1] = function() world.mesh:update(1 / 60) end
    frames(world, 4)
    t.eq(world.calls[1], 4, "the stepping agent is called once a frame")
    t.eq(world.calls[2], 4, "and so is the other")
    local _, after = testhost.logged(refusal)
    t.eq(after - before, 4, "each nested step is refused with a log line")
end

-- A callback that sets another: the new one is called from the next step on.
do
    local world = walkers(1)
    local agent = world.agents[1]
    local second = 0
    world.onMove[1] = function()
        world.onMove[1] = nil
        agent:move({x = 4, y = 0, z = 0}, function() second = second + 1 end)
    end
    frames(world, 3)
    t.eq(world.calls[1], 1, "the first callback is called once")
    t.eq(second, 2, "the one it set, in each later step")
end

t.done()
