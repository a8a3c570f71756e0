-- Contact and query handlers that take away bodies, shapes, nodes and the world's scene:
-- each pair is heard in order across steps, what a handler took away stays readable in
-- the pair's later callbacks and no longer collides, and a scene let go of in a query
-- dies once the query is over.
local t = require("testlib")

local scene = ts.Scene:createWithPhysics()
scene:retain()
local world = scene:getPhysicsWorld()
world:setGravity({x = 0, y = 0})
world:setAutoStep(false)

local function disc(tag, x, y)
    local body = ts.PhysicsBody:createCircle(10)
    body:setContactTestBitmask(-1)
    body:setTag(tag)
    body:getShapes()[1]:setTag(tag)
    local node = ts.Node:create()
    node:setTag(tag)
    node:setPosition(x, y)
    scene:addChild(node)
    node:setPhysicsBody(body)
    return node, body
end

local function pair(contact)
    local a, b = contact:getShapeA():getTag(), contact:getShapeB():getTag()
    if a > b then a, b = b, a end
    return a .. "-" .. b
end

local heard = {}
local listener = ts.EventListenerPhysicsContact:create()
local onBegin = {}
listener:registerScriptHandler(function(contact)
    local key = pair(contact)
    heard[#heard + 1] = "begin " .. key
    if onBegin[key] then onBegin[key](contact) end
    heard[#heard + 1] = "after " .. pair(contact)
    return true
end, 53)
listener:registerScriptHandler(function(contact)
    heard[#heard + 1] = "presolve " .. pair(contact)
    return true
end, 54)
listener:registerScriptHandler(function(contact)
    local a = contact:getShapeA()
    heard[#heard + 1] = "separate " .. pair(contact) .. (a:getBody() and "" or " (a shape off its body)")
end, 56)
local dispatcher = scene:getEventDispatcher()
dispatcher:addEventListenerWithFixedPriority(listener, 1)

-- A node removed with its body from the pair's begin: its partner is not pushed.
local first = disc(1, 100, 100)
local second = disc(2, 110, 100)
onBegin["1-2"] = function()
    first:removeComponent("PhysicsBody")
    first:removeFromParent()
end
world:step(1 / 60)
world:step(1 / 60)
t.eq(table.concat(heard, ","), "begin 1-2,after 1-2,separate 1-2", "removed at begin: no solve, one separation")
t.eq(second:getPositionX(), 110, "the partner was not pushed")

-- A shape taken off its body at begin is still named when the pair separates.
heard = {}
local third, body3 = disc(3, 100, 200)
local fourth = disc(4, 110, 200)
onBegin["3-4"] = function(contact)
    local shape = contact:getShapeA():getTag() == 3 and contact:getShapeA() or contact:getShapeB()
    body3:removeShape(shape)
    collectgarbage()
end
world:step(1 / 60)
world:step(1 / 60)
t.eq(#heard, 3, "three events: " .. table.concat(heard, ","))
t.eq(heard[1], "begin 3-4", "begin")
t.eq(heard[2], "after 3-4", "both shapes named after the handler")
t.ok(heard[3] == "separate 3-4 (a shape off its body)" or heard[3] == "separate 3-4",
     "separated with both shapes named: " .. tostring(heard[3]))
t.eq(fourth:getPositionX(), 110, "the partner was not pushed")

-- A step asked for from a contact handler is ignored.
heard = {}
disc(5, 100, 300)
disc(6, 110, 300)
onBegin["5-6"] = function() world:step(1 / 60) end
world:step(1 / 60)
t.eq(heard[1], "begin 5-6", "begin heard once")
t.eq(heard[2], "after 5-6", "the handler went on")
t.ok(testhost.logged("physics: PhysicsWorld::update asked for inside a step of the same object is ignored"),
     "the nested step is refused with a log line")

-- The scene, and with it the world, let go of in a query: the query finishes, then both die.
testhost.runFrame()  -- the frame's pool lets go of what this script made
local seen = {}
world:queryRect(function(w, shape)
    seen[#seen + 1] = shape:getTag()
    if #seen == 1 then scene:release() end
    return true
end, {x = 0, y = 0, width = 400, height = 400})
table.sort(seen)
t.eq(table.concat(seen, ","), "2,4,5,6", "every shape reported")
t.raises(function() world:getGravity() end, "invalid 'self'")

dispatcher:removeEventListener(listener)
t.done()
