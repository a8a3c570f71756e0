-- A text field built from Lua: a tap attaches it, typed text and a backspace come back as
-- events on the next frame in a fixed order, the maximum length and the password display
-- hold, and the listener refuses a foreign object.
local t = require("testlib")

local scene = ts.Scene:create()
local field = tsui.TextField:create("name", "Thonburi", 12)
t.eq(tolua.type(field), "tsui.TextField")
field:ignoreContentAdaptWithSize(false)
field:setContentSize({width = 40, height = 20})
field:setPosition({x = 32, y = 24})
local log = {}
field:addEventListener(function(sender, kind)
    t.eq(sender, field, "the sender is the field")
    log[#log + 1] = kind
end)
scene:addChild(field)
testhost.runFrame(scene)

testhost.touch("began", 32, 24)
testhost.touch("ended", 32, 24)
local inner = field:getRenderer()
inner:insertText("abc", 3)
inner:deleteBackward()
t.eq(#log, 0, "events wait for the next frame")
testhost.runFrame(scene)
t.eq(table.concat(log, ","), "0,3,2", "attach, delete, insert")
t.eq(field:getString(), "ab")

field:setMaxLengthEnabled(true)
field:setMaxLength(3)
inner:insertText("xyz", 3)
t.eq(field:getString(), "abx", "cut at the maximum")
field:setPasswordEnabled(true)
t.eq(inner:getStringLength(), 3)
t.eq(field:getStringLength(), 3, "the password characters are counted")
log = {}
testhost.runFrame(scene)
t.eq(table.concat(log, ","), "2", "the insertions of one frame make one event")

log = {}
testhost.touch("began", 2, 2)
testhost.touch("ended", 2, 2)
testhost.runFrame(scene)
t.eq(table.concat(log, ","), "1", "a tap outside detaches")

local ok, err = pcall(tsui.TextField.addEventListener, ts.Node:create(), function() end)
t.ok(not ok, "a plain node is refused")
t.ok(tostring(err):find("invalid 'self' in function 'lua_tessera_TextField_addEventListener'", 1, true), err)

t.done()
