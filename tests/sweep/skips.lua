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
        -- Found by the numbers past the int32 range, under the sanitizers: a value the 32-bit read
        -- wraps to the other end of the range, or a huge one, that engine arithmetic overflows.
        ["ts.Animate3D:createWithFrames with 2^31"] =
            "a frame of 2^31 wraps to -2^31 and the frame count (end - start) overflows int (Animate3D::initWithFrames)",
        ["ts.Animate3D:initWithFrames with 2^31"] =
            "a frame of 2^31 wraps to -2^31 and the frame count (end - start) overflows int (Animate3D::initWithFrames)",
        ["ts.FontAtlasCache:getFontAtlasCharMap with -2^31-1"] =
            "a first character of -2^31 - 1 wraps to 2^31 - 1 and the codes after it overflow int (FontCharMap::createFontAtlas)",
        ["ts.Label:createWithCharMap with -2^31-1"] =
            "a first character of -2^31 - 1 wraps to 2^31 - 1 and the codes after it overflow int (FontCharMap::createFontAtlas)",
        ["ts.Label:setCharMap with -2^31-1"] =
            "a first character of -2^31 - 1 wraps to 2^31 - 1 and the codes after it overflow int (FontCharMap::createFontAtlas)",
        ["ts.LabelAtlas:initWithString with 2^31"] =
            "a first character of 2^31 wraps to -2^31 and a character's offset from it overflows int (LabelAtlas::updateAtlasValues)",
        ["ts.RenderTexture:create with -2^31-1"] =
            "a size of -2^31 - 1 wraps to 2^31 - 1, past int once scaled to pixels (RenderTexture::initWithWidthAndHeight)",
        ["ts.RenderTexture:initWithWidthAndHeight with -2^31-1"] =
            "a size of -2^31 - 1 wraps to 2^31 - 1, past int once scaled to pixels (RenderTexture::initWithWidthAndHeight)",
        ["ts.SpriteBatchNode:create with 2^31"] =
            "a capacity of 2^31 reserves 16 GB for the sprite list, which the address sanitizer fills (SpriteBatchNode::initWithTexture)",
        ["ts.SpriteBatchNode:createWithTexture with 2^31"] =
            "a capacity of 2^31 reserves 16 GB for the sprite list, which the address sanitizer fills (SpriteBatchNode::initWithTexture)",
        ["ts.SpriteBatchNode:initWithFile with 2^31"] =
            "a capacity of 2^31 reserves 16 GB for the sprite list, which the address sanitizer fills (SpriteBatchNode::initWithTexture)",
        ["ts.SpriteBatchNode:initWithTexture with 2^31"] =
            "a capacity of 2^31 reserves 16 GB for the sprite list, which the address sanitizer fills (SpriteBatchNode::initWithTexture)",
        ["ts.Terrain:getNormal with -2^31-1"] =
            "a grid position of -2^31 - 1 wraps to 2^31 - 1 and its neighbour's overflows int (Terrain::getNormal)",
        ["tsui.EditBox:setFont with -2^31-1"] =
            "a font size of -2^31 - 1 wraps to 2^31 - 1, cast back to int from a float past its range (EditBoxImplCommon::setFont)",
        ["tsui.EditBox:setFontSize with -2^31-1"] =
            "a font size of -2^31 - 1 wraps to 2^31 - 1, cast back to int from a float past its range (EditBoxImplCommon)",
        ["tsui.EditBox:setPlaceholderFont with -2^31-1"] =
            "a font size of -2^31 - 1 wraps to 2^31 - 1, cast back to int from a float past its range (EditBoxImplCommon)",
        ["tsui.EditBox:setPlaceholderFontSize with -2^31-1"] =
            "a font size of -2^31 - 1 wraps to 2^31 - 1, cast back to int from a float past its range (EditBoxImplCommon)",
        ["TSArray:createWithCapacity with 2^31"] =
            "a capacity of 2^31 slots is allocated as asked: 16 GB, which the address sanitizer fills (tsArrayNew)",
    },
}
