-- Node handlers that edit the tree while it changes: a node's enter, exit or cleanup
-- handler adds, removes or clears nodes (its siblings, itself, its parent, the whole
-- scene) while its parent adds it, removes it, clears itself or the scene changes. The
-- change in progress finishes on what is still there, and the tree stays whole: every
-- child names the node that lists it as its parent, is listed once, and runs exactly when
-- that node runs; every node left as many times as it entered, and was cleaned up once
-- at most.
local t = require("testlib")

local director = ts.Director:getInstance()

-- The tree below `node` is whole; `what` names the case in failures.
local function whole(node, what)
    local seen = {}
    for _, child in ipairs(node:getChildren()) do
        t.ok(not seen[child], what .. ": " .. child:getName() .. " listed once")
        seen[child] = true
        t.ok(rawequal(child:getParent(), node), what .. ": " .. child:getName() .. " names its parent")
        t.eq(child:isRunning(), node:isRunning(), what .. ": " .. child:getName() .. " runs with its parent")
        whole(child, what)
    end
end

-- One case: a running scene holding `holder`, which holds a, b, c and d. Every node is
-- kept by the script (retain) so that it can be looked at after it leaves, and counts its
-- events. b's handler does `action` on `event`, each time the event comes.
local function runCase(what, event, action, operation)
    local scene = ts.Scene:create()
    scene:setName("scene")
    scene:retain()
    local nodes, counts = {}, {}
    local b, act
    local function track(name)
        local node = ts.Node:create()
        node:setName(name)
        node:retain()
        nodes[#nodes + 1] = node
        local count = {enter = 0, exit = 0, cleanup = 0, exitTransitionStart = 0, enterTransitionFinish = 0}
        counts[node] = count
        node:registerScriptHandler(function(name)
            count[name] = count[name] + 1
            if node == b and name == event then act() end
        end)
        return node
    end
    local holder = track("holder")
    scene:addChild(holder)
    local kids = {}
    for _, name in ipairs({"a", "b", "c", "d"}) do
        kids[name] = track(name)
        if name ~= "b" or operation ~= "addChild" then holder:addChild(kids[name]) end
    end
    b = kids.b
    local added = 0
    act = function()
        if action == "removes its siblings" then
            holder:removeChild(kids.a)
            holder:removeChild(kids.c)
        elseif action == "removes itself" then
            b:removeFromParent()
        elseif action == "clears its parent" then
            holder:removeAllChildren()
        elseif action == "removes its parent" then
            holder:removeFromParent()
        elseif action == "clears the scene" then
            scene:removeAllChildren()
        elseif action == "adds a sibling" then
            added = added + 1
            holder:addChild(track("added" .. added))
        end
    end
    if operation ~= "runScene" then testhost.runFrame(scene) end

    if operation == "removeChild" then
        holder:removeChild(b)
    elseif operation == "removeFromParent" then
        b:removeFromParent()
    elseif operation == "removeAllChildren" then
        holder:removeAllChildren()
    elseif operation == "replaceScene" then
        director:replaceScene(ts.Scene:create())
        testhost.runFrame()
    elseif operation == "runScene" then
        testhost.runFrame(scene)
    elseif operation == "addChild" then
        holder:addChild(b)
    end
    local label = string.format("%s (%s on %s)", what, action, event)
    whole(scene, label)
    if holder:getParent() ~= nil then whole(holder, label) end
    for _, node in ipairs(nodes) do
        local count = counts[node]
        local running = node:isRunning() and 1 or 0
        local name = label .. ": " .. node:getName()
        t.eq(count.enter - count.exit, running, name .. " left as often as it entered")
        -- Each removal that reaches a node cleans it up: the one under way and one a
        -- handler asked for.
        t.ok(count.cleanup <= 2, name .. " cleaned up too often: " .. count.cleanup)
        if node:getParent() == nil then t.eq(running, 0, name .. " runs only in the tree") end
    end
    -- The removal asked for finishes.
    if operation == "removeChild" or operation == "removeFromParent" or operation == "removeAllChildren" then
        t.eq(b:getParent(), nil, label .. ": b is out")
        t.eq(b:isRunning(), false, label .. ": b stopped")
    end
    if operation == "removeAllChildren" and action ~= "adds a sibling" then
        t.eq(holder:getChildrenCount(), 0, label .. ": the holder is empty")
    end
    -- d is touched only by clearing: it stays where it was otherwise.
    if action ~= "clears its parent" and action ~= "clears the scene" and operation ~= "removeAllChildren" then
        t.ok(rawequal(kids.d:getParent(), holder), label .. ": d stays")
    end
    for _, node in ipairs(nodes) do node:release() end
    scene:release()
end

local actions = {"removes its siblings", "removes itself", "clears its parent", "removes its parent",
                 "clears the scene", "adds a sibling"}

-- Leaving: b is removed by its parent, removes itself, its parent is cleared, or the scene
-- it is in is replaced.
for _, operation in ipairs({"removeChild", "removeFromParent", "removeAllChildren", "replaceScene"}) do
    for _, event in ipairs({"exitTransitionStart", "exit", "cleanup"}) do
        for _, action in ipairs(actions) do
            runCase(operation, event, action, operation)
        end
    end
end

-- Coming: b is added to the running holder, or the scene holding it starts.
for _, operation in ipairs({"addChild", "runScene"}) do
    for _, event in ipairs({"enter", "enterTransitionFinish"}) do
        for _, action in ipairs(actions) do
            runCase(operation, event, action, operation)
        end
    end
end

-- Every sibling still there after the handler enters with its scene, and none twice: a
-- handler that takes out the sibling before it does not make the loop skip the next one.
local scene = ts.Scene:create()
scene:retain()
local entered = {}
local row = {}
for i = 1, 5 do
    local node = ts.Node:create()
    row[i] = node
    scene:addChild(node)
    node:registerScriptHandler(function(name)
        if name ~= "enter" then return end
        entered[i] = (entered[i] or 0) + 1
        if i == 3 then scene:removeChild(row[2]) end
    end)
end
local listed = scene:getChildrenCount()  -- the five and the scene's camera
testhost.runFrame(scene)
t.eq(entered[4], 1, "the sibling after an earlier one's removal enters")
t.eq(entered[5], 1, "and the last")
t.eq(scene:getChildrenCount(), listed - 1, "one fewer listed")
whole(scene, "siblings entering")

-- Leaving likewise: a handler that takes out an earlier sibling during the scene's exit.
local exited = {}
for i = 1, 5 do
    if i ~= 2 then
        row[i]:registerScriptHandler(function(name)
            if name ~= "exit" then return end
            exited[i] = (exited[i] or 0) + 1
            if i == 3 then scene:removeChild(row[1]) end
        end)
    end
end
director:replaceScene(ts.Scene:create())
testhost.runFrame()
t.eq(exited[4], 1, "the sibling after an earlier one's removal leaves")
t.eq(exited[5], 1, "and the last")
whole(scene, "siblings leaving")
scene:release()

-- Deep: a grandchild's exit handler removes its grandparent from the running scene while
-- the scene clears itself.
local deep = ts.Scene:create()
local top = ts.Node:create()
local middle = ts.Node:create()
local leaf = ts.Node:create()
deep:addChild(top)
top:addChild(middle)
middle:addChild(leaf)
testhost.runFrame(deep)
leaf:registerScriptHandler(function(name)
    if name == "exit" then top:removeFromParent() end
end)
deep:removeAllChildren()
t.eq(deep:getChildrenCount(), ts.Scene:create():getChildrenCount(), "the scene cleared itself (its camera stays)")
whole(deep, "deep")

-- A protected child is a child: from a handler, the running scene as a protected child of
-- a node in its own tree is refused (the scene would visit itself without end).
local widget = ts.ProtectedNode:create()
widget:registerScriptHandler(function(name)
    if name == "enter" then widget:addProtectedChild(deep) end
end)
deep:addChild(widget)
t.eq(deep:getParent(), nil, "the scene as a protected child of its own node: refused")
t.ok(testhost.logged("addProtectedChild: the child is this node or one of its ancestors"), "and that is logged")
testhost.runFrame(deep)
whole(deep, "deep with a protected node")

t.done()
