/*
 * Builds SkeletonData from JSON text and offers lookups by name on the result. readSkeletonData
 * parses the text and runs a SkeletalReader over the bones, slots, skins, events and animations,
 * in that order, since later parts refer to earlier ones by name or index. Objects are added to
 * the data before their members are checked, so one disposeSkeletonData call cleans up after a
 * failure at any depth. The first error ends the read and its message stays in the SkeletonJson.
 * Attachments point at regions of the atlas, which must therefore outlive the skeleton data.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <rapidjson/document.h>

#include "tessera/editor-support/spine/runtime/TSSkeletal.h"

namespace tessera {
namespace skeletal {

namespace {

using SkeletalJsonValue = rapidjson::Value;

// Counts an attachment can hold: the batch indexes vertices with 16 bits.
constexpr size_t kSkeletalMaxMeshVertices = 65535;

// Values beyond a float's range would not survive the conversion.
bool skeletalFitsFloat(double value) {
    return std::isfinite(value) && std::fabs(value) <= double(std::numeric_limits<float>::max());
}

// One read: the reader, the data being filled and the first error met.
struct SkeletalReader {
    SkeletonJson* json;
    SkeletonData* data;
    // Once set, the message in json->error is kept and later calls to fail cannot replace it.
    bool failed = false;

    // Returns false in every case, so a reader can report and leave with a single "return
    // fail(...)".
    bool fail(const std::string& message) {
        if (!failed) json->error.assign(message.c_str());
        failed = true;
        return false;
    }

    // A number member: `fallback` when absent, an error when of another kind.
    bool number(const SkeletalJsonValue& object, const char* key, float fallback, float* out) {
        auto member = object.FindMember(key);
        if (member == object.MemberEnd()) {
            *out = fallback;
            return true;
        }
        if (!member->value.IsNumber()) return fail(std::string("'") + key + "' is not a number");
        const double value = member->value.GetDouble();
        // Checked before the cast, since converting a double beyond float's range is undefined.
        if (!skeletalFitsFloat(value)) return fail(std::string("'") + key + "' is out of range");
        *out = static_cast<float>(value);
        return true;
    }

    // Both bounds are inclusive. A number written as 3.0 is refused, because the parser stores it
    // as a double. If high is below low, no value passes: with no bones loaded, a skinned mesh
    // fails at its first weight count.
    bool integer(const SkeletalJsonValue& value, int low, int high, int* out, const char* what) {
        if (!value.IsInt()) return fail(std::string(what) + " is not an integer");
        const int v = value.GetInt();
        if (v < low || v > high) return fail(std::string(what) + " out of range: " + std::to_string(v));
        *out = v;
        return true;
    }

    bool string(const SkeletalJsonValue& object, const char* key, bool required, Str* out) {
        auto member = object.FindMember(key);
        if (member == object.MemberEnd()) {
            if (required) return fail(std::string("missing '") + key + "'");
            // An absent optional member leaves the output untouched, so the caller puts the
            // default there first, as readAttachment does with the region name.
            return true;
        }
        if (!member->value.IsString()) return fail(std::string("'") + key + "' is not a string");
        out->assign(member->value.GetString(), member->value.GetStringLength());
        return true;
    }

    bool color(const SkeletalJsonValue& object, float* rgba) {
        auto member = object.FindMember("color");
        // Without a color the caller's array stays as it was; callers fill it with opaque white
        // beforehand.
        if (member == object.MemberEnd()) return true;
        const SkeletalJsonValue& c = member->value;
        if (!c.IsArray() || c.Size() != 4) return fail("'color' is not an array of four numbers");
        for (rapidjson::SizeType i = 0; i < 4; ++i) {
            if (!c[i].IsNumber()) return fail("'color' is not an array of four numbers");
            // Values are clamped rather than refused: 1.5 becomes 1 and -0.2 becomes 0.
            rgba[i] = static_cast<float>(std::min(1.0, std::max(0.0, c[i].GetDouble())));
        }
        return true;
    }

    // Appends each number times scale to the output. Unlike number and color, it treats an absent
    // member as an error. Positions pass the reader's scale, while texture coordinates pass 1.
    bool floats(const SkeletalJsonValue& object, const char* key, float scale, Vec<float>* out) {
        auto member = object.FindMember(key);
        if (member == object.MemberEnd()) return fail(std::string("missing '") + key + "'");
        if (!member->value.IsArray()) return fail(std::string("'") + key + "' is not an array");
        for (const SkeletalJsonValue& v : member->value.GetArray()) {
            if (!v.IsNumber() || !skeletalFitsFloat(v.GetDouble())) {
                return fail(std::string("'") + key + "' holds a value that is not a number");
            }
            out->push_back(static_cast<float>(v.GetDouble()) * scale);
        }
        return true;
    }

    bool readBones(const SkeletalJsonValue& root);
    bool readSlots(const SkeletalJsonValue& root);
    bool readSkins(const SkeletalJsonValue& root);
    bool readAttachment(const SkeletalJsonValue& object, const char* name, Attachment* attachment);
    bool readTriangles(const SkeletalJsonValue& object, size_t vertexCount, Attachment* attachment);
    bool readEvents(const SkeletalJsonValue& root);
    bool readAnimations(const SkeletalJsonValue& root);
    bool readAnimation(const SkeletalJsonValue& object, Animation* animation);
};

// Reads bones in file order, so a parent's index is lower than its child's. Code that walks the
// list from front to back meets each parent before its children.
bool SkeletalReader::readBones(const SkeletalJsonValue& root) {
    auto member = root.FindMember("bones");
    if (member == root.MemberEnd()) return true;
    if (!member->value.IsArray()) return fail("'bones' is not an array");
    for (const SkeletalJsonValue& b : member->value.GetArray()) {
        if (!b.IsObject()) return fail("a bone is not an object");
        BoneData* bone = runtimeNew<BoneData>();
        // From here on the data owns the bone, so the early returns below do not leak it.
        data->bones.push_back(bone);
        if (!string(b, "name", true, &bone->name)) return false;
        // findBoneIndex returns the first match, so a unique name yields the index of the bone
        // just added. If "hip" sits at 0 and is added again at 3, the lookup gives 0 instead of 3
        // and the read fails.
        if (findBoneIndex(data, bone->name.c_str()) != int(data->bones.size()) - 1) {
            return fail("duplicate bone: " + std::string(bone->name.c_str()));
        }
        Str parent;
        if (!string(b, "parent", false, &parent)) return false;
        // An empty parent name counts as no parent and leaves the field's initial value.
        if (!parent.empty()) {
            bone->parent = findBoneIndex(data, parent.c_str());
            // Parents come first: the bone itself (the last one) cannot be its own parent.
            if (bone->parent < 0 || bone->parent >= int(data->bones.size()) - 1) {
                return fail("Parent bone not found: " + std::string(parent.c_str()));
            }
        }
        const float scale = json->scale;
        if (!number(b, "length", 0, &bone->length) || !number(b, "x", 0, &bone->x) || !number(b, "y", 0, &bone->y) ||
            !number(b, "rotation", 0, &bone->rotation) || !number(b, "scaleX", 1, &bone->scaleX) ||
            !number(b, "scaleY", 1, &bone->scaleY)) {
            return false;
        }
        // Only lengths and positions are scaled; rotation and the bone's own scale factors have no
        // unit of length. With a scale of 0.5, x 40 becomes 20.
        bone->length *= scale;
        bone->x *= scale;
        bone->y *= scale;
    }
    return true;
}

// Resolves each slot's bone name to an index, so the bones must be loaded already. The attachment
// name is stored without a check, because the skins that could hold it are read later.
bool SkeletalReader::readSlots(const SkeletalJsonValue& root) {
    auto member = root.FindMember("slots");
    if (member == root.MemberEnd()) return true;
    if (!member->value.IsArray()) return fail("'slots' is not an array");
    for (const SkeletalJsonValue& s : member->value.GetArray()) {
        if (!s.IsObject()) return fail("a slot is not an object");
        SlotData* slot = runtimeNew<SlotData>();
        data->slots.push_back(slot);
        Str boneName;
        if (!string(s, "name", true, &slot->name) || !string(s, "bone", true, &boneName)) return false;
        slot->bone = findBoneIndex(data, boneName.c_str());
        if (slot->bone < 0) return fail("Slot bone not found: " + std::string(boneName.c_str()));
        float rgba[4] = {1, 1, 1, 1};
        if (!color(s, rgba) || !string(s, "attachment", false, &slot->attachmentName)) return false;
        slot->r = rgba[0];
        slot->g = rgba[1];
        slot->b = rgba[2];
        slot->a = rgba[3];
        auto blend = s.FindMember("blendMode");
        // Without a blendMode member the slot keeps the initial value from SlotData.
        if (blend != s.MemberEnd() && !integer(blend->value, 0, 3, &slot->blendMode, "'blendMode'")) return false;
    }
    return true;
}

// Checks each index against the vertex count, so drawing code can use the triangles without going
// past the vertices. readAttachment limits meshes to 65535 vertices, so the highest index is 65534
// and fits the 16-bit cast. An empty list is accepted.
bool SkeletalReader::readTriangles(const SkeletalJsonValue& object, size_t vertexCount, Attachment* attachment) {
    auto member = object.FindMember("triangles");
    if (member == object.MemberEnd() || !member->value.IsArray()) return fail("'triangles' is not an array");
    const SkeletalJsonValue& list = member->value;
    if (list.Size() % 3 != 0) return fail("'triangles' is not a list of index triples");
    for (const SkeletalJsonValue& index : list.GetArray()) {
        int value = 0;
        if (!integer(index, 0, int(vertexCount) - 1, &value, "a triangle index")) return false;
        attachment->triangles.push_back(static_cast<uint16_t>(value));
    }
    return true;
}

// Fills one attachment according to its type. Bounding boxes need only vertices and leave early;
// the other types look up an atlas region first. A region attachment becomes four precomputed
// corners, a mesh takes one x, y pair per vertex, and a skinned mesh takes weighted bone groups. A
// skinned mesh checks bone indices against the loaded bones, so readBones must have run.
bool SkeletalReader::readAttachment(const SkeletalJsonValue& object, const char* name, Attachment* attachment) {
    if (!object.IsObject()) return fail("an attachment is not an object");
    attachment->name = name;
    auto typeMember = object.FindMember("type");
    if (typeMember != object.MemberEnd() && !integer(typeMember->value, 0, 3, &attachment->type, "'type'")) return false;
    float rgba[4] = {1, 1, 1, 1};
    if (!color(object, rgba)) return false;
    attachment->r = rgba[0];
    attachment->g = rgba[1];
    attachment->b = rgba[2];
    attachment->a = rgba[3];
    const float scale = json->scale;
    // Returns before the atlas lookup, since a bounding box has no image and needs no region.
    if (attachment->type == ATTACHMENT_BOUNDING_BOX) {
        if (!floats(object, "vertices", scale, &attachment->vertices)) return false;
        if (attachment->vertices.size() % 2 != 0) return fail("'vertices' is not a list of x, y pairs");
        return true;
    }
    // The attachment's own name is the default region name; a "region" member lets several
    // attachments share one image.
    Str regionName(name);
    if (!string(object, "region", false, &regionName)) return false;
    AtlasRegion* region = findAtlasRegion(json->atlas, regionName.c_str());
    if (region == nullptr) return fail("Region not found in atlas: " + std::string(regionName.c_str()));
    // The region still belongs to the atlas; disposeSkeletonData does not release it.
    attachment->rendererObject = region;

    if (attachment->type == ATTACHMENT_REGION) {
        // Width and height default to the region's size in pixels and are scaled below like the
        // position.
        float x = 0, y = 0, rotation = 0, width = 0, height = 0;
        if (!number(object, "x", 0, &x) || !number(object, "y", 0, &y) || !number(object, "rotation", 0, &rotation) ||
            !number(object, "width", float(region->width), &width) ||
            !number(object, "height", float(region->height), &height)) {
            return false;
        }
        x *= scale;
        y *= scale;
        width *= scale;
        height *= scale;
        const float radians = rotation * float(M_PI) / 180.0f;
        const float c = std::cos(radians), s = std::sin(radians);
        // Bottom-left, top-left, top-right, bottom-right.
        const float corners[8] = {-width / 2, -height / 2, -width / 2, height / 2,
                                  width / 2,  height / 2,  width / 2,  -height / 2};
        for (int i = 0; i < 8; i += 2) {
            // Rotates the corner about the attachment's centre, then moves it by x, y. With width
            // 20, height 10, rotation 90 and x 5, y 0, the bottom-left corner (-10, -5) ends at
            // (10, -10).
            attachment->offset[i] = corners[i] * c - corners[i + 1] * s + x;
            attachment->offset[i + 1] = corners[i] * s + corners[i + 1] * c + y;
        }
        // Same corner order as the offsets. The bottom corners take v2, because v grows downwards
        // in the page.
        attachment->uvs.assign({region->u, region->v2, region->u, region->v, region->u2, region->v,
                                region->u2, region->v2});
        return true;
    }

    // Coordinates in the file run from 0 to 1 across the region, so they are held here until they
    // are mapped onto the page.
    Vec<float> uvs;
    if (!floats(object, "uvs", 1, &uvs)) return false;
    if (uvs.size() % 2 != 0 || uvs.empty()) return fail("'uvs' is not a list of u, v pairs");
    const size_t vertexCount = uvs.size() / 2;
    // Tested before any index is read, because readTriangles relies on this limit for its 16-bit
    // cast.
    if (vertexCount > kSkeletalMaxMeshVertices) return fail("mesh with too many vertices");
    for (size_t i = 0; i < uvs.size(); i += 2) {
        // Interpolates between the region's edges: with u 0.25 and u2 0.375, a file value of 0.5
        // becomes 0.3125.
        attachment->uvs.push_back(region->u + uvs[i] * (region->u2 - region->u));
        attachment->uvs.push_back(region->v + uvs[i + 1] * (region->v2 - region->v));
    }
    if (attachment->type == ATTACHMENT_MESH) {
        if (!floats(object, "vertices", scale, &attachment->vertices)) return false;
        // Both lists hold two floats per vertex, so equal lengths mean equal vertex counts.
        if (attachment->vertices.size() != uvs.size()) return fail("mesh 'vertices' and 'uvs' differ in length");
        return readTriangles(object, vertexCount, attachment);
    }

    // Skinned: per vertex a count, then that many groups of bone index, x, y, weight.
    auto member = object.FindMember("vertices");
    if (member == object.MemberEnd() || !member->value.IsArray()) return fail("'vertices' is not an array");
    const SkeletalJsonValue& list = member->value;
    const rapidjson::SizeType size = list.Size();
    rapidjson::SizeType i = 0;
    // Splits the mixed list in two: counts and bone indices go to bones, while x, y and weight go
    // to vertices. With a scale of 1, the entries 2, 0, 10, 0, 0.75, 1, 5, 0, 0.25 describe one
    // vertex: bones gets 2, 0, 1 and vertices gets 10, 0, 0.75, 5, 0, 0.25. A consumer has to walk
    // both lists in step, using each count to know how many groups follow.
    for (size_t vertex = 0; vertex < vertexCount; ++vertex) {
        if (i >= size) return fail("skinned mesh 'vertices' ends early");
        int count = 0;
        if (!integer(list[i++], 1, int(data->bones.size()), &count, "a weight count")) return false;
        // Makes sure all groups of this vertex are present before they are read, so the list[i++]
        // calls below stay inside the list. The subtraction cannot wrap, as i is at most size
        // here.
        if (size - i < rapidjson::SizeType(count) * 4) return fail("skinned mesh 'vertices' ends early");
        attachment->bones.push_back(count);
        for (int group = 0; group < count; ++group) {
            int bone = 0;
            if (!integer(list[i++], 0, int(data->bones.size()) - 1, &bone, "a weight's bone index")) return false;
            attachment->bones.push_back(bone);
            for (int k = 0; k < 3; ++k) {
                const SkeletalJsonValue& v = list[i++];
                if (!v.IsNumber() || !skeletalFitsFloat(v.GetDouble())) return fail("a weight value is not a number");
                // The first two values are a position and are scaled; the third is the weight and
                // must stay as it is. Weights are not checked to add up to 1.
                attachment->vertices.push_back(static_cast<float>(v.GetDouble()) * (k < 2 ? scale : 1.0f));
            }
        }
    }
    // Entries left over mean the list describes more vertices than there are texture coordinates.
    if (i != size) return fail("skinned mesh 'vertices' and 'uvs' differ in length");
    return readTriangles(object, vertexCount, attachment);
}

// Walks three nested objects: skin name, slot name, attachment name. Slot names become indices
// here, so the slots must be loaded first. The result is a flat list of entries per skin, which
// Skin::find searches.
bool SkeletalReader::readSkins(const SkeletalJsonValue& root) {
    auto member = root.FindMember("skins");
    if (member == root.MemberEnd()) return true;
    if (!member->value.IsObject()) return fail("'skins' is not an object");
    for (const auto& skinMember : member->value.GetObject()) {
        if (!skinMember.value.IsObject()) return fail("a skin is not an object");
        Skin* skin = runtimeNew<Skin>();
        skin->name.assign(skinMember.name.GetString(), skinMember.name.GetStringLength());
        data->skins.push_back(skin);
        // defaultSkin is a second pointer to a skin in the list, not a separate object.
        if (skin->name == "default") data->defaultSkin = skin;
        for (const auto& slotMember : skinMember.value.GetObject()) {
            const int slot = findSlotIndex(data, slotMember.name.GetString());
            if (slot < 0) return fail("Skin slot not found: " + std::string(slotMember.name.GetString()));
            if (!slotMember.value.IsObject()) return fail("a skin's slot entry is not an object");
            for (const auto& attachmentMember : slotMember.value.GetObject()) {
                Attachment* attachment = runtimeNew<Attachment>();
                // The entry is stored before the attachment is read, so a failed read still leaves
                // it where disposeSkeletonData finds it.
                skin->entries.push_back(SkinEntry{slot, Str(attachmentMember.name.GetString()), attachment});
                if (!readAttachment(attachmentMember.value, attachmentMember.name.GetString(), attachment)) return false;
            }
        }
    }
    return true;
}

// Loads the event definitions. Their int, float and string values are the defaults that
// readAnimation gives to keyed events which leave them out.
bool SkeletalReader::readEvents(const SkeletalJsonValue& root) {
    auto member = root.FindMember("events");
    if (member == root.MemberEnd()) return true;
    if (!member->value.IsObject()) return fail("'events' is not an object");
    for (const auto& e : member->value.GetObject()) {
        if (!e.value.IsObject()) return fail("an event is not an object");
        EventData* event = runtimeNew<EventData>();
        data->events.push_back(event);
        event->name.assign(e.name.GetString(), e.name.GetStringLength());
        float intValue = 0;
        if (!number(e.value, "int", 0, &intValue) || !number(e.value, "float", 0, &event->floatValue) ||
            !string(e.value, "string", false, &event->stringValue)) {
            return false;
        }
        // Clamps before the cast, since converting a float outside int's range is undefined. The
        // upper bound 2147483520 is the largest float below 2 to the power of 31; 2147483647
        // itself would round up to a value that no longer fits.
        event->intValue = static_cast<int>(std::max(-2147483648.0f, std::min(2147483520.0f, intValue)));
    }
    return true;
}

// Reads the rotate timelines and then the keyed events, both optional. The duration is raised to
// the latest key time found in either.
bool SkeletalReader::readAnimation(const SkeletalJsonValue& object, Animation* animation) {
    if (!object.IsObject()) return fail("an animation is not an object");
    auto rotate = object.FindMember("rotate");
    if (rotate != object.MemberEnd()) {
        if (!rotate->value.IsObject()) return fail("'rotate' is not an object");
        for (const auto& timelineMember : rotate->value.GetObject()) {
            RotateTimeline timeline;
            timeline.bone = findBoneIndex(data, timelineMember.name.GetString());
            if (timeline.bone < 0) return fail("Timeline bone not found: " + std::string(timelineMember.name.GetString()));
            if (!timelineMember.value.IsArray() || timelineMember.value.Empty()) {
                return fail("a rotate timeline is not a list of keys");
            }
            // Starting at 0 also refuses a negative first key. Equal times are allowed, so a
            // rotation can jump.
            float lastTime = 0;
            for (const SkeletalJsonValue& key : timelineMember.value.GetArray()) {
                if (!key.IsArray() || key.Size() != 2 || !key[0].IsNumber() || !key[1].IsNumber() ||
                    !skeletalFitsFloat(key[0].GetDouble()) || !skeletalFitsFloat(key[1].GetDouble())) {
                    return fail("a rotate key is not [time, degrees]");
                }
                const float time = static_cast<float>(key[0].GetDouble());
                if (time < lastTime) return fail("rotate keys out of time order");
                lastTime = time;
                // Frames are flat pairs of time and degrees: keys [0, 10] and [0.5, 40] are stored
                // as 0, 10, 0.5, 40.
                timeline.frames.push_back(time);
                timeline.frames.push_back(static_cast<float>(key[1].GetDouble()));
            }
            // The keys are in time order, so lastTime is the latest of this timeline.
            animation->duration = std::max(animation->duration, lastTime);
            animation->rotations.push_back(std::move(timeline));
        }
    }
    auto events = object.FindMember("events");
    if (events != object.MemberEnd()) {
        if (!events->value.IsArray()) return fail("an animation's 'events' is not an array");
        for (const SkeletalJsonValue& e : events->value.GetArray()) {
            if (!e.IsObject()) return fail("a keyed event is not an object");
            EventKey key;
            Str name;
            if (!number(e, "time", 0, &key.time) || !string(e, "name", true, &name)) return false;
            if (key.time < 0) return fail("a keyed event before time 0");
            // Stays -1 when no event definition has this name, which the check after the loop
            // reports.
            key.data = -1;
            for (size_t i = 0; i < data->events.size(); ++i) {
                if (data->events[i]->name == name) key.data = int(i);
            }
            if (key.data < 0) return fail("Event not found: " + std::string(name.c_str()));
            const EventData* defaults = data->events[size_t(key.data)];
            float intValue = float(defaults->intValue);
            // Set before the string read below, which leaves the value alone when the key has no
            // "string" member.
            key.stringValue = defaults->stringValue;
            // intValue is both the fallback and the output; the fallback is passed by value, so
            // the definition's number survives when the key has none.
            if (!number(e, "int", intValue, &intValue) || !number(e, "float", defaults->floatValue, &key.floatValue) ||
                !string(e, "string", false, &key.stringValue)) {
                return false;
            }
            key.intValue = static_cast<int>(std::max(-2147483648.0f, std::min(2147483520.0f, intValue)));
            animation->duration = std::max(animation->duration, key.time);
            animation->events.push_back(std::move(key));
        }
        // Keyed events may stand in any order in the file, unlike rotate keys. The stable sort
        // keeps file order for events at the same time.
        std::stable_sort(animation->events.begin(), animation->events.end(),
                         [](const EventKey& a, const EventKey& b) { return a.time < b.time; });
    }
    return true;
}

bool SkeletalReader::readAnimations(const SkeletalJsonValue& root) {
    auto member = root.FindMember("animations");
    if (member == root.MemberEnd()) return true;
    if (!member->value.IsObject()) return fail("'animations' is not an object");
    for (const auto& a : member->value.GetObject()) {
        Animation* animation = runtimeNew<Animation>();
        animation->name.assign(a.name.GetString(), a.name.GetStringLength());
        data->animations.push_back(animation);
        if (!readAnimation(a.value, animation)) return false;
    }
    return true;
}

} // namespace

// Number of floats needed for the attachment's world positions, two per vertex. For a skinned
// mesh, vertices holds three floats per weight, so the count comes from uvs instead: 10 vertices
// with 2 weights each store 60 floats but need room for 20.
int Attachment::worldVerticesLength() const {
    switch (type) {
    case ATTACHMENT_REGION: return 8;
    case ATTACHMENT_SKINNED_MESH: return int(uvs.size());
    default: return int(vertices.size());
    }
}

// Matches both slot and name, since different slots may use the same attachment name. Returns null
// when the skin has no such entry.
Attachment* Skin::find(int slot, const char* name) const {
    for (const SkinEntry& entry : entries) {
        if (entry.slot == slot && entry.name == name) return entry.attachment;
    }
    return nullptr;
}

SkeletonJson* createSkeletonJson(Atlas* atlas) {
    SkeletonJson* json = runtimeNew<SkeletonJson>();
    // Only the pointer is kept. With a null atlas, the region lookup finds nothing, so any
    // attachment other than a bounding box fails to load.
    if (json != nullptr) json->atlas = atlas;
    return json;
}

void disposeSkeletonJson(SkeletonJson* json) { runtimeDelete(json); }

// Returns data that the caller releases with disposeSkeletonData, or null with the reason in
// json->error. The json must not be null. It can be used for several reads, as the error is
// cleared at the start of each.
SkeletonData* readSkeletonData(SkeletonJson* json, const char* text, size_t length) {
    json->error.clear();
    rapidjson::Document document;
    // The iterative parser keeps its own stack, so deeply nested input cannot exhaust the call
    // stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text, length);
    if (document.HasParseError()) {
        json->error = "Invalid skeleton JSON at offset ";
        json->error += std::to_string(document.GetErrorOffset()).c_str();
        return nullptr;
    }
    if (!document.IsObject()) {
        json->error = "The skeleton file is not a JSON object";
        return nullptr;
    }
    SkeletalReader reader{json, runtimeNew<SkeletonData>()};
    // The order matters: slots look up bones, skins look up slots and check bone indices, and
    // animations look up bones and events. The && chain stops at the first part that fails.
    if (reader.readBones(document) && reader.readSlots(document) && reader.readSkins(document) &&
        reader.readEvents(document) && reader.readAnimations(document)) {
        return reader.data;
    }
    disposeSkeletonData(reader.data);
    return nullptr;
}

SkeletonData* readSkeletonDataFile(SkeletonJson* json, const char* path) {
    int length = 0;
    char* text = readFile(path, &length);
    if (text == nullptr) {
        json->error = "Unable to read skeleton file: ";
        json->error += path;
        return nullptr;
    }
    SkeletonData* data = readSkeletonData(json, text, size_t(length));
    // Runs whether or not the read succeeded, so the text is released on both paths.
    runtimeFree(text);
    return data;
}

// Frees the whole tree, including one that is only partly filled after a failed read.
void disposeSkeletonData(SkeletonData* data) {
    if (data == nullptr) return;
    for (BoneData* bone : data->bones) runtimeDelete(bone);
    for (SlotData* slot : data->slots) runtimeDelete(slot);
    for (Skin* skin : data->skins) {
        // Attachments hang only on skin entries, so they have to go before their skin is deleted.
        for (SkinEntry& entry : skin->entries) runtimeDelete(entry.attachment);
        runtimeDelete(skin);
    }
    for (EventData* event : data->events) runtimeDelete(event);
    for (Animation* animation : data->animations) runtimeDelete(animation);
    runtimeDelete(data);
}

Animation* findAnimation(const SkeletonData* data, const char* name) {
    // Accepts null for either argument, unlike the bone, slot and skin lookups below, which use
    // data straight away.
    if (data == nullptr || name == nullptr) return nullptr;
    for (Animation* animation : data->animations) {
        if (animation->name == name) return animation;
    }
    return nullptr;
}

// Returns the index of the first bone with this name, or -1. It also works on a list that is still
// growing, which readBones uses to find duplicates and parents.
int findBoneIndex(const SkeletonData* data, const char* name) {
    for (size_t i = 0; i < data->bones.size(); ++i) {
        if (data->bones[i]->name == name) return int(i);
    }
    return -1;
}

// The index returned is what a SkinEntry stores as its slot, so the order of data->slots must not
// change after loading.
int findSlotIndex(const SkeletonData* data, const char* name) {
    for (size_t i = 0; i < data->slots.size(); ++i) {
        if (data->slots[i]->name == name) return int(i);
    }
    return -1;
}

Skin* findSkin(const SkeletonData* data, const char* name) {
    for (Skin* skin : data->skins) {
        if (skin->name == name) return skin;
    }
    // Null means no skin has this name; the default skin is not used in its place.
    return nullptr;
}

} // namespace skeletal
} // namespace tessera
