-- Walks over a child list whose script handlers edit it, as a game writes them: a node's
-- children, a protected node's parts and a particle batch's emitters. The owner's fourth
-- child sorts, takes out, puts back, adds or clears the list from its handler while the
-- scene holding the owner starts, is replaced, or the owner is cleared. Each node's events
-- keep their order (enter and exit alternate, one exitTransitionStart before each exit,
-- cleanup only after an exit or on a node that never entered), every child still listed
-- ends where its owner is, a cleared owner keeps no child, and what a running node started in
-- its last enter runs while a node cleaned up keeps nothing running.
local t = require("testlib")

local director = ts.Director:getInstance()
local texture = ts.ParticleSun:create():getTexture()
local STARTED = 77

-- The first break of the order in `log` (a list of event names), or nil.
local function orderFault(log)
    local entered, running, started, finished, cleaned = false, false, false, false, false
    for i, event in ipairs(log) do
        local at = string.format("event %d (%s)", i, event)
        if event == "enter" then
            if running then return at .. ": enter while running" end
            entered, running, started, finished, cleaned = true, true, false, false, false
        elseif event == "enterTransitionFinish" then
            if not running or finished then return at .. ": not running, or finished twice" end
            finished = true
        elseif event == "exitTransitionStart" then
            if not running or started then return at .. ": not running, or started twice" end
            started = true
        elseif event == "exit" then
            if not running or not started then return at .. ": not running, or no exitTransitionStart" end
            running = false
        elseif event == "cleanup" then
            if running then return at .. ": cleanup while running" end
            if entered and cleaned then return at .. ": cleanup twice after one exit" end
            cleaned = true
        end
    end
    return nil
end

local function childrenOf(owner)
    return owner:getChildren()
end

-- The kinds of list: how the game makes, edits and reads each.
local kinds = {
    {
        name = "children",
        owner = function() return ts.Node:create() end,
        child = function() return ts.Node:create() end,
        add = function(owner, child, z) owner:addChild(child, z) end,
        remove = function(owner, child, cleanup) owner:removeChild(child, cleanup) end,
        setZ = function(_, child, z) child:setLocalZOrder(z) end,
        sort = function(owner) owner:sortAllChildren() end,
        removeAll = function(owner, cleanup) owner:removeAllChildrenWithCleanup(cleanup) end,
        listed = function(owner, node)
            for _, child in ipairs(childrenOf(owner)) do
                if rawequal(child, node) then return true end
            end
            return false
        end,
    },
    {
        name = "protected children",
        owner = function() return ts.ProtectedNode:create() end,
        child = function() return ts.Node:create() end,
        add = function(owner, child, z) owner:addProtectedChild(child, z, child:getTag()) end,
        remove = function(owner, child, cleanup) owner:removeProtectedChild(child, cleanup) end,
        setZ = function(owner, child, z) owner:reorderProtectedChild(child, z) end,
        sort = function(owner) owner:sortAllProtectedChildren() end,
        removeAll = function(owner, cleanup) owner:removeAllProtectedChildrenWithCleanup(cleanup) end,
        -- Each node has a tag of its own.
        listed = function(owner, node) return rawequal(owner:getProtectedChildByTag(node:getTag()), node) end,
    },
    {
        name = "particle batch",
        owner = function() return ts.ParticleBatchNode:createWithTexture(texture, 4) end,
        child = function() return ts.ParticleSystemQuad:createWithTotalParticles(2) end,
        add = function(owner, child, z) owner:addChild(child, z) end,
        remove = function(owner, child, cleanup) owner:removeChild(child, cleanup) end,
        setZ = function(_, child, z) child:setLocalZOrder(z) end,
        sort = function(owner) owner:sortAllChildren() end,
        removeAll = function(owner, cleanup) owner:removeAllChildrenWithCleanup(cleanup) end,
        listed = function(owner, node)
            for _, child in ipairs(childrenOf(owner)) do
                if rawequal(child, node) then return true end
            end
            return false
        end,
        -- An emitter names the batch while it is one of its emitters, and only then.
        check = function(owner, node, label)
            t.eq(rawequal(node:getBatchNode(), owner), rawequal(node:getParent(), owner),
                 label .. ": names the batch exactly while in it")
        end,
    },
}

-- Where the fourth child's handler edits: the event, and what drives the walk.
local points = {
    {event = "enter", drive = "the scene starts"},
    {event = "enterTransitionFinish", drive = "the scene starts"},
    {event = "exitTransitionStart", drive = "the scene is replaced"},
    {event = "exit", drive = "the scene is replaced"},
    {event = "cleanup", drive = "the scene is replaced"},
    {event = "exit", drive = "the owner is cleared"},
    {event = "cleanup", drive = "the owner is cleared"},
}

local edits = {
    {"sorts the last to the front and the first to the back", function(kind, owner, kids)
        kind.setZ(owner, kids[6], -1)
        kind.setZ(owner, kids[1], 1)
        kind.sort(owner)
    end},
    {"takes out the one before it", function(kind, owner, kids) kind.remove(owner, kids[2], false) end},
    {"takes out the one after it", function(kind, owner, kids) kind.remove(owner, kids[5], false) end},
    {"puts back the one before it", function(kind, owner, kids)
        kind.remove(owner, kids[2], false)
        kind.add(owner, kids[2], 0)
    end},
    {"adds one sorted to the front", function(kind, owner, _, make)
        kind.add(owner, make(), -1)
        kind.sort(owner)
    end},
    {"removes itself", function(kind, owner, kids) kind.remove(owner, kids[4], true) end},
    -- Without cleanup: one asked for again after a cleanup is the game's own.
    {"clears the list", function(kind, owner) kind.removeAll(owner, false) end},
}

local tags = 1000
local function runCase(kind, point, edit)
    local label = string.format("%s, %s, at the fourth child's %s: it %s", kind.name, point.drive, point.event,
                                edit[1])
    local scene = ts.Scene:create()
    local owner = kind.owner()
    owner:retain()
    scene:addChild(owner)
    local nodes, logs = {}, {}
    local function track(node)
        tags = tags + 1
        node:setTag(tags)
        node:setName("n" .. (#nodes + 1))
        node:retain()
        nodes[#nodes + 1] = node
        logs[node] = {}
        return node
    end
    local kids = {}
    for i = 1, 6 do
        kids[i] = track(kind.child())
        kind.add(owner, kids[i], 0)
    end
    local edited = false
    local function make() return track(kind.child()) end
    local function handle(node)
        node:registerScriptHandler(function(event)
            local log = logs[node]
            log[#log + 1] = event
            if event == "enter" and node:getActionByTag(STARTED) == nil then
                local action = ts.RepeatForever:create(ts.RotateBy:create(1, 90))
                action:setTag(STARTED)
                node:runAction(action)
            end
            if rawequal(node, kids[4]) and event == point.event and not edited then
                edited = true
                edit[2](kind, owner, kids, function()
                    local added = make()
                    handle(added)
                    return added
                end)
            end
        end)
    end
    for _, kid in ipairs(kids) do handle(kid) end

    testhost.runFrame(scene)
    if point.drive == "the scene is replaced" then
        director:replaceScene(ts.Scene:create())
        testhost.runFrame()
    elseif point.drive == "the owner is cleared" then
        kind.removeAll(owner, true)
    end
    t.ok(edited, label .. ": the handler ran")

    local rotations = {}
    for _, node in ipairs(nodes) do
        local name = label .. ": " .. node:getName()
        local log = logs[node]
        local fault = orderFault(log)
        t.ok(fault == nil, name .. ": " .. tostring(fault) .. " in " .. table.concat(log, ","))
        local last = log[#log]
        if kind.listed(owner, node) then
            t.ok(rawequal(node:getParent(), owner), name .. " names its owner")
            t.eq(node:isRunning(), owner:isRunning(), name .. " runs with its owner")
            if point.drive == "the scene starts" then
                t.eq(last, "enterTransitionFinish", name .. " finished entering")
            elseif point.drive == "the scene is replaced" then
                t.eq(last, "cleanup", name .. " went with its owner")
            end
            t.ok(point.drive ~= "the owner is cleared", name .. " is still listed after the clear")
        else
            t.ok(not rawequal(node:getParent(), owner), name .. " names an owner that does not list it")
            if node:getParent() == nil then t.eq(node:isRunning(), false, name .. " runs out of the tree") end
        end
        if last == "cleanup" then t.eq(node:getNumberOfRunningActions(), 0, name .. " kept an action") end
        if node:isRunning() then
            t.ok(node:getActionByTag(STARTED) ~= nil, name .. " runs without what its enter started")
            rotations[node] = node:getRotation()
        end
        if kind.check then kind.check(owner, node, name) end
    end
    -- An action's first step comes the frame after it started, and moves nothing.
    testhost.runFrame()
    testhost.runFrame()
    for node, rotation in pairs(rotations) do
        t.ok(node:getRotation() ~= rotation, label .. ": " .. node:getName() .. "'s action runs")
    end

    for _, node in ipairs(nodes) do
        node:unregisterScriptHandler()
        node:release()
    end
    owner:release()
end

for _, kind in ipairs(kinds) do
    for _, point in ipairs(points) do
        for _, edit in ipairs(edits) do runCase(kind, point, edit) end
    end
end

-- A protected node's part leaves inside the node's exit: a child's exit handler that takes
-- the node out (with cleanup) while its scene is replaced does not clean the part up first.
local scene = ts.Scene:create()
local widget = ts.ProtectedNode:create()
local child = ts.Node:create()
local part = ts.Node:create()
part:retain()
widget:addChild(child)
widget:addProtectedChild(part)
scene:addChild(widget)
local partLog = {}
part:registerScriptHandler(function(event) partLog[#partLog + 1] = event end)
child:registerScriptHandler(function(event)
    if event == "exit" then widget:removeFromParent() end
end)
testhost.runFrame(scene)
director:replaceScene(ts.Scene:create())
testhost.runFrame()
t.eq(table.concat(partLog, ","), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup",
     "the part exits before its node's cleanup")
part:unregisterScriptHandler()
part:release()

-- An emitter that takes itself out of a running batch in its enter handler leaves after its
-- enter, finishes nothing after, and no longer names the batch: once the batch is gone, it
-- draws alone in the scene.
scene = ts.Scene:create()
local batch = ts.ParticleBatchNode:createWithTexture(texture, 4)
scene:addChild(batch)
testhost.runFrame(scene)
local emitter = ts.ParticleSun:createWithTotalParticles(20)
emitter:retain()
local emitterLog = {}
emitter:registerScriptHandler(function(event)
    emitterLog[#emitterLog + 1] = event
    if event == "enter" then emitter:removeFromParent() end
end)
batch:addChild(emitter)
t.eq(table.concat(emitterLog, ","), "enter,exitTransitionStart,exit,cleanup", "the emitter's events")
t.eq(emitter:getBatchNode(), nil, "it no longer names the batch")
emitter:unregisterScriptHandler()
batch:removeFromParent()
batch = nil
collectgarbage()
testhost.runFrame()  -- the batch is freed with the frame's pool
emitter:setEmissionRate(100)
scene:addChild(emitter)
emitter:release()
testhost.runFrame()
testhost.runFrame()
t.ok(emitter:getParticleCount() > 0, "it steps and draws alone")

t.done()
