-- A table view whose own handlers take it away or reload it in the middle of a touch: a
-- touched or unhighlighted cell that removes the table, a scroll handler that removes it
-- mid-drag, and the touched cell recycled (and dropped) mid-touch. Each step checks the
-- events every handler got, across frames.
local t = require("testlib")

local scene = ts.Scene:create()
local events = {}
local function note(text) events[#events + 1] = text end
local function noted()
    local text = table.concat(events, ",")
    events = {}
    return text
end

-- A 40x30 view of `rows` 10-high rows, bottom-up: row rows-1 is at the top. `on` maps handler
-- kinds (2 touched, 3 highlight, 4 unhighlight, 5 recycle, 0 scroll) to extra work.
local function newTable(rows, on)
    local tbl = ts.TableView:create({width = 40, height = 30})
    tbl:setDelegate()
    tbl:registerScriptHandler(function() return 40, 10 end, 6)
    tbl:registerScriptHandler(function(view, idx)
        local cell = view:dequeueCell()
        if cell == nil then
            cell = ts.TableViewCell:create()
            cell:setContentSize({width = 40, height = 10})
        end
        return cell
    end, 7)
    tbl:registerScriptHandler(function() return rows() end, 8)
    local names = {[2] = "touched", [3] = "highlight", [4] = "unhighlight", [5] = "recycle"}
    for kind, name in pairs(names) do
        tbl:registerScriptHandler(function(view, cell)
            note(name .. ":" .. cell:getIdx())
            if on[kind] then on[kind](view, cell) end
        end, kind)
    end
    tbl:registerScriptHandler(function(view)
        if on[0] then on[0](view) end
    end, 0)
    tbl:reloadData()
    scene:addChild(tbl)
    testhost.runFrame(scene)
    events = {}
    return tbl
end

local function twenty() return 20 end

-- A tap on the top row (view y 23 is GL y 25) whose touched handler removes the table: the
-- touch ends cleanly, and the next one there reaches nothing.
newTable(twenty, {[2] = function(view) view:removeFromParent() end})
collectgarbage()
testhost.touch("began", 20, 23)
testhost.touch("ended", 20, 23)
t.eq(noted(), "highlight:19,unhighlight:19,touched:19", "the tap that removed the table")
testhost.runFrame(scene)
testhost.touch("began", 20, 23)
testhost.touch("ended", 20, 23)
t.eq(noted(), "", "the table is gone")

-- The same from the unhighlight handler: the table, cleaned up, no longer reports the touch.
newTable(twenty, {[4] = function(view) view:removeFromParent() end})
collectgarbage()
testhost.touch("began", 20, 23)
testhost.touch("ended", 20, 23)
t.eq(noted(), "highlight:19,unhighlight:19", "unhighlighted, and gone before the tap")
testhost.runFrame(scene)
testhost.touch("began", 20, 23)
testhost.touch("ended", 20, 23)
t.eq(noted(), "", "the table is gone")

-- A scroll handler that removes the table while the finger drags it (the table, cleaned up,
-- forgets the touched cell).
local scrolled = 0
newTable(twenty, {[0] = function(view)
    scrolled = scrolled + 1
    view:removeFromParent()
end})
scrolled = 0
collectgarbage()
testhost.touch("began", 20, 23)
testhost.touch("moved", 20, 40)
t.eq(scrolled, 1, "the drag scrolled once")
t.eq(noted(), "highlight:19", "the drag ended the table")
testhost.touch("ended", 20, 40)
testhost.runFrame(scene)
testhost.touch("began", 20, 23)
testhost.touch("moved", 20, 40)
testhost.touch("ended", 20, 40)
t.eq(scrolled, 1, "the table is gone")
t.eq(noted(), "", "and got nothing more")

-- The touched cell recycled mid-touch: the rows drop to none and come back, and the cell
-- handler dequeues the old cells but hands out new ones, so the touched cell dies. The touch
-- then ends on the row's new cell: no handler gets the dead one.
local rows = 20
local fresh = false
local tbl = newTable(function() return rows end, {})
tbl:registerScriptHandler(function(view, idx)
    local cell = view:dequeueCell()
    if fresh or cell == nil then
        cell = ts.TableViewCell:create()
        cell:setContentSize({width = 40, height = 10})
    end
    return cell
end, 7)
testhost.touch("began", 20, 23)
t.eq(noted(), "highlight:19", "the top row's cell")
local touched = tbl:cellAtIndex(19)
rows = 0
tbl:reloadData()
t.eq(noted(), "recycle:17,recycle:18,recycle:19", "every shown cell recycled")
rows, fresh = 20, true
tbl:reloadData()
touched = nil
collectgarbage()
testhost.runFrame(scene)
testhost.touch("moved", 20, 24)
testhost.touch("ended", 20, 24)
t.eq(noted(), "", "the recycled cell is no longer touched")
testhost.touch("began", 20, 23)
testhost.touch("ended", 20, 23)
t.eq(noted(), "highlight:19,unhighlight:19,touched:19", "the new cell is")

-- A recycle handler that reloads the table: each cell is recycled once.
rows = 20
local reloading = false
tbl:removeFromParent()
tbl = newTable(function() return rows end, {[5] = function(view)
    if reloading then return end
    reloading = true
    view:reloadData()
    reloading = false
end})
rows = 19
tbl:removeCellAtIndex(18)
local seen = {}
for _, text in ipairs(events) do
    t.eq(seen[text], nil, "recycled once: " .. text)
    seen[text] = true
end
events = {}
-- The rows the view shows, each with one cell.
local function shownRows(view, what)
    local shown = {}
    for _, cell in ipairs(view:getContainer():getChildren()) do
        t.eq(shown[cell:getIdx()], nil, what .. ": one cell for row " .. cell:getIdx())
        shown[cell:getIdx()] = true
    end
    return shown
end
local shown = shownRows(tbl, "removed")
t.ok(shown[18] and shown[17], "the top rows shown")

-- The same while a row is updated.
tbl:updateCellAtIndex(17)
shown = shownRows(tbl, "updated")
t.ok(shown[18] and shown[17], "the top rows shown")
events = {}

-- A cell handler that reloads the table while a row is inserted: the reload laid the rows out.
tbl:removeFromParent()
rows = 20
local inserting = false
tbl = newTable(function() return rows end, {})
tbl:registerScriptHandler(function(view, idx)
    if inserting then
        inserting = false
        view:reloadData()
    end
    local cell = view:dequeueCell()
    if cell == nil then
        cell = ts.TableViewCell:create()
        cell:setContentSize({width = 40, height = 10})
    end
    return cell
end, 7)
rows, inserting = 21, true
tbl:insertCellAtIndex(19)
shown = shownRows(tbl, "inserted")
t.ok(shown[20] and shown[19], "the top rows shown")
inserting = true
tbl:updateCellAtIndex(19)
shown = shownRows(tbl, "updated")
t.ok(shown[20] and shown[19], "the top rows shown")

-- A scroll handler that takes the container out: the table stops there, empty.
local taking = false
tbl:removeFromParent()
rows = 20
tbl = newTable(function() return rows end, {[0] = function(view)
    if taking then view:removeChild(view:getContainer()) end
end})
taking = true
tbl:setContentOffset({x = 0, y = -20})
t.eq(tbl:getContainer(), nil, "the container is out")
t.eq(tbl:cellAtIndex(0), nil, "no row shown")
tbl:removeFromParent()

t.done()
