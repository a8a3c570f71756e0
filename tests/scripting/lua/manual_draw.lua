-- Drawing, shaders, textures and sprites from scripts, checked on read-back pixels and
-- on the values GL holds. The frame is 64x48 pixels, y from the bottom.
local t = require("testlib")

local function near(px, r, g, b, what)
    local pr, pg, pb = px[1], px[2], px[3]
    t.ok(math.abs(pr - r) < 8 and math.abs(pg - g) < 8 and math.abs(pb - b) < 8,
         string.format("%s: got %d,%d,%d want %d,%d,%d", what, pr, pg, pb, r, g, b))
end
local function pixel(x, y) return {testhost.pixel(x, y)} end

local RED = {r = 1, g = 0, b = 0, a = 1}
local GREEN = {r = 0, g = 1, b = 0, a = 1}
local BLUE = {r = 0, g = 0, b = 1, a = 1}

-- Point lists with their counts: four corners of a square, but only three read.
local scene = ts.Scene:create()
local draw = ts.DrawNode:create()
scene:addChild(draw)
draw:drawSolidPoly({{x = 0, y = 0}, {x = 20, y = 0}, {x = 20, y = 20}, {x = 0, y = 20}}, 3, RED)
-- An element that is not a point ends the call without drawing.
draw:drawSolidPoly({{x = 40, y = 0}, "no point", {x = 60, y = 20}}, 3, GREEN)
draw:drawPoints({{x = 50, y = 40}}, 1, 5, BLUE)
draw:drawPolygon({{x = 30, y = 25}, {x = 40, y = 25}, {x = 40, y = 35}, {x = 30, y = 35}}, 4, GREEN, 0, GREEN)
testhost.runFrame(scene)
near(pixel(15, 3), 255, 0, 0, "inside the three-point triangle")
near(pixel(3, 15), 0, 0, 0, "the fourth corner was not read")
near(pixel(50, 8), 0, 0, 0, "nothing drawn from a list with a non-point")
near(pixel(50, 40), 0, 0, 255, "point of size 5")
near(pixel(52, 42), 0, 0, 255, "the point size was used")
near(pixel(35, 30), 0, 255, 0, "polygon")

-- Blend functions: two numbers, or one table through the generated function.
draw:setBlendFunc(1, 771)
local blend = draw:getBlendFunc()
t.ok(blend.src == 1 and blend.dst == 771, "two numbers")
draw:setBlendFunc({src = 770, dst = 771})
blend = draw:getBlendFunc()
t.ok(blend.src == 770 and blend.dst == 771, "one table")
local colour = ts.LayerColor:create({r = 1, g = 2, b = 3, a = 4})
colour:setBlendFunc(0, 1)
t.eq(colour:getBlendFunc().dst, 1, "layer colour")
local spriteBlend = ts.Sprite:create()
spriteBlend:setBlendFunc(774, 0)
t.eq(spriteBlend:getBlendFunc().src, 774, "sprite")

-- Shader programs: create, uniforms of every setter, read back through GL.
t.eq(ts.GLProgram:create("shaders/uniforms.vsh", "shaders/broken.fsh"), nil, "a program that does not build")
t.ok(testhost.logged("GLProgram:create: no program"), "its failure is logged")
local program = ts.GLProgram:create("shaders/uniforms.vsh", "shaders/uniforms.fsh")
t.ok(tolua.type(program) == "ts.GLProgram", "created")
t.ok(program:link(), "linked")
program:updateUniforms()
program:use()
local id = program:getProgram()
t.ok(id > 0, "program name")
t.eq(program:getUniform("u_nothing"), nil, "no such uniform")
local u = program:getUniform("u_vec3")
t.ok(u and u.location >= 0 and u.name == "u_vec3" and u.size == 1, "uniform record")
t.ok(program:getVertexAttrib("a_position").name == "a_position", "attribute record")
t.eq(program:getVertexAttrib("a_none"), nil, "no such attribute")

local function loc(name) return program:getUniform(name).location end
program:setUniformLocationF32(loc("u_float"), 2.5)
program:setUniformLocationF32(loc("u_vec3"), 1, 2, 3)
program:setUniformLocationF32(loc("u_vec4"), 4, 5, 6, 7)
t.eq(testhost.uniformf(id, loc("u_float"), 1), 2.5, "float")
local x, y, z = testhost.uniformf(id, loc("u_vec3"), 3)
t.ok(x == 1 and y == 2 and z == 3, "vec3 from three values")
local _, _, _, w = testhost.uniformf(id, loc("u_vec4"), 4)
t.eq(w, 7, "vec4")

t.ok(program:setUniformLocationWithMatrix2fv(loc("u_mat2"), {1, 2, 3, 4}, 1) == program, "returns the program")
t.eq(select(4, testhost.uniformf(id, loc("u_mat2"), 4)), 4, "mat2")
program:setUniformLocationWithMatrix3fv(loc("u_mat3"), {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1)
t.eq(select(9, testhost.uniformf(id, loc("u_mat3"), 9)), 9, "mat3")
local two = {}
for i = 1, 32 do two[i] = i end
program:setUniformLocationWithMatrix4fv(loc("u_mat4"), two, 2)
t.eq(select(16, testhost.uniformf(id, program:getUniformLocation("u_mat4[1]"), 16)), 32, "second mat4 of the array")
-- Two vectors of two read elements 1 to 4; a missing element reads 0.
program:setUniformLocationWith2iv(loc("u_ivec2"), {7, 8, 9, 10, 11}, 2)
local ia, ib = testhost.uniformi(id, program:getUniformLocation("u_ivec2[1]"), 2)
t.ok(ia == 9 and ib == 10, "ivec2 array from elements 1 to 4")
program:setUniformLocationWith3iv(loc("u_ivec3"), {1.9, 2}, 1)
local ja, jb, jc = testhost.uniformi(id, loc("u_ivec3"), 3)
t.ok(ja == 1 and jb == 2 and jc == 0, "truncated, missing element 0")
program:setUniformLocationWith4iv(loc("u_ivec4"), {4, 3, 2, 1}, 1)
t.eq(select(4, testhost.uniformi(id, loc("u_ivec4"), 4)), 1, "ivec4")

-- Attribute pointers: a byte offset into the bound array buffer, never an address.
local state = ts.GLProgramState:create(program)
testhost.bindArrayBuffer(false)
t.eq(state:setVertexAttribPointer("a_position", 2, 5126, false, 8, 0), nil, "refused without a buffer")
t.ok(testhost.logged("no array buffer is bound"), "refusal logged")
t.eq(state:getVertexAttribsFlags(), 0, "nothing set")
testhost.bindArrayBuffer(true)
t.eq(state:setVertexAttribPointer("a_position", 2, 5126, false, 8, -4), nil, "a negative offset is refused")
t.eq(state:setVertexAttribPointer("a_position", 2, 5126, false, 8, 2 ^ 31), nil, "an offset past 2^31 - 1 is refused")
t.ok(state:setVertexAttribPointer("a_position", 2, 5126, false, 8, 16) == state, "an offset into the buffer")
t.ok(state:getVertexAttribsFlags() ~= 0, "the attribute is set")
testhost.bindArrayBuffer(false)

-- Textures: parameters, and one callback per asynchronous request.
local cache = ts.Director:getInstance():getTextureCache()
local texture = cache:addImage("images/halves.png")
t.ok(texture ~= nil and texture:getPixelsWide() == 8, "fixture image")
texture:setTexParameters(9728, 9728, 33071, 33071)
local loaded = {}
local handlersBefore = t.handlerCount()
cache:removeTextureForKey("images/halves.png")
cache:addImageAsync("images/halves.png", function(tex) loaded[#loaded + 1] = tex end)
cache:addImageAsync("images/halves.png", function(tex) loaded[#loaded + 1] = tex end)
t.ok(testhost.pumpUntil(function() return #loaded == 2 end), "both requests answered")
testhost.runFrame()
t.eq(#loaded, 2, "each function called once")
t.eq(t.handlerCount(), handlersBefore, "their handler ids are released")
t.ok(tolua.type(loaded[1]) == "ts.Texture2D", "with the texture")

-- Sprites: the create forms.
t.ok(tolua.type(ts.Sprite:create()) == "ts.Sprite", "no argument")
local whole = ts.Sprite:create("images/halves.png")
t.eq(whole:getContentSize().width, 8, "file name")
local part = ts.Sprite:create("images/halves.png", {x = 4, y = 0, width = 4, height = 8})
t.eq(part:getContentSize().width, 4, "file name and rectangle")
part:setPosition(10, 30)
part:setScale(2)
local shown = ts.Scene:create()
shown:addChild(part)
testhost.runFrame(shown)
near(pixel(10, 30), 0, 0, 255, "the rectangle's half of the image")

-- Polygon information: a Lua-owned object with rect and filename properties.
local info = testhost.newPolygonInfo("images/halves.png", 0, 0, 4, 8)
t.eq(info.filename, "images/halves.png", "filename read")
t.eq(info.rect.width, 4, "rect read")
info.rect = {x = 1, y = 2, width = 3, height = 4}
t.ok(info.rect.x == 1 and info.rect.height == 4, "rect assigned")
info.filename = "other.png"
t.eq(info.filename, "other.png", "filename assigned")
info.filename = nil
t.eq(info.filename, "other.png", "a missing value changes nothing")
local good = testhost.newPolygonInfo("images/halves.png", 0, 0, 4, 8)
local fromInfo = ts.Sprite:create(good)
t.ok(tolua.type(fromInfo) == "ts.Sprite", "polygon form")
t.eq(fromInfo:getContentSize().width, 4, "the polygon's rectangle")
t.ok(fromInfo:setPolygonInfo(info) == fromInfo, "setPolygonInfo returns the sprite")
t.eq(ts.Sprite:new():initWithPolygon(good), true, "initWithPolygon")
t.eq(ts.Sprite:new():initWithPolygon(info), false, "initWithPolygon of an image that is not there")
good = nil
info = nil
collectgarbage("collect")  -- the collector deletes it (the sanitizer build checks)

-- A batch node's descendants: listed without an extra reference.
local batch = ts.SpriteBatchNode:create("images/halves.png")
local one = ts.Sprite:createWithTexture(batch:getTexture())
local two_ = ts.Sprite:createWithTexture(batch:getTexture())
batch:addChild(one)
batch:addChild(two_)
local before = one:getReferenceCount()
local list = batch:getDescendants()
t.eq(#list, 2, "two descendants")
t.ok(list[1] == one and tolua.type(list[2]) == "ts.Sprite", "as sprites")
t.eq(one:getReferenceCount(), before, "no extra reference")

t.done()
