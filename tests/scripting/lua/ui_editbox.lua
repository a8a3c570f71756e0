-- An edit box from Lua: a tap opens the platform's text control, typing and the return
-- key reach the script handler as "began", "changed", "ended" and "return", and the
-- handler methods test their arguments.
local t = require("testlib")
local dir = TEST_FIXTURES .. "/../../ui/fixtures/"

local scene = ts.Scene:create()
local box = tsui.EditBox:create({width = 40, height = 12}, dir .. "nine.png", 0)
t.eq(tolua.type(box), "tsui.EditBox")
box:setPosition({x = 32, y = 24})
box:setInputMode(6)
box:setMaxLength(4)
box:setPlaceHolder("name")
scene:addChild(box)
testhost.runFrame(scene)

local events = {}
box:registerScriptEditBoxHandler(function(name, sender)
    t.eq(sender, box, "the sender is the box")
    events[#events + 1] = name .. ":" .. sender:getText()
end)
testhost.touch("began", 32, 24)
testhost.touch("ended", 32, 24)
t.ok(testhost.type("Hello\n"), "typing reached the text control")
t.eq(table.concat(events, ","), "began:,changed:H,changed:He,changed:Hel,changed:Hell,ended:Hell,return:Hell",
    "the session, cut at four characters")
t.eq(box:getText(), "Hell")

-- A handler that drops the box's handler while the end is reported.
events = {}
box:registerScriptEditBoxHandler(function(name, sender)
    events[#events + 1] = name
    if name == "ended" then sender:unregisterScriptEditBoxHandler() end
end)
box:openKeyboard()
testhost.type("\n")
t.eq(table.concat(events, ","), "began,ended", "no return after the handler went")

t.raises(function() box:registerScriptEditBoxHandler() end,
    "tsui.EditBox:registerScriptEditBoxHandler function of EditBox  has wrong number of arguments: 0, was expecting 1")
t.raises(function() box:unregisterScriptEditBoxHandler(1) end,
    "tsui.EditBox:unregisterScriptEditBoxHandler function of EditBox  has wrong number of arguments: 1, was expecting 0")
t.raises(function() tsui.EditBox.registerScriptEditBoxHandler(ts.Node:create(), function() end) end,
    "invalid 'self'", "a plain node is no edit box")

t.done()
