-- Numbers out of range given to the hand-written functions (NaN, 1e308, -1) and tolua.inherit
-- with what is not a table and an object: a clamp, nothing done, or an error; never the
-- undefined conversion or a crash.
local t = require("testlib")

-- A length past the string's end is the whole string; NaN and negatives are none.
for _, row in ipairs({{1e308, "abc"}, {3, "abc"}, {2, "ab"}, {0 / 0, ""}, {-1, ""}, {-1e308, ""}}) do
    t.eq(TSString:createWithData("abc", row[1]):getCString(), row[2], "createWithData of " .. tostring(row[1]))
end

-- A touch mode clamps to the int range, NaN as 0.
local layer = ts.Layer:create()
for _, row in ipairs({{0 / 0, 0}, {1e308, 2147483647}, {-1e308, -2147483648}, {1, 1}}) do
    layer:setTouchMode(row[1])
    t.eq(layer:getTouchMode(), row[2], "touch mode " .. tostring(row[1]))
end

-- A handler kind that names no event registers nothing (and keeps no function).
local before = t.handlerCount()
local listener = ts.EventListenerTouchOneByOne:create()
for _, kind in ipairs({0 / 0, 1e308, -1e308, -1}) do
    listener:registerScriptHandler(function() end, kind)
end
local view = ts.ScrollView:create({width = 10, height = 10})
for _, kind in ipairs({0 / 0, 1e308, -1, 9}) do
    view:registerScriptHandler(function() end, kind)
    view:unregisterScriptHandler(kind)
end
t.eq(t.handlerCount(), before, "no handler kept for a kind that names no event")
-- The last kind of the views is still one.
local tableView = ts.TableView:create({width = 10, height = 10})
tableView:registerScriptHandler(function() return 0 end, 8)
t.eq(t.handlerCount(), before + 1, "the views' last kind registers")
tableView:unregisterScriptHandler(8)
t.eq(t.handlerCount(), before, "and unregisters")

-- tolua.inherit wants a table and an object.
local node = ts.Node:create()
local rows = {
    {"nothing", function() tolua.inherit() end, "argument #1 is '[no object]'; 'table' expected."},
    {"nil", function() tolua.inherit(nil, node) end, "argument #1 is 'nil'; 'table' expected."},
    {"a number", function() tolua.inherit(0, node) end, "argument #1 is 'number'; 'table' expected."},
    {"a table alone", function() tolua.inherit({}) end, "argument #2 is '[no object]'; 'object' expected."},
    {"a table and nil", function() tolua.inherit({}, nil) end, "argument #2 is 'nil'; 'object' expected."},
    {"a table and a string", function() tolua.inherit({}, "") end, "argument #2 is 'string'; 'object' expected."},
    {"two tables", function() tolua.inherit({}, {}) end, "argument #2 is 'table'; 'object' expected."},
}
for _, row in ipairs(rows) do
    t.raises(row[2], "error in function 'inherit'.\n     " .. row[3], "tolua.inherit of " .. row[1])
end
local derived = {}
tolua.inherit(derived, node)
t.eq(rawget(derived, ".c_instance"), node, "tolua.inherit of a table and an object links them")

-- An affector with no colour stops gives white, which leaves a particle's colour alone.
local colour = ts.PUColorAffector:create():colorAt(0.5)
t.eq(colour.x + colour.y + colour.z + colour.w, 4, "no colour stops: white")

t.done()
