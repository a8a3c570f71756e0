-- 3D particle scripts from Lua: a system loaded from its script with its materials,
-- techniques started, stepped by hand and read through their particle pools.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
local fixtures = here .. "../../particle3d/fixtures/"

local function near(actual, expected, what)
    t.ok(math.abs(actual - expected) < 1e-4, string.format("%s: expected %s, got %s", what, expected, actual))
end

local flame = ts.PUParticleSystem3D:create(fixtures .. "scripts/flame.pu")
t.eq(tolua.type(flame), "ts.PUParticleSystem3D")
t.eq(flame:getName(), "flame")
t.eq(flame:getParticleSystemScaleVelocity(), 2)
t.eq(ts.PUParticleSystem3D:create(fixtures .. "scripts/none.pu"), nil, "a missing script")

local children = flame:getChildren()
t.eq(#children, 2)
local fire = children[1]
t.eq(tolua.type(fire), "ts.PUParticleSystem3D")
t.eq(fire:getName(), "fire")
t.eq(fire:getParticleQuota(), 20)
t.eq(fire:getMaterialName(), "glow")
local blend = fire:getBlendFunc()
t.eq(blend.src, 1, "the material's blend")
t.eq(blend.dst, 1)

-- The material cache, filled from the folder beside the scripts' folder.
local glow = ts.PUMaterialCache:getInstance():getMaterial("glow")
t.eq(tolua.type(glow), "ts.PUMaterial")
t.eq(ts.PUMaterialCache:getInstance():getMaterial("stale"), nil)

local emitters = fire:getEmitters()
t.eq(#emitters, 1)
local jet = emitters[1]
t.eq(tolua.type(jet), "ts.PUPointEmitter", "under its own class")
t.eq(jet:getName(), "jet")
t.eq(jet:getDynEmissionRate():getValue(0), 10)
t.eq(#fire:getObservers(), 1)
t.eq(fire:getObservers()[1]:getObserverType(), "OnTime")
t.eq(#fire:getBehaviourTemplates(), 1)

-- Started, then stepped by hand: 10 a second for half a second.
flame:startParticleSystem()
t.eq(fire:getState(), 1)
fire:update(0.5)
t.eq(fire:getAliveParticleCount(), 5)
local pool = fire:getParticlePool()
t.eq(tolua.type(pool), "ts.ParticlePool")
local particles = pool:getActiveDataList()
t.eq(#particles, 5)
local first = particles[1]
-- Emitted at the technique's position (1, 2, 3) along +z at 20 units a second, spread
-- over the frame and moved by twice the system's velocity scale.
near(first.position.x, 1, "x")
near(first.position.z, 3, "first particle at its origin")
near(particles[2].position.z, 3 + 20 * 0.1 * 2, "second particle one tenth of a second along")
near(first.direction.z, 20, "direction")
t.eq(first.color.x, 1)
near(first.color.y, 0.5, "colour")
t.eq(first.orientation.w, 1)
t.eq(first.width, 3, "particle width")
t.eq(first.height, 1, "only the width is its own: the height stays")
t.eq(first.mass, 2, "a random mass between 2 and 2")
t.eq(first.particleType, 0)
t.eq(first.eventFlags, 0)
t.eq(first.freezed, false)
t.eq(first.ownDimensions, true)
near(first.timeToLive, 1.5, "time to live")
t.eq(first.totalTimeToLive, 2)
t.eq(first.parentEmitter, nil, "no pointers")

fire:update(0.1)
near(pool:getActiveDataList()[1].position.z, 3 + 20 * 0.1 * 2, "moved in the next frame")

-- Pause, resume and stop reach every technique.
flame:pauseParticleSystem()
t.eq(fire:getState(), 2)
fire:update(1)
t.eq(#pool:getActiveDataList(), 6)
flame:resumeParticleSystem()
flame:stopParticleSystem()
t.eq(fire:getState(), 0)
fire:update(0.1)
t.eq(#pool:getActiveDataList(), 6, "a stopped technique emits nothing more")

-- Emitter settings from attributes the script keeps.
local rate = ts.PUDynamicAttributeFixed:new()
rate:setValue(40)
jet:setDynEmissionRate(rate)
rate:setValue(1)
t.eq(jet:getDynEmissionRate():getValue(0), 40, "the emitter owns a copy")
local random = ts.PUDynamicAttributeRandom:new()
random:setMin(3)
random:setMax(3)
jet:setDynVelocity(random)
t.eq(jet:getDynVelocity():getValue(0), 3)
jet:setDynEmissionRate(nil)
t.eq(jet:getDynEmissionRate(), nil)

-- A technique built and started alone.
local alone = ts.PUParticleSystem3D:create()
alone:setParticleQuota(3)
alone:startParticleSystem()
alone:update(0.1)
t.eq(#alone:getParticlePool():getActiveDataList(), 0, "no emitter, no particle")
t.eq(alone:getTimeElapsedSinceStart() > 0, true)
t.raises(function() alone:addObserver(nil) end, "argument #2 is 'nil'; 'ts.PUObserver' expected.", "no observer")
alone:stopParticleSystem()

-- The generic base: a pool with nothing in it.
local base = ts.ParticleSystem3D:create()
t.eq(#base:getParticlePool():getActiveDataList(), 0)
base:removeAffector(5)
base:setRender(nil)

t.raises(function() fire:getParticlePool(1) end,
    "ts.ParticleSystem3D:getParticlePool has wrong number of arguments: 1, was expecting 0 \n")
t.raises(function() pool:getActiveDataList(2) end,
    "ts.ParticlePool:getActiveDataList has wrong number of arguments: 1, was expecting 0 \n")
t.raises(function() jet:setDynAngle() end, "ts.PUEmitter:setDynAngle has wrong number of arguments: 0, was expecting 1")
t.raises(function() jet:setDynAngle(fire) end, "invalid arguments in function 'lua_tessera_PUEmitter_setDynAngle'")

-- The affectors' attribute setters: each takes its own copy (the script's attribute can
-- change or be collected afterwards), and needs an attribute.
local affectorSetters = {
    {ts.PUJetAffector, "setDynAcceleration", "getDynAcceleration"},
    {ts.PUGeometryRotator, "setRotationSpeed", "getRotationSpeed"},
    {ts.PUScaleAffector, "setDynScaleXYZ", "getDynScaleXYZ"},
    {ts.PUScaleAffector, "setDynScaleX", "getDynScaleX"},
    {ts.PUScaleAffector, "setDynScaleY", "getDynScaleY"},
    {ts.PUScaleAffector, "setDynScaleZ", "getDynScaleZ"},
    {ts.PUScaleVelocityAffector, "setDynScaleVelocity", "getDynScaleVelocity"},
    {ts.PUTextureRotator, "setRotation", "getRotation"},
    {ts.PUTextureRotator, "setRotationSpeed", "getRotationSpeed"},
    {ts.PUVortexAffector, "setRotationSpeed", "getRotationSpeed"},
}
local kept = {}
for _, row in ipairs(affectorSetters) do
    local class, setter, getter = row[1], row[2], row[3]
    local what = tolua.type(class:create()) .. ":" .. setter
    local affector = class:create()
    local value = ts.PUDynamicAttributeFixed:new()
    value:setValue(7)
    t.eq(affector[setter](affector, value), affector, what .. " returns the affector")
    value:setValue(2)
    t.eq(affector[getter](affector):getValue(0), 7, what .. " keeps its own copy")
    t.raises(function() affector[setter](affector, nil) end,
             "invalid arguments in function 'lua_tessera_" .. what:sub(4):gsub(":", "_") .. "'", what .. " of nil")
    t.raises(function() affector[setter](affector) end,
             what .. " has wrong number of arguments: 0, was expecting 1\n", what .. " without an attribute")
    affector:retain()  -- past the frame below
    kept[#kept + 1] = {affector, getter, what}
end
-- The scripts' attributes are gone (collected, and their autorelease drained by a frame);
-- the affectors' copies are not.
collectgarbage()
collectgarbage()
testhost.runFrame()
for _, entry in ipairs(kept) do
    t.eq(entry[1][entry[2]](entry[1]):getValue(0), 7, entry[3] .. " after the script's attribute was collected")
    entry[1]:release()
end

t.done()
