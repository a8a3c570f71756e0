// libFuzzer entry: bytes loaded as a legacy scene file. Every read is bounded by the data: a
// damaged file must give null (or a graph) without reading outside it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzGL.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSData.h"
#include "tessera/director/TSDirector.h"
#include "tessera/editor-support/scenebuilder/TSBReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The node graph makes sprites and their textures and shaders for real.
    fuzzGLContext();
    tessera::AutoreleasePool pool("fuzz scenebuilder");
    auto buffer = std::make_shared<tessera::Data>();
    buffer->copy(data, static_cast<ssize_t>(size));
    auto* reader = new tessera::scenebuilder::TSBReader();
    tessera::Node* root = reader->loadNodeGraphFromData(buffer, nullptr, tessera::Size(320, 240));
    if (root != nullptr) (void)root->getChildrenCount();
    // Timelines the file started must not outlive the graph.
    tessera::Director::getInstance()->getActionManager()->removeAllActions();
    reader->release();
    pool.clear();
    return 0;
}
