/*
 * Converts the editor's XML for a 3D node into a FlatBuffers table and applies such a table to a
 * scene node. The outer table holds the full position, rotation, scale and camera mask, and it
 * nests a widget options table with the name, tags, visibility, colour and a flat x and y copy of
 * position and scale. Writing goes through createOptionsWithFlatBuffers, which builds the nested
 * table first. Reading goes through setPropsWithFlatBuffers, which sets the 3D values and then
 * passes the nested table to NodeReader.
 */
#include "tessera/editor-support/studio/reader/TSNode3DReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/scene2d/TSNode.h"

namespace studio {

namespace {
Node3DReader* node3DReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry node3DReaderTypeEntry("Node3DReader", &Node3DReader::createInstance);

// Vec3 is the engine's type and FlatVec3 is the form the buffer stores, so vectors pass through
// here before they are written.
csb::FlatVec3 node3DReaderFlat(const tessera::Vec3& v) { return csb::FlatVec3(v.x, v.y, v.z); }
} // namespace

Node3DReader* Node3DReader::getInstance()
{
    // Plain new throws if memory runs out, so this never returns null.
    if (node3DReaderInstance == nullptr) node3DReaderInstance = new Node3DReader();
    return node3DReaderInstance;
}

tessera::Ref* Node3DReader::createInstance() { return getInstance(); }

// The match is exact: null, true in lower case and 1 all count as false.
bool Node3DReader::isTrue(const char* value) { return value != nullptr && std::strcmp(value, "True") == 0; }

// Turns a light name into a single bit: LIGHT0 gives 1, LIGHT3 gives 8 and LIGHT12 gives 4096.
// Comparing the rest of the name as text, instead of parsing it, rejects forms such as LIGHT03 and
// LIGHT3x. Null, a bare LIGHT and numbers above 12 return the value passed as unchanged.
int Node3DReader::lightFlagFromName(const char* name, int unchanged)
{
    if (name == nullptr || std::strncmp(name, "LIGHT", 5) != 0) return unchanged;
    for (int number = 0; number <= 12; ++number)
        if (std::to_string(number) == name + 5) return 1 << number;
    return unchanged;
}

// Walks the attribute list from the one it is given, so callers pass the element's first
// attribute. The names may come in any order and unknown ones are ignored: X of 10 and Z of 5 give
// 10, 0, 5. A null start gives the zero vector.
tessera::Vec3 Node3DReader::getVec3Attribute(const tinyxml2::XMLAttribute* attribute)
{
    tessera::Vec3 value(0, 0, 0);
    for (; attribute != nullptr; attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const float number = static_cast<float>(std::atof(attribute->Value()));
        if (std::strcmp(name, "X") == 0) value.x = number;
        else if (std::strcmp(name, "Y") == 0) value.y = number;
        else if (std::strcmp(name, "Z") == 0) value.z = number;
    }
    return value;
}

flatbuffers::Offset<flatbuffers::Table> Node3DReader::createNodeOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    std::string name, customProperty, frameEvent;
    int32_t actionTag = 0;
    int tag = 0;
    bool visible = true;
    uint8_t alpha = 255;
    // The defaults describe a node whose elements are missing: at the origin, at full size and
    // opaque white.
    csb::Position position(0, 0);
    csb::Scale scale(1, 1);
    csb::Color color(255, 255, 255, 255);

    if (objectData != nullptr) {
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            const char* value = attribute->Value();
            if (key == "Name") name = value;
            // The editor writes a long; the table keeps its low 32 bits.
            else if (key == "ActionTag")
                actionTag = static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(value, nullptr, 10)));
            else if (key == "VisibleForFrame") visible = isTrue(value);
            else if (key == "Alpha") alpha = static_cast<uint8_t>(std::atoi(value));
            else if (key == "Tag") tag = std::atoi(value);
            else if (key == "UserData") customProperty = value;
            else if (key == "FrameEvent") frameEvent = value;
        }
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            const std::string element = child->Name();
            if (element == "Position3D") {
                const tessera::Vec3 v = getVec3Attribute(child->FirstAttribute());
                // The nested table has room for x and y only. The z value is not lost, because
                // createOptionsWithFlatBuffers reads the same element again for the outer table.
                position = csb::Position(v.x, v.y);
            } else if (element == "Scale3D") {
                const tessera::Vec3 v = getVec3Attribute(child->FirstAttribute());
                scale = csb::Scale(v.x, v.y);
            } else if (element == "CColor") {
                // The struct takes alpha first and then red, green and blue, so the order of these
                // arguments matters.
                color = csb::Color(NodeReader::csdByte(child, "A", 255), NodeReader::csdByte(child, "R", 255),
                                   NodeReader::csdByte(child, "G", 255), NodeReader::csdByte(child, "B", 255));
            }
        }
    }

    // One string serves both edge fields, since several FlatBuffers fields may point to the same
    // offset.
    auto edge = builder->CreateString("");
    // The layout values are constants, not taken from the XML. This table and the strings after it
    // must be finished before CreateWidgetOptions opens its own table.
    auto layoutComponent = csb::CreateLayoutComponentTable(*builder, false, false, 0, 0, false, false, 0, 0, false,
                                                           false, edge, edge);
    auto nameOffset = builder->CreateString(name);
    auto frameEventOffset = builder->CreateString(frameEvent);
    auto customPropertyOffset = builder->CreateString(customProperty);
    // Rotation stays zero here because the real one is stored as a 3D vector in the outer table.
    const csb::RotationSkew rotationSkew(0, 0);
    const csb::AnchorPoint anchorPoint(0, 0);
    const csb::FlatSize size(0, 0);
    auto options = csb::CreateWidgetOptions(*builder, nameOffset, actionTag, &rotationSkew, 0, visible, alpha, tag,
                                            &position, &scale, &anchorPoint, &color, &size, false, false, false, false,
                                            frameEventOffset, customPropertyOffset, 0, 0, layoutComponent);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

flatbuffers::Offset<flatbuffers::Table> Node3DReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // The nested table has to be complete before CreateNode3DOptions begins, as FlatBuffers does
    // not allow one table to be built inside another.
    auto nodeOptions = createNodeOptionsWithFlatBuffers(objectData, builder);
    int cameraMask = 0;
    tessera::Vec3 position(0, 0, 0), rotation(0, 0, 0);
    // A model without the element keeps its size: a zero scale would hide the node.
    tessera::Vec3 scale(1, 1, 1);
    if (objectData != nullptr) {
        // The mask is read as a decimal number, so 6 sets the bits worth 2 and 4. Text that does
        // not start with a number gives 0, the same as a missing attribute.
        if (const char* mode = objectData->Attribute("CameraFlagMode")) cameraMask = std::atoi(mode);
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            const std::string element = child->Name();
            if (element == "Position3D") position = getVec3Attribute(child->FirstAttribute());
            else if (element == "Rotation3D") rotation = getVec3Attribute(child->FirstAttribute());
            else if (element == "Scale3D") scale = getVec3Attribute(child->FirstAttribute());
        }
    }
    // The create call takes the addresses of these structs, so they need to be named locals and
    // not temporaries.
    const csb::FlatVec3 flatPosition = node3DReaderFlat(position), flatRotation = node3DReaderFlat(rotation),
                        flatScale = node3DReaderFlat(scale);
    auto options = csb::CreateNode3DOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(nodeOptions.o),
                                            &flatPosition, &flatRotation, &flatScale, cameraMask);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void Node3DReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* node3DOptions)
{
    if (node == nullptr || node3DOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::Node3DOptions*>(node3DOptions);
    // Each vector is a struct field that reads as null when it is absent, and the node then keeps
    // its current value.
    if (const csb::FlatVec3* position = options->position3D())
        node->setPosition3D(tessera::Vec3(position->x(), position->y(), position->z()));
    if (const csb::FlatVec3* rotation = options->rotation3D())
        node->setRotation3D(tessera::Vec3(rotation->x(), rotation->y(), rotation->z()));
    if (const csb::FlatVec3* scale = options->scale3D()) {
        node->setScaleX(scale->x());
        node->setScaleY(scale->y());
        node->setScaleZ(scale->z());
    }
    // The cast keeps the low 16 bits of the stored number, so flags must fit in that range.
    node->setCameraMask(static_cast<unsigned short>(options->cameraMask()), true);
    // NodeReader runs after the 3D setters, so a property set by both ends with its value. The
    // flat x and y were taken from the same Position3D and Scale3D elements as the 3D ones, which
    // keeps the two copies in agreement; a change to how one is written must be made to the other.
    if (options->nodeOptions() != nullptr)
        NodeReader::getInstance()->setPropsWithFlatBuffers(
            node, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
}

tessera::Node* Node3DReader::createNodeWithFlatBuffers(const flatbuffers::Table* node3DOptions)
{
    auto* node = tessera::Node::create();
    // Null options leave the new node untouched, and it is still returned.
    setPropsWithFlatBuffers(node, node3DOptions);
    return node;
}

} // namespace studio
