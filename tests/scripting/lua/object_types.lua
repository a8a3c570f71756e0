-- Every engine object reaches scripts under the Lua type of its own class: what each
-- registered class's create makes, its clone, what the readers build (found among the
-- children or by tag) and what callbacks hand out. The classes come from the type names
-- the registrations recorded; creators that need arguments find them below.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"

local function classTable(name)
    local value = _G
    for part in name:gmatch("[^.]+") do
        if type(value) ~= "table" then return nil end
        value = value[part]
    end
    return type(value) == "table" and value or nil
end

-- The object's type must be the one registered for its own class (so nothing registered
-- is more derived), and that class must be registered at all.
local function isRef(object)
    return type(object) == "userdata" and pcall(testhost.exactType, object)
end
local function checkExact(object, what)
    local exact = testhost.exactType(object)
    t.ok(exact ~= nil, what .. ": the object's own class is not registered (" .. tolua.type(object) .. ")")
    t.eq(tolua.type(object), exact, what)
    return exact
end

-- Fixtures of the other subsystems' tests, by name or through the search path.
local fixtures = here .. "../../"
local files = ts.FileUtils:getInstance()
local savedPaths = files:getSearchPaths()
files:addSearchPath(fixtures .. "3d/fixtures/")
files:addSearchPath(fixtures .. "3d/fixtures/terrain/")
files:addSearchPath(TEST_FIXTURES .. "/../../../samples/bundle")  -- the colour pickers' sheet
local image = TEST_FIXTURES .. "/images/halves.png"
local ui = fixtures .. "ui/fixtures/"
local fx = fixtures .. "extension/fixtures/"
local maps = fixtures .. "scene2d/fixtures/tilemaps/"
local nav = fixtures .. "navmesh/fixtures/"
local skeleton = fixtures .. "editor-support/fixtures/skeleton/"

-- Fresh arguments of common kinds.
local function action() return ts.DelayTime:create(1) end
local function scene() return ts.Scene:create() end
local function sprite() return ts.Sprite:create(image) end
local function f() end
local grid = {width = 2, height = 2}
local point = {x = 1, y = 1}
local colour = {r = 1, g = 2, b = 3}
local material = {density = 1, restitution = 0, friction = 0}
local triangle = {{x = 0, y = 0}, {x = 8, y = 0}, {x = 0, y = 8}}
local identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
local function body3d()
    return ts.Physics3DRigidBody:create({mass = 1, shape = ts.Physics3DShape:createBox({x = 1, y = 1, z = 1})})
end
local function programState()
    return ts.GLProgramState:getOrCreateWithGLProgramName("ShaderPositionTextureColor")
end
local function technique() return ts.Technique:create(ts.Material:createWithGLStateProgram(programState())) end
local function mapInfo() return ts.TMXMapInfo:create(maps .. "ortho.tmx") end
local function tmxLayerArgs()
    local info = mapInfo()
    return {info:getTilesets()[1], info:getLayers()[1], info}
end
local function splinePoints()
    local points = ts.PointArray:create(2)
    points:addControlPoint({x = 0, y = 0})
    points:addControlPoint({x = 8, y = 8})
    return points
end

-- Arguments for creators that make nothing without them, tried first.
local ARGS = {
    ["sp.SkeletonAnimation"] = function() return {skeleton .. "twopages.json", skeleton .. "skeleton.atlas"} end,
    ["ts.ActionTween"] = function() return {1, "x", 0, 1} end,
    ["ts.AmbientLight"] = function() return {colour} end,
    ["ts.Animate"] = function() return {ts.Animation:create()} end,
    ["ts.Animate3D"] = function() return {ts.Animation3D:create("walk.c3t", "wave")} end,
    ["ts.Animation3D"] = function() return {"walk.c3t", "wave"} end,
    ["ts.AnimationFrame"] = function()
        return {ts.SpriteFrame:create(image, {x = 0, y = 0, width = 2, height = 2}), 1, {}}
    end,
    ["ts.AttachNode"] = function() return {ts.Bone3D:create("bone")} end,
    ["ts.BezierBy"] = function() return {1, triangle} end,
    ["ts.BezierTo"] = function() return {1, triangle} end,
    ["ts.CallFunc"] = function() return {f} end,
    ["ts.CameraBackgroundColorBrush"] = function() return {{r = 1, g = 0, b = 0, a = 1}, 1} end,
    ["ts.CardinalSplineBy"] = function() return {1, triangle, 0.5} end,
    ["ts.CardinalSplineTo"] = function() return {1, splinePoints(), 0.5} end,
    ["ts.CatmullRomBy"] = function() return {1, triangle} end,
    ["ts.CatmullRomTo"] = function() return {1, triangle} end,
    -- A script that loads: one that does not is a script error the handler hears of.
    ["ts.ComponentLua"] = function() return {"components/no_update.lua"} end,
    ["ts.ControlHuePicker"] = function() return {ts.Node:create(), point} end,
    ["ts.ControlPotentiometer"] = function() return {ui .. "box.png", ui .. "cross.png", ui .. "ball.png"} end,
    ["ts.ControlSaturationBrightnessPicker"] = function() return {ts.Node:create(), point} end,
    ["ts.ControlSlider"] = function() return {ui .. "bar.png", ui .. "progress.png", ui .. "ball.png"} end,
    ["ts.ControlStepper"] = function()
        return {ts.Sprite:create(ui .. "box.png"), ts.Sprite:create(ui .. "box.png")}
    end,
    ["ts.ControlSwitch"] = function()
        return {ts.Sprite:create(fx .. "switch-mask.png"), ts.Sprite:create(fx .. "switch-on.png"),
                ts.Sprite:create(fx .. "switch-off.png"), ts.Sprite:create(fx .. "switch-thumb.png")}
    end,
    ["ts.DirectionLight"] = function() return {{x = 0, y = -1, z = 0}, colour} end,
    ["ts.EventListenerAcceleration"] = function() return {f} end,
    ["ts.EventListenerAssetsManagerEx"] = function()
        return {ts.AssetsManagerEx:create("no.manifest", os.tmpname() .. ".storage"), f}
    end,
    ["ts.EventListenerCustom"] = function() return {"probe", f} end,
    ["ts.EventListenerPhysicsContactWithBodies"] = function()
        return {ts.PhysicsBody:create(), ts.PhysicsBody:create()}
    end,
    ["ts.EventListenerPhysicsContactWithShapes"] = function()
        return {ts.PhysicsShapeCircle:create(1), ts.PhysicsShapeCircle:create(1)}
    end,
    ["ts.FlipX"] = function() return {true} end,
    ["ts.FlipY"] = function() return {true} end,
    ["ts.Follow"] = function() return {ts.Node:create()} end,
    ["ts.GLProgram"] = function()
        return {TEST_FIXTURES .. "/shaders/uniforms.vsh", TEST_FIXTURES .. "/shaders/uniforms.fsh"}
    end,
    ["ts.GLProgramState"] = function() return {programState():getGLProgram()} end,
    ["ts.Grid3D"] = function() return {grid} end,
    ["ts.GridBase"] = function() return {grid} end,
    ["ts.LayerMultiplex"] = function() return {ts.Layer:create()} end,
    ["ts.Lens3D"] = function() return {1, grid, point, 1} end,
    ["ts.MenuItemLabel"] = function() return {ts.Label:create()} end,
    ["ts.MenuItemSprite"] = function() return {sprite(), sprite()} end,
    ["ts.MotionStreak"] = function() return {1, 1, 4, colour, image} end,
    ["ts.MotionStreak3D"] = function() return {1, 1, 4, colour, image} end,
    ["ts.NavMesh"] = function() return {nav .. "floor_block.bin", nav .. "floor_block.gset"} end,
    ["ts.NavMeshAgent"] = function() return {{radius = 1}} end,
    ["ts.OrbitCamera"] = function() return {1, 1, 1, 1, 1, 1, 1} end,
    ["ts.Pass"] = function() return {technique()} end,
    ["ts.Physics3D6DofConstraint"] = function() return {body3d(), body3d(), identity, identity, true} end,
    ["ts.Physics3DConeTwistConstraint"] = function() return {body3d(), identity} end,
    ["ts.Physics3DHingeConstraint"] = function() return {body3d(), {x = 0, y = 0, z = 0}, {x = 0, y = 1, z = 0}} end,
    ["ts.Physics3DPointToPointConstraint"] = function() return {body3d(), {x = 0, y = 0, z = 0}} end,
    ["ts.Physics3DRigidBody"] = function()
        return {{mass = 1, shape = ts.Physics3DShape:createBox({x = 1, y = 1, z = 1})}}
    end,
    ["ts.Physics3DSliderConstraint"] = function() return {body3d(), body3d(), identity, identity, true} end,
    ["ts.PhysicsShapeBox"] = function() return {{width = 2, height = 2}, material, {x = 0, y = 0}} end,
    ["ts.PhysicsShapeEdgeBox"] = function() return {{width = 2, height = 2}, material, 1, {x = 0, y = 0}} end,
    ["ts.PhysicsShapeEdgeChain"] = function() return {triangle, material} end,
    ["ts.PhysicsShapeEdgePolygon"] = function() return {triangle, material} end,
    ["ts.PhysicsShapeEdgeSegment"] = function() return {{x = 0, y = 0}, {x = 4, y = 0}, material, 1} end,
    ["ts.PhysicsShapePolygon"] = function() return {triangle, material} end,
    ["ts.PhysicsSprite3D"] = function()
        return {"base_v0_7.c3b", {mass = 1, shape = ts.Physics3DShape:createBox({x = 1, y = 1, z = 1})}}
    end,
    ["ts.Place"] = function() return {point} end,
    ["ts.PointLight"] = function() return {{x = 0, y = 0, z = 0}, colour, 10} end,
    ["ts.ProgressTimer"] = function() return {sprite()} end,
    ["ts.Repeat"] = function() return {action(), 2} end,
    ["ts.RepeatForever"] = function() return {action()} end,
    ["ts.ReverseTime"] = function() return {action()} end,
    ["ts.Ripple3D"] = function() return {1, grid, point, 1, 1, 1} end,
    ["ts.Shaky3D"] = function() return {1, grid, 1, true} end,
    ["ts.ShakyTiles3D"] = function() return {1, grid, 1, true} end,
    ["ts.ShatteredTiles3D"] = function() return {1, grid, 1, true} end,
    ["ts.Speed"] = function() return {action(), 2} end,
    ["ts.SpotLight"] = function() return {{x = 0, y = -1, z = 0}, {x = 0, y = 0, z = 0}, colour, 0.1, 0.5, 10} end,
    ["ts.TargetedAction"] = function() return {ts.Node:create(), action()} end,
    ["ts.Technique"] = function() return {ts.Material:createWithGLStateProgram(programState())} end,
    ["ts.Terrain"] = function() return {{_heightMapSrc = "pattern_129.png"}} end,
    ["ts.TextureCube"] = function()
        local red = fixtures .. "3d/fixtures/textures/red.png"
        return {red, red, red, red, red, red}
    end,
    ["ts.TileMapAtlas"] = function() return {maps .. "tiles.png", maps .. "atlas.tga", 8, 8} end,
    ["ts.TiledGrid3D"] = function() return {grid} end,
    ["ts.TMXLayer"] = tmxLayerArgs,
    ["ts.TMXMapInfo"] = function() return {maps .. "ortho.tmx"} end,
    ["ts.TMXTiledMap"] = function() return {maps .. "ortho.tmx"} end,
    ["ts.TransitionPageTurn"] = function() return {1, scene(), false} end,
    ["ts.TransitionSceneOriented"] = function() return {1, scene(), 0} end,
    ["ts.Twirl"] = function() return {1, grid, point, 1, 1} end,
    ["ts.Waves"] = function() return {1, grid, 1, 1, true, true} end,
    ["tsexp.TMXLayer"] = tmxLayerArgs,
    ["tsexp.TMXTiledMap"] = function() return {maps .. "ortho.tmx"} end,
    ["tss.ActionTimelineNode"] = function() return {ts.Node:create(), tss.ActionTimeline:create()} end,
    ["tss.ArmatureAnimation"] = function() return {tss.Armature:create()} end,
    ["tss.ColliderDetector"] = function() return {tss.Bone:create()} end,
    ["tss.CustomGUIReader"] = function() return {"TypeProbeWidget", f, f} end,
    ["tss.DisplayManager"] = function() return {tss.Bone:create()} end,
    ["tss.Tween"] = function() return {tss.Bone:create()} end,
    ["tsui.EditBox"] = function() return {{width = 40, height = 12}, ui .. "nine.png", 0} end,
    ["tsui.RichElementCustomNode"] = function() return {1, colour, 255, ts.Node:create()} end,
    ["tsui.RichElementText"] = function() return {1, colour, 255, "a", "Arial", 10} end,
}
-- Generic forms, tried after none at all: the eased actions, the transitions, the
-- interval actions (durations, grid sizes, points, colours).
local GENERIC = {
    function() return {action()} end,
    function() return {action(), 2} end,
    function() return {1, scene()} end,
    function() return {1, scene(), 0} end,
    function() return {1} end,
    function() return {1, 1} end,
    function() return {1, point} end,
    function() return {1, grid} end,
    function() return {1, grid, 1} end,
    function() return {1, grid, 1, 1} end,
    function() return {1, 1, 1} end,
    function() return {1, colour} end,
    function() return {1, 1, 1, 1} end,
    function() return {1, point, 1, 1} end,
}
-- Classes without a clone of their own, whose clone is their nearest base's.
local CLONED_AS = {
    ["tsui.EditBox"] = "tsui.Widget",  -- its native text control is not copied
}

local function argsFor(name)
    local lists = {{}}
    if ARGS[name] then lists[1] = ARGS[name]() end
    for _, make in ipairs(GENERIC) do lists[#lists + 1] = make() end
    return lists
end

local made, missing = 0, {}
for _, name in ipairs(testhost.registeredTypes()) do
    local cls = classTable(name)
    local create = cls and rawget(cls, "create")
    if type(create) == "function" then
        local object
        for _, args in ipairs(argsFor(name)) do
            local ok, result = pcall(create, cls, unpack(args))
            if ok and type(result) == "userdata" then
                object = result
                break
            end
        end
        if object == nil then
            missing[#missing + 1] = name
        elseif isRef(object) then
            made = made + 1
            local exact = checkExact(object, name .. ":create")
            t.eq(exact, name, name .. ":create makes its own class")
            local clone = object.clone
            if type(clone) == "function" then
                local ok, copy = pcall(clone, object)
                if ok and type(copy) == "userdata" then
                    t.eq(checkExact(copy, name .. ":clone"), CLONED_AS[name] or exact, name .. ":clone keeps the class")
                end
            end
        else
            t.eq(tolua.type(object), name, name .. ":create of a plain class")
        end
    end
end
t.eq(table.concat(missing, " "), "", "creators that made nothing")
t.ok(made > 300, "made " .. made .. " objects")

-- What the readers build: every node of the tree, as getChildren, getChildByTag and
-- enumerateChildren hand it out.
local function walk(node, what)
    checkExact(node, what)
    for _, child in ipairs(node:getChildren()) do
        local path = what .. "/" .. tostring(child:getName())
        walk(child, path)
        if child:getTag() ~= -1 then
            local byTag = node:getChildByTag(child:getTag())
            if byTag == child then checkExact(byTag, path .. " by tag") end
        end
    end
end
local function walkAll(root, what)
    t.ok(root ~= nil, what .. " loaded")
    if root == nil then return end
    walk(root, what)
    root:enumerateChildren("//.*", function(child)
        checkExact(child, what .. " enumerated " .. tostring(child:getName()))
        return false
    end)
end

local legacy = here .. "../../scenebuilder/fixtures/"
for _, dir in ipairs({legacy, legacy .. "../../scene2d/fixtures", legacy .. "../../text/fixtures"}) do
    files:addSearchPath(dir)
end
local proxy = ts.TSBProxy:create()
for _, file in ipairs({"control-button", "label-bmfont", "label-ttf", "layer-color", "layer-gradient", "layer",
                       "menu", "particles", "scale9", "scroll-view", "sprite-image", "sprite"}) do
    walkAll(proxy:readTSBFromFile(legacy .. "classes/" .. file .. ".tsbi", proxy:createTSBReader()),
            "legacy " .. file)
end
walkAll(proxy:readTSBFromFile(legacy .. "script.tsbi", proxy:createTSBReader()), "legacy script")

local editor = here .. "../../editor-support/fixtures/"
files:addSearchPath(editor .. "controls/")
walkAll(ts.CsbLoader:createNode(editor .. "controls/controls.csb"), "csb controls")
walkAll(tss.GUIReader:getInstance():widgetFromJsonFile(editor .. "controls/controls-ui.json"), "UI controls")
walkAll(ts.CsbLoader:createNode(here .. "../fixtures/layouts/widgets.csb"), "csb widgets")
files:setSearchPaths(savedPaths)

-- What callbacks hand out: a call-function action's target, the focus event's widgets.
local targets = {}
local nine = tsui.Scale9Sprite:create()
local box = tsui.HBox:create()
for _, node in ipairs({nine, box}) do
    node:runAction(ts.CallFunc:create(function(target) targets[#targets + 1] = target end))
end
local stage = ts.Scene:create()
stage:addChild(nine)
stage:addChild(box)
testhost.runFrame(stage)
testhost.runFrame(stage)
t.eq(#targets, 2, "both actions called back")
for i, target in ipairs(targets) do checkExact(target, "call-function target " .. i) end

local focused = {}
local listener = ts.EventListenerFocus:create()
listener:registerScriptHandler(function(lost, got) focused[#focused + 1] = got end)
local dispatcher = ts.Director:getInstance():getEventDispatcher()
dispatcher:addEventListenerWithFixedPriority(listener, 1)
local vbox = tsui.VBox:create()
stage:addChild(vbox)
box:requestFocus()
vbox:requestFocus()
dispatcher:removeEventListener(listener)
t.eq(#focused, 2, "two focus changes")
for i, widget in ipairs(focused) do checkExact(widget, "focus event widget " .. i) end
t.eq(tolua.type(focused[1]), "tsui.HBox")
t.eq(tolua.type(box:clone()), "tsui.HBox", "a cloned box")
t.eq(tolua.type(tsui.LinearLayoutParameter:create():clone()), "tsui.LinearLayoutParameter",
     "a cloned layout parameter")

t.done()
