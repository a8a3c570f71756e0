-- A node a game draws into a render texture itself (begin, visit or draw, end) and lets go of in
-- the same frame, by its last release or by taking it out of the node that held it: what the
-- visit queued still draws when the frame renders (another sprite shows the texture), and the
-- node dies once the frame is over. Brushes of several kinds: a colour layer, a sprite, a
-- sprite batch (its atlas), a plain node whose colour layer child is let go of with it, and a
-- clipping layout whose stencil is let go of.
-- The frame is 64x48 pixels, y from the bottom.
local t = require("testlib")

local director = ts.Director:getInstance()

local function near(p, r, g, b)
    return math.abs(p[1] - r) < 8 and math.abs(p[2] - g) < 8 and math.abs(p[3] - b) < 8
end

local function pixel(x, y) return {testhost.pixel(x, y)} end

-- Runs `work` from a scheduled function, and frames until the one it ran in is over (script
-- functions run from their second update).
local function fromScheduled(work)
    local entry
    local ran = false
    entry = director:getScheduler():scheduleScriptFunc(function()
        director:getScheduler():unscheduleScriptEntry(entry)
        work()
        ran = true
    end, 0, false)
    for _ = 1, 3 do
        testhost.runFrame()
        if ran then return end
    end
    t.ok(false, "the scheduled function never ran")
end

-- A green texture of 32x24 for the sprites.
local paint = ts.RenderTexture:create(32, 24)
paint:retain()
paint:beginWithClear(0, 200 / 255, 0, 1)
paint:endToLua()
testhost.runFrame(ts.Scene:create())
local green = paint:getSprite():getTexture()

local function layer() return ts.LayerColor:create({r = 0, g = 200, b = 0, a = 255}, 32, 24) end

local function sprite()
    local s = ts.Sprite:createWithTexture(green)
    s:setAnchorPoint({x = 0, y = 0})
    return s
end

local brushes = {
    {what = "a colour layer", make = layer},
    {what = "a sprite", make = sprite},
    {what = "a sprite batch", make = function()
        local batch = ts.SpriteBatchNode:createWithTexture(green, 4)
        batch:addChild(sprite())
        return batch
    end},
    {what = "a node with a colour layer", make = function()
        local node = ts.Node:create()
        node:addChild(layer())
        return node
    end},
}

-- How the game lets go of the brush once it has drawn it.
local letGos = {
    {what = "released", hold = function(brush) brush:retain() return brush end,
     letGo = function(brush) brush:release() end},
    {what = "taken out of its holder", hold = function(brush)
        local holder = ts.Node:create()
        holder:retain()
        holder:addChild(brush)
        return holder
    end, letGo = function(brush, holder)
        brush:removeFromParent()
        holder:release()
    end},
}

-- How the game draws it.
local draws = {
    {what = "visited", draw = function(brush) brush:visit() end},
    {what = "drawn", draw = function(brush) brush:draw() end, drawOnly = true},
}

for _, brushKind in ipairs(brushes) do
    for _, letGoKind in ipairs(letGos) do
        for _, drawKind in ipairs(draws) do
            -- draw() queues the node's own commands only: a node or batch without them draws nothing.
            local drawsItself = brushKind.what == "a colour layer" or brushKind.what == "a sprite"
            if drawsItself or not drawKind.drawOnly then
                local what = brushKind.what .. ", " .. drawKind.what .. ", " .. letGoKind.what
                local canvas = ts.RenderTexture:create(32, 24)
                canvas:setPosition(-100, -100)  -- off the frame: only the sprite below shows the texture
                local scene = ts.Scene:create()
                scene:addChild(ts.LayerColor:create({r = 200, g = 0, b = 0, a = 255}))
                local shown = ts.Sprite:createWithTexture(canvas:getSprite():getTexture())
                shown:setPosition(32, 24)
                scene:addChild(shown)
                scene:addChild(canvas)
                testhost.runFrame(scene)
                t.ok(near(pixel(32, 24), 200, 0, 0), what .. ": the texture is clear before the drawing")

                local brush = brushKind.make()
                local holder = letGoKind.hold(brush)
                testhost.runFrame()
                fromScheduled(function()
                    canvas:beginWithClear(0, 0, 0, 0)
                    drawKind.draw(brush)
                    canvas:endToLua()
                    letGoKind.letGo(brush, holder)
                end)
                t.ok(near(pixel(32, 24), 0, 200, 0), what .. ": the drawing reached the texture in that frame: " ..
                     table.concat(pixel(32, 24), ","))
                t.raises(function() brush:getName() end, "invalid 'self'", what .. ": the brush died with the frame")
            end
        end
    end
end

-- A clipping layout drawn into the texture whose clipping the game switches off in the same
-- frame: the stencil it drew with lives until the frame is drawn.
do
    local canvas = ts.RenderTexture:create(32, 24)
    canvas:setPosition(-100, -100)
    local scene = ts.Scene:create()
    scene:addChild(ts.LayerColor:create({r = 200, g = 0, b = 0, a = 255}))
    local shown = ts.Sprite:createWithTexture(canvas:getSprite():getTexture())
    shown:setPosition(32, 24)
    scene:addChild(shown)
    scene:addChild(canvas)
    testhost.runFrame(scene)
    local layout = tsui.Layout:create()
    layout:setContentSize({width = 32, height = 24})
    layout:setClippingEnabled(true)
    layout:addChild(layer())
    layout:retain()
    fromScheduled(function()
        canvas:beginWithClear(0, 0, 0, 0)
        layout:visit()
        canvas:endToLua()
        layout:setClippingEnabled(false)
    end)
    t.ok(near(pixel(32, 24), 0, 200, 0), "a clipping layout: drawn in that frame: " .. table.concat(pixel(32, 24), ","))
    layout:release()
end

-- A sprite batch drawn into the texture whose atlas the game replaces in the same frame: the
-- frame draws from the old atlas, which lives until then.
do
    local canvas = ts.RenderTexture:create(32, 24)
    canvas:setPosition(-100, -100)
    local scene = ts.Scene:create()
    scene:addChild(ts.LayerColor:create({r = 200, g = 0, b = 0, a = 255}))
    local shown = ts.Sprite:createWithTexture(canvas:getSprite():getTexture())
    shown:setPosition(32, 24)
    scene:addChild(shown)
    scene:addChild(canvas)
    testhost.runFrame(scene)
    local batch = ts.SpriteBatchNode:createWithTexture(green, 4)
    batch:addChild(sprite())
    batch:retain()
    testhost.runFrame()
    fromScheduled(function()
        canvas:beginWithClear(0, 0, 0, 0)
        batch:visit()
        canvas:endToLua()
        batch:setTextureAtlas(ts.TextureAtlas:createWithTexture(green, 4))
    end)
    t.ok(near(pixel(32, 24), 0, 200, 0), "a batch whose atlas is replaced: drawn from the old one in that frame: " ..
         table.concat(pixel(32, 24), ","))
    batch:release()
end

paint:release()
t.done()
