#pragma once
#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"

namespace tinyxml2 {
class XMLAttribute;
}

namespace studio {

// A perspective camera of the window's aspect ratio with its flag, clip planes and a skybox
// background of its own or the scene root's.
class UserCameraReader : public tessera::Ref, public NodeReaderProtocol {
public:
    static UserCameraReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* userCameraOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* userCameraOptions) override;

    // "X" and "Y" of the attributes from `attribute` on; missing ones are 0.
    static tessera::Vec2 getVec2Attribute(const tinyxml2::XMLAttribute* attribute);
};

// A plain node holding one light (directional, point, spot or ambient); the node carries the
// transform, the light shines along the node's +Z.
class Light3DReader : public tessera::Ref, public NodeReaderProtocol {
public:
    static Light3DReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* light3DOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* light3DOptions) override;
};

} // namespace studio
