/*
 * Stores a particle element's file reference and blend function next to the common node options,
 * and builds a particle system from them. Creation decides between a particle system and a plain
 * node by looking at the resource type and whether the file exists. Either kind then goes through
 * the same setPropsWithFlatBuffers, which adds the blend function only for a real particle system
 * and leaves the rest to NodeReader.
 */
#include "tessera/editor-support/studio/reader/TSParticleReader.h"

#include <cstdlib>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/particles2d/TSParticleSystemQuad.h"
#include "tessera/platform/TSFileUtils.h"

namespace studio {

namespace {
// Created on first use and shared by direct callers and the factory.
ParticleReader* particleReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry particleReaderTypeEntry("ParticleReader", &ParticleReader::createInstance);
} // namespace

ParticleReader* ParticleReader::getInstance()
{
    if (particleReaderInstance == nullptr) particleReaderInstance = new ParticleReader();
    return particleReaderInstance;
}

tessera::Ref* ParticleReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> ParticleReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // Must be finished before the particle table is started, as must the strings and the resource
    // table below.
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    std::string path, plistFile;
    // Used when there is no BlendFunc child. The same two numbers also fill in for a single
    // missing attribute: a child with only Src="770" gives (770, 771).
    csb::BlendFunc blendFunc(1, 771);
    if (objectData != nullptr) {
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            const std::string element = child->Name();
            if (element == "FileData") {
                const char* pathText = child->Attribute("Path");
                const char* plistText = child->Attribute("Plist");
                path = pathText != nullptr ? pathText : "";
                plistFile = plistText != nullptr ? plistText : "";
            } else if (element == "BlendFunc") {
                const char* src = child->Attribute("Src");
                const char* dst = child->Attribute("Dst");
                blendFunc = csb::BlendFunc(src != nullptr ? std::atoi(src) : 1, dst != nullptr ? std::atoi(dst) : 771);
            }
        }
    }
    auto pathOffset = builder->CreateString(path);
    auto plistOffset = builder->CreateString(plistFile);
    // The type is always written as 0, whatever the element's Type says; createNodeWithFlatBuffers
    // loads a file only for type 0.
    auto fileNameData = csb::CreateResourceData(*builder, pathOffset, plistOffset, 0);
    auto options = csb::CreateParticleSystemOptions(
        *builder, flatbuffers::Offset<csb::WidgetOptions>(nodeOptions.o), fileNameData, &blendFunc);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ParticleReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options)
{
    if (options == nullptr) return;
    const auto* particleOptions = reinterpret_cast<const csb::ParticleSystemOptions*>(options);
    // Fails for the plain node that stands in for a missing file, and for null; the blend function
    // is then skipped while the common properties below are still handed on. NodeReader itself
    // turns away a null node or table.
    if (auto* particle = dynamic_cast<tessera::ParticleSystemQuad*>(node)) {
        if (const csb::BlendFunc* blendFunc = particleOptions->blendFunc())
            particle->setBlendFunc(tessera::BlendFunc{static_cast<uint32_t>(blendFunc->src()),
                                                      static_cast<uint32_t>(blendFunc->dst())});
    }
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(particleOptions->nodeOptions()));
}

tessera::Node* ParticleReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    const auto* particleOptions = reinterpret_cast<const csb::ParticleSystemOptions*>(options);
    // Any link of this chain may be null. Each one missing leads to an empty path and so to the
    // plain node at the end.
    const csb::ResourceData* fileNameData = particleOptions != nullptr ? particleOptions->fileNameData() : nullptr;
    const std::string path =
        fileNameData != nullptr && fileNameData->path() != nullptr ? fileNameData->path()->str() : "";
    const int resourceType = fileNameData != nullptr ? fileNameData->resourceType() : 0;
    if (resourceType == 0 && !path.empty() && tessera::FileUtils::getInstance()->isFileExist(path)) {
        // A file that exists but does not load gives null: the loader leaves the entry out.
        auto* particle = tessera::ParticleSystemQuad::create(path);
        // The setter below needs a real object, so a failed load must skip this block.
        if (particle != nullptr) {
            setPropsWithFlatBuffers(particle, options);
            particle->setPositionType(tessera::ParticleSystem::PositionType::GROUPED);
        }
        return particle;
    }
    // Reached for an empty path, a missing file or a non-zero type. The plain node still gets its
    // name, position and other common properties, so it keeps its place in the layout.
    auto* node = tessera::Node::create();
    setPropsWithFlatBuffers(node, options);
    return node;
}

} // namespace studio
