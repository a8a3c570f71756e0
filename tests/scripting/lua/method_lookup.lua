-- Member lookup on engine objects keeps tolua++'s rules: peer fields, peers set with
-- tolua.setpeer, inherited and replaced methods, properties and misses.
local t = require("testlib")

local node = ts.Node:create()
local sprite = ts.Sprite:create()

-- Inherited methods, however deep.
sprite:setPosition(1, 2)
t.eq(sprite:getPosition(), 1, "a Node method on a sprite")
local ease = ts.EaseIn:create(ts.DelayTime:create(1), 2)
t.eq(ease:getDuration(), 1, "a FiniteTimeAction method several classes up")
t.eq(node.noSuchMember, nil, "a miss is nil")

-- Fields a script assigns live on the object and win over methods.
node.score = 7
t.eq(node.score, 7, "a field on the object")
t.eq(ts.Node:create().score, nil, "not on other objects")
node.getTag = function() return "own" end
t.eq(node:getTag(), "own", "an object's own field hides the method")
t.eq(sprite:getTag(), -1, "others keep the method")

-- A peer table given with tolua.setpeer.
local other = ts.Node:create()
tolua.setpeer(other, {greeting = "hi"})
t.eq(other.greeting, "hi", "peer field")
t.eq(other:getTag(), -1, "methods still found past the peer")

-- A peer taken away takes its fields; a peer's own __index is consulted, as tolua++ does.
tolua.setpeer(other, nil)
t.eq(other.greeting, nil, "peer removed")
t.eq(other:getTag(), -1, "methods after the peer went")
tolua.setpeer(other, setmetatable({}, {__index = function(_, key) return key == "inherited" and 5 or nil end}))
t.eq(other.inherited, 5, "a peer's __index")
t.eq(other:getTag(), -1, "methods past a peer with an __index")

-- An object with a field keeps its fields and methods in a compiled loop.
local tagged = ts.Sprite:create()
tagged.tag2 = 3
local sum = 0
for i = 1, 1000 do
    tagged:setPosition(i, 0)
    sum = sum + tagged.tag2 + tagged:getPositionX()
end
t.eq(sum, 3000 + 500500, "fields and methods in a loop")

-- How many lookups fall back to tolua++ while fn runs: the fast lookup's fallback
-- (its upvalue "slowIndex") is swapped for a counting one, and compiled code is
-- dropped so that no trace keeps the old fallback.
local function slowLookups(fn)
    local index = rawget(getmetatable(ts.Sprite:create()), "__index")
    local slot, slow = 1, nil
    while true do
        local name, value = debug.getupvalue(index, slot)
        assert(name ~= nil, "the fast lookup has no slowIndex")
        if name == "slowIndex" then slow = value break end
        slot = slot + 1
    end
    local count = 0
    debug.setupvalue(index, slot, function(...) count = count + 1 return slow(...) end)
    jit.flush()
    local ok, err = pcall(fn)
    debug.setupvalue(index, slot, slow)
    jit.flush()
    assert(ok, err)
    return count
end

t.ok(slowLookups(function() return node[1] end) > 0, "the count sees tolua++'s lookups")
local peered = ts.Sprite:create()
tolua.setpeer(peered, {greeting = "hi"})
local total = 0
t.eq(slowLookups(function()
    for i = 1, 1000 do
        tagged:setPosition(i, 0)
        peered:setPosition(i, 1)
        total = total + tagged.tag2 + tagged:getPositionX() + peered:getPositionY() + #peered.greeting
    end
end), 0, "objects with fields or a peer keep the fast lookup")
t.eq(total, 1000 * (3 + 1 + 2) + 500500, "what they read there")

-- A method replaced on the class, or added to it with rawset, is seen at once.
local original = ts.Node.getLocalZOrder
ts.Node.getLocalZOrder = function() return 99 end
t.eq(sprite:getLocalZOrder(), 99, "a replaced class method")
ts.Node.getLocalZOrder = original
t.eq(sprite:getLocalZOrder(), 0, "restored")
rawset(ts.Node, "twice", function(self) return 2 * self:getTag() end)
sprite:setTag(21)
t.eq(sprite:twice(), 42, "a method added to the class")
rawset(ts.Node, "twice", nil)

-- Numeric keys and non-userdata go the usual way.
t.eq(node[1], nil, "a numeric key")
t.ok(ts.Sprite.create ~= nil, "class tables")

t.done()
