-- initWithPhysics on a scene that has its physics worlds (a game's handler calling it again, on
-- the running scene or a new one) made new worlds and leaked the old ones, which the scene's
-- bodies still used. It is refused with a log line; the scene keeps its worlds and steps on.
local t = require("testlib")

local scene = ts.Scene:createWithPhysics()
testhost.runFrame(scene)
local world3d = scene:getPhysics3DWorld()
local refs = world3d:getReferenceCount()
local body = ts.PhysicsBody:createCircle(4)
local node = ts.Node:create()
node:setPhysicsBody(body)
scene:addChild(node)
local lines = t.logCount("initWithPhysics on a scene that has its physics worlds")
t.eq(scene:initWithPhysics(), false, "refused")
t.eq(t.logCount("initWithPhysics on a scene that has its physics worlds"), lines + 1, "with a log line")
t.eq(scene:getPhysics3DWorld(), world3d, "the scene keeps its 3D world")
t.eq(world3d:getReferenceCount(), refs, "held as before")
t.eq(body:getWorld(), scene:getPhysicsWorld(), "its body is in its 2D world")
local y = node:getPositionY()
for _ = 1, 3 do testhost.runFrame() end
t.ok(node:getPositionY() < y, "and falls")

-- A scene made plain gets its worlds the first time.
local plain = ts.Scene:create()
t.eq(plain:initWithPhysics(), true, "a plain scene takes its worlds")
t.ok(plain:getPhysicsWorld() ~= nil, "it has a 2D world")
testhost.runFrame(ts.Scene:create())
t.done()
