#pragma once
#include "tessera/core/TSRef.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"

namespace studio {

// A 3D sprite from a model file, optionally playing the model's animation for ever.
class Sprite3DReader : public tessera::Ref, public NodeReaderProtocol {
public:
    static Sprite3DReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* sprite3DOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* sprite3DOptions) override;
};

// A scripted 3D particle system, started as soon as it is built.
class Particle3DReader : public tessera::Ref, public NodeReaderProtocol {
public:
    static Particle3DReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* particle3DOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* particle3DOptions) override;
};

} // namespace studio
