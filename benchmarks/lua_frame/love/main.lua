-- The frame benchmark's scene for the engine we compare with: 10,000 sprites of the 32x32
-- texture in ../bundle/sprite.png, moved every frame with a bounce and drawn each at its
-- position; the same start and steps as ../bundle/src_et/main.lua.
--
-- Runs LUA_FRAME_WARMUP frames (default 30), then LUA_FRAME_FRAMES (default 120) with a
-- fixed 1/60 s step, prints the mean times per frame, then draws one more frame to count
-- its draw calls, and quits:
--   frame_ms   the whole frame: events, update, draw, present (the swap copies the
--              finished frame to the window, so its drawing is complete)
--   update_ms  love.update's per-sprite loop (the moves and bounces)
--   draw_ms    love.draw's loop of draw calls: each call transforms its sprite's quad and
--              adds it to the batch, which goes to GL after the loop
--   loop_ms    update_ms + draw_ms, each loop timed inside its function with
--              love.timer.getTime; Tessera's bench_lua_frame times the same work as its
--              sprite_ms (its script's loop, then its visit and batching up to GL)
--   draws      the draw calls of the sprites' frame: 1 when every sprite went out in the
--              one batch after the loop, so no submission fell inside draw_ms

local WIDTH, HEIGHT, COUNT, SIZE = 800, 600, 10000, 32
local WARMUP = tonumber(os.getenv("LUA_FRAME_WARMUP") or "") or 30
local FRAMES = tonumber(os.getenv("LUA_FRAME_FRAMES") or "") or 120

local seed = 20240101
local function random()
    seed = (seed * 16807) % 2147483647
    return seed / 2147483647
end

local image
local xs, ys, vxs, vys = {}, {}, {}, {}
local getTime = love.timer.getTime
local updateTime, drawTime = 0, 0  -- this frame's loops

function love.load()
    local source = love.filesystem.getSource()
    local file = assert(io.open(source .. "/../bundle/sprite.png", "rb"))
    local bytes = file:read("*a")
    file:close()
    image = love.graphics.newImage(love.filesystem.newFileData(bytes, "sprite.png"))
    for i = 1, COUNT do
        xs[i] = random() * (WIDTH - SIZE)
        ys[i] = random() * (HEIGHT - SIZE)
        vxs[i] = (random() - 0.5) * 240
        vys[i] = (random() - 0.5) * 240
    end
end

function love.update(dt)
    local start = getTime()
    local maxX, maxY = WIDTH - SIZE, HEIGHT - SIZE
    for i = 1, COUNT do
        local x, y = xs[i] + vxs[i] * dt, ys[i] + vys[i] * dt
        if x < 0 then x, vxs[i] = -x, -vxs[i] elseif x > maxX then x, vxs[i] = 2 * maxX - x, -vxs[i] end
        if y < 0 then y, vys[i] = -y, -vys[i] elseif y > maxY then y, vys[i] = 2 * maxY - y, -vys[i] end
        xs[i], ys[i] = x, y
    end
    updateTime = getTime() - start
end

function love.draw()
    local start = getTime()
    local draw = love.graphics.draw
    for i = 1, COUNT do
        draw(image, xs[i], ys[i])
    end
    drawTime = getTime() - start
end

function love.run()
    love.load()
    local frame, frameTotal, updateTotal, drawTotal = 0, 0, 0, 0
    local last = getTime()
    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then return 0 end
        end
        love.update(1 / 60)
        love.graphics.origin()
        love.graphics.clear(0, 0, 0)
        love.draw()
        if frame == WARMUP + FRAMES then
            -- Counted before present, which starts the next frame's count; this frame
            -- is not timed.
            print(string.format("draws %d", love.graphics.getStats().drawcalls))
            return 0
        end
        love.graphics.present()
        local now = getTime()
        frame = frame + 1
        if frame > WARMUP then
            frameTotal = frameTotal + (now - last)
            updateTotal = updateTotal + updateTime
            drawTotal = drawTotal + drawTime
        end
        last = now
        if frame == WARMUP + FRAMES then
            print(string.format("frame_ms %.3f", frameTotal * 1000 / FRAMES))
            print(string.format("update_ms %.3f", updateTotal * 1000 / FRAMES))
            print(string.format("draw_ms %.3f", drawTotal * 1000 / FRAMES))
            print(string.format("loop_ms %.3f", (updateTotal + drawTotal) * 1000 / FRAMES))
        end
    end
end
