-- Voice messages through the shell's class methods, against a local voice server: a
-- recording is compressed and uploaded, getVoiceUrl answers the upload's JSON, playVoice:
-- downloads and plays it; a cancelled recording is never uploaded; the scripts' plain
-- recorder asks for a format the platform cannot record and records nothing.
local t = require("testlib")

local function call(name, args)
    return LuaObjcBridge.callStaticMethod("AppController", name, args)
end

local function voiceUrl()
    local ok, result = call("getVoiceUrl", nil)
    t.eq(ok, true, "getVoiceUrl")
    return result
end

local base = testvoice.startServer()

t.eq(call("startVoice", nil), true, "startVoice")
t.eq(voiceUrl(), "", "nothing right after startVoice")
t.eq(call("stopVoice", nil), true, "stopVoice")
t.ok(testhost.pumpUntil(function() return voiceUrl() ~= "" end), "the upload answers")
local url = base .. "/voice/1.amr"
t.eq(voiceUrl(), '{"isok":"true", "url":"' .. url .. '", "duration":"0", "labelid":"1"}', "upload result")
t.ok(testvoice.get("/stats"):find('"uploads": 1,', 1, true) ~= nil, "one upload")

-- playVoice: with the URL of the result downloads the message and plays it.
local played = testvoice.plays()
t.eq(call("playVoice", {voiceUrl = url}), true, "playVoice:")
t.ok(testhost.pumpUntil(function() return testvoice.plays() > played end), "the message plays")
t.ok(testvoice.get("/stats"):find('"downloads": 1,', 1, true) ~= nil, "downloaded once")
-- Without a dictionary the bridge looks for "playVoice", which is no method.
t.eq(select(2, call("playVoice", nil)), -5, "playVoice without its dictionary")

-- A cancelled recording clears the result and is never uploaded.
call("startVoice", nil)
call("cancelVoice", nil)
t.eq(voiceUrl(), "", "cancelVoice clears the result")
call("startVoice", nil)
call("stopVoice", nil)
t.ok(testhost.pumpUntil(function() return voiceUrl() ~= "" end), "the next recording uploads")
t.ok(voiceUrl():find(base .. "/voice/2.amr", 1, true) ~= nil, "as the second upload, not the third")

-- The scripts' own recorder: the platform refuses its format; the error is logged.
call("startVoiceRecord", {voiceFilePath = testshell.writablePath() .. "/mine.amr"})
t.ok(testhost.logged("创建录音机对象时发生错误"), "the recorder's error is logged")
t.eq(call("stopVoiceRecord", nil), true, "stopVoiceRecord does nothing")

t.done()
