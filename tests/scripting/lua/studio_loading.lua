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
t.done()
