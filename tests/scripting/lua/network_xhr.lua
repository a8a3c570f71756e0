-- ts.XMLHttpRequest against a local HTTP server: properties, argument counts, methods,
-- bodies and headers, the response by type, every status, failures, abort and the
-- object's hold on itself while a request is out.
local t = require("testlib")

local base = "http://127.0.0.1:" .. testnet.start("http")

-- Sends and runs the main loop's scheduler until the completion handler ran.
local function fetch(xhr, body)
    local called, argument = false, nil
    xhr:registerScriptHandler(function(arg)
        called, argument = true, arg
    end)
    if body then xhr:send(body) else xhr:send() end
    t.ok(testhost.pumpUntil(function() return called end), "completion handler")
    return argument
end

-- The echo's header lines and body.
local function echo(text)
    local head, body = text:match("^(.-)\n\n(.*)$")
    local lines = {}
    for line in (head or ""):gmatch("[^\n]+") do lines[line] = true end
    return lines, body
end

-- Defaults and properties.
local xhr = ts.XMLHttpRequest:new()
t.eq(tolua.type(xhr), "ts.XMLHttpRequest")
t.eq(xhr.readyState, 0, "readyState")
t.eq(xhr.status, 0, "status")
t.eq(xhr.statusText, "", "statusText")
t.eq(xhr.responseType, 0, "responseType")
t.eq(xhr.timeout, 0, "timeout")
t.eq(xhr.withCredentials, true, "withCredentials")
t.eq(xhr.responseText, "", "responseText")
xhr.responseType = 1
t.eq(xhr.responseType, 1, "responseType set")
xhr.timeout = 7.9
t.eq(xhr.timeout, 7, "timeout truncated")
-- Numbers past the property's range clamp, NaN is none.
for _, row in ipairs({{-1, 0}, {0 / 0, 0}, {1e308, 4294967295}, {4294967296, 4294967295}}) do
    xhr.timeout = row[1]
    t.eq(xhr.timeout, row[2], "timeout set to " .. tostring(row[1]))
end
for _, row in ipairs({{0 / 0, 0}, {1e308, 2147483647}, {-1e308, -2147483648}}) do
    xhr.responseType = row[1]
    t.eq(xhr.responseType, row[2], "responseType set to " .. tostring(row[1]))
end
xhr.responseType = 1
xhr.timeout = 7
xhr.withCredentials = false
t.eq(xhr.withCredentials, false, "withCredentials set")

-- Argument counts.
local count = "function of XMLHttpRequest wrong number of arguments: "
t.raises(function() ts.XMLHttpRequest:new(1) end, "XMLHttpRequest has wrong number of arguments: 1, was expecting 0 \n")
t.raises(function() xhr:open("GET") end, "'open' " .. count .. "1, was expecting 2")
t.raises(function() xhr:setRequestHeader("X") end, "'setRequestHeader' " .. count .. "1, was expecting 2")
t.raises(function() xhr:getAllResponseHeaders(1) end, "'getAllResponseHeaders' " .. count .. "1, was expecting 0")
t.raises(function() xhr:getResponseHeader() end, "'getResponseHeader' " .. count .. "0, was expecting 1")
t.raises(function() xhr:registerScriptHandler() end, "'registerScriptHandler' " .. count .. "0, was expecting 1")
t.raises(function() xhr:unregisterScriptHandler(1) end, "'unregisterScriptHandler' " .. count .. "1, was expecting 0")
t.raises(function() xhr.open({}, "GET", "x") end, "invalid 'self'")

-- A completed response: status line, headers, body and the handler's one argument.
xhr = ts.XMLHttpRequest:new()
xhr:open("GET", base .. "/raw/server")
t.eq(xhr.readyState, 1, "opened")
t.eq(fetch(xhr), "", "the handler's argument")
t.eq(xhr.readyState, 4, "done")
t.eq(xhr.status, 200, "status 200")
t.eq(xhr.statusText, "200 OK", "statusText")
t.eq(xhr.responseText, "ok", "responseText")
t.eq(xhr.response, "ok", "response as text")
t.eq(xhr:getResponseHeader("Server"), " test", "value keeps its blank")
t.eq(select("#", xhr:getResponseHeader("Absent")), 0, "an absent header gives no value")
t.ok(xhr:getAllResponseHeaders():find("Server:  test\n", 1, true), "two blanks after the colon")
local all = xhr:getAllResponseHeaders()
t.ok(all:find("Connection:", 1, true) < all:find("Content-Length:", 1, true), "names in byte order")

-- Any status that arrives is a completed response with its body.
xhr:open("GET", base .. "/status/404")
fetch(xhr)
t.eq(xhr.status, 404, "status 404")
t.eq(xhr.readyState, 4, "404 is done")
t.eq(xhr.statusText, "404 not found", "404 statusText")
t.eq(xhr.responseText, "status 404", "404 body")

-- Methods by exact name; other spellings send no method (the platform's GET).
for _, case in ipairs({
    {"POST", "POST"}, {"post", "POST"}, {"put", "PUT"}, {"delete", "DELETE"}, {"get", "GET"},
    {"Post", "GET"}, {"PATCH", "GET"},
}) do
    xhr:open(case[1], base .. "/echo")
    fetch(xhr)
    local lines = echo(xhr.responseText)
    t.ok(lines["method " .. case[2]], case[1] .. " goes out as " .. case[2])
end

-- A body keeps its zero bytes, on POST and PUT only.
xhr:open("POST", base .. "/echo")
fetch(xhr, "a\0b")
local lines, body = echo(xhr.responseText)
t.ok(lines["length 3"], "three bytes posted")
t.eq(body, "a\0b", "posted body")
xhr = ts.XMLHttpRequest:new()
xhr:open("GET", base .. "/echo")
fetch(xhr, "a\0b")
lines = echo(xhr.responseText)
t.ok(lines["length 0"], "a GET sends no body")

-- Request headers of one name are joined by ",".
xhr:setRequestHeader("X-Twice", "1")
xhr:setRequestHeader("X-Twice", "2")
xhr:open("GET", base .. "/echo")
fetch(xhr)
lines = echo(xhr.responseText)
t.ok(lines["header X-Twice: 1,2"], "joined header")

-- ".json" URLs answer as JSON; the byte-array type gives numbers 0 to 255.
local json = ts.XMLHttpRequest:new()
json:open("GET", ".json")
t.eq(json.responseType, 0, "a bare .json is not JSON")
json:open("GET", base .. "/data.json")
t.eq(json.responseType, 4, "JSON by its name")
t.eq(json.response, nil, "no JSON before completion")
fetch(json)
t.eq(json.response, "no such route", "JSON text once done")

local bytes = ts.XMLHttpRequest:new()
bytes.responseType = 1
bytes:open("GET", base .. "/bytes/40")
t.eq(bytes.response, nil, "no bytes before completion")
fetch(bytes)
local array = bytes.response
t.eq(#array, 40, "one number per byte")
t.eq(array[1], 0)
t.eq(array[38], 259 % 256, "bytes unsigned")

-- A transport failure: status 0, no status text, still opened; the handler still runs.
json:open("GET", "http://127.0.0.1:1/")
fetch(json)
t.eq(json.status, 0, "failure status")
t.eq(json.statusText, "", "failure statusText")
t.eq(json.readyState, 1, "failure leaves it opened")
t.eq(json.response, nil, "no JSON after a failure")
t.eq(json.responseText, "no such route", "the earlier body stays")

-- Abort: the completion calls no handler and gives the object up.
collectgarbage("collect")
local handlers = t.handlerCount()
local aborted = ts.XMLHttpRequest:new()
local abortedCalled = false
aborted:registerScriptHandler(function() abortedCalled = true end)
aborted:open("GET", base .. "/delay/100")
aborted:send()
aborted:abort()
t.eq(aborted.readyState, 0, "aborted")
aborted = nil
collectgarbage("collect")
t.eq(t.handlerCount(), handlers + 1, "held while its request is out")
t.ok(testhost.pumpUntil(function() return t.handlerCount() == handlers end), "freed after the completion")
t.ok(not abortedCalled, "no handler after abort")

-- A request whose script reference is gone still completes and calls its handler.
local orphanDone = false
do
    local orphan = ts.XMLHttpRequest:new()
    orphan:registerScriptHandler(function() orphanDone = true end)
    orphan:open("GET", base .. "/delay/50")
    orphan:send()
end
collectgarbage("collect")
t.ok(testhost.pumpUntil(function() return orphanDone end), "completion of a dropped request")

-- An unregistered handler is not called.
local quiet = ts.XMLHttpRequest:new()
local quietCalled = false
quiet:registerScriptHandler(function() quietCalled = true end)
quiet:unregisterScriptHandler()
quiet:open("GET", base .. "/status/200")
quiet:send()
local other = ts.XMLHttpRequest:new()
other:open("GET", base .. "/delay/50")
fetch(other)
testhost.pumpUntil(function() return quiet.readyState == 4 end)
t.eq(quiet.readyState, 4, "completed silently")
t.ok(not quietCalled, "no handler once unregistered")

t.done()
