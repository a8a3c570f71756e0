-- Script errors that reach the engine: without "__G__TRACKBACK__" the engine logs each
-- one with its place and traceback; with one, the handler gets the text that pcall would
-- give and the engine logs nothing. Either way the error is counted and later frames and
-- callbacks still run.
local t = require("testlib")

local testHandler = __G__TRACKBACK__
local mgr = ScriptHandlerMgr:getInstance()

-- Runs fn with no "__G__TRACKBACK__" defined; returns how many errors the host counted.
local function unhandled(fn)
    local before = testhost.scriptErrors()
    __G__TRACKBACK__ = nil
    local ok, err = pcall(fn)
    __G__TRACKBACK__ = testHandler
    t.ok(ok, "the case itself ran: " .. tostring(err))
    return testhost.scriptErrors() - before
end

-- A node whose "enter" handler runs fn, entered with a fresh scene; a second node
-- after it shows that later handlers still run.
local function enterWith(fn)
    local scene = testhost.newScene()
    local node = testhost.newNode()
    local after = testhost.newNode()
    local later = false
    mgr:registerScriptHandler(node, function(e) if e == "enter" then fn() end end, 0)
    mgr:registerScriptHandler(after, function(e) if e == "enter" then later = true end end, 0)
    testhost.addChild(scene, node)
    testhost.addChild(scene, after)
    testhost.runFrame(scene)
    return later
end

-- A runtime error in a node handler, with no handler of the script's own.
local later
t.eq(unhandled(function()
    later = enterWith(function() local missing; missing.field = 1 end)
end), 1, "counted")
t.ok(later, "the next node's handler still ran")
t.ok(testhost.logged("[LUA-error] "), "logged")
t.ok(testhost.logged(":38: attempt to index local 'missing' (a nil value)"), "message and line")
t.ok(testhost.logged("\nstack traceback:\n"), "traceback")

-- A required module that does not compile.
package.path = package.path .. ";" .. TEST_FIXTURES .. "/modules/?.lua"
t.eq(unhandled(function() enterWith(function() require("broken") end) end), 1, "load failure counted")
t.ok(testhost.logged("module 'broken'"), "the require's error")
t.ok(testhost.logged(":1: unexpected symbol near '='"), "with the compiler's message")

-- The same runtime error with a handler: it gets the text as pcall gives it, unchanged,
-- and the engine adds nothing to the log.
local function failing() local absent; return absent.field end
local _, direct = pcall(failing)
local seen = {}
__G__TRACKBACK__ = function(message) seen[#seen + 1] = message end
local before = testhost.scriptErrors()
later = enterWith(failing)
__G__TRACKBACK__ = testHandler
t.eq(#seen, 1, "the handler heard of it")
t.eq(seen[1], direct, "the text unchanged")
t.ok(later, "later handlers run with a handler too")
t.ok(not testhost.logged("local 'absent'"), "nothing logged for a handled error")
t.eq(select(2, testhost.logged("[LUA-error]")), 2, "only the two unhandled errors above were logged")
t.eq(testhost.scriptErrors() - before, 1, "a handled error still counts")

-- A scheduled function that fails on every frame: the frames go on, the error is
-- written once and counted each time.
local scheduler = ts.Director:getInstance():getScheduler()
local ticks, entry = 0, nil
local counted = unhandled(function()
    entry = scheduler:scheduleScriptFunc(function(dt)
        ticks = ticks + 1
        error("tick failed")
    end, 0, false)
    for _ = 1, 5 do testhost.runFrame() end
    scheduler:unscheduleScriptEntry(entry)
end)
t.ok(ticks >= 4, "the function ran on the frames after the first failure: " .. ticks)
t.eq(counted, ticks, "every failing tick counted")
t.eq(select(2, testhost.logged("tick failed")), 1, "written once")

-- A touch listener whose began handler fails: the touch goes on to the next listener.
local dispatcher = ts.Director:getInstance():getEventDispatcher()
local failingTouch = ts.EventListenerTouchOneByOne:create()
failingTouch:registerScriptHandler(function() error("touch failed") end, 40)
local nextTouch = ts.EventListenerTouchOneByOne:create()
local touched = false
nextTouch:registerScriptHandler(function() touched = true end, 40)
dispatcher:addEventListenerWithFixedPriority(failingTouch, -2)
dispatcher:addEventListenerWithFixedPriority(nextTouch, -1)
t.eq(unhandled(function()
    testhost.touch("began", 4, 4)
    testhost.touch("ended", 4, 4)
end), 1, "touch error counted")
t.ok(touched, "the next listener got the touch")
t.ok(testhost.logged("touch failed"), "touch error logged")
dispatcher:removeEventListener(failingTouch)
dispatcher:removeEventListener(nextTouch)

-- A network callback that fails: the scheduler's later work still runs.
local base = "http://127.0.0.1:" .. testnet.start("http")
local xhr = ts.XMLHttpRequest:new()
local called = false
xhr:open("GET", base .. "/raw/server")
xhr:registerScriptHandler(function()
    called = true
    error("request callback failed")
end)
t.eq(unhandled(function()
    xhr:send()
    t.ok(testhost.pumpUntil(function() return called end), "the callback ran")
end), 1, "callback error counted")
t.ok(testhost.logged("request callback failed"), "callback error logged")
local afterwards = false
entry = scheduler:scheduleScriptFunc(function() afterwards = true end, 0, false)
testhost.runFrame()
testhost.runFrame()
scheduler:unscheduleScriptEntry(entry)
t.ok(afterwards, "the frame after the failed callback ran its scheduled work")

t.done()
