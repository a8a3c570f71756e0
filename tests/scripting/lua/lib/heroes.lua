-- The armature the script tests play: a body bone and an arm below it; "walk" loops over 10
-- frames with "swing" on the arm's frame 0 and "mid" on its frame 5. Registered under `name`
-- (data, animation and the file name `name`.json).
local M = {}

function M.addWalkingHero(name)
    local data = tss.ArmatureData:create()
    data.name = name
    data.dataVersion = 0.3
    for _, entry in ipairs({ { "body", "" }, { "arm", "body" } }) do
        local bone = tss.BoneData:create()
        bone.name = entry[1]
        bone.parentName = entry[2]
        data:addBoneData(bone)
    end
    local animation = tss.AnimationData:create()
    animation.name = name
    local walk = tss.MovementData:create()
    walk.name = "walk"
    walk.duration = 10
    walk.loop = true
    local armFrames = tss.MovementBoneData:create()
    armFrames.name = "arm"
    for _, entry in ipairs({ { 0, "swing" }, { 5, "mid" }, { 10, "" } }) do
        local frame = tss.FrameData:create()
        frame.frameID = entry[1]
        frame.strEvent = entry[2]
        armFrames:addFrameData(frame)
    end
    walk:addMovementBoneData(armFrames)
    animation:addMovement(walk)
    local manager = tss.ArmatureDataManager:getInstance()
    manager:addArmatureData(name, data, name .. ".json")
    manager:addAnimationData(name, animation, name .. ".json")
end

return M
