/*
 * Writes an element that refers to another layout file, storing the common node options, the name
 * of the binary file and a speed for its inner animation. When applying, it handles only the
 * common options, through NodeReader. It never creates a node, so whoever uses it has to bring one
 * to setPropsWithFlatBuffers.
 */
#include "tessera/editor-support/studio/reader/TSProjectNodeReader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"

namespace studio {

namespace {
ProjectNodeReader* projectNodeReaderInstance = nullptr;
} // namespace

ProjectNodeReader* ProjectNodeReader::getInstance()
{
    if (projectNodeReaderInstance == nullptr) projectNodeReaderInstance = new ProjectNodeReader();
    return projectNodeReaderInstance;
}

flatbuffers::Offset<flatbuffers::Table> ProjectNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    // Stays at normal speed when the attribute is absent.
    float innerActionSpeed = 1.0f;
    std::string fileName;
    if (objectData != nullptr) {
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            if (std::strcmp(attribute->Name(), "InnerActionSpeed") == 0) {
                innerActionSpeed = static_cast<float>(std::atof(attribute->Value()));
                // Only this one attribute matters here, so the search ends once it is found.
                break;
            }
        }
        // If there are several FileData children the last one decides; with none the stored name
        // is empty.
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement("FileData"); child != nullptr;
             child = child->NextSiblingElement("FileData")) {
            const char* pathText = child->Attribute("Path");
            const std::string path = pathText != nullptr ? pathText : "";
            const size_t dot = path.find_last_of('.');
            // Swaps the extension for the binary one: "ui/Menu.csd" becomes "ui/Menu.csb", and a
            // path without a dot, such as "Menu", becomes "Menu.csb".
            fileName = (dot == std::string::npos ? path : path.substr(0, dot)) + ".csb";
        }
    }
    auto fileNameOffset = builder->CreateString(fileName);
    auto options = csb::CreateProjectNodeOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(nodeOptions.o),
                                                 fileNameOffset, innerActionSpeed);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ProjectNodeReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options)
{
    // Only the options need a check before they are read; a null node or null nested options are
    // caught by NodeReader.
    if (options == nullptr) return;
    const auto* projectOptions = reinterpret_cast<const csb::ProjectNodeOptions*>(options);
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(projectOptions->nodeOptions()));
}

// Gives null for any options, so callers must not use the result as a node.
tessera::Node* ProjectNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* /*options*/) { return nullptr; }

} // namespace studio
