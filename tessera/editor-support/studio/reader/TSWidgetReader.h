#pragma once
#include "tessera/core/TSRef.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"

namespace tessera::ui {
class Widget;
}

namespace studio {

// The reader of a plain widget and the supplier of the properties every widget of a layout has.
class WidgetReader : public tessera::Ref, public NodeReaderProtocol {
public:
    // Allocation does not throw: null when it fails, and the next call tries again.
    static WidgetReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* widgetOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* widgetOptions) override;

    void setLayoutComponentFromFlatBuffers(tessera::Node* node, const flatbuffers::Table* widgetOptions);
};

} // namespace studio
