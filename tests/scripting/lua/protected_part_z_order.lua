-- A node's protected parts that a game gives a new z-order through the part itself
-- (setLocalZOrder): they are drawn, and hear their node's events, in the new order, beside
-- the node's ordinary children, which keep theirs. The frame is 64x48 pixels, y from the bottom.
local t = require("testlib")

local function pixel(x, y) return {testhost.pixel(x, y)} end

local function near(p, r, g, b)
    return math.abs(p[1] - r) < 8 and math.abs(p[2] - g) < 8 and math.abs(p[3] - b) < 8
end

local exits = {}
local function part(name, color)
    local layer = ts.LayerColor:create(color, 64, 24)
    layer:registerScriptHandler(function(event)
        if event == "exit" then exits[#exits + 1] = name end
    end)
    return layer
end

-- Parts red (z 1) and green (z 2) over the bottom half, above a blue child (z -1) that
-- fills the frame.
local node = ts.ProtectedNode:create()
local red = part("red", {r = 200, g = 0, b = 0, a = 255})
local green = part("green", {r = 0, g = 200, b = 0, a = 255})
node:addProtectedChild(red, 1)
node:addProtectedChild(green, 2)
node:addChild(ts.LayerColor:create({r = 0, g = 0, b = 200, a = 255}, 64, 48), -1)
local scene = ts.Scene:create()
scene:addChild(node)
testhost.runFrame(scene)
t.ok(near(pixel(32, 12), 0, 200, 0), "green (z 2) over red (z 1): " .. table.concat(pixel(32, 12), ","))
t.ok(near(pixel(32, 36), 0, 0, 200), "the child alone above")

red:setLocalZOrder(3)
testhost.runFrame()
t.ok(near(pixel(32, 12), 200, 0, 0), "red (z 3) over green (z 2): " .. table.concat(pixel(32, 12), ","))
t.ok(near(pixel(32, 36), 0, 0, 200), "the child keeps its place")

green:setLocalZOrder(4)
testhost.runFrame()
t.ok(near(pixel(32, 12), 0, 200, 0), "green (z 4) over red (z 3): " .. table.concat(pixel(32, 12), ","))
green:setLocalZOrder(-2)
testhost.runFrame()
t.ok(near(pixel(32, 12), 200, 0, 0), "green (z -2) under red: " .. table.concat(pixel(32, 12), ","))
t.ok(near(pixel(32, 36), 0, 0, 200), "the child still alone above")

node:removeFromParent()
t.eq(table.concat(exits, ","), "green,red", "the parts leave in their new order")
testhost.runFrame(ts.Scene:create())
t.done()
