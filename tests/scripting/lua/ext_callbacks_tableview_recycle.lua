-- A table view whose recycle handler brings rows back while a scroll moves cells out of sight:
-- the scroll moves each cell out once and then fills the rows in sight; the row brought back
-- stays until the next scroll. A bound on the handler's work ends a scroll that would go on
-- moving cells out for ever, so that the test fails rather than hangs.
local t = require("testlib")

local scene = ts.Scene:create()
local bound = 50

-- A 40x30 view of `rows` 10-high rows, bottom-up (row 0 at the bottom), showing rows 0 to 2;
-- `recycled(view, cell, state)` runs in the recycle handler after its note, once the table is
-- set up and until the bound.
local function newTable(rows, recycled)
    local state = {rows = rows, events = {}}
    local tbl = ts.TableView:create({width = 40, height = 30})
    tbl:setDelegate()
    tbl:registerScriptHandler(function() return 40, 10 end, 6)
    tbl:registerScriptHandler(function(view)
        local cell = view:dequeueCell()
        if cell == nil then
            cell = ts.TableViewCell:create()
            cell:setContentSize({width = 40, height = 10})
        end
        return cell
    end, 7)
    tbl:registerScriptHandler(function() return state.rows end, 8)
    tbl:registerScriptHandler(function(view, cell)
        state.events[#state.events + 1] = "recycle:" .. cell:getIdx()
        if state.on and #state.events <= bound then recycled(view, cell, state) end
    end, 5)
    tbl:reloadData()
    scene:addChild(tbl)
    testhost.runFrame(scene)
    tbl:setContentOffset({x = 0, y = 0})
    state.events, state.on = {}, true
    return tbl, state
end

-- The rows shown, each with one cell, in order.
local function shown(view, what)
    local rows, seen = {}, {}
    for _, cell in ipairs(view:getContainer():getChildren()) do
        local idx = cell:getIdx()
        t.eq(seen[idx], nil, what .. ": one cell for row " .. idx)
        seen[idx] = true
        rows[#rows + 1] = idx
    end
    table.sort(rows)
    return table.concat(rows, ",")
end

local function drain(state)
    local text = table.concat(state.events, ",")
    state.events = {}
    return text
end

-- Handlers that bring row 0 back by updating it: when row 0 itself is recycled, or whenever
-- any row is (each update then recycles row 0's cell of the moment, and brings it back).
for _, case in ipairs({
    {when = "row 0 leaves", keep = function(cell) return cell:getIdx() == 0 end,
     top = "recycle:0,recycle:1,recycle:2", down = "recycle:0,recycle:19"},
    {when = "any row leaves", keep = function() return true end,
     top = "recycle:0,recycle:1,recycle:0,recycle:2,recycle:0", down = "recycle:0,recycle:19,recycle:0"},
}) do
    local tbl, state = newTable(20, function(view, cell)
        if case.keep(cell) then view:updateCellAtIndex(0) end
    end)
    local what = case.when .. ": "
    t.eq(shown(tbl, what .. "start"), "0,1,2", what .. "rows 0 to 2 in sight")
    -- To the top: rows 17 to 19 come into sight.
    tbl:setContentOffset({x = 0, y = -170})
    t.eq(drain(state), case.top, what .. "each cell out of sight moved out once")
    t.eq(shown(tbl, what .. "top"), "0,17,18,19", what .. "the rows in sight, and row 0 brought back")
    -- Down by one and a half rows (15 to 18 in sight): the next scroll moves row 0 out again,
    -- once, and row 19.
    tbl:setContentOffset({x = 0, y = -155})
    t.eq(drain(state), case.down, what .. "row 0 and the row that left")
    t.eq(shown(tbl, what .. "down"), "0,15,16,17,18", what .. "row 0 back again")
    tbl:removeFromParent()
end

-- A handler that inserts a row at 1 each time a cell is recycled: the cells the scroll found
-- out of sight are each moved out once, and each insert renumbers the rows above it.
do
    local tbl, state = newTable(20, function(view, cell, s)
        s.rows = s.rows + 1
        view:insertCellAtIndex(1)
    end)
    tbl:setContentOffset({x = 0, y = -170})
    -- Each cell's row as it leaves: those inserted under it renumbered it.
    t.eq(drain(state), "recycle:0,recycle:2,recycle:4", "the three cells out of sight, once each")
    t.eq(state.rows, 23, "a row inserted for each")
    -- Rows 17 to 19 in sight, and the three rows inserted at 1 (renumbered 1 to 3).
    t.eq(shown(tbl, "top"), "1,2,3,17,18,19", "the rows in sight, and those inserted")
    tbl:removeFromParent()
end

t.done()
