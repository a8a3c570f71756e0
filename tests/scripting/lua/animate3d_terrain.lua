-- 3D animation, terrain, skybox, billboard and 3D streak from scripts: animations stepped
-- and cross-faded, key-frame events counted by a listener, terrain heights in every form,
-- a skybox drawn.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
local fixtures = here .. "../../3d/fixtures/"
ts.FileUtils:getInstance():addSearchPath(fixtures, true)
ts.FileUtils:getInstance():addSearchPath(fixtures .. "terrain/", true)

local function near(actual, expected, what, tolerance)
    t.ok(math.abs(actual - expected) < (tolerance or 1e-4),
         string.format("%s: expected %s, got %s", what, expected, actual))
end

-- Animations: shared through the cache, played, cross-faded.
local wave = ts.Animation3D:create("walk.c3t", "wave")
t.eq(tolua.type(wave), "ts.Animation3D")
near(wave:getDuration(), 1, "wave lasts a second")
t.eq(ts.Animation3D:create("walk.c3t", "wave"), wave, "one object per file and name")
t.eq(ts.Animation3D:create("walk.c3t", "nothing"), nil, "no such animation")
local lift = ts.Animation3D:create("walk.c3t", "lift")

local sprite = ts.Sprite3D:create("walk.c3t")
local scene = ts.Scene:create()
scene:addChild(sprite)
local waving = ts.Animate3D:create(wave)
t.eq(tolua.type(waving), "ts.Animate3D")
near(ts.Animate3D:create(lift, 1.5, 10):getDuration(), 0.5, "only the rest of the animation")
near(ts.Animate3D:createWithFrames(lift, 3, 15):getDuration(), 0.4, "frames at 30 a second")
waving:setSpeed(-2)
near(waving:getSpeed(), -2, "signed speed")
near(waving:getDuration(), 0.5, "twice as fast")
waving:setSpeed(1)

-- Key frames 5, 10 and 20 of 30: every one passes once while the wave plays through.
local seen = {}
local listener = ts.EventListenerCustom:create("TSAnimate3DDisplayedNotification", function(event)
    seen[#seen + 1] = event:getEventName()
end)
local dispatcher = ts.Director:getInstance():getEventDispatcher()
dispatcher:addEventListenerWithFixedPriority(listener, 1)
for _, frame in ipairs({5, 10, 20}) do waving:setKeyFrameUserInfo(frame, {name = "frame" .. frame}) end
sprite:runAction(waving)
testhost.runFrame(scene)
for _ = 1, 70 do testhost.runFrame(scene) end
t.eq(#seen, 3, "three key frames passed")
t.eq(seen[1], "TSAnimate3DDisplayedNotification")
dispatcher:removeEventListener(listener)

-- A second animation takes over within the transition time.
near(ts.Animate3D:getTransitionTime(), 0.1, "default transition")
local first = ts.Animate3D:create(wave)
sprite:runAction(ts.RepeatForever:create(first))
testhost.runFrame(scene)
testhost.runFrame(scene)
local second = ts.Animate3D:create(lift)
sprite:runAction(second)
near(second:getWeight(), 0, "the newcomer fades in from 0")
for _ = 1, 12 do testhost.runFrame(scene) end
near(second:getWeight(), 1, "faded in")
sprite:stopAllActions()

-- Terrain: a description table with the script defaults, and getHeight in its forms.
local terrain = ts.Terrain:create({_heightMapSrc = "pattern_129.png"})
t.eq(tolua.type(terrain), "ts.Terrain")
local size = terrain:getTerrainSize()
t.eq(size.width, 129)
t.eq(ts.Terrain:create({_heightMapSrc = "bad_128x129.png"}), nil, "a size the rule refuses")
t.eq(ts.Terrain:create({_heightMapSrc = "pattern_129.png", _chunkSize = {width = 300, height = 300}}), nil,
     "chunks past 16-bit indices")
local wide = ts.Terrain:create({
    _heightMapSrc = "flat_33.png", _alphaMapSrc = "alpha_green.png", _chunkSize = {width = 16, height = 16},
    _mapHeight = 10, _mapScale = 1, _detailMapAmount = 4,
    _detailMaps = {{_detailMapSrc = "detail_red.png", _detailMapSize = 4}, {_detailMapSrc = "detail_green.png"},
                   {_detailMapSrc = "detail_blue.png"}, {_detailMapSrc = "detail_white.png"},
                   {_detailMapSrc = "ignored.png"}, {_detailMapSrc = "ignored.png"}},
}, 0)
t.ok(wide ~= nil, "entries past four are ignored")
t.eq(tolua.type(wide:getDetailTexture(3)), "ts.Texture2D", "the fourth detail map")
t.eq(wide:getDetailTexture(4), nil, "no fifth")
t.eq(wide:getDetailTexture(-1), nil, "none at -1")
t.eq(wide:getUniformLocation(13), -1, "past the uniforms: -1, as for an unknown uniform")

-- Pixel (3, 2) of the pattern is 53: height 53 / 255 x 2 - 1 at its world position
-- (corner -6.45 + 3 x 0.1 = -6.15; -6.45 + 0.2 = -6.25).
local expected = 53 / 255 * 2 - 1
near(terrain:getHeight({x = -6.15, y = -6.25}), expected, "point form", 1e-3)
near(terrain:getHeight(-6.15, -6.25), expected, "x, z form", 1e-3)
local h, normal = terrain:getHeight(-6.15, -6.25, {})
near(h, expected, "x, z, normal form", 1e-3)
t.ok(normal.y > 0.9, "the normal points up")
local into = {}
local h2, filled = terrain:getHeight({x = -6.15, y = -6.25}, into)
near(h2, expected, "point with a normal table", 1e-3)
t.eq(filled, into, "that table is filled")
t.ok(into.y > 0.9, "with the normal")
t.eq(terrain:getHeight(100, 100), 0, "outside the terrain")
t.raises(function() terrain:getHeight() end, "ts.Terrain:getHeight has wrong number of arguments: 0, was expecting 2 \n")
t.raises(function() terrain:getHeight("a", "b") end,
         "ts.Terrain:getHeight has wrong number of arguments: 2, was expecting 2 \n")
t.raises(function() ts.Terrain:create() end, "ts.Terrain:create has wrong number of arguments: 0, was expecting 1\n ")
t.raises(function() ts.Terrain:create(5) end, "invalid arguments in function 'lua_tessera_3d_Terrain_create'")

-- A skybox seen through a camera looking along +x shows the +x face (red); at half
-- grey, half red.
local sky = ts.Skybox:create("sky_px.png", "sky_nx.png", "sky_py.png", "sky_ny.png", "sky_pz.png", "sky_nz.png")
t.eq(tolua.type(sky), "ts.Skybox")
local stage = ts.Scene:create()
local camera = ts.Camera:createPerspective(60, 64 / 48, 0.1, 100)
camera:setCameraFlag(2)
camera:setDepth(1)
camera:lookAt({x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0})
stage:addChild(camera)
sky:setCameraMask(2)
stage:addChild(sky)
testhost.runFrame(stage)
local r, g, b = testhost.pixel(32, 24)
t.ok(r > 250 and g < 5 and b < 5, string.format("red sky, got %d %d %d", r, g, b))
sky:setColor({r = 128, g = 128, b = 128})
testhost.runFrame(stage)
r = testhost.pixel(32, 24)
t.ok(math.abs(r - 128) < 8, "half grey sky: " .. r)

-- Billboard and 3D streak.
local board = ts.BillBoard:create("textures/red.png", 1)
t.eq(tolua.type(board), "ts.BillBoard")
t.eq(board:getMode(), 1)
local streak = ts.MotionStreak3D:create(1, -1, 10, {r = 0, g = 255, b = 0}, "textures/red.png")
t.eq(tolua.type(streak), "ts.MotionStreak3D")
t.eq(streak:getStroke(), 10)
-- Its ribbon holds two vertices per point of its capacity: the last is read, one past it
-- (or -1, read as the largest unsigned) gives zero, as does any vertex of a streak from new.
local last = streak:getCapacity() * 2 - 1
t.ok(last > 0, "the streak has a capacity")
streak:setPosition3D({x = 3, y = 4, z = 5})
streak:update(0.1)
streak:setPosition3D({x = 6, y = 8, z = 10})
streak:update(0.1)
local v0 = streak:getVertex(0)
t.ok(v0.x ~= 0 or v0.y ~= 0 or v0.z ~= 0, "a point's vertex is read")
t.eq(streak:getPointState(streak:getCapacity()), 0, "the point state one past the capacity")
for _, i in ipairs({last + 1, -1}) do
    local v, c = streak:getVertex(i), streak:getTexCoord(i)
    t.eq(v.x + v.y + v.z + c.x + c.y, 0, "vertex " .. i .. " is outside the ribbon")
end
local unsized = ts.MotionStreak3D:new()
t.eq(unsized:getVertex(0).x, 0, "a streak from new has no vertices")
t.eq(unsized:getPointState(0), 0, "nor point states")
t.done()
