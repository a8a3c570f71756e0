-- Scene classes made by new() and never initialised, and a batch node asked about sprites
-- that are not where it can reckon from: each call does nothing or gives a neutral value,
-- and the frames after it run.
local t = require("testlib")

local scene = ts.Scene:create()

-- A batch node without an atlas batches nothing; its sprites stay its children and draw.
local bare = ts.SpriteBatchNode:new()
local loose = ts.Sprite:create("images/halves.png")
bare:appendChild(loose)
t.eq(loose:getBatchNode(), nil, "not batched without an atlas")
t.ok(testhost.logged("SpriteBatchNode: no texture atlas (init not called): the sprite is not batched"), "said so")
bare:insertQuadFromSprite(loose, 0)
t.eq(loose:getBatchNode(), nil, "no quad either")
bare:increaseAtlasCapacity()
bare:removeSpriteFromAtlas(loose)
local child = ts.Sprite:create("images/halves.png")
bare:addChild(child)
t.eq(child:getParent(), bare, "a child all the same")
scene:addChild(bare)
testhost.runFrame(scene)  -- the lazy reordering of the children, with no atlas to reorder
bare:removeAllChildrenWithCleanup(true)
t.eq(bare:getChildrenCount(), 0, "all removed")

-- The index a sprite would get: -1 when there is nothing to reckon from, and the first two
-- children of the node at 0 and 1.
local batch = ts.SpriteBatchNode:create("images/halves.png")
t.eq(batch:atlasIndexForChild(ts.Sprite:create("images/halves.png"), 0), -1, "a sprite without a parent")
local holder = ts.Node:create()
local adopted = ts.Sprite:create("images/halves.png")
holder:addChild(adopted)
t.eq(batch:atlasIndexForChild(adopted, 0), -1, "a sprite under a plain node")
local first = ts.Sprite:create("images/halves.png")
local second = ts.Sprite:create("images/halves.png")
batch:addChild(first)
batch:addChild(second)
t.eq(batch:atlasIndexForChild(first, 0), 0, "the first child")
t.eq(batch:atlasIndexForChild(second, 0), 1, "the second child")

-- Quads come and go only at the atlas's own indices.
local quads = batch:getTextureAtlas():getTotalQuads()
t.eq(quads, 2, "one quad per child")
local stranger = ts.Sprite:create("images/halves.png")
batch:insertQuadFromSprite(stranger, -1)
t.eq(batch:getTextureAtlas():getTotalQuads(), quads, "no quad below index 0")
t.ok(testhost.logged("index -1 is below 0"), "said so")
batch:removeSpriteFromAtlas(ts.Sprite:create("images/halves.png"))
t.eq(batch:getTextureAtlas():getTotalQuads(), quads, "a sprite without a quad takes none out")

-- A follow made by new() follows nothing: no clone, done at once, its step moves nothing.
local idle = ts.Follow:new()
t.eq(idle:clone(), nil, "no clone without a followed node")
t.eq(idle:reverse(), nil, "nor a reverse")
t.eq(idle:isDone(), true, "done")
idle:step(1)
local leader = ts.Node:create()
leader:setPosition({x = 5, y = 5})
scene:addChild(leader)
local follow = ts.Follow:create(leader)
follow:step(1)  -- not started: no target to move
local follower = ts.Node:create()
follower:setPosition({x = 7, y = 9})
scene:addChild(follower)
follower:runAction(follow)
testhost.runFrame(scene)
t.ok(follower:getPositionX() ~= 7, "started, it moves its target")

-- A sky box brush made by new() has no program: it draws nothing.
ts.CameraBackgroundSkyBoxBrush:new():drawBackground(ts.Camera:create())

-- begin and end of a render texture made by new() pair up and redirect nothing.
local texture = ts.RenderTexture:new()
texture:begin()
texture:endToLua()
texture:clear(1, 0, 0, 1)
texture:clearDepth(1)
testhost.runFrame(scene)
t.ok(testhost.logged("RenderTexture: begin without a texture"), "said so")

t.done()
