/*
 * Converts sprites from csd XML to FlatBuffers and builds them from the resulting table. Common
 * node properties go through NodeReader in both directions; the code here adds the image, the
 * blend function, colour, opacity and flipping. An image is stored as a path, a plist name and a
 * resource type, and the type decides on loading whether the path is a file or the name of a
 * cached sprite frame. An image that cannot be found leaves the sprite as it was.
 */
#include "tessera/editor-support/studio/reader/TSSpriteReader.h"

#include <cstdlib>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace studio {

namespace {
SpriteReader* spriteReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry spriteReaderTypeEntry("SpriteReader", &SpriteReader::createInstance);
} // namespace

SpriteReader* SpriteReader::getInstance()
{
    if (spriteReaderInstance == nullptr) spriteReaderInstance = new SpriteReader();
    return spriteReaderInstance;
}

tessera::Ref* SpriteReader::createInstance() { return getInstance(); }

// Passes the text to the converter, so the mapping from words to numbers is kept in one place.
int SpriteReader::getResourceType(const std::string& key)
{
    return CsdFlatBuffersConverter::getInstance()->getResourceType(key);
}

flatbuffers::Offset<flatbuffers::Table> SpriteReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    std::string path, plistFile;
    int resourceType = 0;
    // Written as they stand when the XML has no BlendFunc element.
    csb::BlendFunc blendFunc(1, 771);
    if (objectData != nullptr) {
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            const std::string element = child->Name();
            if (element == "FileData") {
                // Only copied into locals at this point; the resource table is built after the
                // loop, so a repeated FileData element replaces the earlier one.
                const CsdResource resource = NodeReader::readCsdResource(child, builder, true);
                path = resource.path;
                plistFile = resource.plist;
                resourceType = resource.type;
            } else if (element == "BlendFunc") {
                const char* src = child->Attribute("Src");
                const char* dst = child->Attribute("Dst");
                // The two attributes default separately: Src "770" without Dst gives 770 and 771.
                blendFunc = csb::BlendFunc(src != nullptr ? std::atoi(src) : 1, dst != nullptr ? std::atoi(dst) : 771);
            }
        }
    }
    // Strings and the resource table are completed before CreateSpriteOptions, because FlatBuffers
    // cannot add them while another table is open.
    auto pathOffset = builder->CreateString(path);
    auto plistOffset = builder->CreateString(plistFile);
    auto fileNameData = csb::CreateResourceData(*builder, pathOffset, plistOffset, resourceType);
    auto options = csb::CreateSpriteOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(nodeOptions.o),
                                            fileNameData, &blendFunc);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// A node that is not a sprite gets nothing at all, not even the common properties, because the
// cast is tested first.
void SpriteReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* spriteOptions)
{
    auto* sprite = dynamic_cast<tessera::Sprite*>(node);
    if (sprite == nullptr || spriteOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::SpriteOptions*>(spriteOptions);
    const csb::WidgetOptions* nodeOptions = options->nodeOptions();
    NodeReader::getInstance()->setPropsWithFlatBuffers(sprite, reinterpret_cast<const flatbuffers::Table*>(nodeOptions));

    if (const csb::ResourceData* fileNameData = options->fileNameData()) {
        const std::string path = fileNameData->path() != nullptr ? fileNameData->path()->str() : "";
        // Type 0 takes the path as a file and type 1 as a sprite frame name. With another type no
        // image is set.
        if (fileNameData->resourceType() == 0) {
            if (!path.empty() && tessera::FileUtils::getInstance()->isFileExist(path)) sprite->setTexture(path);
        } else if (fileNameData->resourceType() == 1) {
            // The loader put the document's sheets in the cache before building the tree.
            if (auto* frame = tessera::SpriteFrameCache::getInstance()->getSpriteFrameByName(path))
                sprite->setSpriteFrame(frame);
        }
    }
    // Set after the texture or frame, so the stored pair is in force whatever choosing the image
    // did to blending.
    if (const csb::BlendFunc* blendFunc = options->blendFunc())
        sprite->setBlendFunc(tessera::BlendFunc{static_cast<uint32_t>(blendFunc->src()),
                                                static_cast<uint32_t>(blendFunc->dst())});
    if (nodeOptions != nullptr) {
        if (const csb::Color* color = nodeOptions->color()) {
            // 255 counts as unchanged for opacity, and likewise for colour when the three channels
            // are all 255; a colour of 255, 0, 0 is applied in full.
            if (color->a() != 255) sprite->setOpacity(color->a());
            if (color->r() != 255 || color->g() != 255 || color->b() != 255)
                sprite->setColor(tessera::Color3B(color->r(), color->g(), color->b()));
        }
        // Flipping is only ever switched on here; a false flag leaves the sprite's present state.
        if (nodeOptions->flipX()) sprite->setFlippedX(true);
        if (nodeOptions->flipY()) sprite->setFlippedY(true);
    }
}

// With a null table the sprite is returned as created, without image or properties from the
// layout.
tessera::Node* SpriteReader::createNodeWithFlatBuffers(const flatbuffers::Table* spriteOptions)
{
    auto* sprite = tessera::Sprite::create();
    setPropsWithFlatBuffers(sprite, spriteOptions);
    return sprite;
}

} // namespace studio
