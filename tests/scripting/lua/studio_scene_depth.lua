-- Scene files nested far past anything an editor writes, loaded from a script: each ends
-- with an error (nil, or triggers left out), never a crash, and the reader keeps working.
local t = require("testlib")

local scenes = tss.SceneReader:getInstance()
local base = os.tmpname()
local paths = {}
local function sceneFile(name, text)
    local path = base .. "-" .. name .. ".json"
    t.writeFile(path, text)
    paths[#paths + 1] = path
    return path
end
-- `levels` game objects, each the only child of the one before.
local function nestedObjects(levels)
    return string.rep('{"classname":"TSNode","gameobjects":[', levels) .. string.rep("]}", levels)
end
local function depthOf(node)
    local depth = 0
    while node do
        depth = depth + 1
        node = node:getChildren()[1]
    end
    return depth
end

-- The deepest tree that still loads, then one level more.
local deepest = scenes:createNodeWithSceneFile(sceneFile("deepest", nestedObjects(256)))
t.ok(deepest ~= nil, "256 levels load")
t.eq(deepest and depthOf(deepest), 256, "every level is a node")
t.eq(scenes:createNodeWithSceneFile(sceneFile("over", nestedObjects(257))), nil, "257 levels are refused")
t.eq(scenes:getNodeByTag(-1), nil, "the refused file leaves no scene behind")

-- 200,000 levels: of game objects, of bare arrays, and inside the triggers that go to the
-- scripts as text.
t.eq(scenes:createNodeWithSceneFile(sceneFile("objects", nestedObjects(200000))), nil, "200,000 game objects")
t.eq(scenes:createNodeWithSceneFile(sceneFile("arrays", string.rep("[", 200000) .. string.rep("]", 200000))), nil,
    "200,000 arrays")
local configs = 0
__onParseConfig = function() configs = configs + 1 return true end
local withTriggers = scenes:createNodeWithSceneFile(sceneFile("triggers",
    '{"classname":"TSNode","Triggers":' .. string.rep("[", 200000) .. string.rep("]", 200000) .. "}"))
t.ok(withTriggers ~= nil, "the scene itself loads")
t.eq(configs, 0, "its triggers are left out")
__onParseConfig = nil

-- A plain scene still loads after all of them.
local plain = scenes:createNodeWithSceneFile(sceneFile("plain",
    '{"classname":"TSNode","objecttag":3,"gameobjects":[{"classname":"TSNode","objecttag":4}]}'))
t.ok(plain ~= nil, "a plain scene")
t.eq(scenes:getNodeByTag(4) and scenes:getNodeByTag(4):getTag(), 4, "its child found by tag")

for _, path in ipairs(paths) do os.remove(path) end
os.remove(base)
t.done()
