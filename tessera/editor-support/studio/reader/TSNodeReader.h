#pragma once
#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"

namespace studio {

// A csd resource element ("Path", "Type", "Plist") as a reader's XML step reads it.
struct CsdResource {
    std::string path;
    std::string plist;
    int type = 0;
};

// The reader of a plain node and the supplier of the properties every node of a layout has.
class NodeReader : public tessera::Ref, public NodeReaderProtocol {
public:
    static NodeReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* nodeOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;

    void setLayoutComponentFromFlatBuffers(tessera::Node* node, const flatbuffers::Table* nodeOptions);

    // The common csd attributes and children as a WidgetOptions table; a widget's also carries
    // its callback type and name.
    static flatbuffers::Offset<flatbuffers::Table> createCommonOptions(const tinyxml2::XMLElement* objectData,
                                                                      flatbuffers::FlatBufferBuilder* builder,
                                                                      bool withCallbacks);

    // Replaces the node's extension data with one holding these values, so that applying
    // options again never stacks a second component.
    static void replaceExtensionData(tessera::Node* node, const std::string& customProperty, int actionTag);
    // Edge names as the layout component numbers them; any other text is 0.
    static int horizontalEdgeFromName(const char* name);
    static int verticalEdgeFromName(const char* name);

    // A csd resource element's attributes in document order, the type by the converter's rule;
    // a frame's sheet joins the converter's list when asked.
    static CsdResource readCsdResource(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder,
                                       bool recordSheet);

    // A csd element's numeric attribute; `fallback` when absent.
    static uint8_t csdByte(const tinyxml2::XMLElement* element, const char* name, int fallback = 0);
    static float csdFloat(const tinyxml2::XMLElement* element, const char* name, float fallback = 0.0f);
};

} // namespace studio
