// libFuzzer entry: the first byte picks the armature reader (0 XML, 1 ExportJson, 2 container),
// the rest is the file. Decoded as on the loader thread: objects travel with the context and
// are released here, nothing touches the registry.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tessera/editor-support/armature/TSDataReaderHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
    studio::LoadRequest request;
    request.autoLoadSpriteFile = true;
    studio::LoadContext context;
    context.request = &request;
    context.filePath = "fuzz/armature";
    context.basePath = "fuzz/";
    switch (data[0] % 3) {
    case 0: studio::DataReaderHelper::readXmlData(content, &context); break;
    case 1: studio::DataReaderHelper::readJsonData(content, &context); break;
    default: studio::DataReaderHelper::readBinaryData(content, &context); break;
    }
    for (const studio::DecodedObject& object : context.decoded) object.object->release();
    for (tessera::Ref* object : context.discarded) object->release();
    return 0;
}
