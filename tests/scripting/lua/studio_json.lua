-- Node JSON files and the oldest UI files from scripts: a node tree with its sprites, widget,
-- component and timeline, the kept directory and version, and an old UI screen.
local t = require("testlib")

local fixtures = TEST_FIXTURES .. "/../../editor-support/fixtures/json/"
local loader = ts.CsbLoader:getInstance()

local root = ts.CsbLoader:createNode(fixtures .. "scene.json")
t.ok(root ~= nil, "the node file loads")
t.eq(root:getTag(), 1)
t.eq(#root:getChildren(), 4, "the unknown type is left out")
local red = root:getChildByTag(2)
t.eq(tolua.type(red), "ts.Sprite")
t.eq(red:getContentSize().width, 8, "the image beside the file")
t.eq(red:isFlippedX(), true)
t.eq(root:getChildByTag(3):getContentSize().width, 2, "a frame of the file's sheet")
local hidden = root:getChildByTag(4)
t.eq(hidden:isVisible(), false, "a node without \"visible\" is hidden")
t.eq(hidden:getOpacity(), 128)
local go = root:getChildByName("go")
t.eq(tolua.type(go), "tsui.Button")
t.eq(go:getTitleText(), "Go")
t.eq(go:getChildByName("icon"):getPositionX(), 1, "a 3.x file does not move children")
t.eq(loader:getJsonPath(), fixtures)
t.eq(loader:getEditorVersion(), "3.x")
t.eq(tss.GUIReader:getInstance():getFilePath(), fixtures)
t.eq(ts.CsbLoader:isWidgetClassName("LabelAtlas"), true)
t.eq(ts.CsbLoader:isCustomWidgetClass("NoSuchWidget"), false)

local timeline = ts.CsbLoader:createTimeline(fixtures .. "scene.json")
t.eq(tolua.type(timeline), "tss.ActionTimeline")
t.eq(timeline:getDuration(), 30)

-- Straight from text, with the directory the loader holds.
local text = loader:loadNodeWithContent('{"nodeTree":{"classname":"Sprite","options":{"fileName":"red.png","tag":9}}}')
t.eq(text:getTag(), 9)
t.eq(text:getContentSize().width, 8)
t.eq(loader:loadNodeWithContent("not json"), nil)
t.eq(ts.CsbLoader:createNode(fixtures .. "missing.json"), nil)

-- A UI file of version 0.2.4.9: the old class names, read without the registered readers.
local screen = tss.GUIReader:getInstance():widgetFromJsonFile(fixtures .. "old-screen.json")
t.eq(tolua.type(screen), "tsui.Layout")
t.eq(#screen:getChildren(), 5, "the unknown class and its children are not built")
t.eq(tolua.type(screen:getChildByName("scroller")), "tsui.ScrollView", "\"DragPanel\" is a scroll view")
t.eq(tolua.type(screen:getChildByName("title")), "tsui.Text", "\"TextArea\" is a text")
t.eq(screen:getChildByName("title"):getString(), "Old")
t.eq(screen:getChildByName("bar"):getPercent(), 50)

t.done()
