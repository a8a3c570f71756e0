-- What a script can reach, as the binding sweep and the sequence fuzzer both see it: every
-- function in the tables and classes the bindings register (walked from the globals), the
-- argument kinds the binding generator declares for each, the values of each kind and the odd
-- values, the ways to make an object of each class (tests/sweep/makers.lua) and the list of what
-- is left out (tests/sweep/skips.lua). Loaded with the host's facts: the signature files, the
-- names of the standard globals (not walked), the tests' folder, dispatch(kind) for the recipes
-- made inside handlers, and hold(x) where recipes keep objects (makers.lua): loadfile(path)(host).
local host = ...
local reach = {}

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
local RECIPES = dofile(host.sweepDir .. "/makers.lua")(host.fixtures, host.dispatch, host.hold)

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
local function makersOf(unit, goodValue, goodObject)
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

reach.BAD, reach.BAD_NUMBERS, reach.NUMBER_KINDS, reach.GOOD = BAD, BAD_NUMBERS, NUMBER_KINDS, GOOD
reach.FILLERS, reach.HANDWRITTEN_POSITIONS = FILLERS, HANDWRITTEN_POSITIONS
reach.isList, reach.evaluate, reach.sortedKeys, reach.isIdentifier = isList, evaluate, sortedKeys, isIdentifier
reach.SIGNATURES, reach.SUBCLASSES, reach.unpacked = SIGNATURES, SUBCLASSES, unpacked
reach.LISTS, reach.RECIPES, reach.UNITS = LISTS, RECIPES, UNITS
reach.waysFor, reach.argumentsKey, reach.listed = waysFor, argumentsKey, listed
reach.resolve, reach.textAccess, reach.makersOf = resolve, textAccess, makersOf

-- The declared kinds of a unit's function, or nil for a hand-written one.
function reach.signature(unitName, name)
    local class = SIGNATURES[unitName]
    return class and unpacked(class.methods[name])
end

-- Whether the Lua type `typeName` is `base` or derives from it.
function reach.isA(typeName, base)
    local seen = 0
    while typeName ~= nil and typeName ~= "" and seen < 32 do
        if typeName == base then return true end
        local class = SIGNATURES[typeName]
        typeName = class and class.base
        seen = seen + 1
    end
    return false
end

return reach
