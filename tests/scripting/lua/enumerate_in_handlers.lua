-- Node:enumerateChildren with a function that changes the tree it walks: it takes out the
-- node walked, the node it was given, or the children one by one. The walk goes over the
-- children the node had when it reached them, skips those that left meanwhile, and hands
-- back the node it was called on, alive to the end of the frame.
local t = require("testlib")

local director = ts.Director:getInstance()

local function dead(object)
    return not pcall(function() return object:getReferenceCount() end)
end

-- A running scene holding `holder` (named so) with children kid1..kid<count>, each counting
-- its node events. Nothing but the tree keeps them once the frame has run.
local function tree(count)
    local scene = ts.Scene:create()
    local events = {}
    local function node(name)
        local n = ts.Node:create()
        n:setName(name)
        events[name] = {}
        n:registerScriptHandler(function(event) table.insert(events[name], event) end)
        return n
    end
    local holder = node("holder")
    scene:addChild(holder)
    local kids = {}
    for i = 1, count do
        kids[i] = node("kid" .. i)
        holder:addChild(kids[i])
    end
    testhost.runFrame(scene)
    t.eq(director:getRunningScene(), scene, "the scene runs")
    return scene, holder, kids, events
end

local function joined(list) return table.concat(list, ",") end

-- The function takes out the node being walked, which nothing else holds.
for _, pattern in ipairs({"kid.*", "//kid.*"}) do
    local scene, holder, _, events = tree(3)
    local seen = {}
    local walked = pattern == "kid.*" and holder or scene
    local returned = walked:enumerateChildren(pattern, function(n)
        seen[#seen + 1] = n:getName()
        if #seen == 1 then holder:removeFromParent() end
        return false
    end)
    t.eq(joined(seen), "kid1,kid2,kid3", pattern .. ": every child is walked")
    t.ok(rawequal(returned, walked), pattern .. ": the node it was called on comes back")
    t.eq(joined(events.holder), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup",
        pattern .. ": the node taken out left once, then was cleaned up")
    if walked == holder then
        t.eq(holder:getName(), "holder", pattern .. ": it lives to the frame's end")
        t.eq(holder:getParent(), nil, pattern .. ": out of the tree")
    else
        t.ok(dead(holder), pattern .. ": it is freed when the walk is done with it")
    end
    testhost.runFrame(scene)
    t.ok(dead(holder), pattern .. ": and is freed after the frame")
end

-- The node it was called on taken out: it comes back alive, to the end of the frame.
do
    local scene, holder = tree(2)
    local returned = holder:enumerateChildren("kid1", function() holder:removeFromParent() end)
    t.ok(rawequal(returned, holder), "the node taken out comes back")
    t.eq(returned:getName(), "holder", "alive")
    testhost.runFrame(scene)
    t.ok(dead(holder), "and freed after the frame")
end

-- Each child takes itself out: the next one is still walked.
do
    local scene, holder, kids, events = tree(4)
    local seen = {}
    holder:enumerateChildren("kid.*", function(n)
        seen[#seen + 1] = n:getName()
        n:removeFromParent()
    end)
    t.eq(joined(seen), "kid1,kid2,kid3,kid4", "children that take themselves out are all walked")
    t.eq(holder:getChildrenCount(), 0, "and all left")
    for i = 1, 4 do
        t.eq(joined(events["kid" .. i]), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup",
            "kid" .. i .. " left once, then was cleaned up")
        t.ok(dead(kids[i]), "kid" .. i .. " is freed")
    end
    testhost.runFrame(scene)
end

-- A search through the whole tree does not go down into a node taken out before its turn.
do
    local scene, holder = tree(2)
    local other = ts.Node:create()
    other:setName("other")
    scene:addChild(other)
    local deep = ts.Node:create()
    deep:setName("kid7")
    other:addChild(deep)
    local seen = {}
    scene:enumerateChildren("//kid.*", function(n)
        seen[#seen + 1] = n:getName()
        other:removeFromParent()
    end)
    t.eq(joined(seen), "kid1,kid2", "the branch taken out is not searched")
    testhost.runFrame(scene)
end

-- A child taken out before its turn is not walked; one added during the walk is not either.
do
    local scene, holder, kids = tree(3)
    local seen = {}
    holder:enumerateChildren("kid.*", function(n)
        seen[#seen + 1] = n:getName()
        if n:getName() == "kid1" then
            kids[2]:removeFromParent()
            local late = ts.Node:create()
            late:setName("kid9")
            holder:addChild(late)
        end
    end)
    t.eq(joined(seen), "kid1,kid3", "the child that left is skipped, the one added waits")
    seen = {}
    holder:enumerateChildren("kid.*", function(n) seen[#seen + 1] = n:getName() end)
    t.eq(joined(seen), "kid1,kid3,kid9", "the next walk sees the tree as it is")
    testhost.runFrame(scene)
end

t.done()
