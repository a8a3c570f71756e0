-- 2D particles from scripts: emitters from property lists and from tables, stepped by
-- hand; presets; the batch node; setBlendFunc with two numbers or one table.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
ts.FileUtils:getInstance():addSearchPath(here .. "../../particles2d/fixtures/", true)

local function near(actual, expected, what)
    t.ok(math.abs(actual - expected) < 1e-4, string.format("%s: expected %s, got %s", what, expected, actual))
end

-- A list with its texture beside it.
local fire = ts.ParticleSystemQuad:create("gravity.plist")
t.eq(tolua.type(fire), "ts.ParticleSystemQuad")
t.eq(fire:getTotalParticles(), 40)
t.eq(fire:getEmitterMode(), 0)
t.eq(fire:getSpeed(), 55)
t.eq((fire:getPosition()), 120)
t.eq(fire:getTexture():getPixelsWide(), 8)
t.ok(fire:isBlendAdditive(), "additive from the list")

-- Stepped by hand: rate 10 and a quarter second give two particles.
fire:setEmissionRate(10)
fire:update(0.25)
t.eq(fire:getParticleCount(), 2)
fire:updateWithNoTime()
t.eq(fire:getParticleCount(), 2)
fire:stopSystem()
t.ok(not fire:isActive(), "stopped")
fire:addParticles(1000)
t.eq(fire:getParticleCount(), 40, "births stop at the total")
fire:resetSystem()
fire:update(0)
t.eq(fire:getParticleCount(), 0, "a reset kills every particle at the next update")

-- From a table: an editor list reads whole radii.
local swirl = ts.ParticleSystemQuad:create({
    configName = "swirl", maxParticles = 5, emitterType = 1, maxRadius = 12.7, minRadius = -1,
    particleLifespan = 2, angle = 90, startParticleSize = 4,
})
t.eq(swirl:getTotalParticles(), 5)
t.eq(swirl:getEmitterMode(), 1)
t.eq(swirl:getStartRadius(), 12)
t.eq(swirl:getEmissionRate(), 2.5)
swirl:setPositionType(2)
t.eq(swirl:getPositionType(), 2)
swirl:update(1)
t.eq(swirl:getParticleCount(), 2)
t.eq(ts.ParticleSystemQuad:create({emitterType = 3, maxParticles = 1}), nil, "an unknown emitter type")

-- Setters and getters of both modes, whatever the mode.
swirl:setGravity({x = 1, y = -2})
t.eq(swirl:getGravity().y, -2)
swirl:setStartColor({r = 1, g = 0.5, b = 0.25, a = 1})
near(swirl:getStartColor().g, 0.5, "start colour")
swirl:setRotatePerSecond(45)
t.eq(swirl:getRotatePerSecond(), 45)
swirl:setTotalParticles(9)
t.eq(swirl:getTotalParticles(), 9)

-- Presets.
local sun = ts.ParticleSun:create()
t.eq(tolua.type(sun), "ts.ParticleSun")
t.eq(sun:getTotalParticles(), 350)
t.ok(sun:isBlendAdditive(), "the sun is additive")
local rain = ts.ParticleRain:createWithTotalParticles(10)
t.eq(rain:getTotalParticles(), 10)
t.eq(rain:getEmissionRate(), 20)
t.ok(ts.ParticleFire:create():getTexture() == sun:getTexture(), "one default texture")
local explosion = ts.ParticleExplosion:create()
for _ = 1, 10 do explosion:update(1 / 60) end
t.ok(not explosion:isActive(), "the explosion stops on its own")

-- Two numbers or one table for the blend function.
local BLEND_ONE, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA = 1, 0x0302, 0x0303
swirl:setBlendFunc(BLEND_SRC_ALPHA, BLEND_ONE)
t.ok(swirl:isBlendAdditive(), "two numbers")
swirl:setBlendFunc({src = BLEND_ONE, dst = BLEND_ONE_MINUS_SRC_ALPHA})
t.eq(swirl:getBlendFunc().dst, BLEND_ONE_MINUS_SRC_ALPHA, "one table")

-- A batch node of the default texture takes emitters in blocks by z-order.
local batch = ts.ParticleBatchNode:createWithTexture(sun:getTexture(), 4)
local first = ts.ParticleSystemQuad:createWithTotalParticles(3)
local second = ts.ParticleSystemQuad:createWithTotalParticles(6)
batch:addChild(first, 1)
batch:addChild(second, -1)
t.eq(second:getAtlasIndex(), 0)
t.eq(first:getAtlasIndex(), 6)
t.ok(first:getBatchNode() == batch)
t.eq(batch:getTextureAtlas():getTotalQuads(), 9)
batch:reorderChild(first, -2)
t.eq(first:getAtlasIndex(), 0)
batch:setBlendFunc(BLEND_SRC_ALPHA, BLEND_ONE)
t.eq(batch:getBlendFunc().dst, BLEND_ONE)
batch:removeChild(second, true)
t.eq(batch:getTextureAtlas():getTotalQuads(), 3)
t.ok(second:getBatchNode() == nil)
batch:addChild(ts.Node:create())
t.eq(batch:getChildrenCount(), 1, "only emitters")

-- In a running scene the emitter steps itself.
local scene = testhost.newScene()
local smoke = ts.ParticleSmoke:createWithTotalParticles(20)
smoke:setEmissionRate(600)
scene:addChild(smoke)
testhost.runFrame(scene)
testhost.runFrame()
testhost.runFrame()
t.ok(smoke:getParticleCount() > 0, "born during the frames")

t.done()
