-- What the binding sweep leaves out. Keys are "<Lua type or table>:<function>", or for the calls
-- on one kind of object only, "<Lua type>:<function> on <maker>" (maker: getInstance(), create(),
-- new() or recipe).
return {
    -- Functions that block or end the process by design, with the reason.
    skip = {
        ["socket:select"] = "LuaSocket's select without a timeout waits for a socket for ever: it blocks by design",
        ["socket:sleep"] = "LuaSocket's sleep of 1e308 seconds blocks by design",
    },

    -- Known failures, being mended: each still ends the program on some call. The sweep leaves
    -- them out so that it passes while they are mended; remove an entry once its function is
    -- mended (tessera_binding_sweep --with-known --unit <type> makes its calls again).
    known = {
    },
}
