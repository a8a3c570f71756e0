-- Script components that fail to load are heard: the log has each failure whether or not
-- the game defines "__G__TRACKBACK__" (a chunk's error with its traceback), and a game's
-- handler hears of it as well, with Lua's own text.
local t = require("testlib")

local testHandler = __G__TRACKBACK__
local base = os.tmpname()
local written = {}
local function componentFile(name, source)
    local path = base .. "-" .. name .. ".lua"
    if source then
        t.writeFile(path, source)
        written[#written + 1] = path
    end
    return path
end
local function loggedCount(text) return select(2, testhost.logged(text)) end

local compileSource = "return {\n  update = function() end\n"
local raiseSource = "local function fail()\n  error('chunk failed on purpose')\nend\nfail()\nreturn {}\n"

for _, handled in ipairs({false, true}) do
    local mode = handled and "with a handler: " or "without a handler: "
    local tag = handled and "h" or "u"
    local heard = {}
    __G__TRACKBACK__ = handled and function(message)
        heard[#heard + 1] = {message = message, traceback = debug.traceback()}
    end or nil
    local broken = componentFile(tag .. "-broken", compileSource)
    local raises = componentFile(tag .. "-raises", raiseSource)
    local missing = componentFile(tag .. "-missing")
    -- What Lua itself says of each script under the same chunk name.
    local _, compileMessage = loadstring(compileSource, broken)
    local _, raiseMessage = pcall(loadstring(raiseSource, raises))
    local before = testhost.scriptErrors()

    local dead = ts.ComponentLua:create(broken)
    t.eq(dead:getScriptObject(), nil, mode .. "a component that does not compile is not loaded")
    t.eq(loggedCount("[LUA-error] script component " .. broken .. ": " .. compileMessage), 1,
         mode .. "the compile error logged: " .. compileMessage)
    t.eq(loggedCount(compileMessage .. "\nstack traceback:"), 0, mode .. "nothing ran, so no traceback")

    dead = ts.ComponentLua:create(raises)
    t.eq(dead:getScriptObject(), nil, mode .. "a component whose chunk raised is not loaded")
    t.eq(loggedCount("[LUA-error] script component " .. raises .. ": " .. raiseMessage .. "\nstack traceback:\n"), 1,
         mode .. "the chunk's error logged with a traceback: " .. raiseMessage)
    t.eq(loggedCount(raises .. '"]:4: in main chunk'), 1, mode .. "the traceback reaches the chunk's own call")

    ts.ComponentLua:create(missing)
    t.eq(loggedCount("[LUA-error] script component " .. missing .. ": not found"), 1, mode .. "a missing script logged")

    -- The same broken script again: counted and heard, written once.
    ts.ComponentLua:create(broken)
    t.eq(loggedCount("[LUA-error] script component " .. broken .. ": "), 1, mode .. "the repeat is not written")
    t.eq(testhost.scriptErrors() - before, 4, mode .. "every failure counted")

    __G__TRACKBACK__ = testHandler
    if handled then
        t.eq(#heard, 4, "the handler heard of every failure")
        t.eq(heard[1] and heard[1].message, compileMessage, "the compile error as Lua gives it")
        t.eq(heard[2] and heard[2].message, raiseMessage, "the chunk's error as pcall gives it")
        t.ok(heard[2] and heard[2].traceback:find(raises .. '"]:2:', 1, true),
             "the handler ran where the chunk raised: " .. tostring(heard[2] and heard[2].traceback))
        t.eq(heard[3] and heard[3].message, "script component " .. missing .. ": not found", "the missing script")
        t.eq(heard[4] and heard[4].message, compileMessage, "the repeat heard too")
    end
end

-- A component that loads still works after all this.
local owner = ts.Node:create()
local fine = ts.ComponentLua:create("components/no_update.lua")
owner:addComponent(fine)
t.ok(fine:getScriptObject() ~= nil, "a sound component still loads")

for _, path in ipairs(written) do os.remove(path) end
os.remove(base)
t.done()
