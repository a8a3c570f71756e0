-- Older UI files from scripts: a screen from UI JSON and from its binary twin, the loader's
-- directory and version rule, and files that give nil.
local t = require("testlib")

local fixtures = TEST_FIXTURES .. "/../../editor-support/fixtures/ui/"
local reader = tss.GUIReader:getInstance()
t.eq(tolua.type(reader), "tss.GUIReader")
t.eq(reader:getVersionInteger("0.2.5.0"), 250)
t.eq(reader:getVersionInteger("1.0.0"), 0, "six characters or fewer")

for _, name in ipairs({ "screen.json", "screen.csb" }) do
    local root
    if name:sub(-4) == "json" then
        root = reader:widgetFromJsonFile(fixtures .. name)
    else
        root = reader:widgetFromBinaryFile(fixtures .. name)
    end
    t.ok(root ~= nil, name)
    t.eq(tolua.type(root), "tsui.Layout", name .. ": \"Panel\" is a layout")
    t.eq(reader:getFilePath(), fixtures, name .. " directory")
    t.eq(root:getName(), "root", name)
    t.eq(#root:getChildren(), 4, name .. " children")
    t.eq(root:getContentSize().width, 64, name)
    local title = root:getChildByName("title")
    t.ok(title ~= nil, name .. ": \"Label\" read")
    t.eq(title:getTag(), 3, name)
    local ok = tsui.Helper:seekWidgetByName(root, "ok")
    t.eq(tolua.type(ok), "tsui.Button", name)
    t.eq(ok:getTitleText(), "OK", name)
    local list = tsui.Helper:seekWidgetByName(root, "list")
    t.eq(tolua.type(list), "tsui.ListView", name)
    t.eq(#list:getItems(), 2, name .. ": the list's children are its items")
end

reader:setFilePath("elsewhere/")
t.eq(reader:getFilePath(), "elsewhere/")
t.eq(reader:widgetFromJsonFile(fixtures .. "no-such.json"), nil)
t.eq(reader:widgetFromBinaryFile(fixtures .. "tree-no-version.csb"), nil, "a binary file needs its version")

t.done()
