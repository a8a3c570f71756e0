-- A manifest nested far deeper than any update writes: the updater made from a script
-- refuses it (not loaded, nothing crashes), and one just inside the bound loads.
local t = require("testlib")

local root = os.tmpname()
os.remove(root)
t.ok(os.execute("mkdir -p " .. root .. "/storage"), "scratch directories")
local function manifestWith(extra)
    return '{"packageUrl":"http://127.0.0.1:1/pkg","version":"1","assets":{},"searchPaths":[],"extra":' ..
        extra .. '}'
end

local cases = {
    { name = "deep", extra = string.rep("[", 200000) .. string.rep("]", 200000), loaded = false },
    { name = "over", extra = string.rep("[", 64) .. string.rep("]", 64), loaded = false },
    { name = "deepest", extra = string.rep("[", 63) .. string.rep("]", 63), loaded = true },
}
for _, c in ipairs(cases) do
    local path = root .. "/" .. c.name .. ".manifest"
    t.writeFile(path, manifestWith(c.extra))
    local am = ts.AssetsManagerEx:create(path, root .. "/storage")
    t.eq(am:getLocalManifest():isLoaded(), c.loaded, c.name)
    os.remove(path)
end
os.execute("rm -rf " .. root)
t.done()
