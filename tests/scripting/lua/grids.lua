-- Grids and the grid node from scripts: meshes made, moved and drawn through.
local t = require("testlib")

local scene = ts.Scene:create()
local proxy = ts.NodeGrid:create()
local target = ts.Node:create()
proxy:setTarget(target)
proxy:addChild(ts.Node:create())
scene:addChild(proxy)

local grid = ts.Grid3D:create({width = 4, height = 3})
t.ok(grid ~= nil, "a grid of the window's size")
t.eq(grid:isActive(), false, "grids start inactive")
t.eq(grid:getGridSize().width, 4, "columns")
-- The mesh covers the window in pixels (64 x 48), as a 64 x 64 texture.
t.eq(grid:getStep().x, 16, "cell width")
local original = grid:getOriginalVertex({x = 1, y = 1})
t.eq(original.x, 16, "point (1, 1) x")
grid:setVertex({x = 1, y = 1}, {x = original.x + 3, y = original.y, z = 0})
t.eq(grid:getOriginalVertex({x = 1, y = 1}).x, 16, "setVertex leaves the original")
grid:setReuseGrid(1)
grid:reuse()
t.eq(grid:getOriginalVertex({x = 1, y = 1}).x, 19, "reuse takes the deformation")
grid:setActive(true)
proxy:setGrid(grid)
t.eq(proxy:getGrid(), grid, "the node grid holds the grid")
testhost.runFrame(scene)
testhost.runFrame(scene)

local tiles = ts.TiledGrid3D:create({width = 2, height = 2}, {x = 0, y = 0, width = 32, height = 32})
t.eq(tiles:getStep().x, 16, "tiles over the given rectangle")
t.eq(tiles:getGridRect().width, 32, "its rectangle")
proxy:setGrid(tiles)
tiles:setActive(true)
testhost.runFrame(scene)
tiles:setActive(false)
testhost.runFrame(scene)

-- Tiles as corner tables {bl, br, tl, tr} of {x, y, z}: read, collapsed and drawn. A red
-- layer fills the window (64 x 48) under a 2 x 2 tiled grid of the 64 x 64 texture; tile
-- (1, 0) is the bottom right 32 x 32.
local function isRed(x, y)
    local r, g, b = testhost.pixel(x, y)
    return r > 200 and g < 40 and b < 40
end
local tiled = ts.Scene:create()
local tiledProxy = ts.NodeGrid:create()
tiledProxy:addChild(ts.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 64, 48))
tiled:addChild(tiledProxy)
local quarters = ts.TiledGrid3D:create({width = 2, height = 2})
tiledProxy:setGrid(quarters)
quarters:setActive(true)
local corners = quarters:getOriginalTile({x = 1, y = 0})
for _, c in ipairs({{"bl", 32, 0}, {"br", 64, 0}, {"tl", 32, 32}, {"tr", 64, 32}}) do
    t.eq(corners[c[1]].x, c[2], c[1] .. " x")
    t.eq(corners[c[1]].y, c[3], c[1] .. " y")
    t.eq(corners[c[1]].z, 0, c[1] .. " z")
end
testhost.runFrame(tiled)
t.ok(isRed(48, 12) and isRed(16, 12), "every tile drawn")
local point = corners.bl
quarters:setTile({x = 1, y = 0}, {bl = point, br = point, tl = point, tr = point})
testhost.runFrame(tiled)
t.ok(not isRed(48, 12), "the collapsed tile is gone")
t.ok(isRed(16, 12) and isRed(48, 36), "the others stay")
t.eq(quarters:getOriginalTile({x = 1, y = 0}).br.x, 64, "the original is kept")
t.raises(function() quarters:setTile({x = 0, y = 0}, {bl = point, br = 5}) end,
         "invalid arguments in function 'lua_ts_TiledGrid3D_setTile'", "a corner that is no table")
-- The tiled actions reach the grid they install on their target.
local turnOff = ts.TurnOffTiles:create(1, {width = 2, height = 2})
tiledProxy:setGrid(nil)
tiledProxy:runAction(turnOff)
testhost.runFrame(tiled)
t.eq(turnOff:getOriginalTile({x = 1, y = 1}).tr.y, 64, "the action's grid tile")

t.eq(ts.Grid3D:create({width = 256, height = 256}), nil, "past 16-bit indices: no grid")
t.raises(function() return ts.Grid3D:create() end, "has wrong number of arguments", "a grid needs a size")
t.done()
