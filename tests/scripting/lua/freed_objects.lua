-- An object the engine freed keeps nothing of its script state: its fields are gone
-- at once, whatever the script still holds.
local t = require("testlib")

-- Each object is only autoreleased: the frame's pool frees it.
local dead = ts.Sprite:create()
dead.id = 5
dead:setTag(7)
t.eq(dead.id, 5, "a field while the object lives")
local kept = ts.Node:create()
local peer = {id = 6}
tolua.setpeer(kept, peer)
t.eq(kept.id, 6, "a peer field while the object lives")
testhost.runFrame()

t.eq(dead.id, nil, "a freed object reads no field")
t.eq(kept.id, nil, "nor does one whose peer table the script keeps")
t.eq(peer.id, 6, "the script's own table is left alone")
t.eq(tolua.getpeer(kept), nil, "the peer is no longer the object's")
t.raises(function() return dead:getTag() end, "invalid 'self'", "a method on a freed object")
collectgarbage("collect")
t.eq(kept.id, nil, "still none after a collection")

-- A namespace lives inside the properties it was read from: once Lua collects those, the
-- namespace the script kept reads no field and its methods raise.
local props = ts.Properties:createNonRefCounted("files/settings.properties")
local board = props:getNamespace("board", true)
t.eq(board:getString("rows"), "8", "a namespace read while its file lives")
board.seen = true
local again = props:getNamespace("board", true)
t.ok(rawequal(again, board) and again.seen, "one namespace, one userdata")
props, again = nil, nil
collectgarbage("collect")
t.eq(board.seen, nil, "the namespace of collected properties reads no field")
t.raises(function() return board:getString("rows") end, "invalid 'self'", "its methods")
-- So does one the script walked to.
props = ts.Properties:createNonRefCounted("files/settings.properties")
local walked = props:getNextNamespace()
t.eq(walked:getString("title"), "Tessera", "a namespace walked to while its file lives")
walked.seen = true
props = nil
collectgarbage("collect")
t.eq(walked.seen, nil, "a walked namespace of collected properties reads no field")
if walked.seen == nil then  -- else its methods would read freed memory
    t.raises(function() return walked:getString("title") end, "invalid 'self'", "a walked namespace's methods")
end

-- What a class deletes itself (a singleton's instance, a bundle, the default audio profile),
-- or the engine deletes on its own (the sound engine with the scene reader, the timeline
-- cache with the layout loader), reads no field once deleted, and what takes its place is a
-- new userdata.
local deleted = {
    {"a singleton", function() return ts.Sprite3DCache:getInstance() end,
        function() ts.Sprite3DCache:destroyInstance() end, "removeAllSprite3DData"},
    {"a bundle", function() return ts.Bundle3D:createBundle() end,
        function(bundle) ts.Bundle3D:destroyBundle(bundle) end, "getVersion"},
    {"the default profile", function() return tsexp.AudioEngine:getDefaultProfile() end,
        function() tsexp.AudioEngine["end"](tsexp.AudioEngine) end},
    {"the sound engine the scene reader ends", function() return ts.SimpleAudioEngine:getInstance() end,
        function() tss.SceneReader:destroyInstance() end, "getMusicVolume"},
    {"the timeline cache the layout loader ends", function() return tss.ActionTimelineCache:getInstance() end,
        function() ts.CsbLoader:destroyInstance() end, "createAction"},
    {"the scene reader", function() return tss.SceneReader:getInstance() end,
        function() tss.SceneReader:destroyInstance() end, "getAttachComponentType"},
    {"the action manager", function() return tss.ActionManagerEx:getInstance() end,
        function() tss.ActionManagerEx:destroyInstance() end, "releaseActions"},
    {"the layout loader", function() return ts.CsbLoader:getInstance() end,
        function() ts.CsbLoader:destroyInstance() end, "getJsonPath"},
    {"the user settings", function() return ts.UserDefault:getInstance() end,
        function() ts.UserDefault:destroyInstance() end, "flush"},
    {"the file utilities", function() return ts.FileUtils:getInstance() end,
        function() ts.FileUtils:destroyInstance() end, "getSearchPaths"},
}
for _, case in ipairs(deleted) do
    local what, make, delete, method = case[1], case[2], case[3], case[4]
    local object = make()
    object.mark = what
    delete(object)
    t.eq(object.mark, nil, what .. " reads no field once deleted")
    if method then
        t.raises(function() return object[method](object) end, "invalid 'self'", what .. "'s methods")
    end
    local later = make()
    t.ok(not rawequal(later, object), what .. ": the next one is a new userdata")
    t.eq(later.mark, nil, what .. ": with no field of the old")
    if what == "a bundle" then ts.Bundle3D:destroyBundle(later) end
end

t.done()
