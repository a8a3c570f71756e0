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

    -- Known failures, being mended: each still ends the program on some call. The sweep leaves
    -- them out so that it passes while they are mended; remove an entry once its function is
    -- mended (tessera_binding_sweep --with-known --unit <type> makes its calls again).
    known = {
        -- tessera/3d
        -- tessera/actions
        ["ts.TransitionFadeTR:draw"] = "object not ready (made by new())",
        ["ts.TransitionTurnOffTiles:draw"] = "object not ready (made by new())",
        -- tessera/core
        ["tss.Bone:addChildBone"] = "object not ready (made by create())",
        -- tessera/editor-support/armature
        -- tessera/editor-support/scenebuilder
        -- tessera/editor-support/spine
        -- tessera/editor-support/studio
        -- tessera/extension
        ["ts.Control:getTouchLocation on create()"] = "nil object argument",
        ["ts.Control:isTouchInside on create()"] = "nil object argument",
        ["ts.ControlButton:onTouchBegan"] = "nil object argument",
        ["ts.ControlButton:onTouchEnded"] = "nil object argument",
        ["ts.ControlPotentiometer:onTouchEnded on new()"] = "nil object argument",
        ["ts.ControlPotentiometer:onTouchMoved on new()"] = "nil object argument",
        ["ts.ControlSlider:isTouchInside"] = "nil object argument",
        ["ts.ControlSlider:locationFromTouch"] = "nil object argument",
        ["ts.ControlSlider:onTouchBegan"] = "nil object argument",
        ["ts.ControlSlider:onTouchMoved"] = "nil object argument",
        ["ts.ControlStepper:onTouchBegan"] = "nil object argument",
        ["ts.ControlStepper:onTouchEnded"] = "nil object argument",
        ["ts.ControlStepper:onTouchMoved"] = "nil object argument",
        ["ts.ControlSwitch:locationFromTouch"] = "nil object argument",
        ["ts.ControlSwitch:onTouchBegan"] = "nil object argument",
        ["ts.ControlSwitch:onTouchCancelled"] = "nil object argument",
        ["ts.ControlSwitch:onTouchEnded"] = "nil object argument",
        ["ts.ControlSwitch:onTouchMoved"] = "nil object argument",
        ["ts.ScrollView:isNodeVisible on create()"] = "nil object argument",
        ["ts.ScrollView:onTouchBegan on create()"] = "nil object argument",
        ["ts.ScrollView:visit on create()"] = "nil object argument",
        -- tessera/particle3d
        -- tessera/physics
        -- tessera/platform
        -- tessera/renderer
        -- tessera/scene2d
        ["ts.ClippingRectangleNode:visit"] = "nil object argument",
        ["ts.LayerColor:draw"] = "nil object argument",
        ["ts.Node:reorderChild"] = "nil object argument",
        ["ts.NodeGrid:visit"] = "nil object argument",
        ["ts.Sprite:draw on create()"] = "nil object argument",
        ["ts.SpriteBatchNode:addSpriteWithoutQuad"] = "nil object argument",
        ["ts.SpriteBatchNode:appendChild"] = "nil object argument",
        ["ts.SpriteBatchNode:atlasIndexForChild"] = "nil object argument",
        ["ts.SpriteBatchNode:highestAtlasIndexInChild"] = "nil object argument",
        ["ts.SpriteBatchNode:insertQuadFromSprite"] = "nil object argument",
        ["ts.SpriteBatchNode:lowestAtlasIndexInChild"] = "nil object argument",
        ["ts.SpriteBatchNode:rebuildIndexInOrder"] = "nil object argument",
        ["ts.SpriteBatchNode:removeSpriteFromAtlas"] = "nil object argument",
        ["ts.TransitionPageTurn:draw"] = "object not ready (made by new())",
        ["ts.TransitionSplitCols:draw"] = "object not ready (made by new())",
        ["tsexp.TMXLayer:setupTileSprite on new()"] = "nil object argument",
        -- tessera/scripting/lua-bindings/manual
        -- tessera/scripting/lua-bindings/manual/extension
        -- tessera/scripting/lua-bindings/manual/physics
        -- tessera/scripting/lua-bindings/manual/spine
        -- tessera/scripting/lua-bindings/manual/tessera
        -- tessera/text
        -- tessera/ui
        ["tsui.CheckBox:onTouchEnded"] = "nil object argument (a nil touch; the rest is mended)",
        ["tsui.Slider:onTouchBegan"] = "nil object argument (a nil touch; the rest is mended)",
        ["tsui.Slider:onTouchEnded"] = "nil object argument (a nil touch; the rest is mended)",
        ["tsui.Slider:onTouchMoved"] = "nil object argument (a nil touch; the rest is mended)",
        ["tsui.TextField:onTouchBegan"] = "nil object argument (a nil touch; the rest is mended)",
        -- the binding generator (tools/bindgen)
        -- tolua++ (the dependency's own functions)

    },
}
