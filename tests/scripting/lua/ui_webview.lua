-- A web view from Lua: loads decided and reported through its callbacks, on later turns of
-- the main loop, and the callback methods' errors.
local t = require("testlib")

local view = tsexp.WebView:create()
t.eq(tolua.type(view), "tsexp.WebView")
local log = {}
view:setOnShouldStartLoading(function(sender, url)
    t.eq(sender, view, "the sender is the view")
    log[#log + 1] = "start:" .. url
    return not url:find("blocked")
end)
view:setOnDidFinishLoading(function(sender, url) log[#log + 1] = "finish:" .. url end)
view:setOnDidFailLoading(function(sender, url) log[#log + 1] = "fail:" .. url end)

local page = TEST_FIXTURES .. "/../../ui/fixtures/page.html"
view:loadURL("file://" .. page)
t.eq(table.concat(log, ","), "start:file://" .. page, "asked first")
testhost.mainTurn()
t.eq(log[#log], "finish:file://" .. page, "finished on a later turn")
view:loadURL("https://nowhere.test/blocked")
testhost.mainTurn()
t.eq(log[#log], "start:https://nowhere.test/blocked", "refused: no load")
view:loadURL("https://nowhere.test/page")
testhost.mainTurn()
t.eq(log[#log], "fail:https://nowhere.test/page", "an unanswered request fails")
t.ok(view:canGoBack(), "history")

t.raises(function() view:setOnDidFinishLoading() end,
    "tsexp.WebView:setOnDidFinishLoading has wrong number of arguments: 0, was expecting 1")
t.raises(function() view:setOnShouldStartLoading(1, 2) end,
    "tsexp.WebView:setOnShouldStartLoading has wrong number of arguments: 2, was expecting 1")
t.raises(function() tsexp.WebView.setOnDidFailLoading(ts.Node:create(), function() end) end, "invalid 'self'",
    "a plain node is no web view")
t.done()
