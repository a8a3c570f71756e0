-- Labels from scripts: every font kind, sizes and line counts, effects, the TTF
-- configuration table both ways, letters moved on pixels, the older label classes and
-- the atlas cache. The frame is 64x48 pixels, y from the bottom.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
ts.FileUtils:getInstance():addSearchPath(here .. "../../text/fixtures/", true)
local SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

local function pixel(x, y) return {testhost.pixel(x, y)} end
local function blueAt(x, y)
    local p = pixel(x, y)
    return p[3] > 150 and p[1] < 90 and p[2] < 90
end

-- TrueType, text form: a label with zero dimensions and alignments 0.
local hello = ts.Label:createWithTTF("Hello", SANS, 20)
t.eq(tolua.type(hello), "ts.Label")
t.eq(hello:getLabelType(), 0)
t.eq(hello:getHorizontalAlignment(), 0)
t.eq(hello:getVerticalAlignment(), 0)
t.ok(hello:getContentSize().width > 30, "measured")
t.eq(hello:getStringNumLines(), 1)
t.eq(ts.Label:createWithTTF("x", "/no/such.ttf", 20), nil, "a missing font")

-- Configuration form: the table crosses both ways.
local config = {fontFilePath = SANS, fontSize = 18, outlineSize = 2}
local outlined = ts.Label:createWithTTF(config, "one two three", 2, 60)
t.eq(outlined:getHorizontalAlignment(), 2)
t.eq(outlined:getStringNumLines(), 3, "wrapped at 60")
local back = outlined:getTTFConfig()
t.eq(back.fontFilePath, SANS)
t.eq(back.fontSize, 18)
t.eq(back.outlineSize, 2)
t.eq(back.distanceFieldEnabled, false)
t.eq(back.customGlyphs, "")
t.eq(outlined:getLabelEffectType(), 1, "an outline in the configuration")
t.eq(ts.Label:createWithTTF(config, "x"):getHorizontalAlignment(), 1, "centred by default")
t.raises(function() ts.Label:createWithTTF(config) end, "ts.Label:createWithTTF has wrong number of arguments: 1, was expecting 2")

-- Effects.
hello:enableOutline({r = 255, g = 0, b = 0, a = 255}, 2)
t.eq(hello:getOutlineSize(), 2)
t.eq(hello:getEffectColor().r, 1)
hello:enableShadow()
t.ok(hello:isShadowEnabled(), "shadow")
t.eq(hello:getShadowOffset().width, 2)
t.eq(hello:getShadowOffset().height, -2)
hello:enableGlow({r = 0, g = 255, b = 0, a = 255})
t.eq(hello:getLabelEffectType(), 3)
t.eq(hello:getTTFConfig().distanceFieldEnabled, true)
hello:disableEffect()
t.eq(hello:getLabelEffectType(), 0)
t.ok(not hello:isShadowEnabled(), "every effect off")

-- Bitmap font, character map and system font.
local blocks = ts.Label:createWithBMFont("blocks.fnt", "AV B")
t.eq(blocks:getContentSize().width, 38)
t.eq(blocks:getContentSize().height, 20)
t.eq(blocks:getLineHeight(), 20)
blocks:setOverflow(2)
t.eq(blocks:getOverflow(), 2)
local digits = ts.Label:createWithCharMap("digits.plist")
digits:setString("123")
t.eq(digits:getContentSize().width, 48)
t.eq(ts.Label:createWithCharMap("digits-missing.plist"), nil)
local system = ts.Label:createWithSystemFont("a\nb", "Sans", 14)
t.eq(system:getStringNumLines(), 2)
t.eq(system:getSystemFontName(), "Sans")
t.eq(system:getLetter(0), nil, "no letters from the system font")

-- A letter moved by a script moves its glyph: B, the blue block, goes up 10.
local scene = testhost.newScene()
local moving = ts.Label:createWithBMFont("blocks.fnt", "AB")
moving:setPosition(32, 20)
scene:addChild(moving)
testhost.runFrame(scene)
t.ok(blueAt(37, 18), "B before")
local b = moving:getLetter(1)
t.eq(tolua.type(b), "ts.Sprite")
b:setPositionY(b:getPositionY() + 10)
testhost.runFrame()
t.ok(blueAt(37, 28), "B after")
t.ok(not blueAt(37, 14), "nothing left where B was")
t.eq(moving:getLetter(-1), nil)

-- The older classes (made after the frames, which drained the pool).
local old = ts.LabelBMFont:create("AB", "blocks.fnt")
t.eq(tolua.type(old), "ts.LabelBMFont")
t.eq(old:getContentSize().width, 22)
t.eq(old:getString(), "AB")
local ttf = ts.LabelTTF:create("Hi", "Sans", 16)
t.eq(tolua.type(ttf), "ts.LabelTTF")
t.ok(ttf:getContentSize().width > 0, "refitted")
local atlas = ts.LabelAtlas:create("12", "digits.png", 16, 32, 48)
t.eq(atlas:getString(), "12")
t.eq(atlas:getContentSize().width, 32)
t.eq(ts.LabelAtlas:create("34", "digits.plist"):getString(), "34")
-- A character map that cannot be read gives nil, not a label that draws nothing.
t.eq(ts.LabelAtlas:create("12", "no-such.plist"), nil, "a missing list")
t.eq(ts.LabelAtlas:create("12", "digits-version2.plist"), nil, "a list of another version")
t.eq(ts.LabelAtlas:create("12", "digits-missing.plist"), nil, "a list whose image is missing")
t.eq(ts.LabelAtlas:create("12", "no-such.png", 16, 32, 48), nil, "a missing image")

-- The atlas cache and its atlases (the labels above went with the frame's pool).
local fontAtlas = ts.Label:createWithBMFont("blocks.fnt", "A"):getFontAtlas()
t.eq(tolua.type(fontAtlas), "ts.FontAtlas")
t.eq(fontAtlas:getLineHeight(), 20)
t.eq(fontAtlas:getPageCount(), 1)
t.eq(ts.FontAtlasCache:generateFontName("a.ttf", 12, false), "a.ttf12.00")

t.done()
