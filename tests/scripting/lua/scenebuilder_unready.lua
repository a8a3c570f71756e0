-- A scene animation manager made by create() or new(), asked for the actions of no channel:
-- nothing to run (or an error naming the call), never a crash.
local t = require("testlib")

for _, manager in ipairs({ts.TSBAnimationManager:create(), ts.TSBAnimationManager:new()}) do
    for _, name in ipairs({"actionForCallbackChannel", "actionForSoundChannel"}) do
        local ok, action = pcall(manager[name], manager, nil)
        t.ok(not ok or action == nil, name .. " of no channel gives no action")
    end
end

t.done()
