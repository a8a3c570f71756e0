#pragma once
#include <functional>

#include "tessera/renderer/TSRenderCommand.h"

namespace tessera {

// Runs its callback in render order: the way to issue GL calls during the renderer's pass.
class CustomCommand : public RenderCommand {
public:
    CustomCommand();
    ~CustomCommand() override;

    void init(float globalOrder, const Mat4& modelViewTransform, uint32_t flags);
    // Sets the global order only; 3D flag and depth stay.
    void init(float globalOrder);

    void execute();

    std::function<void()> func;
};

} // namespace tessera
