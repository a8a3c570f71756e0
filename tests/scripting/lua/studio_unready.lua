-- Timeline objects a script makes with new() or create() and uses before they are whole:
-- frames inserted at a list position out of range, timelines and skins handed nothing, the
-- extension component without its timeline data.
local t = require("testlib")

-- An action node inserts a frame at a position from 0 to its frame count, and refuses others.
local node = tss.ActionNode:new()
local function fade(index)
    local frame = tss.ActionFadeFrame:create()
    frame:setFrameIndex(index)
    return frame
end
node:insertFrame(0, fade(7))
t.eq(node:lastFrameIndex(), 7)
node:insertFrame(2, fade(12))
t.ok(testhost.logged("cannot insert a frame at 2 of 1"), "one past the end refused")
node:insertFrame(-1, fade(13))
t.eq(node:lastFrameIndex(), 7, "no frame inserted out of range")
node:insertFrame(1, fade(9))
t.eq(node:lastFrameIndex(), 9, "a frame inserted at the end")
t.eq(node:firstFrameIndex(), 7)

-- A timeline handed no frame, an action timeline handed no timeline or no target.
local track = tss.Timeline:create()
pcall(track.addFrame, track, nil)
pcall(track.removeFrame, track, nil)
t.eq(#track:getFrames(), 0)
local action = tss.ActionTimeline:create()
action:addTimeline(track)
pcall(action.addTimeline, action, nil)
pcall(action.removeTimeline, action, nil)
t.eq(#action:getTimelines(), 1, "the timeline it had is kept")
pcall(action.startWithTarget, action, nil)
action:setDuration(10)
action:gotoFrameAndPlay(0, 10, false)
action:step(1 / 60)

-- A bone node handed no skin hides none of its skins; drawn with no renderer, it draws nothing.
local boneNode = tss.BoneNode:create()
local skin = ts.Sprite:create()
boneNode:addSkin(skin, true)
pcall(boneNode.addSkin, boneNode, nil, true, true)
t.eq(skin:isVisible(), true, "the skin it had stays shown")
pcall(boneNode.draw, boneNode, nil, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0)

-- The extension component made by new() has no timeline data: tag 0, and a tag set is ignored.
local extension = tss.ComExtensionData:new()
t.eq(extension:getActionTag(), 0)
extension:setActionTag(5)
t.ok(testhost.logged("action tag 5 ignored"))
t.eq(extension:getActionTag(), 0)
extension:init()
extension:setActionTag(5)
t.eq(extension:getActionTag(), 5, "after init the tag is kept")

t.done()
