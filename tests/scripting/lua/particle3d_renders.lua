-- Renderers, shape emitters and the look affectors of a particle script from Lua: a
-- scripted sheet of billboards and a box technique stepped by hand, read through the
-- pool, the renders and their visibility; components made from Lua.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
local fixtures = here .. "../../particle3d/fixtures/"

local system = ts.PUParticleSystem3D:create(fixtures .. "fx/scripts/cells.pu")
t.eq(tolua.type(system), "ts.PUParticleSystem3D")
local sheet = system:getChildren()[1]
local render = sheet:getRender()
t.eq(tolua.type(render), "ts.PUParticle3DQuadRender")
t.eq(render:getTextureCoordsRows(), 2)
t.eq(render:getTextureCoordsColumns(), 4)
t.eq(render:getType(), 0)
t.ok(render:isVisible(), "visible until stopped")
t.eq(tolua.type(sheet:getAffector(0)), "ts.PUTextureAnimator")

system:startParticleSystem()
for _ = 1, 3 do
    sheet:update(0.1)
end
t.eq(sheet:getAliveParticleCount(), 1)
local particle = sheet:getParticlePool():getActiveDataList()[1]
t.eq(particle.textureCoordsCurrent, 5, "the animator's only cell")
render:setVisible(false)
t.ok(not render:isVisible())
system:stopParticleSystem()

-- Components made from Lua, put together into a technique stepped by hand.
local technique = ts.PUParticleSystem3D:create()
technique:setParticleQuota(20)
local box = ts.TSPUBoxEmitter:create()
t.eq(tolua.type(box), "ts.TSPUBoxEmitter")
box:setWidth(10)
box:setHeight(0)
box:setDepth(0)
t.eq(box:getWidth(), 10)
local rate = ts.PUDynamicAttributeFixed:new()
rate:setValue(50)
box:setDynEmissionRate(rate)
local still = ts.PUDynamicAttributeFixed:new()
still:setValue(0)
box:setDynVelocity(still)
technique:addEmitter(box)
-- An affector without colour stops gives white, which leaves a particle's colour as it was.
for _, at in ipairs({0, 0.5, 1, -1}) do
    local c = ts.PUColorAffector:create():colorAt(at)
    t.eq(c.x + c.y + c.z + c.w, 4, "no stops: white at " .. at)
end
local colour = ts.PUColorAffector:create()
colour:addColor(0, {x = 0, y = 1, z = 0, w = 1})
technique:addAffector(colour)
local boxes = ts.PUParticle3DBoxRender:create("")
t.eq(tolua.type(boxes), "ts.PUParticle3DBoxRender")
technique:setRender(boxes)
technique:startParticleSystem()
for _ = 1, 4 do
    technique:update(0.1)
end
t.ok(technique:getAliveParticleCount() > 10, "the box emitter emits")
for _, p in ipairs(technique:getParticlePool():getActiveDataList()) do
    t.ok(p.position.x >= -5 and p.position.x < 5, "inside the box's width")
    t.eq(p.position.y, 0)
    t.eq(p.color.y, 1, "the colour map set green")
end
technique:stopParticleSystem()

t.eq(tolua.type(ts.PUCircleEmitter:create()), "ts.PUCircleEmitter")
t.eq(tolua.type(ts.PULineEmitter:create()), "ts.PULineEmitter")
t.eq(tolua.type(ts.PUMeshSurfaceEmitter:create()), "ts.PUMeshSurfaceEmitter")
t.eq(tolua.type(ts.PUSphereRender:create("")), "ts.PUSphereRender")
t.eq(tolua.type(ts.PUParticle3DModelRender:create("cube.c3b", "")), "ts.PUParticle3DModelRender")
local beam = ts.PUBeamRender:create("")
t.eq(tolua.type(beam), "ts.PUBeamRender")
beam:setNumberOfSegments(1000)
t.eq(beam:getNumberOfSegments(), 100, "clamped")
local field = ts.PUForceFieldAffector:create()
t.eq(tolua.type(field), "ts.PUForceFieldAffector")
t.eq(field:getScaleForce(), 400)
t.done()
