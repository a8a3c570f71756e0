/*
 * Converts plain grouping nodes from csd XML to FlatBuffers and builds nodes from the result. No
 * properties are handled here: NodeReader does that work, and this code only wraps its options in
 * a SingleNodeOptions table and unwraps them again.
 */
#include "tessera/editor-support/studio/reader/TSSingleNodeReader.h"

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/scene2d/TSNode.h"

namespace studio {

namespace {
SingleNodeReader* singleNodeReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry singleNodeReaderTypeEntry("SingleNodeReader",
                                                                  &SingleNodeReader::createInstance);
} // namespace

SingleNodeReader* SingleNodeReader::getInstance()
{
    if (singleNodeReaderInstance == nullptr) singleNodeReaderInstance = new SingleNodeReader();
    return singleNodeReaderInstance;
}

tessera::Ref* SingleNodeReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> SingleNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // The inner table must be complete before the wrapper is begun, as FlatBuffers tables cannot
    // be built nested.
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    auto options = csb::CreateSingleNodeOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(nodeOptions.o));
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void SingleNodeReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* singleNodeOptions)
{
    // Without a table the node is left as it is.
    if (singleNodeOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::SingleNodeOptions*>(singleNodeOptions);
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
}

// Expects the wrapper table, not the inner node options, because setPropsWithFlatBuffers does the
// unwrapping.
tessera::Node* SingleNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* singleNodeOptions)
{
    auto* node = tessera::Node::create();
    setPropsWithFlatBuffers(node, singleNodeOptions);
    return node;
}

} // namespace studio
