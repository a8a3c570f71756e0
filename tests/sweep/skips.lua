-- What the binding sweep leaves out. Keys are "<Lua type or table>:<function>" for all of a
-- function's calls, "<Lua type or table>:<function>(<arguments>)" for the calls with those
-- arguments, as the sweep writes them ("socket:sleep(1e308)", "socket:select()" for the call
-- without any), "<...>:<function>(<first arguments>, ...)" for the calls whose arguments begin
-- so, "<...>:<function> with <value>" for the calls that give the value in any position, or
-- for the calls on one kind of object only, "<Lua type>:<function> on <maker>" (maker:
-- getInstance(), create(), new() or recipe).
return {
    -- Calls that block or end the process by design, with the reason.
    skip = {
        ["socket:select()"] = "LuaSocket's select without a timeout waits for a socket for ever: it blocks by design",
        ["socket:select(nil)"] = "LuaSocket's select without a timeout waits for a socket for ever: it blocks by design",
        ["socket:select({})"] = "LuaSocket's select without a timeout waits for a socket for ever: it blocks by design",
        ["socket:sleep(1e308)"] = "LuaSocket's sleep of 1e308 seconds blocks by design",
        ["socket:sleep(2^31)"] = "LuaSocket's sleep of 2^31 seconds blocks by design",
        ["socket:sleep(1/0)"] = "LuaSocket's sleep of an infinite time blocks by design",
        ["socket:sleep(1, ...)"] = "a sleep of one second (the filler's 1) for each value of the arguments it ignores",
    },

    -- Classes of which no script ever holds an object, with the reason: their functions are
    -- called with no argument and with the class only. Any other class without an object fails
    -- the sweep: give it a recipe in makers.lua.
    noObject = {
        ["ts.AutoPolygon"] = "no function hands one to scripts: generatePolygon is static and gives a PolygonInfo",
        ["ts.ComponentContainer"] = "no function hands one to scripts: a node keeps its components itself",
        ["ts.EventFocus"] = "a focus listener's handler gets the two widgets, not the event",
        ["ts.TransitionEaseScene"] = "an interface of some transitions: each binds easeActionWithAction itself",
    },

    -- Known failures, being mended: a function that still ends the program on some call, left out
    -- so that the sweep passes while it is mended, as "<key>" = "<cause>". Remove an entry once its
    -- function is mended (tessera_binding_sweep --with-known --unit <type> makes its calls again).
    known = {
    },
}
