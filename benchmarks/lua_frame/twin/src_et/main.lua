-- A plain twin of ../bundle's scene, written apart from it: 10,000 sprites of one 32x32
-- texture, each moved every frame with the same bounce. It times its per-sprite loop with
-- one monotonic clock and writes "loop_ms" (the mean of 120 frames after 30 of warm-up)
-- to standard output:
--   tessera-player --bundle benchmarks/lua_frame/twin --size 800x600 --frames 152

local WARMUP, FRAMES = 30, 120

local ffi = require("ffi")
ffi.cdef("struct twin_timespec { long tv_sec; long tv_nsec; };"
         .. "int clock_gettime(int clock, struct twin_timespec* now);")
local now = ffi.new("struct twin_timespec")
local function clock()
    ffi.C.clock_gettime(1, now)  -- CLOCK_MONOTONIC
    return tonumber(now.tv_sec) + tonumber(now.tv_nsec) * 1e-9
end

local scene = ts.Scene:create()
local sprites, xs, ys, vxs, vys = {}, {}, {}, {}, {}
for i = 1, 10000 do
    xs[i], ys[i] = math.random() * 768, math.random() * 568
    vxs[i], vys[i] = (math.random() - 0.5) * 240, (math.random() - 0.5) * 240
    sprites[i] = ts.Sprite:create("sprite.png")
    sprites[i]:setAnchorPoint(0, 0)
    scene:addChild(sprites[i])
end
ts.Director:getInstance():runWithScene(scene)

local frame, total = 0, 0
local function update()
    local dt = 1 / 60
    local start = clock()
    for i = 1, 10000 do
        local x, y = xs[i] + vxs[i] * dt, ys[i] + vys[i] * dt
        if x < 0 then x, vxs[i] = -x, -vxs[i] elseif x > 768 then x, vxs[i] = 1536 - x, -vxs[i] end
        if y < 0 then y, vys[i] = -y, -vys[i] elseif y > 568 then y, vys[i] = 1136 - y, -vys[i] end
        xs[i], ys[i] = x, y
        sprites[i]:setPosition(x, y)
    end
    frame = frame + 1
    if frame > WARMUP then total = total + (clock() - start) end
    if frame == WARMUP + FRAMES then
        io.stdout:write(string.format("loop_ms %.3f\n", total * 1000 / FRAMES))
        io.stdout:flush()
    end
end
ts.Director:getInstance():getScheduler():scheduleScriptFunc(update, 0, false)
