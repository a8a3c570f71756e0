#pragma once
#include <string>

#include <flatbuffers/flatbuffers.h>

#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/ui/TSWidget.h"

namespace tinyxml2 {
class XMLElement;
}

namespace studio {

class BinLoader;
class WidgetReader;
struct stExpBinNode;
namespace csb {
struct ResourceData;
}

// Helpers the control readers share for their images and files.
namespace controlreader {

// A csb image the loader may apply: a file that exists (type 0) or a frame already in the frame
// cache (type 1). False for an absent table, another type or a failed test: no image then.
bool usableImage(const csb::ResourceData* data, std::string* path, tessera::ui::Widget::TextureResType* type);

// The path of a csb resource table; empty when the table or its path is absent.
std::string resourcePath(const csb::ResourceData* data);

// The type of a binary resource node: the number in its third member, 0 without one.
int binaryResourceType(WidgetReader* reader, BinLoader* loader, stExpBinNode* node);

// A csd resource element that always names a file: "Path" and "Plist"; "Type" is ignored and no
// sheet is recorded.
CsdResource readCsdFile(const tinyxml2::XMLElement* element);

// The resource as a csb table, its strings written first.
flatbuffers::Offset<csb::ResourceData> createResourceData(flatbuffers::FlatBufferBuilder* builder,
                                                          const CsdResource& resource);

} // namespace controlreader
} // namespace studio
