-- Models read on the I/O worker while the script makes and frees objects: the bundles the
-- worker frees are forgotten on the main thread, every load is answered, and every object
-- the script makes is its own userdata.
local t = require("testlib")

local here = debug.getinfo(1, "S").source:match("^@?(.*/)")
ts.FileUtils:getInstance():addSearchPath(here .. "../../3d/fixtures/", true)

-- Bundles made, marked and freed, and nodes given fields and a handler (they go with the
-- frame), meanwhile.
local made, wrong = 0, 0
local function churn(times)
    local bundles = {}
    for i = 1, times do
        made = made + 1
        local bundle = ts.Bundle3D:createBundle()
        if bundle.mark ~= nil then wrong = wrong + 1 end
        bundle.mark = made
        bundles[i] = bundle
        local node = ts.Node:create()
        if node.mark ~= nil then wrong = wrong + 1 end
        node.mark = made
        node:registerScriptHandler(function() end)
    end
    for _, bundle in ipairs(bundles) do
        ts.Bundle3D:destroyBundle(bundle)
        if bundle.mark ~= nil then wrong = wrong + 1 end
    end
end

-- No answer comes before the next frame, so none of these comes from the cache: each model
-- is read on the worker, through a bundle that the worker frees, while the script goes on.
local models = {"base_v0_7.c3b", "skinned.c3b", "base.c3t", "skinned.c3t", "base_v0_3.c3b"}
local loads, answered, loaded = 400, 0, 0
for i = 1, loads do
    ts.Sprite3D:createAsync(models[i % #models + 1], function(sprite)
        answered = answered + 1
        if sprite ~= nil and sprite:getMeshCount() > 0 then loaded = loaded + 1 end
    end)
    churn(3)
end

-- Answers are taken up while the script goes on making objects; a load that does not
-- answer within 5 s ends the wait.
while answered < loads do
    local before = answered
    if not testhost.pumpUntil(function()
        churn(1)
        return answered > before
    end) then
        break
    end
end
testhost.runFrame()
t.eq(answered, loads, "every load answered")
t.eq(loaded, loads, "with a sprite")
t.eq(wrong, 0, "objects made meanwhile that read another's field")

t.done()
