-- Tile maps of each orientation in both layer kinds, their descriptions, properties and
-- objects as plain tables, tile edits with flags, a parallax node and a text field.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local maps = here .. "../../scene2d/fixtures/tilemaps/"
local H, V = 0x80000000, 0x40000000

-- Every orientation, both kinds: one layer child each, cells where the document put them.
local cases = {
    {"ortho.tmx", 0, "ground", {x = 1, y = 0}, 2},
    {"hex.tmx", 1, "cells", {x = 2, y = 1}, 6},
    {"iso.tmx", 2, "ground", {x = 3, y = 3}, 5},
    {"staggered.tmx", 3, "rows", {x = 0, y = 3}, 4},
}
for _, c in ipairs(cases) do
    local file, orientation, layerName, cell, gid = c[1], c[2], c[3], c[4], c[5]
    for _, kind in ipairs({ts.TMXTiledMap, tsexp.TMXTiledMap}) do
        local map = kind:create(maps .. file)
        t.ok(map ~= nil, file .. " loads")
        t.eq(map:getMapOrientation(), orientation, file .. " orientation")
        local layer = map:getLayer(layerName)
        t.ok(layer ~= nil, file .. " layer " .. layerName)
        t.eq(layer:getLayerName(), layerName, "layer name")
        t.eq(layer:getTileGIDAt(cell), gid, file .. " GID")
        t.eq(map:getChildrenCount(), 1, file .. " children")
    end
end

-- Classic kind: types, counts, descriptions.
local map = ts.TMXTiledMap:create(maps .. "ortho.tmx")
t.eq(tolua.type(map), "ts.TMXTiledMap", "classic map type")
t.eq(tolua.type(map:getLayer("ground")), "ts.TMXLayer", "classic layer type")
t.eq(map:getLayerNum(), 1, "visible layers")
t.eq(map:getDescription(), "<TMXTiledMap | Tag = -1, Layers = 1", "map description")
local fast = tsexp.TMXTiledMap:create(maps .. "ortho.tmx")
t.eq(tolua.type(fast), "tsexp.TMXTiledMap", "fast map type")
t.eq(tolua.type(fast:getLayer("ground")), "tsexp.TMXLayer", "fast layer type")
t.eq(tolua.type(fast:getLayer("ground"):getTileSet()), "ts.TMXTilesetInfo", "tileset from the other module")

-- Properties and objects are tables of their values.
local props = map:getProperties()
t.eq(props.title, "first", "map property")
t.eq(map:getProperty("level"), "3", "one map property")
t.eq(map:getPropertiesForGID(3).kind, "lava", "tile properties")
t.eq(map:getPropertiesForGID("3").kind, "lava", "a numeric string is a GID")
t.eq(select("#", map:getPropertiesForGID(1)), 0, "a tile without properties gives nothing")
t.eq(select("#", map:getPropertiesForGID({})), 0, "a GID that is no number gives nothing")
local group = map:getObjectGroup("things")
t.eq(tolua.type(group), "ts.TMXObjectGroup", "group type")
local door = group:getObject("door")
t.eq(door.type, "exit", "object attribute")
t.eq(door.y, 12, "object y upward")
local objects = group:getObjects()
t.eq(#objects, 2, "objects")
t.eq(objects[2].points[2].x, 18, "polygon point with the group offset")
t.eq(map:getObjectGroups()[1]:getGroupName(), "things", "object groups")

-- GIDs with their flags: one position gives the GID and 0; a flags argument asks for them.
local layer = map:getLayer("ground")
local gid, flags = layer:getTileGIDAt({x = 2, y = 1})
t.eq(gid, 1, "flipped GID")
t.eq(flags, 0, "no flags asked")
gid, flags = layer:getTileGIDAt({x = 2, y = 1}, 0)
t.eq(flags, H, "horizontal flag")
gid, flags = fast:getLayer("ground"):getTileGIDAt({x = 3, y = 1}, 0)
t.eq(gid, 2, "fast GID")
t.eq(flags, V, "fast vertical flag")
t.raises(function() layer:getTileGIDAt() end, "wrong number of arguments", "getTileGIDAt without a position")
layer:setTileGID(6, {x = 0, y = 0}, H)
gid, flags = layer:getTileGIDAt({x = 0, y = 0}, 0)
t.eq(gid, 6, "changed GID")
t.eq(flags, H, "changed flags")
t.ok(layer:getTileAt({x = 0, y = 0}) ~= nil, "tile sprite")
t.eq(tolua.type(layer:getTileAt({x = 0, y = 0})), "ts.Sprite", "tile sprite type")
local pos = layer:getPositionAt({x = 3, y = 2})
t.eq(pos.x, 24, "cell position x")
t.eq(pos.y, 0, "cell position y")

-- setTiles: the array becomes the layer's; a short one leaves the rest empty.
t.raises(function() layer:setTiles({}) end, "Table's len equal 0", "empty tiles")
t.eq(layer:setTiles({5, 4, 3}), layer, "setTiles returns the layer")
t.eq(layer:getTileGIDAt({x = 1, y = 0}), 4, "new tiles")
t.eq(layer:getTileGIDAt({x = 3, y = 2}), 0, "padded tiles")

-- The map description reaches scripts too.
local info = ts.TMXMapInfo:create(maps .. "mixed.tmx")
t.eq(#info:getLayers(), 5, "layer infos")
t.eq(info:getLayerAttribs(), 1 + 2 + 4 + 8, "layer attribute union")
t.eq(tolua.type(info:getTilesets()[1]), "ts.TMXTilesetInfo", "tileset info")

-- A tile-map atlas.
local atlas = ts.TileMapAtlas:create(maps .. "tiles.png", maps .. "atlas.tga", 8, 8)
t.ok(atlas ~= nil, "tile-map atlas")
t.eq(atlas:getTileAt({x = 2, y = 1}).r, 7, "atlas cell")

-- A parallax node moves its children at its visit.
local scene = testhost.newScene()
local parallax = ts.ParallaxNode:create()
local child = ts.Node:create()
parallax:addChild(child, 1, {x = 0.5, y = 1}, {x = 0, y = 0})
parallax:setPosition(100, 0)
scene:addChild(parallax)
testhost.runFrame(scene)
t.eq(child:getPositionX(), -50, "parallax child")

-- A text field typed into from the script.
local field = ts.TextFieldTTF:textFieldWithPlaceHolder("name", "Helvetica", 12)
t.eq(tolua.type(field), "ts.TextFieldTTF", "text field type")
t.eq(field:getString(), "", "empty field")
t.ok(field:attachWithIME(), "attached")
field:insertText("hello", 3)
t.eq(field:getString(), "hel", "inserted length")
field:insertText("lo", 1000)  -- the length stops at the string's end
t.eq(field:getString(), "hello", "clamped length")
field:deleteBackward()
t.eq(field:getCharCount(), 4, "characters")
field:setSecureTextEntry(true)
t.ok(field:isSecureTextEntry(), "secure")
field:insertText("\n", 1)
t.ok(not field:detachWithIME(), "the newline detached it already")

t.done()
