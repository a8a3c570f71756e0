-- Tiny assertion helper for the script tests. Failures are collected in
-- __test_failures; a script ends with t.done() so that the runner can tell a
-- finished script from one an error cut short.
local M = {}

__test_failures = __test_failures or {}

local function fail(message)
    local info = debug.getinfo(3, "Sl")
    __test_failures[#__test_failures + 1] =
        string.format("%s:%d: %s", info.short_src, info.currentline or 0, message)
end

function M.eq(actual, expected, what)
    if actual ~= expected then
        fail(string.format("%s: expected %s, got %s", what or "value", tostring(expected), tostring(actual)))
    end
end

function M.ok(condition, what)
    if not condition then fail(what or "condition is false") end
end

-- `fn` must raise an error whose text contains `text` (plain find).
function M.raises(fn, text, what)
    local ok, err = pcall(fn)
    if ok then
        fail((what or "call") .. " did not raise")
    elseif text and not string.find(tostring(err), text, 1, true) then
        fail(string.format("%s raised %q, wanted text %q", what or "call", tostring(err), text))
    end
end

-- How many Lua functions the engine holds under handler ids.
function M.handlerCount()
    local n = 0
    for _ in pairs(debug.getregistry().toluafix_refid_function_mapping) do n = n + 1 end
    return n
end

-- Writes `text` to the file at `path` (bytes as they are).
function M.writeFile(path, text)
    local f = assert(io.open(path, "wb"))
    f:write(text)
    f:close()
end

-- How many log lines so far hold `text`.
function M.logCount(text)
    return select(2, testhost.logged(text))
end

-- Records the node events `node` hears; returns a function that gives them, in order, as one
-- string.
function M.track(node)
    local heard = {}
    node:registerScriptHandler(function(event) heard[#heard + 1] = event end)
    return function() return table.concat(heard, ",") end
end

-- Checks a node's script events in order: enter and exit alternate starting with enter, one
-- exitTransitionStart before each exit, enterTransitionFinish only while entered, cleanup only
-- while not entered and once after each exit. Returns whether the node has left (or never
-- entered). `name` says whose events they are in the messages.
function M.wellFormedEvents(list, name)
    local inside, startedExit, cleaned = false, false, false
    for i, event in ipairs(list) do
        local where = string.format("%s, event %d of %s", name, i, table.concat(list, ","))
        if event == "enter" then
            M.ok(not inside, where .. ": entered twice")
            inside, startedExit, cleaned = true, false, false
        elseif event == "enterTransitionFinish" then
            M.ok(inside, where .. ": enterTransitionFinish while not entered")
        elseif event == "exitTransitionStart" then
            M.ok(inside and not startedExit, where .. ": exitTransitionStart out of turn")
            startedExit = true
        elseif event == "exit" then
            M.ok(inside and startedExit, where .. ": exit out of turn")
            inside = false
        elseif event == "cleanup" then
            M.ok(not inside and not cleaned, where .. ": cleanup out of turn")
            cleaned = true
        end
    end
    return not inside
end

function M.done()
    __test_done = true
end

return M
