// libFuzzer entry: bytes loaded as a csb layout; a buffer that verifies is built into a node
// tree by the registered readers, which must never read outside it.
#include <cstddef>
#include <cstdint>

#include "FuzzGL.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSData.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/scene2d/TSNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The built tree makes sprites, labels and their textures and shaders for real.
    fuzzGLContext();
    tessera::AutoreleasePool pool("fuzz csb layout");
    tessera::Data buffer;
    buffer.copy(data, static_cast<ssize_t>(size));
    tessera::Node* node = tessera::CsbLoader::getInstance()->createNodeFromCsbData(buffer, nullptr);
    if (node != nullptr) (void)node->getChildrenCount();
    pool.clear();
    return 0;
}
