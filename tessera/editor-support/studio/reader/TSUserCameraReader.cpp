/*
 * Converts camera and light elements of the editor's XML into FlatBuffers tables, and builds scene
 * nodes from such tables. On the writing side both readers first let Node3DReader store the common
 * 3D node part, then add their own fields, with defaults for missing attributes. On the reading
 * side createNodeWithFlatBuffers makes the object and hands it to setPropsWithFlatBuffers, which
 * passes the nested table back to Node3DReader. Skybox images and the fallback brush come from
 * GameNode3DReader, so that class's brush has to be in place before a camera can fall back to it.
 */
#include "tessera/editor-support/studio/reader/TSUserCameraReader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/reader/TSGameNode3DReader.h"
#include "tessera/editor-support/studio/reader/TSNode3DReader.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSCameraBackgroundBrush.h"
#include "tessera/scene2d/TSLight.h"

namespace studio {

namespace {
// Filled by the first getInstance() call. Null is a constant initial value, so a call made during
// static initialisation already finds a usable starting state.
UserCameraReader* userCameraReaderInstance = nullptr;
Light3DReader* light3DReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry userCameraReaderTypeEntry("UserCameraReader",
                                                                  &UserCameraReader::createInstance);
const tessera::ObjectFactory::TypeEntry light3DReaderTypeEntry("Light3DReader", &Light3DReader::createInstance);

constexpr float userCameraReaderRadiansPerDegree = 0.017453292f;

// The match is exact and case-sensitive: "USER2" gives 4, "user2" gives 0. The caller treats 0 as
// "no flag chosen yet".
int userCameraReaderFlagFromMode(const char* mode)
{
    const std::pair<const char*, int> modes[] = {{"DEFAULT", 1}, {"USER1", 2}, {"USER2", 4}, {"USER3", 8},
                                                 {"USER4", 16}};
    for (const auto& entry : modes)
        if (std::strcmp(mode, entry.first) == 0) return entry.second;
    return 0;
}

// Changes only the pointer type. Generated FlatBuffers tables build on flatbuffers::Table and add
// no data of their own, so the same address serves both types and null stays null.
const flatbuffers::Table* userCameraReaderTable(const void* table)
{
    return reinterpret_cast<const flatbuffers::Table*>(table);
}
} // namespace

UserCameraReader* UserCameraReader::getInstance()
{
    if (userCameraReaderInstance == nullptr) userCameraReaderInstance = new UserCameraReader();
    return userCameraReaderInstance;
}

// Hands out the shared reader, not a new object, so two calls return the same pointer.
tessera::Ref* UserCameraReader::createInstance() { return getInstance(); }

// Walks to the end of the list, so X and Y may come in either order. atof reads the leading number
// and ignores the rest: "10px" gives 10, and text without a number gives 0.
tessera::Vec2 UserCameraReader::getVec2Attribute(const tinyxml2::XMLAttribute* attribute)
{
    tessera::Vec2 value(0, 0);
    for (; attribute != nullptr; attribute = attribute->Next()) {
        if (std::strcmp(attribute->Name(), "X") == 0) value.x = static_cast<float>(std::atof(attribute->Value()));
        else if (std::strcmp(attribute->Name(), "Y") == 0) value.y = static_cast<float>(std::atof(attribute->Value()));
    }
    return value;
}

// FlatBuffers requires nested tables and strings to be finished before the table that refers to
// them is started. That is why the node options and the skybox images are written before
// CreateUserCameraOptions is called.
flatbuffers::Offset<flatbuffers::Table> UserCameraReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto node3DOptions = Node3DReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    float fov = 60, nearClip = 1, farClip = 1000;
    // Zero means unset. With UserCameraFlagMode "USER2" and CameraFlagData "8" the result is 8 in
    // either order, because the number overwrites the word and the word never overwrites a number.
    // A CameraFlagData of 0 is ignored and leaves the word's 4.
    int cameraFlag = 0;
    bool skyBoxEnabled = false, skyBoxValid = true;
    if (objectData != nullptr) {
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            const char* value = attribute->Value();
            if (key == "Fov") fov = static_cast<float>(std::atof(value));
            // The mode word names the flag unless a number came first.
            else if (key == "UserCameraFlagMode" && cameraFlag == 0) cameraFlag = userCameraReaderFlagFromMode(value);
            else if (key == "CameraFlagData" && std::atoi(value) != 0) cameraFlag = std::atoi(value);
            else if (key == "SkyBoxEnabled") skyBoxEnabled = Node3DReader::isTrue(value);
            else if (key == "SkyBoxValid") skyBoxValid = Node3DReader::isTrue(value);
        }
        // X is the near plane and Y the far one. If there are several ClipPlane children, the last
        // one counts; with none, the planes stay at 1 and 1000.
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement("ClipPlane"); child != nullptr;
             child = child->NextSiblingElement("ClipPlane")) {
            const tessera::Vec2 clip = getVec2Attribute(child->FirstAttribute());
            nearClip = clip.x;
            farClip = clip.y;
        }
    }
    const GameNode3DReader::SkyBoxImages images = GameNode3DReader::createSkyBoxImages(objectData, builder);
    // The skybox is stored as enabled only if both attributes agree. SkyBoxValid starts as true,
    // so SkyBoxEnabled alone is enough to switch it on.
    auto options = csb::CreateUserCameraOptions(*builder, flatbuffers::Offset<csb::Node3DOptions>(node3DOptions.o),
                                                fov, nearClip, farClip, cameraFlag, skyBoxEnabled && skyBoxValid,
                                                images[0], images[1], images[2], images[3], images[4], images[5]);
    // Only the offset number is wrapped in the general table type that the interface returns; the
    // data stays where the builder put it.
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// Field of view and clip planes are not applied here, because createPerspective takes them at
// creation; calling this on an existing camera leaves them alone. A node that is not a camera
// still gets its 3D node properties, but no flag or background.
void UserCameraReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* userCameraOptions)
{
    if (node == nullptr || userCameraOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::UserCameraOptions*>(userCameraOptions);
    auto* camera = dynamic_cast<tessera::Camera*>(node);
    if (camera != nullptr) camera->setCameraFlag(static_cast<unsigned short>(options->cameraFlag()));
    Node3DReader::getInstance()->setPropsWithFlatBuffers(node, userCameraReaderTable(options->node3DOptions()));
    if (camera == nullptr) return;

    // The fallback for two cases: the skybox is off, or it is on but its files are not all there.
    // If this is null as well, the camera keeps the background it already has.
    tessera::CameraBackgroundSkyBoxBrush* sceneBrush = GameNode3DReader::getSceneBrushInstance();
    if (options->skyBoxEnabled()) {
        // The paths are used by position further down, so this order must stay in step with the
        // arguments of the brush's create call.
        const std::array<const csb::ResourceData*, 6> images = {
            options->leftFileData(), options->rightFileData(),   options->upFileData(),
            options->downFileData(), options->forwardFileData(), options->backFileData()};
        std::array<std::string, 6> paths;
        if (GameNode3DReader::skyBoxFilesExist(images, paths))
            // Images that exist but do not load leave the camera without a brush.
            camera->setBackgroundBrush(tessera::CameraBackgroundSkyBoxBrush::create(paths[0], paths[1], paths[2],
                                                                                    paths[3], paths[4], paths[5]));
        else if (sceneBrush != nullptr)
            camera->setBackgroundBrush(sceneBrush);
    } else if (sceneBrush != nullptr) {
        camera->setBackgroundBrush(sceneBrush);
    }
}

// The aspect ratio is fixed from the window size at this moment: 960 by 640 gives 1.5. Without a
// table the camera keeps 60, 1 and 1000, and setPropsWithFlatBuffers returns at once.
tessera::Node* UserCameraReader::createNodeWithFlatBuffers(const flatbuffers::Table* userCameraOptions)
{
    const tessera::Size size = tessera::EngineServices::getInstance()->getWinSize();
    float fov = 60, nearClip = 1, farClip = 1000;
    if (userCameraOptions != nullptr) {
        const auto* options = reinterpret_cast<const csb::UserCameraOptions*>(userCameraOptions);
        fov = options->fov();
        nearClip = options->nearClip();
        farClip = options->farClip();
    }
    auto* camera = tessera::Camera::createPerspective(fov, size.width / size.height, nearClip, farClip);
    setPropsWithFlatBuffers(camera, userCameraOptions);
    return camera;
}

Light3DReader* Light3DReader::getInstance()
{
    if (light3DReaderInstance == nullptr) light3DReaderInstance = new Light3DReader();
    return light3DReaderInstance;
}

tessera::Ref* Light3DReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> Light3DReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto node3DOptions = Node3DReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    int type = 0, flag = 0;
    float intensity = 1, range = 5, outerAngle = 30;
    bool enabled = true;
    if (objectData != nullptr) {
        const std::pair<const char*, int> types[] = {{"DIRECTIONAL", 0}, {"POINT", 1}, {"SPOT", 2}, {"AMBIENT", 3}};
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            const char* value = attribute->Value();
            if (key == "Type") {
                // An unknown word matches no entry and leaves the type unchanged, so it normally
                // ends as 0, a directional light. These numbers must agree with the switch in
                // createNodeWithFlatBuffers.
                for (const auto& entry : types)
                    if (std::strcmp(value, entry.first) == 0) type = entry.second;
            } else if (key == "Flag") flag = Node3DReader::lightFlagFromName(value, flag);
            else if (key == "Intensity") intensity = static_cast<float>(std::atof(value));
            else if (key == "Range") range = static_cast<float>(std::atof(value));
            else if (key == "OuterAngle") outerAngle = static_cast<float>(std::atof(value));
            else if (key == "Enable") enabled = Node3DReader::isTrue(value);
        }
    }
    auto options = csb::CreateLight3DOptions(*builder, flatbuffers::Offset<csb::Node3DOptions>(node3DOptions.o),
                                             enabled, type, flag, intensity, range, outerAngle);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// Applies only the nested 3D node options. The light's own values are read when the node is
// created, so calling this on an existing node does not change its light.
void Light3DReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* light3DOptions)
{
    if (light3DOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::Light3DOptions*>(light3DOptions);
    Node3DReader::getInstance()->setPropsWithFlatBuffers(node, userCameraReaderTable(options->node3DOptions()));
}

// A node comes back even when no light can be made: without a table it is empty, and with an
// unknown type it has its 3D properties but no child.
tessera::Node* Light3DReader::createNodeWithFlatBuffers(const flatbuffers::Table* light3DOptions)
{
    auto* node = tessera::Node::create();
    if (light3DOptions == nullptr) return node;
    const auto* options = reinterpret_cast<const csb::Light3DOptions*>(light3DOptions);
    // The light is created with fixed placement values, because its position and direction in the
    // scene come from the node that holds it.
    const tessera::Color3B white(255, 255, 255);
    const tessera::Vec3 forward(0, 0, 1), origin(0, 0, 0);
    tessera::BaseLight* light = nullptr;
    // For a spot light, an outerAngle of 30 becomes 15 degrees, about 0.262 radians. The range is
    // passed on for point and spot lights only.
    switch (options->type()) {
    case 0: light = tessera::DirectionLight::create(forward, white); break;
    case 1: light = tessera::PointLight::create(origin, white, options->range()); break;
    case 2:
        // The table holds the whole cone in degrees; the light takes half of it in radians.
        light = tessera::SpotLight::create(forward, origin, white, 0,
                                           options->outerAngle() * 0.5f * userCameraReaderRadiansPerDegree,
                                           options->range());
        break;
    case 3: light = tessera::AmbientLight::create(white); break;
    default: break;
    }
    if (light != nullptr) {
        light->setIntensity(options->intensity());
        light->setEnabled(options->enabled());
        light->setLightFlag(static_cast<unsigned int>(options->flag()));
        node->addChild(light);
    }
    setPropsWithFlatBuffers(node, light3DOptions);
    return node;
}

} // namespace studio
