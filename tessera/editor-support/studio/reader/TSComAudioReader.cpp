/*
 * Converts the csd element of a sound into a ComAudioOptions table and builds a ComAudio component
 * from such a table. The sound is not a node, so reading is split in two: setPropsWithFlatBuffers
 * applies the nested node options to a node the caller already has, and
 * createComAudioWithFlatBuffers returns the component separately. Neither call depends on the
 * other having run.
 */
#include "tessera/editor-support/studio/reader/TSComAudioReader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/editor-support/studio/TSComAudio.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"

namespace studio {

namespace {
ComAudioReader* comAudioReaderInstance = nullptr;
} // namespace

ComAudioReader* ComAudioReader::getInstance()
{
    if (comAudioReaderInstance == nullptr) comAudioReaderInstance = new ComAudioReader();
    return comAudioReaderInstance;
}

flatbuffers::Offset<flatbuffers::Table> ComAudioReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    bool loop = false;
    // Stored as a whole number: the text 75.9 becomes 75, and text that does not start with a
    // number becomes 0.
    int volume = 0;
    std::string name, path, plistFile;
    if (objectData != nullptr) {
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            // Only the exact text True turns looping on; true or 1 leaves it off.
            if (key == "Loop") loop = std::strcmp(attribute->Value(), "True") == 0;
            else if (key == "Volume") volume = static_cast<int>(std::atof(attribute->Value()));
            else if (key == "Name") name = attribute->Value();
        }
        // With several FileData elements the last one wins as a whole: an attribute it lacks
        // clears the value taken from an earlier element.
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement("FileData"); child != nullptr;
             child = child->NextSiblingElement("FileData")) {
            const char* pathText = child->Attribute("Path");
            const char* plistText = child->Attribute("Plist");
            path = pathText != nullptr ? pathText : "";
            plistFile = plistText != nullptr ? plistText : "";
        }
    }
    auto nameOffset = builder->CreateString(name);
    auto pathOffset = builder->CreateString(path);
    auto plistOffset = builder->CreateString(plistFile);
    // The type is written as 0, the value for which createComAudioWithFlatBuffers sets the file.
    auto fileNameData = csb::CreateResourceData(*builder, pathOffset, plistOffset, 0);
    auto options = csb::CreateComAudioOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(nodeOptions.o),
                                              nameOffset, false, loop, volume, fileNameData);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ComAudioReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options)
{
    if (options == nullptr) return;
    const auto* audioOptions = reinterpret_cast<const csb::ComAudioOptions*>(options);
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(audioOptions->nodeOptions()));
}

tessera::Node* ComAudioReader::createNodeWithFlatBuffers(const flatbuffers::Table* /*options*/) { return nullptr; }

ComAudio* ComAudioReader::createComAudioWithFlatBuffers(const flatbuffers::Table* comAudioOptions)
{
    auto* component = ComAudio::create();
    if (component == nullptr) return nullptr;
    const auto* options = reinterpret_cast<const csb::ComAudioOptions*>(comAudioOptions);
    // Null options give a component with its defaults, so a null result means that creating the
    // component failed.
    if (options == nullptr) return component;
    const csb::ResourceData* fileNameData = options->fileNameData();
    // An absent resource table is treated like type 0 and sets an empty file name. With another
    // type setFile is not called at all.
    if (fileNameData == nullptr || fileNameData->resourceType() == 0) {
        const std::string path =
            fileNameData != nullptr && fileNameData->path() != nullptr ? fileNameData->path()->str() : "";
        component->setFile(path.c_str());
    }
    component->setLoop(options->loop());
    component->setName(options->name() != nullptr ? options->name()->str() : std::string());
    return component;
}

} // namespace studio
