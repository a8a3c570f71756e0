// The export tool's XML: y down and degrees, turned into y-up radians here.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tinyxml2.h>

#include "tessera/core/TSLog.h"
#include "tessera/editor-support/armature/TSArmatureDataManager.h"
#include "tessera/editor-support/armature/TSDataReaderHelper.h"
#include "tessera/editor-support/armature/TSDataReaderSteps.h"
#include "tessera/editor-support/armature/TSDatas.h"
#include "tessera/editor-support/armature/TSTransformUtils.h"

namespace studio {

namespace {

// Pi over 180: 90 degrees become about 1.5708.
constexpr float kXmlDegreesToRadians = 0.017453292f;
// The largest frame count a movement bone keeps: its duration is a float that the closing
// frame turns back into an int, and the next float above this is 2^31.
constexpr long long kXmlMaxFrameTotal = 2147483520;

// A number past the int range is refused (the attribute counts as missing) rather than wrapped.
bool xmlReadInt(const tinyxml2::XMLElement* element, const char* name, int* value)
{
    const char* text = element->Attribute(name);
    if (text == nullptr) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // refuse a good number.
    errno = 0;
    // Reading stops at the first character that is not a digit, so "12.7" gives 12. Text with no
    // leading number counts as missing, without a log line.
    const long long number = std::strtoll(text, &end, 10);
    if (end == text) return false;
    // The comparisons are needed besides ERANGE where long long is wider than int: 3000000000
    // parses without an error. The caller's value is not written, so its default stays.
    if (errno == ERANGE || number < INT_MIN || number > INT_MAX) {
        tessera::log("DataReaderHelper: %s=\"%s\" of <%s> is out of range; ignored", name, text, element->Name());
        return false;
    }
    *value = static_cast<int>(number);
    return true;
}

// A colour channel is the integer part of its percentage times 2.55 plus its offset; sums past
// the int range are clamped.
int xmlColourChannel(int percent, int offset, const LoadContext* context)
{
    // 50 percent with an offset of 10 comes to about 137.5 and is returned as 137. The result is
    // not held to 0 to 255.
    const double channel = percent * 2.55 + offset;
    // The cast cuts off the fraction, so a sum less than 1 past either limit still gives a valid
    // int. Casting anything further out would be undefined.
    if (channel > static_cast<double>(INT_MIN) - 1.0 && channel < static_cast<double>(INT_MAX) + 1.0)
        return static_cast<int>(channel);
    tessera::log("DataReaderHelper: colour channel %.0f in \"%s\" is out of range; clamped", channel,
                 context->filePath.c_str());
    return channel < 0 ? INT_MIN : INT_MAX;
}

// The target is written only when a number was read, so callers keep their defaults; the return
// value tells them whether there is something to convert.
bool xmlReadFloat(const tinyxml2::XMLElement* element, const char* name, float* value)
{
    const char* text = element->Attribute(name);
    return text != nullptr && std::sscanf(text, "%f", value) == 1;
}

bool xmlReadBool(const tinyxml2::XMLElement* element, const char* name, bool* value)
{
    const char* text = element->Attribute(name);
    if (text == nullptr) return false;
    int number = 0;
    // A number is tried first, and anything but 0 is true. Failing that, only the exact words
    // "true" and "false" count; "True" is treated as missing and the default stays.
    if (std::sscanf(text, "%d", &number) == 1) {
        *value = number != 0;
        return true;
    }
    if (std::strcmp(text, "true") == 0 || std::strcmp(text, "false") == 0) {
        *value = text[0] == 't';
        return true;
    }
    return false;
}

void xmlReadString(const tinyxml2::XMLElement* element, const char* name, std::string* value)
{
    if (const char* text = element->Attribute(name)) *value = text;
}

// "NaN" is linear; the tool's 2 is sine in-out, our 3.
bool xmlReadEasing(const tinyxml2::XMLElement* element, int* value)
{
    const char* text = element->Attribute("twE");
    if (text == nullptr) return false;
    // Tested before the number, because sscanf finds no integer in "NaN" and the attribute would
    // count as missing.
    if (std::strcmp(text, "NaN") == 0) {
        *value = 0;
        return true;
    }
    int number = 0;
    if (std::sscanf(text, "%d", &number) != 1) return false;
    *value = number == 2 ? 3 : number;
    return true;
}

// Tests that the attribute exists, not that it has text. Callers depend on it: xmlReadAnimation
// builds a std::string from the name, which must not be null.
bool xmlRequireName(const tinyxml2::XMLElement* element, const LoadContext* context)
{
    if (element->Attribute("name") != nullptr) return true;
    tessera::log("DataReaderHelper: <%s> without a name in \"%s\" skipped", element->Name(),
                 context->filePath.c_str());
    return false;
}

// Position and skews of a frame element, turned into y-up radians.
void xmlReadTransform(const tinyxml2::XMLElement* element, const LoadContext* context, BaseData* node)
{
    // From tool version 2.0 on only the position has prefixed names; kX and kY keep theirs. Each
    // value is converted only if it was read, so defaults are neither flipped nor scaled. The
    // skews get opposite signs: 90 in both gives about 1.5708 for skewX and -1.5708 for skewY.
    const bool renamed = context->xmlToolVersion >= 2.0f;
    xmlReadFloat(element, renamed ? "tessera_x" : "x", &node->x);
    if (xmlReadFloat(element, renamed ? "tessera_y" : "y", &node->y)) node->y = -node->y;
    if (xmlReadFloat(element, "kX", &node->skewX)) node->skewX *= kXmlDegreesToRadians;
    if (xmlReadFloat(element, "kY", &node->skewY)) node->skewY *= -kXmlDegreesToRadians;
}

// A missing, unreadable or zero isArmature gives a sprite; this reader makes no particle displays.
DisplayData* xmlReadDisplay(const tinyxml2::XMLElement* element)
{
    int isArmature = 0;
    DisplayData* display = nullptr;
    if (xmlReadInt(element, "isArmature", &isArmature) && isArmature != 0)
        display = new ArmatureDisplayData();
    else
        display = new SpriteDisplayData();
    xmlReadString(element, "name", &display->displayName);
    return display;
}

// Takes only name, parent, z and displays from the element; unlike in the JSON reader, the bone's
// placement keeps its defaults.
BoneData* xmlReadBone(const tinyxml2::XMLElement* element, LoadContext* context)
{
    auto* bone = new BoneData();
    xmlReadString(element, "name", &bone->name);
    xmlReadString(element, "parent", &bone->parentName);
    xmlReadInt(element, "z", &bone->zOrder);
    for (const tinyxml2::XMLElement* d = element->FirstChildElement("d"); d; d = d->NextSiblingElement("d")) {
        DisplayData* display = xmlReadDisplay(d);
        bone->addDisplayData(display);
        DataReaderHelper::dispose(context, display);
    }
    return bone;
}

ArmatureData* xmlReadArmature(const tinyxml2::XMLElement* element, LoadContext* context)
{
    auto* armature = new ArmatureData();
    xmlReadString(element, "name", &armature->name);
    for (const tinyxml2::XMLElement* b = element->FirstChildElement("b"); b; b = b->NextSiblingElement("b")) {
        if (!xmlRequireName(b, context)) continue;
        BoneData* bone = xmlReadBone(b, context);
        readersteps::addBone(context, armature, bone);
        DataReaderHelper::dispose(context, bone);
    }
    return armature;
}

// parentFrame is the parent bone's frame that covers this one's start, or null if there is none.
// frameID is left for xmlReadMovementBone to set.
FrameData* xmlReadFrame(const tinyxml2::XMLElement* element, const tinyxml2::XMLElement* parentFrame,
                        LoadContext* context)
{
    auto* frame = new FrameData();
    xmlReadString(element, "mov", &frame->strMovement);
    xmlReadString(element, "evt", &frame->strEvent);
    xmlReadString(element, "sd", &frame->strSound);
    xmlReadString(element, "sdE", &frame->strSoundEffect);
    xmlReadBool(element, "tweenFrame", &frame->isTween);
    xmlReadTransform(element, context, frame);
    xmlReadFloat(element, "cX", &frame->scaleX);
    xmlReadFloat(element, "cY", &frame->scaleY);
    xmlReadInt(element, "dr", &frame->duration);
    xmlReadInt(element, "dI", &frame->displayIndex);
    xmlReadInt(element, "z", &frame->zOrder);
    xmlReadFloat(element, "twR", &frame->tweenRotate);
    int blend = 0;
    // Without the attribute the default blendFunc stays. A number other than 3, 5 or 8 sets the
    // pair that the JSON reader uses as its fallback.
    if (xmlReadInt(element, "bd", &blend)) {
        switch (blend) {
        case 3: frame->blendFunc = {0x0306, 0x0303}; break;
        case 5: frame->blendFunc = {1, 0x0301}; break;
        case 8: frame->blendFunc = {0x0302, 1}; break;
        default: frame->blendFunc = {1, 0x0303}; break;
        }
    }
    xmlReadEasing(element, &frame->tweenEasing);

    if (const tinyxml2::XMLElement* colour = element->FirstChildElement("colorTransform")) {
        int alpha = 0, red = 0, green = 0, blue = 100;
        int alphaPercent = 100, redPercent = 100, greenPercent = 100, bluePercent = 0;
        xmlReadInt(colour, "a", &alpha);
        xmlReadInt(colour, "r", &red);
        xmlReadInt(colour, "g", &green);
        xmlReadInt(colour, "b", &blue);
        xmlReadInt(colour, "aM", &alphaPercent);
        xmlReadInt(colour, "rM", &redPercent);
        xmlReadInt(colour, "gM", &greenPercent);
        xmlReadInt(colour, "bM", &bluePercent);
        frame->a = xmlColourChannel(alphaPercent, alpha, context);
        frame->r = xmlColourChannel(redPercent, red, context);
        frame->g = xmlColourChannel(greenPercent, green, context);
        frame->b = xmlColourChannel(bluePercent, blue, context);
        frame->isUseColorInfo = true;
    }

    if (parentFrame != nullptr) {
        // Heap-made so that it dies where the context says (never on the loader thread).
        auto* parent = new BaseData();
        // The parent goes through the same conversion, so localFromParent gets both in the same
        // units and axes. Only its position and skews are read; its scales stay at their defaults.
        xmlReadTransform(parentFrame, context, parent);
        TransformUtils::localFromParent(frame, parent);
        DataReaderHelper::dispose(context, parent);
    }
    return frame;
}

MovementBoneData* xmlReadMovementBone(const tinyxml2::XMLElement* element, const tinyxml2::XMLElement* parent,
                                      LoadContext* context)
{
    auto* movementBone = new MovementBoneData();
    xmlReadString(element, "name", &movementBone->name);
    xmlReadFloat(element, "sc", &movementBone->scale);
    float delay = 0.f;
    // A positive delay is lowered by 1: 1 is stored as 0 and 0.25 as -0.75. Zero and negative
    // values are stored as read.
    if (xmlReadFloat(element, "dl", &delay)) movementBone->delay = delay > 0.f ? delay - 1.f : delay;

    std::vector<const tinyxml2::XMLElement*> parentFrames;
    if (parent != nullptr)
        for (const tinyxml2::XMLElement* f = parent->FirstChildElement("f"); f; f = f->NextSiblingElement("f"))
            parentFrames.push_back(f);
    size_t parentIndex = 0;
    long long parentTotal = 0;  // wide: durations near the int limits add up past them
    int parentDuration = 0;
    const tinyxml2::XMLElement* parentFrame = nullptr;
    long long total = 0;

    for (const tinyxml2::XMLElement* f = element->FirstChildElement("f"); f; f = f->NextSiblingElement("f")) {
        if (parent != nullptr) {
            // Moves on to the parent frame whose span holds this frame's start. Parent frames
            // lasting 5 and 5 cover 0 to 4 and 5 to 9, so child frames starting at 0 and 3 get the
            // first and one starting at 7 gets the second. The place in the list is kept between
            // child frames, and once the list is used up the last parent frame stays.
            while (parentIndex < parentFrames.size()) {
                if (parentFrame != nullptr && parentTotal <= total && total < parentTotal + parentDuration) break;
                // The old frame's duration is added before the new one is read, which makes
                // parentTotal the start of the new frame. In the first round that duration is 0.
                parentTotal += parentDuration;
                parentFrame = parentFrames[parentIndex];
                xmlReadInt(parentFrame, "dr", &parentDuration);
                ++parentIndex;
            }
        }
        FrameData* frame = xmlReadFrame(f, parentFrame, context);
        movementBone->addFrameData(frame);
        // The index is the sum of the durations before this frame: 5, 3 and 4 give 0, 5 and 8. The
        // clamp below keeps total within int range for the next cast.
        frame->frameID = static_cast<int>(total);
        total += frame->duration;
        if (total > kXmlMaxFrameTotal || total < INT_MIN) {
            tessera::log("DataReaderHelper: frames of \"%s\" in \"%s\" last past the frame range; clamped",
                         movementBone->name.c_str(), context->filePath.c_str());
            total = total < 0 ? INT_MIN : kXmlMaxFrameTotal;
        }
        // The sum itself is kept as an integer because a float cannot hold each whole number above
        // 16777216. addClosingFrame reads this float after the loop.
        movementBone->duration = static_cast<float>(total);
        DataReaderHelper::dispose(context, frame);
    }
    // Both steps run whatever the tool version, unlike in the JSON reader. They follow the loop
    // because the skews must already have been through localFromParent.
    readersteps::unwrapSkews(movementBone);
    readersteps::addClosingFrame(context, movementBone);
    return movementBone;
}

MovementData* xmlReadMovement(const tinyxml2::XMLElement* element, ArmatureData* armature, LoadContext* context)
{
    auto* movement = new MovementData();
    xmlReadString(element, "name", &movement->name);
    xmlReadInt(element, "dr", &movement->duration);
    xmlReadInt(element, "to", &movement->durationTo);
    xmlReadInt(element, "drTW", &movement->durationTween);
    xmlReadBool(element, "lp", &movement->loop);
    xmlReadEasing(element, &movement->tweenEasing);

    for (const tinyxml2::XMLElement* b = element->FirstChildElement("b"); b; b = b->NextSiblingElement("b")) {
        if (!xmlRequireName(b, context)) continue;
        const char* name = b->Attribute("name");
        // The first of several elements with the same name wins. No entry is replaced, so plain
        // addMovementBoneData is enough below.
        if (movement->movBoneDataDic.contains(name)) continue;
        // The parent's name is taken from the armature's bone, not from the movement, so the
        // armature has to be read before its animations.
        BoneData* bone = armature->getBoneData(name);
        if (bone == nullptr) {
            tessera::log("DataReaderHelper: movement bone \"%s\" of \"%s\" has no bone in armature \"%s\"", name,
                         context->filePath.c_str(), armature->name.c_str());
            continue;
        }
        const tinyxml2::XMLElement* parent = nullptr;
        if (!bone->parentName.empty()) {
            // The search starts at the movement's first element, so a parent may come after its
            // child. If the movement has no element for the parent, the frames are kept without
            // the parent step.
            for (const tinyxml2::XMLElement* p = element->FirstChildElement("b"); p; p = p->NextSiblingElement("b")) {
                const char* parentName = p->Attribute("name");
                if (parentName != nullptr && bone->parentName == parentName) {
                    parent = p;
                    break;
                }
            }
        }
        MovementBoneData* movementBone = xmlReadMovementBone(b, parent, context);
        movement->addMovementBoneData(movementBone);
        DataReaderHelper::dispose(context, movementBone);
    }
    return movement;
}

// The armature an animation moves: one of the same file first, then (on the main thread only)
// the registry.
ArmatureData* xmlFindArmature(const std::string& name, LoadContext* context)
{
    for (const DecodedObject& entry : context->decoded)
        if (entry.kind == DecodedObject::ARMATURE && entry.name == name)
            return static_cast<ArmatureData*>(entry.object);
    // A request marks a load on the loader thread, where the registry is not consulted: such an
    // animation needs its armature in the same file. On the synchronous path addDecoded registers
    // at once, so the lookup below also finds this file's armatures.
    if (context->request != nullptr) return nullptr;
    return ArmatureDataManager::getInstance()->getArmatureData(name);
}

AnimationData* xmlReadAnimation(const tinyxml2::XMLElement* element, LoadContext* context)
{
    const std::string name = element->Attribute("name");
    ArmatureData* armature = xmlFindArmature(name, context);
    // Null makes readXmlData pass over this animation; the rest of the file still loads.
    if (armature == nullptr) {
        tessera::log("DataReaderHelper: animation \"%s\" of \"%s\" has no armature", name.c_str(),
                     context->filePath.c_str());
        return nullptr;
    }
    auto* animation = new AnimationData();
    animation->name = name;
    for (const tinyxml2::XMLElement* m = element->FirstChildElement("mov"); m; m = m->NextSiblingElement("mov")) {
        if (!xmlRequireName(m, context)) continue;
        MovementData* movement = xmlReadMovement(m, armature, context);
        readersteps::addMovement(context, animation, movement);
        DataReaderHelper::dispose(context, movement);
    }
    return animation;
}

TextureData* xmlReadTexture(const tinyxml2::XMLElement* element, LoadContext* context)
{
    auto* texture = new TextureData();
    xmlReadString(element, "name", &texture->name);
    const bool renamed = context->xmlToolVersion >= 2.0f;
    float px = 0.f, py = 0.f, width = 0.f, height = 0.f;
    const bool hasX = xmlReadFloat(element, renamed ? "tessera_pX" : "pX", &px);
    const bool hasY = xmlReadFloat(element, renamed ? "tessera_pY" : "pY", &py);
    xmlReadFloat(element, "width", &width);
    xmlReadFloat(element, "height", &height);
    // A missing or zero size would divide by zero: the pivot keeps its default then.
    if (hasX && width != 0.f) texture->pivotX = px / width;
    // The vertical pivot is also turned to y-up: a pY of 16 with a height of 64 gives 0.75, while
    // a pX of 32 with a width of 128 gives 0.25.
    if (hasY && height != 0.f) texture->pivotY = (height - py) / height;

    for (const tinyxml2::XMLElement* c = element->FirstChildElement("con"); c; c = c->NextSiblingElement("con")) {
        auto* contour = new ContourData();
        for (const tinyxml2::XMLElement* v = c->FirstChildElement("con_vt"); v;
             v = v->NextSiblingElement("con_vt")) {
            float x = 0.f, y = 0.f;
            xmlReadFloat(v, "x", &x);
            xmlReadFloat(v, "y", &y);
            // Negating y mirrors the outline and so turns its winding round; the vertices stay in
            // file order.
            contour->vertexList.emplace_back(x, -y);
        }
        texture->addContourData(contour);
        DataReaderHelper::dispose(context, contour);
    }
    return texture;
}

} // namespace

// Decodes armatures, animations and the texture atlas in turn and passes each finished object to
// addDecoded, which takes over the reader's reference. A section that is absent is passed over.
void DataReaderHelper::readXmlData(const std::string& content, LoadContext* context)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Empty content returns without a log line and never reaches the parser. After either failure
    // the context is left as it came.
    if (content.empty() || document.Parse(content.data(), content.size()) != tinyxml2::XML_SUCCESS) {
        if (!content.empty())
            tessera::log("DataReaderHelper: \"%s\" is not XML: %s", context->filePath.c_str(), document.ErrorStr());
        return;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (root == nullptr) return;
    float version = 0.f;
    // Must be known before the sections are read, because xmlReadTransform and xmlReadTexture
    // choose attribute names by it. Without a version the context keeps its value, 0 by default,
    // which means the unprefixed names.
    if (xmlReadFloat(root, "version", &version)) context->xmlToolVersion = version;

    // Armatures have to be handed over before the animations are read, since xmlFindArmature looks
    // them up by name.
    if (const tinyxml2::XMLElement* armatures = root->FirstChildElement("armatures")) {
        for (const tinyxml2::XMLElement* a = armatures->FirstChildElement("armature"); a;
             a = a->NextSiblingElement("armature")) {
            if (!xmlRequireName(a, context)) continue;
            ArmatureData* armature = xmlReadArmature(a, context);
            addDecoded(context, DecodedObject::ARMATURE, armature->name, armature);
        }
    }
    if (const tinyxml2::XMLElement* animations = root->FirstChildElement("animations")) {
        for (const tinyxml2::XMLElement* a = animations->FirstChildElement("animation"); a;
             a = a->NextSiblingElement("animation")) {
            if (!xmlRequireName(a, context)) continue;
            if (AnimationData* animation = xmlReadAnimation(a, context))
                addDecoded(context, DecodedObject::ANIMATION, animation->name, animation);
        }
    }
    if (const tinyxml2::XMLElement* atlas = root->FirstChildElement("TextureAtlas")) {
        for (const tinyxml2::XMLElement* t = atlas->FirstChildElement("SubTexture"); t;
             t = t->NextSiblingElement("SubTexture")) {
            TextureData* texture = xmlReadTexture(t, context);
            addDecoded(context, DecodedObject::TEXTURE, texture->name, texture);
        }
    }
}

} // namespace studio
