-- The frame benchmark's scene: 10,000 sprites of one 32x32 texture in an 800x600 view,
-- each moved every frame with a bounce off the edges. benchmarks/lua_frame/love/main.lua
-- is the same scene for the engine we compare with (same start, same steps).
--
-- bench_lua_frame calls benchUpdate itself, once a frame; benchUpdate returns the seconds
-- its loop of setPosition calls took, timed here with the monotonic clock, and the
-- benchmark adds the engine's visit and batching of the moved sprites (what love's draw
-- calls do inside its timed loop). Run by the player (--bundle this folder --size
-- 800x600), the scheduler calls it.

local WIDTH, HEIGHT, COUNT, SIZE = 800, 600, 10000, 32
local SHOW_ALL = 2

local director = ts.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(WIDTH, HEIGHT, SHOW_ALL)

-- Park-Miller: the same numbers in both engines' LuaJIT.
local seed = 20240101
local function random()
    seed = (seed * 16807) % 2147483647
    return seed / 2147483647
end

-- CLOCK_MONOTONIC through LuaJIT's FFI (LuaSocket's gettime reads the wall clock, which
-- may step). The type is declared once per state: the benchmark loads this file twice.
local ffi = require("ffi")
if not pcall(ffi.typeof, "struct lua_frame_timespec") then
    ffi.cdef("struct lua_frame_timespec { long tv_sec; long tv_nsec; };"
             .. "int clock_gettime(int clock, struct lua_frame_timespec* now);")
end
local CLOCK_MONOTONIC = 1
local now = ffi.new("struct lua_frame_timespec")
local function clock()
    ffi.C.clock_gettime(CLOCK_MONOTONIC, now)
    return tonumber(now.tv_sec) + tonumber(now.tv_nsec) * 1e-9
end

local scene = ts.Scene:create()
local sprites, xs, ys, vxs, vys = {}, {}, {}, {}, {}
for i = 1, COUNT do
    xs[i] = random() * (WIDTH - SIZE)
    ys[i] = random() * (HEIGHT - SIZE)
    vxs[i] = (random() - 0.5) * 240  -- points per second
    vys[i] = (random() - 0.5) * 240
    local sprite = ts.Sprite:create("sprite.png")
    sprite:setAnchorPoint(0, 0)
    sprite:setPosition(xs[i], ys[i])
    scene:addChild(sprite)
    sprites[i] = sprite
end
director:runWithScene(scene)

function benchUpdate(dt)
    local start = clock()
    local maxX, maxY = WIDTH - SIZE, HEIGHT - SIZE
    for i = 1, COUNT do
        local x, y = xs[i] + vxs[i] * dt, ys[i] + vys[i] * dt
        if x < 0 then x, vxs[i] = -x, -vxs[i] elseif x > maxX then x, vxs[i] = 2 * maxX - x, -vxs[i] end
        if y < 0 then y, vys[i] = -y, -vys[i] elseif y > maxY then y, vys[i] = 2 * maxY - y, -vys[i] end
        xs[i], ys[i] = x, y
        sprites[i]:setPosition(x, y)
    end
    return clock() - start
end

if not benchDrivesUpdates then
    director:getScheduler():scheduleScriptFunc(benchUpdate, 0, false)
end
