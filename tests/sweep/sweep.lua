-- The binding sweep's script side. It finds every function a script can reach (the classes and
-- tables the bindings register, walked from the globals), makes objects to call them on, and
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

-- The values each argument position gets in turn; each is made afresh for every call.
local BAD = {"nil", "0", "-1", "1e308", "0/0", '""', "{}", "true"}
-- And in a number's position: past the int32 range on either side (a binding that judges a
-- sign or a bound after a 32-bit wrap takes -2^31 - 1 for 2^31 - 1), and the infinities.
local BAD_NUMBERS = {"-2^31-1", "2^31", "1/0", "-1/0"}
local NUMBER_KINDS = {int32 = true, uint32 = true, int16 = true, uint16 = true, long = true, ulong = true,
                      float = true, double = true, enum = true}
-- A list's kinds: with a number beside it (a count, often), the empty list goes with a zero.
local function isList(kind)
    return kind:match("_vector$") ~= nil or kind == "valuevector" or kind:match("^objects:") ~= nil
end

-- A value of each argument kind the generator names: Lua text, evaluated afresh for each call.
local GOOD = {
    bool = "true", int32 = "1", uint32 = "1", int16 = "1", uint16 = "1", long = "1", ulong = "1",
    float = "1", double = "1", enum = "0", string = '"sweep"', value = "1",
    vec2 = "{x = 1, y = 1}", vec3 = "{x = 1, y = 1, z = 1}", vec4 = "{x = 1, y = 1, z = 1, w = 1}",
    quaternion = "{x = 0, y = 0, z = 0, w = 1}", size = "{width = 1, height = 1}",
    rect = "{x = 0, y = 0, width = 1, height = 1}", color3b = "{r = 255, g = 255, b = 255}",
    color4b = "{r = 255, g = 255, b = 255, a = 255}", color4f = "{r = 1, g = 1, b = 1, a = 1}",
    blendfunc = "{src = 1, dst = 771}", affinetransform = "{a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0}",
    mat4 = "{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}", fontdefinition = "{}",
    ttfconfig = "{fontFilePath = \"fonts/sweep.ttf\", fontSize = 12}",
    valuevector = "{}", valuemap = "{}", valuemapintkey = "{}", string_vector = '{"sweep"}',
    int_vector = "{1}", float_vector = "{1}", vec2_vector = "{{x = 1, y = 1}}",
    vec3_vector = "{{x = 1, y = 1, z = 1}}", string_map = "{}",
    texparams = "{minFilter = 9729, magFilter = 9729, wrapS = 33071, wrapT = 33071}",
    quad3 = "{bl = {x = 0, y = 0, z = 0}, br = {x = 1, y = 0, z = 0}, tl = {x = 0, y = 1, z = 0}, tr = {x = 1, y = 1, z = 0}}",
    hsvcolor = "{h = 0, s = 1, v = 1}", physics_material = "{density = 1, restitution = 0, friction = 0}",
    navmeshagentparam = "{radius = 1, height = 2, maxAcceleration = 1, maxSpeed = 1}",
}

-- Fillers of the positions before the bad one in a function with no signature list: a number,
-- and a function (hand-written functions mostly take handlers first).
local FILLERS = {"1", "function() end"}
local HANDWRITTEN_POSITIONS = 3

local function evaluate(text)
    local chunk = assert(loadstring("return " .. text))
    return chunk()
end

local function sortedKeys(t, filter)
    local keys = {}
    for k, v in pairs(t) do
        if type(k) == "string" and (filter == nil or filter(k, v)) then keys[#keys + 1] = k end
    end
    table.sort(keys)
    return keys
end

local function isIdentifier(name)
    return name:match("^[%a_][%w_]*$") ~= nil and name ~= "end" and name ~= "and" and name ~= "or" and
        name ~= "not" and name ~= "function" and name ~= "local" and name ~= "nil" and name ~= "true" and
        name ~= "false" and name ~= "repeat" and name ~= "until" and name ~= "return" and name ~= "break" and
        name ~= "for" and name ~= "while" and name ~= "do" and name ~= "if" and name ~= "then" and
        name ~= "else" and name ~= "elseif" and name ~= "in"
end

-- "ts.Node.addChild" or 'ts.AABB[".collector"]'.
local function access(path, name)
    if isIdentifier(name) then return path .. "." .. name end
    return path .. "[" .. string.format("%q", name) .. "]"
end

---------------------------------------------------------------------------------------------
-- What the bindings registered

-- Lua type name -> {header, base, methods}; each method's overloads are kept as one string
-- ("s|1:object:ts.Node,int32|0:" for a static function) and read when its class is swept:
-- every child's collections mark the whole state, so the lists are kept small to mark.
local SIGNATURES = {}
local SUBCLASSES = {}   -- Lua type name -> sorted names of the classes whose base it is
local function packed(signature)
    local parts = {signature.static and "s" or "m"}
    for _, overload in ipairs(signature) do
        parts[#parts + 1] = overload.required .. ":" .. table.concat(overload, ",")
    end
    return table.concat(parts, "|")
end
local function unpacked(text)
    if text == nil then return nil end
    local signature = {static = text:sub(1, 1) == "s"}
    for overload in text:gmatch("|([^|]*)") do
        local required, kinds = overload:match("^(%d+):(.*)$")
        local entry = {required = tonumber(required)}
        for kind in kinds:gmatch("[^,]+") do entry[#entry + 1] = kind end
        signature[#signature + 1] = entry
    end
    return signature
end
for _, file in ipairs(host.signatureFiles) do
    for name, class in pairs(dofile(file)) do
        for method, signature in pairs(class.methods) do class.methods[method] = packed(signature) end
        SIGNATURES[name] = class
        if class.base ~= "" then
            SUBCLASSES[class.base] = SUBCLASSES[class.base] or {}
            table.insert(SUBCLASSES[class.base], name)
        end
    end
end
for _, list in pairs(SUBCLASSES) do table.sort(list) end

collectgarbage()
local LISTS = dofile(host.sweepDir .. "/skips.lua")
local RECIPES = dofile(host.sweepDir .. "/makers.lua")(host.fixtures, host.dispatch)

-- Class tables are the metatables tolua++ keeps in the registry under the type's name.
local TYPE_OF_TABLE = {}
do
    local registry = debug.getregistry()
    for _, name in ipairs(sortedKeys(registry, function(k, v) return type(v) == "table" end)) do
        if not name:find("^const ") and TYPE_OF_TABLE[registry[name]] == nil then
            TYPE_OF_TABLE[registry[name]] = name
        end
    end
end

-- Parts of a class table that are tolua++'s bookkeeping, not functions.
local NOT_WALKED = {tolua_ubox = true, [".get"] = true, [".set"] = true}

-- tolua++'s event functions (__call, __eq, __add...) are the same C function in every class
-- table, each pushed anew: swept once, on the first class that has them, except the collection
-- event, whose work is each class's own collector.
local function isSharedEvent(name)
    return name:sub(1, 2) == "__" and name ~= "__gc"
end

local UNITS = {}
do
    local seen = {}
    local sharedSwept = {}
    local function functionsOf(t, isClass)
        local names = {}
        for _, name in ipairs(sortedKeys(t, function(k, v) return type(v) == "function" end)) do
            if isClass and isSharedEvent(name) then
                if not sharedSwept[name] then
                    sharedSwept[name] = true
                    names[#names + 1] = name
                end
            else
                names[#names + 1] = name
            end
        end
        if isClass then
            -- Field accessors (tolua_variable): functions a script reaches as C[".get"].field.
            for _, part in ipairs({".get", ".set"}) do
                local accessors = rawget(t, part)
                if type(accessors) == "table" then
                    for _, field in ipairs(sortedKeys(accessors, function(k, v) return type(v) == "function" end)) do
                        names[#names + 1] = part .. "." .. field
                    end
                end
            end
        end
        return names
    end
    local function walk(t, path, depth)
        if seen[t] then return end
        seen[t] = true
        local typeName = TYPE_OF_TABLE[t]
        if typeName ~= nil then
            UNITS[#UNITS + 1] = {kind = "class", name = typeName, path = path, table = t,
                                 functions = functionsOf(t, true)}
        else
            local functions = functionsOf(t, false)
            if #functions > 0 then
                UNITS[#UNITS + 1] = {kind = "table", name = path, path = path, table = t, functions = functions}
            end
        end
        if depth >= 4 then return end
        for _, key in ipairs(sortedKeys(t, function(k, v) return type(v) == "table" and not NOT_WALKED[k] end)) do
            walk(t[key], path .. "." .. key, depth + 1)
        end
    end
    local globals = sortedKeys(_G, function(k) return not host.standard[k] end)
    seen[_G] = true
    for _, name in ipairs(globals) do
        if type(_G[name]) == "table" then walk(_G[name], name, 0) end
    end
    local plain = {}
    for _, name in ipairs(globals) do
        if type(_G[name]) == "function" then plain[#plain + 1] = name end
    end
    if #plain > 0 then UNITS[#UNITS + 1] = {kind = "table", name = "_G", path = "_G", table = _G, functions = plain} end
end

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

-- The ways to make an object of `typeName` that is ready for use as an argument: the class's
-- recipe, create() and getInstance(), then those of its subclasses; new() (an object nobody
-- initialised) only when nothing else makes one.
local WAYS = {}
local function waysFor(typeName)
    if WAYS[typeName] then return WAYS[typeName] end
    local ways = {}
    local function add(name, depth, makers)
        if RECIPES[name] and RECIPES[name].make and makers ~= "new" then
            local recipe = RECIPES[name]
            ways[#ways + 1] = {key = "make:" .. name .. ":recipe", text = recipe.text, fn = recipe.make}
        end
        local class = debug.getregistry()[name]
        if type(class) == "table" then
            for _, maker in ipairs(makers == "new" and {"new"} or {"create", "getInstance"}) do
                if type(rawget(class, maker)) == "function" then
                    ways[#ways + 1] = {key = "make:" .. name .. ":" .. maker, text = name .. ":" .. maker .. "()",
                                       fn = function() return class[maker](class) end}
                end
            end
        end
        if depth < 3 then
            for _, sub in ipairs(SUBCLASSES[name] or {}) do add(sub, depth + 1, makers) end
        end
    end
    add(typeName, 0, "ready")
    add(typeName, 0, "new")
    WAYS[typeName] = ways
    return ways
end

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

-- A call's arguments as the lists name them: "1e308", "1, 0/0", "" for none (the values'
-- text; a position of a declared kind by its kind).
local function argumentsKey(template)
    if not template then return "" end
    local parts = {}
    for i, slot in ipairs(template) do parts[i] = slot.bad or slot.filler or slot.kind end
    return table.concat(parts, ", ")
end

-- Whether a list names the call: its function ("socket:sleep"), the function with these
-- arguments ("socket:sleep(1e308)"), with arguments that begin so ("socket:sleep(1, ...)"), or
-- with one value in any position ("ts.Terrain:getNormal with -2^31-1").
local function listed(list, key, template)
    if list[key] then return true end
    for _, slot in ipairs(template or {}) do
        if slot.bad and list[key .. " with " .. slot.bad] then return true end
    end
    local args = argumentsKey(template)
    if list[key .. "(" .. args .. ")"] then return true end
    for entry in pairs(list) do
        local prefix = entry:sub(1, #key + 1) == key .. "(" and entry:match("^[^(]*%((.*), %.%.%.%)$")
        if prefix and args:sub(1, #prefix + 2) == prefix .. ", " then return true end
    end
    return false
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

-- The function's value in its table (".get.x" reaches a field accessor).
local function resolve(t, name)
    local part, field = name:match("^(%.[gs]et)%.(.+)$")
    if part then return rawget(t, part)[field] end
    return rawget(t, name)
end

local function textAccess(unit, name)
    local part, field = name:match("^(%.[gs]et)%.(.+)$")
    if part then return access(unit.path, part) .. "." .. field end
    return access(unit.path, name)
end

-- The ways a unit's objects are made: each maker without arguments the class has, and its
-- recipe; a class with neither (an abstract one) gets an object of a subclass.
local function makersOf(unit)
    local makers = {}
    if unit.kind ~= "class" then return makers end
    for _, maker in ipairs({"getInstance", "create", "new"}) do
        if type(rawget(unit.table, maker)) == "function" then
            local class = unit.table
            makers[#makers + 1] = {name = maker .. "()", text = unit.path .. ":" .. maker .. "()",
                                   make = function() return class[maker](class) end}
        end
    end
    -- A create() that wants arguments: called with a value of each kind it declares, as a game
    -- calls it.
    local class = unit.table
    local signature = SIGNATURES[unit.name] and unpacked(SIGNATURES[unit.name].methods.create)
    if signature and signature.static and type(rawget(class, "create")) == "function" then
        local needsArguments = true
        for _, overload in ipairs(signature) do needsArguments = needsArguments and overload.required > 0 end
        if needsArguments then
            local maker = {name = "create(...)", text = unit.path .. ":create(...)"}
            maker.make = function()
                for _, overload in ipairs(signature) do
                    local args, texts = {}, {}
                    for i = 1, overload.required do args[i], texts[i] = goodValue(overload[i]) end
                    local ok, object = pcall(class.create, class, unpack(args, 1, overload.required))
                    if ok and type(object) == "userdata" then
                        maker.text = unit.path .. ":create(" .. table.concat(texts, ", ") .. ")"
                        return object
                    end
                end
                return nil
            end
            makers[#makers + 1] = maker
        end
    end
    if RECIPES[unit.name] then
        local recipe = RECIPES[unit.name]
        makers[#makers + 1] = {name = "recipe", text = recipe.text, make = recipe.make, within = recipe.within}
    end
    if #makers == 0 and SUBCLASSES[unit.name] then
        -- The text is the way that worked, known once the object is made.
        local maker = {name = "subclass", text = "nil --[[ no subclass object ]]"}
        maker.make = function()
            local object, text = goodObject(unit.name)
            maker.text = text
            return object
        end
        makers[#makers + 1] = maker
    end
    return makers
end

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
