-- The binding sweep's script side. It finds every function a script can reach (the classes and
-- tables the bindings register, walked from the globals: tests/sweep/reach.lua, which the
-- sequence fuzzer shares), makes objects to call them on, and
-- calls each function under pcall: with no argument, with its class table, on each object, and
-- with each of the BAD values in each argument position in turn while the other positions hold
-- a value of their declared kind (the binding generator's signature lists give the kinds; a
-- hand-written function, which has none, gets the bad values in its first three positions).
--
-- The driver (SweepMain.cpp) runs one unit (a class, or a table of plain functions) at a time
-- in a child process. Every step is announced through host.mark before it runs, so a child that
-- dies names it: a call by its index in the unit, a preparation (making an object) by its key.
-- The driver goes on in a fresh child after a step that failed.
local host = ...

local sweep = {}

-- The calls are calls into C: compiling traces of the sweep's own loops buys nothing, and each
-- child would compile them again (and change the protection of its machine code each time).
if jit then
    jit.off()
    jit.flush()
end

local unpack = unpack or table.unpack

local reach = assert(loadfile(host.sweepDir .. "/reach.lua"))(host)
local BAD, BAD_NUMBERS, NUMBER_KINDS, GOOD = reach.BAD, reach.BAD_NUMBERS, reach.NUMBER_KINDS, reach.GOOD
local FILLERS, HANDWRITTEN_POSITIONS = reach.FILLERS, reach.HANDWRITTEN_POSITIONS
local isList, evaluate, sortedKeys, isIdentifier = reach.isList, reach.evaluate, reach.sortedKeys, reach.isIdentifier
local SIGNATURES, SUBCLASSES, unpacked = reach.SIGNATURES, reach.SUBCLASSES, reach.unpacked
local LISTS, RECIPES, UNITS = reach.LISTS, reach.RECIPES, reach.UNITS
local waysFor, argumentsKey, listed = reach.waysFor, reach.argumentsKey, reach.listed
local resolve, textAccess = reach.resolve, reach.textAccess

---------------------------------------------------------------------------------------------
-- Steps

-- State of the unit being run in this child.
local run = nil

-- A preparation (making an object); nil when it is dead (it failed in an earlier child),
-- raised or gave nothing.
local function prepare(key, text, fn)
    if run.deadKeys[key] then return nil end
    host.mark(0, key, text, run.index + 1, run.first)
    local ok, result = pcall(fn)
    if ok and result ~= nil then return result end
    return nil
end

-- Allocates the next call's index; true when this child makes that call.
local function nextCall()
    run.index = run.index + 1
    local i = run.index
    if run.single ~= nil then return i == run.single end
    return i >= run.from
end

-- `entry`: how the lists name the call's function ("ts.Node:addChild", or "... on new()").
local function markCall(text, entry)
    host.mark(run.index, "", text, run.index + 1, run.first, entry)
end

-- A ready object of `typeName`: the first of its ways (reach.waysFor) that makes one.
local function goodObject(typeName)
    for _, way in ipairs(waysFor(typeName)) do
        if not run.failedWays[way.key] then
            local object = prepare(way.key, "making an argument: " .. way.text, way.fn)
            if type(object) == "userdata" then return object, way.text end
            -- Given nothing (or no userdata): not tried again in this child.
            run.failedWays[way.key] = true
        end
    end
    return nil, "nil --[[ no " .. typeName .. " could be made ]]"
end

-- A value of an argument kind, and its text.
local function goodValue(kind)
    local objectKind, typeName = kind:match("^(%a+):(.+)$")
    if objectKind == "object" or objectKind == "value" then return goodObject(typeName) end
    if objectKind == "objects" then
        local object, text = goodObject(typeName)
        return {object}, "{" .. text .. "}"
    end
    local text = GOOD[kind] or "nil --[[ unknown kind " .. kind .. " ]]"
    return evaluate(text), text
end

-- The argument lists of one function as templates: each a list of {bad = text} or {kind = k}.
local function variants(signature)
    local lists, seen = {}, {}
    local function add(template)
        local parts = {}
        for i, slot in ipairs(template) do parts[i] = slot.bad or slot.kind or slot.filler end
        local key = table.concat(parts, "\0")
        if not seen[key] then
            seen[key] = true
            lists[#lists + 1] = template
        end
    end
    local function valuesFor(kind)
        if kind ~= nil and not NUMBER_KINDS[kind] then return BAD end
        local values = {unpack(BAD)}
        for _, bad in ipairs(BAD_NUMBERS) do values[#values + 1] = bad end
        return values
    end
    if signature ~= nil then
        for _, overload in ipairs(signature) do
            local kinds = {}
            for i = 1, #overload do kinds[i] = overload[i] end
            local hasList, hasNumber = false, false
            for position = 1, #kinds do
                hasList = hasList or isList(kinds[position])
                hasNumber = hasNumber or NUMBER_KINDS[kinds[position]] ~= nil
                for _, bad in ipairs(valuesFor(kinds[position])) do
                    local template = {}
                    for i = 1, #kinds do
                        template[i] = i == position and {bad = bad, of = kinds[i]} or {kind = kinds[i]}
                    end
                    add(template)
                end
            end
            if hasList and hasNumber then
                local template = {}
                for i = 1, #kinds do
                    if isList(kinds[i]) then
                        template[i] = {bad = "{}", of = kinds[i]}
                    elseif NUMBER_KINDS[kinds[i]] then
                        template[i] = {bad = "0", of = kinds[i]}
                    else
                        template[i] = {kind = kinds[i]}
                    end
                end
                add(template)  -- the empty list with a zero count
            end
            if #kinds > 0 then
                local template = {}
                for i = 1, #kinds do template[i] = {kind = kinds[i]} end
                add(template)  -- every argument well typed
            end
        end
    else
        -- The kinds are unknown: every position may be a number's.
        for position = 1, HANDWRITTEN_POSITIONS do
            for f = 1, position == 1 and 1 or #FILLERS do
                for _, bad in ipairs(valuesFor(nil)) do
                    local template = {}
                    for i = 1, position - 1 do template[i] = {filler = FILLERS[f]} end
                    template[position] = {bad = bad}
                    add(template)
                end
            end
        end
        add({{bad = "{}"}, {bad = "0"}})  -- a list and its count: the empty list with a zero
    end
    return lists
end

-- The arguments of one template, made now, and their text.
local function argumentsOf(template)
    local args, texts = {}, {}
    for i, slot in ipairs(template) do
        if slot.bad then
            args[i], texts[i] = evaluate(slot.bad), slot.bad
        elseif slot.filler then
            args[i], texts[i] = evaluate(slot.filler), slot.filler
        else
            args[i], texts[i] = goodValue(slot.kind)
        end
    end
    return args, table.concat(texts, ", "), #template
end

-- The call; with --nil-notes, a call that passes nil for an object tells how the function took
-- it (returned, or raised what), so that the survey can name the functions that accept null.
local function invoke(template, fn, ...)
    local ok, err = pcall(fn, ...)
    if host.noteNil and template then
        for position, slot in ipairs(template) do
            if slot.bad == "nil" and slot.of and slot.of:match("^objects?:") then
                host.noteNil(position, ok and "returned" or ("raised: " .. tostring(err):gsub("\n.*", "")))
            end
        end
    end
end

local function knownKey(unit, name, maker)
    return unit.name .. ":" .. name .. (maker and " on " .. maker or "")
end

-- Whether the call is left out, and why: a skip (by design) or a known failure.
local function leftOut(unit, name, maker, template)
    local key = unit.name .. ":" .. name
    if listed(LISTS.skip, key, template) then return "skip" end
    if run.withKnown then return nil end
    if listed(LISTS.known, key, template) or (maker and LISTS.known[knownKey(unit, name, maker)]) then
        return "known"
    end
    return nil
end

-- One call: counted, announced, made.
local function call(unit, name, maker, textOf, fn, template, self, selfText)
    if not nextCall() then return end
    local out = leftOut(unit, name, maker, template)
    if out then
        host.leftOut(out)
        return
    end
    local args, argsText, n = {}, "", 0
    if template then args, argsText, n = argumentsOf(template) end
    markCall(textOf(selfText, argsText), unit.name .. ":" .. name)
    if self ~= nil or selfText ~= nil then
        invoke(template, fn, self, unpack(args, 1, n))
    else
        invoke(template, fn, unpack(args, 1, n))
    end
end

-- The ways a unit's objects are made (reach.makersOf), with this run's makers of arguments.
local function makersOf(unit) return reach.makersOf(unit, goodValue, goodObject) end

-- One call on a fresh object of the maker's; not made when no object could be made.
local function onObject(unit, name, maker, textOf, fn, template)
    if not nextCall() then return end
    local out = leftOut(unit, name, maker.name, template)
    if out then
        host.leftOut(out)
        return
    end
    local function callOn(object)
        host.madeObject()
        local args, argsText, n = {}, "", 0
        if template then args, argsText, n = argumentsOf(template) end
        markCall(textOf("o", argsText), unit.name .. ":" .. name .. " on " .. maker.name)
        invoke(template, fn, object, unpack(args, 1, n))
    end
    local key = "make:" .. unit.name .. ":" .. maker.name
    if maker.within then
        -- The object lives only inside a handler: the call is made there.
        local made = false
        prepare(key, "making the object: " .. maker.text, function()
            maker.within(function(object)
                made = true
                callOn(object)
            end)
            return true
        end)
        if not made then host.leftOut("noobject") end
        return
    end
    local object = prepare(key, "making the object: " .. maker.text, maker.make)
    if object == nil then
        host.leftOut("noobject")
        return
    end
    callOn(object)
end

local function sweepFunction(unit, name, makers)
    local fn = resolve(unit.table, name)
    local class = SIGNATURES[unit.name]
    local signature = class and unpacked(class.methods[name])
    local isStatic = signature and signature.static
    local path = textAccess(unit, name)
    local lists = variants(signature)
    local first = run.index + 1
    run.first = first

    -- Without an object: no argument at all, then the class (or table) in the first position.
    call(unit, name, nil, function() return path .. "()" end, fn, nil)
    if unit.kind == "class" then
        call(unit, name, nil, function() return path .. "(" .. unit.path .. ")" end, fn, nil, unit.table, unit.path)
    end
    -- A static function, a function of a table or one whose kind is unknown: the class (or
    -- nothing) first, then the arguments.
    if unit.kind ~= "class" then
        for _, template in ipairs(lists) do
            call(unit, name, nil, function(_, args) return path .. "(" .. args .. ")" end, fn, template)
        end
    elseif isStatic or signature == nil then
        local text = function(_, args)
            if isIdentifier(name) then return unit.path .. ":" .. name .. "(" .. args .. ")" end
            return path .. "(" .. unit.path .. (args ~= "" and ", " .. args or "") .. ")"
        end
        for _, template in ipairs(lists) do
            call(unit, name, nil, text, fn, template, unit.table, unit.path)
        end
    end
    -- On each object, made afresh for every call: a call that frees or spoils its object leaves
    -- the next one a good object.
    if unit.kind == "class" and not isStatic then
        for _, maker in ipairs(makers) do
            local text = function(_, args)
                local objectText = "local o = " .. maker.text .. "; "
                if isIdentifier(name) then return objectText .. "o:" .. name .. "(" .. args .. ")" end
                return objectText .. path .. "(o" .. (args ~= "" and ", " .. args or "") .. ")"
            end
            local templates = {false}
            for _, template in ipairs(lists) do templates[#templates + 1] = template end
            for _, template in ipairs(templates) do
                onObject(unit, name, maker, text, fn, template or nil)
            end
        end
    end
    -- What a call left for later: a double free at the next collection, a crash in the next frame.
    -- Run alone, a call is followed by this step too.
    run.index = run.index + 1
    local wanted
    if run.single ~= nil then
        wanted = run.single >= first and run.single <= run.index
    else
        wanted = run.index >= run.from
    end
    if wanted then
        host.mark(run.index, "", "-- after " .. path .. ": collectgarbage() and one frame", run.index + 1, first,
                  unit.name .. ":" .. name)
        collectgarbage("collect")
        collectgarbage("stop")
        host.frame()
    end
end

---------------------------------------------------------------------------------------------
-- The driver's entry points

-- Units of this shard, by index into the whole list: every n-th from k.
function sweep.plan()
    local units = {}
    for i, unit in ipairs(UNITS) do
        units[i] = {name = unit.name, kind = unit.kind, functions = #unit.functions, makers = #makersOf(unit),
                    noObject = LISTS.noObject[unit.name] or "",
                    names = table.concat(unit.functions, " "),
                    header = SIGNATURES[unit.name] and SIGNATURES[unit.name].header or ""}
    end
    return units
end

-- Runs unit `index` from call `from` (calls before it were made by earlier children), or only
-- call `single`, leaving out the preparations whose keys are in `deadKeys`.
function sweep.run(index, from, deadKeys, single, withKnown)
    local unit = UNITS[index]
    -- The collector runs only at the end of each function: a collection marks every object of
    -- the state, which in a forked child copies every page of it.
    collectgarbage("stop")
    run = {index = 0, first = 1, from = from, single = single, deadKeys = deadKeys or {}, failedWays = {},
           withKnown = withKnown}
    local makers = makersOf(unit)
    for _, name in ipairs(unit.functions) do
        sweepFunction(unit, name, makers)
    end
    return run.index
end

-- Makes every recipe's object once: the names of those that make none, with the reason.
function sweep.checkRecipes()
    local failed = {}
    for _, name in ipairs(sortedKeys(RECIPES)) do
        local recipe = RECIPES[name]
        local ok, object = pcall(recipe.make or function()
            local got
            recipe.within(function(o) got = got or o end)
            return got
        end)
        if not ok or type(object) ~= "userdata" then
            failed[#failed + 1] = name .. ": " .. (ok and tostring(object) or tostring(object))
        end
    end
    return table.concat(failed, "\n")
end

-- The lists' figures for the summary.
function sweep.lists()
    local skips, known = {}, {}
    for _, key in ipairs(sortedKeys(LISTS.skip)) do skips[#skips + 1] = {key, LISTS.skip[key]} end
    for _, key in ipairs(sortedKeys(LISTS.known)) do known[#known + 1] = {key, LISTS.known[key]} end
    return skips, known
end

return sweep
