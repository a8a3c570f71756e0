-- The debug console from a script: it listens only when asked.
local t = require("testlib")

local console = ts.Director:getInstance():getConsole()
t.ok(console ~= nil, "the director's console")
t.eq(console:isRunning(), false, "silent until asked")
console:setBindAddress("127.0.0.1")
t.eq(console:listenOnTCP(0), true, "listening on a port the system picks")
t.eq(console:isRunning(), true, "running")
t.eq(console:listenOnTCP(0), false, "a second listen is refused")
console:log("a line nobody forwards")
console:stop()
t.eq(console:isRunning(), false, "stopped")
console:setBindAddress("not-an-address")
t.eq(console:listenOnTCP(0), false, "an address that is not numeric")

local own = ts.Console:new()
t.eq(own:isRunning(), false, "a console of the script's own")
t.done()
