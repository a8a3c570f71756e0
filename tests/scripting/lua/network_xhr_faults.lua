-- ts.XMLHttpRequest against a server that answers badly: silence, a stall, a reset or a
-- close mid-body, headers past the transport's limit. Each request fails within the HTTP
-- client's timeout and still calls its handler, and the next request is served; a body
-- longer than announced ends at its announced length.
local t = require("testlib")

local base = "http://127.0.0.1:" .. testnet.start("http")
testnet.clientTimeout(1)

local function fetch(xhr)
    local called = false
    xhr:registerScriptHandler(function() called = true end)
    xhr:send()
    return testhost.pumpUntil(function() return called end)
end

local faults = {"/fault/silent/10", "/stall", "/fault/drop/200000", "/fault/short/200000", "/fault/headers/400000"}
for _, path in ipairs(faults) do
    local broken = ts.XMLHttpRequest:new()
    broken:open("GET", base .. path)
    t.ok(fetch(broken), path .. ": the handler ran within the timeout")
    t.eq(broken.status, 0, path .. ": failure status")
    t.eq(broken.readyState, 1, path .. ": still opened")
    t.eq(broken.responseText, "", path .. ": no body")

    local next = ts.XMLHttpRequest:new()
    next:open("GET", base .. "/bytes/1000")
    t.ok(fetch(next), path .. ": the next request")
    t.eq(next.status, 200, path .. ": the next request's status")
    t.eq(#next.responseText, 1000, path .. ": the next request's body")
end

local longer = ts.XMLHttpRequest:new()
longer:open("GET", base .. "/fault/long/1000")
t.ok(fetch(longer), "a longer body")
t.eq(longer.status, 200, "a longer body's status")
t.eq(longer.responseText, string.rep("f", 1000), "cut at the announced length")

testnet.clientTimeout(30)
t.done()
