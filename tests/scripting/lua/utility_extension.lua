-- ts.UtilityExtension from scripts: the instance functions, the salted digest and every
-- function's count and argument messages (the downloads themselves: tests/app).
local t = require("testlib")

local U = ts.UtilityExtension
t.ok(U ~= nil, "registered in module ts")

local single = U:getInstance()
t.eq(tolua.type(single), "UtilityExtension")
t.ok(U:getInstance() == single, "the same instance")
local fresh = U:new()
t.eq(tolua.type(fresh), "UtilityExtension")
t.ok(fresh ~= single, "new is not the singleton")

-- Digest: 32 lowercase hex digits of the prefix and the salt.
local d = single:generateMD5("abcdef", 3)
t.ok(d:match("^[0-9a-f]+$") and #d == 32, "hex digest")
t.eq(single:generateMD5("abc", 3), d, "only the first bytes count")
t.eq(U.generateMD5(fresh, "abcxyz", 3), d, "any instance")
t.eq(single:generateMD5("abc", 99), d, "a length past the text stops at its end")
t.ok(single:generateMD5("", 0) ~= d, "the salt alone differs")
t.eq(single:generateMD5("123", 3), single:generateMD5(123, 3), "a number passes as its text")

-- Messages: the count formats (the blank before the line end for new, after it for the
-- rest) and tolua++'s invalid-arguments report.
t.raises(function() U:new(1) end,
    "UtilityExtension:UtilityExtension has wrong number of arguments: 1, was expecting 0 \n")
t.raises(function() U:getInstance(1, 2) end,
    "UtilityExtension:getInstance has wrong number of arguments: 2, was expecting 0\n ")
t.raises(function() U:destroyInstance(true) end,
    "UtilityExtension:destroyInstance has wrong number of arguments: 1, was expecting 0\n ")
t.raises(function() single:generateMD5("a") end,
    "UtilityExtension:generateMD5 has wrong number of arguments: 1, was expecting 2\n ")
t.raises(function() single:generateMD5({}, 1) end,
    "invalid arguments in function 'lua_UtilityExtension_UtilityExtension_generateMD5'")
t.raises(function() single:generateMD5("a", "many") end,
    "invalid arguments in function 'lua_UtilityExtension_UtilityExtension_generateMD5'")
t.raises(function() single:httpDownloadImage("u") end,
    "UtilityExtension:httpDownloadImage has wrong number of arguments: 1, was expecting 2\n ")
t.raises(function() single:httpDownloadImage("u", {}) end,
    "invalid arguments in function 'lua_UtilityExtension_UtilityExtension_httpDownloadImage'")

-- destroyInstance returns its first argument; the next getInstance makes a new one.
t.ok(U:destroyInstance() == U, "returns the class")
local again = U:getInstance()
t.eq(tolua.type(again), "UtilityExtension")

t.done()
