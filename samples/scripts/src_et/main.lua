-- The sample game's entry script: one scene made of what the engine offers (a gradient
-- layer, a tile map scrolling in a parallax node, sprites from a sheet in a batch node, a
-- menu, a draw node, a clipped region, particles, a text field, a progress timer, a
-- sprite cut to its outline, text labels, physics and 3D models) over looping music; the
-- red disc goes wherever a touch lands, with a sound and a fading ribbon behind it, a touch
-- on the field lets the player type into it, a diamond slides up and marks its arrival, a scheduled
-- function draws a dot, boxes and discs fall onto a floor, and a small menu button turns
-- the page to a second scene.

function __G__TRACKBACK__(message)
    release_print("----------------------------------------")
    release_print("LUA ERROR: " .. tostring(message))
    release_print(debug.traceback())
    release_print("----------------------------------------")
end

local SHOW_ALL = 2

local director = ts.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, SHOW_ALL)

local scene = ts.Scene:createWithPhysics()

-- Dark blue at the bottom, light blue at the top.
local background = ts.LayerGradient:create({r = 32, g = 48, b = 96, a = 255}, {r = 80, g = 128, b = 192, a = 255})
scene:addChild(background, -1)

-- A small tile map (drawn from its own vertex buffer) behind everything, inside a
-- parallax node that drifts left: the map follows at half its speed.
local parallax = ts.ParallaxNode:create()
local ground = tsexp.TMXTiledMap:create("maps/sample.tmx")
parallax:addChild(ground, 0, {x = 0.5, y = 1}, {x = 40, y = 100})
scene:addChild(parallax, -1)
parallax:runAction(ts.MoveBy:create(2, {x = -60, y = 0}))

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

-- A diamond slides up; the call at the end of its sequence marks where it was told to.
local mover = sheetSprite("diamond.png", 40, 120)
mover:runAction(ts.Sequence:create({
    ts.MoveTo:create(0.1, {x = 40, y = 185}),
    ts.CallFunc:create(function(node, mark)
        draw:drawDot(mark.at, 10, {r = 0.75, g = 0.25, b = 0.75, a = 1})
    end, {at = {x = 160, y = 110}}),
}))

-- A scheduled function draws a white dot on its third tick, then stops.
local scheduler = director:getScheduler()
local ticks, entry = 0, nil
entry = scheduler:scheduleScriptFunc(function()
    ticks = ticks + 1
    if ticks == 3 then
        draw:drawDot({x = 100, y = 130}, 10, {r = 1, g = 1, b = 1, a = 1})
        scheduler:unscheduleScriptEntry(entry)
    end
end, 0, false)

-- Particles: cyan embers from a property list that carries its own image, rising on
-- the left, and the sun preset glowing on the right.
local embers = ts.ParticleSystemQuad:create("particles/embers.plist")
scene:addChild(embers)
local sun = ts.ParticleSun:create()
sun:setPosition(440, 200)
scene:addChild(sun)

-- A title in DejaVu Sans at the top, right of the text field, white with a purple
-- outline and a drop shadow, and a line in the bundle's own bitmap font below the tile map.
local title = ts.Label:createWithTTF("TESSERA", "fonts/DejaVuSans.ttf", 28)
title:enableOutline({r = 150, g = 0, b = 220, a = 255}, 2)
title:enableShadow({r = 0, g = 0, b = 0, a = 255}, {width = 3, height = -3})
title:setPosition(335, 300)
scene:addChild(title)
local gold = ts.Label:createWithBMFont("fonts/gold.fnt", "GOLD 123")
gold:setPosition(85, 80)
scene:addChild(gold)

-- 3D models: a red textured cube (binary model) turning, and bottom left two quads of an
-- OBJ model with two textures from its material library. They have a camera of their
-- own, drawn after the default one, so the 2D layers do not paint over them.
local USER1 = 2
local camera3d = ts.Camera:createPerspective(60, 480 / 320, 10, 1000)
camera3d:setCameraFlag(USER1)
camera3d:setDepth(1)
camera3d:setPosition3D({x = 240, y = 160, z = director:getZEye()})
camera3d:lookAt({x = 240, y = 160, z = 0}, {x = 0, y = 1, z = 0})
scene:addChild(camera3d)
local cube = ts.Sprite3D:create("models/cube.c3b")
cube:setPosition3D({x = 330, y = 130, z = 0})
cube:setScale(14)
cube:runAction(ts.RepeatForever:create(ts.RotateBy:create(4, {x = 0, y = 360, z = 0})))
cube:setCameraMask(USER1)
scene:addChild(cube)
local quads = ts.Sprite3D:create("models/quads.obj")
quads:setPosition3D({x = 165, y = 55, z = 0})
quads:setScale(14)
quads:setCameraMask(USER1)
scene:addChild(quads)

-- A 3D particle script: one spark flying right from (120, 208) at 60 units a second,
-- drawing a green ribbon trail behind it, seen by the 3D camera.
local trail = ts.PUParticleSystem3D:create("particles/trail.pu")
trail:setPosition3D({x = 120, y = 208, z = 0})
trail:setCameraMask(USER1)
scene:addChild(trail)
trail:startParticleSystem()

-- A 3D particle effect of sheet billboards: three quads showing the sheet's yellow cell,
-- tinted by a colour map, so they draw orange, below the glowing sun.
local sheet = ts.PUParticleSystem3D:create("fx/scripts/sheet.pu")
sheet:setPosition3D({x = 420, y = 170, z = 0})
sheet:setCameraMask(USER1)
scene:addChild(sheet)
sheet:startParticleSystem()

-- A text field near the top: grey placeholder, yellow typed text.
local field = ts.TextFieldTTF:textFieldWithPlaceHolder("tap here to type", "Helvetica", 24)
field:setTextColor({r = 255, g = 230, b = 0, a = 255})
field:setPosition(150, 290)
scene:addChild(field)


-- An orange ribbon that follows the disc and fades over ten seconds, under the sprites.
local streak = ts.MotionStreak:create(10, -1, 10, {r = 255, g = 160, b = 0}, "images/streak.png")
-- Multiplied into what lies beneath (GL_DST_COLOR, GL_ZERO), set as two numbers: a ribbon
-- that tints the background instead of covering it.
streak:setBlendFunc(774, 0)
streak:setPosition(disc:getPosition())
scene:addChild(streak, -1)

-- A radial progress timer over the blue tile in the bottom right, filled over the first
-- second.
local timer = ts.ProgressTimer:create(ts.Sprite:create("images/tile.png"))
timer:setPosition(420, 50)
scene:addChild(timer)
local elapsed = 0
scheduler:scheduleScriptFunc(function(dt)
    elapsed = elapsed + dt
    timer:setPercentage(math.min(100, elapsed * 100))
end, 0, false)

-- A diamond cut to the outline of its opaque pixels: the transparent corners of its
-- image are not drawn at all.
local cut = ts.Sprite:create(ts.AutoPolygon:generatePolygon("images/diamond.png"))
cut:setPosition(250, 50)
scene:addChild(cut)

-- Background music loops; the disc makes a short sound when it moves.
local audio = ts.SimpleAudioEngine:getInstance()
audio:playMusic("sounds/music.ogg", true)
audio:preloadEffect("sounds/tap.wav")

-- Touches move the disc and its ribbon, or open the keyboard for the field; the menu,
-- added later, sees touches first and keeps its own.
local touches = ts.Layer:create()
touches:registerScriptTouchHandler(function(event, x, y)
    if event == "began" then return true end
    if event ~= "ended" then return end
    if math.abs(x - 150) < 100 and math.abs(y - 290) < 20 then
        field:attachWithIME()
    else
        disc:setPosition(x, y)
        streak:setPosition(x, y)
        audio:playEffect("sounds/tap.wav")
    end
end)
touches:setTouchEnabled(true)
scene:addChild(touches)

-- A menu button that turns the background to its other colours.
local item = ts.MenuItemImage:create("images/tile.png", "images/diamond.png")
local dark = true
item:registerScriptTapHandler(function()
    dark = not dark
    background:setStartColor(dark and {r = 32, g = 48, b = 96} or {r = 96, g = 48, b = 32})
end)
local menu = ts.Menu:create(item)
menu:setPosition(440, 280)
scene:addChild(menu)

-- Physics: two boxes and two discs drop onto an edge floor right of the tile map and come
-- to rest there; the world's debug view draws their shapes in translucent red.
local world = scene:getPhysicsWorld()
world:setGravity({x = 0, y = -2000})
world:setDebugDrawMask(ts.PhysicsWorld.DEBUGDRAW_ALL)
local firm = {density = 1, restitution = 0, friction = 0.8}
local floor = ts.Node:create()
floor:setPhysicsBody(ts.PhysicsBody:createEdgeSegment({x = 296, y = 98}, {x = 370, y = 98}, firm, 1))
scene:addChild(floor)
for _, drop in ipairs({
    {x = 306, y = 190, box = true}, {x = 322, y = 180}, {x = 338, y = 185, box = true}, {x = 354, y = 175},
}) do
    local body = drop.box and ts.PhysicsBody:createBox({width = 14, height = 14}, firm)
        or ts.PhysicsBody:createCircle(7, firm)
    local node = ts.Node:create()
    node:setPosition(drop.x, drop.y)
    node:setPhysicsBody(body)
    scene:addChild(node)
end

-- A widget panel on the second scene, above its terrain and right of its disc: a nine-slice background, a
-- button that changes a label, a check box, a slider that drives a progress bar, and below
-- it a text field (grey place holder, cyan text).
-- The widgets sit above the scene's fade-back layer and keep the taps they claim.
local function widgetPanel()
    local panel = tsui.Layout:create()
    panel:setContentSize({width = 165, height = 115})
    panel:setPosition(305, 195)
    panel:setBackGroundImageScale9Enabled(true)
    panel:setBackGroundImage("images/ui-panel.png")
    panel:setBackGroundImageCapInsets({x = 8, y = 8, width = 14, height = 14})

    local label = ts.Label:createWithSystemFont("ready", "Helvetica", 14)
    label:setPosition(125, 90)
    panel:addChild(label)
    local button = tsui.Button:create("images/ui-button.png")
    button:setTitleText("Press")
    button:setTitleFontSize(14)
    button:setPosition(40, 90)
    button:addClickEventListener(function()
        label:setString("pressed")
        label:setTextColor({r = 255, g = 230, b = 0, a = 255})
    end)
    panel:addChild(button)

    local box = tsui.CheckBox:create("images/ui-box.png", "images/ui-cross.png")
    box:setPosition(25, 55)
    panel:addChild(box)

    local bar = tsui.LoadingBar:create("images/ui-progress.png", 0)
    bar:setPosition(82, 22)
    panel:addChild(bar)
    local slider = tsui.Slider:create("images/ui-bar.png", "images/ui-ball.png")
    slider:setPosition(100, 55)  -- the bar spans x 50..150 of the panel
    slider:addEventListener(function(sender) bar:setPercent(sender:getPercent()) end)
    panel:addChild(slider)

    local field = tsui.TextField:create("name", "Helvetica", 16)
    field:setPlaceHolderColor({r = 170, g = 170, b = 170, a = 255})
    field:setTextColor({r = 0, g = 230, b = 255, a = 255})
    field:setPosition(85, -30)
    panel:addChild(field)
    return panel
end

-- A second, smaller button in the menu turns the page to a purple scene with a white
-- disc and a skeleton animated by a timeline; a tap there fades back through black. The sample scene is pushed, not replaced,
-- so its particles, ribbon and listeners are as they were when it comes back.
-- Its purple is a skybox of six lilac faces under a grey node colour; below the disc a
-- 3D world seen by a camera of its own: a sloping terrain with the skinned bar walking
-- on it.
-- A panel built from an editor layout (layouts/sample.csb): gradient, sheet sprite, text,
-- button and list. The loader reports each node it attaches; the button is wired there, and a
-- tap on it changes the text.
local function layoutPanel()
    local layout
    layout = ts.CsbLoader:createNode("layouts/sample.csb", function(node)
        if tolua.type(node) ~= "tsui.Button" then return end
        node = tolua.cast(node, "tsui.Button")
        if node:getCallbackName() ~= "onTap" then return end
        node:addClickEventListener(function()
            -- Texts reach scripts as plain nodes: cast to reach the text's own methods.
            local label = tolua.cast(layout:getChildByName("label"), "tsui.Text")
            label:setString("Tapped!")
            label:setTextColor({r = 255, g = 230, b = 0, a = 255})
        end)
    end)
    return layout
end

local function skyAndWorld(second)
    local face = "world/sky.png"
    local sky = ts.Skybox:create(face, face, face, face, face, face)
    sky:setColor({r = 128, g = 128, b = 128})
    second:addChild(sky)
    local USER2 = 4
    local eye = ts.Camera:createPerspective(60, 480 / 320, 0.5, 500)
    eye:setCameraFlag(USER2)
    eye:setDepth(1)
    eye:setPosition3D({x = 0, y = 1.5, z = 30})
    -- Looking up a little: the ground's far edge stays in the lower third.
    eye:lookAt({x = 0, y = 8, z = 0}, {x = 0, y = 1, z = 0})
    second:addChild(eye)
    local ground = ts.Terrain:create({_heightMapSrc = "world/heights.png", _chunkSize = {width = 16, height = 16},
                                      _mapScale = 1, _mapHeight = 1,
                                      _detailMaps = {{_detailMapSrc = "world/ground.png", _detailMapSize = 4}}})
    ground:setLightDir({x = 0, y = -1, z = 0})
    ground:setCameraMask(USER2)
    second:addChild(ground)
    local walker = ts.Sprite3D:create("world/walker.c3t")
    walker:setScale(2)
    walker:setPosition3D({x = -6, y = ground:getHeight(-6, 20), z = 20})
    walker:setCameraMask(USER2)
    second:addChild(walker)
    walker:runAction(ts.RepeatForever:create(ts.Animate3D:create(ts.Animation3D:create("world/walker.c3t", "wave"))))
    walker:runAction(ts.RepeatForever:create(ts.Sequence:create(ts.MoveBy:create(2, {x = 12, y = 0, z = 0}),
                                                                ts.MoveBy:create(2, {x = -12, y = 0, z = 0}))))
end

local function secondScene()
    local second = ts.Scene:create()
    skyAndWorld(second)
    local mark = ts.DrawNode:create()
    mark:drawDot({x = 240, y = 160}, 60, {r = 1, g = 1, b = 1, a = 1})
    second:addChild(mark)
    -- A skeleton of bone nodes wearing a sheet skin, moved by the editor timeline of
    -- timelines/skeleton-walk.csb: its arm stays low for one second, then jumps 80 up.
    local skeleton = tss.SkeletonNode:create()
    skeleton:setPosition(100, 120)
    local arm = tss.BoneNode:create()
    arm:setName("arm")
    local tag = tss.ComExtensionData:create()
    tag:setActionTag(7)
    arm:addComponent(tag)
    skeleton:addChild(arm)
    local skin = ts.Sprite:createWithSpriteFrameName("tile.png")
    skin:setScale(0.5)
    arm:addSkin(skin, true)
    second:addChild(skeleton)
    local walk = tss.ActionTimelineCache:getInstance():createAction("timelines/skeleton-walk.csb")
    if walk then
        skeleton:runAction(walk)
        walk:gotoFrameAndPlay(0, false)
    end
    local back = ts.Layer:create()
    back:registerScriptTouchHandler(function(event)
        if event == "began" then return true end
        if event == "ended" then director:replaceScene(ts.TransitionFade:create(0.5, scene)) end
    end)
    back:setTouchEnabled(true)
    second:addChild(back)
    second:addChild(widgetPanel())
    local layout = layoutPanel()
    if layout then second:addChild(layout) end
    return second
end
local pageItem = ts.MenuItemImage:create("images/tile.png", "images/diamond.png")
pageItem:setScale(0.5)
pageItem:setPosition(-115, -100)
pageItem:registerScriptTapHandler(function()
    director:pushScene(ts.TransitionPageTurn:create(0.5, secondScene(), false))
end)
menu:addChild(pageItem)

-- A third button, at the top left, opens a scene of its own on the 3D worlds, both seen by
-- one camera through their debug views: on the left an agent walks the navigation mesh of
-- a floor around the block in its middle; on the right a box falls onto a slab under the
-- 3D physics debug lines. A tap there pops back to the sample scene.
-- Along the bottom of the worlds scene, above its tap-to-leave layer: a list of eight
-- coloured rows (row i is (30 i, 255 - 30 i, 200)) that a drag scrolls, and a page view of a
-- red, a green and a blue page with its dots, turned by a flick.
local function worldsLists(worlds)
    local list = tsui.ListView:create()
    list:setContentSize({width = 160, height = 90})
    list:setPosition(300, 10)
    list:setClippingType(1)
    for i = 1, 8 do
        local row = tsui.Layout:create()
        row:setContentSize({width = 160, height = 30})
        row:setBackGroundColorType(1)
        row:setBackGroundColor({r = 30 * i, g = 255 - 30 * i, b = 200})
        list:pushBackCustomItem(row)
    end
    worlds:addChild(list)

    local pages = tsui.PageView:create()
    pages:setContentSize({width = 130, height = 70})
    pages:setPosition(160, 10)
    pages:setClippingType(1)
    -- Enabled before the pages are added, so that each gets its dot.
    pages:setIndicatorEnabled(true)
    pages:setIndicatorSpaceBetweenIndexNodes(4)
    pages:setIndicatorSelectedIndexColor({r = 255, g = 255, b = 0})
    for _, colour in ipairs({{r = 200, g = 40, b = 40}, {r = 40, g = 200, b = 40}, {r = 40, g = 40, b = 200}}) do
        local page = tsui.Layout:create()
        page:setBackGroundColorType(1)
        page:setBackGroundColor(colour)
        pages:addPage(page)
    end
    worlds:addChild(pages)

    -- Top left, an edit box over the platform's text control: a tap opens it, typing and
    -- return commit the text, which its label then shows in cyan where the yellow placeholder was.
    local name = tsui.EditBox:create({width = 160, height = 30}, "images/ui-panel.png", 0)
    name:setPosition(100, 295)
    name:setInputMode(6)
    name:setPlaceHolder("your name")
    name:setPlaceholderFontColor({r = 240, g = 200, b = 0})
    name:setFontColor({r = 0, g = 230, b = 255})
    name:registerScriptEditBoxHandler(function(event, box)
        if event == "return" then release_print("edit box: " .. box:getText()) end
    end)
    worlds:addChild(name)
end

local function worldsScene()
    local worlds = ts.Scene:createWithPhysics()
    worlds:addChild(ts.LayerColor:create({r = 0, g = 0, b = 0, a = 255}))
    local USER3 = 8
    local eye = ts.Camera:createPerspective(60, 480 / 320, 0.5, 200)
    eye:setCameraFlag(USER3)
    eye:setDepth(1)
    eye:setPosition3D({x = 4, y = 16, z = 14})
    eye:lookAt({x = 4, y = 0, z = 0}, {x = 0, y = 1, z = 0})
    worlds:addChild(eye)

    local physics = worlds:getPhysics3DWorld()
    physics:setDebugDrawEnable(true)
    worlds:setPhysics3DDebugCamera(eye)
    local function at(x, y, z) return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1} end
    physics:addPhysics3DObject(ts.Physics3DRigidBody:create({mass = 0,
        shape = ts.Physics3DShape:createBox({x = 5, y = 1, z = 5}), originalTransform = at(13, -0.5, 0)}))
    local box = ts.Node:create()
    box:setPosition3D({x = 13, y = 8, z = 0})  -- the component keeps body and node together from here
    worlds:addChild(box)
    box:addComponent(ts.Physics3DComponent:create(ts.Physics3DRigidBody:create({mass = 1,
        shape = ts.Physics3DShape:createBox({x = 2, y = 2, z = 2}), originalTransform = at(13, 8, 0)})))

    local mesh = ts.NavMesh:create("nav/floor_block.bin", "nav/floor_block.gset")
    if mesh then
        mesh:setDebugDrawEnable(true)
        worlds:setNavMesh(mesh)
        worlds:setNavMeshDebugCamera(eye)
        local walker = ts.Node:create()
        walker:setPosition3D({x = -4, y = 0, z = 0})
        worlds:addChild(walker)
        local agent = ts.NavMeshAgent:create({radius = 0.6, maxSpeed = 3})
        walker:addComponent(agent)
        agent:move({x = 4, y = 0, z = 0})
    end

    local back = ts.Layer:create()
    back:registerScriptTouchHandler(function(event)
        if event == "began" then return true end
        if event == "ended" then director:popScene() end
    end)
    back:setTouchEnabled(true)
    worlds:addChild(back)
    worldsLists(worlds)
    return worlds
end
local worldsItem = ts.MenuItemImage:create("images/tile.png", "images/diamond.png")
worldsItem:setScale(0.5)
worldsItem:setPosition(-415, 15)
worldsItem:registerScriptTapHandler(function() director:pushScene(worldsScene()) end)
menu:addChild(worldsItem)

-- A fourth button, small at the right edge, opens a scene of the older controls on black: a push
-- button that turns its label's "waiting" into a yellow "tapped", a slider, an on/off switch
-- (green when on, red when off) and a table view of 50 rows (row i is (5 i, 250 - 5 i, 120),
-- row 0 at the top) that a drag scrolls.
local function controlsScene()
    local controls = ts.Scene:create()
    controls:addChild(ts.LayerColor:create({r = 0, g = 0, b = 0, a = 255}))
    -- The table view does not swallow its touches, so no tap-to-leave layer lies under it:
    -- a "Back" button above the table pops the scene.
    local back = ts.ControlButton:create("Back", "Arial", 16)
    back:setPosition(420, 300)
    back:registerControlEventHandler(function() director:popScene() end, 32)
    controls:addChild(back)

    local said = ts.Label:createWithSystemFont("waiting", "Arial", 20)
    said:setPosition(120, 205)
    controls:addChild(said)
    local button = ts.ControlButton:create(ts.Label:createWithSystemFont("Tap me", "Arial", 20),
                                           tsui.Scale9Sprite:create("images/ui-button.png"))
    button:setPreferredSize({width = 140, height = 44})
    button:setPosition(120, 260)
    button:registerControlEventHandler(function()
        said:setString("tapped")
        said:setTextColor({r = 255, g = 230, b = 0, a = 255})
    end, 32)  -- touch up inside
    controls:addChild(button)

    local slider = ts.ControlSlider:create("images/ui-bar.png", "images/ui-progress.png", "images/ui-ball.png")
    slider:setPosition(120, 150)
    controls:addChild(slider)

    local switch = ts.ControlSwitch:create(ts.Sprite:create("extensions/switch-mask.png"),
        ts.Sprite:create("extensions/switch-on.png"), ts.Sprite:create("extensions/switch-off.png"),
        ts.Sprite:create("extensions/switch-thumb.png"))
    switch:setPosition(120, 80)
    controls:addChild(switch)

    local rows = ts.TableView:create({width = 160, height = 240})
    rows:setPosition(290, 40)
    rows:setVerticalFillOrder(0)
    rows:registerScriptHandler(function() return 160, 30 end, 6)
    rows:registerScriptHandler(function(view, idx)
        local cell = view:dequeueCell()
        if cell == nil then
            cell = ts.TableViewCell:create()
            local band = ts.LayerColor:create({r = 0, g = 0, b = 0, a = 255}, 160, 28)
            band:setTag(1)
            cell:addChild(band)
        end
        cell:getChildByTag(1):setColor({r = 5 * idx, g = 250 - 5 * idx, b = 120})
        return cell
    end, 7)
    rows:registerScriptHandler(function() return 50 end, 8)
    rows:reloadData()
    controls:addChild(rows)
    return controls
end
local controlsItem = ts.MenuItemImage:create("images/tile.png", "images/diamond.png")
controlsItem:setScale(0.25)
controlsItem:setPosition(30, -165)  -- view point (470, 205)
controlsItem:registerScriptTapHandler(function() director:pushScene(controlsScene()) end)
menu:addChild(controlsItem)

-- A fifth button, at the right edge below it, opens a scene saved by the older scene editor
-- (legacy/legacy.tsbi, which the build encodes from samples/legacy): a tile that its
-- timeline moves right and turns over two seconds, a gold label that the timeline's
-- callback keyframe turns to "GO" half a second in, and a button whose tap turns the red
-- square green. The scene is script-controlled: its outlets and callbacks come to Lua.
local function legacyScene()
    local legacy = ts.Scene:create()
    local proxy = ts.TSBProxy:create()
    local reader = proxy:createTSBReader()
    local root = proxy:readTSBFromFile("legacy/legacy.tsbi", reader)
    legacy:addChild(proxy)
    if not root then return legacy end
    proxy:addChild(root)
    local manager = reader:getAnimationManager()
    local outlets = {}
    local outletNodes = manager:getDocumentOutletNodes()
    for i, name in ipairs(manager:getDocumentOutletNames()) do outlets[name] = outletNodes[i] end
    local callbackNodes = manager:getDocumentCallbackNodes()
    local callbackEvents = manager:getDocumentCallbackControlEvents()
    for i, name in ipairs(manager:getDocumentCallbackNames()) do
        if name == "onTap" then
            proxy:setCallback(callbackNodes[i], function() outlets.flag:setColor({r = 0, g = 200, b = 0}) end,
                callbackEvents[i])
        end
    end
    for _, key in ipairs(manager:getKeyframeCallbacks()) do
        if key == "1:onHalf" then
            manager:setCallFuncForLuaCallbackNamed(ts.CallFunc:create(function()
                outlets.status:setString("GO")
                outlets.status:setColor({r = 0, g = 255, b = 255})
            end), key)
        end
    end
    -- The load started the timeline before the script had its call functions: run it again.
    manager:runAnimationsForSequenceNamed("intro")
    return legacy
end
local legacyItem = ts.MenuItemImage:create("images/tile.png", "images/diamond.png")
legacyItem:setScale(0.25)
legacyItem:setPosition(30, -190)  -- view point (470, 230)
legacyItem:registerScriptTapHandler(function() director:pushScene(legacyScene()) end)
menu:addChild(legacyItem)

-- A sixth button, at the right edge below the legacy one, opens a settings panel kept as the
-- editor's own XML layout (layouts/settings.csd): a check box, a volume slider, a loading bar
-- filled to 70 %, a name field and a score in an atlas label, converted in memory, built, and
-- faded in over half a second by the layout's own timeline. Its OK button turns the title
-- yellow; the square at its top right pops the scene.
local function settingsScene()
    local settings = ts.Scene:create()
    settings:addChild(ts.LayerColor:create({r = 0, g = 0, b = 0, a = 255}))
    local file = "layouts/settings.csd"
    local panel = ts.CsbLoader:getInstance():createNodeWithFlatBuffersForSimulator(file)
    if panel == nil then return settings end
    settings:addChild(panel)
    local fade = tss.ActionTimelineCache:getInstance():createActionWithFlatBuffersForSimulator(file)
    if fade then
        panel:runAction(fade)
        fade:gotoFrameAndPlay(0, false)
    end
    local title = panel:getChildByName("title")
    panel:getChildByName("ok"):addClickEventListener(function()
        title:setTextColor({r = 255, g = 230, b = 0, a = 255})
    end)
    panel:getChildByName("close"):addClickEventListener(function() director:popScene() end)
    return settings
end
local settingsItem = ts.MenuItemImage:create("images/tile.png", "images/diamond.png")
settingsItem:setScale(0.25)
settingsItem:setPosition(30, -215)  -- view point (470, 255)
settingsItem:registerScriptTapHandler(function() director:pushScene(settingsScene()) end)
menu:addChild(settingsItem)

-- A seventh button, below the settings one, opens a 3D scene kept as the editor's XML layout
-- (layouts/scene3d.csd): a teal sky, a camera, a light and the red cube, all from the file;
-- a tap anywhere pops it.
local function scene3dScene()
    local scene3d = ts.Scene:create()
    local root = ts.CsbLoader:getInstance():createNodeWithFlatBuffersForSimulator("layouts/scene3d.csd")
    if root then scene3d:addChild(root) end
    local back = ts.Layer:create()
    back:registerScriptTouchHandler(function(event)
        if event == "began" then return true end
        if event == "ended" then director:popScene() end
    end)
    back:setTouchEnabled(true)
    scene3d:addChild(back)
    return scene3d
end
local scene3dItem = ts.MenuItemImage:create("images/tile.png", "images/diamond.png")
scene3dItem:setScale(0.25)
scene3dItem:setPosition(30, -240)  -- view point (470, 280)
scene3dItem:registerScriptTapHandler(function() director:pushScene(scene3dScene()) end)
menu:addChild(scene3dItem)

-- An eighth button, left of the progress timer, opens a screen read from the two older editor
-- formats: a node JSON file (layouts/badge.json: a pink badge sprite under a node) and a UI file
-- of version 0.2.4.9 (layouts/old-panel.json: a teal panel holding a white one); a tap pops it.
local function oldFilesScene()
    local old = ts.Scene:create()
    local badge = ts.CsbLoader:createNode("layouts/badge.json")
    if badge then old:addChild(badge) end
    local panel = tss.GUIReader:getInstance():widgetFromJsonFile("layouts/old-panel.json")
    if panel then old:addChild(panel) end
    local back = ts.Layer:create()
    back:registerScriptTouchHandler(function(event)
        if event == "began" then return true end
        if event == "ended" then director:popScene() end
    end)
    back:setTouchEnabled(true)
    old:addChild(back)
    return old
end
local oldFilesItem = ts.MenuItemImage:create("images/tile.png", "images/diamond.png")
oldFilesItem:setScale(0.25)
oldFilesItem:setPosition(-60, -255)  -- view point (380, 295)
oldFilesItem:registerScriptTapHandler(function() director:pushScene(oldFilesScene()) end)
menu:addChild(oldFilesItem)

-- Device status from the shell through the bridge: a battery gauge along the bottom edge
-- (one pixel per percent; none when the level cannot be read) and the network type.
local function shellValue(name)
    local ok, value = LuaObjcBridge.callStaticMethod("AppController", name, nil)
    if ok then return value end
end
local STATUS = {r = 0x30, g = 0xC0, b = 0xC0, a = 255}
local battery = tonumber(shellValue("getDeviceBattery") or "") or -100
if battery > 0 then
    local gauge = ts.LayerColor:create(STATUS, math.min(battery, 100), 8)
    gauge:setPosition(20, 6)
    scene:addChild(gauge)
end
local network = ts.Label:createWithTTF(shellValue("getDeviceSignalStatus") or "", "fonts/DejaVuSans.ttf", 12)
network:setTextColor(STATUS)
network:setAnchorPoint({x = 0, y = 0})
network:setPosition(200, 2)
scene:addChild(network)

-- An armature exported by the editor, loaded on the loader thread with its progress in a
-- label, then dancing left and right on a stage read from a scene file (top middle). Its
-- body's collider contour is drawn over it as a magenta debug outline by a script-drawn node
-- beside it (the contour is in the armature's parent space, which is that node's too).
local progress = ts.Label:createWithTTF("0%", "fonts/DejaVuSans.ttf", 12)
progress:setPosition(300, 258)
scene:addChild(progress)
tss.ArmatureDataManager:getInstance():addArmatureFileInfoAsync("armature/dancer.ExportJson", function(percent)
    progress:setString(string.format("%d%%", math.floor(percent * 100 + 0.5)))
    if percent < 1 then return end
    local stage = tss.SceneReader:getInstance():createNodeWithSceneFile("armature/stage.json")
    scene:addChild(stage)
    local dancer = tss.Armature:create("dancer")
    dancer:getAnimation():play("dance")
    local spot = tss.SceneReader:getInstance():getNodeByTag(102)
    spot:addChild(dancer)
    local outline = ts.GLNode:create()
    outline:registerScriptDrawHandler(function(transform)
        kmGLPushMatrix()
        kmGLLoadMatrix(transform)
        ts.DrawPrimitives.drawColor4B(255, 0, 255, 255)
        dancer:drawContour()
        kmGLPopMatrix()
    end)
    spot:addChild(outline, 1)
end)
-- A talk button at the bottom right records a voice message from the microphone (the
-- host's source file), stops a fifth of a second later and uploads it; once getVoiceUrl
-- answers, a green mark appears beside the button and the message is played back.
local VOICE_MARK = {r = 0x40, g = 0xE0, b = 0x40, a = 255}
local talkItem = ts.MenuItemImage:create("images/tile.png", "images/diamond.png")
talkItem:setScale(0.25)
talkItem:setPosition(24, -266)  -- view point (464, 306)
talkItem:registerScriptTapHandler(function()
    LuaObjcBridge.callStaticMethod("AppController", "startVoice", nil)
    local scheduler = director:getScheduler()
    local stopEntry, pollEntry
    stopEntry = scheduler:scheduleScriptFunc(function()
        scheduler:unscheduleScriptEntry(stopEntry)
        LuaObjcBridge.callStaticMethod("AppController", "stopVoice", nil)
        pollEntry = scheduler:scheduleScriptFunc(function()
            local result = shellValue("getVoiceUrl") or ""
            if result == "" then return end
            scheduler:unscheduleScriptEntry(pollEntry)
            local mark = ts.LayerColor:create(VOICE_MARK, 12, 12)
            mark:setPosition(442, 8)
            scene:addChild(mark)
            release_print("voice message uploaded: " .. result)
            local url = result:match('"url":"(.-)", "duration"')
            if url then LuaObjcBridge.callStaticMethod("AppController", "playVoice", {voiceUrl = url}) end
        end, 0, false)
    end, 0.2, false)
end)
menu:addChild(talkItem)

-- A skeletal animation on the right: a red body (first atlas page) with a yellow arm (a mesh
-- on the second page) that rises from the half second on; the event keyed at the end of the
-- raise turns the label to its right green with the event's text.
local armLabel = ts.Label:createWithTTF("ARM DOWN", "fonts/DejaVuSans.ttf", 10)
armLabel:setPosition(440, 140)
scene:addChild(armLabel)
local arm = sp.SkeletonAnimation:create("skeleton/arm.json", "skeleton/arm.atlas")
if arm then
    arm:setPosition(395, 100)
    arm:registerSpineEventHandler(function(event)
        if not event.eventData then return end
        armLabel:setString(event.eventData.stringValue)
        armLabel:setColor({r = 0, g = 255, b = 0})
    end, 3)
    arm:setAnimation(0, "raise", false)
    scene:addChild(arm)
end

-- A node drawn by the script itself: a pink triangle from its own shader and vertex
-- buffer through gl, and a lime square beside it through ts.DrawPrimitives, both placed
-- by the node's transform (view points 270 to 330 across, 100 to 130 down).
local function multiply(a, b)
    local m = {}
    for col = 0, 3 do
        for row = 0, 3 do
            local sum = 0
            for k = 0, 3 do sum = sum + a[k * 4 + row + 1] * b[col * 4 + k + 1] end
            m[col * 4 + row + 1] = sum
        end
    end
    return m
end
local drawn = ts.GLNode:create()
drawn:setPosition(270, 190)
local shapes = {}
drawn:registerScriptDrawHandler(function(transform)
    -- The engine's shapes first: gl changes GL state behind the engine until the
    -- handler returns.
    kmGLPushMatrix()
    kmGLLoadMatrix(transform)
    ts.DrawPrimitives.drawSolidRect({x = 40, y = 0}, {x = 60, y = 20}, {r = 0.625, g = 1, b = 0.25, a = 1})
    kmGLPopMatrix()

    if not shapes.program then
        local function shader(kind, source)
            local id = gl._createShader(kind)
            gl._shaderSource(id, source)
            gl._compileShader(id)
            return id
        end
        local program = gl._createProgram()
        gl._attachShader(program, shader(0x8B31,
            "attribute vec2 a_pos; uniform mat4 u_mvp; void main() { gl_Position = u_mvp * vec4(a_pos, 0.0, 1.0); }"))
        gl._attachShader(program, shader(0x8B30,
            "precision mediump float; uniform vec4 u_color; void main() { gl_FragColor = u_color; }"))
        gl._bindAttribLocation(program, 0, "a_pos")
        gl._linkProgram(program)
        shapes.program = program
        shapes.mvp = gl._getUniformLocation(program, "u_mvp")
        shapes.color = gl._getUniformLocation(program, "u_color")
        shapes.buffer = gl._createBuffer()
        gl._bindBuffer(0x8892, shapes.buffer)
        gl.bufferData(0x8892, 6, {0, 0, 30, 0, 0, 30}, 0x88E4)
    end
    local projection = director:getMatrix(1)
    gl._useProgram(shapes.program)
    gl.uniformMatrix4fv(shapes.mvp, false, 16, multiply(projection, transform))
    gl.uniform4f(shapes.color, 1, 0.25, 0.8125, 1)
    gl._bindBuffer(0x8892, shapes.buffer)
    gl.enableVertexAttribArray(0)
    gl.vertexAttribPointer(0, 2, 0x1406, false, 0, 0)
    gl.drawArrays(4, 0, 3)
    gl.disableVertexAttribArray(0)
    gl._bindBuffer(0x8892, 0)

end)
scene:addChild(drawn)

scene:registerScriptHandler(function(event)
    if event == "enter" then release_print("sample scene entered") end
end)

if director:getRunningScene() then
    director:replaceScene(scene)
else
    director:runWithScene(scene)
end
