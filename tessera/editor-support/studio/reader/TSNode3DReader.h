#pragma once
#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"

namespace tinyxml2 {
class XMLAttribute;
}

namespace studio {

// The properties every 3D object of a layout shares (identity, look, 3D transform, camera
// mask), and the reader of a plain 3D node. The other 3D readers' tables start with its table.
class Node3DReader : public tessera::Ref, public NodeReaderProtocol {
public:
    static Node3DReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* node3DOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* node3DOptions) override;

    // The WidgetOptions part of a 3D element: a 3D node has no skew, anchor, size or flips.
    flatbuffers::Offset<flatbuffers::Table> createNodeOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                                                           flatbuffers::FlatBufferBuilder* builder);
    // "X", "Y" and "Z" of the attributes from `attribute` on; missing ones are 0.
    static tessera::Vec3 getVec3Attribute(const tinyxml2::XMLAttribute* attribute);
    // "LIGHT0" ... "LIGHT12" as a light flag (1 << n); `unchanged` for any other text.
    static int lightFlagFromName(const char* name, int unchanged);
    // The csd truth value: only "True" is true.
    static bool isTrue(const char* value);
};

} // namespace studio
