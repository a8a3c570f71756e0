-- Every error text of the hand-written additions: counts (with and without the blank
-- before the newline, and the special texts) and invalid arguments, one row each.
local t = require("testlib")

local B = " \n"  -- the blank variant
local N = "\n"   -- the default
local T = "\n "  -- the blank after the line end
local function count(name, given, expected, ending)
    return string.format("%s has wrong number of arguments: %d, was expecting %d%s", name, given, expected, ending)
end
local function invalid(binding)
    return "invalid arguments in function '" .. binding .. "'"
end

local node = ts.Node:create()
local layer = ts.Layer:create()
local item = ts.MenuItemImage:create()
local menu = ts.Menu:create()
local draw = ts.DrawNode:create()
local scheduler = ts.Director:getInstance():getScheduler()
local program = ts.GLProgram:new()
local texture = ts.Texture2D:new()
local cache = ts.Director:getInstance():getTextureCache()
local batch = ts.SpriteBatchNode:new()
local camera = ts.Camera:create()
local f = function() end
local settings = ts.UserDefault:getInstance()  -- a userdata that is no ts.Ref
local streak = ts.MotionStreak:create(1, -1, 4, {r = 255, g = 255, b = 255}, "no-texture.png")
local map = ts.TMXTiledMap:new()
local console = ts.Console:new()

local rows = {
    -- nodes, scheduler, actions, menus
    {count("ts.Node:registerScriptHandler", 0, 1, N), node.registerScriptHandler, node},
    {count("ts.Node:unregisterScriptHandler", 1, 0, N), node.unregisterScriptHandler, node, 1},
    {count("ts.Node:scheduleUpdateWithPriorityLua", 1, 2, N), node.scheduleUpdateWithPriorityLua, node, f},
    {count("ts.Node:unscheduleUpdate", 1, 0, N), node.unscheduleUpdate, node, 1},
    {"getPosition function in Node has wrong number of arguments: 3, was expecting 0\n", node.getPosition, node, 1, 2, 3},
    {count("ts.Node:setContentSize", 3, 1, N), node.setContentSize, node, 1, 2, 3},
    {count("ts.Node:setAnchorPoint", 0, 1, N), node.setAnchorPoint, node},
    {count("ts.Node:setAdditionalTransform", 1, 1, N), node.setAdditionalTransform, node, 5},
    {count("ts.Node:setAdditionalTransform", 1, 1, N), node.setAdditionalTransform, node, {1, 2, 3}},
    {count("ts.Node:setRotationQuat", 1, 1, N), node.setRotationQuat, node, "q"},
    {count("enumerateChildren", 1, 2, B), node.enumerateChildren, node, "x"},
    {invalid("lua_tessera_Node_getPosition"), node.getPosition, 5},
    {invalid("lua_tessera_Node_getPosition"), node.getPosition, ts.Director:getInstance()},
    {count("ts.Scheduler:scheduleScriptFunc", 2, 3, N), scheduler.scheduleScriptFunc, scheduler, f, 1},
    {invalid("lua_tessera_Scheduler_scheduleScriptFunc"), scheduler.scheduleScriptFunc, scheduler, f, "x", false},
    {count("ts.Scheduler:unscheduleScriptEntry", 0, 1, N), scheduler.unscheduleScriptEntry, scheduler},
    {count("ts.CallFunc:create", 0, 1, N), ts.CallFunc.create, ts.CallFunc},
    {count("ts.CallFunc:create", 3, 1, N), ts.CallFunc.create, ts.CallFunc, f, 1, 2},
    {count("ts.Sequence:create", 0, 1, N), ts.Sequence.create, ts.Sequence},
    {invalid("lua_tessera_Sequence_create"), ts.Sequence.create, ts.Sequence, ts.DelayTime:create(1), node},
    {invalid("lua_tessera_Sequence_create"), ts.Sequence.create, ts.Sequence, {ts.DelayTime:create(1), 5}},
    {count("ts.Spawn:create", 0, 1, N), ts.Spawn.create, ts.Spawn},
    {count("ts.BezierBy:create", 1, 2, N), ts.BezierBy.create, ts.BezierBy, 1},
    {count("ts.BezierTo:create", 3, 2, N), ts.BezierTo.create, ts.BezierTo, 1, {}, 3},
    {count("ts.MenuItem:registerScriptTapHandler", 0, 1, N), item.registerScriptTapHandler, item},
    {count("ts.MenuItem:unregisterScriptTapHandler", 1, 0, N), item.unregisterScriptTapHandler, item, f},
    {count("ts.MenuItemImage:create", 1, 2, N), ts.MenuItemImage.create, ts.MenuItemImage, "a.png"},
    {count("ts.MenuItemImage:create", 4, 2, N), ts.MenuItemImage.create, ts.MenuItemImage, "a", "b", "c", "d"},
    {count("ts.MenuItemLabel:create", 0, 1, N), ts.MenuItemLabel.create, ts.MenuItemLabel},
    {count("ts.MenuItemFont:create", 2, 1, N), ts.MenuItemFont.create, ts.MenuItemFont, "a", "b"},
    {count("ts.MenuItemSprite:create", 1, 2, N), ts.MenuItemSprite.create, ts.MenuItemSprite, node},
    {count("ts.MenuItemToggle:create", 0, 1, N), ts.MenuItemToggle.create, ts.MenuItemToggle},
    {invalid("lua_tessera_Menu_create"), ts.Menu.create, ts.Menu, item, node},
    {"'alignItemsInRows' has wrong number of arguments in tolua_tessera_Menu_alignItemsInRows: 0, was expecting 1\n",
     menu.alignItemsInRows, menu},
    {"'alignItemsInColumns' has wrong number of arguments in tolua_tessera_Menu_alignItemsInColumns: 0, was expecting 1\n",
     menu.alignItemsInColumns, menu},
    {count("ts.LayerMultiplex:create", 0, 1, N), ts.LayerMultiplex.create, ts.LayerMultiplex},
    {"error in tolua_tessera_LayerMultiplex_create \n", ts.LayerMultiplex.create, ts.LayerMultiplex, settings},
    {invalid("lua_tessera_LayerMultiplex_create"), ts.LayerMultiplex.create, ts.LayerMultiplex, layer, node},

    -- layer input
    {count("ts.Layer:registerScriptTouchHandler", 0, 1, N), layer.registerScriptTouchHandler, layer},
    {count("ts.Layer:registerScriptTouchHandler", 5, 1, N), layer.registerScriptTouchHandler, layer, f, true, 1, true, 5},
    {count("ts.Layer:unregisterScriptTouchHandler", 1, 0, N), layer.unregisterScriptTouchHandler, layer, 1},
    {count("ts.Layer:registerScriptKeypadHandler", 0, 1, N), layer.registerScriptKeypadHandler, layer},
    {count("ts.Layer:unregisterScriptKeypadHandler", 1, 0, N), layer.unregisterScriptKeypadHandler, layer, f},
    {count("ts.Layer:registerScriptAccelerateHandler", 2, 1, N), layer.registerScriptAccelerateHandler, layer, f, f},
    {count("ts.Layer:unregisterScriptAccelerateHandler", 1, 0, N), layer.unregisterScriptAccelerateHandler, layer, f},
    {count("ts.Layer:setTouchEnabled", 0, 1, N), layer.setTouchEnabled, layer},
    {count("ts.Layer:isTouchEnabled", 1, 0, N), layer.isTouchEnabled, layer, 1},
    {count("ts.Layer:setTouchMode", 2, 1, N), layer.setTouchMode, layer, 1, 2},
    {count("ts.Layer:getTouchMode", 1, 0, N), layer.getTouchMode, layer, 1},
    {count("ts.Layer:setSwallowsTouches", 0, 1, N), layer.setSwallowsTouches, layer},
    {count("ts.Layer:isSwallowsTouches", 1, 0, N), layer.isSwallowsTouches, layer, 1},
    {count("ts.Layer:setKeyboardEnabled", 0, 1, N), layer.setKeyboardEnabled, layer},
    {count("ts.Layer:isKeyboardEnabled", 1, 0, N), layer.isKeyboardEnabled, layer, 1},
    {count("ts.Layer:setAccelerometerEnabled", 0, 1, N), layer.setAccelerometerEnabled, layer},
    {count("ts.Layer:isAccelerometerEnabled", 1, 0, N), layer.isAccelerometerEnabled, layer, 1},
    {count("ts.Layer:setAccelerometerInterval", 0, 1, N), layer.setAccelerometerInterval, layer},
    {invalid("lua_tessera_Layer_setTouchEnabled"), layer.setTouchEnabled, node, true},

    -- listeners
    {count("ts.EventListenerKeyboard:create", 1, 0, N), ts.EventListenerKeyboard.create, ts.EventListenerKeyboard, 1},
    {count("ts.EventListenerTouchOneByOne:registerScriptHandler", 1, 2, N),
     ts.EventListenerTouchOneByOne.registerScriptHandler, ts.EventListenerTouchOneByOne:create(), f},
    {invalid("tolua_tessera_EventListenerTouchOneByOne_registerScriptHandler"),
     ts.EventListenerTouchOneByOne.registerScriptHandler, ts.EventListenerTouchOneByOne:create(), "f", 40},
    {invalid("tolua_tessera_EventListenerMouse_registerScriptHandler"),
     ts.EventListenerMouse.registerScriptHandler, ts.EventListenerKeyboard:create(), f, 48},
    {count("ts.EventListenerTouchAllAtOnce:clone", 1, 0, N), ts.EventListenerTouchAllAtOnce.clone,
     ts.EventListenerTouchAllAtOnce:create(), 1},
    {count("ts.EventListenerAcceleration:create", 0, 1, N), ts.EventListenerAcceleration.create,
     ts.EventListenerAcceleration},
    {invalid("lua_tessera_EventListenerAcceleration_create"), ts.EventListenerAcceleration.create,
     ts.EventListenerAcceleration, 5},
    {count("ts.EventListenerCustom:create", 1, 2, N), ts.EventListenerCustom.create, ts.EventListenerCustom, "x"},

    -- drawing, shaders, textures, sprites
    {count("ts.DrawNode:drawPolygon", 1, 5, N), draw.drawPolygon, draw, {}},
    {count("ts.DrawNode:drawPolygon", 5, 5, N), draw.drawPolygon, draw, {{x = 0, y = 0}}, 0, {}, 1, {}},
    {count("ts.DrawNode:drawSolidPoly", 2, 3, B), draw.drawSolidPoly, draw, {}, 1},
    {count("ts.DrawNode:drawSolidPoly", 3, 3, B), draw.drawSolidPoly, draw, {{x = 0, y = 0}}, 0, {}},
    {count("ts.DrawNode:drawPoly", 3, 4, B), draw.drawPoly, draw, {}, 1, true},
    {count("ts.DrawNode:drawCardinalSpline", 3, 4, B), draw.drawCardinalSpline, draw, {}, 1, 2},
    {count("ts.DrawNode:drawCatmullRom", 2, 3, B), draw.drawCatmullRom, draw, {}, 1},
    {count("ts.DrawNode:drawPoints", 2, 3, B), draw.drawPoints, draw, {}, 1},
    {invalid("ts.DrawNode:setBlendFunc"), draw.setBlendFunc, draw, 1, "x"},
    {invalid("ts.MotionStreak:setBlendFunc"), streak.setBlendFunc, streak, "x", 1},
    {invalid("lua_tessera_setBlendFunc"), streak.setBlendFunc, node, 1, 1},
    {"ts.AutoPolygon:generatePolygon has wrong number of arguments: 0, was expecting 1\n ",
     ts.AutoPolygon.generatePolygon, ts.AutoPolygon},
    {"ts.AutoPolygon:generatePolygon has wrong number of arguments: 5, was expecting 1\n ",
     ts.AutoPolygon.generatePolygon, ts.AutoPolygon, "a.png", {}, 2, 0.05, 1},
    {invalid("lua_tessera_AutoPolygon_generatePolygon"), ts.AutoPolygon.generatePolygon, ts.AutoPolygon, 5},
    {invalid("lua_tessera_AutoPolygon_generatePolygon"), ts.AutoPolygon.generatePolygon, ts.AutoPolygon, "a.png",
     "whole"},
    {invalid("lua_tessera_AutoPolygon_generatePolygon"), ts.AutoPolygon.generatePolygon, ts.AutoPolygon, "a.png",
     {x = 0, y = 0, width = 0, height = 0}, 2, "low"},
    {"ts.GLProgram:create wrong number of arguments: 1, was expecting 2\n", ts.GLProgram.create, ts.GLProgram, "a"},
    {" ts.GLProgram:setUniformLocationF32 has wrong number of arguments: 1, was expecting 2\n",
     program.setUniformLocationF32, program, 1},
    {" ts.GLProgram:setUniformLocationF32 has wrong number of arguments: 6, was expecting 2\n",
     program.setUniformLocationF32, program, 1, 1, 2, 3, 4, 5},
    {count("ts.GLProgram:setUniformLocationWithMatrix2fv", 2, 3, B), program.setUniformLocationWithMatrix2fv,
     program, 1, {}},
    {"Parse params error in the lua_tessera_GLProgram_setUniformLocationWithMatrix4fv",
     program.setUniformLocationWithMatrix4fv, program, "x", {}, 1},
    {"Parse params error in the lua_tessera_GLProgram_setUniformLocationWith3iv",
     program.setUniformLocationWith3iv, program, 1, {}, "n"},
    {count("ts.GLProgram:setUniformLocationWith4iv", 0, 3, B), program.setUniformLocationWith4iv, program},
    {"'setTexParameters' function of Texture2D wrong number of arguments: 1, was expecting 4\n",
     texture.setTexParameters, texture, 1},
    {"addImageAsync function of TextureCache has wrong number of arguments: 1, was expecting 2\n",
     cache.addImageAsync, cache, "a.png"},
    {"ts.Sprite:create has wrong number of arguments: 3, was expecting 2", ts.Sprite.create, ts.Sprite, 1, 2, 3},
    {"ts.Sprite:create has wrong number of arguments: 1, was expecting 2", ts.Sprite.create, ts.Sprite, {}},
    {invalid("lua_tessera_Sprite_initWithPolygon"), ts.Sprite.initWithPolygon, ts.Sprite:create(), 5},
    {invalid("lua_tessera_Sprite_setPolygonInfo"), ts.Sprite.setPolygonInfo, ts.Sprite:create(), node},
    {count("ts.SpriteBatchNode:getDescendants", 1, 0, N), batch.getDescendants, batch, 1},
    {count("ts.GLProgramState:setVertexAttribPointer", 1, 6, N), ts.GLProgramState.setVertexAttribPointer,
     ts.GLProgramState:getOrCreateWithGLProgramName("ShaderPositionTextureColor"), "a_position"},

    -- scenes, cameras, files, utilities
    {count("ts.Camera:unproject", 2, 1, B), camera.unproject, camera, {}, {}},
    {invalid("lua_tessera_Camera_unproject"), camera.unproject, camera, 5},
    {count("ts.GLView:getAllTouches", 1, 0, B), ts.GLView.getAllTouches, ts.Director:getInstance():getOpenGLView(), 1},
    {count("ts.Application:isIOS64bit", 1, 0, B), ts.Application.isIOS64bit, ts.Application, 1},
    {count("ts.Application:is64BitIOSDevice", 1, 0, B), ts.Application.is64BitIOSDevice, ts.Application, 1},
    {"ts.Properties:createNonRefCounted has wrong number of arguments: 0, was expecting 1\n ",
     ts.Properties.createNonRefCounted, ts.Properties},
    {invalid("lua_tessera_Properties_createNonRefCounted"), ts.Properties.createNonRefCounted, ts.Properties, 5},
    {count("ts.FileUtils:getStringFromFile", 0, 1, B), ts.FileUtils.getStringFromFile, ts.FileUtils:getInstance()},
    {count("ts.TMXTiledMap:getPropertiesForGID", 0, 1, B), map.getPropertiesForGID, map},
    {count("ts.TMXTiledMap:getPropertiesForGID", 2, 1, B), map.getPropertiesForGID, map, 1, 2},
    {invalid("lua_tessera_TMXTiledMap_getPropertiesForGID"), map.getPropertiesForGID, node, 1},

    -- the console: its texts end without a newline
    {count("ts.Console:wait", 0, 1, ""), console.wait, console},
    {count("ts.Console:wait", 2, 1, ""), console.wait, console, 1, 2},
    {count("ts.Console:send", 1, 2, ""), console.send, console, 5},
    {count("ts.Console:send", 3, 2, ""), console.send, console, 5, "x", "y"},
    {count("ts.Console:addCommand", 1, 2, ""), console.addCommand, console, {name = "x"}},
    {invalid("lua_tessera_Console_send"), console.send, node, 5, "x"},
    {invalid("lua_tessera_Console_addCommand"), console.addCommand, settings, {name = "x"}, f},
    {count("ts.UserDefault:getInstance", 1, 0, B), ts.UserDefault.getInstance, ts.UserDefault, 1},
    {count("ts.utils:findChildren", 1, 2, N), ts.utils.findChildren, ts.utils, node},
    {invalid("lua_tessera_utils_captureScreen"), ts.utils.captureScreen, ts.utils, 5, "x.png"},

    -- the other modules' additions: several put the blank after the line end (T)
    {count("UtilityExtension:UtilityExtension", 1, 0, B), ts.UtilityExtension.new, ts.UtilityExtension, 1},
    {count("UtilityExtension:getInstance", 1, 0, T), ts.UtilityExtension.getInstance, ts.UtilityExtension, 1},
    {count("UtilityExtension:destroyInstance", 2, 0, T), ts.UtilityExtension.destroyInstance, ts.UtilityExtension,
     1, 2},
    {count("UtilityExtension:generateMD5", 1, 2, T), ts.UtilityExtension.generateMD5,
     ts.UtilityExtension:getInstance(), "a"},
    {count("UtilityExtension:httpDownloadImage", 3, 2, T), ts.UtilityExtension.httpDownloadImage,
     ts.UtilityExtension:getInstance(), "u", 1, 2},
    {count("ts.Bundle3D:getTrianglesList", 0, 1, T), ts.Bundle3D.getTrianglesList, ts.Bundle3D},
    {count("ts.Sprite3D:getAABB", 1, 0, B), ts.Sprite3D.getAABB, ts.Sprite3D:create(), 1},
    {count("ts.Physics3DShape:createMesh", 1, 2, T), ts.Physics3DShape.createMesh, ts.Physics3DShape, {}},
    {count("ts.Physics3DRigidBody:create", 0, 1, T), ts.Physics3DRigidBody.create, ts.Physics3DRigidBody},
    {count("tss.ActionTimelineCache:getInstance", 1, 0, T), tss.ActionTimelineCache.getInstance,
     tss.ActionTimelineCache, 1},
    {count("ts.CsbLoader:createTimeline", 0, 1, T), ts.CsbLoader.createTimeline, ts.CsbLoader},
    {count("tss.CustomGUIReader:create", 2, 3, ""), tss.CustomGUIReader.create, tss.CustomGUIReader, "W", f},
    {count("tsexp.AudioEngine:setFinishCallback", 1, 2, T), tsexp.AudioEngine.setFinishCallback, tsexp.AudioEngine, 1},
}

for i, row in ipairs(rows) do
    local ok, err = pcall(row[2], select(3, unpack(row)))
    t.ok(not ok, "row " .. i .. " did not raise: " .. row[1])
    t.eq(err, row[1], "row " .. i)
end

-- A layer whose user object is not its settings dictionary is refused, not misread.
local other = ts.Layer:create()
other:setUserObject(ts.Node:create())
for _, call in ipairs({{"isTouchEnabled"}, {"setTouchEnabled", true}, {"registerScriptTouchHandler", f}}) do
    local name = call[1]
    local ok, err = pcall(other[name], other, unpack(call, 2))
    t.ok(not ok, name .. " read another user object")
    t.eq(err, invalid("lua_tessera_Layer_" .. name), name)
end

t.done()
