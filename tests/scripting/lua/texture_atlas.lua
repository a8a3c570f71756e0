-- A texture atlas edited from a script: a run of quads at the edge of the quads in use (or of
-- the capacity) is done, one quad past it is refused with a log line and changes nothing.
local t = require("testlib")

local texture = ts.Director:getInstance():getTextureCache():addImage("images/halves.png")
t.eq(tolua.type(texture), "ts.Texture2D")

local atlas = ts.TextureAtlas:createWithTexture(texture, 4)
t.eq(atlas:getCapacity(), 4)
local refused = "is outside the atlas"

-- Each step: the call, then the quads in use it leaves and whether it was refused.
for _, step in ipairs({
    {"increase to the capacity", function() atlas:increaseTotalQuadsWith(4) end, 4, false},
    {"increase past the capacity", function() atlas:increaseTotalQuadsWith(1) end, 4, true},
    {"decrease below none", function() atlas:increaseTotalQuadsWith(-5) end, 4, true},
    {"fill one past the capacity", function() atlas:fillWithEmptyQuadsFromIndex(1, 4) end, 4, true},
    {"fill up to the capacity", function() atlas:fillWithEmptyQuadsFromIndex(1, 3) end, 4, false},
    {"move a run one past the capacity", function() atlas:moveQuadsFromIndex(0, 2, 3) end, 4, true},
    {"move a run up to the capacity", function() atlas:moveQuadsFromIndex(0, 2, 2) end, 4, false},
    {"remove one past the end", function() atlas:removeQuadAtIndex(4) end, 4, true},
    {"remove -1", function() atlas:removeQuadAtIndex(-1) end, 4, true},
    {"remove the last", function() atlas:removeQuadAtIndex(3) end, 3, false},
    {"remove a run one past the end", function() atlas:removeQuadsAtIndex(1, 3) end, 3, true},
    {"remove a run up to the end", function() atlas:removeQuadsAtIndex(1, 2) end, 1, false},
    {"draw one past the capacity", function() atlas:drawNumberOfQuads(2, 3) end, 1, true},
}) do
    local what, call, total, isRefused = step[1], step[2], step[3], step[4]
    local _, before = testhost.logged(refused)
    call()
    local _, after = testhost.logged(refused)
    t.eq(atlas:getTotalQuads(), total, what .. ": quads in use")
    t.eq(after - before, isRefused and 1 or 0, what .. (isRefused and ": refused with a log line" or ": done"))
end

-- An atlas from new has no quads: every run but an empty one is refused, and nothing is drawn.
local bare = ts.TextureAtlas:new()
bare:removeQuadsAtIndex(0, 1)
bare:fillWithEmptyQuadsFromIndex(0, 1)
bare:moveQuadsFromIndex(0, 1, 0)
bare:drawNumberOfQuads(1, 0)
bare:drawQuads()
t.eq(bare:getTotalQuads(), 0, "an atlas from new keeps no quads")

-- Nine-patch insets: a texture without them gives a zero rectangle; once a frame has them,
-- that frame's.
local frame = ts.SpriteFrame:create("images/halves.png", {x = 0, y = 0, width = 2, height = 2})
t.ok(not texture:isContain9PatchInfo(), "the fixture has no nine-patch information")
local zero = texture:getSpriteFrameCapInset(frame)
t.eq(zero.x + zero.y + zero.width + zero.height, 0, "no insets: a zero rectangle")
texture:addSpriteFrameCapInset(frame, {x = 1, y = 2, width = 3, height = 4})
t.eq(texture:getSpriteFrameCapInset(frame).height, 4, "the frame's insets")
-- The cache would hand the edited texture to later scripts.
ts.Director:getInstance():getTextureCache():removeTexture(texture)

t.done()
