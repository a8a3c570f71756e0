-- Widgets made by new() without their init, and a layout component without an owner: what
-- needs the parts init makes does nothing (a setter logs it), getters give neutral values,
-- what the widget keeps itself still works, and a frame with such a widget on screen runs.
local t = require("testlib")

local function loggedCount(text) return select(2, testhost.logged(text)) end

-- A setter on a bare widget: ignored, with one log line naming the class and the call.
local setters = {
    {tsui.Text, "setString", "abc", "Text: setString ignored"},
    {tsui.Text, "setFontSize", 20, "Text: setFontSize ignored"},
    {tsui.TextAtlas, "setString", "12", "TextAtlas: setString ignored"},
    {tsui.TextBMFont, "setString", "x", "TextBMFont: setString ignored"},
    {tsui.TextField, "setString", "abc", "TextField: setString ignored"},
    {tsui.TextField, "setMaxLength", 3, "TextField: setMaxLength ignored"},
    {tsui.Slider, "loadBarTexture", "bar.png", "Slider: loadBarTexture ignored"},
    {tsui.Button, "loadTextureNormal", "b.png", "Button: loadTextureNormal ignored"},
    {tsui.ImageView, "loadTexture", "i.png", "ImageView: loadTexture ignored"},
    {tsui.LoadingBar, "loadTexture", "l.png", "LoadingBar: loadTexture ignored"},
}
for _, c in ipairs(setters) do
    local before = loggedCount(c[4])
    local o = c[1]:new()
    o[c[2]](o, c[3])
    t.eq(loggedCount(c[4]), before + 1, c[4])
end

local text = tsui.Text:new()
text:setString("abc")
t.eq(text:getString(), "", "a bare text keeps no string")
t.eq(text:getStringLength(), 0)
t.eq(text:getVirtualRendererSize().width, 0)
t.eq(text:isShadowEnabled(), false)

local field = tsui.TextField:new()
field:setMaxLengthEnabled(true)
t.eq(field:isMaxLengthEnabled(), false, "a bare field has no inner field to hold the flag")
t.eq(field:getPlaceHolder(), "")
t.eq(field:getMaxLength(), 0)

-- What the widget keeps itself is not lost.
local slider = tsui.Slider:new()
slider:setPercent(50)
t.eq(slider:getPercent(), 50, "the slider's percent is its own")
local bar = tsui.LoadingBar:new()
bar:setPercent(30)
t.eq(bar:getPercent(), 30)
local button = tsui.Button:new()
button:setTitleText("go")
t.eq(button:getTitleText(), "go", "the title is made on demand")
local box = tsui.CheckBox:new()
box:setSelected(true)
t.eq(box:isSelected(), true)

-- Dimmed, pressed and cloned: the state changes leave the missing parts alone, and the copy
-- is a widget of the same class.
for _, class in ipairs({tsui.Text, tsui.TextAtlas, tsui.TextBMFont, tsui.TextField, tsui.Slider, tsui.Button,
                        tsui.CheckBox, tsui.ImageView, tsui.LoadingBar}) do
    local bare = class:new()
    if bare.setTouchScaleChangeEnabled then bare:setTouchScaleChangeEnabled(true) end
    bare:setBright(false)
    bare:setBright(true)
    bare:setHighlighted(true)
    bare:setHighlighted(false)
    local copy = bare:clone()
    t.eq(tolua.type(copy), tolua.type(bare), "a clone of a bare " .. tolua.type(bare))
end

-- On screen: entering, the frame's update and the draw leave them alone.
local scene = ts.Scene:create()
for _, w in ipairs({text, field, slider, bar, button, box, tsui.ImageView:new(), tsui.TextAtlas:new()}) do
    scene:addChild(w)
end
testhost.runFrame(scene)
testhost.runFrame(scene)
t.eq(field:getString(), "")

-- A title font size that no int holds: NaN gives 0, a huge size the int's bound (read back
-- as a float, so 2^31).
local titled = tsui.Button:create()
titled:setTitleFontSize(14)
t.eq(titled:getTitleFontSize(), 14)
titled:setTitleFontSize(0 / 0)
t.eq(titled:getTitleFontSize(), 0)
titled:setTitleFontSize(1e308)
t.eq(titled:getTitleFontSize(), 2 ^ 31)

-- A layout component before it has an owner: zero sizes, and setters that would move the
-- owner say so. Once added to a node it acts on it.
local component = tsui.LayoutComponent:create()
t.eq(component:getSize().width, 0)
t.eq(component:getSizeHeight(), 0)
t.eq(component:getPosition().x, 0)
t.eq(component:getAnchorPosition().y, 0)
local before = loggedCount("LayoutComponent: setSize ignored")
component:setSize({width = 10, height = 20})
t.eq(loggedCount("LayoutComponent: setSize ignored"), before + 1)
local owner = ts.Node:create()
owner:addComponent(component)
component:setSize({width = 10, height = 20})
t.eq(owner:getContentSize().width, 10)
t.eq(component:getSizeHeight(), 20)
component:setPosition({x = 3, y = 4})
t.eq(owner:getPositionX(), 3)

t.done()
