-- Editor XML layouts from scripts: the loader and the timeline cache convert the csd in memory
-- and build the node tree and its timeline; a file that cannot be converted gives nil.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local panelFile = here .. "../fixtures/layouts/panel.csd"

local loader = ts.CsbLoader:getInstance()
local panel = loader:createNodeWithFlatBuffersForSimulator(panelFile)
t.eq(tolua.type(panel), "tsui.Layout")
t.eq(panel:getName(), "panel")
local title = panel:getChildByName("title")
t.eq(tolua.type(title), "tsui.Text")
t.eq(title:getString(), "Options")
local ok = panel:getChildByName("ok")
t.eq(tolua.type(ok), "tsui.Button")
t.eq(ok:getTitleText(), "OK")
t.eq(ok:getCallbackName(), "onOk")

local cache = tss.ActionTimelineCache:getInstance()
local timeline = cache:createActionWithFlatBuffersForSimulator(panelFile)
t.eq(tolua.type(timeline), "tss.ActionTimeline")
t.eq(timeline:getDuration(), 30)
t.ok(timeline:IsAnimationInfoExists("show"), "the range of the file")
panel:runAction(timeline)
timeline:gotoFrameAndPause(0)
t.eq(panel:getOpacity(), 0)
timeline:gotoFrameAndPause(30)
t.eq(panel:getOpacity(), 255)

t.eq(loader:createNodeWithFlatBuffersForSimulator(here .. "missing.csd"), nil)
t.eq(cache:createActionWithFlatBuffersForSimulator(here .. "missing.csd"), nil)
t.raises(function() loader:createNodeWithFlatBuffersForSimulator() end, "wrong number of arguments")
t.done()
