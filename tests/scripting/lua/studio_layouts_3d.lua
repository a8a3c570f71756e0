-- 3D scene layouts from scripts, as csb and as the editor's XML (converted in memory): a scene
-- root with its sky, a camera, lights of three kinds and a model, read back through their own
-- types; both forms give the same answers.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local layouts = here .. "../fixtures/layouts/"

local function near(actual, expected, what)
    t.ok(math.abs(actual - expected) < 1e-3, (what or "value") .. ": " .. tostring(actual) .. " ~= " .. tostring(expected))
end

local function check(root, form)
    t.ok(root ~= nil, "the 3D layout loads as " .. form)
    t.eq(root:getName(), "world")

    -- The camera: its flag, clip planes and mask, with the scene's sky as its background.
    local eye = root:getChildByName("eye")
    t.eq(tolua.type(eye), "ts.Camera")
    t.eq(eye:getCameraFlag(), 2)
    near(eye:getNearPlane(), 0.5, "near plane")
    near(eye:getFarPlane(), 200, "far plane")
    t.eq(eye:getCameraMask(), 2)
    near(eye:getPosition3D().z, 6, "camera z")
    t.ok(eye:getBackgroundBrush() ~= nil, "the scene sky reaches the camera")
    t.eq(tolua.type(eye:getBackgroundBrush()), "ts.CameraBackgroundSkyBoxBrush")

    -- Each light hangs under a plain node that carries its transform.
    local kinds = { sun = "ts.DirectionLight", lamp = "ts.SpotLight", fill = "ts.AmbientLight" }
    for name, kind in pairs(kinds) do
        local holder = root:getChildByName(name)
        t.eq(tolua.type(holder), "ts.Node", name)
        t.eq(holder:getChildrenCount(), 1, name)
        local light = holder:getChildren()[1]
        t.eq(tolua.type(light), kind, name)
        t.ok(light:isEnabled(), name .. " enabled")
    end
    local lamp = root:getChildByName("lamp")
    local spot = lamp:getChildren()[1]
    near(spot:getOuterAngle(), 0.2618, "half the 30-degree cone")
    near(spot:getRange(), 50, "range")
    t.eq(spot:getLightFlag(), 4)
    near(lamp:getPosition3D().y, 2, "the holder carries the position")
    near(root:getChildByName("sun"):getRotation3D().y, 180, "the holder carries the rotation")
    near(root:getChildByName("fill"):getChildren()[1]:getIntensity(), 0.3, "intensity")

    -- The model, lit by the lights of its flag.
    local box = root:getChildByName("box")
    t.eq(tolua.type(box), "ts.Sprite3D")
    t.ok(box:getMeshCount() > 0, "the model's meshes")
    t.eq(box:getLightMask(), 2)
    near(box:getScaleZ(), 1.5, "scale z")
    near(box:getRotation3D().x, 20, "rotation x")
end

check(ts.CsbLoader:createNode(layouts .. "scene3d.csb"), "csb")
check(ts.CsbLoader:getInstance():createNodeWithFlatBuffersForSimulator(layouts .. "scene3d.csd"), "csd")

t.done()
