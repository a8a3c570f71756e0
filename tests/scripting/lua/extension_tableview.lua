-- A table view filled from Lua: handlers registered after ts.TableView.create, cells
-- recycled through dequeueCell, taps reported to the delegate, a size handler with one
-- value, a row whose handler gives no cell, and the additions' argument errors.
local t = require("testlib")

local scene = ts.Scene:create()
local tbl = ts.TableView:create({width = 40, height = 30})
t.eq(tolua.type(tbl), "ts.TableView")
t.eq(tbl:cellAtIndex(0), nil, "no handlers yet: no cells")
scene:addChild(tbl)

local made, noCellRow = 0, -1
tbl:registerScriptHandler(function(view, idx) return 40, 10 end, 6)
tbl:registerScriptHandler(function(view, idx)
    if idx == noCellRow then return nil end
    local cell = view:dequeueCell()
    if cell == nil then
        cell = ts.TableViewCell:create()
        cell:setContentSize({width = 40, height = 10})
        made = made + 1
    end
    return cell
end, 7)
tbl:registerScriptHandler(function(view) return 20 end, 8)
local touched = {}
tbl:setDelegate()
tbl:registerScriptHandler(function(view, cell) touched[#touched + 1] = cell:getIdx() end, 2)
tbl:reloadData()
testhost.runFrame(scene)

-- Bottom-up: the top of the content shows, so row 19 is at the top of the view.
t.ok(tbl:cellAtIndex(19) ~= nil, "top row shown")
t.eq(tbl:cellAtIndex(0), nil, "bottom row not shown")
t.eq(tbl:getContentSize().height, 200)
testhost.touch("began", 20, 23)  -- GL y 25: the top row
testhost.touch("ended", 20, 23)
t.eq(table.concat(touched, ","), "19", "tap on the top row")

-- Scrolling to the bottom reuses the cells it recycles.
local before = made
tbl:setContentOffset({x = 0, y = 0})
t.ok(tbl:cellAtIndex(0) ~= nil, "bottom row shown")
t.eq(made, before, "recycled cells reused")

-- A row whose handler gives nothing is skipped.
noCellRow = 1
tbl:reloadData()
tbl:setContentOffset({x = 0, y = 0})
t.eq(tbl:cellAtIndex(1), nil, "row without a cell")
t.ok(tbl:cellAtIndex(0) ~= nil, "the rows around it stay")

-- A size handler with one value gives that width and height 0.
tbl:registerScriptHandler(function(view, idx) return 40 end, 6)
tbl:reloadData()
t.eq(tbl:getContentSize().height, 0)
tbl:unregisterScriptHandler(6)

t.raises(function() tbl:registerScriptHandler(function() end) end,
    "ts.TableView:registerScriptHandler has wrong number of arguments: 1, was expecting 2")
t.raises(function() tbl:setDelegate(1) end,
    "'setDelegate' function of TableView wrong number of arguments: 1, was expecting 0")
t.raises(function() ts.TableView:create() end,
    "'create' function of TableView wrong number of arguments: 0, was expecting 1")
t.raises(function() ts.TableView:create({width = 10, height = 10}, 5) end, "invalid")
t.raises(function() tbl.setDataSource(ts.Node:create()) end, "invalid")

-- A scroll view's handlers receive the empty string.
local view = ts.ScrollView:create({width = 20, height = 20}, ts.Node:create())
view:setDelegate()
local args = {}
view:registerScriptHandler(function(...) args = {...} end, 0)
view:setContentOffset({x = -5, y = 0}, false)
t.eq(#args, 1)
t.eq(args[1], "")
t.raises(function() view:unregisterScriptHandler() end,
    "ts.ScrollView:unregisterScriptHandler function of ScrollView  has wrong number of arguments: 0, was expecting 1")
-- A handler kind that is not a number is an invalid argument, on either view.
for _, target in ipairs({{"scroll view", view}, {"table view", tbl}}) do
    for _, bad in ipairs({"", "one", {}, true}) do
        local what = target[1] .. " with a " .. type(bad)
        t.raises(function() target[2]:unregisterScriptHandler(bad) end, "invalid arguments", "unregister on a " .. what)
        t.raises(function() target[2]:registerScriptHandler(function() end, bad) end, "invalid arguments",
            "register on a " .. what)
    end
end

t.done()
