// The editor's armature export: already y-up and in radians; rules change with the data version.
#include <rapidjson/document.h>

#include "tessera/core/TSLog.h"
#include "tessera/editor-support/armature/TSDataReaderHelper.h"
#include "tessera/editor-support/armature/TSDataReaderSteps.h"
#include "tessera/editor-support/armature/TSDatas.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"

namespace studio {

namespace {

using JsonValue = rapidjson::Value;

JsonDictionaryHelper* jsonReaderHelper() { return JsonDictionaryHelper::getInstance(); }

// The text is copied into the field, so it outlives the document that readJsonData destroys on
// return. A null leaves the field's default in place.
void jsonReadString(const JsonValue& value, const char* key, std::string* field)
{
    if (const char* text = jsonReaderHelper()->getStringValue(value, key)) *field = text;
}

void jsonReadColour(const JsonValue& colour, BaseData* node)
{
    JsonDictionaryHelper* helper = jsonReaderHelper();
    node->a = helper->getIntValue(colour, "a", 255);
    node->r = helper->getIntValue(colour, "r", 255);
    node->g = helper->getIntValue(colour, "g", 255);
    node->b = helper->getIntValue(colour, "b", 255);
    node->isUseColorInfo = true;
}

// Reads the placement that bones and frames share. contentScale and dataVersion must already be in
// the context: a new context has a contentScale of 0, which would put every node at the origin.
// With a scale of 0.5 an x of 100 becomes 50; skews and scale factors are not multiplied.
void jsonReadNode(const JsonValue& value, const LoadContext* context, BaseData* node)
{
    JsonDictionaryHelper* helper = jsonReaderHelper();
    node->x = helper->getFloatValue(value, "x") * context->contentScale;
    node->y = helper->getFloatValue(value, "y") * context->contentScale;
    node->zOrder = helper->getIntValue(value, "z");
    node->skewX = helper->getFloatValue(value, "kX");
    node->skewY = helper->getFloatValue(value, "kY");
    node->scaleX = helper->getFloatValue(value, "cX", 1.f);
    node->scaleY = helper->getFloatValue(value, "cY", 1.f);
    if (context->dataVersion >= 1.1f) {
        // HasMember may be asked only of an object, so the type is tested first.
        if (value.IsObject() && value.HasMember("color")) jsonReadColour(value["color"], node);
    } else if (value.IsArray() && !value.Empty()) {
        jsonReadColour(value[0], node);
    }
}

// Returns a new display whose reference the caller has to give up; jsonReadBone does so through
// dispose.
DisplayData* jsonReadDisplay(const JsonValue& value, LoadContext* context)
{
    JsonDictionaryHelper* helper = jsonReaderHelper();
    const int type = helper->getIntValue(value, "displayType");
    DisplayData* display = nullptr;
    if (type == DISPLAY_ARMATURE) {
        display = new ArmatureDisplayData();
        jsonReadString(value, "name", &display->displayName);
    } else if (type == DISPLAY_PARTICLE) {
        display = new ParticleDisplayData();
        // The path comes from the file, so it is checked before basePath goes in front of it. A
        // refused path leaves displayName at its default, but the display is still returned: the
        // bone keeps one display per file entry and later ones do not move up.
        if (const char* plist = helper->getStringValue(value, "plist")) {
            if (DataReaderHelper::isSafeDataPath(plist))
                display->displayName = context->basePath + plist;
            else
                tessera::log("DataReaderHelper: particle \"%s\" of \"%s\" refused: not below the data folder", plist,
                             context->filePath.c_str());
        }
    } else {
        auto* sprite = new SpriteDisplayData();
        display = sprite;
        if (type == DISPLAY_SPRITE) {
            jsonReadString(value, "name", &sprite->displayName);
            const JsonValue& skins = helper->getSubDictionary(value, "skin_data");
            // Only the first skin entry is used. The order of the tests matters: Empty and the
            // index need an array, and index 0 needs an entry. Without a skin the default skinData
            // stays.
            if (skins.IsArray() && !skins.Empty() && !skins[0].IsNull()) {
                const JsonValue& skin = skins[0];
                sprite->skinData.x = helper->getFloatValue(skin, "x") * context->contentScale;
                sprite->skinData.y = helper->getFloatValue(skin, "y") * context->contentScale;
                sprite->skinData.scaleX = helper->getFloatValue(skin, "cX", 1.f);
                sprite->skinData.scaleY = helper->getFloatValue(skin, "cY", 1.f);
                sprite->skinData.skewX = helper->getFloatValue(skin, "kX", 1.f);
                sprite->skinData.skewY = helper->getFloatValue(skin, "kY", 1.f);
            }
        }
    }
    display->displayType = type;
    return display;
}

BoneData* jsonReadBone(const JsonValue& value, LoadContext* context)
{
    JsonDictionaryHelper* helper = jsonReaderHelper();
    auto* bone = new BoneData();
    jsonReadNode(value, context, bone);
    jsonReadString(value, "name", &bone->name);
    jsonReadString(value, "parent", &bone->parentName);
    const int count = helper->getArrayCount(value, "display_data");
    for (int i = 0; i < count; ++i) {
        DisplayData* display = jsonReadDisplay(helper->getSubDictionary(value, "display_data", i), context);
        bone->addDisplayData(display);
        // The bone has the display by now, so the reader's own reference goes. It goes through
        // dispose because on the loader thread the release has to wait for the pickup.
        DataReaderHelper::dispose(context, display);
    }
    return bone;
}

ArmatureData* jsonReadArmature(const JsonValue& value, LoadContext* context)
{
    JsonDictionaryHelper* helper = jsonReaderHelper();
    auto* armature = new ArmatureData();
    jsonReadString(value, "name", &armature->name);
    // An armature without a version is read as 0.1, which selects the oldest rules, those below
    // 0.3.
    armature->dataVersion = helper->getFloatValue(value, "version", 0.1f);
    // Stored before the first bone is read, because jsonReadNode picks its colour rule by it. It
    // stays in the context afterwards and steers the animations too.
    context->dataVersion = armature->dataVersion;
    const int count = helper->getArrayCount(value, "bone_data");
    for (int i = 0; i < count; ++i) {
        BoneData* bone = jsonReadBone(helper->getSubDictionary(value, "bone_data", i), context);
        readersteps::addBone(context, armature, bone);
        DataReaderHelper::dispose(context, bone);
    }
    return armature;
}

FrameData* jsonReadFrame(const JsonValue& value, LoadContext* context)
{
    JsonDictionaryHelper* helper = jsonReaderHelper();
    auto* frame = new FrameData();
    jsonReadNode(value, context, frame);
    frame->tweenEasing = helper->getIntValue(value, "twE");
    frame->displayIndex = helper->getIntValue(value, "dI");
    frame->blendFunc.src = static_cast<unsigned>(helper->getIntValue(value, "bd_src", 1));
    frame->blendFunc.dst = static_cast<unsigned>(helper->getIntValue(value, "bd_dst", 0x0303));
    frame->isTween = helper->getBooleanValue(value, "tweenFrame", true);
    jsonReadString(value, "evt", &frame->strEvent);
    // Below 0.3 a frame tells how long it lasts and jsonReadMovementBone works out its index. From
    // 0.3 on it tells its index, and duration keeps its default.
    if (context->dataVersion < 0.3f)
        frame->duration = helper->getIntValue(value, "dr", 1);
    else
        frame->frameID = helper->getIntValue(value, "fi");
    const int count = helper->getArrayCount(value, "twEP");
    // The array and its length are set together; without parameters both keep their defaults.
    if (count > 0) {
        frame->easingParams = new float[count];
        frame->easingParamNumber = count;
        for (int i = 0; i < count; ++i) frame->easingParams[i] = helper->getFloatValueFromArray(value, "twEP", i);
    }
    return frame;
}

MovementBoneData* jsonReadMovementBone(const JsonValue& value, LoadContext* context)
{
    JsonDictionaryHelper* helper = jsonReaderHelper();
    auto* movementBone = new MovementBoneData();
    movementBone->delay = helper->getFloatValue(value, "dl");
    jsonReadString(value, "name", &movementBone->name);
    const int count = helper->getArrayCount(value, "frame_data");
    for (int i = 0; i < count; ++i) {
        FrameData* frame = jsonReadFrame(helper->getSubDictionary(value, "frame_data", i), context);
        // The index is taken before the frame's own duration is added, so it marks where the frame
        // starts. With a running duration that begins at 0, frames lasting 5 and 3 get indexes 0
        // and 5, and the closing frame goes to 8.
        if (context->dataVersion < 0.3f) {
            frame->frameID = readersteps::frameIndexOf(context, movementBone);
            movementBone->duration += frame->duration;
        }
        movementBone->addFrameData(frame);
        DataReaderHelper::dispose(context, frame);
    }
    // These steps need the finished frame list, so they follow the loop. A 0.2 file gets both, a
    // 0.5 file only the unwrapping, a 1.0 file neither.
    if (context->dataVersion < 1.0f) readersteps::unwrapSkews(movementBone);
    if (context->dataVersion < 0.3f) readersteps::addClosingFrame(context, movementBone);
    return movementBone;
}

MovementData* jsonReadMovement(const JsonValue& value, LoadContext* context)
{
    JsonDictionaryHelper* helper = jsonReaderHelper();
    auto* movement = new MovementData();
    movement->loop = helper->getBooleanValue(value, "lp", true);
    movement->durationTween = helper->getIntValue(value, "drTW");
    movement->durationTo = helper->getIntValue(value, "to");
    movement->duration = helper->getIntValue(value, "dr");
    movement->scale = helper->checkObjectExist(value, "dr") ? helper->getFloatValue(value, "sc", 1.f) : 1.f;
    movement->tweenEasing = helper->getIntValue(value, "twE");
    jsonReadString(value, "name", &movement->name);
    const int count = helper->getArrayCount(value, "mov_bone_data");
    for (int i = 0; i < count; ++i) {
        MovementBoneData* movementBone =
            jsonReadMovementBone(helper->getSubDictionary(value, "mov_bone_data", i), context);
        // A repeated bone name replaces the earlier movement bone here, whereas the XML reader
        // keeps the first.
        readersteps::addMovementBone(context, movement, movementBone);
        DataReaderHelper::dispose(context, movementBone);
    }
    return movement;
}

// Needs no armature: frames are stored as the file gives them. The XML reader has to find the
// armature first, to learn each bone's parent.
AnimationData* jsonReadAnimation(const JsonValue& value, LoadContext* context)
{
    JsonDictionaryHelper* helper = jsonReaderHelper();
    auto* animation = new AnimationData();
    jsonReadString(value, "name", &animation->name);
    const int count = helper->getArrayCount(value, "mov_data");
    for (int i = 0; i < count; ++i) {
        MovementData* movement = jsonReadMovement(helper->getSubDictionary(value, "mov_data", i), context);
        readersteps::addMovement(context, animation, movement);
        DataReaderHelper::dispose(context, movement);
    }
    return animation;
}

TextureData* jsonReadTexture(const JsonValue& value, LoadContext* context)
{
    JsonDictionaryHelper* helper = jsonReaderHelper();
    auto* texture = new TextureData();
    jsonReadString(value, "name", &texture->name);
    texture->width = helper->getFloatValue(value, "width");
    texture->height = helper->getFloatValue(value, "height");
    // Pivots are taken as they stand; the XML reader has to divide its values by the texture size.
    texture->pivotX = helper->getFloatValue(value, "pX");
    texture->pivotY = helper->getFloatValue(value, "pY");
    const int count = helper->getArrayCount(value, "contour_data");
    for (int i = 0; i < count; ++i) {
        const JsonValue& contourValue = helper->getSubDictionary(value, "contour_data", i);
        auto* contour = new ContourData();
        const int vertices = helper->getArrayCount(contourValue, "vertex");
        // Vertices go in back to front: of three, entries 2, 1 and 0 are stored in that order,
        // which turns the winding of the outline round.
        for (int v = vertices - 1; v >= 0; --v) {
            const JsonValue& vertex = helper->getSubDictionary(contourValue, "vertex", v);
            contour->vertexList.emplace_back(helper->getFloatValue(vertex, "x"), helper->getFloatValue(vertex, "y"));
        }
        texture->addContourData(contour);
        DataReaderHelper::dispose(context, contour);
    }
    return texture;
}

} // namespace

// Sets the scale, then decodes armatures, animations and textures, and names the sprite sheets
// last. addDecoded takes over the reader's reference to each object, so no dispose follows it
// here.
void DataReaderHelper::readJsonData(const std::string& content, LoadContext* context)
{
    JsonDictionaryHelper* helper = jsonReaderHelper();
    size_t start = 0;
    // Steps over a UTF-8 byte order mark. The size test keeps the three index reads inside the
    // text.
    if (content.size() > 2 && static_cast<unsigned char>(content[0]) == 0xEF &&
        static_cast<unsigned char>(content[1]) == 0xBB && static_cast<unsigned char>(content[2]) == 0xBF)
        start = 3;
    rapidjson::Document document;
    // Iterative parsing: deep nesting in a downloaded file cannot exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(content.data() + start, content.size() - start);
    // Empty content fails to parse as well, but without a log line. After a failure the code goes
    // on with a null document instead of returning, so contentScale is still assigned.
    if (document.HasParseError()) {
        if (!content.empty()) tessera::log("DataReaderHelper: \"%s\" is not JSON", context->filePath.c_str());
        document.SetNull();
    }

    // Must come before the loops, because jsonReadNode and jsonReadDisplay multiply positions by
    // it.
    context->contentScale = helper->getFloatValue(document, "content_scale", 1.f);

    // Armatures come before animations because each one writes its version to the context. The
    // animations are then read by the rules of the last armature's version.
    int count = helper->getArrayCount(document, "armature_data");
    for (int i = 0; i < count; ++i) {
        ArmatureData* armature = jsonReadArmature(helper->getSubDictionary(document, "armature_data", i), context);
        addDecoded(context, DecodedObject::ARMATURE, armature->name, armature);
    }
    count = helper->getArrayCount(document, "animation_data");
    for (int i = 0; i < count; ++i) {
        AnimationData* animation =
            jsonReadAnimation(helper->getSubDictionary(document, "animation_data", i), context);
        addDecoded(context, DecodedObject::ANIMATION, animation->name, animation);
    }
    count = helper->getArrayCount(document, "texture_data");
    for (int i = 0; i < count; ++i) {
        TextureData* texture = jsonReadTexture(helper->getSubDictionary(document, "texture_data", i), context);
        addDecoded(context, DecodedObject::TEXTURE, texture->name, texture);
    }

    if (!autoLoadsSpriteFiles(context)) return;
    count = helper->getArrayCount(document, "config_file_path");
    for (int i = 0; i < count; ++i) {
        const char* path = helper->getStringValueFromArray(document, "config_file_path", i);
        // The first entry without text ends the list; entries after it are not looked at.
        if (path == nullptr) break;
        addConfigSpriteSheet(context, path, true);
    }
}

} // namespace studio
