-- The audio modules from scripts: "tsexp.AudioProfile" fields, "tsexp.AudioEngine" with its
-- finish callback, and "ts.SimpleAudioEngine" under its Lua names.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local fixtures = here .. "../../audio/fixtures/"
local tone = fixtures .. "tone440_mono16_22k_short.wav"

-- Profiles: made by scripts, fields read and written directly.
local profile = tsexp.AudioProfile:new()
t.eq(profile.name, "", "new profile name")
t.eq(profile.maxInstances, 0, "new profile maxInstances")
t.eq(profile.minDelay, 0, "new profile minDelay")
profile.name = "ui"
profile.maxInstances = 3.7
profile.minDelay = 0.25
t.eq(profile.name, "ui")
t.eq(profile.maxInstances, 3, "maxInstances is truncated")
t.eq(profile.minDelay, 0.25)
profile.name = nil
t.eq(profile.name, "ui", "a value without text leaves the name")

local engine = tsexp.AudioEngine
t.eq(engine:setMaxAudioInstance(25), false)
t.eq(engine:getMaxAudioInstance(), 24)
t.eq(engine:play2d(fixtures .. "missing.wav"), -1)

profile.minDelay = 0
local id = engine:play2d(tone, false, 0.5, profile)
t.ok(id >= 0, "play2d gives an id")
t.eq(engine:getProfile(id).name, "ui")
t.eq(engine:getProfile("ui").maxInstances, 3)
t.eq(engine:getVolume(id), 0.5)
t.eq(engine:isLoop(id), false)

t.raises(function() engine:setFinishCallback(id) end,
         "tsexp.AudioEngine:setFinishCallback has wrong number of arguments: 1, was expecting 2")

local finished = {}
engine:setFinishCallback(id, function(audioID, path)
    finished[#finished + 1] = {audioID, path}
end)
local deadline = os.time() + 5
while #finished == 0 and os.time() <= deadline do
    testhost.runFrame()
end
t.eq(#finished, 1, "the finish callback runs once")
if finished[1] then
    t.eq(finished[1][1], id, "finished id")
    t.eq(finished[1][2], tone, "finished path")
end
t.eq(engine:getState(id), -1, "a finished id is no longer live")

-- The simple audio engine under its Lua names.
local simple = ts.SimpleAudioEngine:getInstance()
simple:setEffectsVolume(1.7)
t.eq(simple:getEffectsVolume(), 1, "effects volume is clamped")
simple:setMusicVolume(0.5)
t.eq(simple:getMusicVolume(), 0.5)
simple:preloadEffect(tone)
local effect = simple:playEffect(tone)
t.ok(effect < 0xFEEDBAB, "playEffect gives a source")
t.eq(simple:playEffect(fixtures .. "missing.wav"), 0xFEEDBAB, "a missing effect cannot play")
simple:stopEffect(effect)
simple:playMusic(fixtures .. "tone660.ogg", true)
t.eq(simple:isMusicPlaying(), true)
simple:stopMusic()
t.eq(simple:isMusicPlaying(), false)

engine["end"](engine)  -- "end" is a Lua keyword: reached by index
ts.SimpleAudioEngine:destroyInstance()
t.done()
