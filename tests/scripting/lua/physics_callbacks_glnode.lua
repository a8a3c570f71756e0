-- A script-drawn node's handler runs while the renderer walks the frame's commands. Nodes
-- it removes and programs it replaces later in that frame are still drawn from live
-- objects, once, and are gone from the next frame. The frame is 64x48 pixels.
local t = require("testlib")

local function near(px, r, g, b, what)
    t.ok(math.abs(px[1] - r) < 8 and math.abs(px[2] - g) < 8 and math.abs(px[3] - b) < 8,
         string.format("%s: got %d,%d,%d want %d,%d,%d", what, px[1], px[2], px[3], r, g, b))
end
local function pixel(x, y) return {testhost.pixel(x, y)} end

local textured = ts.GLProgramCache:getInstance():getGLProgram("ShaderPositionTextureColor_noMVP")
t.ok(textured ~= nil, "the built-in textured program")

local scene = ts.Scene:create()
local drawer = ts.GLNode:create()
scene:addChild(drawer, 0)

-- Drawn after the handler: a square, a sprite with a program state only it holds, and a
-- square under a parent.
local square = ts.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 8, 8)
square:setPosition(4, 20)
scene:addChild(square, 1)
local sprite = ts.Sprite:create("images/halves.png", {x = 4, y = 0, width = 4, height = 8})
sprite:setPosition(30, 24)
sprite:setGLProgramState(ts.GLProgramState:create(textured))
scene:addChild(sprite, 2)
local holder = ts.Node:create()
scene:addChild(holder, 3)
local inner = ts.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 8, 8)
inner:setPosition(50, 20)
holder:addChild(inner)

local calls = 0
drawer:registerScriptDrawHandler(function()
    calls = calls + 1
    if calls ~= 2 then return end
    square:removeFromParent()
    sprite:setGLProgramState(ts.GLProgramState:create(textured))
    holder:removeAllChildren()
    collectgarbage()
end)

testhost.runFrame(scene)  -- the frame's pool lets go of what was made: the scene alone holds it
testhost.runFrame(scene)
t.eq(calls, 2, "the handler ran in the second frame")
near(pixel(8, 24), 0, 255, 0, "the square removed by the handler is drawn in its frame")
near(pixel(30, 24), 0, 0, 255, "the sprite whose program state was replaced is drawn")
near(pixel(54, 24), 255, 0, 0, "the child removed with its siblings is drawn in its frame")

testhost.runFrame(scene)
t.eq(calls, 3, "the handler ran again")
near(pixel(8, 24), 0, 0, 0, "the removed square is gone")
near(pixel(30, 24), 0, 0, 255, "the sprite draws with its new program state")
near(pixel(54, 24), 0, 0, 0, "the removed child is gone")

-- The handler removes the node drawn right after it, then the scene lets go of the drawer
-- too: nothing of either is left for the next frame.
local following = ts.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 8, 8)
following:setPosition(4, 4)
scene:addChild(following, 1)
testhost.runFrame(scene)
local last = 0
drawer:registerScriptDrawHandler(function()
    last = last + 1
    following:removeFromParent()
    drawer:removeFromParent()
end)
testhost.runFrame(scene)
near(pixel(8, 8), 0, 0, 255, "removed after the handler: drawn in its frame")
testhost.runFrame(scene)
t.eq(last, 1, "a drawer removed by its own handler is not called again")
near(pixel(8, 8), 0, 0, 0, "and what it removed is gone")

-- Drawn after the handler: a 3D sprite whose meshes' program states the handler replaces, and
-- a sprite batch, a label atlas and a particle batch whose atlases it replaces. The frame's
-- commands still point at the old ones.
local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
ts.FileUtils:getInstance():addSearchPath(here .. "../../3d/fixtures/", true)
local scene3d = ts.Scene:create()
local drawer3d = ts.GLNode:create()
drawer3d:setGlobalZOrder(-1)  -- before the 3D queues
scene3d:addChild(drawer3d, 0)
local model = ts.Sprite3D:create("base_v0_7.c3b")
model:setPosition(16, 24)
model:setScale(4)
scene3d:addChild(model, 1)
local batch = ts.SpriteBatchNode:create("images/halves.png")
local batched = ts.Sprite:createWithTexture(batch:getTexture(), {x = 4, y = 0, width = 4, height = 8})
batched:setPosition(48, 24)
batch:addChild(batched)
scene3d:addChild(batch, 2)
ts.FileUtils:getInstance():addSearchPath(here .. "../../text/fixtures/", true)
local digits = ts.LabelAtlas:create("12", "digits.png", 16, 32, 48)
scene3d:addChild(digits, 3)
local particles = ts.ParticleBatchNode:create("images/halves.png", 4)
local emitter = ts.ParticleSystemQuad:createWithTotalParticles(4)
emitter:setTexture(particles:getTexture())
particles:addChild(emitter)
scene3d:addChild(particles, 4)
local model3d = ts.GLProgramCache:getInstance():getGLProgram("Shader3DPositionTexture")
model:setGLProgramState(ts.GLProgramState:create(model3d))  -- a material only the model holds
local swaps = 0
drawer3d:registerScriptDrawHandler(function()
    swaps = swaps + 1
    if swaps ~= 2 then return end
    model:setGLProgramState(ts.GLProgramState:create(model3d))
    batch:setTextureAtlas(ts.TextureAtlas:createWithTexture(batch:getTexture(), 4))
    digits:setTextureAtlas(ts.TextureAtlas:createWithTexture(digits:getTexture(), 4))
    t.ok(particles:getTextureAtlas():getTotalQuads() > 0, "the particle batch draws quads")
    particles:setTextureAtlas(ts.TextureAtlas:createWithTexture(particles:getTexture(), 4))
    collectgarbage()
end)
testhost.runFrame(scene3d)
testhost.runFrame(scene3d)
near(pixel(48, 24), 0, 0, 255, "the batch whose atlas was replaced is drawn from the old one in its frame")
testhost.runFrame(scene3d)
t.eq(swaps, 3, "the handler ran in each frame")
near(pixel(48, 24), 0, 0, 0, "the new, empty atlas draws nothing")

t.done()
