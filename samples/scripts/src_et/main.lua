-- The sample game's entry script: one scene made of what the engine offers (a gradient
-- layer, sprites from a sheet in a batch node, a menu, a draw node and a clipped
-- region) over looping music; the red disc goes wherever a touch lands, with a sound.

function __G__TRACKBACK__(message)
    release_print("----------------------------------------")
    release_print("LUA ERROR: " .. tostring(message))
    release_print(debug.traceback())
    release_print("----------------------------------------")
end

local SHOW_ALL = 2
local NODE_EVENT, MENU_ITEM_TAP, LAYER_TOUCH = 0, 1, 4
local ONE_BY_ONE = 1

local director = ts.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, SHOW_ALL)
local handlers = ScriptHandlerMgr:getInstance()

local scene = ts.Scene:create()

-- Dark blue at the bottom, light blue at the top.
local background = ts.LayerGradient:create({r = 32, g = 48, b = 96, a = 255}, {r = 80, g = 128, b = 192, a = 255})
scene:addChild(background, -1)

-- Sprites of one sheet, drawn in one call by their batch node.
ts.SpriteFrameCache:getInstance():addSpriteFramesWithFile("images/sheet.plist")
local batch = ts.SpriteBatchNode:create("images/sheet.png")
scene:addChild(batch)
local function sheetSprite(frame, x, y)
    local sprite = ts.Sprite:createWithSpriteFrameName(frame)
    sprite:setPosition(x, y)
    batch:addChild(sprite)
    return sprite
end
sheetSprite("tile.png", 240, 240)
sheetSprite("diamond.png", 360, 240)
sheetSprite("bar.png", 240, 150)
local disc = sheetSprite("disc.png", 100, 240)

-- Vector drawing: a green bar and a white dot.
local draw = ts.DrawNode:create()
draw:drawSolidRect({x = 20, y = 20}, {x = 140, y = 60}, {r = 0.2, g = 0.75, b = 0.3, a = 1})
draw:drawDot({x = 200, y = 40}, 12, {r = 1, g = 1, b = 1, a = 1})
scene:addChild(draw)

-- A yellow diamond three times its size, seen through a 60x60 window.
local window = ts.ClippingRectangleNode:create({x = 300, y = 10, width = 60, height = 60})
local big = ts.Sprite:create("images/diamond.png")
big:setScale(3)
big:setPosition(330, 40)
window:addChild(big)
scene:addChild(window)

-- Background music loops; the disc makes a short sound when it moves.
local audio = ts.SimpleAudioEngine:getInstance()
audio:playMusic("sounds/music.ogg", true)
audio:preloadEffect("sounds/tap.wav")

-- Touches move the disc; the menu, added later, sees touches first and keeps its own.
local touches = ts.Layer:create()
touches:setTouchMode(ONE_BY_ONE)
handlers:registerScriptHandler(touches, function(event, x, y)
    if event == "began" then return true end
    if event == "ended" then
        disc:setPosition(x, y)
        audio:playEffect("sounds/tap.wav")
    end
end, LAYER_TOUCH)
touches:setTouchEnabled(true)
scene:addChild(touches)

-- A menu button that turns the background to its other colours.
local item = ts.MenuItemImage:create("images/tile.png", "images/diamond.png")
local dark = true
handlers:registerScriptHandler(item, function()
    dark = not dark
    background:setStartColor(dark and {r = 32, g = 48, b = 96} or {r = 96, g = 48, b = 32})
end, MENU_ITEM_TAP)
local menu = ts.Menu:create()
menu:addChild(item)
menu:setPosition(440, 280)
scene:addChild(menu)

handlers:registerScriptHandler(scene, function(event)
    if event == "enter" then release_print("sample scene entered") end
end, NODE_EVENT)

if director:getRunningScene() then
    director:replaceScene(scene)
else
    director:runWithScene(scene)
end
