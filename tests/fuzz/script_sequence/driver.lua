-- Plays a fuzz input as a game script would: a sequence of calls over a few slots of live
-- objects, with frames stepped between them. Loaded once by fuzz_script_sequence with its host
-- table (frame, pump, nap, verbose, fixtures, skip); returns {start, run, settle, clear}.
--
-- Byte format: an op is one byte (its index in OPS, modulo their count) followed by one byte
-- per letter of its argument kinds:
--   n  a node slot (scenes, sprites, labels, layers, transitions, 3D sprites, plain nodes)
--   a  an action slot        l  a listener slot      e  a scheduler entry slot
--   r  an other-object slot (textures, images, render textures)
--   o  any slot: low two bits pick the kind (n, a, l, r), the rest the slot
--   i  a small number, read by the op
--   b  a block: a length byte, then that many bytes of ops, run when its handler is called
-- Bytes missing at the end read as 0. tools/fuzz-sequence reads the op table below (the
-- `op("name", "kinds"` lines, in order) to turn the text form of tests/fuzz/script_sequence
-- into inputs and inputs back into text: keep one op to a line there.
local host = ...

local NODES, ACTIONS, LISTENERS, ENTRIES, REFS = 6, 4, 4, 4, 4
local MAX_DEPTH = 3      -- handlers inside handlers
local OP_BUDGET = 1500   -- calls an input may make, handlers' included
local FRAME_BUDGET = 240 -- frames an input may step
local SETTLE_TURNS = 400 -- turns waiting for answers to loads before the engine is brought back

-- By full path: a reset takes the search paths with the file utilities.
local T = host.fixtures
local FILES = {T .. "/scripting/fixtures/images/halves.png", T .. "/scene2d/fixtures/sheets/sheet.png",
               T .. "/scene2d/fixtures/sprites/quadrants.png", T .. "/3d/fixtures/textures/red.png", "missing.png"}
local MODELS = {T .. "/3d/fixtures/base_v0_7.c3b", T .. "/3d/fixtures/skinned.c3b", T .. "/3d/fixtures/base.c3t",
                T .. "/3d/fixtures/plain.obj", "missing.c3b"}
local SHEET = T .. "/scene2d/fixtures/sheets/sheet.plist"
local BITMAP_FONT = T .. "/text/fixtures/blocks.fnt"
local SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local EVENTS = {"enter", "exit", "cleanup", "enterTransitionFinish", "exitTransitionStart"}

local SKIPPED
local SKIP = host.skip or {} -- ops left out, by name
local S -- the input's state: slots, budgets, loads waiting for their answer

local OPS = {}
local function op(name, kinds, fn)
    OPS[#OPS + 1] = {name = name, kinds = kinds, fn = fn}
end

local function director() return ts.Director:getInstance() end
local function pick(list, i) return list[i % #list + 1] end
local function slot(size, b) return b % size + 1 end
local function node(b) return S.nodes[slot(NODES, b)] end
local function setNode(b, v) S.nodes[slot(NODES, b)] = v end
local function action(b) return S.actions[slot(ACTIONS, b)] end
local function ref(b) return S.refs[slot(REFS, b)] end

-- Any slot: the pool and index an `o` byte names.
local function anySlot(b)
    local pools = {{S.nodes, NODES}, {S.actions, ACTIONS}, {S.listeners, LISTENERS}, {S.refs, REFS}}
    local pool = pools[b % 4 + 1]
    return pool[1], math.floor(b / 4) % pool[2] + 1
end

local exec

-- A function the engine calls later that runs `body` one level deeper, while the input lasts.
local function handler(body, depth)
    local state = S
    return function(...)
        if state.live and depth < MAX_DEPTH then exec(body, depth + 1) end
    end
end

local function frames(depth, count)
    -- Only the top level steps frames: a handler runs inside one.
    if depth > 0 then return end
    for _ = 1, count do
        if S.framesLeft <= 0 then return end
        S.framesLeft = S.framesLeft - 1
        host.frame()
    end
end

-- The scene stack.
op("frame", "", function(d) frames(d, 1) end)
op("frames", "i", function(d, i) frames(d, i % 8 + 1) end)
op("runWithScene", "n", function(_, n) director():runWithScene(node(n)) end)
op("pushScene", "n", function(_, n) director():pushScene(node(n)) end)
op("popScene", "", function() director():popScene() end)
op("popToRootScene", "", function() director():popToRootScene() end)
op("popToSceneStackLevel", "i", function(_, i) director():popToSceneStackLevel(i % 5 - 1) end)
op("replaceScene", "n", function(_, n) director():replaceScene(node(n)) end)
op("transition", "nni", function(_, n, m, i)
    local kinds = {"TransitionFade", "TransitionSlideInL", "TransitionCrossFade", "TransitionMoveInR",
                   "TransitionTurnOffTiles", "TransitionProgressRadialCW", "TransitionShrinkGrow"}
    local duration = (math.floor(i / 8) % 4) * 0.05
    setNode(n, ts[pick(kinds, i)]:create(duration, node(m)))
end)
op("pageTurn", "nn", function(_, n, m) setNode(n, ts.TransitionPageTurn:create(0.05, node(m), true)) end)
op("pause", "", function() director():pause() end)
op("resume", "", function() director():resume() end)
op("reset", "", function() director():reset() end)
op("restart", "", function() director():restart() end)
op("end", "", function() director()["end"](director()) end)
op("purgeCachedData", "", function() director():purgeCachedData() end)
op("runningScene", "n", function(_, n) setNode(n, director():getRunningScene()) end)

-- Objects.
op("newScene", "n", function(_, n) setNode(n, ts.Scene:create()) end)
op("newNode", "n", function(_, n) setNode(n, ts.Node:create()) end)
op("newSprite", "ni", function(_, n, i)
    if i % 6 == 5 then setNode(n, ts.Sprite:create()) else setNode(n, ts.Sprite:create(pick(FILES, i))) end
end)
op("newFrameSprite", "n", function(_, n) setNode(n, ts.Sprite:createWithSpriteFrameName("plain.png")) end)
op("newLabel", "ni", function(_, n, i)
    local k = i % 3
    if k == 0 then
        setNode(n, ts.Label:createWithTTF("seq", SANS, 8 + i % 5))
    elseif k == 1 then
        setNode(n, ts.Label:createWithBMFont(BITMAP_FONT, "ab"))
    else
        setNode(n, ts.Label:createWithSystemFont("seq", "sans", 10))
    end
end)
op("newLayer", "ni", function(_, n, i)
    if i % 2 == 0 then setNode(n, ts.Layer:create()) else setNode(n, ts.LayerColor:create({r = 9, g = 9, b = 9, a = 255})) end
end)
op("newSprite3D", "ni", function(_, n, i) setNode(n, ts.Sprite3D:create(pick(MODELS, i))) end)
op("newParticles", "n", function(_, n) setNode(n, ts.ParticleSystemQuad:createWithTotalParticles(8)) end)
op("loadSprite3D", "nib", function(d, n, i, body)
    local state, run = S, handler(body, d)
    state.pending = state.pending + 1
    ts.Sprite3D:createAsync(pick(MODELS, i), function(sprite)
        state.pending = state.pending - 1
        if not state.live then return end
        setNode(n, sprite)
        run()
    end)
end)

-- The node tree, and handlers that call back into it.
op("addChild", "nni", function(_, n, m, i) node(n):addChild(node(m), i % 4 - 1) end)
op("removeChild", "nni", function(_, n, m, i) node(n):removeChild(node(m), i % 2 == 0) end)
op("removeFromParent", "n", function(_, n) node(n):removeFromParent() end)
op("removeAllChildren", "n", function(_, n) node(n):removeAllChildren() end)
op("reorderChild", "ni", function(_, n, i) node(n):setLocalZOrder(i % 5 - 2) end)
op("onEvent", "nib", function(d, n, i, body)
    local only = EVENTS[i % (#EVENTS + 1) + 1] -- nil: every event
    local run = handler(body, d)
    node(n):registerScriptHandler(function(event)
        if only == nil or event == only then run() end
    end)
end)
op("unregisterHandler", "n", function(_, n) node(n):unregisterScriptHandler() end)
op("cleanup", "n", function(_, n) node(n):cleanup() end)

-- Actions.
op("newAction", "ai", function(_, a, i)
    local k = i % 6
    local made
    if k == 0 then made = ts.MoveBy:create(0.05, {x = 3, y = 1})
    elseif k == 1 then made = ts.DelayTime:create(0.03)
    elseif k == 2 then made = ts.RepeatForever:create(ts.RotateBy:create(0.05, 30))
    elseif k == 3 then made = ts.Sequence:create(ts.DelayTime:create(0.02), ts.RemoveSelf:create())
    elseif k == 4 then made = ts.FadeOut:create(0.02)
    else made = ts.Sequence:create(ts.DelayTime:create(0.02), ts.Hide:create(), ts.Show:create()) end
    S.actions[slot(ACTIONS, a)] = made
end)
op("callFunc", "aib", function(d, a, i, body)
    local call = ts.CallFunc:create(handler(body, d))
    if i % 2 == 1 then call = ts.Sequence:create(ts.DelayTime:create(0.02 * (i % 4)), call) end
    S.actions[slot(ACTIONS, a)] = call
end)
op("runAction", "na", function(_, n, a) node(n):runAction(action(a)) end)
op("stopAction", "na", function(_, n, a) node(n):stopAction(action(a)) end)
op("stopAllActions", "n", function(_, n) node(n):stopAllActions() end)
op("removeAllActions", "", function() director():getActionManager():removeAllActions() end)
op("pauseTarget", "n", function(_, n) director():getActionManager():pauseTarget(node(n)) end)

-- The scheduler.
op("schedule", "eib", function(d, e, i, body)
    local entry = director():getScheduler():scheduleScriptFunc(handler(body, d), (i % 4) * 0.02, false)
    S.entries[slot(ENTRIES, e)] = entry
end)
op("unschedule", "e", function(_, e)
    director():getScheduler():unscheduleScriptEntry(S.entries[slot(ENTRIES, e)])
end)
op("scheduleUpdate", "nb", function(d, n, body) node(n):scheduleUpdateWithPriorityLua(handler(body, d), 0) end)
op("unscheduleUpdate", "n", function(_, n) node(n):unscheduleUpdate() end)

-- Event listeners, added and removed inside their own callbacks.
op("listen", "lib", function(d, l, i, body)
    local listener = ts.EventListenerCustom:create("seq" .. i % 2, handler(body, d))
    S.listeners[slot(LISTENERS, l)] = listener
    director():getEventDispatcher():addEventListenerWithFixedPriority(listener, i % 3 - 1)
end)
op("listenOnNode", "lnib", function(d, l, n, i, body)
    local listener = ts.EventListenerCustom:create("seq" .. i % 2, handler(body, d))
    S.listeners[slot(LISTENERS, l)] = listener
    director():getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, node(n))
end)
op("removeListener", "l", function(_, l)
    director():getEventDispatcher():removeEventListener(S.listeners[slot(LISTENERS, l)])
end)
op("removeAllListeners", "", function() director():getEventDispatcher():removeAllEventListeners() end)
op("dispatch", "i", function(_, i) director():getEventDispatcher():dispatchCustomEvent("seq" .. i % 2) end)

-- Caches.
op("addImage", "ri", function(_, r, i) S.refs[slot(REFS, r)] = director():getTextureCache():addImage(pick(FILES, i)) end)
op("addImageAsync", "rib", function(d, r, i, body)
    local state, run = S, handler(body, d)
    state.pending = state.pending + 1
    director():getTextureCache():addImageAsync(pick(FILES, i), function(texture)
        state.pending = state.pending - 1
        if not state.live then return end
        S.refs[slot(REFS, r)] = texture
        run()
    end)
end)
op("purgeTextures", "i", function(_, i)
    local cache = director():getTextureCache()
    if i % 3 == 0 then cache:removeUnusedTextures()
    elseif i % 3 == 1 then cache:removeAllTextures()
    else cache:unbindAllImageAsync() end
end)
op("spriteFrames", "i", function(_, i)
    local cache = ts.SpriteFrameCache:getInstance()
    local k = i % 4
    if k == 0 then cache:addSpriteFramesWithFile(SHEET)
    elseif k == 1 then cache:removeSpriteFrames()
    elseif k == 2 then cache:removeUnusedSpriteFrames()
    else cache:removeSpriteFramesFromFile(SHEET) end
end)
op("purgeFonts", "", function() ts.FontAtlasCache:purgeCachedData() end)
op("purge3D", "i", function(_, i)
    local cache = ts.Sprite3DCache:getInstance()
    if i % 2 == 0 then cache:removeAllSprite3DData() else cache:removeSprite3DData(pick(MODELS, i)) end
end)
op("newRenderTexture", "r", function(_, r) S.refs[slot(REFS, r)] = ts.RenderTexture:create(8, 8) end)
op("newImage", "rr", function(_, r, s) S.refs[slot(REFS, r)] = ref(s):newImage() end)
op("spriteFromTexture", "nr", function(_, n, r) setNode(n, ts.Sprite:createWithTexture(ref(r))) end)

-- References held by the script.
op("retain", "o", function(_, o)
    local pool, k = anySlot(o)
    local object = pool[k]
    object:retain()
    S.retained[#S.retained + 1] = object
end)
op("release", "o", function(_, o)
    local pool, k = anySlot(o)
    local object = pool[k]
    for j = #S.retained, 1, -1 do
        if rawequal(S.retained[j], object) then
            table.remove(S.retained, j)
            break
        end
    end
    object:release()
end)
op("drop", "o", function(_, o)
    local pool, k = anySlot(o)
    pool[k] = nil
end)
op("collect", "", function() collectgarbage("collect") end)

-- What an op left out by the host (host.skip) does.
SKIPPED = {name = "skipped", kinds = "", fn = function() end}

-- Runs the ops of `code`, each in its own protected call: a script error ends only that call.
exec = function(code, depth)
    local pos, size = 1, #code
    while pos <= size and S.budget > 0 do
        local o = OPS[code:byte(pos) % #OPS + 1]
        pos = pos + 1
        local args = {}
        for k = 1, #o.kinds do
            if o.kinds:sub(k, k) == "b" then
                local len = code:byte(pos) or 0
                args[k] = code:sub(pos + 1, pos + len)
                pos = pos + 1 + len
            else
                args[k] = code:byte(pos) or 0
                pos = pos + 1
            end
        end
        S.budget = S.budget - 1
        if SKIP[o.name] then o = SKIPPED end
        if host.verbose then io.stderr:write(string.rep("  ", depth), o.name, "\n") end
        local ok, err = pcall(o.fn, depth, unpack(args, 1, #args))
        if host.verbose and not ok then io.stderr:write(string.rep("  ", depth), "  error: ", tostring(err), "\n") end
    end
end

local M = {}

-- A new state and the game's first scene, running, in slot 0.
function M.start()
    S = {nodes = {}, actions = {}, listeners = {}, entries = {}, refs = {}, retained = {},
         budget = OP_BUDGET, framesLeft = FRAME_BUDGET, pending = 0, live = true}
    local root = ts.Scene:create()
    S.nodes[1] = root
    director():runWithScene(root)
    host.frame()
end

function M.run(bytes) exec(bytes, 0) end

-- Steps the engine until every load started has answered, for a bounded number of turns.
function M.settle()
    local turns = 0
    while S.pending > 0 and turns < SETTLE_TURNS do
        turns = turns + 1
        host.pump()
        if S.pending > 0 then host.nap() end
    end
end

-- Gives back the script's references and drops every slot: the input's objects can go.
function M.clear()
    S.live = false
    for j = #S.retained, 1, -1 do pcall(S.retained[j].release, S.retained[j]) end
    S = {live = false, pending = 0}
    collectgarbage("collect")
    collectgarbage("collect")
end

return M
