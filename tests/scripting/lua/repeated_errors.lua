-- Scheduled functions that fail on every frame, alone or in turn: the log writes each
-- error once and then a count line at its tenth repeat; the host still counts every
-- error, and a game's handler still hears each one.
local t = require("testlib")

local testHandler = __G__TRACKBACK__
local scheduler = ts.Director:getInstance():getScheduler()
local function loggedCount(text) return select(2, testhost.logged(text)) end

-- Schedules one failing function per name, runs the frames, unschedules them; returns
-- how many times each ran.
local function failEveryFrame(names, frames)
    local ticks, entries = {}, {}
    for i, name in ipairs(names) do
        ticks[name] = 0
        entries[i] = scheduler:scheduleScriptFunc(function()
            ticks[name] = ticks[name] + 1
            error(name .. " failed", 0)
        end, 0, false)
    end
    for _ = 1, frames do testhost.runFrame() end
    for _, entry in ipairs(entries) do scheduler:unscheduleScriptEntry(entry) end
    return ticks
end

__G__TRACKBACK__ = nil
for _, case in ipairs({{"alone"}, {"first", "second"}}) do
    local before = testhost.scriptErrors()
    local ticks = failEveryFrame(case, 15)
    local total = 0
    for _, name in ipairs(case) do
        t.ok(ticks[name] >= 11, name .. " ran on the frames: " .. ticks[name])
        total = total + ticks[name]
        t.eq(loggedCount("[LUA-error] " .. name .. " failed (at "), 1, name .. ": one entry")
        t.eq(loggedCount("[LUA-error] the same error again (10 times): " .. name .. " failed (at "), 1,
             name .. ": its count")
    end
    t.eq(testhost.scriptErrors() - before, total, table.concat(case, ", ") .. ": every error counted")
end
t.eq(loggedCount("stack traceback:"), 3, "three errors, three tracebacks")

-- With a handler, each error reaches it and none the log.
local heard = 0
__G__TRACKBACK__ = function() heard = heard + 1 end
local ticks = failEveryFrame({"handled"}, 15)
__G__TRACKBACK__ = testHandler
t.eq(heard, ticks.handled, "the handler heard every error")
t.eq(loggedCount("handled failed"), 0, "the log heard none")
t.done()
