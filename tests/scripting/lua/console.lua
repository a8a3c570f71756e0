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

-- Script commands through a real client on 127.0.0.1. The console is the script's own,
-- kept alive by hand, and serves a socket the script bound (no port to guess).
local socket = require("socket")
local served = ts.Console:new()
served:retain()
local handlersBefore = t.handlerCount()
local server = assert(socket.bind("127.0.0.1", 0))
local _, port = server:getsockname()
t.eq(served:listenOnFileDescriptor(server:getfd()), true, "serving the script's socket")
server:setfd(-1)  -- the console owns and closes it now

local calls = {}
local returned = served:addCommand({name = "greet", help = "says hello"}, function(fd, args)
    calls[#calls + 1] = {fd = fd, args = args}
    served:send(fd, "hello " .. args .. "\n")
end)
t.eq(returned, served, "addCommand gives the console")
t.eq(t.handlerCount(), handlersBefore + 1, "the function is held")

local client = assert(socket.connect("127.0.0.1", port))
client:settimeout(5)
-- Bytes until `text` has arrived (or the timeout ends the wait).
local function readUntil(text)
    local got = ""
    while not got:find(text, 1, true) do
        local byte = client:receive(1)
        if not byte then break end
        got = got .. byte
    end
    return got
end
t.ok(readUntil("> "):find("> ", 1, true), "the prompt")
client:send("help\n")
local help = readUntil("says hello")
t.ok(help:find("greet", 1, true) and help:find("says hello", 1, true), "listed with its help text")

-- The handler runs on the main thread, in a scheduler update, with the client and the
-- argument text; what it sends reaches that client.
client:send("greet alice\n")
t.ok(testhost.pumpUntil(function() return #calls == 1 end), "the command reached the script")
t.eq(type(calls[1].fd), "number", "the client's descriptor")
t.eq(calls[1].args, "alice", "the argument text")
t.ok(readUntil("hello alice\n"):find("hello alice\n", 1, true), "the script's answer")

-- Descriptors that are not the console's clients are refused: the script's own client
-- socket (a send there would have typed a command into the console), and stdout.
local mine = client:getfd()
served:send(mine, "greet mallory\n")
t.ok(testhost.logged("descriptor " .. mine .. " is not a client"), "the script's own socket refused")
served:send(1, "to stdout\n")
t.ok(testhost.logged("descriptor 1 is not a client"), "stdout refused")
client:send("greet carol\n")
t.ok(testhost.pumpUntil(function() return #calls == 2 end), "the next command")
t.eq(calls[2].args, "carol", "no command came from the refused send")

-- Once the client has left, its descriptor is refused too.
local gone = calls[1].fd
client:close()
t.ok(testhost.pumpUntil(function()
    served:send(gone, "late\n")
    return testhost.logged("descriptor " .. gone .. " is not a client")
end), "a departed client's descriptor is refused")

-- Waiting 0 or fewer seconds returns at once.
served:wait(0)
served:wait(-3)
served:wait("soon")  -- not a number: nothing

-- The function dies with the console (the frame's pool lets go of it).
served:release()
testhost.runFrame()
t.eq(t.handlerCount(), handlersBefore, "the function went with the console")
t.done()
