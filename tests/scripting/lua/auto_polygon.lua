-- Automatic polygons from a script: a plain object Lua owns, and a sprite cut by it.
local t = require("testlib")

-- The test library's directory is on the search path: the fixtures are beside it.
local lib = package.path:match("([^;]*)/lua/lib/%?%.lua")
local circle = lib .. "/../scene2d/fixtures/autopolygon/circle.png"

local info = ts.AutoPolygon:generatePolygon(circle)
t.eq(tolua.type(info), "ts.PolygonInfo", "a polygon info")
t.ok(info:getTriaglesCount() > 2, "triangles")
t.ok(info:getVertCount() > 3, "vertices")
local area = math.abs(info:getArea())
t.ok(area > 700 and area < 1100, "about the disc's area: " .. area)
t.eq(info:getFilename(), circle, "its file")
t.eq(info:getRect().width, 40, "the image's rectangle")

-- Explicit arguments: a rectangle in points, epsilon and threshold.
local half = ts.AutoPolygon:generatePolygon(circle, {x = 0, y = 0, width = 20, height = 40}, 1, 0.05)
t.ok(math.abs(half:getArea()) < area, "the left half only")
t.eq(ts.AutoPolygon:generatePolygon("no-such-image.png"):getVertCount(), 0, "nothing to trace")
-- The file name alone means the whole image, epsilon 2 and threshold 0.05.
local spelled = ts.AutoPolygon:generatePolygon(circle, {x = 0, y = 0, width = 0, height = 0}, 2, 0.05)
t.eq(spelled:getVertCount(), info:getVertCount(), "the defaults: vertices")
t.eq(spelled:getArea(), info:getArea(), "the defaults: area")
local coarse = ts.AutoPolygon:generatePolygon(circle, {x = 0, y = 0, width = 0, height = 0}, 8)
t.ok(coarse:getVertCount() < info:getVertCount(), "a larger epsilon keeps fewer points")
-- A threshold above every alpha finds nothing to trace.
t.eq(ts.AutoPolygon:generatePolygon(circle, {x = 0, y = 0, width = 0, height = 0}, 2, 255):getVertCount(), 0,
     "the threshold is used")

local sprite = ts.Sprite:create(info)
t.ok(sprite ~= nil, "a sprite cut by the polygon")
local scene = ts.Scene:create()
sprite:setPosition(32, 24)
scene:addChild(sprite)
testhost.runFrame(scene)

local blank = ts.PolygonInfo:new()
t.eq(blank:getVertCount(), 0, "a new polygon info is empty")
-- Lua owns these: the collector deletes them (the sanitizer run checks nothing leaks).
info, half, blank, spelled, coarse = nil, nil, nil, nil, nil
collectgarbage()
collectgarbage()
t.done()
