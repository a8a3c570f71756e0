-- Script-drawn nodes: the draw handler with its transform and flags, the gl table on
-- real GL (read back inside the handler and from the frame) and what GL state the
-- engine gets back afterwards. The frame is 64x48 pixels, y from the bottom.
local t = require("testlib")

local GL_RGBA, GL_UNSIGNED_BYTE, GL_FLOAT = 0x1908, 0x1401, 0x1406
local GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW = 0x8892, 0x8893, 0x88E4
local GL_TRIANGLES, GL_UNSIGNED_SHORT, GL_UNSIGNED_BYTE_IDX = 4, 0x1403, 0x1401
local GL_VERTEX_SHADER, GL_FRAGMENT_SHADER = 0x8B31, 0x8B30
local GL_COMPILE_STATUS, GL_LINK_STATUS = 0x8B81, 0x8B82
local GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST = 0x0DE1, 0x2801, 0x2600

local function near(px, r, g, b, what)
    t.ok(math.abs(px[1] - r) < 8 and math.abs(px[2] - g) < 8 and math.abs(px[3] - b) < 8,
         string.format("%s: got %d,%d,%d want %d,%d,%d", what, px[1], px[2], px[3], r, g, b))
end
local function pixel(x, y) return {testhost.pixel(x, y)} end

-- ---- creation and handler registration ----
t.raises(function() ts.GLNode:create(1) end,
         "error in function 'create'.\n     argument #2 is 'number'; '[no object]' expected.", "extra argument")
local node = ts.GLNode:create()
t.eq(tolua.type(node), "ts.GLNode", "created as ts.GLNode")
t.ok(node.setPosition ~= nil, "a ts.Node")
t.raises(function() node:registerScriptDrawHandler(nil) end,
         "argument #2 is 'nil'; 'value' expected.", "nil handler")
t.raises(function() node:registerScriptDrawHandler(5) end,
         "error in function 'registerScriptDrawHandler'.\n     argument #2 is 'number'; '[not function]' expected.",
         "number handler")
t.raises(function() node:setShaderProgram(5) end, "error in function 'setShaderProgram'.", "not a program")

-- The handler gets the model-view transform as 16 numbers and the flags.
local calls, seen, flagsSeen = {}, nil, nil
local scene = ts.Scene:create()
node:setPosition(20, 10)
scene:addChild(node)
node:registerScriptDrawHandler(function(transform, flags)
    calls[#calls + 1] = "first"
    seen, flagsSeen = transform, flags
end)
local handlersAfterFirst = t.handlerCount()
testhost.runFrame(scene)
t.eq(#calls, 1, "called once in the frame")
t.eq(#seen, 16, "16 numbers")
t.eq(seen[13], 20, "x translation at 13")
t.eq(seen[14], 10, "y translation at 14")
t.eq(seen[16], 1, "storage order")
t.eq(type(flagsSeen), "number", "flags")

-- A second handler replaces the first and releases its id.
node:registerScriptDrawHandler(function() calls[#calls + 1] = "second" end)
t.eq(t.handlerCount(), handlersAfterFirst, "the first id is released")
testhost.runFrame(scene)
t.eq(calls[#calls], "second", "only the second is called")
t.eq(#calls, 2, "once")

-- Not visible: not drawn, not called.
node:setVisible(false)
testhost.runFrame(scene)
t.eq(#calls, 2, "invisible node not called")
node:setVisible(true)

-- An error in the handler is reported and the handler stays.
local savedTraceback = __G__TRACKBACK__
local reported = nil
__G__TRACKBACK__ = function(message) reported = tostring(message) end
local failing = 0
node:registerScriptDrawHandler(function() failing = failing + 1; error("handler broke") end)
testhost.runFrame(scene)
testhost.runFrame(scene)
__G__TRACKBACK__ = savedTraceback
t.eq(failing, 2, "still registered after an error")
t.ok(reported and reported:find("handler broke", 1, true), "reported through the traceback handler")

-- Unregistered: children still drawn, nothing called.
node:unregisterScriptDrawHandler()
local child = ts.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 4, 4)
node:addChild(child)
testhost.runFrame(scene)
t.eq(failing, 2, "no handler after unregistering")
near(pixel(22, 12), 0, 255, 0, "the child is drawn")
node:removeAllChildren()

-- A node removed by its own handler in the frame it was queued stays alive to draw.
local dropCalls = 0
do
    local drop = ts.GLNode:create()
    drop:registerScriptDrawHandler(function()
        dropCalls = dropCalls + 1
        drop:removeFromParent()
    end)
    scene:addChild(drop)
end
collectgarbage()
testhost.runFrame(scene)
testhost.runFrame(scene)
t.eq(dropCalls, 1, "drawn once, then gone")

-- ---- a triangle through gl ----
local VERTEX = [[
attribute vec2 a_pos;
void main() { gl_Position = vec4(a_pos, 0.0, 1.0); }
]]
local FRAGMENT = [[
precision mediump float;
uniform vec4 u_color;
void main() { gl_FragColor = u_color; }
]]
local SAMPLER_FRAGMENT = [[
precision mediump float;
uniform sampler2D u_tex;
void main() { gl_FragColor = texture2D(u_tex, vec2(0.5)); }
]]

local function compile(kind, source)
    local shader = gl._createShader(kind)
    gl._shaderSource(shader, source)
    gl._compileShader(shader)
    t.eq(gl._getShaderParameter(shader, GL_COMPILE_STATUS), 1, "compiled: " .. gl._getShaderInfoLog(shader))
    return shader
end
local function link(vs, fs)
    local program = gl._createProgram()
    gl._attachShader(program, vs)
    gl._attachShader(program, fs)
    gl._bindAttribLocation(program, 0, "a_pos")
    gl._linkProgram(program)
    t.eq(gl._getProgramParameter(program, GL_LINK_STATUS), 1, "linked: " .. gl._getProgramInfoLog(program))
    return program
end

local results = {}
local triangle = ts.GLNode:create()
triangle:registerScriptDrawHandler(function()
    local vs = compile(GL_VERTEX_SHADER, VERTEX)
    local fs = compile(GL_FRAGMENT_SHADER, FRAGMENT)
    local program = link(vs, fs)
    results.source = gl._getShaderSource(vs)
    results.log = gl._getShaderInfoLog(vs)
    results.attached = gl._getAttachedShaders(program)
    results.attrib = {gl._getActiveAttrib(program, 0)}
    results.uniform = {gl._getActiveUniform(program, 0)}
    results.badAttrib = {gl._getActiveAttrib(program, 7)}
    results.badAttribError = gl.getError()
    gl._useProgram(program)
    local colour = gl._getUniformLocation(program, "u_color")
    gl.uniform4f(colour, 1, 0, 0, 1)
    results.uniformValue = gl._getUniform(program, colour)
    results.shortVector = {pcall(gl.uniform4fv, colour, 2, 4, {1, 0, 0, 1})}

    -- Bottom left triangle from a buffer; a second one from client indices.
    local buffer = gl._createBuffer()
    gl._bindBuffer(GL_ARRAY_BUFFER, buffer)
    gl.bufferData(GL_ARRAY_BUFFER, 12, {-1, -1, 0, -1, -1, 0,   0, 0, 1, 0, 0, 1}, GL_STATIC_DRAW)
    gl.enableVertexAttribArray(0)
    gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0)
    gl.drawArrays(GL_TRIANGLES, 0, 3)
    results.inside = gl.readPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
    results.outside = gl.readPixels(60, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
    results.shortRead = {pcall(gl.readPixels, 5, 5, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, 7)}

    gl.uniform4f(colour, 0, 0, 1, 1)
    gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 3, {3, 4, 5})
    results.indexed = gl.readPixels(40, 30, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
    gl.uniform4f(colour, 1, 1, 0, 1)
    gl.drawElements(GL_TRIANGLES, 3, GL_FLOAT, 3, {0, 1, 2})
    results.floatIndices = gl.readPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
    results.shortIndices = {pcall(gl.drawElements, GL_TRIANGLES, 3, GL_UNSIGNED_BYTE_IDX, 2, {0, 1})}
    results.noElementBuffer = {pcall(gl.drawElements, GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0)}
    local elements = gl._createBuffer()
    gl._bindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements)
    results.elementBufferDraw = {pcall(gl.drawElements, GL_TRIANGLES, 0, GL_UNSIGNED_SHORT, 0)}
    gl._bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)
    gl._deleteBuffer(elements)

    gl._bindBuffer(GL_ARRAY_BUFFER, 0)
    results.noArrayBuffer = {pcall(gl.vertexAttribPointer, 0, 2, GL_FLOAT, false, 0, 0)}
    gl._bindBuffer(GL_ARRAY_BUFFER, buffer)
    results.negativeOffset = {pcall(gl.vertexAttribPointer, 0, 2, GL_FLOAT, false, 0, -8)}
    gl.disableVertexAttribArray(0)
    gl._deleteBuffer(buffer)
    results.isBuffer = gl.isBuffer(buffer)

    -- A sampler uniform cannot be read through _getUniform.
    local sfs = compile(GL_FRAGMENT_SHADER, SAMPLER_FRAGMENT)
    local samplerProgram = link(vs, sfs)
    results.sampler = {pcall(gl._getUniform, samplerProgram, 0)}

    -- Leave a texture and a program bound for the engine to cope with.
    local texture = gl._createTexture()
    gl._bindTexture(GL_TEXTURE_2D, texture)
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST)
    results.filter = gl.getTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER)
    gl._texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, 4, {0, 255, 0, 255})
    results.subImage = gl._texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
    results.shortImage = {pcall(gl._texImage2D, GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, 15, {})}
    gl._useProgram(program)
    results.error = gl.getError()
end)

-- Sprites on both sides of the handler: the one drawn after it must use its own
-- program and texture, not what the handler left bound.
local before = ts.Sprite:create("images/halves.png", {x = 4, y = 0, width = 4, height = 8})
before:setPosition(10, 40)
local after = ts.Sprite:create("images/halves.png", {x = 4, y = 0, width = 4, height = 8})
after:setPosition(50, 40)
local glScene = ts.Scene:create()
glScene:addChild(before, 0)
glScene:addChild(triangle, 1)
glScene:addChild(after, 2)
testhost.runFrame(glScene)

near(results.inside, 255, 0, 0, "the triangle read back inside the handler")
near(results.outside, 0, 0, 0, "outside the triangle")
near(pixel(5, 5), 255, 0, 0, "the triangle on the frame")
near(results.indexed, 0, 0, 255, "client indices draw")
near(results.floatIndices, 255, 0, 0, "float indices draw nothing")
near(pixel(50, 40), 0, 0, 255, "the sprite after the handler has its own program and texture")
near(pixel(10, 40), 0, 0, 255, "the sprite before it")
t.eq(results.error, 0, "no GL error left")
t.ok(results.source:find("a_pos", 1, true) ~= nil, "shader source")
t.eq(results.log, "", "an empty log is an empty string")
t.eq(#results.attached, 2, "two attached shaders")
t.eq(results.attrib[1], 1, "attribute size")
t.eq(results.attrib[2], 0x8B50, "attribute type vec2")
t.eq(results.attrib[3], "a_pos", "attribute name")
t.eq(results.uniform[3], "u_color", "uniform name")
t.eq(results.badAttrib[1], -1, "a rejected index leaves size -1")
t.eq(results.badAttrib[3], "", "and no name")
t.eq(results.badAttribError, 0x0501, "GL refused the index")
t.eq(#results.uniformValue, 4, "vec4 read back as 4 numbers")
t.eq(results.uniformValue[1], 1, "its first component")
t.ok(not results.shortVector[1] and results.shortVector[2]:find("glUniform4fv: n is 4 but 8", 1, true),
     "a vector table shorter than count x 4 is refused")
t.ok(not results.shortRead[1] and results.shortRead[2]:find("glReadPixels: n is 7 but 8", 1, true),
     "a read buffer smaller than the rectangle is refused")
t.ok(not results.shortIndices[1] and results.shortIndices[2]:find("glDrawElements: n is 2 but 3", 1, true),
     "fewer indices than the count is refused")
t.ok(not results.noElementBuffer[1] and results.noElementBuffer[2]:find("no element array buffer", 1, true),
     "n = 0 needs an element array buffer")
t.ok(results.elementBufferDraw[1], "n = 0 with an element array buffer draws from it")
t.ok(not results.noArrayBuffer[1] and results.noArrayBuffer[2]:find("no array buffer is bound", 1, true),
     "a pointer without an array buffer is refused")
t.ok(not results.negativeOffset[1] and results.negativeOffset[2]:find("outside 0 to 2147483647", 1, true),
     "a negative offset is refused")
t.eq(results.isBuffer, false, "deleted buffer")
t.ok(not results.sampler[1] and results.sampler[2]:find("error in function 'glGetUniformfv'.", 1, true),
     "a sampler uniform raises")
t.eq(results.filter, GL_NEAREST, "texture parameter as a number")
t.eq(#results.subImage, 4, "sub-image bytes")
t.ok(results.subImage[1] == 0 and results.subImage[4] == 0, "all zero")
t.ok(not results.shortImage[1] and results.shortImage[2]:find("glTexImage2D: n is 15 but 16", 1, true),
     "a pixel table smaller than the image is refused")

-- ---- argument tests outside a handler (the context is current in tests) ----
local errors = {
    {"_createBuffer", {1}, "error in function 'glGenBuffers'.\n     argument #1 is 'number'; '[no object]' expected."},
    {"_createFramebuffer", {}, "error in function 'glGenFramebuffers'.\n     argument #1 is '[no object]'; 'number' expected."},
    {"uniformMatrix4fv", {0, 1, 16, {}}, "error in function 'glUniformMatrix4fv'.\n     argument #2 is 'number'; 'boolean' expected."},
    {"uniformMatrix3fv", {0, false, 9, {}}, "error in function 'glUniformMatrix3fv'.\n     argument #2 is 'boolean'; 'number' expected."},
    {"getSupportedExtensions", {1}, "error in function 'glGetSupportedExtensions'."},
    {"glEnableVertexAttribs", {"x"}, "error in function 'glEnableVertexAttribs'."},
    {"bufferData", {GL_ARRAY_BUFFER, -1, {}, GL_STATIC_DRAW}, "glBufferData: n is -1, which is negative"},
    {"uniformMatrix2fv", {0, 0, 3, {}}, "glUniformMatrix2fv: n is 3 but 4"},
    {"vertexAttrib3fv", {0, 2, {}}, "glVertexAttrib3fv: n is 2 but 3"},
    {"compressedTexImage2D", {GL_TEXTURE_2D, 0, 0, 1, 1, 0, 9, 2, {}}, "imageSize is 9 but n = 2 holds only 8"},
    {"clear", {"a"}, "error in function 'glClear'.\n     argument #1 is 'string'; 'number' expected."},
}
for _, row in ipairs(errors) do
    t.raises(function() gl[row[1]](unpack(row[2], 1, table.maxn(row[2]))) end, row[3], row[1])
end

-- A nil name or source passes tolua++'s string test; it is refused before GL sees it.
t.raises(function() gl._shaderSource(1, nil) end, "glShaderSource: argument #2 is nil", "nil source")
t.raises(function() gl._getUniformLocation(1, nil) end, "glGetUniformLocation: argument #2 is nil", "nil name")
t.raises(function() gl._bindAttribLocation(1, 0, nil) end, "glBindAttribLocation: argument #3 is nil", "nil attribute")

local names = 0
for _, f in pairs(gl) do
    if type(f) == "function" then names = names + 1 end
end
t.eq(names, 128, "the gl table's functions")

local extensions = gl.getSupportedExtensions()
t.ok(#extensions > 0, "extensions listed")
t.ok(extensions[1]:sub(1, 3) == "GL_", "split at the separators: " .. extensions[1])

-- Numeric strings pass as numbers; booleans against numbers are refused.
gl.clearColor("0", 0, 0, 1)
t.raises(function() gl.depthMask(true) end, "'boolean'; 'number' expected.", "depthMask takes a number")

t.done()
