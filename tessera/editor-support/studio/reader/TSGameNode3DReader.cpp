/*
 * Converts the root element of a 3D scene into csb options and applies such options to a node. The
 * node gets its name and a component with the custom data, while the skybox goes into a brush
 * shared through a file-level pointer. Cameras fetch that brush with getSceneBrushInstance, so the
 * scene root has to be read before them. Reading another root with valid arguments replaces the
 * brush or clears it. The two skybox helpers are static and keep the same order of faces as the
 * options table.
 */
#include "tessera/editor-support/studio/reader/TSGameNode3DReader.h"

#include <cstdlib>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSComExtensionData.h"
#include "tessera/editor-support/studio/reader/TSNode3DReader.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSCameraBackgroundBrush.h"
#include "tessera/scene2d/TSNode.h"

namespace studio {

namespace {
GameNode3DReader* gameNode3DReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry gameNode3DReaderTypeEntry("GameNode3DReader",
                                                                  &GameNode3DReader::createInstance);
// Retained while set.
tessera::CameraBackgroundSkyBoxBrush* gameNode3DReaderSceneBrush = nullptr;

// The position in this list is the face index used throughout: createSkyBoxImages fills its array
// by it, and the options table, skyBoxFilesExist and the brush take the faces in the same order.
// Moving an entry here without the others would swap sky images.
const char* const gameNode3DReaderImageNames[6] = {"LeftImage", "RightImage",   "UpImage",
                                                    "DownImage", "ForwardImage", "BackImage"};
} // namespace

GameNode3DReader* GameNode3DReader::getInstance()
{
    if (gameNode3DReaderInstance == nullptr) gameNode3DReaderInstance = new GameNode3DReader();
    return gameNode3DReaderInstance;
}

tessera::Ref* GameNode3DReader::createInstance() { return getInstance(); }

tessera::CameraBackgroundSkyBoxBrush* GameNode3DReader::getSceneBrushInstance() { return gameNode3DReaderSceneBrush; }

void GameNode3DReader::releaseSceneBrush()
{
    // The pointer is cleared after the release, so a second call does nothing and no caller can
    // fetch a brush that may be gone.
    if (gameNode3DReaderSceneBrush != nullptr) gameNode3DReaderSceneBrush->release();
    gameNode3DReaderSceneBrush = nullptr;
}

GameNode3DReader::SkyBoxImages GameNode3DReader::createSkyBoxImages(const tinyxml2::XMLElement* objectData,
                                                                    flatbuffers::FlatBufferBuilder* builder)
{
    // Faces without an element keep a default resource and still get a table, so the result has
    // six usable offsets. If an element name occurs twice, the later one wins.
    CsdResource resources[6];
    if (objectData != nullptr) {
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            for (int face = 0; face < 6; ++face)
                if (std::string(child->Name()) == gameNode3DReaderImageNames[face])
                    resources[face] = NodeReader::readCsdResource(child, builder, true);
        }
    }
    SkyBoxImages images;
    // The strings are arguments of the call, so they are finished before the resource table opens.
    // For the same reason this function has to run before the caller starts its own table.
    for (int face = 0; face < 6; ++face)
        images[face] = csb::CreateResourceData(*builder, builder->CreateString(resources[face].path),
                                               builder->CreateString(resources[face].plist), resources[face].type);
    return images;
}

bool GameNode3DReader::skyBoxFilesExist(const std::array<const csb::ResourceData*, 6>& images,
                                        std::array<std::string, 6>& paths)
{
    for (int face = 0; face < 6; ++face) {
        const csb::ResourceData* image = images[face];
        // A missing image or path becomes an empty string and ends the check. When face 2 fails,
        // entries 0 to 2 have been written and 3 to 5 are left as the caller passed them, so the
        // paths are complete only when the result is true.
        paths[face] = image != nullptr && image->path() != nullptr ? image->path()->str() : std::string();
        if (paths[face].empty() || !tessera::FileUtils::getInstance()->isFileExist(paths[face])) return false;
    }
    return true;
}

flatbuffers::Offset<flatbuffers::Table> GameNode3DReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    std::string name, customProperty, frameEvent;
    // skyBoxValid starts true so that an element without that attribute does not lose its skybox.
    bool useDefaultLight = false, skyBoxEnabled = false, skyBoxValid = true;
    int skyBoxMask = 1;
    if (objectData != nullptr) {
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            const char* value = attribute->Value();
            if (key == "Name") name = value;
            else if (key == "UseDefaultLight") useDefaultLight = Node3DReader::isTrue(value);
            else if (key == "SkyBoxEnabled") skyBoxEnabled = Node3DReader::isTrue(value);
            else if (key == "SkyBoxValid") skyBoxValid = Node3DReader::isTrue(value);
            else if (key == "skyBoxMask") skyBoxMask = std::atoi(value);
            else if (key == "UserData") customProperty = value;
            else if (key == "FrameEvent") frameEvent = value;
        }
    }
    auto nameOffset = builder->CreateString(name);
    const SkyBoxImages images = createSkyBoxImages(objectData, builder);
    auto frameEventOffset = builder->CreateString(frameEvent);
    auto customPropertyOffset = builder->CreateString(customProperty);
    // The two flags are merged into one stored value: enabled true with no SkyBoxValid gives true,
    // enabled true with SkyBoxValid false gives false.
    auto options = csb::CreateGameNode3DOptions(*builder, nameOffset, skyBoxMask, skyBoxEnabled && skyBoxValid,
                                                images[0], images[1], images[2], images[3], images[4], images[5],
                                                frameEventOffset, customPropertyOffset, useDefaultLight);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void GameNode3DReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* gameNode3DOptions)
{
    // A null argument returns before the brush is touched, so the one from an earlier read stays.
    if (node == nullptr || gameNode3DOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::GameNode3DOptions*>(gameNode3DOptions);
    node->setName(options->name() != nullptr ? options->name()->str() : std::string());

    // Released before the flag is looked at, so a scene without a skybox, or with an image file
    // missing, leaves null and its cameras do not pick up the previous scene's sky.
    releaseSceneBrush();
    if (options->skyBoxEnabled()) {
        std::array<std::string, 6> paths;
        if (skyBoxFilesExist({options->leftFileData(), options->rightFileData(), options->upFileData(),
                              options->downFileData(), options->forwardFileData(), options->backFileData()},
                             paths))
            gameNode3DReaderSceneBrush = tessera::CameraBackgroundSkyBoxBrush::create(paths[0], paths[1], paths[2],
                                                                                      paths[3], paths[4], paths[5]);
        // This reference is the one releaseSceneBrush gives back. The null test covers both
        // missing files and a failed create.
        if (gameNode3DReaderSceneBrush != nullptr) gameNode3DReaderSceneBrush->retain();
    }

    auto* extensionData = ComExtensionData::create();
    extensionData->setCustomProperty(options->customProperty() != nullptr ? options->customProperty()->str() : "");
    // Applying options to a node a second time would meet the component from the first time, so
    // the old one is removed before the new one is added under the same name.
    if (node->getComponent(ComExtensionData::ComponentName) != nullptr)
        node->removeComponent(ComExtensionData::ComponentName);
    node->addComponent(extensionData);
}

tessera::Node* GameNode3DReader::createNodeWithFlatBuffers(const flatbuffers::Table* gameNode3DOptions)
{
    auto* node = tessera::Node::create();
    setPropsWithFlatBuffers(node, gameNode3DOptions);
    return node;
}

} // namespace studio
