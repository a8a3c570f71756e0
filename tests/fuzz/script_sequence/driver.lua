-- Plays a fuzz input as a game script would: a sequence of calls over a few slots of live
-- objects, with frames stepped between them. Loaded once by fuzz_script_sequence with its host
-- table (frame, pump, nap, touch, type, underRunning, keepCycle, keptNodes, fail, verbose,
-- fixtures, skip, checks, reach); returns {start, run, settle, drain, clear, checks}.
--
-- Byte format: an op is one byte (its index in OPS, modulo their count) followed by one byte
-- per letter of its argument kinds:
--   n  a node slot (scenes, sprites, labels, layers, transitions, 3D sprites, plain nodes)
--   a  an action slot        l  a listener slot      e  a scheduler entry slot
--   r  an other-object slot (textures, images, render textures)
--   o  any slot: low two bits pick the kind (n, a, l, r), the rest the slot
--   i  a small number, read by the op
--   f  a function by name: three bytes, a number below 2^24 that picks, of the functions the
--      op chooses from ordered by a hash of their names (nameHash), the first whose hash is
--      at or after it; tools/fuzz-sequence writes a name as its hash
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
-- Calls that cost several of the budget's, so that an input made of little else stays well
-- within the fuzzer's time limit per input: text fields and menus render text (a font lookup
-- and a bitmap), a physics scene makes two worlds, and a full collection walks the whole heap.
local OP_COST = {newTextField = 8, newMenu = 4, newPhysicsScene = 4, collect = 4, newImageMenu = 4, newEditBox = 8,
                 newNavMesh = 4, call = 2, method = 2}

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
local UI = T .. "/ui/fixtures/"
local SKELETON = T .. "/editor-support/fixtures/skeleton/"
local ANIMATIONS = {"wave", "back", "hold"}
local ARMATURE = T .. "/editor-support/fixtures/armature/hero.ExportJson"
local BONES = {"body", "head", "arm", "weapon"}
local MOVEMENTS = {"walk", "idle"}
local TIMELINE = T .. "/editor-support/fixtures/csd/frames.csd" -- its frame event is on the track tagged 8
local TEXTS = {"ab", "\n", "xyz", "\b", "1"} -- "\b": a backspace

-- The oracle: rules the engine keeps whatever a script does, checked as the input plays. A
-- broken one stops the run (host.fail) naming the node and the events it received. Each can be
-- turned off here (or with TESSERA_FUZZ_SEQUENCE_CHECKS=-name, +name, all, none) while the
-- engine is mended.
local CHECKS = {
    alternate = true,  -- a node's enter and exit alternate, starting with enter
    exitStart = true,  -- one exitTransitionStart before each exit
    finish = true,     -- enterTransitionFinish only to a node that is entered
    cleanup = true,    -- cleanup only on a node that is not entered, unless the script asked for it
    state = true,      -- after each call, a node's events agree with isRunning
    running = true,    -- after each call, a node runs exactly when the running scene reaches it
    dispatcher = true, -- the event dispatcher is on while no transition runs
    ancestors = true,  -- no node keeps one of its own keepers
    stay = true,       -- a frame whose scene change comes back to the running scene sends it no event
    follow = true,     -- every node a tracked one keeps is tracked too (widgets' own parts...)
    answered = true,   -- a load answers, unless a reset, restart, end or unbind came after it was asked
    freed = true,      -- every object an input made is gone once the engine is reset (host)
}
for word in (host.checks or ""):gmatch("[^,]+") do
    local sign, name = word:match("^([+-]?)(%w+)$")
    if name == "all" or name == "none" then
        for k in pairs(CHECKS) do CHECKS[k] = name == "all" end
    elseif name ~= nil and CHECKS[name] ~= nil then
        CHECKS[name] = sign ~= "-"
    else
        error("TESSERA_FUZZ_SEQUENCE_CHECKS: no check named " .. word)
    end
end

local SKIPPED
local SKIP = host.skip or {} -- ops left out, by name
local S -- the input's state: slots, budgets, loads waiting for their answer

local OPS = {}
local function op(name, kinds, fn)
    OPS[#OPS + 1] = {name = name, kinds = kinds, fn = fn}
end

local function director() return ts.Director:getInstance() end
-- The director, for a change of its scenes: a frame in which a handler changes them is no
-- frame whose scene change was asked before it (check "stay").
local function stack()
    S.sceneCalled = true
    return director()
end
-- A load asked for is counted until it answers. One asked before a reset, restart, end or unbind
-- (which may drop it) need not answer; any other must (check "answered").
local function asked(what)
    local load = {dropped = S.ended, what = what} -- after an end, or a call that may stop loading
    S.pending = S.pending + 1
    S.loads[load] = true
    return load
end
local function answered(state, load)
    state.pending = state.pending - 1
    state.loads[load] = nil
end
local function dropLoads()
    for load in pairs(S.loads) do load.dropped = true end
end

local function pick(list, i) return list[i % #list + 1] end
local function slot(size, b) return b % size + 1 end
local function node(b) return S.nodes[slot(NODES, b)] end
local track
local function setNode(b, v)
    S.nodes[slot(NODES, b)] = v
    track(v, S.opName, slot(NODES, b) - 1)
end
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

local broken
-- One frame. A running scene that is still the running scene after it, when nothing in the
-- frame reset the director or called a node's events itself, gets no event from it: a scene
-- change that came back to it (pushed and popped, say) leaves it alone.
local function frame()
    local scene = director():getRunningScene()
    local rec = scene ~= nil and S.records[scene] or nil
    local before = rec ~= nil and #rec.events or 0
    S.sceneCalled = false
    local was = director()
    host.frame()
    -- The director ended in the frame (a pop of the last scene, say): its loads went with it.
    if not rawequal(director(), was) then
        dropLoads()
        S.ended = true
    end
    if CHECKS.stay and rec ~= nil and not rec.lost and not S.sceneCalled and director():getRunningScene() == scene then
        for k = before + 1, #rec.events do
            if rec.events[k] ~= "cleanup" then
                broken(rec, "stay", "the running scene before and after a frame got " .. rec.events[k] .. " in it")
            end
        end
    end
end

local function frames(depth, count)
    -- Only the top level steps frames: a handler runs inside one.
    if depth > 0 then return end
    for _ = 1, count do
        if S.framesLeft <= 0 then return end
        S.framesLeft = S.framesLeft - 1
        frame()
    end
end

-- Each node the input makes or reaches is tracked: a record of the events it received, kept by
-- a node event handler of the driver's own, which also runs the handler an op gave the node.
local function describe(rec)
    local where = rec.slot ~= nil and " into slot " .. rec.slot or ""
    return string.format("node #%d (%s, from %s%s)", rec.id, rec.kind, rec.origin, where)
end

broken = function(rec, check, what)
    local events = rec.events
    local shown = table.concat(events, " ", math.max(1, #events - 40))
    if #events > 41 then shown = "... " .. shown end
    host.fail(string.format("%s: %s (check %q); its events: %s", describe(rec), what, check, shown))
end

-- Whether a script's own cleanup call is under way on the node, or on one above it when the
-- walk reaches it (a node added below meanwhile is walked too).
local function excused(state, node)
    local at = node
    for _ = 1, 64 do
        if at == nil then return false end
        if state.excused[at] then return true end
        local ok, parent = pcall(at.getParent, at)
        at = ok and parent or nil
    end
    return false
end

local function record(state, rec, event)
    rec.events[#rec.events + 1] = event
    if host.verbose then io.stderr:write(string.rep("  ", state.depth + 1), "event: #", rec.id, " ", event, "\n") end
    if rec.lost then return end
    if event == "enter" then
        if rec.entered and not rec.unsure and CHECKS.alternate then broken(rec, "alternate", "entered twice without an exit") end
        rec.entered, rec.starts, rec.unsure = true, 0, false
    elseif event == "enterTransitionFinish" then
        if not rec.entered and not rec.unsure and CHECKS.finish then
            broken(rec, "finish", "enterTransitionFinish while not entered")
        end
    elseif event == "exitTransitionStart" then
        if rec.entered then
            rec.starts = rec.starts + 1
            if rec.starts > 1 and CHECKS.exitStart then
                broken(rec, "exitStart", "exitTransitionStart twice before one exit")
            end
        end
    elseif event == "exit" then
        if not rec.unsure then
            if not rec.entered and CHECKS.alternate then broken(rec, "alternate", "exit without an enter before it") end
            if rec.entered and rec.starts == 0 and CHECKS.exitStart then
                broken(rec, "exitStart", "exit without exitTransitionStart before it")
            end
        end
        rec.entered, rec.unsure = false, false
    elseif event == "cleanup" then
        if rec.entered and not rec.unsure and CHECKS.cleanup and not excused(state, rec.node) then
            broken(rec, "cleanup", "cleanup while entered")
        end
    end
end

-- A node reached for the first time inside a handler, or already running, may be halfway
-- through its events: its first enter or exit is taken as it comes.
track = function(node, origin, index)
    local state = S
    if node == nil or not state.checking or state.records[node] ~= nil or state.untracked[node] then return end
    -- A text field's inner field does not run the enter step, by design: it gets exits only.
    if tolua.type(node) == "tsui.UITSTextField" then return end
    local ok, running = pcall(node.isRunning, node)
    if not ok then return end
    local rec = {node = node, id = #state.tracked + 1, kind = tolua.type(node), origin = origin or "?",
                 slot = index, events = {}, entered = running, starts = 0,
                 unsure = running or state.depth > 0}
    state.records[node] = rec
    state.tracked[#state.tracked + 1] = rec
    -- A handler an op gave the node before it was tracked runs on.
    rec.user = state.handlers[node]
    -- Node's own: table and scroll views take their delegate's handlers under the same name.
    ts.Node.registerScriptHandler(node, function(event)
        if not state.live then return end
        record(state, rec, event)
        if rec.user ~= nil then rec.user(event) end
    end)
end

-- Every node the tracked ones and the running scene keep is tracked too, as it is reached: a
-- widget's own parts (titles, renderers, a scroll view's container and bars), a menu item's
-- label, a bone's displays, what a call made.
local function followAll()
    local roots = {}
    for _, rec in ipairs(S.tracked) do
        if not rec.dead and pcall(rec.node.isRunning, rec.node) then roots[#roots + 1] = rec.node end
    end
    for _, kept in ipairs(host.keptNodes(roots, true)) do
        if S.records[kept[1]] == nil then
            local keeper = kept[3] and S.records[kept[3]]
            track(kept[1], keeper and string.format("%s of #%d", kept[2], keeper.id) or "the running scene")
        end
    end
end

-- After each top-level call: the tree, the dispatcher and what keeps what.
local function checkAll(where)
    if not S.checking then return end
    if CHECKS.follow then followAll() end
    local live, nodes = {}, {}
    for _, rec in ipairs(S.tracked) do
        if not rec.dead then
            local ok, running = pcall(rec.node.isRunning, rec.node)
            if ok then
                live[#live + 1] = rec
                nodes[#nodes + 1] = rec.node
                rec.running = running
            else
                rec.dead = true
            end
        end
    end
    if CHECKS.running then
        local under = host.underRunning(nodes)
        for k, rec in ipairs(live) do
            if S.handRun[rec.node] then
                if rec.running == (under[k] == true) then S.handRun[rec.node] = nil end
            elseif rec.running and not under[k] then
                broken(rec, "running", "running outside the running scene's tree " .. where)
            elseif under[k] and not rec.running then
                broken(rec, "running", "not running under the running scene " .. where)
            end
        end
    end
    if CHECKS.state then
        for _, rec in ipairs(live) do
            if not rec.lost and not rec.unsure and rec.entered ~= rec.running then
                broken(rec, "state", string.format("its events say %s but isRunning is %s %s",
                    rec.entered and "entered" or "not entered", tostring(rec.running), where))
            end
        end
    end
    -- A director takes input once it has a view (one made anew after an end has none yet).
    if CHECKS.dispatcher and not S.dispatcherSet and director():getOpenGLView() ~= nil then
        local scene, notification = director():getRunningScene(), director():getNotificationNode()
        -- A transition runs as the running scene, or as the notification node the director entered.
        local transition = scene ~= nil and scene:isTransitionScene() or
            notification ~= nil and notification.isTransitionScene ~= nil and notification:isTransitionScene() and
            notification:isRunning()
        if not transition and not director():getEventDispatcher():isEnabled() then
            host.fail("the event dispatcher is off while no transition runs " .. where ..
                      " (check \"dispatcher\"); running scene: " ..
                      (scene and (S.records[scene] and describe(S.records[scene]) or tolua.type(scene)) or "none"))
        end
    end
    if CHECKS.ancestors then
        local cycle = host.keepCycle(nodes)
        if cycle ~= nil then
            cycle = cycle:gsub("@(%d+)@", function(k)
                local rec = live[tonumber(k)]
                return describe(rec) .. " [" .. table.concat(rec.events, " ") .. "]"
            end)
            host.fail(cycle .. " " .. where .. " (check \"ancestors\")")
        end
    end
end

-- A node's events called by the script itself (cleanup, onEnter, onExit...) are the script's
-- choice, not the engine's order: while the call runs, the cleanups of the node and of all it
-- keeps (its cleanup's walk) are excused; after a call of enter or exit events, each of them
-- takes its next enter or exit as it comes.
local function scriptEvents(target, fn, unsure)
    local reached = {}
    for _, kept in ipairs(host.keptNodes({target}, false)) do reached[#reached + 1] = kept[1] end
    for _, each in ipairs(reached) do S.excused[each] = (S.excused[each] or 0) + 1 end
    S.sceneCalled = true
    local ok, err = pcall(fn)
    for _, each in ipairs(reached) do
        S.excused[each] = S.excused[each] > 1 and S.excused[each] - 1 or nil
        local rec = S.records[each]
        if unsure and rec ~= nil then rec.unsure = true end
    end
    -- Entered or left by hand, a node may run outside the running scene's tree, or stop under
    -- it: the script's doing, until its running state fits its place again.
    if unsure and pcall(target.isRunning, target) then
        for _, kept in ipairs(host.keptNodes({target}, false)) do S.handRun[kept[1]] = true end
        for _, each in ipairs(reached) do S.handRun[each] = true end
    end
    if not ok then error(err, 0) end
end

-- What a script can reach: the binding sweep's discovery (tests/sweep/reach.lua). Objects its
-- recipes keep alive are kept until the input's end.
local facts = host.reach
facts.hold = function(x)
    if S ~= nil and S.live then
        x:retain()
        S.retained[#S.retained + 1] = x
    end
end
-- The catalogue below is built once by loops over every binding: compiled, their traces buy
-- nothing (the sweep runs without the compiler for the same reason), and with them in the
-- process the leak checker's scan faulted in about a third of the seed replays ("Tracer caught
-- signal 11", at the first input's check). The compiler is back on for the inputs.
jit.off()
local reach = assert(loadfile(facts.sweepDir .. "/reach.lua"))(facts)

-- A name's hash, below 2^24, as tools/fuzz-sequence computes it for an `f` argument.
local function nameHash(name)
    local h = 0
    for k = 1, #name do h = (h * 31 + name:byte(k)) % 16777216 end
    return h
end

local function byHash(list)
    table.sort(list, function(x, y)
        if x.hash ~= y.hash then return x.hash < y.hash end
        return x.key < y.key
    end)
    return list
end

-- The entry of `list` (ordered by hash) that `value` picks: the first whose hash is at or after
-- it, else the first.
local function pickByHash(list, value)
    local lo, hi = 1, #list
    if hi == 0 or list[hi].hash < value then return list[1] end
    while lo < hi do
        local mid = math.floor((lo + hi) / 2)
        if list[mid].hash < value then lo = mid + 1 else hi = mid end
    end
    return list[lo]
end

-- Left out besides the sweep's skips and known failures (every call of a function they name
-- any call of is left out here: a sequence's arguments are not the sweep's): what the harness
-- keeps from one input to the next (the one view and GL context of the process), and
-- LuaSocket, whose calls wait on the network by design (accept, receive and select without a
-- timeout, sleep; the sweep's skips name those its own calls reach).
local NOT_CALLED = {["end"] = "ts.GLView", setOpenGLView = "ts.Director"}
local function unitLeftOut(name)
    return name:match("^socket") ~= nil or name:match("^tcp{") ~= nil or name:match("^udp{") ~= nil or
        name:match("^mime") ~= nil or name:match("^ltn12") ~= nil
end
local LEFT_OUT = {}
for _, list in ipairs({reach.LISTS.skip, reach.LISTS.known}) do
    for key in pairs(list) do LEFT_OUT[key:match("^[^(%s]+")] = true end
end
local function callLeftOut(unitName, name)
    if LEFT_OUT[unitName .. ":" .. name] then return true end
    return NOT_CALLED[name] ~= nil and reach.isA(unitName, NOT_CALLED[name])
end

local UNIT_OF = {}
local CALLS = {}
for _, unit in ipairs(reach.UNITS) do
    UNIT_OF[unit.name] = unit
    if not unitLeftOut(unit.name) then
        for _, name in ipairs(unit.functions) do
            if not callLeftOut(unit.name, name) then
                local key = unit.name .. ":" .. name
                CALLS[#CALLS + 1] = {hash = nameHash(key), key = key, unit = unit, name = name}
            end
        end
    end
end
byHash(CALLS)
jit.flush()
jit.on()

-- A class's functions and those of its bases, by the hash of their names.
local METHODS = {}
local function methodsOf(typeName)
    if METHODS[typeName] ~= nil then return METHODS[typeName] end
    local list, seen, t = {}, {}, typeName
    while t ~= nil and t ~= "" and not unitLeftOut(t) do
        local unit = UNIT_OF[t]
        for _, name in ipairs(unit ~= nil and unit.functions or {}) do
            if not seen[name] and not callLeftOut(t, name) then
                seen[name] = true
                list[#list + 1] = {hash = nameHash(name), key = name, unit = unit, name = name}
            end
        end
        local class = reach.SIGNATURES[t]
        t = class and class.base
    end
    METHODS[typeName] = byHash(list)
    return METHODS[typeName]
end

-- Names a string argument may get: the sweep's, and names the fixtures and the engine use.
-- Relative ones only: a path is the scratch directory's (the harness's working directory).
local WORDS = {"sweep", "PhysicsBody", "body", "arm", "walk", "idle", "hero", "wave", "seq0", ""}
local ODD_NUMBERS = {}
for _, v in ipairs(reach.BAD) do ODD_NUMBERS[#ODD_NUMBERS + 1] = v end
for _, v in ipairs(reach.BAD_NUMBERS) do ODD_NUMBERS[#ODD_NUMBERS + 1] = v end

-- The b-th object of the slots whose class is `typeName` or derives from it.
local function fitting(typeName, b)
    local found = {}
    for _, pool in ipairs({S.nodes, S.actions, S.listeners, S.refs}) do
        for k = 1, NODES do
            local object = pool[k]
            if type(object) == "userdata" and reach.isA(tolua.type(object), typeName) then found[#found + 1] = object end
        end
    end
    return found[1] ~= nil and found[b % #found + 1] or nil
end

-- A new object of the class, made the first way the sweep knows that makes one.
local function made(typeName)
    for _, way in ipairs(reach.waysFor(typeName)) do
        local ok, object = pcall(way.fn)
        if ok and type(object) == "userdata" then return object end
    end
    return nil
end

-- An argument of kind `kind` (nil: unknown, a hand-written function's) from source byte v:
-- v % 8 picks a value of the kind (0, 7), an object of the slots that fits it (1), any slot (2),
-- the op's handler (3), an odd value (4), a small number (5), a node slot (6).
local function argument(kind, v, run)
    local k, rest = v % 8, math.floor(v / 8)
    local objectKind, typeName = (kind or ""):match("^(%a+):(.+)$")
    local object
    if k == 0 or k == 7 then
        if kind == nil then return k == 0 and 1 or pick(WORDS, rest) end
        if typeName == nil then
            if kind == "string" then return pick(WORDS, rest) end
            return reach.evaluate(reach.GOOD[kind] or "nil")
        end
        object = made(typeName)
    elseif k == 1 then
        object = typeName ~= nil and fitting(typeName, rest) or nil
        if object == nil then
            local pool, slotIndex = anySlot(rest)
            object = pool[slotIndex]
        end
    elseif k == 2 then
        local pool, slotIndex = anySlot(rest)
        return pool[slotIndex]
    elseif k == 3 then
        return run
    elseif k == 4 then
        return reach.evaluate(pick((kind == nil or reach.NUMBER_KINDS[kind]) and ODD_NUMBERS or reach.BAD, rest))
    elseif k == 5 then
        return rest
    else
        return node(rest)
    end
    if objectKind == "objects" then return {object} end
    return object
end

-- What the script may do to the driver's own watch: its node event handlers replaced
-- (the node's events are not seen any more), the dispatcher turned off, node events called.
local NODE_EVENT_CALLS = {onEnter = true, onExit = true, onEnterTransitionDidFinish = true,
                          onExitTransitionDidStart = true, cleanup = true}
local HANDLER_CALLS = {registerScriptHandler = true, unregisterScriptHandler = true,
                       removeObjectAllHandlers = true, removeObjectHandler = true}

local function isNode(value)
    return type(value) == "userdata" and reach.isA(tolua.type(value), "ts.Node")
end

local function keepResult(value, b)
    if type(value) ~= "userdata" then return end
    local typeName = tolua.type(value)
    if reach.isA(typeName, "ts.Node") then setNode(b, value)
    elseif reach.isA(typeName, "ts.Action") then S.actions[slot(ACTIONS, b)] = value
    elseif reach.isA(typeName, "ts.EventListener") then S.listeners[slot(LISTENERS, b)] = value
    else S.refs[slot(REFS, b)] = value end
end

local function callEntry(d, entry, self, hasSelf, sources, choice, body)
    local signature = reach.signature(entry.unit.name, entry.name)
    local kinds, count = {}, math.floor(choice / 4) % 4
    if signature ~= nil and #signature > 0 then
        local overload = signature[choice % #signature + 1]
        count = overload.required + math.min(math.floor(choice / 4) % 4, #overload - overload.required)
        for p = 1, count do kinds[p] = overload[p] end
    end
    local run = handler(body, d)
    local function fn()
        run()
        return true
    end
    local args = {}
    for p = 1, count do args[p] = argument(kinds[p], sources[p] or 0, fn) end
    if host.verbose then io.stderr:write(string.rep("  ", d), "  ", entry.unit.name, ":", entry.name, "\n") end
    local target = reach.resolve(entry.unit.table, entry.name)
    local call = function()
        if hasSelf then return target(self, unpack(args, 1, count)) end
        return target(unpack(args, 1, count))
    end
    if HANDLER_CALLS[entry.name] then
        for _, value in pairs({self, args[1]}) do
            if isNode(value) then
                local rec = S.records[value]
                if rec ~= nil then rec.lost = true else S.untracked[value] = true end
            end
        end
    end
    if entry.name == "setEnabled" and self ~= nil and reach.isA(tolua.type(self), "ts.EventDispatcher") then
        S.dispatcherSet = true
    end
    if reach.isA(entry.unit.name, "ts.Director") then S.sceneCalled = true end
    if reach.isA(entry.unit.name, "ts.Director") or reach.isA(entry.unit.name, "ts.TextureCache") or
        entry.name:match("[Uu]nbind") or entry.name:match("[Rr]eset") or entry.name == "end" then
        -- Its loads may go (a reset, an unbind), or every later one (the loader's thread ended).
        dropLoads()
        S.ended = true
    end
    local result
    if NODE_EVENT_CALLS[entry.name] and isNode(self) then
        scriptEvents(self, function() result = call() end, entry.name ~= "cleanup")
    else
        result = call()
    end
    keepResult(result, math.floor(choice / 16))
end

-- The scene stack.
op("frame", "", function(d) frames(d, 1) end)
op("frames", "i", function(d, i) frames(d, i % 8 + 1) end)
op("runWithScene", "n", function(_, n) stack():runWithScene(node(n)) end)
op("pushScene", "n", function(_, n) stack():pushScene(node(n)) end)
op("popScene", "", function() stack():popScene() end)
op("popToRootScene", "", function() stack():popToRootScene() end)
op("popToSceneStackLevel", "i", function(_, i) stack():popToSceneStackLevel(i % 5 - 1) end)
op("replaceScene", "n", function(_, n) stack():replaceScene(node(n)) end)
op("transition", "nni", function(_, n, m, i)
    local kinds = {"TransitionFade", "TransitionSlideInL", "TransitionCrossFade", "TransitionMoveInR",
                   "TransitionTurnOffTiles", "TransitionProgressRadialCW", "TransitionShrinkGrow"}
    local duration = (math.floor(i / 8) % 4) * 0.05
    setNode(n, ts[pick(kinds, i)]:create(duration, node(m)))
end)
op("pageTurn", "nn", function(_, n, m) setNode(n, ts.TransitionPageTurn:create(0.05, node(m), true)) end)
op("pause", "", function() director():pause() end)
op("resume", "", function() director():resume() end)
op("reset", "", function()
    dropLoads()
    stack():reset()
end)
op("restart", "", function()
    dropLoads()
    S.ended = true -- done at the next pass, which drops the loads asked for until then
    stack():restart()
end)
op("end", "", function()
    dropLoads()
    S.ended = true -- the director's loads go with it at the next pass
    stack()["end"](stack())
end)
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
    local load = asked("loadSprite3D " .. pick(MODELS, i))
    ts.Sprite3D:createAsync(pick(MODELS, i), function(sprite)
        answered(state, load)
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
    local target = node(n)
    local function fn(event)
        if only == nil or event == only then run() end
    end
    -- A tracked node keeps the driver's handler, which runs this one.
    local rec = target ~= nil and S.records[target] or nil
    if rec ~= nil and not rec.lost then
        rec.user = fn
    else
        target:registerScriptHandler(fn)
        if rec == nil then S.handlers[target] = fn end
    end
end)
op("unregisterHandler", "n", function(_, n)
    local target = node(n)
    target:unregisterScriptHandler()
    -- Its events are not seen any more.
    if S.records[target] ~= nil then S.records[target].lost = true end
end)
op("cleanup", "n", function(_, n)
    local target = node(n)
    scriptEvents(target, function() target:cleanup() end)
end)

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
    local load = asked("addImageAsync " .. pick(FILES, i))
    director():getTextureCache():addImageAsync(pick(FILES, i), function(texture)
        answered(state, load)
        if not state.live then return end
        S.refs[slot(REFS, r)] = texture
        run()
    end)
end)
op("purgeTextures", "i", function(_, i)
    local cache = director():getTextureCache()
    if i % 3 == 0 then cache:removeUnusedTextures()
    elseif i % 3 == 1 then cache:removeAllTextures()
    else
        dropLoads()
        cache:unbindAllImageAsync()
    end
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
op("newImage", "rr", function(_, r, s)
    -- The image is handed over: the script's own reference, given back at the input's end.
    local image = ref(s):newImage()
    S.refs[slot(REFS, r)] = image
    if image ~= nil then S.retained[#S.retained + 1] = image end
end)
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

-- Input through the view, as the touch screen and keyboard give it (points, origin top left).
op("touch", "iii", function(_, i, x, y) host.touch(i % 4, x % 32, y % 32) end)
op("tap", "ii", function(_, x, y)
    host.touch(0, x % 32, y % 32)
    host.touch(2, x % 32, y % 32)
end)
op("drag", "iiii", function(_, x, y, u, v)
    x, y, u, v = x % 32, y % 32, u % 32, v % 32
    host.touch(0, x, y)
    for k = 1, 4 do host.touch(1, x + (u - x) * k / 4, y + (v - y) * k / 4) end
    host.touch(2, u, v)
end)
op("type", "i", function(_, i) host.type(pick(TEXTS, i)) end)
op("listenTouch", "lnib", function(d, l, n, i, body)
    local listener = ts.EventListenerTouchOneByOne:create()
    local run, phase = handler(body, d), i % 4
    for k = 0, 3 do
        listener:registerScriptHandler(function()
            if k == phase then run() end
            return true
        end, 40 + k)
    end
    listener:setSwallowTouches(math.floor(i / 4) % 2 == 1)
    S.listeners[slot(LISTENERS, l)] = listener
    director():getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, node(n))
end)

-- Widgets, each the size of the view.
local function newRow(k, owner)
    local row = tsui.Layout:create()
    row:setContentSize({width = 32, height = 12})
    row:setTouchEnabled(true)
    row:setTag(k)
    track(row, owner)
    return row
end
op("newButton", "ni", function(_, n, i)
    local button = tsui.Button:create(UI .. "button.png")
    button:ignoreContentAdaptWithSize(i % 2 == 0)
    button:setContentSize({width = 32, height = 32})
    button:setPosition({x = 16, y = 16})
    setNode(n, button)
end)
op("newScroller", "ni", function(_, n, i)
    local k, view = i % 3
    if k == 0 then
        view = tsui.ScrollView:create()
        view:setInnerContainerSize({width = 32, height = 96})
        view:addChild(newRow(1, "newScroller"))
    elseif k == 1 then
        view = tsui.ListView:create()
        view:setItemsMargin(2)
        for r = 1, 6 do view:pushBackCustomItem(newRow(r, "newScroller")) end
    else
        view = tsui.PageView:create()
        for r = 1, 3 do view:addPage(newRow(r, "newScroller")) end
    end
    view:setContentSize({width = 32, height = 32})
    if math.floor(i / 3) % 2 == 1 then view:setClippingType(1) end
    setNode(n, view)
end)
op("newTextField", "ni", function(_, n, i)
    local field = tsui.TextField:create("name", "sans", 12)
    field:ignoreContentAdaptWithSize(false)
    field:setContentSize({width = 32, height = 32})
    field:setPosition({x = 16, y = 16})
    if i % 2 == 1 then
        field:setMaxLengthEnabled(true)
        field:setMaxLength(3)
    end
    setNode(n, field)
end)
-- A widget's listener: i % 4 picks touch, click, the widget's own events or a list's scroll
-- events; the rest the event kind that runs the block (any, then 0, 1, ...).
op("widgetListener", "nib", function(d, n, i, body)
    local widget, run = node(n), handler(body, d)
    local only = math.floor(i / 4) % 12 - 1
    local function fn(_, kind)
        if only < 0 or kind == only then run() end
    end
    local k = i % 4
    if k == 0 then widget:addTouchEventListener(fn)
    elseif k == 1 then widget:addClickEventListener(fn)
    elseif k == 2 or widget.addScrollViewEventListener == nil then widget:addEventListener(fn)
    else widget:addScrollViewEventListener(fn) end
end)
-- An item of a list or page view, a menu's item, or any node's child, into a slot.
op("item", "nni", function(_, n, m, i)
    local holder = node(m)
    local items = holder.getItems ~= nil and holder:getItems() or holder:getChildren()
    setNode(n, items[i % #items + 1])
end)

-- Menus of font items, one above the other at the view's centre.
op("newMenu", "ni", function(_, n, i)
    local menu = ts.Menu:create()
    for k = 1, i % 3 + 1 do
        local item = ts.MenuItemFont:create("m" .. k)
        menu:addChild(item)
        track(item, "newMenu")
    end
    menu:alignItemsVertically()
    setNode(n, menu)
end)
op("menuTap", "nb", function(d, n, body) node(n):registerScriptTapHandler(handler(body, d)) end)

-- Extension table views: a data source of six rows, and the delegate.
local TABLE_ANSWERS = {
    [6] = function() return 32, 10 end,
    [7] = function(view, idx)
        local cell = view:dequeueCell()
        if cell == nil then
            cell = ts.TableViewCell:create()
            cell:setContentSize({width = 32, height = 10})
            if S.live then track(cell, "newTable") end
        end
        return cell
    end,
    [8] = function() return 6 end,
}
op("newTable", "ni", function(_, n, i)
    local view = ts.TableView:create({width = 32, height = 32})
    view:setDirection(i % 2)
    for kind, answer in pairs(TABLE_ANSWERS) do view:registerScriptHandler(answer, kind) end
    view:setDelegate()
    setNode(n, view)
    view:reloadData()
end)
-- Kinds 0-5 are the delegate's (scroll, zoom, touched, highlight, unhighlight, recycle), 6-8
-- the data source's, which answer as the table's own after the block.
op("tableHandler", "nib", function(d, n, i, body)
    local run, kind = handler(body, d), i % 9
    local answer = TABLE_ANSWERS[kind]
    node(n):registerScriptHandler(function(...)
        run()
        if answer ~= nil then return answer(...) end
    end, kind)
end)
op("tableReload", "n", function(_, n) node(n):reloadData() end)

-- 2D physics: scenes with a world, round bodies that meet, contacts, queries.
op("newPhysicsScene", "n", function(_, n)
    local scene = ts.Scene:createWithPhysics()
    scene:getPhysicsWorld():setGravity({x = 0, y = 0})
    setNode(n, scene)
end)
op("newBody", "ni", function(_, n, i)
    local body = ts.PhysicsBody:createCircle(6)
    body:setContactTestBitmask(-1)
    local holder = ts.Node:create()
    holder:setPosition(12 + i % 8, 16)
    holder:setPhysicsBody(body)
    setNode(n, holder)
end)
op("contactHandler", "lib", function(d, l, i, body)
    local listener = ts.EventListenerPhysicsContact:create()
    local run = handler(body, d)
    listener:registerScriptHandler(function()
        run()
        return true
    end, 53 + i % 4)
    S.listeners[slot(LISTENERS, l)] = listener
    director():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
end)
op("physicsQuery", "nib", function(d, n, i, body)
    local scene = node(n)
    if scene.getPhysicsWorld == nil then scene = scene:getScene() end
    local world, run, k = scene:getPhysicsWorld(), handler(body, d), i % 4
    local function fn()
        run()
        return true
    end
    if k == 0 then world:queryPoint(fn, {x = 16, y = 16})
    elseif k == 1 then world:queryRect(fn, {x = 0, y = 0, width = 32, height = 32})
    elseif k == 2 then world:rayCast(fn, {x = 0, y = 16}, {x = 32, y = 16})
    else world:step(1 / 60) end
end)

-- 3D physics: boxes from a model, fixed (even i) or moving, that meet at the centre.
op("newBody3D", "ni", function(_, n, i)
    local shape = ts.Physics3DShape:createBox({x = 4, y = 4, z = 4})
    local sprite = ts.PhysicsSprite3D:create(MODELS[1], {mass = i % 2, shape = shape})
    sprite:setPosition3D({x = 16, y = 16 + i % 3, z = 0})
    setNode(n, sprite)
end)
op("collisionHandler", "nb", function(d, n, body)
    node(n):getPhysicsObj():setCollisionCallback(handler(body, d))
end)

-- Skeletal animation, with its start, end, complete and keyed events.
op("newSkeleton", "ni", function(_, n, i)
    local skeleton = sp.SkeletonAnimation:create(SKELETON .. "twopages.json", SKELETON .. "skeleton.atlas", 1)
    skeleton:setAnimation(0, pick(ANIMATIONS, i), math.floor(i / 3) % 2 == 0)
    setNode(n, skeleton)
end)
op("spineHandler", "nib", function(d, n, i, body) node(n):registerSpineEventHandler(handler(body, d), i % 4) end)
op("spinePlay", "ni", function(_, n, i)
    local skeleton, k, name = node(n), i % 4, pick(ANIMATIONS, math.floor(i / 4))
    if k == 0 then skeleton:setAnimation(0, name, false)
    elseif k == 1 then skeleton:addAnimation(0, name, false, 0.1)
    elseif k == 2 then skeleton:clearTracks()
    else skeleton:update(0.6) end
end)

-- Armatures from the editor's files, with movement and frame events, and their bones.
op("newArmature", "ni", function(_, n, i)
    tss.ArmatureDataManager:getInstance():addArmatureFileInfo(ARMATURE)
    local armature = tss.Armature:create("hero")
    armature:getAnimation():play(pick(MOVEMENTS, i))
    setNode(n, armature)
end)
op("armatureHandler", "nib", function(d, n, i, body)
    local animation, run = node(n):getAnimation(), handler(body, d)
    if i % 2 == 0 then animation:setMovementEventCallFunc(run) else animation:setFrameEventCallFunc(run) end
end)
op("armaturePlay", "ni", function(_, n, i)
    local armature, k = node(n), i % 4
    if k == 0 then armature:getAnimation():play(pick(MOVEMENTS, math.floor(i / 4)))
    elseif k == 1 then armature:getAnimation():stop()
    elseif k == 2 then armature:getAnimation():gotoAndPlay(math.floor(i / 4) % 20)
    else armature:update(0.2) end
end)
op("bone", "nni", function(_, n, m, i) setNode(n, node(m):getBone(pick(BONES, i))) end)
op("removeBone", "ni", function(_, n, i)
    local armature = node(n)
    armature:removeBone(armature:getBone(pick(BONES, i)), i % 2 == 0)
end)

-- Editor timelines from their file, run on a node tagged for their tracks, with frame events.
op("timeline", "nai", function(_, n, a, i)
    local target = node(n)
    local timeline = tss.ActionTimelineCache:getInstance():createActionWithFlatBuffersForSimulator(TIMELINE)
    local data = tss.ComExtensionData:create()
    data:setActionTag(7 + i % 2)
    target:addComponent(data)
    S.actions[slot(ACTIONS, a)] = timeline
    target:runAction(timeline)
    timeline:gotoFrameAndPlay(0, math.floor(i / 2) % 2 == 0)
end)
op("timelineHandler", "aib", function(d, a, i, body)
    local timeline, run = action(a), handler(body, d)
    if i % 2 == 0 then timeline:setFrameEventCallFunc(run) else timeline:setLastFrameCallFunc(run) end
end)

-- Script-drawn nodes.
op("newGLNode", "n", function(_, n)
    local drawn = ts.GLNode:create()
    drawn:setContentSize({width = 32, height = 32})
    setNode(n, drawn)
end)
op("drawHandler", "nb", function(d, n, body) node(n):registerScriptDrawHandler(handler(body, d)) end)

-- Nodes that keep others beyond their children: stencils, grid targets, protected children.
op("newClipper", "nn", function(_, n, m)
    local stencil = node(m)
    setNode(n, stencil ~= nil and ts.ClippingNode:create(stencil) or ts.ClippingNode:create())
end)
op("setStencil", "nn", function(_, n, m) node(n):setStencil(node(m)) end)
op("newNodeGrid", "nn", function(_, n, m)
    local target, grid = node(m), ts.NodeGrid:create()
    if target ~= nil then grid:setTarget(target) end
    setNode(n, grid)
end)
op("setGridTarget", "nn", function(_, n, m) node(n):setTarget(node(m)) end)
op("addProtected", "nni", function(_, n, m, i) node(n):addProtectedChild(node(m), i % 4 - 1) end)

-- Scene-graph walks and steps that handlers reach: sorts, enumeration, nested steps, parents.
op("sortChildren", "ni", function(_, n, i)
    local target, k, z = node(n), i % 4, math.floor(i / 4) % 5 - 2
    local parent = target:getParent()
    if k == 0 then target:sortAllChildren()
    elseif k == 1 then target:sortAllProtectedChildren()
    elseif k == 2 then
        target:setLocalZOrder(z)
        parent:sortAllChildren()
        if parent.sortAllProtectedChildren ~= nil then parent:sortAllProtectedChildren() end
    else parent:reorderChild(target, z) end
end)
op("enumerate", "nib", function(d, n, i, body)
    local run, stop = handler(body, d), math.floor(i / 2) % 2 == 1
    node(n):enumerateChildren(i % 2 == 0 and "//.*" or ".*", function()
        run()
        return stop
    end)
end)
op("step", "i", function(_, i)
    local dt = (i % 4) / 60
    if math.floor(i / 4) % 2 == 0 then director():getScheduler():update(dt) else director():getActionManager():update(dt) end
end)
op("setParent", "nn", function(_, n, m) node(n):setParent(node(m)) end)
op("notification", "n", function(_, n) stack():setNotificationNode(node(n)) end)

-- Particle batches: systems sharing the batch's texture.
op("newParticleBatch", "n", function(_, n)
    setNode(n, ts.ParticleBatchNode:createWithTexture(director():getTextureCache():addImage(FILES[1]), 4))
end)
op("newBatchParticles", "nni", function(_, n, m, i)
    local batch, system = node(m), ts.ParticleSystemQuad:createWithTotalParticles(8)
    system:setTexture(batch:getTexture())
    setNode(n, system)
    if i % 2 == 1 then batch:addChild(system, i % 4 - 1) end
end)

-- What bones show: an armature bone's displays (i % 3 the index, then shown or not), a
-- timeline bone's skins.
op("addDisplay", "nni", function(_, n, m, i)
    local bone = node(n)
    bone:addDisplay(node(m), i % 3)
    if math.floor(i / 3) % 2 == 1 then bone:changeDisplayWithIndex(i % 3, true) end
end)
op("newBoneNode", "n", function(_, n) setNode(n, tss.BoneNode:create()) end)
op("addSkin", "nni", function(_, n, m, i) node(n):addSkin(node(m), i % 2 == 0) end)

-- Menu items' labels and images, and a menu of one image item.
op("newImageMenu", "n", function(_, n)
    local item = ts.MenuItemSprite:create(ts.Sprite:create(FILES[1]), ts.Sprite:create(FILES[3]))
    local menu = ts.Menu:create()
    menu:addChild(item)
    menu:alignItemsVertically()
    setNode(n, menu)
end)
op("itemImage", "nni", function(_, n, m, i)
    local item, image, k = node(n), node(m), i % 4
    if k == 0 and item.setLabel ~= nil then item:setLabel(image)
    elseif k <= 1 then item:setNormalImage(image)
    elseif k == 2 then item:setSelectedImage(image)
    else item:setDisabledImage(image) end
end)

-- Navigation: a mesh on a scene, agents on nodes, moves that report their progress.
local NAV = T .. "/navmesh/fixtures/"
local function agentName() return ts.NavMeshAgent:getNavMeshAgentComponentName() end
op("newNavMesh", "n", function(_, n)
    local scene = node(n)
    if scene.setNavMesh == nil then scene = scene:getScene() end
    scene:setNavMesh(ts.NavMesh:create(NAV .. "floor_block.bin", NAV .. "floor_block.gset"))
end)
op("newAgent", "ni", function(_, n, i)
    local agent = ts.NavMeshAgent:create({radius = 0.5, maxSpeed = 4 + i % 8})
    local holder = ts.Node:create()
    holder:setPosition3D({x = -4 + i % 3, y = 0, z = 0})
    holder:addComponent(agent)
    setNode(n, holder)
end)
op("agentMove", "nib", function(d, n, i, body)
    local run, every = handler(body, d), i % 2 == 1
    local ran = false
    node(n):getComponent(agentName()):move({x = 4, y = 0, z = i % 3 - 1}, function()
        if every or not ran then
            ran = true
            run()
        end
    end)
end)
op("agentDrop", "n", function(_, n) node(n):removeComponent(agentName()) end)

-- Render textures in the tree, drawn into.
op("newRenderNode", "n", function(_, n) setNode(n, ts.RenderTexture:create(8, 8)) end)
op("renderInto", "nn", function(_, n, m)
    local target = node(n)
    target:begin()
    node(m):visit()
    target["end"](target)
end)

-- Rich text with a node of the script's as an element, edit boxes, table cells.
op("newRichText", "nn", function(_, n, m)
    local rich = tsui.RichText:create()
    rich:pushBackElement(tsui.RichElementCustomNode:create(1, {r = 255, g = 255, b = 255}, 255, node(m)))
    setNode(n, rich)
end)
op("richElement", "nn", function(_, n, m)
    node(n):pushBackElement(tsui.RichElementCustomNode:create(2, {r = 255, g = 255, b = 255}, 255, node(m)))
end)
op("formatText", "n", function(_, n) node(n):formatText() end)
local EDIT_EVENTS = {"began", "changed", "ended", "return"}
op("newEditBox", "n", function(_, n)
    local box = tsui.EditBox:create({width = 32, height = 32}, UI .. "nine.png", 0)
    box:setPosition({x = 16, y = 16})
    setNode(n, box)
end)
op("editHandler", "nib", function(d, n, i, body)
    local run, only = handler(body, d), EDIT_EVENTS[i % (#EDIT_EVENTS + 1) + 1]
    node(n):registerScriptEditBoxHandler(function(name)
        if only == nil or name == only then run() end
    end)
end)
op("openKeyboard", "n", function(_, n) node(n):openKeyboard() end)
op("tableCell", "ni", function(_, n, i)
    local view, k, at = node(n), i % 3, math.floor(i / 3) % 7
    if k == 0 then view:updateCellAtIndex(at) elseif k == 1 then view:insertCellAtIndex(at) else view:removeCellAtIndex(at) end
end)

-- Physics: a 3D world stepped by the script, a body's component taken, two bodies jointed.
op("stepWorld3D", "n", function(_, n)
    local scene = node(n)
    if scene.getPhysics3DWorld == nil then scene = scene:getScene() end
    scene:getPhysics3DWorld():stepSimulate(1 / 60)
end)
op("removeBody", "n", function(_, n) node(n):removeComponent("PhysicsBody") end)
op("joint", "nn", function(_, n, m)
    local a, b = node(n):getPhysicsBody(), node(m):getPhysicsBody()
    a:getWorld():addJoint(ts.PhysicsJointPin:construct(a, b, {x = 16, y = 16}))
end)

-- The armature cache's data dropped while armatures made from it play.
op("dropArmatureData", "i", function(_, i)
    local manager, k = tss.ArmatureDataManager:getInstance(), i % 3
    if k == 0 then manager:removeArmatureData("hero")
    elseif k == 1 then manager:removeAnimationData("hero")
    else manager:removeArmatureFileInfo(ARMATURE) end
end)

-- Any function a script can reach, as the binding sweep finds them (tests/sweep/reach.lua, with
-- its signatures, its ways of making each class's objects and its skip list), called from any
-- handler: on an object of the slots, a class table or an object made for the call, with
-- arguments drawn from the slots, handlers that run the op's block, values of the declared kind
-- and the sweep's odd values. What it returns goes into a slot.
--
-- call "fiiiiiib": f the function (of all, by "unit:function"); then the receiver (i % 4: none
-- or the class table, an object of the slots of the function's class or else a new one, a new
-- one, any slot); an argument source for each of the first four positions (the rest get
-- values of their kind); the overload (i % 4), how many optional arguments ((i / 4) % 4) and
-- the slot of the result (i / 16); the handlers' block.
-- method "ofiiiiib": as call, on the object of a slot, f among its class's functions by name.
op("call", "fiiiiiib", function(d, f, r, a, b, c, e, choice, body)
    local entry = pickByHash(CALLS, f)
    local k, self, hasSelf = r % 4, nil, true
    if entry.unit.kind ~= "class" then
        -- A table's function: alone, or with the table as its first argument.
        self, hasSelf = entry.unit.table, k ~= 0
    elseif k == 0 then
        self = entry.unit.table
    elseif k == 1 then
        self = fitting(entry.unit.name, math.floor(r / 4)) or made(entry.unit.name)
    elseif k == 2 then
        self = made(entry.unit.name)
    else
        local pool, slotIndex = anySlot(math.floor(r / 4))
        self = pool[slotIndex]
    end
    callEntry(d, entry, self, hasSelf, {a, b, c, e}, choice, body)
end)
op("method", "ofiiiiib", function(d, o, f, a, b, c, e, choice, body)
    local pool, k = anySlot(o)
    local self = pool[k]
    if type(self) ~= "userdata" then error("an empty slot", 0) end
    local entry = pickByHash(methodsOf(tolua.type(self)), f)
    if entry == nil then error("no function of " .. tolua.type(self), 0) end
    callEntry(d, entry, self, true, {a, b, c, e}, choice, body)
end)

-- What an op left out by the host (host.skip) does.
SKIPPED = {name = "skipped", kinds = "", fn = function() end}

-- Runs the ops of `code`, each in its own protected call: a script error ends only that call.
exec = function(code, depth)
    local outer = S.depth
    local pos, size = 1, #code
    while pos <= size and S.budget > 0 do
        local o = OPS[code:byte(pos) % #OPS + 1]
        pos = pos + 1
        local args = {}
        for k = 1, #o.kinds do
            local kind = o.kinds:sub(k, k)
            if kind == "b" then
                local len = code:byte(pos) or 0
                args[k] = code:sub(pos + 1, pos + len)
                pos = pos + 1 + len
            elseif kind == "f" then
                args[k] = ((code:byte(pos) or 0) * 256 + (code:byte(pos + 1) or 0)) * 256 + (code:byte(pos + 2) or 0)
                pos = pos + 3
            else
                args[k] = code:byte(pos) or 0
                pos = pos + 1
            end
        end
        S.budget = S.budget - (OP_COST[o.name] or 1)
        if SKIP[o.name] then o = SKIPPED end
        if host.verbose then io.stderr:write(string.rep("  ", depth), o.name, "\n") end
        S.depth, S.opName = depth, o.name
        local ok, err = pcall(o.fn, depth, unpack(args, 1, #args))
        S.depth = outer
        if host.verbose and not ok then io.stderr:write(string.rep("  ", depth), "  error: ", tostring(err), "\n") end
        if depth == 0 then checkAll("after " .. o.name .. " (byte " .. (pos - 1) .. ")") end
    end
end

local M = {checks = CHECKS}

-- A new state and the game's first scene, running, in slot 0.
function M.start()
    S = {nodes = {}, actions = {}, listeners = {}, entries = {}, refs = {}, retained = {},
         budget = OP_BUDGET, framesLeft = FRAME_BUDGET, pending = 0, live = true,
         records = {}, tracked = {}, depth = 0, opName = "start", checking = false,
         excused = {}, handRun = {}, handlers = {}, untracked = {}, dispatcherSet = false, sceneCalled = false, loads = {},
         ended = false}
    for name, on in pairs(CHECKS) do S.checking = S.checking or (on and name ~= "freed") end
    local root = ts.Scene:create()
    setNode(0, root)
    director():runWithScene(root)
    host.frame()
end

function M.run(bytes) exec(bytes, 0) end

-- Once, before the first input: what the engine makes on the first read of an editor timeline
-- and keeps for the rest of the run is not an input's.
function M.prime()
    tss.ActionTimelineCache:getInstance():createActionWithFlatBuffersForSimulator(TIMELINE)
end

-- Steps the engine until every load started has answered, for a bounded number of turns.
-- Then a finger the input left on the screen (also from a load's callback) is taken off, as
-- when the system cancels touches: the view holds a touch while it is down, and the next input
-- starts with none.
function M.drain()
    local turns = 0
    while S.pending > 0 and turns < SETTLE_TURNS do
        turns = turns + 1
        host.pump()
        if S.pending > 0 then host.nap() end
    end
    host.touch(3, 0, 0)
end

function M.settle()
    M.drain()
    checkAll("at the input's end")
    for load in pairs(S.loads) do
        if not load.dropped and CHECKS.answered then
            host.fail("a load asked for (" .. load.what .. ") never answered, and nothing dropped it (check \"answered\")")
        end
    end
end

-- Gives back the script's references and drops every slot: the input's objects can go.
function M.clear()
    S.live = false
    for j = #S.retained, 1, -1 do pcall(S.retained[j].release, S.retained[j]) end
    S = {live = false, pending = 0, loads = {}}
    collectgarbage("collect")
    collectgarbage("collect")
end

return M
