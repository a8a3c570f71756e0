-- Armature files from scripts: the same armature from XML, ExportJson and the container, then
-- loaded on the loader thread across frames with its progress reaching the script.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local fixtures = here .. "../../editor-support/fixtures/armature/"

local manager = tss.ArmatureDataManager:getInstance()
local reader = tss.DataReaderHelper:getInstance()
t.eq(tolua.type(reader), "tss.DataReaderHelper")

-- The three forms give the same bones and movements.
for _, name in ipairs({ "hero.xml", "hero.ExportJson", "hero.csb" }) do
    reader:loadDataFile(fixtures .. name)
    local armature = manager:getArmatureData("hero")
    t.ok(armature ~= nil, name .. " armature")
    t.eq(armature:getBoneData("head").parentName, "body", name .. " parent")
    local walk = manager:getAnimationData("hero"):getMovement("walk")
    t.eq(walk.duration, 20, name .. " walk duration")
    t.eq(walk:getMovementBoneData("body"):getFrameData(0).strEvent, "step", name .. " event")
    t.ok(manager:getTextureData("body") ~= nil, name .. " texture")
    manager:removeArmatureFileInfo(fixtures .. name)
    t.eq(manager:getArmatureData("hero"), nil, name .. " removed")
end

-- Asynchronously: two files queued together report 1/2 and 1 on two frames.
local fractions = {}
manager:addArmatureFileInfoAsync(fixtures .. "hero.csb", function(percent)
    fractions[#fractions + 1] = percent
end)
manager:addArmatureFileInfoAsync("", "", fixtures .. "binary-rules.csb", function(percent)
    fractions[#fractions + 1] = percent
end)
t.eq(#fractions, 0, "nothing before the first frame")
t.ok(testhost.pumpUntil(function() return #fractions == 2 end), "both files picked up")
t.eq(fractions[1], 0.5)
t.eq(fractions[2], 1)
t.ok(manager:getArmatureData("hero") ~= nil, "registered at pickup")
t.ok(manager:getArmatureData("rules") ~= nil)

-- Already loaded: the function hears 1 at once.
local again
manager:addArmatureFileInfoAsync(fixtures .. "hero.csb", function(percent) again = percent end)
t.eq(again, 1)

t.raises(function() manager:addArmatureFileInfoAsync("x.csb") end,
    "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of arguments: 1, was expecting 1\n")
manager:removeArmatureFileInfo(fixtures .. "hero.csb")
manager:removeArmatureFileInfo(fixtures .. "binary-rules.csb")

-- A scene file: the node tree with its components, its nodes found by tag.
local editorFixtures = here .. "../../editor-support/fixtures/"
ts.FileUtils:getInstance():addSearchPath(editorFixtures, true)
local configs = {}
__onParseConfig = function(kind, text)
    configs[#configs + 1] = kind .. " " .. text
    return true
end
local scenes = tss.SceneReader:getInstance()
t.eq(tss.SceneReader:sceneReaderVersion(), "1.0.0.0")
local root = scenes:createNodeWithSceneFile("scene/scene.json")
t.eq(tolua.type(root), "ts.Node")
t.eq(root:getChildrenCount(), 4)
t.eq(scenes:getNodeByTag(7):getName(), "grandchild")
local stats = scenes:getNodeByTag(1):getComponent("TSComAttribute")
t.eq(tolua.type(stats), "tss.ComAttribute")
t.eq(stats:getInt("hp", 5), 12)
local render = root:getChildByName("hero"):getComponent("TSArmature")
t.eq(tolua.type(render), "tss.ComRender")
t.eq(tolua.type(render:getNode()), "tss.Armature")
t.eq(render:getNode():getAnimation():getCurrentMovementID(), "walk")
local fromContainer = scenes:createNodeWithSceneFile("scene/scene.csb")
t.eq(fromContainer:getChildrenCount(), 4)
-- The triggers reach the scripts as JSON text, from either form alike.
local triggers = '1 [{"id":4,"events":[{"id":3},{"id":-1}],"conditions":[{"classname":"SceneCondition",'
    .. '"dataitems":[{"key":"hp","value":12},{"key":"who","value":"hero"}]}],"actions":[{"classname":'
    .. '"SceneAction","dataitems":[{"key":"speed","value":0.5}]}]}]'
t.eq(#configs, 2)
t.eq(configs[1], triggers, "from JSON")
t.eq(configs[2], triggers, "from the container")
__onParseConfig = nil
manager:removeArmatureFileInfo("armature/hero.ExportJson")

-- The older UI animations' frames from scripts.
local move = tss.ActionMoveFrame:create()
move:setFrameIndex(10)
move:setEasingType(5)
t.eq(move:getFrameIndex(), 10)
t.eq(move:getFrameType(), 0)
t.eq(tolua.type(move:getAction(1)), "ts.EaseQuadraticActionOut")
local fade = tss.ActionFadeFrame:create()
fade:setOpacity(100)
t.eq(fade:getOpacity(), 100)
local node = tss.ActionNode:new()
node:addFrame(move)
t.eq(node:lastFrameIndex(), 10)
t.eq(tss.ActionManagerEx:getInstance():getActionByName("ui/none.json", "slide"), nil)
t.done()
