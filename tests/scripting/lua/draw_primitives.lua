-- Immediate shapes from a script-drawn node's handler through ts.DrawPrimitives, placed
-- relative to the node with the kmGL functions, checked on the frame's pixels. The frame
-- is 64x48 pixels, y from the bottom.
local t = require("testlib")
local DP = ts.DrawPrimitives

local function near(px, r, g, b, what)
    t.ok(math.abs(px[1] - r) < 8 and math.abs(px[2] - g) < 8 and math.abs(px[3] - b) < 8,
         string.format("%s: got %d,%d,%d want %d,%d,%d", what, px[1], px[2], px[3], r, g, b))
end
local function pixel(x, y) return {testhost.pixel(x, y)} end

-- One frame whose only node runs `draw` as its handler, at (x, y).
local function frame(draw, x, y)
    local scene = ts.Scene:create()
    local node = ts.GLNode:create()
    node:setPosition(x or 0, y or 0)
    local failure
    node:registerScriptDrawHandler(function(transform)
        kmGLPushMatrix()
        kmGLLoadMatrix(transform)
        local ok, err = pcall(draw)
        kmGLPopMatrix()
        failure = not ok and err or nil
    end)
    scene:addChild(node)
    testhost.runFrame(scene)
    return failure
end

-- Relative to the node: a solid rectangle at (0,0)-(10,10) of a node at (40, 20).
t.eq(frame(function() DP.drawSolidRect({x = 0, y = 0}, {x = 10, y = 10}, {r = 0, g = 1, b = 0, a = 1}) end, 40, 20),
     nil, "no error")
near(pixel(45, 25), 0, 255, 0, "the rectangle follows the node")
near(pixel(5, 5), 0, 0, 0, "not at the origin")

-- Byte colours are divided by 255 and set the same colour as the float form.
frame(function()
    DP.drawColor4B(255, 0, 0, 255)
    DP.drawSolidPoly({{x = 0, y = 0}, {x = 20, y = 0}, {x = 20, y = 20}, {x = 0, y = 20}}, 4, {r = 0, g = 0, b = 1, a = 1})
    DP.drawColor4B(255, 0, 0, 255)
    DP.setPointSize(6)
    DP.drawPoint({x = 40})
    DP.drawColor4F(1, 1, 0, 1)
    DP.drawSolidCircle({x = 50, y = 30}, 6, 0, 24)
end)
near(pixel(10, 10), 0, 0, 255, "solid polygon in its own colour")
near(pixel(40, 1), 255, 0, 0, "a point table without y draws at y = 0, in the byte colour")
near(pixel(50, 30), 255, 255, 0, "solid circle in the float colour")

-- Counted lists read exactly n points; n = 0 draws nothing whatever the table holds.
t.eq(frame(function()
    DP.drawColor4F(1, 1, 1, 1)
    DP.drawPoints({"not a point"}, 0)
    DP.setPointSize(4)
    DP.drawPoints({{x = 10, y = 10}, {x = 30, y = 30}, {x = 50, y = 10}}, 1)
end), nil, "n = 0 is fine")
near(pixel(10, 10), 255, 255, 255, "the first point")
near(pixel(30, 30), 0, 0, 0, "the second is not read")

local errors = {
    {function() DP.drawPoints({{x = 1, y = 1}, {x = 2, y = 2}}, 3) end,
     "error in function 'drawPoints'.\n     argument #-1 is 'nil'; 'table' expected."},
    {function() DP.drawPoly({{x = 1, y = 1}}, 1, 5) end, "error in function 'tsDrawPoly'."},
    {function() DP.drawLine({x = 1, y = 1}) end,
     "error in function 'drawLine'.\n     argument #2 is '[no object]'; 'table' expected."},
    {function() DP.drawCircle({x = 1, y = 1}, 1, 0, 8, false, 1, 1, 1) end, "error in function 'drawCircle'."},
    {function() DP.drawColor4B(1, 2, 3) end, "error in function 'drawColor4B'."},
    {function() DP.setPointSize("big") end, "error in function 'setPointSize'."},
}
for i, row in ipairs(errors) do
    local failure = frame(row[1])
    t.ok(failure and failure:find(row[2], 1, true), "error case " .. i .. ": " .. tostring(failure))
end

-- Outlines, circles with and without scales, curves and splines.
frame(function()
    DP.drawColor4F(1, 0, 1, 1)
    -- Lines run through pixel centres.
    DP.drawRect({x = 2.5, y = 2.5}, {x = 20.5, y = 20.5})
    DP.drawLine({x = 30.5, y = 0}, {x = 30.5, y = 47})
    DP.drawCircle({x = 48.5, y = 24.5}, 8, 0, 64, false)
    DP.drawCircle({x = 48.5, y = 24.5}, 3, 0, 32, true, 2)
    DP.drawPoly({{x = 20.5, y = 46.5}, {x = 2.5, y = 40.5}, {x = 20.5, y = 40.5}}, 3, true)
    DP.drawQuadBezier({x = 0, y = 30}, {x = 10, y = 40}, {x = 20, y = 30}, 16)
    DP.drawCubicBezier({x = 0, y = 25}, {x = 5, y = 35}, {x = 15, y = 35}, {x = 20, y = 25}, 16)
    DP.drawCatmullRom({{x = 35, y = 5}, {x = 40, y = 10}, {x = 45, y = 5}}, 16)
    DP.drawCardinalSpline({{x = 35, y = 40}, {x = 45, y = 40}}, 0.5, 8)
    -- A spline list with a non-point draws nothing and raises nothing.
    DP.drawCatmullRom({{x = 0, y = 0}, "no"}, 8)
    DP.drawCardinalSpline({}, 0.5, 8)
end)
near(pixel(2, 10), 255, 0, 255, "rectangle outline")
near(pixel(10, 10), 0, 0, 0, "outline only")
near(pixel(30, 20), 255, 0, 255, "line")
near(pixel(48, 32), 255, 0, 255, "circle")
near(pixel(53, 24), 255, 0, 255, "line to the centre, scaled in x")
near(pixel(20, 43), 255, 0, 255, "polygon's closing side")
near(pixel(40, 10), 0, 0, 0, "nothing beside the spline's apex")

t.done()
