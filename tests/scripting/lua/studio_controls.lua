-- Control widgets from a csb layout: each reaches scripts under its own type with the values
-- its reader applied, and a UI file of the same controls builds the same types.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local fixtures = here .. "../../editor-support/fixtures/controls/"
local files = ts.FileUtils:getInstance()
local savedPaths = files:getSearchPaths()
files:addSearchPath(fixtures)

local root = ts.CsbLoader:createNode(fixtures .. "controls.csb")
t.eq(tolua.type(root), "tsui.Layout")
local bar = root:getChildByName("bar")
t.eq(tolua.type(bar), "tsui.LoadingBar")
t.eq(bar:getPercent(), 50)
local checked = root:getChildByName("checked")
t.eq(tolua.type(checked), "tsui.CheckBox")
t.ok(checked:isSelected(), "a table without a state loads selected")
t.ok(not root:getChildByName("unchecked"):isSelected(), "the stored state")
local slider = root:getChildByName("slider")
t.eq(tolua.type(slider), "tsui.Slider")
t.eq(slider:getPercent(), 30)
local field = root:getChildByName("field")
t.eq(tolua.type(field), "tsui.TextField")
t.eq(field:getString(), "Ada")
t.eq(field:getPlaceHolder(), "Name")
t.eq(field:getMaxLength(), 8)
t.eq(tolua.type(root:getChildByName("digits")), "tsui.TextAtlas")
t.eq(root:getChildByName("digits"):getString(), "42")
t.eq(tolua.type(root:getChildByName("blocks")), "tsui.TextBMFont")
t.eq(root:getChildByName("blocks"):getString(), "AB")

local ui = tss.GUIReader:getInstance():widgetFromJsonFile(fixtures .. "controls-ui.json")
t.eq(tolua.type(ui:getChildByName("check")), "tsui.CheckBox")
t.eq(ui:getChildByName("slider"):getPercent(), 30)
t.eq(ui:getChildByName("field"):getMaxLength(), 8)

files:setSearchPaths(savedPaths)
t.done()
