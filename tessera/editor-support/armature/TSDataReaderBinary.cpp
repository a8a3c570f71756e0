// The JSON export stored in the older binary container. Most members are found by key; the
// editor writes armature, display, colour and vertex members in a fixed order, read by position.
#include <cstdlib>
#include <cstring>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSUtils.h"
#include "tessera/editor-support/armature/TSDataReaderHelper.h"
#include "tessera/editor-support/armature/TSDataReaderSteps.h"
#include "tessera/editor-support/armature/TSDatas.h"
#include "tessera/editor-support/studio/TSBinLoader.h"

namespace studio {

namespace {

// Type that getType must report for the file root and for a colour member; a node of another type
// in those places is ignored.
constexpr int kBinaryTypeObject = 3;

// Pairs the loader that resolves node names and values with the context of the current load; it
// owns neither. The context is reached through a pointer, so dataVersion and contentScale can
// change although the reader is passed as const.
struct BinaryReader {
    BinLoader* loader;
    LoadContext* context;

    const char* name(const stExpBinNode* node) const { return node->getName(loader); }
    const char* text(const stExpBinNode* node) const { return node->getValue(loader); }
    float toFloat(const stExpBinNode* node) const { return static_cast<float>(tessera::utils::atof(text(node))); }
    // atoi stops at the first character that is no digit: "12.7" gives 12, and text without a
    // leading number gives 0.
    int toInt(const stExpBinNode* node) const { return std::atoi(text(node)); }
    bool toBool(const stExpBinNode* node) const { return std::strcmp(text(node), "1") == 0; }
    int count(const stExpBinNode* node) const { return node->getChildNum(); }
    stExpBinNode* children(const stExpBinNode* node) const { return node->getChildArray(loader); }
    bool is(const stExpBinNode* node, const char* key) const { return std::strcmp(name(node), key) == 0; }
};

// An object with exactly four members a, r, g, b, by position.
void binaryReadColourMembers(const BinaryReader& reader, const stExpBinNode* colour, BaseData* node)
{
    // The count is tested before members are indexed, since members[3] would run past a shorter
    // array. A colour of another shape leaves the four values as they were.
    if (reader.count(colour) != 4 || colour->getType(reader.loader) != kBinaryTypeObject) return;
    const stExpBinNode* members = reader.children(colour);
    node->a = reader.toInt(&members[0]);
    node->r = reader.toInt(&members[1]);
    node->g = reader.toInt(&members[2]);
    node->b = reader.toInt(&members[3]);
}

// Fills the members that bones and frames share; both readers call it first and then walk the same
// members again for their own keys. It relies on two context values set earlier: contentScale from
// the root and dataVersion from the last armature read.
void binaryReadNode(const BinaryReader& reader, const stExpBinNode* value, BaseData* node)
{
    const float scale = reader.context->contentScale;
    // From version 1.1 on the colour is found by its key; for a lower version, such as 1.0, it is
    // taken by position after the loop.
    const bool keyedColour = reader.context->dataVersion >= 1.1f;
    const int count = reader.count(value);
    const stExpBinNode* members = reader.children(value);
    for (int i = 0; i < count; ++i) {
        const stExpBinNode* member = &members[i];
        // The content scale applies to x and y alone: a stored 10 at scale 2 becomes 20, while
        // skews and scale factors stay as written.
        if (reader.is(member, "x"))
            node->x = reader.toFloat(member) * scale;
        else if (reader.is(member, "y"))
            node->y = reader.toFloat(member) * scale;
        else if (reader.is(member, "z"))
            node->zOrder = reader.toInt(member);
        else if (reader.is(member, "kX"))
            node->skewX = reader.toFloat(member);
        else if (reader.is(member, "kY"))
            node->skewY = reader.toFloat(member);
        else if (reader.is(member, "cX"))
            node->scaleX = reader.toFloat(member);
        else if (reader.is(member, "cY"))
            node->scaleY = reader.toFloat(member);
        else if (keyedColour && reader.is(member, "color")) {
            binaryReadColourMembers(reader, member, node);
            node->isUseColorInfo = true;
        }
    }
    // In the older layout the colour is the first member, recognised by having children of its
    // own; a plain value there is not taken for a colour. The test of count must come first,
    // because an empty node has no members[0].
    if (!keyedColour && count > 0 && reader.count(&members[0]) > 0) {
        node->isUseColorInfo = true;
        binaryReadColourMembers(reader, &members[0], node);
    }
}

// Chooses the display class from the second member and returns the object with its creation
// reference, which the caller must give up. Null means the element has no displayType in second
// place, and the caller passes over it.
DisplayData* binaryReadDisplay(const BinaryReader& reader, const stExpBinNode* value)
{
    const int count = reader.count(value);
    const stExpBinNode* members = reader.children(value);
    if (count < 2 || !reader.is(&members[1], "displayType")) return nullptr;
    const int type = reader.toInt(&members[1]);
    DisplayData* display = nullptr;
    if (type == DISPLAY_ARMATURE) {
        display = new ArmatureDisplayData();
        display->displayName = reader.text(&members[0]);
    } else if (type == DISPLAY_PARTICLE) {
        display = new ParticleDisplayData();
        for (int i = 0; i < count; ++i) {
            if (!reader.is(&members[i], "plist")) continue;
            const char* plist = reader.text(&members[i]);
            // The path is joined to the folder of the data file: base "fx/" and "smoke.plist" give
            // "fx/smoke.plist". After a refused path the display is still returned, so it keeps
            // its place in the bone's list.
            if (DataReaderHelper::isSafeDataPath(plist))
                display->displayName = reader.context->basePath + plist;
            else
                tessera::log("DataReaderHelper: particle \"%s\" of \"%s\" refused: not below the data folder", plist,
                             reader.context->filePath.c_str());
        }
    } else {
        // Types other than armature and particle get a sprite display, but name and skin are read
        // for DISPLAY_SPRITE alone.
        auto* sprite = new SpriteDisplayData();
        display = sprite;
        if (type == DISPLAY_SPRITE) {
            sprite->displayName = reader.text(&members[0]);
            // The skin is the first element of the third member; further elements are ignored.
            // Both counts are tested before indexing, so a sprite without skin data keeps the
            // skinData it was constructed with.
            if (count > 2 && reader.count(&members[2]) > 0) {
                const stExpBinNode* skin = &reader.children(&members[2])[0];
                const float scale = reader.context->contentScale;
                const int skinCount = reader.count(skin);
                const stExpBinNode* keys = reader.children(skin);
                for (int i = 0; i < skinCount; ++i) {
                    const stExpBinNode* key = &keys[i];
                    if (reader.is(key, "x"))
                        sprite->skinData.x = reader.toFloat(key) * scale;
                    else if (reader.is(key, "y"))
                        sprite->skinData.y = reader.toFloat(key) * scale;
                    else if (reader.is(key, "cX"))
                        sprite->skinData.scaleX = reader.toFloat(key);
                    else if (reader.is(key, "cY"))
                        sprite->skinData.scaleY = reader.toFloat(key);
                    else if (reader.is(key, "kX"))
                        sprite->skinData.skewX = reader.toFloat(key);
                    else if (reader.is(key, "kY"))
                        sprite->skinData.skewY = reader.toFloat(key);
                }
            }
        }
    }
    // Stored as read, so a number that matches none of the types above is kept too.
    display->displayType = type;
    return display;
}

// Takes the shared members through binaryReadNode, then name, parent and displays in its own loop.
// The returned bone carries its creation reference, which binaryReadArmature gives up after adding
// the bone.
BoneData* binaryReadBone(const BinaryReader& reader, const stExpBinNode* value)
{
    auto* bone = new BoneData();
    binaryReadNode(reader, value, bone);
    const int count = reader.count(value);
    const stExpBinNode* members = reader.children(value);
    for (int i = 0; i < count; ++i) {
        const stExpBinNode* member = &members[i];
        if (reader.is(member, "name")) {
            bone->name = reader.text(member);
        } else if (reader.is(member, "parent")) {
            bone->parentName = reader.text(member);
        } else if (reader.is(member, "display_data")) {
            const int displays = reader.count(member);
            const stExpBinNode* elements = reader.children(member);
            for (int d = 0; d < displays; ++d) {
                DisplayData* display = binaryReadDisplay(reader, &elements[d]);
                if (display == nullptr) continue;
                // The display goes to the bone before dispose, because on a direct load dispose
                // releases it at once; the other way round the bone could be given a destroyed
                // object.
                bone->addDisplayData(display);
                DataReaderHelper::dispose(reader.context, display);
            }
        }
    }
    return bone;
}

// Members 1 (version), 2 (name) and 3 (bones) by position; a short armature reads as absent.
ArmatureData* binaryReadArmature(const BinaryReader& reader, const stExpBinNode* value)
{
    if (reader.count(value) < 4) {
        tessera::log("DataReaderHelper: armature of \"%s\" has %d members, 4 expected: skipped",
                     reader.context->filePath.c_str(), reader.count(value));
        return nullptr;
    }
    const stExpBinNode* members = reader.children(value);
    auto* armature = new ArmatureData();
    armature->dataVersion = reader.toFloat(&members[1]);
    // Set before the bones are read, because binaryReadNode picks the colour layout from it. It
    // also stays for animations later in the file, for which no version is read: after armatures
    // of version 0.2 and then 1.1 they are read as 1.1.
    reader.context->dataVersion = armature->dataVersion;
    armature->name = reader.text(&members[2]);
    const int bones = reader.count(&members[3]);
    const stExpBinNode* elements = reader.children(&members[3]);
    for (int i = 0; i < bones; ++i) {
        BoneData* bone = binaryReadBone(reader, &elements[i]);
        readersteps::addBone(reader.context, armature, bone);
        DataReaderHelper::dispose(reader.context, bone);
    }
    return armature;
}

// Reads one frame. For data older than 0.3 it sets no frameID, so binaryReadMovementBone has to
// fill that in before adding the frame.
FrameData* binaryReadFrame(const BinaryReader& reader, const stExpBinNode* value)
{
    auto* frame = new FrameData();
    binaryReadNode(reader, value, frame);
    // Old data times frames by length, newer data by index. At version 0.2 a "dr" of 5 sets
    // duration to 5 and "fi" is ignored; at 1.0 a "fi" of 5 sets frameID to 5 and "dr" is ignored.
    const bool old = reader.context->dataVersion < 0.3f;
    const int count = reader.count(value);
    const stExpBinNode* members = reader.children(value);
    for (int i = 0; i < count; ++i) {
        const stExpBinNode* member = &members[i];
        if (reader.is(member, "twE")) {
            frame->tweenEasing = reader.toInt(member);
        } else if (reader.is(member, "dI")) {
            frame->displayIndex = reader.toInt(member);
        } else if (reader.is(member, "bd_src")) {
            frame->blendFunc.src = static_cast<unsigned>(reader.toInt(member));
        } else if (reader.is(member, "bd_dst")) {
            frame->blendFunc.dst = static_cast<unsigned>(reader.toInt(member));
        } else if (reader.is(member, "tweenFrame")) {
            frame->isTween = reader.toBool(member);
        } else if (reader.is(member, "evt")) {
            frame->strEvent = reader.text(member);
        } else if (reader.is(member, "dr")) {
            if (old) frame->duration = reader.toInt(member);
        } else if (reader.is(member, "fi")) {
            if (!old) frame->frameID = reader.toInt(member);
        } else if (reader.is(member, "twEP")) {
            const int params = reader.count(member);
            if (params > 0) {
                // A repeated key replaces the earlier list. The old array is freed first, or it
                // would leak, and the count changes together with the pointer so that both
                // describe the same array.
                delete[] frame->easingParams;
                frame->easingParams = new float[params];
                frame->easingParamNumber = params;
                const stExpBinNode* elements = reader.children(member);
                for (int p = 0; p < params; ++p) frame->easingParams[p] = reader.toFloat(&elements[p]);
            }
        }
    }
    return frame;
}

// Collects one bone's frames and finishes them by version: at 0.2 the frames are numbered here,
// their skews unwrapped and a closing frame added; at 0.5 just the skews are unwrapped; at 1.0 the
// frames stay as read.
MovementBoneData* binaryReadMovementBone(const BinaryReader& reader, const stExpBinNode* value)
{
    auto* movementBone = new MovementBoneData();
    const float version = reader.context->dataVersion;
    const int count = reader.count(value);
    const stExpBinNode* members = reader.children(value);
    for (int i = 0; i < count; ++i) {
        const stExpBinNode* member = &members[i];
        if (reader.is(member, "name")) {
            movementBone->name = reader.text(member);
        } else if (reader.is(member, "dl")) {
            movementBone->delay = reader.toFloat(member);
        } else if (reader.is(member, "frame_data")) {
            const int frames = reader.count(member);
            const stExpBinNode* elements = reader.children(member);
            for (int f = 0; f < frames; ++f) {
                FrameData* frame = binaryReadFrame(reader, &elements[f]);
                if (version < 0.3f) {
                    // The index is asked for before this frame's duration is added, so the total
                    // covers the earlier frames alone: with durations 5 and 3 and a total starting
                    // at 0, it is 0 at the first call, 5 at the second and 8 at the end.
                    frame->frameID = readersteps::frameIndexOf(reader.context, movementBone);
                    movementBone->duration += frame->duration;
                }
                movementBone->addFrameData(frame);
                DataReaderHelper::dispose(reader.context, frame);
            }
        }
    }
    // Both steps are given the whole movement bone, so they have to wait until the loop has added
    // its frames.
    if (version < 1.0f) readersteps::unwrapSkews(movementBone);
    if (version < 0.3f) readersteps::addClosingFrame(reader.context, movementBone);
    return movementBone;
}

MovementData* binaryReadMovement(const BinaryReader& reader, const stExpBinNode* value)
{
    auto* movement = new MovementData();
    // Applies to a movement without "sc"; a stored value replaces it.
    movement->scale = 1.f;
    const int count = reader.count(value);
    const stExpBinNode* members = reader.children(value);
    for (int i = 0; i < count; ++i) {
        const stExpBinNode* member = &members[i];
        if (reader.is(member, "name")) {
            movement->name = reader.text(member);
        } else if (reader.is(member, "lp")) {
            movement->loop = reader.toBool(member);
        } else if (reader.is(member, "drTW")) {
            movement->durationTween = reader.toInt(member);
        } else if (reader.is(member, "to")) {
            movement->durationTo = reader.toInt(member);
        } else if (reader.is(member, "dr")) {
            // Read whatever the version, unlike the "dr" of a frame, which counts below 0.3 alone.
            movement->duration = reader.toInt(member);
        } else if (reader.is(member, "sc")) {
            movement->scale = reader.toFloat(member);
        } else if (reader.is(member, "twE")) {
            movement->tweenEasing = reader.toInt(member);
        } else if (reader.is(member, "mov_bone_data")) {
            const int bones = reader.count(member);
            const stExpBinNode* elements = reader.children(member);
            for (int b = 0; b < bones; ++b) {
                MovementBoneData* movementBone = binaryReadMovementBone(reader, &elements[b]);
                readersteps::addMovementBone(reader.context, movement, movementBone);
                DataReaderHelper::dispose(reader.context, movementBone);
            }
        }
    }
    return movement;
}

// Armatures must have been read before this, since the frames below depend on the dataVersion they
// leave in the context.
AnimationData* binaryReadAnimation(const BinaryReader& reader, const stExpBinNode* value)
{
    auto* animation = new AnimationData();
    const int count = reader.count(value);
    const stExpBinNode* members = reader.children(value);
    for (int i = 0; i < count; ++i) {
        const stExpBinNode* member = &members[i];
        if (reader.is(member, "name")) {
            animation->name = reader.text(member);
        } else if (reader.is(member, "mov_data")) {
            const int movements = reader.count(member);
            const stExpBinNode* elements = reader.children(member);
            for (int m = 0; m < movements; ++m) {
                MovementData* movement = binaryReadMovement(reader, &elements[m]);
                readersteps::addMovement(reader.context, animation, movement);
                DataReaderHelper::dispose(reader.context, movement);
            }
        }
    }
    return animation;
}

// Reads one outline from the first "vertex" member, with coordinates as stored and no content
// scale. Without such a member no vertices are added.
ContourData* binaryReadContour(const BinaryReader& reader, const stExpBinNode* value)
{
    auto* contour = new ContourData();
    const int count = reader.count(value);
    const stExpBinNode* members = reader.children(value);
    for (int i = 0; i < count; ++i) {
        if (!reader.is(&members[i], "vertex")) continue;
        const int vertices = reader.count(&members[i]);
        const stExpBinNode* elements = reader.children(&members[i]);
        // Runs backwards, so the list ends up in the reverse of the stored order: vertices stored
        // as A, B, C are appended as C, B, A.
        for (int v = vertices - 1; v >= 0; --v) {
            // x and y by position; a short vertex reads its missing members as 0.
            const int coordinates = reader.count(&elements[v]);
            const stExpBinNode* xy = reader.children(&elements[v]);
            const float x = coordinates > 0 ? reader.toFloat(&xy[0]) : 0.f;
            const float y = coordinates > 1 ? reader.toFloat(&xy[1]) : 0.f;
            contour->vertexList.emplace_back(x, y);
        }
        // A second "vertex" member would otherwise append its points to the same outline.
        break;
    }
    return contour;
}

// Sizes and pivots are used as stored, without the content scale. The caller gets the creation
// reference and passes it on to addDecoded.
TextureData* binaryReadTexture(const BinaryReader& reader, const stExpBinNode* value)
{
    auto* texture = new TextureData();
    const int count = reader.count(value);
    const stExpBinNode* members = reader.children(value);
    for (int i = 0; i < count; ++i) {
        const stExpBinNode* member = &members[i];
        if (reader.is(member, "name")) {
            texture->name = reader.text(member);
        } else if (reader.is(member, "width")) {
            texture->width = reader.toFloat(member);
        } else if (reader.is(member, "height")) {
            texture->height = reader.toFloat(member);
        } else if (reader.is(member, "pX")) {
            texture->pivotX = reader.toFloat(member);
        } else if (reader.is(member, "pY")) {
            texture->pivotY = reader.toFloat(member);
        } else if (reader.is(member, "contour_data")) {
            const int contours = reader.count(member);
            const stExpBinNode* elements = reader.children(member);
            for (int c = 0; c < contours; ++c) {
                ContourData* contour = binaryReadContour(reader, &elements[c]);
                texture->addContourData(contour);
                DataReaderHelper::dispose(reader.context, contour);
            }
        }
    }
    return texture;
}

} // namespace

// Decodes a binary file into the context, on the loader thread or within a direct load. Members
// are handled in file order, so content_scale affects just what comes after it, and animation data
// needs its armature data placed before it. Empty content, a buffer the loader rejects, or a root
// that is not a filled object leaves nothing decoded.
void DataReaderHelper::readBinaryData(const std::string& content, LoadContext* context)
{
    BinLoader loader;
    if (content.empty() || !loader.loadBinaryBuffer(content.data(), content.size())) return;
    const stExpBinNode* root = loader.getRootNode();
    BinaryReader reader{&loader, context};
    if (root->getType(&loader) != kBinaryTypeObject || reader.count(root) == 0) return;

    // Set before the members are read, so a file without content_scale is read at scale 1.
    context->contentScale = 1.f;
    const int count = reader.count(root);
    const stExpBinNode* members = reader.children(root);
    for (int i = 0; i < count; ++i) {
        const stExpBinNode* member = &members[i];
        const int elementCount = reader.count(member);
        const stExpBinNode* elements = reader.children(member);
        if (reader.is(member, "content_scale")) {
            context->contentScale = reader.toFloat(member);
        } else if (reader.is(member, "armature_data")) {
            for (int e = 0; e < elementCount; ++e)
                if (ArmatureData* armature = binaryReadArmature(reader, &elements[e]))
                    addDecoded(context, DecodedObject::ARMATURE, armature->name, armature);
        } else if (reader.is(member, "animation_data")) {
            for (int e = 0; e < elementCount; ++e) {
                AnimationData* animation = binaryReadAnimation(reader, &elements[e]);
                // No dispose follows: addDecoded takes over the creation reference, and
                // releaseDecoded gives it up after registration.
                addDecoded(context, DecodedObject::ANIMATION, animation->name, animation);
            }
        } else if (reader.is(member, "texture_data")) {
            for (int e = 0; e < elementCount; ++e) {
                TextureData* texture = binaryReadTexture(reader, &elements[e]);
                addDecoded(context, DecodedObject::TEXTURE, texture->name, texture);
            }
        }
    }
    if (!autoLoadsSpriteFiles(context)) return;
    // A second pass over the same members, so that in a direct load the sheets are added after the
    // data objects, wherever config_file_path stands in the file.
    for (int i = 0; i < count; ++i) {
        const stExpBinNode* member = &members[i];
        if (!reader.is(member, "config_file_path")) continue;
        const int paths = reader.count(member);
        const stExpBinNode* elements = reader.children(member);
        for (int p = 0; p < paths; ++p) addConfigSpriteSheet(context, reader.text(&elements[p]), false);
    }
}

} // namespace studio
