-- Numbers out of range given to the hand-written functions (NaN, 1e308, -1) and tolua.inherit
-- with what is not a table and an object: a clamp, nothing done, or an error; never the
-- undefined conversion or a crash.
local t = require("testlib")

-- A length past the string's end is the whole string; NaN and negatives are none.
for _, row in ipairs({{1e308, "abc"}, {3, "abc"}, {2, "ab"}, {0 / 0, ""}, {-1, ""}, {-1e308, ""}}) do
    t.eq(TSString:createWithData("abc", row[1]):getCString(), row[2], "createWithData of " .. tostring(row[1]))
end

-- A touch mode clamps to the int range, NaN as 0.
local layer = ts.Layer:create()
for _, row in ipairs({{0 / 0, 0}, {1e308, 2147483647}, {-1e308, -2147483648}, {1, 1}}) do
    layer:setTouchMode(row[1])
    t.eq(layer:getTouchMode(), row[2], "touch mode " .. tostring(row[1]))
end

-- A handler kind that names no event registers nothing (and keeps no function).
local before = t.handlerCount()
local listener = ts.EventListenerTouchOneByOne:create()
for _, kind in ipairs({0 / 0, 1e308, -1e308, -1}) do
    listener:registerScriptHandler(function() end, kind)
end
local view = ts.ScrollView:create({width = 10, height = 10})
for _, kind in ipairs({0 / 0, 1e308, -1, 9}) do
    view:registerScriptHandler(function() end, kind)
    view:unregisterScriptHandler(kind)
end
t.eq(t.handlerCount(), before, "no handler kept for a kind that names no event")
-- The last kind of the views is still one.
local tableView = ts.TableView:create({width = 10, height = 10})
tableView:registerScriptHandler(function() return 0 end, 8)
t.eq(t.handlerCount(), before + 1, "the views' last kind registers")
tableView:unregisterScriptHandler(8)
t.eq(t.handlerCount(), before, "and unregisters")

-- tolua.inherit wants a table and an object.
local node = ts.Node:create()
local rows = {
    {"nothing", function() tolua.inherit() end, "argument #1 is '[no object]'; 'table' expected."},
    {"nil", function() tolua.inherit(nil, node) end, "argument #1 is 'nil'; 'table' expected."},
    {"a number", function() tolua.inherit(0, node) end, "argument #1 is 'number'; 'table' expected."},
    {"a table alone", function() tolua.inherit({}) end, "argument #2 is '[no object]'; 'object' expected."},
    {"a table and nil", function() tolua.inherit({}, nil) end, "argument #2 is 'nil'; 'object' expected."},
    {"a table and a string", function() tolua.inherit({}, "") end, "argument #2 is 'string'; 'object' expected."},
    {"two tables", function() tolua.inherit({}, {}) end, "argument #2 is 'table'; 'object' expected."},
}
for _, row in ipairs(rows) do
    t.raises(row[2], "error in function 'inherit'.\n     " .. row[3], "tolua.inherit of " .. row[1])
end
local derived = {}
tolua.inherit(derived, node)
t.eq(rawget(derived, ".c_instance"), node, "tolua.inherit of a table and an object links them")

-- An affector with no colour stops gives white, which leaves a particle's colour alone.
local colour = ts.PUColorAffector:create():colorAt(0.5)
t.eq(colour.x + colour.y + colour.z + colour.w, 4, "no colour stops: white")

-- Counts, lengths, kinds, tracks and indices are judged on the script's number, not on what a
-- 32-bit read wraps it to (2^32 + 1 reads as 1, -2^31 - 1 as 2^31 - 1).
local WRAPS_TO_ONE = {2 ^ 32 + 1, -2 ^ 32 + 1}

-- A mesh without triangles is no shape (Bullet builds no tree over none); no count below 0 or
-- past the int32 range is one.
t.eq(ts.Physics3DShape:createMesh({}, 0), nil, "an empty list with a zero count: no shape")
t.ok(testhost.logged("Physics3DShape::initMesh refused"), "the refusal is logged")
local triangle = {{x = 0, y = 0, z = 0}, {x = 1, y = 0, z = 0}, {x = 0, y = 0, z = 1}}
t.eq(tolua.type(ts.Physics3DShape:createMesh(triangle, 1)), "ts.Physics3DShape", "one triangle")
for _, count in ipairs({-1, -0.5, 0 / 0, WRAPS_TO_ONE[1], WRAPS_TO_ONE[2]}) do
    t.raises(function() ts.Physics3DShape:createMesh(triangle, count) end,
        "invalid arguments in function 'lua_tessera_physics3d_Physics3DShape_createMesh'", "mesh of " .. count)
end
local heights = {1, 2, 3}
t.eq(tolua.type(ts.Physics3DShape:createHeightfield(3, 1, heights, 1, 0, 5, true, false)), "ts.Physics3DShape")
for _, size in ipairs({{-1, 1}, {3, WRAPS_TO_ONE[1]}, {2 ^ 32 + 3, 1}, {3, 0 / 0}}) do
    t.raises(function() ts.Physics3DShape:createHeightfield(size[1], size[2], heights, 1, 0, 5, true, false) end,
        "invalid arguments in function 'lua_tessera_physics3d_Physics3DShape_createHeightfield'",
        "height field of " .. size[1] .. " x " .. size[2])
end

-- A digest's length: past the text is the whole text, below 0 is none.
local utility = ts.UtilityExtension:getInstance()
local whole, none = utility:generateMD5("abc", 3), utility:generateMD5("abc", 0)
for _, row in ipairs({{2 ^ 32 + 1, whole}, {2 ^ 31, whole}, {1 / 0, whole}, {-2 ^ 32 + 1, none},
                      {-2 ^ 31 - 1, none}, {0 / 0, none}}) do
    t.eq(utility:generateMD5("abc", row[1]), row[2], "digest length " .. row[1])
end

-- A point count below 1 raises the count error; one past the list draws nothing; neither
-- allocates for the count.
local draw = ts.DrawNode:create()
local function drawn() return draw:getTriangleCount() + draw:getLineCount() + draw:getPointCount() end
local square = {{x = 0, y = 0}, {x = 4, y = 0}, {x = 4, y = 4}, {x = 0, y = 4}}
local white = {r = 1, g = 1, b = 1, a = 1}
for _, count in ipairs({-1, -2 ^ 31 - 1, 0 / 0, -2 ^ 32 + 3}) do
    t.raises(function() draw:drawPolygon(square, count, white, 1, white) end,
        "ts.DrawNode:drawPolygon has wrong number of arguments", "polygon of " .. count .. " points")
    t.raises(function() draw:drawSolidPoly(square, count, white) end,
        "ts.DrawNode:drawSolidPoly has wrong number of arguments", "solid polygon of " .. count .. " points")
    t.raises(function() draw:drawPoly(square, count, true, white) end,
        "ts.DrawNode:drawPoly has wrong number of arguments", "poly of " .. count .. " points")
end
for _, count in ipairs({5, 2 ^ 32 + 3, 2 ^ 31, 2 ^ 31 - 1}) do
    draw:drawPolygon(square, count, white, 1, white)
    draw:drawSolidPoly(square, count, white)
    draw:drawPoly(square, count, true, white)
end
t.eq(drawn(), 0, "no count past the list drew anything")
draw:drawSolidPoly(square, 3, white)
t.ok(drawn() > 0, "three points of the four")
-- A curve of a negative number of segments draws nothing; past the int32 range it is the most.
draw:clear()
draw:drawCatmullRom(square, -1, white)
draw:drawCardinalSpline(square, 0.5, -2 ^ 32 + 8, white)
t.eq(drawn(), 0, "no curve of negative segments")
t.ok(not testhost.logged("segments, clamped"), "nothing clamped")
draw:drawCatmullRom(square, 2 ^ 32 + 8, white)
t.ok(testhost.logged("DrawNode: drawCardinalSpline: 4294967295 segments, clamped to 65536"),
     "past the int32 range: the most segments")

-- A track past the int32 range plays nothing.
local skeletons = TEST_FIXTURES .. "/../../editor-support/fixtures/skeleton/"
local skeleton = sp.SkeletonAnimation:create(skeletons .. "twopages.json", skeletons .. "skeleton.atlas", 1)
local started = 0
skeleton:registerSpineEventHandler(function() started = started + 1 end, 0)
for _, track in ipairs({WRAPS_TO_ONE[1], WRAPS_TO_ONE[2], 2 ^ 32, 0 / 0}) do
    t.eq(select("#", skeleton:setAnimation(track, "wave", true)), 0, "set on track " .. track)
    t.eq(select("#", skeleton:addAnimation(track, "wave", true)), 0, "added on track " .. track)
end
t.eq(started, 0, "nothing started")
skeleton:setAnimation(1, "wave", true)
t.eq(started, 1, "track 1 plays")

-- A letter index past the int32 range names no letter.
local label = ts.LabelBMFont:create("AB", TEST_FIXTURES .. "/../../text/fixtures/blocks.fnt")
t.eq(tolua.type(label:getLetter(1)), "ts.Sprite", "letter 1")
for _, index in ipairs({WRAPS_TO_ONE[1], 2 ^ 32, 0 / 0}) do
    t.eq(label:getLetter(index), nil, "letter " .. index)
end

-- An updater's handler kind past its three outcomes registers nothing.
local updater = ts.AssetsManager:new("sweep.zip", "sweep.txt", "single")
local kept = t.handlerCount()
for _, kind in ipairs({3, -1, 2 ^ 32, -2 ^ 31 - 1, 2 ^ 31 - 1, 0 / 0}) do
    updater:setDelegate(function() end, kind)
end
t.eq(t.handlerCount(), kept, "no handler kept for a kind that names no outcome")
updater:setDelegate(function() end, 2)
t.eq(t.handlerCount(), kept + 1, "the error handler")

-- An attribute's size or stride past the int32 range is refused, not wrapped into GL's range.
local state = ts.GLProgramState:getOrCreateWithGLProgramName("ShaderPositionTextureColor")
testhost.bindArrayBuffer(true)
t.eq(state:setVertexAttribPointer("a_position", 2 ^ 32 + 2, 5126, false, 8, 0), nil, "size 2^32 + 2")
t.eq(state:setVertexAttribPointer("a_position", 2, 5126, false, 2 ^ 32 + 8, 0), nil, "stride 2^32 + 8")
t.ok(state:setVertexAttribPointer("a_position", 2, 5126, false, 8, 0) == state, "size 2, stride 8")
testhost.bindArrayBuffer(false)

-- A uniform array's count below 0 is no count, and one past what GL takes gets no buffer.
local program = ts.GLProgramCache:getInstance():getGLProgram("ShaderPositionTextureColor")
for _, count in ipairs({-1, -2 ^ 31 - 1, 0 / 0}) do
    t.raises(function() program:setUniformLocationWith2iv(0, {1, 2}, count) end,
        "Parse params error in the lua_tessera_GLProgram_setUniformLocationWith2iv", "count " .. count)
end
for _, count in ipairs({2 ^ 31, 2 ^ 31 - 1, 2 ^ 24}) do
    t.raises(function() program:setUniformLocationWithMatrix4fv(-1, {}, count) end,
        "a uniform array takes", "count " .. count)
end

-- A vertex count keeps its sign for GL to refuse; one past the int32 range is an error, not two
-- billion vertices.
gl.drawArrays(0, 0, -2 ^ 31 - 1)
gl.drawArrays(0, 0, -2 ^ 32 + 1)
t.raises(function() gl.drawArrays(0, 0, 2 ^ 31) end, "glDrawArrays: count 2.14748e+09 is too large")

-- Property list data: the size never reaches past the text.
local plist = '<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>a</key><integer>7</integer>' ..
    '</dict></plist>'
local files = ts.FileUtils:getInstance()
for _, size in ipairs({#plist, 2 ^ 31, 2 ^ 32 + 1, 1 / 0}) do
    t.eq(files:getValueMapFromData(plist, size).a, 7, "property list data of size " .. size)
end
for _, size in ipairs({-2 ^ 31 - 1, -1, 0 / 0, 0}) do
    t.eq(next(files:getValueMapFromData(plist, size)), nil, "property list data of size " .. size)
end

-- A widget text field inserts no more than the script's text.
local field = tsui.UITSTextField:create("", "Sans", 12)
field:insertText("ab", -2 ^ 31 - 1)
field:insertText("sweep", 2 ^ 31)
t.eq(field:getString(), "sweep", "the whole text, and nothing for a negative length")
t.raises(function() field:insertText("ab") end, "ts.TextFieldTTF:insertText has wrong number of arguments")

-- A sprite batch grows its atlas only for a quad it can take: one next to those it holds.
local batch = ts.SpriteBatchNode:create(TEST_FIXTURES .. "/images/halves.png")
local capacity = batch:getTextureAtlas():getCapacity()
batch:insertQuadFromSprite(ts.Sprite:create(), 2 ^ 31)
t.ok(testhost.logged("insertQuadFromSprite: index 2147483648 is past the 0 quads"), "refused with a log line")
t.eq(batch:getTextureAtlas():getCapacity(), capacity, "the atlas kept its size")
t.eq(batch:getTextureAtlas():getTotalQuads(), 0, "and holds no quad")

t.done()
