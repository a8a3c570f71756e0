-- Numbers at the ends of the int range handed to the engine through the bindings (a script's
-- 2^31 reads as -2^31, its -2^31 - 1 as 2^31 - 1): a result worked out in range, a refusal, or
-- a capacity taken as the hint it is; never an int overflow, a float cast past int or 16 GB
-- reserved up front. The overflows show as failures in the sanitizer tree.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
local files = ts.FileUtils:getInstance()
files:addSearchPath(here .. "../../3d/fixtures/", true)
files:addSearchPath(here .. "../../3d/fixtures/terrain/", true)
files:addSearchPath(here .. "../../text/fixtures/", true)
files:addSearchPath(here .. "../fixtures/images/", true)

-- Frames at both ends of the range: their distance is 2^32, past int.
local lift = ts.Animation3D:create("walk.c3t", "lift")
for _, frames in ipairs({{1, 2^31}, {2^31, -2^31 - 1}, {-2^31 - 1, 2^31}}) do
    local action = ts.Animate3D:createWithFrames(lift, frames[1], frames[2])
    t.eq(tolua.type(action), "ts.Animate3D", "frames " .. frames[1] .. " to " .. frames[2])
    ts.Animate3D:create(lift):initWithFrames(lift, frames[1], frames[2], 30)
end

-- A character map whose first code is the last int: the codes after it wrap in 16 bits.
for _, make in ipairs({
    function() return ts.Label:createWithCharMap("digits.png", 16, 32, -2^31 - 1) end,
    function() local label = ts.Label:create(); label:setCharMap("digits.png", 16, 32, -2^31 - 1); return label end,
}) do
    local label = make()
    label:setString("\1\2")
    t.eq(label:getContentSize().width, 32, "codes past the last int wrap to 1 and 2")
end
local atlas = ts.FontAtlasCache:getFontAtlasCharMap("digits.png", 16, 32, -2^31 - 1)
t.ok(atlas ~= nil, "a font atlas of the map")
ts.FontAtlasCache:releaseFontAtlas(atlas)  -- the cache hands it over retained

-- An atlas label whose first character is -2^31 (and 2^31 - 1): a cell is the offset modulo 256.
for _, first in ipairs({2^31, -2^31 - 1}) do
    local label = ts.LabelAtlas:create("0123", "digits.png", 16, 32, first)
    t.eq(label:getContentSize().width, 64, "first character " .. first)
    label:setString("98")
    t.eq(label:getContentSize().width, 32, "first character " .. first .. ", new text")
end

-- A render texture past the largest texture side is refused before anything is allocated; the
-- largest side itself is made.
local largest = ts.Configuration:getInstance():getMaxTextureSize()
t.ok(largest > 0, "the GPU's largest texture side is known")
local rows = {
    {largest, 1, true}, {largest + 1, 1, false}, {1, largest + 1, false},
    {-2^31 - 1, 1, false}, {1, -2^31 - 1, false}, {-2^31 - 1, -2^31 - 1, false},
}
for _, row in ipairs(rows) do
    local what = string.format("a render texture of %.0f x %.0f", row[1], row[2])
    t.eq(ts.RenderTexture:create(row[1], row[2]) ~= nil, row[3], what)
    t.eq(ts.RenderTexture:new():initWithWidthAndHeight(row[1], row[2], 2), row[3], what .. " (init)")
end

-- A capacity is a hint: past 65536 quads the batch reserves 65536 and grows when sprites come.
local image = "halves.png"
local texture = ts.Director:getInstance():getTextureCache():addImage(image)
for _, row in ipairs({{65535, 65535}, {65536, 65536}, {65537, 65536}, {2^31, 65536}}) do
    local makers = {
        function() return ts.SpriteBatchNode:create(image, row[1]) end,
        function() return ts.SpriteBatchNode:createWithTexture(texture, row[1]) end,
        function() local batch = ts.SpriteBatchNode:new(); batch:initWithFile(image, row[1]); return batch end,
        function() local batch = ts.SpriteBatchNode:new(); batch:initWithTexture(texture, row[1]); return batch end,
    }
    for i, make in ipairs(makers) do
        local batch = make()
        t.eq(batch:getTextureAtlas():getCapacity(), row[2], "capacity " .. row[1] .. ", maker " .. i)
    end
end
local batch = ts.SpriteBatchNode:create(image, 2^31)
for _ = 1, 3 do batch:addChild(ts.Sprite:createWithTexture(texture)) end
t.eq(batch:getTextureAtlas():getTotalQuads(), 3, "sprites in a batch asked for 2^31")

-- The same for the script's arrays: past 65536 slots, 65536 are taken.
for _, row in ipairs({{65536, 65536}, {65537, 65536}, {2^31, 65536}}) do
    local array = TSArray:createWithCapacity(row[1])
    t.eq(array:capacity(), row[2], "an array asked for " .. row[1])
end
local array = TSArray:createWithCapacity(2^31)
local item = ts.Node:create()
for _ = 1, 65537 do array:addObject(item) end
t.eq(array:count(), 65537, "an array grows past what it took")
array:removeAllObjects()

-- A terrain's normal at the last grid position is the one at its edge: the neighbours past it
-- are clamped like the position, not wrapped to the first.
local terrain = ts.Terrain:create({_heightMapSrc = "pattern_129.png"})
local edge = terrain:getNormal(128, 128)
for _, at in ipairs({{-2^31 - 1, -2^31 - 1}, {2^31 - 1, 2^31 - 1}}) do
    local normal = terrain:getNormal(at[1], at[2])
    t.ok(normal.x == edge.x and normal.y == edge.y and normal.z == edge.z,
         string.format("normal at %.0f: (%g, %g, %g), at the edge (%g, %g, %g)", at[1], normal.x, normal.y,
                       normal.z, edge.x, edge.y, edge.z))
end

-- Edit box fonts of 2^31 - 1 points: the size in device pixels is clamped to int.
local box = tsui.EditBox:create({width = 40, height = 12}, "halves.png", 0)
box:setScale(4)
box:setFont("Sans", -2^31 - 1)
box:setFontSize(-2^31 - 1)
box:setPlaceholderFont("Sans", -2^31 - 1)
box:setPlaceholderFontSize(-2^31 - 1)
box:setFontSize(12)
t.ok(true, "edit box fonts at the end of the range")

t.done()
