-- Scripts written for the previous engine generation: the value constructors, TSArray,
-- TSString, the kmGL functions and tolua.cast with old and bare names.
local t = require("testlib")

-- ---- TSPoint, TSRect, TSSize: plain tables ----
local p = TSPoint(3, 4)
t.ok(type(p) == "table" and p.x == 3 and p.y == 4, "TSPoint(3, 4)")
p = TSPoint.new(TSPoint, 3, 4)
t.ok(p.x == 3 and p.y == 4, "TSPoint.new")
p = TSPoint:new_local(5, 6)
t.ok(p.x == 5 and p.y == 6, "new_local")
p = TSPoint()
t.ok(p.x == 0 and p.y == 0, "no numbers")
t.raises(function() TSPoint(1) end,
         "error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.", "one number")
t.ok(TSPoint(0.1, 0).x ~= 0.1 and math.abs(TSPoint(0.1, 0).x - 0.1) < 1e-7, "through a 32-bit float")
local r = TSRect(1, 2, 3, 4)
t.ok(r.x == 1 and r.y == 2 and r.width == 3 and r.height == 4, "TSRect")
r = TSRect()
t.ok(r.x == 0 and r.height == 0, "empty TSRect")
local s = TSSize(7, 8)
t.ok(s.width == 7 and s.height == 8, "TSSize")
t.raises(function() TSSize("a", {}) end, "error in function 'new'.", "TSSize with a table")
-- The engine takes them where it takes points and sizes.
local node = ts.Node:create()
node:setPosition(TSPoint(9, 10))
t.eq(node:getPositionX(), 9, "a TSPoint is a point")

-- ---- TSArray ----
local a = TSArray:create()
t.eq(tolua.type(a), "TSArray", "TSArray type")
t.eq(a:count(), 0, "empty")
t.eq(a:lastObject(), nil, "no last object")
t.eq(a:randomObject(), nil, "no random object")
t.eq(a:indexOfObject(node), 4294967295, "absent object")
t.eq(a.retain, nil, "not a ts.Ref in Lua")
local n1, n2, n3 = ts.Node:create(), ts.Node:create(), ts.Node:create()
a:addObject(n1)
a:addObject(n2)
a:insertObject(n3, 0)
t.eq(a:count(), 3, "three objects")
t.ok(a:objectAtIndex(0) == n3, "inserted first")
t.eq(tolua.type(a:objectAtIndex(1)), "ts.Node", "most derived type")
t.eq(a:objectAtIndex(3), nil, "past the count: nil")
t.eq(a:indexOfObject(n2), 2, "index")
t.ok(a:containsObject(n1), "contains")
t.raises(function() a:insertObject(n1, 5) end, "insertObject: index 5 is out of range for count 3", "insert past the end")
t.raises(function() a:removeObjectAtIndex(3) end, "removeObjectAtIndex: index 3 is out of range for count 3", "remove past")
t.raises(function() a:exchangeObjectAtIndex(0, 9) end, "exchangeObjectAtIndex: index 9", "exchange past")
t.raises(function() a:replaceObjectAtIndex(4, n1) end, "replaceObjectAtIndex: index 4", "replace past")
t.raises(function() a:fastRemoveObjectAtIndex(7) end, "fastRemoveObjectAtIndex: index 7", "fast remove past")
t.eq(a:count(), 3, "nothing changed by the refused calls")
a:exchangeObjectAtIndex(0, 2)
t.ok(a:objectAtIndex(0) == n2 and a:objectAtIndex(2) == n3, "exchanged")
a:reverseObjects()
t.ok(a:objectAtIndex(0) == n3, "reversed")
t.eq(TSArray:createWithArray(a):count(), 0, "a copy clones its objects; nodes are not clonable")
local strings = TSArray:createWithObject(TSString:create("x"))
local cloned = TSArray:createWithArray(strings)
t.eq(cloned:count(), 1, "a copy of strings")
t.eq(tolua.type(cloned:objectAtIndex(0)), "ts.Ref", "a fresh clone comes back as ts.Ref")
t.eq(tolua.cast(cloned:objectAtIndex(0), "TSString"):getCString(), "x", "cast back to TSString")
local copy = TSArray:create()
copy:addObjectsFromArray(a)
t.ok(copy:isEqualToArray(a), "same objects: equal")
copy:removeLastObject()
t.eq(copy:count(), 2, "removeLastObject")
t.ok(not a:isEqualToArray(copy), "no longer equal")
t.raises(function() a:addObject(copy) end,
         "error in function 'addObject'.\n     argument #2 is 'TSArray'; 'ts.Ref' expected.", "a TSArray is not a ts.Ref")
local text = TSString:create("12")
a:addObject(text)
t.eq(a:count(), 4, "a TSString is a ts.Ref")
a:removeObjectsInArray(copy)
t.eq(a:count(), 2, "removeObjectsInArray")
a:removeAllObjects()
t.eq(a:count(), 0, "removeAllObjects")
t.eq(TSArray:createWithObject(n1):count(), 1, "createWithObject")
t.ok(TSArray:createWithCapacity(10):capacity() >= 10, "createWithCapacity")
t.raises(function() TSArray.count(nil) end, "invalid 'self' in function 'count'", "no self")
t.raises(function() TSArray:create(1) end, "error in function 'create'.", "create with an argument")

-- removeObject without its flag releases the object it took.
local held = ts.Node:create()
held:retain()
local before = held:getReferenceCount()
local owner = TSArray:create()
owner:addObject(held)
t.eq(held:getReferenceCount(), before + 1, "the array holds it")
owner:removeObject(held)
t.eq(held:getReferenceCount(), before, "released when removed")
held:release()

-- ---- TSString ----
t.eq(text:intValue(), 12, "intValue")
t.eq(text:length(), 2, "length")
t.eq(text:getCString(), "12", "getCString")
t.eq(text:compare("12"), 0, "compare")
t.ok(text:compare("13") < 0, "compare less")
for _, falseText in ipairs({"false", "0", ""}) do
    t.eq(TSString:create(falseText):boolValue(), false, "boolValue of '" .. falseText .. "'")
end
t.eq(TSString:create("yes"):boolValue(), true, "boolValue of other text")
t.ok(math.abs(TSString:create("2.5"):floatValue() - 2.5) < 1e-6, "floatValue")
t.eq(TSString:createWithData("abcdef", 3):getCString(), "abc", "createWithData")
t.eq(TSString:createWithData("ab", 10):getCString(), "ab", "createWithData stops at the string's end")
t.ok(text:isEqual(TSString:create("12")), "equal text")
t.ok(not text:isEqual(TSString:create("13")), "other text")
t.ok(not text:isEqual(nil), "nil")
t.ok(not text:isEqual(n1), "a node")
t.ok(not text:isEqual(TSArray:create()), "an array")
t.raises(function() text:isEqual(5) end, "error in function 'isEqual'.", "a number")
t.eq(TSString:createWithContentsOfFile("no/such/file.txt"):getCString(), "", "missing file: empty text")
t.raises(function() text:compare({}) end, "error in function 'compare'.", "compare a table")

-- ---- kmGL ----
kmGLPushMatrix()
kmGLLoadMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1})
local m = ts.Director:getInstance():getMatrix(0)
t.ok(m[13] == 10 and m[14] == 20, "a translation loaded")
kmGLTranslatef(1, 2, 0)
m = ts.Director:getInstance():getMatrix(0)
t.ok(m[13] == 11 and m[14] == 22, "translated")
kmGLLoadMatrix({2})
m = ts.Director:getInstance():getMatrix(0)
t.ok(m[1] == 2 and m[6] == 1 and m[13] == 0, "the rest stays identity")
t.raises(function() kmGLLoadMatrix({1, "x"}) end,
         "error in function 'kmGLLoadMatrix'.\n     argument #-1 is 'string'; 'number' expected.", "non-number")
local seventeen = {}
for i = 1, 17 do seventeen[i] = 5 end
t.raises(function() kmGLLoadMatrix(seventeen) end, "error in function 'kmGLLoadMatrix'.", "more than 16")
m = ts.Director:getInstance():getMatrix(0)
t.eq(m[1], 2, "nothing loaded by the refused call")
kmGLPopMatrix()
t.raises(function() kmGLTranslatef(1, 2) end, "error in function 'kmGLTranslatef'.", "two numbers")
t.raises(function() kmGLPushMatrix(1) end, "error in function 'kmGLPushMatrix'.", "an argument")

-- ---- tolua.cast ----
local sprite = ts.Sprite:create()
-- Each case casts a fresh plain node: a cast to a derived type retypes its userdata.
local cases = {
    {"Sprite", "ts.Sprite"},
    {"ts.Sprite", "ts.Sprite"},
    {"TSSprite", "ts.Sprite"},
    {"LabelTTF", "ts.LabelTTF"},
    {"ts.Node", "ts.Node"},
}
for _, case in ipairs(cases) do
    local cast = tolua.cast(ts.Node:create(), case[1])
    t.eq(tolua.type(cast), case[2], "cast to " .. case[1])
end
t.eq(tolua.type(tolua.cast(text, "TSString")), "TSString", "reserved name kept")
t.eq(tolua.type(tolua.cast(TSArray:create(), "TSArray")), "TSArray", "TSArray")
t.eq(tolua.cast(nil, "ts.Node"), nil, "nil object")
t.eq(tolua.cast(sprite, "TS"), nil, "the prefix alone")
t.eq(tolua.cast(sprite, "TSNoSuchThing"), nil, "unknown old name")
t.eq(tolua.cast(sprite, "NoSuchThing"), nil, "unknown name")
t.eq(tolua.cast(sprite), nil, "no name")
t.eq(tolua.cast(sprite, 5), nil, "a number for a name")

-- Label classes under their type names.
t.eq(tolua.type(ts.LabelTTF:create()), "ts.LabelTTF", "LabelTTF")
t.eq(tolua.type(ts.LabelBMFont:create()), "ts.LabelBMFont", "LabelBMFont")

t.done()
