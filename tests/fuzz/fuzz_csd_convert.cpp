// libFuzzer entry: bytes converted as an editor XML layout, in simulator mode and out of it.
// Every buffer the conversion hands out must pass the loader's verifier; it is then built into
// a node tree, as the simulator path does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzGL.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/reader/TSCsbVerify.h"
#include "tessera/scene2d/TSNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The built tree makes sprites, labels and their textures and shaders for real.
    fuzzGLContext();
    tessera::AutoreleasePool pool("fuzz csd convert");
    auto* converter = studio::CsdFlatBuffersConverter::getInstance();
    converter->simulatorMode = size > 0 && (data[0] & 1) != 0;
    flatbuffers::FlatBufferBuilder* builder =
        converter->createFlatBuffersWithCsdText(reinterpret_cast<const char*>(data), size, "fuzz.csd");
    if (builder != nullptr) {
        if (!studio::verifyCsbBuffer(builder->GetBufferPointer(), builder->GetSize())) std::abort();
        tessera::Data buffer;
        buffer.copy(builder->GetBufferPointer(), static_cast<ssize_t>(builder->GetSize()));
        tessera::Node* node = tessera::CsbLoader::getInstance()->createNodeFromCsbData(buffer, nullptr);
        if (node != nullptr) (void)node->getChildrenCount();
        converter->deleteFlatBufferBuilder();
    }
    if (converter->getHeldBuilderCount() != 0 || !converter->textureList.empty()) std::abort();
    pool.clear();
    return 0;
}
