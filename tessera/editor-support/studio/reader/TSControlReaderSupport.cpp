/*
 * Carries image and file resources between the csd, csb and binary forms for the control readers.
 * A csd element becomes a CsdResource, createResourceData writes that as a csb table, and
 * usableImage decides at load time whether the table's image can be applied. No state is kept
 * between calls.
 */
#include "tessera/editor-support/studio/reader/TSControlReaderSupport.h"

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/reader/TSWidgetReader.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace studio {
namespace controlreader {

std::string resourcePath(const csb::ResourceData* data)
{
    return data != nullptr && data->path() != nullptr ? data->path()->str() : std::string();
}

bool usableImage(const csb::ResourceData* data, std::string* path, tessera::ui::Widget::TextureResType* type)
{
    // Leaves both outputs untouched, while a failure further down has already overwritten the
    // path, so callers should use the outputs only after true.
    if (data == nullptr) return false;
    *path = resourcePath(data);
    if (data->resourceType() == 0 && tessera::FileUtils::getInstance()->isFileExist(*path)) {
        *type = tessera::ui::Widget::TextureResType::LOCAL;
        return true;
    }
    // For this type the path is the frame's name in the cache. The plist is not consulted, so a
    // sheet that is not loaded yet means no image.
    if (data->resourceType() == 1 && tessera::SpriteFrameCache::getInstance()->getSpriteFrameByName(*path) != nullptr) {
        *type = tessera::ui::Widget::TextureResType::PLIST;
        return true;
    }
    return false;
}

int binaryResourceType(WidgetReader* reader, BinLoader* loader, stExpBinNode* node)
{
    // The type sits at index 2, so a node needs at least three children before that index may be
    // read.
    if (node->getChildNum() <= 2) return 0;
    return reader->stringToInt(node->getChildArray(loader)[2].getValue(loader));
}

CsdResource readCsdFile(const tinyxml2::XMLElement* element)
{
    CsdResource resource;
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        if (key == "Path") resource.path = attribute->Value();
        else if (key == "Plist") resource.plist = attribute->Value();
    }
    return resource;
}

flatbuffers::Offset<csb::ResourceData> createResourceData(flatbuffers::FlatBufferBuilder* builder,
                                                          const CsdResource& resource)
{
    auto path = builder->CreateString(resource.path);
    auto plist = builder->CreateString(resource.plist);
    return csb::CreateResourceData(*builder, path, plist, resource.type);
}

} // namespace controlreader
} // namespace studio
