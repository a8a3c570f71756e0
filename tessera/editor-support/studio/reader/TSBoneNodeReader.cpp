/*
 * Writes and loads the bones and skeleton roots of a layout, which share one table format. Writing
 * takes a length and a blend function from the XML and puts them beside the common fields from
 * NodeReader. Loading differs between the two readers just in the node they create; both then pass
 * through one helper that applies the bone fields first and the common fields second.
 */
#include "tessera/editor-support/studio/reader/TSBoneNodeReader.h"

#include <cstdlib>
#include <new>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/editor-support/studio/timeline/TSBoneNode.h"
#include "tessera/editor-support/studio/timeline/TSSkeletonNode.h"

namespace {

BoneNodeReader* boneNodeReaderInstance = nullptr;
// Kept apart from the bone instance, since SkeletonNodeReader has its own getInstance and must
// return an object whose createNodeWithFlatBuffers makes skeletons.
SkeletonNodeReader* skeletonNodeReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry boneNodeReaderTypeEntry("BoneNodeReader", &BoneNodeReader::createInstance);
const tessera::ObjectFactory::TypeEntry skeletonNodeReaderTypeEntry("SkeletonNodeReader",
                                                                     &SkeletonNodeReader::createInstance);

// Applies the bone table's own fields, then the common ones.
tessera::Node* boneNodeReaderFinish(BoneNodeReader* reader, tessera::Node* node, const flatbuffers::Table* options) {
    // A failed create ends here, so both callers return null without touching the options.
    if (node == nullptr) return nullptr;
    reader->setPropsWithFlatBuffers(node, options);
    const auto* table = reinterpret_cast<const studio::csb::BoneOptions*>(options);
    // Null options still reach the common reader as null instead of being dereferenced for
    // nodeOptions.
    studio::NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, table != nullptr ? reinterpret_cast<const flatbuffers::Table*>(table->nodeOptions()) : nullptr);
    return node;
}

} // namespace

BoneNodeReader* BoneNodeReader::getInstance() {
    if (boneNodeReaderInstance == nullptr) boneNodeReaderInstance = new (std::nothrow) BoneNodeReader();
    return boneNodeReaderInstance;
}

tessera::Ref* BoneNodeReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> BoneNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = studio::NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    float length = 0;
    // These values are stored when there is no BlendFunc child. Each attribute also falls back by
    // itself: a child with just Src="770" gives 770 and 771.
    studio::csb::BlendFunc blendFunc(1, 771);
    if (objectData != nullptr) {
        const char* lengthText = objectData->Attribute("Length");
        // atof returns 0 for text that is not a number, the same result as a missing attribute.
        length = lengthText != nullptr ? static_cast<float>(std::atof(lengthText)) : 0;
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            if (std::string(child->Name()) != "BlendFunc") continue;
            const char* src = child->Attribute("Src");
            const char* dst = child->Attribute("Dst");
            blendFunc = studio::csb::BlendFunc(src != nullptr ? std::atoi(src) : 1, dst != nullptr ? std::atoi(dst) : 771);
        }
    }
    auto options = studio::csb::CreateBoneOptions(*builder, flatbuffers::Offset<studio::csb::WidgetOptions>(nodeOptions.o), length,
                                          &blendFunc);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void BoneNodeReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) {
    auto* bone = dynamic_cast<studio::timeline::BoneNode*>(node);
    // A node that is not a BoneNode is left alone here; boneNodeReaderFinish still applies the
    // common fields to it.
    if (bone == nullptr || options == nullptr) return;
    const auto* table = reinterpret_cast<const studio::csb::BoneOptions*>(options);
    bone->setDebugDrawLength(table->length());
    // The writer above always stores a blend function, but the field may be absent in a table, and
    // then the bone keeps the one it has.
    if (const studio::csb::BlendFunc* blendFunc = table->blendFunc()) {
        bone->setBlendFunc(
            tessera::BlendFunc{static_cast<uint32_t>(blendFunc->src()), static_cast<uint32_t>(blendFunc->dst())});
    }
}

tessera::Node* BoneNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return boneNodeReaderFinish(this, studio::timeline::BoneNode::create(), options);
}

SkeletonNodeReader* SkeletonNodeReader::getInstance() {
    if (skeletonNodeReaderInstance == nullptr) skeletonNodeReaderInstance = new (std::nothrow) SkeletonNodeReader();
    return skeletonNodeReaderInstance;
}

tessera::Ref* SkeletonNodeReader::createInstance() { return getInstance(); }

// The skeleton's table is read as BoneOptions by the inherited setPropsWithFlatBuffers, so a
// change to the bone table affects both node types.
tessera::Node* SkeletonNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return boneNodeReaderFinish(this, studio::timeline::SkeletonNode::create(), options);
}
