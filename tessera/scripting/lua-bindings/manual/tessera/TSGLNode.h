#pragma once
// A node whose drawing is a Lua function: each frame it is visited it queues a custom
// command, and when the renderer runs it the node's draw handler (handler type 20)
// gets the model-view transform and the visit flags.

#include <cstdint>

#include "tessera/core/math/TSMat4.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/scene2d/TSNode.h"

class GLNode : public tessera::Node {
public:
    ~GLNode() override;

    // Queues the node's command with a copy of the transform and flags. The node stays
    // retained until its command has run, so a handler or script that drops it within
    // the frame leaves no dead command behind.
    void draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags) override;
    using tessera::Node::draw;

    // Calls the draw handler, then makes the engine's GL state cache forget what the
    // handler may have changed behind it.
    void onDraw(const tessera::Mat4& transform, uint32_t flags);

private:
    // The handler runs while the renderer walks the frame's commands, and may remove or
    // change nodes whose commands come later: every node of the trees being drawn, with
    // its program state, is held until the frame's pool is cleared.
    void holdDrawnNodesUntilFrameEnd();

    tessera::CustomCommand _customCommand;
};
