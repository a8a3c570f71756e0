-- What a bound function hands over (tools/bindgen/*.ini, [handed_over]): a result its caller
-- owns. An engine object counts as one reference the script holds, which its release gives
-- back once; a plain object is Lua's and goes with its collected userdata.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
ts.FileUtils:getInstance():addSearchPath(here .. "../../text/fixtures/", true)
local notOwned = "the script holds no reference to this object"

local canvas = ts.RenderTexture:create(16, 16)
canvas:retain()
local digitsTexture = ts.Director:getInstance():getTextureCache():addImage("digits.png")

-- Every listed function of an engine object, each on a font or canvas nothing else uses, so
-- that the script's reference is the object's only one.
local handedOver = {
    {"RenderTexture:newImage", function() return canvas:newImage() end},
    {"RenderTexture:newImage(false)", function() return canvas:newImage(false) end},
    {"FontAtlasCache:getFontAtlasFNT", function() return ts.FontAtlasCache:getFontAtlasFNT("blocks.fnt") end},
    {"FontAtlasCache:getFontAtlasFNT with an offset",
        function() return ts.FontAtlasCache:getFontAtlasFNT("blocks.fnt", {x = 1, y = 0}) end},
    {"FontAtlasCache:getFontAtlasCharMap(plist)",
        function() return ts.FontAtlasCache:getFontAtlasCharMap("digits.plist") end},
    {"FontAtlasCache:getFontAtlasCharMap(file, ...)",
        function() return ts.FontAtlasCache:getFontAtlasCharMap("digits.png", 16, 32, 48) end},
    {"FontAtlasCache:getFontAtlasCharMap(texture, ...)",
        function() return ts.FontAtlasCache:getFontAtlasCharMap(digitsTexture, 16, 32, 48) end},
}
local gives = {
    {"release", function(object) object:release() end},
    {"autorelease", function(object) object:autorelease(); testhost.runFrame() end},
}
local atlases = ts.FontAtlasCache:getCachedAtlasCount()
for _, case in ipairs(handedOver) do
    for _, give in ipairs(gives) do
        local what = case[1] .. ", then " .. give[1]
        local object = case[2]()
        t.ok(object ~= nil, what .. ": an object")
        if object ~= nil then
            t.eq(object:getReferenceCount(), 1, what .. ": the script's reference is its only one")
            give[2](object)
            t.raises(function() object:getReferenceCount() end, "invalid 'self'", what .. ": the object died")
            t.raises(function() object:release() end, "invalid 'self'", what .. ": a second release")
        end
    end
end
-- An atlas that dies leaves the cache, however its last reference went.
t.eq(ts.FontAtlasCache:getCachedAtlasCount(), atlases, "no atlas left behind in the cache")
t.eq(ts.FontAtlasCache:getFontAtlasFNT("no-such.fnt"), nil, "no font, no atlas")

-- One reference for each call: a cached atlas handed over twice is given back twice, and a
-- third give-back is refused while a label still holds it.
local label = ts.Label:createWithBMFont("blocks.fnt", "AB")
label:retain()
local atlas = ts.FontAtlasCache:getFontAtlasFNT("blocks.fnt")
t.eq(atlas, label:getFontAtlas(), "the label's atlas")
t.eq(rawequal(ts.FontAtlasCache:getFontAtlasFNT("blocks.fnt"), atlas), true, "one userdata")
t.eq(atlas:getReferenceCount(), 3, "the label's and the script's two")
atlas:release()
t.eq(ts.FontAtlasCache:releaseFontAtlas(atlas), true, "the cache's own give-back takes the other")
t.raises(function() atlas:release() end, "ts.Ref:release: " .. notOwned, "a third release")
t.raises(function() ts.FontAtlasCache:releaseFontAtlas(atlas) end,
         "ts.FontAtlasCache:releaseFontAtlas: " .. notOwned, "nor the label's through the cache")
t.eq(atlas:getReferenceCount(), 1, "the label keeps its reference")
t.eq(label:getFontAtlas(), atlas, "and its atlas")
-- A retain is the script's too, and goes back either way.
atlas:retain()
t.eq(ts.FontAtlasCache:releaseFontAtlas(atlas), true, "a retained atlas given back through the cache")
label:release()
testhost.runFrame()
t.raises(function() atlas:getReferenceCount() end, "invalid 'self'", "the atlas went with the label")
t.eq(ts.FontAtlasCache:getCachedAtlasCount(), atlases, "and left the cache")
t.raises(function() ts.FontAtlasCache:releaseFontAtlas(atlas) end, "a freed object", "a dead atlas")
-- A handed-over image kept across frames, as scripts keep them, lives until it is given back.
local kept = canvas:newImage()
testhost.runFrame()
testhost.runFrame()
t.eq(kept:getWidth(), 16, "an image kept across frames")
kept:release()
t.raises(function() kept:getWidth() end, "invalid 'self'", "given back after the frames")

-- Plain objects handed over are Lua's: collected, each is deleted. A thousand made and
-- dropped leave the heap as it was (a leak would keep each one's bytes).
local props = ts.Properties:createNonRefCounted("files/settings.properties")
local plain = {
    {"Properties:clone", function() return props:clone() end},
    {"Bundle3D:createBundle", function() return ts.Bundle3D:createBundle() end},
}
local count = 1000
for _, case in ipairs(plain) do
    local what, make = case[1], case[2]
    t.eq(tolua.type(make()), "ts." .. what:match("^(%w+):"), what .. ": its type")
    -- The first round grows the host's tables to their size; the second is measured.
    local kept
    for _ = 1, 2 do
        collectgarbage("collect")
        collectgarbage("collect")
        local before = testhost.heapBytes()
        for _ = 1, count do make() end
        collectgarbage("collect")
        collectgarbage("collect")
        kept = (testhost.heapBytes() - before) / count
    end
    t.ok(kept < 16, string.format("%s: %.1f bytes kept by each of %d made and dropped", what, kept, count))
end
-- A bundle the script frees itself is not deleted again when its userdata is collected.
local bundle = ts.Bundle3D:createBundle()
ts.Bundle3D:destroyBundle(bundle)
bundle = nil
collectgarbage("collect")
local again = ts.Bundle3D:createBundle()
t.eq(again:getVersion(), "", "a later bundle works")
again = nil
collectgarbage("collect")

-- A frame loop that reads a 512x512 canvas back every frame and gives each image back keeps
-- no image: 120 frames would otherwise hold 120 MB.
local big = ts.RenderTexture:create(512, 512)
big:retain()
big:newImage():release()
collectgarbage("collect")
local before = testhost.heapBytes()
for _ = 1, 120 do
    local image = big:newImage()
    t.eq(image:getDataLen(), 512 * 512 * 4)
    image:release()
    testhost.runFrame()
end
collectgarbage("collect")
local grown = testhost.heapBytes() - before
release_print(string.format("handed_over: 120 frames of a 512x512 image grew the heap by %d bytes", grown))
t.ok(grown < 4 * 1024 * 1024, string.format("the heap grew by %d bytes over 120 frames", grown))
big:release()
canvas:release()

t.done()
