-- The shell's class methods through LuaObjcBridge.callStaticMethod("AppController", ...):
-- keys, results, the single stored handler, the messaging responses and requests, device
-- status by its rules, the feedback page, network protection, clipboard and web pages.
local t = require("testlib")

local function call(name, args)
    return LuaObjcBridge.callStaticMethod("AppController", name, args)
end

local function lastRecord(service)
    local records = testshell.records(service)
    return records[#records]
end

local function pumpFrames(n)
    local count = 0
    testhost.pumpUntil(function() count = count + 1; return count > n end)
end

-- The ":" rule: a table looks for the name with a colon.
local ok, code = call("getOpenUDID", {})
t.eq(ok, false, "getOpenUDID with a table")
t.eq(code, -5, "getOpenUDID with a table")
ok, code = call("openWebURL", nil)
t.eq(code, -5, "openWebURL without a table")
ok, code = call("startVoice", {})
t.eq(code, -5, "startVoice with a table")

-- Messaging id and installation.
local appId
ok, appId = call("getAppID", nil)
t.ok(ok and type(appId) == "string" and #appId > 0, "getAppID")
t.eq(lastRecord("messaging").args[1], appId, "the launch registered the build's id")
testshell.clearRecords()
call("setAppID", nil)
local reg = lastRecord("messaging")
t.eq(reg.call, "registerApp")
t.eq(reg.args[1], appId)
t.eq(reg.args[2], "login")
t.eq(select(2, call("isWXAppInstalled", nil)), false, "not installed by default")
testshell.settings('{"messaging": {"installed": true}}')
t.eq(select(2, call("isWXAppInstalled", nil)), true, "installed")

-- Login: the stored function gets the code; a failed login gets its errCode (mended) and
-- the last good code stays.
testshell.settings('{"messaging": {"authResponse": {"errCode": 0, "code": "CODE-1"}}}')
t.eq(select(2, call("getAuthCode", nil)), nil, "no code before the first login")
local got = {}
call("registerGetAuthCodeHandler", {scriptHandler = function(v) got[#got + 1] = v end})
call("sendAuthRequest", nil)
local auth = lastRecord("messaging")
t.eq(auth.call, "sendAuthRequest")
t.eq(auth.args[1], "snsapi_userinfo")
t.eq(#got, 0, "the response comes on a later frame")
t.ok(testhost.pumpUntil(function() return #got == 1 end), "login answered")
t.eq(got[1], "CODE-1", "the code text")
t.eq(select(2, call("getAuthCode", nil)), "CODE-1", "getAuthCode")
testshell.settings('{"messaging": {"authResponse": {"errCode": -4}}}')
call("sendAuthRequest", nil)
t.ok(testhost.pumpUntil(function() return #got == 2 end), "failed login answered")
t.eq(got[2], -4, "the failed login's errCode")
t.eq(select(2, call("getAuthCode", nil)), "CODE-1", "the last good code stays")
-- A share response reaches the same stored function with its errCode.
testshell.settings('{"messaging": {"sendResponse": {"errCode": 0}}}')
call("shareURLToWX", {url = "https://example.org/a", title = "T", description = "D"})
-- Without "scriptHandler" the stored id is released and 0 stored: nothing is called.
pumpFrames(3)
t.eq(#got, 2, "a share without a handler calls nothing")

-- Two shares with different functions: only the second is called.
local first, second = 0, 0
call("shareURLToWX", {url = "https://example.org/b", title = "T", description = "D",
                      scriptHandler = function() first = first + 1 end})
call("shareURLToWXPYQ", {url = "https://example.org/c", title = "T2", description = "D2",
                         scriptHandler = function(code) second = code + 100 end})
t.ok(testhost.pumpUntil(function() return second ~= 0 end), "share answered")
pumpFrames(2)
t.eq(first, 0, "the first function was released")
t.eq(second, 100, "the second gets errCode 0")
local shares = {}
for _, r in ipairs(testshell.records("messaging")) do
    if r.call == "sendMessage" then shares[#shares + 1] = r end
end
local pyq = shares[#shares]
t.eq(pyq.args[1], "webpage")
t.eq(pyq.args[2], "https://example.org/c")
t.eq(pyq.args[3], "T2")
t.eq(pyq.args[6], "false", "text mode off")
t.eq(pyq.args[7], "1", "timeline scene")
t.eq(shares[#shares - 1].args[7], "0", "chat scene")

-- Share an image: the file as JPEG and a 300-wide thumbnail.
local imagePath = TEST_FIXTURES .. "/images/halves.png"
call("shareImageToWX", {imgFilePath = imagePath})
local image = lastRecord("messaging")
t.eq(image.call, "sendMessage")
t.eq(image.args[1], "image")
t.ok(tonumber(image.args[2]) > 0, "the image as JPEG")
t.eq(image.args[5], tostring(300 * 300 * 4), "an 8x8 picture gives a 300x300 thumbnail")
t.eq(image.args[7], "0", "to a chat")
t.ok(testhost.logged("filePath:[" .. imagePath .. "]"), "the path is logged")

-- Payment: the time stamp crosses exactly (mended) and the result is only logged.
testshell.settings('{"messaging": {"payResponse": {"errCode": -2}}}')
local payResult
ok, payResult = call("jumpToBizPayMore", {wx_pay = "wxpay1", partnerId = "p", prepayId = "pp", nonceStr = "n",
                                          timeStamp = 4102444800, package = "Sign=WXPay", sign = "s"})
t.eq(payResult, "", "the empty text")
local payRecords = testshell.records("messaging")
t.eq(payRecords[#payRecords - 1].args[1], "wxpay1")
t.eq(payRecords[#payRecords - 1].args[2], "pay")
t.eq(payRecords[#payRecords].args[4], tostring(4102444800 % 2^32), "the time stamp's int value")
t.ok(testhost.logged("the time stamp is 4102444800"), "the whole time stamp is logged")
t.ok(testhost.pumpUntil(function() return testhost.logged("支付失败，retcode=-2") end), "payment result logged")

-- Requests from the messaging app arrive at onReq: as alerts.
testshell.clearRecords()
t.eq(testshell.openURL(testshell.requestURL("get")), true)
t.eq(testshell.openURL(testshell.requestURL("show", "Title", "Body", "extra", 12)), true)
t.eq(testshell.openURL(testshell.requestURL("launch")), true)
t.eq(testshell.openURL(testshell.requestURL("other")), true)
t.eq(testshell.openURL("otherapp://resp?kind=auth"), false, "another scheme is not the client's")
local alerts = testshell.records("application")
t.eq(#alerts, 3, "three kinds give alerts")
t.eq(alerts[1].args[1], "微信请求App提供内容")
t.eq(alerts[1].args[4], "1000")
t.eq(alerts[2].args[1], "微信请求App显示内容")
t.eq(alerts[2].args[2], "标题：Title \n内容：Body \n附带信息：extra \n缩略图:12u bytes\n\n")
t.eq(alerts[3].args[1], "从微信启动")
t.eq(alerts[3].args[3], "OK")

-- Clipboard: the text goes to the pasteboard and never to the log (made safe).
local secret = "s3cr3t-token"
t.eq(select(2, call("copyStr", {copystr = secret})), "")
t.eq(testhost.logged(secret), false, "the copied text is not logged")
t.ok(testhost.logged("copyStr"), "the copy is logged")

-- Web pages: http and https only (made safe).
testshell.clearRecords()
call("openWebURL", {webURL = "https://example.org/page"})
call("openWebURL", {webURL = "file:///etc/passwd"})
call("openWebURL", {webURL = "tel:123"})
local opened = testshell.records("application")
t.eq(#opened, 1, "only the https URL opened")
t.eq(opened[1].args[1], "https://example.org/page")
t.ok(testhost.logged("refuses"), "a refused URL is logged")

-- Device id through the keychain: made once, then read back.
testshell.settings('{"device": {"deviceIdentifier": "ID-ONE"}}')
local udid = select(2, call("getOpenUDID", nil))
t.eq(udid, "ID-ONE")
testshell.settings('{"device": {"deviceIdentifier": "ID-TWO"}}')
t.eq(select(2, call("getOpenUDID", nil)), "ID-ONE", "the keychain keeps the first")

-- Version.
testshell.settings('{"device": {"shortVersion": "2.3.1"}}')
t.eq(select(2, call("getVersionName", nil)), "2.3.1")

-- Battery: the level x 100, rounded; a desktop has none.
local batteryCases = {{'{"device": {"batteryLevel": 0.456}}', "46"}, {'{"device": {"batteryLevel": 1}}', "100"},
                      {'{"device": {"batteryLevel": -1}}', "-100"}}
for _, case in ipairs(batteryCases) do
    testshell.settings(case[1])
    t.eq(select(2, call("getDeviceBattery", nil)), case[2], case[1])
end
local monitoring = {}
for _, r in ipairs(testshell.records("device")) do
    if r.call == "setBatteryMonitoringEnabled" then monitoring[#monitoring + 1] = r.args[1] end
end
t.eq(monitoring[#monitoring - 1], "true", "monitoring on to read")
t.eq(monitoring[#monitoring], "false", "and off again")

-- Network type by the reachability rules.
local statusCases = {
    {0, nil, "12.0", "WIFI"},             -- kept: flags of 0 give WIFI
    {2, nil, "12.0", "WIFI"},
    {4, nil, "12.0", "WWAN"},
    {4 + 8, nil, "12.0", "WIFI"},
    {4 + 8 + 16, nil, "12.0", "WWAN"},
    {0x40002, "LTE", "12.0", "4G"},
    {0x40002, "EDGE", "12.0", "2G"},
    {0x40002, "GPRS", "12.0", "2G"},
    {0x40002, "HSDPA", "12.0", "3G"},
    {0x40002, nil, "12.0", "WIFI"},
    {0x40004, nil, "12.0", "WWAN"},
    {0x40003, nil, "6.1", "3G"},
    {0x40007, nil, "6.1", "2G"},
    {-1, nil, "12.0", ""},
}
for _, case in ipairs(statusCases) do
    local radio = case[2] and (', "radioTechnology": "' .. case[2] .. '"') or ""
    testshell.settings('{"device": {"reachabilityFlags": ' .. case[1] .. radio .. ', "systemVersion": "' .. case[3] .. '"}}')
    t.eq(select(2, call("getDeviceSignalStatus", nil)), case[4], "flags " .. case[1] .. " " .. tostring(case[2]))
end

-- Signal level from the status bar's signal view.
for _, case in ipairs({{-80, "3"}, {-90, "3"}, {-91, "2"}, {-95, "2"}, {-103, "2"}, {-104, "1"}, {-110, "1"},
                       {-113, "1"}, {-114, "0"}, {-120, "0"}}) do
    testshell.settings('{"device": {"signalStrengthRaw": ' .. case[1] .. '}}')
    t.eq(select(2, call("getDeviceSignalLevel", nil)), case[2], "signal " .. case[1])
end

-- Network protection: the group is "ipKey,uuidkey"; addresses in turn; an unknown group
-- ends the call as an exception.
testshell.settings('{"netProtection": {"groups": {"a,b": ["10.0.0.1", "10.0.0.2"]}}}')
t.eq(select(2, call("registerYunIP", {teamname = "team-7"})), "team-7")
t.eq(lastRecord("netProtection").args[1], "team-7")
t.eq(select(2, call("getYunIP", {ipKey = "a", uuidkey = "b"})), "10.0.0.1")
t.eq(lastRecord("netProtection").args[1], "a,b")
t.eq(select(2, call("getYunIP", {ipKey = "a", uuidkey = "b"})), "10.0.0.2")
t.eq(select(2, call("getYunIP", {ipKey = "a", uuidkey = "b"})), "10.0.0.1", "cycles")
ok, code = call("getYunIP", {ipKey = "x", uuidkey = "y"})
t.eq(ok, false)
t.eq(code, -4, "an unknown group")
t.ok(testhost.logged("EXCEPTION THROW:"), "the exception is logged")

-- Feedback: the page with its close button, the unread count of the previous fetch.
testshell.settings('{"feedback": {"controller": true, "unreadCount": 5}}')
testshell.clearRecords()
call("startFeedBack", nil)
t.eq(select(2, call("actionUnreadCountFetch", {})), 0, "0 right after startFeedBack")
t.ok(testhost.pumpUntil(function() return #testshell.records("application") > 0 end), "page presented")
local page = testshell.records("application")[1]
t.eq(page.call, "presentViewController")
t.eq(page.args[2], "反馈界面")
t.eq(page.args[3], "关闭")
t.eq(page.args[4], "true", "animated")
t.eq(select(2, call("actionUnreadCountFetch", {})), 5, "the count of the previous fetch")
t.ok(testhost.logged("调用成功，_feedbackNumber=5"))
t.eq(testshell.pressPresentedButton(), true)
local dismissed = lastRecord("application")
t.eq(dismissed.call, "dismissViewController")
t.eq(dismissed.args[2], "true")

-- Without a page: the banner with the error's "msg", or the fixed text.
for _, case in ipairs({{'{"feedback": {"controller": false, "errorMsg": "offline"}}', "offline"},
                       {'{"feedback": {"controller": false}}', "接口调用失败，请保持网络通畅！"}}) do
    testshell.settings(case[1])
    testshell.clearRecords()
    call("startFeedBack", nil)
    t.ok(testhost.pumpUntil(function() return #testshell.records("application") > 0 end), "banner")
    local banner = testshell.records("application")[1]
    t.eq(banner.call, "showMessageBar")
    t.eq(banner.args[1], case[2])
    t.eq(banner.args[2], "")
    t.eq(banner.args[3], "0")
end

t.done()
