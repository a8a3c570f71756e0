#pragma once
#include "tessera/core/TSRef.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"

namespace studio {

class ComAudio;

// A sound attached to a plain node; the layout loader builds the node itself.
class ComAudioReader : public tessera::Ref, public NodeReaderProtocol {
public:
    static ComAudioReader* getInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    // Null: only the layout loader builds these nodes.
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    ComAudio* createComAudioWithFlatBuffers(const flatbuffers::Table* comAudioOptions);
};

} // namespace studio
