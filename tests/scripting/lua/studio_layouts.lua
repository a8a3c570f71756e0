-- Layout files from scripts: a csb layout of widgets built in one call, each attached node
-- reported to the script, widget properties read back; the loader's argument errors.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local layout = here .. "../fixtures/layouts/widgets.csb"

t.eq(tolua.type(ts.CsbLoader), "class ts.CsbLoader")

-- One call: the panel and its widgets, with their properties.
local root = ts.CsbLoader:createNode(layout)
t.eq(tolua.type(root), "tsui.Layout")
t.eq(root:getName(), "root")
-- A text found by name reaches scripts as a text, with no cast.
local label = root:getChildByName("label")
t.eq(tolua.type(label), "tsui.Text")
t.eq(label:getString(), "Hello")
t.eq(label:getTag(), 7)
local button = root:getChildByName("go")
t.eq(tolua.type(button), "tsui.Button")
t.eq(button:getTitleText(), "Go")
t.eq(button:getCallbackName(), "onGo")
t.eq(button:getCallbackType(), "Click")
local list = root:getChildByName("list")
t.eq(tolua.type(list), "tsui.ListView")
t.eq(#list:getItems(), 2)
t.eq(list:getItem(1):getString(), "two")

-- With a function: every attached node, children before their parent, never the root.
local before = t.handlerCount()
local reported = {}
local withCallback = ts.CsbLoader:createNode(layout, function(node)
    reported[#reported + 1] = tolua.cast(node, "ts.Node"):getName()
end)
t.ok(withCallback ~= nil, "loaded with a function")
t.eq(table.concat(reported, " "), "label go first second list")
t.eq(t.handlerCount(), before + 1, "the function is kept with the root")

-- Only csb is read with a function; the function is not kept without a root.
t.eq(ts.CsbLoader:createNode(here .. "widgets.json", function() end), nil)
t.eq(t.handlerCount(), before + 1, "no root, no kept function")
t.eq(ts.CsbLoader:createNode(here .. "missing.csb"), nil)

-- A layout without a timeline gives none; a file name that is not text gives nothing at all.
t.eq(select("#", ts.CsbLoader:createTimeline(5)), 0)
t.eq(ts.CsbLoader:createTimeline(here .. "missing.csb"), nil)

t.raises(function() ts.CsbLoader:createNode() end,
    "ts.CsbLoader:createNode has wrong number of arguments: 0, was expecting 1")
t.raises(function() ts.CsbLoader:createNode(layout, nil, 3) end,
    "ts.CsbLoader:createNode has wrong number of arguments: 3, was expecting 1")
t.raises(function() ts.CsbLoader:createNode(7) end,
    "ts.CsbLoader:createNode has wrong number of arguments: 1, was expecting 1")
t.raises(function() ts.CsbLoader:createTimeline() end,
    "ts.CsbLoader:createTimeline has wrong number of arguments: 0, was expecting 1\n ")

t.done()
