/*
 * Lets a caller place its own callback in the ordered command stream; execute runs it when one is
 * set.
 */
#include "tessera/renderer/TSCustomCommand.h"

namespace tessera {

CustomCommand::CustomCommand() { _type = Type::CUSTOM_COMMAND; }

CustomCommand::~CustomCommand() {}

void CustomCommand::init(float globalOrder, const Mat4& modelViewTransform, uint32_t flags) {
    RenderCommand::init(globalOrder, modelViewTransform, flags);
}

void CustomCommand::init(float globalOrder) { _globalOrder = globalOrder; }

void CustomCommand::execute() {
    // Calling an empty std::function would throw.
    if (func) func();
}

} // namespace tessera
