-- One engine object is one userdata, typed by its most derived registered class.
local t = require("testlib")

local scene = testhost.newScene()  -- a scene holds its default camera as a child
local parent = testhost.newNode()
testhost.addChild(scene, parent)
local node = testhost.newNode()
testhost.addChild(parent, node)
local children = testhost.children(parent)
t.eq(#children, 1, "children")
t.ok(rawequal(children[1], node), "the child pushed again is the same userdata")
t.eq(tolua.type(testhost.asRef(scene)), "ts.Scene", "pushed as ts.Ref, typed as its class")

-- The userdata stays while the object lives, whatever the script drops.
node = nil
children = nil
collectgarbage("collect")
local again = testhost.children(parent)
t.eq(testhost.tag(again[1]), -1, "the child is still reachable")
t.done()
