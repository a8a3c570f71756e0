-- The frame benchmark's scene for the engine we compare with: 10,000 sprites of the 32x32
-- texture in ../bundle/sprite.png, moved every frame with a bounce and drawn each at its
-- position; the same start and steps as ../bundle/src_et/main.lua.
--
-- Runs LUA_FRAME_WARMUP frames (default 30), then LUA_FRAME_FRAMES (default 120) with a
-- fixed 1/60 s step, prints the mean times per frame and quits:
--   frame_ms  the whole frame: events, update, draw, present (the swap copies the
--             finished frame to the window, so its drawing is complete)
--   loop_ms   the per-sprite loops: love.update's loop and love.draw's loop of draw calls,
--             each timed inside its function with love.timer.getTime, as Tessera's
--             script times its loop of setPosition calls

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
local loopTime = 0  -- both loops, this frame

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
    loopTime = getTime() - start
end

function love.draw()
    local start = getTime()
    local draw = love.graphics.draw
    for i = 1, COUNT do
        draw(image, xs[i], ys[i])
    end
    loopTime = loopTime + (getTime() - start)
end

function love.run()
    love.load()
    local frame, frameTotal, loopTotal = 0, 0, 0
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
        love.graphics.present()
        local now = getTime()
        frame = frame + 1
        if frame > WARMUP then
            frameTotal = frameTotal + (now - last)
            loopTotal = loopTotal + loopTime
        end
        last = now
        if frame == WARMUP + FRAMES then
            print(string.format("frame_ms %.3f", frameTotal * 1000 / FRAMES))
            print(string.format("loop_ms %.3f", loopTotal * 1000 / FRAMES))
            return 0
        end
    end
end
