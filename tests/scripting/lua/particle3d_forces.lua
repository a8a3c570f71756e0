-- Emitters, affectors, observers and the ribbon-trail renderer of a particle script
-- from Lua: the components under their Lua types, a technique stepped by hand and its
-- particles read through the pool.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
local fixtures = here .. "../../particle3d/fixtures/"

local system = ts.PUParticleSystem3D:create(fixtures .. "scripts/forces.pu")
t.eq(tolua.type(system), "ts.PUParticleSystem3D")
local sparks = system:getChildren()[1]
t.eq(sparks:getName(), "sparks")
t.eq(tolua.type(sparks:getEmitters()[1]), "ts.PUPointEmitter")
t.eq(sparks:getAffectorCount(), 4)
local wind = sparks:getAffector(0)
t.eq(tolua.type(wind), "ts.PULinearForceAffector")
t.eq(wind:getForceVector().x, 4)
t.eq(tolua.type(sparks:getAffector(1)), "ts.PUGravityAffector")
t.eq(sparks:getAffector(1):getGravity(), 0)
local floor = sparks:getAffector(2)
t.eq(tolua.type(floor), "ts.PUPlaneCollider")
t.eq(floor:getBouncyness(), 0.5)
t.eq(tolua.type(sparks:getAffector(3)), "ts.PUFlockCenteringAffector")
local first = sparks:getObservers()[1]
t.eq(tolua.type(first), "ts.PUOnCountObserver")
t.eq(first:getThreshold(), 3)
t.eq(tolua.type(first:getEventHandlers()[1]), "ts.PUDoExpireEventHandler")
local render = sparks:getRender()
t.eq(tolua.type(render), "ts.PURibbonTrailRender")
t.eq(render:getMaxChainElements(), 8)
t.eq(render:getTrailLength(), 40)

-- A hand-made gravity affector pulls a hand-made technique's particle.
local gravity = ts.PUGravityAffector:create()
t.eq(tolua.type(gravity), "ts.PUGravityAffector")
gravity:setGravity(3)
t.eq(gravity:getGravity(), 3)
t.eq(tolua.type(ts.PUOnRandomObserver:create()), "ts.PUOnRandomObserver")
t.eq(tolua.type(ts.PUDoPlacementParticleEventHandler:create()), "ts.PUDoPlacementParticleEventHandler")
t.eq(tolua.type(ts.PUSlaveBehaviour:create()), "ts.PUSlaveBehaviour")
t.eq(tolua.type(ts.PUSphereSurfaceEmitter:create()), "ts.PUSphereSurfaceEmitter")

-- Stepped by hand: the count observer expires the first two particles, and the wind
-- pushes the others along x while they rise.
system:startParticleSystem()
for _ = 1, 5 do
    sparks:update(0.1)
end
t.eq(sparks:getAliveParticleCount(), 3, "five emitted, the first two expired by the handler")
local oldest = sparks:getParticlePool():getActiveDataList()[1]
t.ok(oldest.direction.x > 0, "the wind pushed the particle along x")
t.ok(oldest.direction.y > 9, "still rising")
system:stopParticleSystem()
t.done()
