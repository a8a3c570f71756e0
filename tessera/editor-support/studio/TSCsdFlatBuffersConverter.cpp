/*
 * Builds finished csb FlatBuffers from editor XML layouts. The text is parsed, the walk goes down
 * to the layout content, and its animation, node tree and animation ranges are converted
 * bottom-up, because FlatBuffers needs strings, vectors and inner tables finished before the table
 * that refers to them. A node's options come from a reader picked by class name, so the
 * constructor has to register the readers first. Sheets met on the way collect in one shared list
 * of offsets into the current builder, so one conversion must end before the next begins. Each
 * result stays held until its own delete.
 */
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"

#include <cstdlib>
#include <cstring>

#include <flatbuffers/flatbuffers.h>
#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/editor-support/studio/reader/TSButtonReader.h"
#include "tessera/editor-support/studio/reader/TSCheckBoxReader.h"
#include "tessera/editor-support/studio/reader/TSCsbVerify.h"
#include "tessera/editor-support/studio/reader/TSComAudioReader.h"
#include "tessera/editor-support/studio/reader/TSGameMapReader.h"
#include "tessera/editor-support/studio/reader/TSImageViewReader.h"
#include "tessera/editor-support/studio/reader/TSLayoutReader.h"
#include "tessera/editor-support/studio/reader/TSListViewReader.h"
#include "tessera/editor-support/studio/reader/TSLoadingBarReader.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"
#include "tessera/editor-support/studio/reader/TSPageViewReader.h"
#include "tessera/editor-support/studio/reader/TSParticleReader.h"
#include "tessera/editor-support/studio/reader/TSScrollViewReader.h"
#include "tessera/editor-support/studio/reader/TSSingleNodeReader.h"
#include "tessera/editor-support/studio/reader/TSSliderReader.h"
#include "tessera/editor-support/studio/reader/TSSpriteReader.h"
#include "tessera/editor-support/studio/reader/TSTextAtlasReader.h"
#include "tessera/editor-support/studio/reader/TSTextBMFontReader.h"
#include "tessera/editor-support/studio/reader/TSTextFieldReader.h"
#include "tessera/editor-support/studio/reader/TSTextReader.h"
#include "tessera/platform/TSFileUtils.h"

namespace studio {

namespace {
// Made by the first getInstance and freed by destroyInstance, together with the builders it still
// holds.
CsdFlatBuffersConverter* csdFlatBuffersConverterInstance = nullptr;

using tinyxml2::XMLAttribute;
using tinyxml2::XMLElement;
using CsdTableOffset = flatbuffers::Offset<flatbuffers::Table>;

// The editor writes its own initial size for every conversion buffer.
constexpr size_t csdConverterInitialBuffer = 1024;

bool csdNamed(const XMLElement* element, const char* name) { return std::strcmp(element->Name(), name) == 0; }

// An attribute that is present but empty gives the empty text, not the fallback.
std::string csdText(const XMLElement* element, const char* name, const char* fallback = "")
{
    const char* value = element->Attribute(name);
    return value != nullptr ? value : fallback;
}

// The fallback stands in for an absent attribute only. Text is read by atoi, so "12px" gives 12
// and "abc" gives 0 even where the fallback is -1.
int csdInt(const XMLElement* element, const char* name, int fallback = 0)
{
    const char* value = element->Attribute(name);
    return value != nullptr ? std::atoi(value) : fallback;
}

// Same rule as csdInt: the fallback covers absence, while text that does not start with a number
// gives 0.
float csdFloat(const XMLElement* element, const char* name, float fallback = 0.0f)
{
    const char* value = element->Attribute(name);
    return value != nullptr ? static_cast<float>(std::atof(value)) : fallback;
}

// "True" is the only true text; an absent attribute gives the fallback.
bool csdBool(const XMLElement* element, const char* name, bool fallback)
{
    const char* value = element->Attribute(name);
    return value != nullptr ? std::strcmp(value, "True") == 0 : fallback;
}

// The frame's first child element, whatever its name, serves as its easing element.
flatbuffers::Offset<csb::EasingData> csdConvertEasing(flatbuffers::FlatBufferBuilder& b, const XMLElement* frame)
{
    const XMLElement* easing = frame->FirstChildElement();
    // A null offset makes the frame's table leave its easing field out, so a frame without child
    // elements simply has no easing.
    if (easing == nullptr) return 0;
    // An easing without a Type is stored as -1, which keeps it apart from a written 0.
    const int type = csdInt(easing, "Type", -1);
    std::vector<csb::FlatPoint> points;
    // Points sit two levels below the easing's frame: the easing's first child is the list and the
    // list's children are the points. A coordinate left out reads as 0.
    if (const XMLElement* list = easing->FirstChildElement()) {
        for (const XMLElement* point = list->FirstChildElement(); point != nullptr; point = point->NextSiblingElement())
            points.emplace_back(csdFloat(point, "X"), csdFloat(point, "Y"));
    }
    // The vector is written even when there are no points, so an easing table always has one. As
    // an argument it is complete before CreateEasingData opens the table.
    return csb::CreateEasingData(b, type, b.CreateVectorOfStructs(points));
}

// Path, type and sheet carry over from one child element to the next; every child that leaves
// the type at "frame of a sheet" records the sheet.
flatbuffers::Offset<csb::ResourceData> csdConvertTextureResource(flatbuffers::FlatBufferBuilder& b,
                                                                 CsdFlatBuffersConverter* converter,
                                                                 const XMLElement* frame)
{
    std::string path, plist;
    // Without any Type attribute the resource stays a plain file, type 0, and no sheet is
    // recorded.
    int type = 0;
    for (const XMLElement* child = frame->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        for (const XMLAttribute* attribute = child->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            if (std::strcmp(attribute->Name(), "Path") == 0) path = attribute->Value();
            else if (std::strcmp(attribute->Name(), "Type") == 0) type = converter->getResourceType(attribute->Value());
            else if (std::strcmp(attribute->Name(), "Plist") == 0) plist = attribute->Value();
        }
        // Recording waits until all attributes of the child are read, because Plist may be written
        // after Type. It adds a string to the builder, which is allowed here since the resource
        // table is not open yet. For example, a child with Type "MarkedSubImage" and Plist
        // "ui.plist" records "ui.plist" outside the simulator and nothing inside it.
        if (type == 1) converter->recordTexture(&b, plist);
    }
    auto pathOffset = b.CreateString(path);
    auto plistOffset = b.CreateString(plist);
    return csb::CreateResourceData(b, pathOffset, plistOffset, type);
}

// A channel missing from one child keeps the value of the child before, and 0 if none gave it. The
// first component is a fixed 255. Only the low eight bits of a channel are kept, so 300 becomes 44
// and -1 becomes 255.
csb::FlatColor csdConvertFrameColor(const XMLElement* frame)
{
    int r = 0, g = 0, bl = 0;
    for (const XMLElement* child = frame->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        r = csdInt(child, "R", r);
        g = csdInt(child, "G", g);
        bl = csdInt(child, "B", bl);
    }
    return csb::FlatColor(255, static_cast<uint8_t>(r & 0xff), static_cast<uint8_t>(g & 0xff),
                          static_cast<uint8_t>(bl & 0xff));
}

// An absent or unknown text gives 0, the same as "LoopAction".
int csdInnerActionType(const XMLElement* frame)
{
    int type = 0;
    const char* text = frame->Attribute("InnerActionType");
    if (text == nullptr) return type;
    if (std::strcmp(text, "LoopAction") == 0) type = 0;
    else if (std::strcmp(text, "NoLoopAction") == 0) type = 1;
    else if (std::strcmp(text, "SingleFrame") == 0) type = 2;
    return type;
}

// One key frame of the table the timeline's property names; null for a property that has none.
flatbuffers::Offset<csb::KeyFrame> csdConvertKeyFrame(flatbuffers::FlatBufferBuilder& b,
                                                      CsdFlatBuffersConverter* converter, const std::string& property,
                                                      const XMLElement* frame)
{
    const int index = csdInt(frame, "FrameIndex");
    // A frame without a Tween attribute counts as tweened.
    const bool tween = csdBool(frame, "Tween", true);
    // A KeyFrame has one slot for each kind of frame, and each branch below fills exactly one of
    // them, chosen by argument position: point, scale, color, texture, event, int, bool, inner
    // action, blend. Alpha, for instance, passes five zeros and so lands in the sixth slot, the
    // int frame. A miscounted zero would file the table under a wrong kind.
    if (property == "VisibleForFrame") {
        // The easing is built ahead of the frame table here and in the branches below, since
        // FlatBuffers does not allow one table to be started while another is open.
        auto easing = csdConvertEasing(b, frame);
        auto table = csb::CreateBoolFrame(b, index, tween, csdBool(frame, "Value", true), easing);
        return csb::CreateKeyFrame(b, 0, 0, 0, 0, 0, 0, table);
    }
    if (property == "Position") {
        // Passing the address of a local is fine: FlatBuffers copies a struct into the table when
        // the table is built.
        const csb::FlatPoint position(csdFloat(frame, "X"), csdFloat(frame, "Y"));
        auto easing = csdConvertEasing(b, frame);
        return csb::CreateKeyFrame(b, csb::CreatePointFrame(b, index, tween, &position, easing));
    }
    // Three properties share the scale frame; the property name stored in the track tells them
    // apart. An absent X or Y reads as 0 for all three, Scale included.
    if (property == "Scale" || property == "RotationSkew" || property == "AnchorPoint") {
        const csb::FlatPoint scale(csdFloat(frame, "X"), csdFloat(frame, "Y"));
        auto easing = csdConvertEasing(b, frame);
        return csb::CreateKeyFrame(b, 0, csb::CreateScaleFrame(b, index, tween, &scale, easing));
    }
    if (property == "CColor") {
        const csb::FlatColor color = csdConvertFrameColor(frame);
        auto easing = csdConvertEasing(b, frame);
        return csb::CreateKeyFrame(b, 0, 0, csb::CreateColorFrame(b, index, tween, &color, easing));
    }
    if (property == "FileData") {
        // Building the resource can also add an entry to the converter's sheet list, so a sheet
        // used only by an animation still reaches the document's textures.
        auto resource = csdConvertTextureResource(b, converter, frame);
        auto easing = csdConvertEasing(b, frame);
        return csb::CreateKeyFrame(b, 0, 0, 0, csb::CreateTextureFrame(b, index, tween, resource, easing));
    }
    if (property == "FrameEvent") {
        auto value = b.CreateString(csdText(frame, "Value"));
        auto easing = csdConvertEasing(b, frame);
        return csb::CreateKeyFrame(b, 0, 0, 0, 0, csb::CreateEventFrame(b, index, tween, value, easing));
    }
    // Both properties are whole numbers and share the int frame; an absent Value is 0.
    if (property == "Alpha" || property == "ZOrder") {
        auto easing = csdConvertEasing(b, frame);
        auto table = csb::CreateIntFrame(b, index, tween, csdInt(frame, "Value"), easing);
        return csb::CreateKeyFrame(b, 0, 0, 0, 0, 0, table);
    }
    if (property == "ActionValue") {
        // The attribute is looked up letter for letter. With the spelling corrected here, files
        // that write it this way would get an empty name.
        auto name = b.CreateString(csdText(frame, "CurrentAniamtionName"));
        auto easing = csdConvertEasing(b, frame);
        auto table = csb::CreateInnerActionFrame(b, index, tween, csdInnerActionType(frame), name,
                                                 csdInt(frame, "SingleFrameIndex"), easing);
        return csb::CreateKeyFrame(b, 0, 0, 0, 0, 0, 0, 0, table);
    }
    if (property == "BlendFunc") {
        // A missing factor falls back to 1 for Src and 771 for Dst. No easing is converted for
        // this kind of frame.
        const csb::FlatBlend blend(csdInt(frame, "Src", 1), csdInt(frame, "Dst", 771));
        return csb::CreateKeyFrame(b, 0, 0, 0, 0, 0, 0, 0, 0, csb::CreateBlendFrame(b, index, tween, &blend));
    }
    return 0;
}

flatbuffers::Offset<csb::TimelineTrack> csdConvertTimeline(flatbuffers::FlatBufferBuilder& b,
                                                           CsdFlatBuffersConverter* converter,
                                                           const XMLElement* timeline)
{
    const std::string property = csdText(timeline, "Property");
    std::vector<flatbuffers::Offset<csb::KeyFrame>> frames;
    for (const XMLElement* frame = timeline->FirstChildElement(); frame != nullptr;
         frame = frame->NextSiblingElement()) {
        // A property the timeline cache does not know gives no frame at all, so that no entry
        // stands for a table that is not there.
        auto keyFrame = csdConvertKeyFrame(b, converter, property, frame);
        if (!keyFrame.IsNull()) frames.push_back(keyFrame);
    }
    // A track is written even when none of its frames could be converted; it then has its property
    // name and an empty frame list.
    auto propertyOffset = b.CreateString(property);
    auto framesOffset = b.CreateVector(frames);
    return csb::CreateTimelineTrack(b, propertyOffset, csdInt(timeline, "ActionTag"), framesOffset);
}

// Tracks keep the order of the document. An absent Duration or Speed is stored as 0, unlike a
// nested layout's InnerActionSpeed, which defaults to 1.
flatbuffers::Offset<csb::TimelineAction> csdConvertAction(flatbuffers::FlatBufferBuilder& b,
                                                          CsdFlatBuffersConverter* converter,
                                                          const XMLElement* animation)
{
    std::vector<flatbuffers::Offset<csb::TimelineTrack>> timelines;
    for (const XMLElement* timeline = animation->FirstChildElement(); timeline != nullptr;
         timeline = timeline->NextSiblingElement())
        timelines.push_back(csdConvertTimeline(b, converter, timeline));
    auto timelinesOffset = b.CreateVector(timelines);
    auto name = b.CreateString(csdText(animation, "ActivedAnimationName"));
    return csb::CreateTimelineAction(b, csdInt(animation, "Duration"), csdFloat(animation, "Speed"), timelinesOffset,
                                     name);
}

// Start and end index are stored as written, 0 where absent; the name has to be in the buffer
// before the table is opened.
flatbuffers::Offset<csb::AnimationRange> csdConvertRange(flatbuffers::FlatBufferBuilder& b, const XMLElement* range)
{
    auto name = b.CreateString(csdText(range, "Name"));
    return csb::CreateAnimationRange(b, name, csdInt(range, "StartIndex"), csdInt(range, "EndIndex"));
}

// A nested layout keeps its file name as written (the .csd name): the simulator path loads it so.
CsdTableOffset csdConvertProjectNodeOptions(flatbuffers::FlatBufferBuilder& b, const XMLElement* objectData)
{
    // The common node properties are written by the same reader that serves plain nodes; only the
    // file name and the inner speed are added here.
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, &b);
    const float innerActionSpeed = csdFloat(objectData, "InnerActionSpeed", 1.0f);
    std::string fileName;
    // The last FileData child with a Path wins, and one without a Path leaves the earlier name in
    // place. With no path at all the name is written as an empty string.
    for (const XMLElement* child = objectData->FirstChildElement("FileData"); child != nullptr;
         child = child->NextSiblingElement("FileData")) {
        if (const char* path = child->Attribute("Path")) fileName = path;
    }
    auto fileNameOffset = b.CreateString(fileName);
    // The reader returns an untyped table offset. Wrapping its number as WidgetOptions changes the
    // C++ type only, so NodeReader has to have written a table of that layout.
    auto options = csb::CreateProjectNodeOptions(b, flatbuffers::Offset<csb::WidgetOptions>(nodeOptions.o),
                                                 fileNameOffset, innerActionSpeed);
    return CsdTableOffset(options.o);
}

// The node's options come before its children's, so a parent's sheets are recorded first.
flatbuffers::Offset<csb::NodeTree> csdConvertNodeTree(flatbuffers::FlatBufferBuilder& b, const XMLElement* objectData,
                                                      const std::string& classType)
{
    // The text from "ObjectData" on is cut off, so "ButtonObjectData" gives "Button"; a type
    // without it is kept whole.
    const size_t suffix = classType.find("ObjectData");
    const std::string classname = suffix == std::string::npos ? classType : classType.substr(0, suffix);

    // The table written is the one the loader's reader for this node reads.
    const std::string customName = csdText(objectData, "CustomClassName");
    const std::string readerClass = engineReaderClass(classname, customName);

    // Stays null when no reader takes the node. The node is then written without options, but its
    // name and children are kept.
    CsdTableOffset data;
    // ProjectNode and SimpleAudio are called directly, since the constructor registers no reader
    // under their names.
    if (readerClass == "ProjectNode") {
        data = csdConvertProjectNodeOptions(b, objectData);
    } else if (readerClass == "SimpleAudio") {
        data = ComAudioReader::getInstance()->createOptionsWithFlatBuffers(objectData, &b);
    } else {
        // This text must equal a name registered with the factory, for example "ButtonReader" for
        // the class "Button". A new reader needs an entry in the constructor's table to be found
        // here.
        const std::string readerName = tessera::CsbLoader::mapOldClassName(readerClass) + "Reader";
        tessera::Ref* object = tessera::ObjectFactory::getInstance()->createObject(readerName);
        // The cast also filters: a null object or one that is not a node reader gives null, and
        // data stays empty.
        if (auto* reader = dynamic_cast<NodeReaderProtocol*>(object))
            data = reader->createOptionsWithFlatBuffers(objectData, &b);
    }
    flatbuffers::Offset<csb::Options> options;
    // The field is typed WidgetOptions whatever table the reader wrote, and the cast carries over
    // just the offset. The loading side must therefore choose the matching reader, or it would
    // read the fields of another table.
    if (!data.IsNull()) options = csb::CreateOptions(b, flatbuffers::Offset<csb::WidgetOptions>(data.o));

    std::vector<flatbuffers::Offset<csb::NodeTree>> children;
    // Only the first Children element counts. A child without a ctype becomes a plain "Node". The
    // recursion goes as deep as the XML nests, which the parser's depth limit bounds before the
    // conversion starts.
    if (const XMLElement* list = objectData->FirstChildElement("Children")) {
        for (const XMLElement* child = list->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
            children.push_back(csdConvertNodeTree(b, child, csdText(child, "ctype", "NodeObjectData")));
    }
    // By now the whole subtree is in the buffer, and these strings and the vector follow it; none
    // of them may be created once CreateNodeTree has opened its table.
    auto classnameOffset = b.CreateString(classname);
    auto childrenOffset = b.CreateVector(children);
    auto customOffset = b.CreateString(customName);
    return csb::CreateNodeTree(b, classnameOffset, childrenOffset, options, customOffset);
}

} // namespace

// The first call also registers the readers, through the constructor. The pointer is good until
// destroyInstance.
CsdFlatBuffersConverter* CsdFlatBuffersConverter::getInstance()
{
    if (csdFlatBuffersConverterInstance == nullptr) csdFlatBuffersConverterInstance = new CsdFlatBuffersConverter();
    return csdFlatBuffersConverterInstance;
}

CsdFlatBuffersConverter::CsdFlatBuffersConverter()
{
    // The readers a conversion reaches by name.
    const std::pair<const char*, tessera::ObjectFactory::Instance> readers[] = {
        {"NodeReader", &NodeReader::createInstance},
        {"SingleNodeReader", &SingleNodeReader::createInstance},
        {"SpriteReader", &SpriteReader::createInstance},
        {"ParticleReader", &ParticleReader::createInstance},
        {"GameMapReader", &GameMapReader::createInstance},
        {"ButtonReader", &ButtonReader::createInstance},
        {"CheckBoxReader", &CheckBoxReader::createInstance},
        {"ImageViewReader", &ImageViewReader::createInstance},
        {"TextBMFontReader", &TextBMFontReader::createInstance},
        {"TextReader", &TextReader::createInstance},
        {"TextFieldReader", &TextFieldReader::createInstance},
        {"TextAtlasReader", &TextAtlasReader::createInstance},
        {"LoadingBarReader", &LoadingBarReader::createInstance},
        {"SliderReader", &SliderReader::createInstance},
        {"LayoutReader", &LayoutReader::createInstance},
        {"ScrollViewReader", &ScrollViewReader::createInstance},
        {"PageViewReader", &PageViewReader::createInstance},
        {"ListViewReader", &ListViewReader::createInstance},
    };
    // The entry is a local that nothing reads afterwards; it is made for the effect of its
    // constructor. A null function skips the name.
    for (const auto& reader : readers)
        if (reader.second != nullptr) tessera::ObjectFactory::TypeEntry entry(reader.first, reader.second);
}

// The held builders go with the converter, so pointers returned by earlier conversions end here as
// well.
CsdFlatBuffersConverter::~CsdFlatBuffersConverter() = default;

// Any text not named here, the empty one included, counts as a frame of a sheet. "MarkedSubImage"
// depends on simulatorMode: 0 in the simulator, so the image is taken as a file and no sheet is
// recorded, and 1 otherwise. The mode must therefore be set before converting.
int CsdFlatBuffersConverter::getResourceType(const std::string& key) const
{
    if (key == "Normal" || key == "Default") return 0;
    if (key == "MarkedSubImage") return simulatorMode ? 0 : 1;
    return 1;
}

// The stored offset has a meaning only inside the builder that made it, so this must be the
// builder whose document the list will be written to. With a null builder nothing is recorded.
void CsdFlatBuffersConverter::recordTexture(flatbuffers::FlatBufferBuilder* builder, const std::string& plist)
{
    if (builder != nullptr) textureList.push_back(builder->CreateString(plist));
}

// Also fine when no instance exists, as deleting null does nothing. The next getInstance starts
// afresh, with simulatorMode false, no version and no builders.
void CsdFlatBuffersConverter::destroyInstance()
{
    delete csdFlatBuffersConverterInstance;
    csdFlatBuffersConverterInstance = nullptr;
}

flatbuffers::FlatBufferBuilder* CsdFlatBuffersConverter::createFlatBuffersWithCsdFileForSimulator(
    const std::string& xmlFileName)
{
    auto* files = tessera::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(xmlFileName);
    // A missing file is told apart from an empty one: the empty one goes on to convertDocument and
    // is logged there as "empty file".
    if (fullPath.empty() || !files->isFileExist(fullPath)) {
        tessera::log("CsdFlatBuffersConverter: no layout file \"%s\"", xmlFileName.c_str());
        return nullptr;
    }
    const std::string text = files->getStringFromFile(fullPath);
    return convertDocument(text.data(), text.size(), xmlFileName);
}

flatbuffers::FlatBufferBuilder* CsdFlatBuffersConverter::createFlatBuffersWithCsdText(const char* text, size_t size,
                                                                                    const std::string& name)
{
    // Null text gives null without a log line; a size of 0 is left to convertDocument, which logs
    // it.
    if (text == nullptr) return nullptr;
    return convertDocument(text, size, name);
}

flatbuffers::FlatBufferBuilder* CsdFlatBuffersConverter::convertDocument(const char* text, size_t size,
                                                                         const std::string& name)
{
    // Layouts arrive by hot update: nesting past the parser's depth limit is a parse error here.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Parsing comes before any builder is made, so a malformed layout leaves the held builders and
    // the sheet list as they were. The size is tested first to give the log its own text for an
    // empty file.
    if (size == 0 || document.Parse(text, size) != tinyxml2::XML_SUCCESS) {
        tessera::log("CsdFlatBuffersConverter: \"%s\" is not a readable layout: %s", name.c_str(),
                     size == 0 ? "empty file" : document.ErrorStr());
        return nullptr;
    }
    const XMLElement* root = document.RootElement();
    // The layout content is the first attribute-less "Content" met going down: never back up.
    const XMLElement* element = root != nullptr ? root->FirstChildElement() : nullptr;
    // Each step enters the first child if there is one and otherwise moves to the next sibling.
    // With a childless PropertyGroup followed by a Content that has attributes and wraps a bare
    // Content, the walk reads the version, passes the outer Content because of its attributes,
    // enters it and stops at the inner one. Siblings after an element with children are not
    // visited.
    while (element != nullptr) {
        if (csdNamed(element, "PropertyGroup")) {
            if (const char* version = element->Attribute("Version")) csdVersion = version;
        }
        if (csdNamed(element, "Content") && element->FirstAttribute() == nullptr) {
            auto builder = std::make_unique<flatbuffers::FlatBufferBuilder>(csdConverterInitialBuffer);
            // The raw pointer is taken before the move empties the unique_ptr. It stays good when
            // _builders grows, since only the owning pointers are moved, not the builder.
            flatbuffers::FlatBufferBuilder* held = builder.get();
            _builders.push_back(std::move(builder));
            convertContent(element, held);
            return held;
        }
        const XMLElement* child = element->FirstChildElement();
        element = child != nullptr ? child : element->NextSiblingElement();
    }
    tessera::log("CsdFlatBuffersConverter: \"%s\" holds no layout content", name.c_str());
    return nullptr;
}

// The children may come in any order. Of several Animation or ObjectData elements the last one is
// used, while the ranges of all AnimationList elements are joined.
void CsdFlatBuffersConverter::convertContent(const tinyxml2::XMLElement* content, flatbuffers::FlatBufferBuilder* b)
{
    std::string classType = "NodeObjectData";
    flatbuffers::Offset<csb::NodeTree> nodeTree;
    flatbuffers::Offset<csb::TimelineAction> action;
    std::vector<flatbuffers::Offset<csb::AnimationRange>> ranges;
    for (const XMLElement* element = content->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        if (csdNamed(element, "Animation")) {
            action = csdConvertAction(*b, this, element);
        } else if (csdNamed(element, "ObjectData")) {
            if (const char* type = element->Attribute("ctype")) classType = type;
            // These two root types are converted as plain nodes, so the root's class name is
            // written as "Node".
            if (classType == "GameNodeObjectData" || classType == "GameLayerObjectData") classType = "NodeObjectData";
            nodeTree = csdConvertNodeTree(*b, element, classType);
        } else if (csdNamed(element, "AnimationList")) {
            for (const XMLElement* range = element->FirstChildElement(); range != nullptr;
                 range = range->NextSiblingElement())
                ranges.push_back(csdConvertRange(*b, range));
        }
    }
    // The sheet list is complete only after the loop, since both the animation and the node tree
    // add to it; writing it earlier would lose entries.
    auto version = b->CreateString(csdVersion);
    auto textures = b->CreateVector(textureList);
    auto texturePngs = b->CreateVector(texturePngList);
    auto rangesOffset = b->CreateVector(ranges);
    // Finish sets the root and closes the buffer; the bytes may be read only after it. A content
    // without ObjectData or Animation passes a null offset, and that field is left out.
    b->Finish(csb::CreateCsbDocument(*b, version, textures, texturePngs, nodeTree, action, rangesOffset));
    // The lists hold offsets into this builder. Left in place, they would point to arbitrary bytes
    // in the next document's buffer.
    textureList.clear();
    texturePngList.clear();
}

// Frees the last builder only, so each successful conversion needs one call, in reverse order.
// With an outer layout and a nested one held, the first call frees the nested buffer and the outer
// stays readable. With nothing held the call does nothing.
void CsdFlatBuffersConverter::deleteFlatBufferBuilder()
{
    if (_builders.empty()) return;
    _builders.back()->Clear();
    _builders.pop_back();
}

} // namespace studio
