-- A class table is the metatable of its objects, so a script reaches the class's collection
-- event ("__gc") and its collector (".collector") as functions. Neither lets a script delete
-- an object the engine owns, nor one Lua owns while Lua still counts on deleting it.
local t = require("testlib")

local director = ts.Director:getInstance()
local renderer = director:getRenderer()

-- The collector is the collection's own: a script calling it gets an error and the object
-- lives on, whether Lua owns it or the engine does.
local box = ts.AABB:new()
box:set({x = 0, y = 0, z = 0}, {x = 2, y = 4, z = 6})
local refused = {
    {"an object Lua owns", ts.AABB, box},
    {"the director's renderer", ts.Renderer, renderer},
    {"nothing", ts.AABB, nil},
    {"the class table", ts.AABB, ts.AABB},
}
for _, case in ipairs(refused) do
    t.raises(function() case[2][".collector"](case[3]) end, "a script cannot call it", "the collector on " .. case[1])
end
t.eq(box:getCenter().y, 2, "the object Lua owns after the refused calls")
local scene = ts.Scene:create()
scene:addChild(ts.LayerColor:create({r = 255, g = 0, b = 0, a = 255}))
testhost.runFrame(scene)
local r, g, b = testhost.pixel(1, 1)
t.eq(r .. "," .. g .. "," .. b, "255,0,0", "the renderer draws on")

-- The collection event refuses what is not a userdata, and leaves alone an object Lua does
-- not own.
-- The utility extension's class is registered after the others, by the shell.
for _, class in ipairs({"AABB", "UtilityExtension"}) do
    for _, value in ipairs({5, "", {}, true}) do
        t.raises(function() ts[class].__gc(value) end, "userdata expected",
            class .. "'s collection event on a " .. type(value))
    end
    t.raises(function() ts[class].__gc() end, "userdata expected", class .. "'s collection event on nothing")
end
local node = ts.Node:create()
node:setTag(3)
ts.Node.__gc(node)
ts.AABB.__gc(renderer)
t.eq(node:getTag(), 3, "a node after its collection event was called")
testhost.runFrame(ts.Scene:create())

-- Called on an object Lua owns, the event deletes it once: the userdata is dead from then on
-- and its own collection deletes nothing again.
local early = ts.AABB:new()
ts.AABB.__gc(early)
t.raises(function() return early:isEmpty() end, "invalid 'self'", "a method of the object the event deleted")
ts.AABB.__gc(early)
early = nil
collectgarbage("collect")
-- An object born at the same address is a new one.
local later = ts.AABB:new()
later:set({x = 1, y = 1, z = 1}, {x = 3, y = 3, z = 3})
t.eq(later:getCenter().x, 2, "a new object after the early deletion")

t.done()
