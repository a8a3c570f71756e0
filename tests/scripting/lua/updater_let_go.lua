-- A game keeps its single-package updater in the scene, updates, and checks again later; the
-- error handler takes the updater out of the scene, which alone held it. The updater lives to
-- the end of that frame: the "no new version" ending still puts the storage first in the
-- search paths, and nothing is called after it.
local t = require("testlib")

local root = os.tmpname()
os.remove(root)
t.ok(os.execute("mkdir -p " .. root .. "/served " .. root .. "/single"), "scratch directories")
t.writeFile(root .. "/served/v.txt", "3")
t.ok(os.execute("cd " .. root .. "/served && printf 'packaged' > inner.txt && zip -q p.zip inner.txt"), "zip")
local base = "http://127.0.0.1:" .. testnet.startUpdate(root .. "/served")
local storage = root .. "/single/"
local files = ts.FileUtils:getInstance()
local savedPaths = files:getSearchPaths()

local scene = ts.Scene:create()
testhost.runFrame(scene)
local children = scene:getChildrenCount()
local updater = ts.AssetsManager:new(base .. "/files/p.zip", base .. "/files/v.txt", storage)
scene:addChild(updater)
local notices = {}
updater:setDelegate(function() notices[#notices + 1] = "success" end, 1)
updater:setDelegate(function(code)
    notices[#notices + 1] = "error " .. code
    updater:removeFromParent()
end, 2)
updater:deleteVersion()
t.eq(updater:checkUpdate(), true)
t.ok(testhost.pumpUntil(function() return #notices > 0 end), "the first check ended")
t.eq(notices[1], "success", "updated")
testhost.runFrame()  -- the frame's pool lets go: the scene alone holds the updater

files:setSearchPaths(savedPaths)
t.eq(updater:checkUpdate(), true)
t.ok(testhost.pumpUntil(function() return #notices > 1 end), "the second check ended")
t.eq(notices[2], "error 2", "no new version")
t.eq(files:getSearchPaths()[1], storage, "the storage is searched first")
testhost.runFrame()
testhost.runFrame()
t.eq(#notices, 2, "each check ended once")
t.eq(scene:getChildrenCount(), children, "out of the scene")

files:setSearchPaths(savedPaths)
os.execute("rm -rf " .. root)
t.done()
