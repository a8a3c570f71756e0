-- ts.WebSocket against local servers: creation forms, handlers 16 to 19, text and
-- binary messages, close, failures, argument errors, and sockets that go away.
local t = require("testlib")

local echoUrl = "ws://127.0.0.1:" .. testnet.start("echo") .. "/"
local framesUrl = "ws://127.0.0.1:" .. testnet.start("frames") .. "/"

-- A socket whose events are recorded in order.
local function recorded(ws)
    local events = {}
    ws:registerScriptHandler(function(arg) events[#events + 1] = "open" .. arg end, 0)
    ws:registerScriptHandler(function(message) events[#events + 1] = message end, 1)
    ws:registerScriptHandler(function(arg) events[#events + 1] = "close" .. arg end, 2)
    ws:registerScriptHandler(function() events[#events + 1] = "error" end, 3)
    return events
end

local function opened(ws, events)
    t.ok(testhost.pumpUntil(function() return events[1] == "open" end), "open")
end

-- Runs n scheduler updates.
local function updates(n)
    local done = 0
    testhost.pumpUntil(function()
        done = done + 1
        return done > n
    end)
end

-- Sends a string and returns the next message.
local function ask(ws, events, text)
    local before = #events
    ws:sendString(text)
    t.ok(testhost.pumpUntil(function() return #events > before end), "an answer to " .. text)
    return events[before + 1]
end

local ws = ts.WebSocket:create(echoUrl)
t.eq(tolua.type(ws), "ts.WebSocket")
t.eq(ws:getReadyState(), 0, "connecting")
local events = recorded(ws)
opened(ws, events)
t.eq(ws:getReadyState(), 1, "open")

-- Text keeps its bytes; binary arrives as numbers; a zero byte makes a string binary.
t.eq(ask(ws, events, "h\195\169llo \226\130\172"), "h\195\169llo \226\130\172", "non-ASCII text")
local binary = ask(ws, events, "?binary")
t.eq(type(binary), "table", "binary as a table")
t.eq(#binary, 3)
t.eq(binary[1], 0)
t.eq(binary[2], 255)
t.eq(binary[3], 128)
local zero = ask(ws, events, "a\0b")
t.eq(type(zero), "table", "a string with a zero byte goes out binary")
t.eq(table.concat(zero, ","), "97,0,98")

-- Close: the close handler runs during the call, once; the error handler never.
ws:close()
t.eq(events[#events], "close", "closed during the call")
t.eq(ws:getReadyState(), 3, "closed")
local count = #events
ws:close()
t.eq(#events, count, "a second close calls nothing")

-- One protocol, or an array of them.
local chat = ts.WebSocket:createByAProtocol(echoUrl, "chat")
local chatEvents = recorded(chat)
opened(chat, chatEvents)
t.eq(ask(chat, chatEvents, "?protocol"), "chat", "one protocol")
local both = ts.WebSocket:createByProtocolArray(echoUrl, testnet.stringArray({"superchat", "chat"}))
local bothEvents = recorded(both)
opened(both, bothEvents)
t.ok(ask(both, bothEvents, "?headers"):find("Sec-WebSocket-Protocol: superchat, chat", 1, true), "joined names")
both:close()
chat:close()

-- A frame server sees the zero-byte string as one binary frame of its full length.
local frames = ts.WebSocket:create(framesUrl)
local frameEvents = recorded(frames)
opened(frames, frameEvents)
t.eq(ask(frames, frameEvents, "x\0y\0z"):match("^got %d+"), "got 5")
t.eq(ask(frames, frameEvents, "cmd:frames"), "2,5,1", "binary frame of five bytes")

-- Without a message handler messages are dropped; the socket goes on.
frames:unregisterScriptHandler(1)
local heard = #frameEvents
frames:sendString("unheard")
t.ok(testnet.waitBacklog(frames, 1), "the answer arrived")
updates(1)
t.eq(#frameEvents, heard, "dropped without a handler")
frames:registerScriptHandler(function(message) frameEvents[#frameEvents + 1] = message end, 1)
local pair = ask(frames, frameEvents, "cmd:binary:0aff")
t.eq(table.concat(pair, ","), "10,255", "messages reach the new handler")
frames:close()

-- A failed connection reaches scripts as its close only.
local secure = ts.WebSocket:create("wss://127.0.0.1:" .. testnet.start("frames") .. "/")
local secureEvents = recorded(secure)
t.ok(testhost.pumpUntil(function() return #secureEvents > 0 end), "the failure is reported")
t.eq(table.concat(secureEvents, ","), "close", "close without error")

-- Argument types.
t.raises(function() ts.WebSocket:create(echoUrl, 1) end, "error in function 'create'")
t.raises(function() ts.WebSocket:create({}) end, "error in function 'create'")
t.raises(function() ts.WebSocket:createByAProtocol(echoUrl) end, "error in function 'createByAProtocol'")
t.raises(function() ts.WebSocket:createByProtocolArray(echoUrl, {}) end, "error in function 'createByProtocolArray'")
t.raises(function() secure:sendString({}) end, "error in function 'sendString'")
t.raises(function() secure:close(1) end, "error in function 'close'")
t.raises(function() secure:registerScriptHandler(1, 0) end, "error in function 'registerScriptHandler'")

-- The number of connections the frame server has seen end.
local observer = ts.WebSocket:create(framesUrl)
local observerEvents = recorded(observer)
opened(observer, observerEvents)
local function ended()
    local log = ask(observer, observerEvents, "cmd:log")
    local n = 0
    for _ in log:gmatch("[^;]+") do n = n + 1 end
    return n
end

-- A collected socket closes its connection and calls no Lua function. Collections
-- happen when the test says.
collectgarbage("stop")
local collectedEvents
do
    local dropped = ts.WebSocket:create(framesUrl)
    collectedEvents = recorded(dropped)
    opened(dropped, collectedEvents)
end
local before = ended()
collectgarbage("collect")
t.ok(testhost.pumpUntil(function() return ended() == before + 1 end), "the server saw it go")
t.eq(table.concat(collectedEvents, ","), "open", "no handler ran")

-- A script that drops its socket inside a handler gets none of the rest of the batch.
local burst = ts.WebSocket:create(framesUrl)
local burstEvents = recorded(burst)
opened(burst, burstEvents)
burst:registerScriptHandler(function(message)
    burstEvents[#burstEvents + 1] = message
    burst = nil
    collectgarbage("collect")
end, 1)
burst:sendString("cmd:burst:3")
t.ok(testnet.waitBacklog(burst, 3), "three messages wait together")
updates(20)
t.eq(table.concat(burstEvents, ","), "open,burst1", "one message, then nothing")
collectgarbage("restart")

observer:close()
t.done()
