-- What the binding sweep leaves out. Keys are "<Lua type or table>:<function>", or for the calls
-- on one kind of object only, "<Lua type>:<function> on <maker>" (maker: getInstance(), create(),
-- new() or recipe).
return {
    -- Functions that block or end the process by design, with the reason.
    skip = {
        ["socket:select"] = "LuaSocket's select without a timeout waits for a socket for ever: it blocks by design",
        ["socket:sleep"] = "LuaSocket's sleep of 1e308 seconds blocks by design",
    },

    -- Classes of which no script ever holds an object, with the reason: their functions are
    -- called with no argument and with the class only. Any other class without an object fails
    -- the sweep: give it a recipe in makers.lua.
    noObject = {
        ["ts.AutoPolygon"] = "no function hands one to scripts: generatePolygon is static and gives a PolygonInfo",
        ["ts.ComponentContainer"] = "no function hands one to scripts: a node keeps its components itself",
        ["ts.EventFocus"] = "a focus listener's handler gets the two widgets, not the event",
        ["ts.TransitionEaseScene"] = "an interface of some transitions: each binds easeActionWithAction itself",
        ["tss.ColliderBody"] = "made only from an armature's contour data, which no fixture holds",
    },

    -- Known failures, being mended: a function that still ends the program on some call, left out
    -- so that the sweep passes while it is mended, as "<key>" = "<cause>". Remove an entry once its
    -- function is mended (tessera_binding_sweep --with-known --unit <type> makes its calls again).
    known = {
    },
}
