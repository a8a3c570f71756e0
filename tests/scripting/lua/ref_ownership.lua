-- A script gives back only the references it took with retain: a release or autorelease
-- beyond them raises and changes nothing, so the owner's own release (the frame's pool, a
-- parent) never meets a deleted object.
local t = require("testlib")

local notOwned = "the script holds no reference to this object"

-- Objects others own: the frame's pool (create, new), a parent, the engine.
local parent = ts.Node:create()
parent:retain()
local owned = {
    {"an object from create", ts.Sprite:create()},
    {"an object from new", ts.Ref:new()},
    {"a child its parent holds", (function()
        local child = ts.Node:create()
        parent:addChild(child)
        return child
    end)()},
    {"the director", ts.Director:getInstance()},
}
for _, case in ipairs(owned) do
    local what, object = case[1], case[2]
    local count = object:getReferenceCount()
    t.raises(function() object:release() end, "ts.Ref:release: " .. notOwned, what .. ": release")
    t.raises(function() object:autorelease() end, "ts.Ref:autorelease: " .. notOwned, what .. ": autorelease")
    t.eq(object:getReferenceCount(), count, what .. ": its count is left alone")
end
-- The pool releases what it holds, and the parent its child: each still alive until then.
testhost.runFrame()
local child = owned[3][2]
t.eq(child:getParent(), parent, "the child is still its parent's")
parent:removeAllChildren()
parent:release()

-- A script's own references come and go in pairs, each call returning the object.
local node = ts.Node:create()
t.eq(node:retain(), node, "retain returns the object")
node:retain()
testhost.runFrame()  -- the pool gives back the reference create handed it
t.eq(node:getReferenceCount(), 2, "the script's two references")
t.eq(node:release(), node, "release returns the object")
t.eq(node:getReferenceCount(), 1, "one given back")
t.eq(node:autorelease(), node, "autorelease returns the object")
t.eq(node:getReferenceCount(), 1, "autorelease leaves the count until the frame ends")
t.raises(function() node:release() end, "ts.Ref:release: " .. notOwned, "the last one went to the pool")
testhost.runFrame()
t.raises(function() node:getTag() end, "invalid 'self'", "the pool gave back the last reference")

-- The script's last release deletes the object: its userdata is dead, and a second release
-- is refused as on any dead object.
local sprite = ts.Sprite:create()
sprite:retain()
testhost.runFrame()
sprite:release()
t.raises(function() sprite:getTag() end, "invalid 'self'", "released by the script's last reference")
t.raises(function() sprite:release() end, "invalid 'self'", "a release of a dead object")

-- Each object keeps its own count: a retain of one gives no release of another.
local a, b = ts.Node:create(), ts.Node:create()
a:retain()
t.raises(function() b:release() end, "ts.Ref:release: " .. notOwned, "another object's retain")
a:release()

t.raises(function() ts.Node:create():release(1) end,
         "ts.Ref:release has wrong number of arguments: 1, was expecting 0", "release with an argument")

t.done()
