-- Every script error raised through the engine reaches __G__TRACKBACK__, engine
-- assertions included, and the frame goes on.
local t = require("testlib")

local seen = {}
local previous = __G__TRACKBACK__
__G__TRACKBACK__ = function(message) seen[#seen + 1] = tostring(message) end

local scene = testhost.newScene()
local failing = testhost.newNode()
local asserting = testhost.newNode()
local after = testhost.newNode()
local entered = false
local mgr = ScriptHandlerMgr:getInstance()
mgr:registerScriptHandler(failing, function(e) if e == "enter" then error("handler failed on " .. e) end end, 0)
mgr:registerScriptHandler(asserting, function(e) if e == "enter" then testhost.engineAssert("bad state") end end, 0)
mgr:registerScriptHandler(after, function(e) if e == "enter" then entered = true end end, 0)
testhost.addChild(scene, failing)
testhost.addChild(scene, asserting)
testhost.addChild(scene, after)
testhost.runFrame(scene)

__G__TRACKBACK__ = previous
t.eq(#seen, 2, "errors seen")
t.ok(seen[1] and seen[1]:find("handler failed on enter", 1, true), "the handler's error: " .. tostring(seen[1]))
t.ok(seen[2] and seen[2]:find("ASSERT FAILED ON LUA EXECUTE: bad state", 1, true),
     "the engine assertion: " .. tostring(seen[2]))
t.ok(entered, "later handlers still run")
t.raises(function() testhost.engineAssert("inside") end, "ASSERT FAILED ON LUA EXECUTE: inside", "an assertion in this chunk")
t.done()
