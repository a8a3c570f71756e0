-- A transition set as the director's notification node runs over the running scene without
-- a parent. Its own enter handler resets the director and starts a new game: the transition
-- has left by then, so it neither turns the input off nor enters its scenes. The new game
-- takes touches and no other scene runs. The frame is 64x48 pixels.
local t = require("testlib")

local director = ts.Director:getInstance()

local events = {}
local function watch(node, name)
    events[name] = {}
    node:registerScriptHandler(function(event) table.insert(events[name], event) end)
    return node
end
local function eventsOf(name) return table.concat(events[name] or {}, ",") end

-- Enter and exit alternate starting with enter, one exitTransitionStart before each exit,
-- cleanup only while not entered. Whether the node has left (or never entered).
local function wellFormed(name)
    local inside, startedExit = false, false
    for i, event in ipairs(events[name]) do
        local where = string.format("%s, event %d of %s", name, i, eventsOf(name))
        if event == "enter" then
            t.ok(not inside, where .. ": entered twice")
            inside, startedExit = true, false
        elseif event == "exitTransitionStart" then
            t.ok(inside and not startedExit, where .. ": exitTransitionStart out of turn")
            startedExit = true
        elseif event == "exit" then
            t.ok(inside and startedExit, where .. ": exit out of turn")
            inside = false
        elseif event == "cleanup" then
            t.ok(not inside, where .. ": cleanup while entered")
        end
    end
    return not inside
end

-- The game the handler starts after its reset: a scene with a touch listener and an action.
local game = {touched = 0}
local function startGame()
    game.scene = watch(ts.Scene:create(), "game")
    game.mover = ts.Node:create()
    game.scene:addChild(game.mover)
    local listener = ts.EventListenerTouchOneByOne:create()
    listener:registerScriptHandler(function()
        game.touched = game.touched + 1
        return true
    end, 40)
    director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, game.scene)
    game.mover:runAction(ts.MoveBy:create(1, {x = 30, y = 0}))
    director:runWithScene(game.scene)
end

local out = watch(ts.Scene:create(), "out")
testhost.runFrame(out)
local incoming = watch(ts.Scene:create(), "in")
local transition = watch(ts.TransitionMoveInL:create(0.1, incoming), "T")
local resets = 0
transition:registerScriptHandler(function(event)
    table.insert(events.T, event)
    if event == "enter" and resets == 0 then
        resets = resets + 1
        director:reset()
        startGame()
    end
end)
director:setNotificationNode(transition)

t.eq(resets, 1, "the enter handler reset")
t.eq(eventsOf("T"), "enter,exitTransitionStart,exit,cleanup", "the transition left in its enter and did no more")
t.eq(eventsOf("out"), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup",
     "the running scene left with the reset and was not entered again")
t.eq(eventsOf("in"), "", "the incoming scene never entered")
t.eq(director:getNotificationNode(), nil, "the reset let the transition go")

testhost.runFrame()
testhost.runFrame()
t.eq(director:getRunningScene(), game.scene, "the new game's scene runs")
t.eq(eventsOf("game"), "enter,enterTransitionFinish", "it entered once")
local x = game.mover:getPositionX()
testhost.runFrame()
t.ok(game.mover:getPositionX() > x, "its action moves")
testhost.touch("began", 32, 24)
testhost.touch("ended", 32, 24)
t.eq(game.touched, 1, "input reaches it")
for _, name in ipairs({"T", "in", "out"}) do
    t.ok(wellFormed(name), "the " .. name .. " scene does not run: " .. eventsOf(name))
end

t.done()
