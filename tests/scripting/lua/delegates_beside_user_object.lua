-- The delegates a script gives a scroll view, a table view or a single-package updater (and a
-- table view's data source) live as long as their view or updater, whatever the script does
-- with the node's user object: they were kept as that object, and a game that stored its own
-- there (or cleared it) freed them under the view, which called them on its next scroll.
local t = require("testlib")

local scene = ts.Scene:create()
testhost.runFrame(scene)

-- What the script puts in the user object: its own object, or nothing.
local replacements = {
    {what = "its own object", value = function() return ts.Node:create() end},
    {what = "nothing", value = function() return nil end},
}

for _, case in ipairs(replacements) do
    -- A scroll view's scroll handler.
    local scrolls = 0
    local view = ts.ScrollView:create({width = 20, height = 20})
    view:setDelegate()
    view:registerScriptHandler(function() scrolls = scrolls + 1 end, 0)
    scene:addChild(view)
    view:setUserObject(case.value())
    collectgarbage()
    testhost.runFrame(scene)
    view:setContentOffset({x = -5, y = 0})
    t.ok(scrolls > 0, "scroll view, user object set to " .. case.what .. ": its delegate still hears the scroll")
    view:removeFromParent()

    -- A table view's data source and delegate.
    local asked, scrolled = 0, 0
    local tbl = ts.TableView:create({width = 40, height = 30})
    tbl:setDelegate()
    tbl:registerScriptHandler(function() return 40, 10 end, 6)
    tbl:registerScriptHandler(function(v)
        local cell = v:dequeueCell() or ts.TableViewCell:create()
        cell:setContentSize({width = 40, height = 10})
        return cell
    end, 7)
    tbl:registerScriptHandler(function()
        asked = asked + 1
        return 5
    end, 8)
    tbl:registerScriptHandler(function() scrolled = scrolled + 1 end, 0)
    scene:addChild(tbl)
    tbl:setUserObject(case.value())
    collectgarbage()
    testhost.runFrame(scene)
    tbl:reloadData()
    t.ok(asked > 0, "table view, user object set to " .. case.what .. ": its data source still answers")
    t.eq(#tbl:getContainer():getChildren(), 3, "table view, user object set to " .. case.what .. ": it shows its cells")
    tbl:setContentOffset({x = 0, y = -5})
    t.ok(scrolled > 0, "table view, user object set to " .. case.what .. ": its delegate still hears the scroll")
    tbl:removeFromParent()

    -- The scroll handler itself replaces the user object, then the view scrolls on.
    local heard = 0
    local own = ts.ScrollView:create({width = 20, height = 20})
    own:setDelegate()
    own:registerScriptHandler(function()
        heard = heard + 1
        if heard == 1 then
            own:setUserObject(case.value())
            collectgarbage()
        end
    end, 0)
    scene:addChild(own)
    testhost.runFrame(scene)
    own:setContentOffset({x = -5, y = 0})
    own:setContentOffset({x = -8, y = 0})
    t.eq(heard, 2, "scroll view, user object set to " .. case.what .. " by its scroll handler: it hears every scroll")
    own:removeFromParent()

    -- A single-package updater's error handler: nothing listens on port 1.
    local dir = ts.FileUtils:getInstance():getWritablePath() .. "delegates_beside_user_object/"
    os.execute("mkdir -p " .. dir)
    local updater = ts.AssetsManager:new("http://127.0.0.1:1/p.zip", "http://127.0.0.1:1/v.txt", dir)
    updater:retain()
    local errors = {}
    updater:setDelegate(function(code) errors[#errors + 1] = code end, 2)
    updater:setUserObject(case.value())
    collectgarbage()
    updater:checkUpdate()
    t.ok(testhost.pumpUntil(function() return #errors > 0 end),
         "updater, user object set to " .. case.what .. ": its delegate still hears the error")
    t.eq(errors[1], 1, "updater, user object set to " .. case.what .. ": a network error")
    updater:release()
    os.execute("rm -rf " .. dir)
end

t.done()
