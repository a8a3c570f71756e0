-- 3D physics and navigation from scripts: bodies from description tables, ray casts as
-- tables, array shape factories, collision tables, physics sprites, the scene's worlds and
-- an agent moved with a Lua progress function.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
ts.FileUtils:getInstance():addSearchPath(here .. "../../3d/fixtures/", true)
local navFixtures = here .. "../../navmesh/fixtures/"

local function near(actual, expected, what, tolerance)
    t.ok(math.abs(actual - expected) < (tolerance or 1e-4),
        string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)))
end

local scene = ts.Scene:createWithPhysics()
scene:retain()
local world = scene:getPhysics3DWorld()
t.eq(tolua.type(world), "ts.Physics3DWorld")
t.eq(ts.Scene:create():getPhysics3DWorld(), nil)

-- A description with only a mass and a shape: zero inertia given, identity transform, sleep allowed.
local box = ts.Physics3DShape:createBox({x = 1, y = 1, z = 1})
t.eq(tolua.type(box), "ts.Physics3DShape")
local body = ts.Physics3DRigidBody:create({mass = 1, shape = box})
t.eq(tolua.type(body), "ts.Physics3DRigidBody")
near(body:getInvMass(), 1, "mass 1")
t.eq(ts.Physics3DRigidBody:create({mass = 1}), nil)
t.raises(function() ts.Physics3DRigidBody:create(5) end,
    "invalid arguments in function 'lua_tessera_physics3d_Physics3DRigidBody_create'")
t.raises(function() ts.Physics3DRigidBody:create() end, "ts.Physics3DRigidBody:create has wrong number of arguments: 0, was expecting 1")

-- A slab and a falling box with a collision function.
local slabShape = ts.Physics3DShape:createBox({x = 20, y = 1, z = 20})
local slab = ts.Physics3DRigidBody:create({mass = 0, shape = slabShape,
    originalTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5, 0, 1}})
local falling = ts.Physics3DRigidBody:create({mass = 1, shape = box,
    originalTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1}})
world:addPhysics3DObject(slab)
world:addPhysics3DObject(falling)
local collision
falling:setCollisionCallback(function(info) collision = collision or info end)
t.raises(function() falling:setCollisionCallback() end, "ts.Physics3DObject:setCollisionCallback has wrong number of arguments: 0, was expecting 1")
for _ = 1, 90 do world:stepSimulate(1 / 60) end
t.ok(collision ~= nil, "the box reported its landing")
t.ok(collision.objA == falling or collision.objB == falling, "the record names the box")
t.ok(#collision.collisionPointList >= 1, "with its contact points")
t.ok(collision.collisionPointList[1].worldNormalOnB.y ~= nil, "each point carries five vectors")

-- Ray casts hand back a new table; a miss has no object.
local hit, result = world:rayCast({x = 0, y = 10, z = 0}, {x = 0, y = -10, z = 0}, {})
t.eq(hit, true)
t.eq(result.hitObj, falling)
near(result.hitPosition.y, 1, "top of the resting box", 0.05)
local missed, none = world:rayCast({x = 50, y = 10, z = 50}, {x = 60, y = 10, z = 50}, {})
t.eq(missed, false)
t.eq(none.hitObj, nil)
t.raises(function() world:rayCast({x = 0, y = 0, z = 0}) end, "ts.Physics3DWorld:rayCast has wrong number of arguments: 1, was expecting 3 \n")

-- Array shapes: an array shorter than its count is refused, not read past.
local tri = {{x = 0, y = 0, z = 0}, {x = 1, y = 0, z = 0}, {x = 0, y = 0, z = 1}}
t.eq(tolua.type(ts.Physics3DShape:createMesh(tri, 1)), "ts.Physics3DShape")
t.raises(function() ts.Physics3DShape:createMesh(tri, 2) end,
    "invalid arguments in function 'lua_tessera_physics3d_Physics3DShape_createMesh'")
local heights = {0, 1, 2, 3, 4, 5}
t.eq(tolua.type(ts.Physics3DShape:createHeightfield(3, 2, heights, 1, 0, 5, true, false)), "ts.Physics3DShape")
t.raises(function() ts.Physics3DShape:createHeightfield(3, 3, heights, 1, 0, 5, true, false) end,
    "invalid arguments in function 'lua_tessera_physics3d_Physics3DShape_createHeightfield'")
t.raises(function() ts.Physics3DShape:createHeightfield(3, 2, heights, 1, 0, 5, true) end,
    "ts.Physics3DShape:createHeightfield has wrong number of arguments: 7, was expecting 8")
local compound = ts.Physics3DShape:createCompoundShape({{box, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1}}, "skipped"})
t.eq(compound:getShapeType(), 8)

-- A component on a node and a physics sprite from a model.
local component = ts.Physics3DComponent:create(body, {x = 0, y = 1, z = 0})
t.eq(tolua.type(component), "ts.Physics3DComponent")
t.eq(tolua.type(ts.Physics3DComponent:create()), "ts.Physics3DComponent")
local sprite = ts.PhysicsSprite3D:create("base_v0_7.c3b", {mass = 1, shape = box})
t.eq(tolua.type(sprite), "ts.PhysicsSprite3D")
t.eq(tolua.type(sprite:getPhysicsObj()), "ts.Physics3DRigidBody")
t.raises(function() ts.PhysicsSprite3D:create("base_v0_7.c3b") end, "ts.PhysicsSprite3D:create has wrong number of arguments: 1, was expecting 2")

-- Constraints: one-body forms leave the other body nil.
local hinge = ts.Physics3DHingeConstraint:create(body, {x = 0, y = 1, z = 0}, {x = 0, y = 0, z = 1}, false)
t.eq(hinge:getBodyB(), nil)
local slider = ts.Physics3DSliderConstraint:create(body, falling,
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, true)
slider:setLowerAngLimit(4.0)
near(slider:getLowerAngLimit(), 4.0 - 2 * math.pi, "slider limit in one turn")

-- Navigation: the mesh on the scene and an agent moved with a progress function.
local mesh = ts.NavMesh:create(navFixtures .. "floor_block.bin", navFixtures .. "floor_block.gset")
t.eq(tolua.type(mesh), "ts.NavMesh")
t.eq(ts.NavMesh:create(navFixtures .. "bad_magic.bin", navFixtures .. "floor_block.gset"), nil)
-- A damaged set whose one tile would crash the tile builder: refused, and the script goes on.
t.eq(ts.NavMesh:create(navFixtures .. "no_usable_tile.bin", navFixtures .. "floor_block.gset"), nil)
-- A set without tiles (nothing walkable in its geometry) is a mesh all the same.
t.eq(tolua.type(ts.NavMesh:create(navFixtures .. "empty.bin", navFixtures .. "floor_block.gset")), "ts.NavMesh")
-- Pillars in rows, built by the builder at its default size: every tile loads.
t.eq(tolua.type(ts.NavMesh:create(navFixtures .. "colonnade.bin", navFixtures .. "floor_block.gset")), "ts.NavMesh")
t.eq(scene:setNavMesh(mesh), scene)
t.eq(scene:getNavMesh(), mesh)
t.raises(function() scene:setNavMesh(5) end, "invalid arguments in function 'lua_tessera_Scene_setNavMesh'")
local agent = ts.NavMeshAgent:create({radius = 0.5, maxSpeed = 4})
near(agent:getRadius(), 0.5, "radius from the table")
near(agent:getHeight(), 2, "height default")
local walker = ts.Node:create()
walker:setPosition3D({x = -4, y = 0, z = 0})
scene:addChild(walker)
walker:addComponent(agent)
agent:onEnter()
local reports = 0
local lastTime = 0
t.eq(agent:move({x = 4, y = 0, z = 0}, function(who, time)
    reports = reports + 1
    lastTime = time
    t.eq(who, agent)
end), agent)
t.raises(function() agent:move() end, "ts.NavMeshAgent:move has wrong number of arguments: 0, was expecting 1 \n")
t.raises(function() agent:move(5) end, "invalid arguments in function 'lua_tessera_navmesh_NavMeshAgent_move'")
for _ = 1, 240 do mesh:update(1 / 30) end
t.ok(reports > 100, "progress reported every frame")
near(walker:getPosition3D().x, 4, "the agent reached its target", 0.3)
t.eq(agent:move({x = -4, y = 0, z = 0}), agent)

local obstacle = ts.NavMeshObstacle:create(0.5, 2)
near(obstacle:getRadius(), 0.5, "obstacle radius")

scene:release()
t.done()
