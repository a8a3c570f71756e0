#pragma once
#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"

// An armature of the editor's bone animation placed in a layout: its file is registered
// with the armature data manager (its folder joins the search paths), the armature takes
// the file's name and plays or poses its current animation. A path that is absolute or
// climbs with ".." is refused: the armature stays empty.
class ArmatureNodeReader : public tessera::Ref, public studio::NodeReaderProtocol {
public:
    static ArmatureNodeReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // The file name without its folder and its last extension: "armature/hero.ExportJson"
    // gives "hero".
    static std::string getArmatureName(const std::string& path);
};
