-- 3D from scripts: sprites from all three model formats, bounds and rays as values,
-- a node hung on a bone, asynchronous creation and the triangle list.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
local models = here .. "../../3d/fixtures/"
ts.FileUtils:getInstance():addSearchPath(models, true)

local function near(actual, expected, what)
    t.ok(math.abs(actual - expected) < 1e-4, string.format("%s: expected %s, got %s", what, expected, actual))
end

-- All three formats.
local cube = ts.Sprite3D:create("base_v0_7.c3b")
t.eq(tolua.type(cube), "ts.Sprite3D")
t.eq(cube:getMeshCount(), 2)
t.eq(cube:getName(), "cube")
t.eq(tolua.type(cube:getMeshByIndex(0)), "ts.Mesh")
t.eq(cube:getMeshByIndex(0):getMeshVertexAttribCount(), 3)
local attrib = cube:getMeshByIndex(0):getMeshVertexAttribute(2)
t.eq(attrib.vertexAttrib, 2)
t.eq(attrib.attribSizeBytes, 8)
t.eq(ts.Sprite3D:create("skinned.c3t"):getMeshCount(), 1)
t.eq(ts.Sprite3D:create("two_shapes.obj"):getChildrenCount(), 3)
t.eq(ts.Sprite3D:create("absent.c3b"), nil)

-- The box is a copy: it keeps its value when the sprite moves or goes.
cube:setPosition3D({x = 10, y = 0, z = 0})
local box = cube:getAABB()
t.eq(tolua.type(box), "ts.AABB")
near(box._min.x, 9, "min x")
near(box._max.x, 11, "max x")
cube:setPosition3D({x = 20, y = 0, z = 0})
near(box._max.x, 11, "unchanged copy")
t.raises(function() cube:getAABB(1) end, "ts.Sprite3D:getAABB has wrong number of arguments: 1, was expecting 0 \n")

-- Values of their own: new, fields and methods.
local a = ts.AABB:new()
t.ok(a:isEmpty(), "a new box is empty")
a._min = {x = 0, y = 0, z = 0}
a._max = {x = 1, y = 1, z = 1}
t.ok(not a:isEmpty(), "set through its fields")
t.ok(a:containPoint({x = 0.5, y = 0.5, z = 1}), "face point inside")
local ray = ts.Ray:new()
ray:set({x = 0.5, y = 0.5, z = -3}, {x = 0, y = 0, z = 2})
near(ray._direction.z, 1, "normalised")
local obb = ts.OBB:new()
obb:set({x = 0, y = 0, z = 0}, {x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0}, {x = 0, y = 0, z = 1},
        {x = 1, y = 1, z = 1})
t.ok(ray:intersects(obb), "the ray meets the oriented box")
t.eq(obb._extents.x, 1)

-- setBlendFunc: two numbers return the sprite; one table goes to the generated setter.
t.eq(cube:setBlendFunc(1, 771), cube)
t.eq(cube:getBlendFunc().src, 1)
cube:setBlendFunc({src = 770, dst = 1})
t.eq(cube:getBlendFunc().dst, 1)

-- A node on a bone follows it.
local skinned = ts.Sprite3D:create("skinned.c3b")
local skeleton = skinned:getSkeleton()
t.eq(tolua.type(skeleton), "ts.Skeleton3D")
t.eq(skeleton:getBoneCount(), 2)
t.eq(tolua.type(skeleton:getBoneByIndex(0)), "ts.Bone3D")
t.eq(skeleton:getBoneByIndex(0):getName(), "arm")
local attach = skinned:getAttachNode("arm")
t.eq(tolua.type(attach), "ts.AttachNode")
local held = ts.Node:create()
attach:addChild(held)
skeleton:updateBoneMatrix()
near(held:getNodeToWorldTransform()[14], 1, "the arm is one unit up")
t.eq(skinned:getAttachNode("nobody"), nil)

-- Each indexed getter at its last item and one past it: past the end, and below 0, give nil
-- (or, for a vertex attribute, an empty one in the unknown slot -1).
local root = skeleton:getRootBone(0)
local material = cube:getMaterial(0)
local technique = material:getTechniqueByIndex(0)
for _, case in ipairs({
    {"Sprite3D:getMeshByIndex", function(i) return cube:getMeshByIndex(i) end, cube:getMeshCount()},
    {"Sprite3D:getMaterial", function(i) return cube:getMaterial(i) end, cube:getMeshCount()},
    {"Skeleton3D:getRootBone", function(i) return skeleton:getRootBone(i) end, skeleton:getRootCount()},
    {"Bone3D:getChildBoneByIndex", function(i) return root:getChildBoneByIndex(i) end, root:getChildBoneCount()},
    {"Material:getTechniqueByIndex", function(i) return material:getTechniqueByIndex(i) end,
     material:getTechniqueCount()},
    {"Technique:getPassByIndex", function(i) return technique:getPassByIndex(i) end, technique:getPassCount()},
    {"Mesh:getMeshVertexAttribute", function(i)
        local a = cube:getMeshByIndex(0):getMeshVertexAttribute(i)
        return a.vertexAttrib ~= -1 and a or nil
    end, cube:getMeshByIndex(0):getMeshVertexAttribCount()},
}) do
    local name, get, count = case[1], case[2], case[3]
    t.ok(count > 0, name .. ": the fixture has items")
    t.ok(get(count - 1) ~= nil, name .. ": the last item")
    t.eq(get(count), nil, name .. ": one past the end")
    t.eq(get(-1), nil, name .. ": -1")
end
local none = cube:getMeshByIndex(0):getMeshVertexAttribute(-1)
t.eq(none.size + none.type + none.attribSizeBytes, 0, "the empty attribute has no size or type")
local bare = ts.Sprite3D:create()
t.eq(bare:getMeshByIndex(0), nil, "a sprite without meshes: mesh 0")
t.eq(bare:getMaterial(0), nil, "a sprite without meshes: material 0")

-- The triangle list of each format.
t.eq(#ts.Bundle3D:getTrianglesList(models .. "two_shapes.obj"), 12)
local corners = ts.Bundle3D:getTrianglesList(models .. "base.c3t")
t.eq(#corners, 36)
near(corners[1].x, -1, "first corner")
t.raises(function() ts.Bundle3D:getTrianglesList() end,
         "ts.Bundle3D:getTrianglesList has wrong number of arguments: 0, was expecting 1\n ")
t.raises(function() ts.Bundle3D:getTrianglesList(false) end,
         "invalid arguments in function 'lua_tessera_3d_Bundle3D_getTrianglesList'")
local bundle = ts.Bundle3D:createBundle()
t.ok(bundle:load(models .. "skinned.c3b"), "a bundle loads")
bundle:clear()
ts.Bundle3D:destroyBundle(bundle)

-- Asynchronous creation: the class table back at once, the sprite (or nil) later, and
-- the handler released after its one call.
local handlers = t.handlerCount()
local results = {}
t.eq(ts.Sprite3D:createAsync("skinned.c3b", function(sprite) results.plain = sprite or false end), ts.Sprite3D)
ts.Sprite3D:createAsync("two_shapes.obj", "textures/blue.png", function(sprite) results.textured = sprite or false end)
ts.Sprite3D:createAsync("absent.c3b", function(sprite) results.missing = sprite == nil end)
t.ok(testhost.pumpUntil(function()
    return results.plain ~= nil and results.textured ~= nil and results.missing ~= nil
end), "three callbacks")
t.eq(tolua.type(results.plain), "ts.Sprite3D")
t.eq(results.plain:getMeshCount(), 1)
t.eq(results.textured:getChildrenCount(), 3)
t.ok(results.missing, "a failed load reaches the callback as nil")
t.eq(t.handlerCount(), handlers)
t.raises(function() ts.Sprite3D:createAsync("skinned.c3b") end,
         "ts.Sprite3D:createAsync has wrong number of arguments: 1, was expecting 3")
t.raises(function() ts.Sprite3D:createAsync(1, function() end) end, "was expecting 3")

t.done()
