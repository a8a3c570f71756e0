/*
 * Converts an armature entry of a layout from XML to a flatbuffers table, and later builds a node
 * from such a table. When writing, the attributes and the FileData child become two flags, an
 * animation name and a path, stored beside the common fields that NodeReader writes. When loading,
 * an armature is created, its own fields are applied first and the common ones last. Loading also
 * changes shared state: the file's folder joins the search paths and the file is registered with
 * ArmatureDataManager.
 */
#include "tessera/editor-support/studio/reader/TSArmatureNodeReader.h"

#include <new>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/armature/TSArmature.h"
#include "tessera/editor-support/armature/TSArmatureAnimation.h"
#include "tessera/editor-support/armature/TSArmatureDataManager.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/platform/TSFileUtils.h"

namespace {

// Filled by the first getInstance call. A failed allocation leaves it null, so the caller gets
// null and the next call tries again.
ArmatureNodeReader* armatureNodeReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry armatureNodeReaderTypeEntry("ArmatureNodeReader",
                                                                     &ArmatureNodeReader::createInstance);

// Matches the exact text "True": a missing attribute, "true" or "1" gives false.
bool armatureNodeReaderTrue(const tinyxml2::XMLElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value != nullptr && std::string(value) == "True";
}

// A layout may come from a hot update: its armature path must stay inside the search
// paths, since the file's folder joins them for every later lookup.
bool armatureNodeReaderSafePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    if (path.size() > 1 && path[1] == ':') return false;
    // Compares whole segments, split at either slash: "a/../b" is refused at its second segment,
    // while "a..b/c" passes. A trailing slash yields a last empty segment whose start equals the
    // size, a position compare still accepts.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

} // namespace

ArmatureNodeReader* ArmatureNodeReader::getInstance() {
    if (armatureNodeReaderInstance == nullptr) armatureNodeReaderInstance = new (std::nothrow) ArmatureNodeReader();
    return armatureNodeReaderInstance;
}

tessera::Ref* ArmatureNodeReader::createInstance() { return getInstance(); }

std::string ArmatureNodeReader::getArmatureName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    // A dot counts only inside the file name: for "v1.2/hero" start is 5 and dot is 2, so "hero"
    // is kept whole. Of several dots the last one cuts, so "hero.v2.json" gives "hero.v2".
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < start) return path.substr(start);
    return path.substr(start, dot - start);
}

flatbuffers::Offset<flatbuffers::Table> ArmatureNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = studio::NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    bool isLoop = false, isAutoPlay = false;
    std::string currentAnimationName, path;
    if (objectData != nullptr) {
        isLoop = armatureNodeReaderTrue(objectData, "IsLoop");
        isAutoPlay = armatureNodeReaderTrue(objectData, "IsAutoPlay");
        const char* name = objectData->Attribute("CurrentAnimationName");
        currentAnimationName = name != nullptr ? name : "";
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            // If there are several FileData children the last one decides, and one without a Path
            // resets the path to empty.
            if (std::string(child->Name()) != "FileData") continue;
            const char* pathText = child->Attribute("Path");
            path = pathText != nullptr ? pathText : "";
        }
    }
    // Flatbuffers does not allow a string or table to be started inside an unfinished table, so
    // the path and file data are complete before the options table begins.
    auto fileData = studio::csb::CreateArmatureFileData(*builder, 0, builder->CreateString(path));
    auto options = studio::csb::CreateArmatureNodeOptions(*builder, flatbuffers::Offset<studio::csb::WidgetOptions>(nodeOptions.o),
                                                  fileData, isLoop, isAutoPlay,
                                                  builder->CreateString(currentAnimationName));
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ArmatureNodeReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) {
    auto* armature = dynamic_cast<studio::Armature*>(node);
    if (armature == nullptr || options == nullptr) return;
    const auto* table = reinterpret_cast<const studio::csb::ArmatureNodeOptions*>(options);
    const studio::csb::ArmatureFileData* fileData = table->fileData();
    const std::string path = fileData != nullptr && fileData->path() != nullptr ? fileData->path()->str() : "";
    tessera::FileUtils* files = tessera::FileUtils::getInstance();
    // An empty path means that no file was chosen, so it is kept out of this branch and returns
    // below without a log line.
    if (!path.empty() && !armatureNodeReaderSafePath(path)) {
        tessera::log("ArmatureNodeReader: refused armature path \"%s\" (absolute or leaving its folder)", path.c_str());
        return;
    }
    if (path.empty() || !files->isFileExist(path)) return;
    const std::string fullPath = files->fullPathForFilename(path);
    const size_t slash = fullPath.find_last_of('/');
    files->addSearchPath(slash == std::string::npos ? fullPath : fullPath.substr(0, slash));
    // init receives just a name, so the file that defines that name has to be registered before
    // it.
    studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(fullPath);
    armature->init(getArmatureName(path));
    const std::string name = table->currentAnimationName() != nullptr ? table->currentAnimationName()->str() : "";
    studio::ArmatureAnimation* animation = armature->getAnimation();
    if (animation == nullptr) return;
    if (table->isAutoPlay()) {
        animation->play(name, -1, table->isLoop() ? 1 : 0);
    } else {
        // Without auto-play the animation is still started, to make it the current one, and then
        // held at frame 0; the loop flag plays no part here.
        animation->play(name, -1, -1);
        animation->gotoAndPause(0);
    }
}

tessera::Node* ArmatureNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    studio::Armature* armature = studio::Armature::create();
    if (armature == nullptr) return nullptr;
    setPropsWithFlatBuffers(armature, options);
    const auto* table = reinterpret_cast<const studio::csb::ArmatureNodeOptions*>(options);
    // Runs even when the call above returned early, so an armature with a refused or absent file
    // still gets its common node fields.
    studio::NodeReader::getInstance()->setPropsWithFlatBuffers(
        armature, table != nullptr ? reinterpret_cast<const flatbuffers::Table*>(table->nodeOptions()) : nullptr);
    return armature;
}
