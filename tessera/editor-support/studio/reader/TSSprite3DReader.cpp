/*
 * Converts 3D sprites and 3D particle systems from csd XML to FlatBuffers and builds the nodes
 * from those tables. Both readers share the helpers for storing, fetching and checking a file
 * path, and leave the common 3D properties to Node3DReader. The file itself is loaded in
 * createNodeWithFlatBuffers, before setPropsWithFlatBuffers runs, so applying properties alone
 * does not change the model or script. A path that is empty or not found skips the load, and the
 * node is still returned.
 */
#include "tessera/editor-support/studio/reader/TSSprite3DReader.h"

#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/3d/TSAnimate3D.h"
#include "tessera/3d/TSAnimation3D.h"
#include "tessera/3d/TSSprite3D.h"
#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/reader/TSNode3DReader.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"
#include "tessera/platform/TSFileUtils.h"

namespace studio {

namespace {
Sprite3DReader* sprite3DReaderInstance = nullptr;
Particle3DReader* particle3DReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry sprite3DReaderTypeEntry("Sprite3DReader", &Sprite3DReader::createInstance);
const tessera::ObjectFactory::TypeEntry particle3DReaderTypeEntry("Particle3DReader",
                                                                  &Particle3DReader::createInstance);

// The model or script file of a 3D element. Its type words are the reverse of the 2D readers'
// ("Normal" 1, "Default" 0); the type is stored only, never used to load.
flatbuffers::Offset<csb::ResourceData> sprite3DReaderFileData(const tinyxml2::XMLElement* objectData,
                                                              flatbuffers::FlatBufferBuilder* builder)
{
    // Attributes of a later FileData element overwrite those of an earlier one singly: if the
    // second has a Type but no Path, the first path is kept.
    std::string path;
    int resourceType = 0;
    for (const tinyxml2::XMLElement* child = objectData != nullptr ? objectData->FirstChildElement("FileData")
                                                                   : nullptr;
         child != nullptr; child = child->NextSiblingElement("FileData")) {
        for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            const std::string value = attribute->Value();
            if (key == "Path") path = value;
            else if (key == "Type" && value == "Normal") resourceType = 1;
            else if (key == "Type" && value == "Default") resourceType = 0;
        }
    }
    // Both strings are arguments and so are written before the table is begun, as FlatBuffers
    // requires. Without a FileData element the stored path is empty.
    return csb::CreateResourceData(*builder, builder->CreateString(path), builder->CreateString(""), resourceType);
}

// Missing file data and a missing path both become an empty string, which sprite3DReaderFileExists
// rejects.
std::string sprite3DReaderPath(const csb::ResourceData* fileData)
{
    return fileData != nullptr && fileData->path() != nullptr ? fileData->path()->str() : std::string();
}

// The empty test comes first, so the file system is not asked about an empty path.
bool sprite3DReaderFileExists(const std::string& path)
{
    return !path.empty() && tessera::FileUtils::getInstance()->isFileExist(path);
}

// Drops the schema type so a nested table fits the readers' common interface. The pointer value is
// unchanged, and null stays null.
const flatbuffers::Table* sprite3DReaderTable(const void* table)
{
    return reinterpret_cast<const flatbuffers::Table*>(table);
}
} // namespace

Sprite3DReader* Sprite3DReader::getInstance()
{
    if (sprite3DReaderInstance == nullptr) sprite3DReaderInstance = new Sprite3DReader();
    return sprite3DReaderInstance;
}

tessera::Ref* Sprite3DReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> Sprite3DReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto node3DOptions = Node3DReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    // Attributes absent from the XML are stored as these values. A light flag of 0 is later turned
    // into mask 1 by setPropsWithFlatBuffers.
    bool runAction = false, isFlipped = false;
    int lightFlag = 0;
    if (objectData != nullptr) {
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            if (key == "RunAction3D") runAction = Node3DReader::isTrue(attribute->Value());
            else if (key == "IsFlipped") isFlipped = Node3DReader::isTrue(attribute->Value());
            else if (key == "LightFlag") lightFlag = Node3DReader::lightFlagFromName(attribute->Value(), lightFlag);
        }
    }
    auto fileData = sprite3DReaderFileData(objectData, builder);
    auto options = csb::CreateSprite3DOptions(*builder, flatbuffers::Offset<csb::Node3DOptions>(node3DOptions.o),
                                              fileData, runAction, isFlipped, lightFlag);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// Applies everything except the model. The path is read again here only to find the animation,
// which comes from the same file.
void Sprite3DReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* sprite3DOptions)
{
    auto* sprite = dynamic_cast<tessera::Sprite3D*>(node);
    if (sprite == nullptr || sprite3DOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::Sprite3DOptions*>(sprite3DOptions);

    const std::string path = sprite3DReaderPath(options->fileData());
    // A call with runAction set starts a new repeating action on the sprite, so a second call on
    // the same sprite would start another.
    if (options->runAction() && sprite3DReaderFileExists(path)) {
        // Runs paused until the sprite is in a running scene.
        if (auto* animation = tessera::Animation3D::create(path, ""))
            sprite->runAction(tessera::RepeatForever::create(tessera::Animate3D::create(animation)));
    }
    const csb::Node3DOptions* node3D = options->node3DOptions();
    // The colour sits two tables down, and either table or the colour itself may be absent, so
    // each step is checked before it is followed.
    if (node3D != nullptr && node3D->nodeOptions() != nullptr && node3D->nodeOptions()->color() != nullptr) {
        const csb::Color* color = node3D->nodeOptions()->color();
        // 255 means nothing to change: alpha 128 sets the opacity, while 255 leaves the sprite's
        // own value.
        if (color->a() != 255) sprite->setOpacity(color->a());
        // One differing channel is enough to set the whole colour: 255, 128, 255 is applied,
        // whereas 255, 255, 255 is skipped.
        if (color->r() != 255 || color->g() != 255 || color->b() != 255)
            sprite->setColor(tessera::Color3B(color->r(), color->g(), color->b()));
    }
    // Culling the front faces means the back faces are the ones drawn. A sprite that is not
    // flipped keeps its culling settings untouched.
    if (options->isFlipped()) {
        sprite->setCullFaceEnabled(true);
        sprite->setCullFace(GL_FRONT);
    }
    // A flag of 4 passes through as mask 4, while 0 or a negative number becomes 1. The test also
    // keeps a negative int from turning into a huge unsigned mask.
    sprite->setLightMask(options->lightFlag() > 0 ? static_cast<unsigned int>(options->lightFlag()) : 1u);
    Node3DReader::getInstance()->setPropsWithFlatBuffers(sprite, sprite3DReaderTable(node3D));
}

tessera::Node* Sprite3DReader::createNodeWithFlatBuffers(const flatbuffers::Table* sprite3DOptions)
{
    auto* sprite = tessera::Sprite3D::create();
    if (sprite == nullptr) return nullptr;
    if (sprite3DOptions != nullptr) {
        const std::string path =
            sprite3DReaderPath(reinterpret_cast<const csb::Sprite3DOptions*>(sprite3DOptions)->fileData());
        // Has to precede setPropsWithFlatBuffers, so that colour, culling and light mask are set
        // on the loaded model.
        if (sprite3DReaderFileExists(path)) sprite->initWithFile(path);
    }
    setPropsWithFlatBuffers(sprite, sprite3DOptions);
    return sprite;
}

Particle3DReader* Particle3DReader::getInstance()
{
    if (particle3DReaderInstance == nullptr) particle3DReaderInstance = new Particle3DReader();
    return particle3DReaderInstance;
}

tessera::Ref* Particle3DReader::createInstance() { return getInstance(); }

// Stores just the common 3D options and the script file; no other attribute is read from the
// element here.
flatbuffers::Offset<flatbuffers::Table> Particle3DReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto node3DOptions = Node3DReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    auto fileData = sprite3DReaderFileData(objectData, builder);
    auto options = csb::CreateParticle3DOptions(*builder, flatbuffers::Offset<csb::Node3DOptions>(node3DOptions.o),
                                                fileData);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// Needs no cast to a particle type, since only the common 3D properties are applied and the node
// is passed straight on.
void Particle3DReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* particle3DOptions)
{
    if (particle3DOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::Particle3DOptions*>(particle3DOptions);
    Node3DReader::getInstance()->setPropsWithFlatBuffers(node, sprite3DReaderTable(options->node3DOptions()));
}

tessera::Node* Particle3DReader::createNodeWithFlatBuffers(const flatbuffers::Table* particle3DOptions)
{
    auto* system = tessera::PUParticleSystem3D::create();
    if (system == nullptr) return nullptr;
    if (particle3DOptions != nullptr) {
        const std::string path =
            sprite3DReaderPath(reinterpret_cast<const csb::Particle3DOptions*>(particle3DOptions)->fileData());
        // Without a usable script the system still receives its properties, is started and is
        // returned.
        if (sprite3DReaderFileExists(path)) system->initWithFilePath(path);
    }
    setPropsWithFlatBuffers(system, particle3DOptions);
    // Comes after the script and the properties, so the system starts already configured.
    system->startParticleSystem();
    return system;
}

} // namespace studio
