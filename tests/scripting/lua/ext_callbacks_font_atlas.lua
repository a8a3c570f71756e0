-- Atlases given to labels with setFontAtlas: the label keeps a reference of its own, so the
-- script giving its own back, or the label the atlas came from going, frees nothing under it.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or ""
ts.FileUtils:getInstance():addSearchPath(here .. "../../text/fixtures/", true)

local scene = ts.Scene:create()
local cached = ts.FontAtlasCache:getCachedAtlasCount()

-- An atlas handed over by the cache, given to a label and then given back by the script.
local atlas = ts.FontAtlasCache:getFontAtlasFNT("blocks.fnt")
t.eq(atlas:getReferenceCount(), 1, "the script's reference")
local label = ts.Label:createWithCharMap("digits.plist")
label:setFontAtlas(atlas)
t.eq(atlas:getReferenceCount(), 2, "and the label's own")
atlas:release()
t.eq(label:getFontAtlas(), atlas, "the label keeps the atlas")
t.eq(atlas:getReferenceCount(), 1, "with its own reference")
label:setString("AB")
scene:addChild(label)
testhost.runFrame(scene)
testhost.runFrame(scene)
t.ok(label:getContentSize().width > 0, "laid out with the atlas")
t.raises(function() ts.FontAtlasCache:releaseFontAtlas(atlas) end, "ts.FontAtlasCache:releaseFontAtlas",
    "the label's reference is not the script's to give back")

-- One label's atlas given to another, then the first label goes.
local first = ts.Label:createWithBMFont("blocks.fnt", "AB")
local second = ts.Label:createWithCharMap("digits.plist")
second:setFontAtlas(first:getFontAtlas())
second:setFontAtlas(first:getFontAtlas())
t.eq(second:getFontAtlas():getReferenceCount(), 3, "one reference a label, the same one set twice")
scene:addChild(first)
scene:addChild(second)
testhost.runFrame(scene)
first:removeFromParent()
first = nil
collectgarbage()
testhost.runFrame(scene)
second:setString("BA")
testhost.runFrame(scene)
t.eq(second:getFontAtlas():getReferenceCount(), 2, "the two labels left")
t.ok(second:getContentSize().width > 0, "the second label still lays out")

-- Each label gives its reference back when it goes, and the atlas leaves the cache with them.
label:removeFromParent()
second:removeFromParent()
label, second = nil, nil
collectgarbage()
testhost.runFrame(scene)
testhost.runFrame(scene)
t.eq(ts.FontAtlasCache:getCachedAtlasCount(), cached, "no atlas left behind")
t.raises(function() atlas:getReferenceCount() end, "invalid 'self'", "the atlas went with its labels")

-- Only an atlas's own end takes it out of the cache: no script reaches that.
t.eq(ts.FontAtlasCache.forgetFontAtlas, nil, "not a script function")

t.done()
