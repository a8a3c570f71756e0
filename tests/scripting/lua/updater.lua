-- The updaters from scripts, against the updater tests' server: ts.AssetsManagerEx with
-- its listener and events, ts.Manifest read-only, ts.AssetsManager with a Lua delegate.
local t = require("testlib")

local root = os.tmpname()
os.remove(root)
t.ok(os.execute("mkdir -p " .. root .. "/served/pkg " .. root .. "/bundle"), "scratch directories")
local write = t.writeFile
local function read(path)
    local f = io.open(path, "rb")
    if not f then return nil end
    local text = f:read("*a")
    f:close()
    return text
end

local base = "http://127.0.0.1:" .. testnet.startUpdate(root .. "/served")
local function manifest(version, assets)
    return '{"packageUrl":"' .. base .. '/files/pkg","remoteManifestUrl":"' .. base ..
        '/files/project.manifest","version":"' .. version .. '","assets":{' .. assets ..
        '},"searchPaths":[]}'
end
write(root .. "/served/pkg/hello.lua", "return 'hello from the update'")
write(root .. "/served/project.manifest", manifest("2", '"hello.lua":{"md5":"unchecked"}'))
write(root .. "/bundle/project.manifest", manifest("1", ""))

-- The manifest-driven updater.
local am = ts.AssetsManagerEx:create(root .. "/bundle/project.manifest", root .. "/storage")
t.eq(tolua.type(am), "ts.AssetsManagerEx")
am:retain()
t.eq(am:getStoragePath(), root .. "/storage/")
local localManifest = am:getLocalManifest()
t.eq(tolua.type(localManifest), "ts.Manifest")
t.eq(localManifest:getVersion(), "1")
t.eq(localManifest:isLoaded(), true)
t.eq(localManifest:getManifestFileUrl(), base .. "/files/project.manifest")
t.eq(localManifest:getPackageUrl(), base .. "/files/pkg/")
t.eq(localManifest.loadFile, nil, "manifests are read-only for scripts")

local codes, assets = {}, {}
local listener = ts.EventListenerAssetsManagerEx:create(am, function(event)
    t.eq(tolua.type(event), "ts.EventAssetsManagerEx")
    codes[#codes + 1] = event:getEventCode()
    if event:getEventCode() == 6 then assets[#assets + 1] = event:getAssetId() end
end)
t.eq(tolua.type(listener), "ts.EventListenerAssetsManagerEx")
local dispatcher = ts.Director:getInstance():getEventDispatcher()
dispatcher:addEventListenerWithFixedPriority(listener, 1)
t.raises(function() ts.EventListenerAssetsManagerEx:create(am) end, "wrong number of arguments: 1, was expecting 2 \n")

am:update()
t.ok(testhost.pumpUntil(function() return codes[#codes] == 8 end), "UPDATE_DONE")
t.eq(am:getState(), 10, "CURRENT")
t.eq(assets[1], "hello.lua")
t.eq(am:getLocalManifest():getVersion(), "2")
t.eq(read(root .. "/storage/hello.lua"), "return 'hello from the update'")
t.eq(ts.FileUtils:getInstance():getSearchPaths()[1], root .. "/storage/")
dispatcher:removeEventListener(listener)
am:release()

-- The single-package updater with a delegate of Lua functions (0 progress, 1 success, 2 error).
write(root .. "/served/v.txt", "5")
t.ok(os.execute("cd " .. root .. "/served && printf 'packaged' > inner.txt && zip -q p.zip inner.txt"), "zip")
local sp = ts.AssetsManager:new(base .. "/files/p.zip", base .. "/files/v.txt", root .. "/single/")
t.eq(tolua.type(sp), "ts.AssetsManager")
sp:retain()
local succeeded, errors, progress = false, {}, -1
sp:setDelegate(function(percent) progress = percent end, 0)
sp:setDelegate(function() succeeded = true end, 1)
sp:setDelegate(function(code) errors[#errors + 1] = code end, 2)
t.raises(function() sp:setDelegate(function() end) end, "wrong number of arguments: 1, was expecting 2")
os.execute("mkdir -p " .. root .. "/single")
sp:deleteVersion()
t.eq(sp:checkUpdate(), true)
t.ok(testhost.pumpUntil(function() return succeeded or #errors > 0 end), "single package ended")
t.eq(succeeded, true)
t.eq(progress, 100)
t.eq(read(root .. "/single/inner.txt"), "packaged")
t.eq(sp:getVersion(), "5")
-- The same version again is no news: error 2.
sp:checkUpdate()
t.ok(testhost.pumpUntil(function() return #errors > 0 end), "second check")
t.eq(errors[1], 2)
sp:release()
os.execute("rm -rf " .. root)
t.done()
