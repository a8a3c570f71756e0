-- Cameras, the GL view's touches, the application, properties files, file text, user
-- settings, the utils table and script components.
local t = require("testlib")

local scene = ts.Scene:create()
testhost.runFrame(scene)

-- Camera:unproject in both forms gives the same point.
local camera = ts.Camera:getDefaultCamera()
local one = camera:unproject({x = 32, y = 24, z = 0.5})
local size = ts.Director:getInstance():getWinSize()
local three = camera:unproject(size, {x = 32, y = 24, z = 0.5}, {x = 0, y = 0, z = 0})
t.ok(math.abs(one.x - three.x) < 1e-3 and math.abs(one.y - three.y) < 1e-3 and math.abs(one.z - three.z) < 1e-3,
     "both forms agree")
t.ok(math.abs(one.x - 32) < 1e-2, "the centre stays the centre in x")
t.eq(select("#", camera:unproject(size, "no point", {x = 0, y = 0, z = 0})), 0, "failed conversion: no result")

-- The touches currently down.
local view = ts.Director:getInstance():getOpenGLView()
t.eq(#view:getAllTouches(), 0, "no touch")
testhost.touch("began", 3, 4, 10, 11)
local down = view:getAllTouches()
t.eq(#down, 2, "two fingers down")
t.ok(tolua.type(down[1]) == "ts.Touch", "as touches")
testhost.touch("ended", 3, 4, 10, 11)
t.eq(#view:getAllTouches(), 0, "lifted")

t.eq(ts.Application:isIOS64bit(), true, "64-bit iOS")
t.eq(ts.Application:is64BitIOSDevice(), true, "64-bit device")

-- Properties owned by Lua.
local props = ts.Properties:createNonRefCounted("files/settings.properties")
t.ok(tolua.type(props) == "ts.Properties", "properties object")
props = nil
collectgarbage("collect")

-- File text up to the first zero byte; empty for a missing file.
local files = ts.FileUtils:getInstance()
t.eq(files:getStringFromFile("files/text_with_zero.txt"), "first line\nsecond", "up to the zero byte")
t.eq(files:getStringFromFile("files/missing.txt"), "", "missing file")

local settings = ts.UserDefault:getInstance()
t.ok(tolua.type(settings) == "ts.UserDefault", "user settings")
t.ok(settings == ts.UserDefault:getInstance(), "the one instance")

-- utils: child search and screen capture.
local root = ts.Node:create()
for i = 1, 3 do
    local child = ts.Node:create()
    child:setName(i == 2 and "other" or "match")
    root:addChild(child)
end
local found = ts.utils:findChildren(root, "match")
t.eq(#found, 2, "two matches")
t.ok(tolua.type(found[1]) == "ts.Node" and found[1]:getName() == "match", "nodes")

local captured = {}
local handlersBefore = t.handlerCount()
ts.utils:captureScreen(function(ok, path) captured[#captured + 1] = {ok, path} end, "manual_capture.png")
testhost.runFrame()
t.ok(testhost.pumpUntil(function() return #captured > 0 end), "capture answered")
testhost.runFrame()
t.eq(#captured, 1, "called once")
t.eq(t.handlerCount(), handlersBefore, "its handler id is released")
t.ok(captured[1] and captured[1][1] == true and captured[1][2]:find("manual_capture.png", 1, true), "saved")
os.remove(captured[1] and captured[1][2] or "")

-- Script components: the table their script returns, its functions per event.
local owner = ts.Node:create()
local mover = ts.ComponentLua:create("components/mover.lua")
t.ok(tolua.type(mover) == "ts.ComponentLua", "script component")
local script = mover:getScriptObject()
t.ok(type(script) == "table" and type(script.update) == "function", "the script's table")
mover:setName("mover")
owner:addComponent(mover)
local quiet = ts.ComponentLua:create("components/no_update.lua")
quiet:setName("quiet")
owner:addComponent(quiet)
scene:addChild(owner)
testhost.runFrame()
testhost.runFrame()
t.ok(owner:getPositionX() >= 1, "update runs per frame")
local quietCalls = quiet:getScriptObject().calls
scene:removeChild(owner)
t.eq(script.calls[1], "enter", "enter first")
t.eq(script.calls[#script.calls], "exit", "exit last")
t.eq(table.concat(quietCalls, ","), "enter,exit", "no update function: enter and exit still run")
-- Those that fail to load are reported and counted.
local handler = __G__TRACKBACK__
__G__TRACKBACK__ = nil
for _, case in ipairs({
    {"number.lua"},
    {"broken.lua", "[LUA-error] script component components/broken.lua: "},
    {"raises.lua", "[LUA-error] script component components/raises.lua: "},
    {"missing.lua", "[LUA-error] script component components/missing.lua: not found"},
}) do
    local name, report = case[1], case[2]
    local before = testhost.scriptErrors()
    local dead = ts.ComponentLua:create("components/" .. name)
    t.ok(tolua.type(dead) == "ts.ComponentLua", name .. " still makes a component")
    t.eq(dead:getScriptObject(), nil, name .. " is not loaded")
    t.eq(testhost.scriptErrors() - before, report and 1 or 0, name .. " counted as an error")
    if report then t.ok(testhost.logged(report), name .. " reported") end
end
__G__TRACKBACK__ = handler
t.ok(testhost.logged("component failed on purpose"), "the script's own message")
t.ok(testhost.logged("unexpected symbol near '<eof>'"), "the compiler's message")

t.done()
