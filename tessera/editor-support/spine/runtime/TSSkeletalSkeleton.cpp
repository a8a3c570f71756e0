/*
 * Builds a posable skeleton from loaded data, resets it to the setup pose, switches skins and
 * turns attachments into world-space vertices. Bones and slots hold the current pose and point to
 * their data, which is only read here. The compute functions read the bone matrices, not the local
 * values, so a pose change reaches the vertices only after updateWorldTransform.
 */
#include <cmath>

#include "tessera/editor-support/spine/runtime/TSSkeletal.h"

namespace tessera {
namespace skeletal {

Skeleton* createSkeleton(SkeletonData* data) {
    Skeleton* skeleton = runtimeNew<Skeleton>();
    if (skeleton == nullptr) return nullptr;
    skeleton->data = data;
    for (BoneData* boneData : data->bones) {
        Bone* bone = runtimeNew<Bone>();
        bone->data = boneData;
        bone->skeleton = skeleton;
        // The reader guarantees parents come first.
        bone->parent = boneData->parent >= 0 ? skeleton->bones[size_t(boneData->parent)] : nullptr;
        skeleton->bones.push_back(bone);
    }
    for (SlotData* slotData : data->slots) {
        Slot* slot = runtimeNew<Slot>();
        slot->data = slotData;
        slot->bone = skeleton->bones[size_t(slotData->bone)];
        skeleton->slots.push_back(slot);
    }
    // The setup pose fills the local values that updateWorldTransform then turns into matrices, so
    // these two calls cannot be swapped.
    setToSetupPose(skeleton);
    updateWorldTransform(skeleton);
    return skeleton;
}

// Null is accepted. The data and skins the skeleton points to are not freed.
void disposeSkeleton(Skeleton* skeleton) {
    if (skeleton == nullptr) return;
    for (Bone* bone : skeleton->bones) runtimeDelete(bone);
    for (Slot* slot : skeleton->slots) runtimeDelete(slot);
    runtimeDelete(skeleton);
}

void updateSkeletonClock(Skeleton* skeleton, float dt) { skeleton->time += dt; }

// Reads the parent's finished matrix, so a parent has to stand before its children in the list.
// Example: a root at (5, 0) with rotation 90 and scale (2, 1) gets about m00 = 0, m01 = -1, m10 =
// 2, m11 = 0; its child at local (10, 0) lands at world (5, 20).
void updateWorldTransform(Skeleton* skeleton) {
    for (Bone* bone : skeleton->bones) {
        const float radians = bone->rotation * float(M_PI) / 180.0f;
        const float c = std::cos(radians), s = std::sin(radians);
        const float a = c * bone->scaleX, b = -s * bone->scaleY, cc = s * bone->scaleX, d = c * bone->scaleY;
        const Bone* parent = bone->parent;
        if (parent == nullptr) {
            bone->m00 = a;
            bone->m01 = b;
            bone->m10 = cc;
            bone->m11 = d;
            bone->worldX = bone->x;
            bone->worldY = bone->y;
            continue;
        }
        bone->worldX = parent->m00 * bone->x + parent->m01 * bone->y + parent->worldX;
        bone->worldY = parent->m10 * bone->x + parent->m11 * bone->y + parent->worldY;
        bone->m00 = parent->m00 * a + parent->m01 * cc;
        bone->m01 = parent->m00 * b + parent->m01 * d;
        bone->m10 = parent->m10 * a + parent->m11 * cc;
        bone->m11 = parent->m10 * b + parent->m11 * d;
    }
}

void setToSetupPose(Skeleton* skeleton) {
    setBonesToSetupPose(skeleton);
    setSlotsToSetupPose(skeleton);
}

void setBonesToSetupPose(Skeleton* skeleton) {
    for (Bone* bone : skeleton->bones) {
        bone->x = bone->data->x;
        bone->y = bone->data->y;
        bone->rotation = bone->data->rotation;
        bone->scaleX = bone->data->scaleX;
        bone->scaleY = bone->data->scaleY;
    }
}

void setSlotsToSetupPose(Skeleton* skeleton) {
    // Copying the slot list undoes any change to the draw order.
    skeleton->drawOrder.assign(skeleton->slots.begin(), skeleton->slots.end());
    for (size_t i = 0; i < skeleton->slots.size(); ++i) {
        Slot* slot = skeleton->slots[i];
        slot->r = slot->data->r;
        slot->g = slot->data->g;
        slot->b = slot->data->b;
        slot->a = slot->data->a;
        slot->attachment = slot->data->attachmentName.empty()
                               ? nullptr
                               : getAttachment(skeleton, int(i), slot->data->attachmentName.c_str());
    }
}

// The current skin wins and the data's default skin fills in what it lacks; null means that
// neither has this name for the slot.
Attachment* getAttachment(const Skeleton* skeleton, int slot, const char* name) {
    if (skeleton->skin != nullptr) {
        if (Attachment* found = skeleton->skin->find(slot, name)) return found;
    }
    const Skin* fallback = skeleton->data->defaultSkin;
    return fallback != nullptr ? fallback->find(slot, name) : nullptr;
}

// A null name drops the skin but leaves the attachments now shown in place. An unknown name
// returns false and changes nothing. The skin is stored last because the loop still looks things
// up in the old one.
bool setSkinByName(Skeleton* skeleton, const char* name) {
    if (name == nullptr) {
        skeleton->skin = nullptr;
        return true;
    }
    Skin* skin = findSkin(skeleton->data, name);
    if (skin == nullptr) return false;
    for (size_t i = 0; i < skeleton->slots.size(); ++i) {
        Slot* slot = skeleton->slots[i];
        if (skeleton->skin != nullptr) {
            // Swap what the old skin showed for the new skin's attachment of that name.
            if (slot->attachment == nullptr) continue;
            const Str& shown = slot->attachment->name;
            // Only an attachment that the old skin supplied is swapped; one from the default skin
            // stays, and so does one the new skin has no match for.
            if (skeleton->skin->find(int(i), shown.c_str()) != slot->attachment) continue;
            if (Attachment* replacement = skin->find(int(i), shown.c_str())) slot->attachment = replacement;
        } else if (!slot->data->attachmentName.empty()) {
            if (Attachment* attachment = skin->find(int(i), slot->data->attachmentName.c_str())) {
                slot->attachment = attachment;
            }
        }
    }
    skeleton->skin = skin;
    return true;
}

void computeRegionWorldVertices(const Attachment* region, const Bone* bone, float* out) {
    const float* offset = region->offset;
    for (int i = 0; i < 8; i += 2) {
        out[i] = offset[i] * bone->m00 + offset[i + 1] * bone->m01 + bone->worldX;
        out[i + 1] = offset[i] * bone->m10 + offset[i + 1] * bone->m11 + bone->worldY;
    }
}

void computeMeshWorldVertices(const Attachment* mesh, const Slot* slot, float* out) {
    const Bone* bone = slot->bone;
    const Vec<float>& v = mesh->vertices;
    // Testing i + 1 skips an odd value at the end: with 5 floats, i takes 0 and 2, and 4 floats
    // are written.
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
        out[i] = v[i] * bone->m00 + v[i + 1] * bone->m01 + bone->worldX;
        out[i + 1] = v[i] * bone->m10 + v[i + 1] * bone->m11 + bone->worldY;
    }
}

// In groups, each vertex has a count and then that many bone indices; each index uses three floats
// in weights: x and y in that bone's space, then the weight. For groups 2, 0, 3, 1, 3 the first
// vertex blends bones 0 and 3 from six floats, the second follows bone 3 from three, and out gets
// 4 floats.
void computeSkinnedMeshWorldVertices(const Attachment* mesh, const Slot* slot, float* out) {
    // The reader checked every count and bone index against this skeleton's data.
    const Vec<Bone*>& bones = slot->bone->skeleton->bones;
    const Vec<int>& groups = mesh->bones;
    const Vec<float>& weights = mesh->vertices;
    size_t g = 0, w = 0, o = 0;
    while (g < groups.size()) {
        const int count = groups[g++];
        float x = 0, y = 0;
        for (int k = 0; k < count; ++k, ++g, w += 3) {
            const Bone* bone = bones[size_t(groups[g])];
            const float vx = weights[w], vy = weights[w + 1], weight = weights[w + 2];
            x += (vx * bone->m00 + vy * bone->m01 + bone->worldX) * weight;
            y += (vx * bone->m10 + vy * bone->m11 + bone->worldY) * weight;
        }
        out[o++] = x;
        out[o++] = y;
    }
}

} // namespace skeletal
} // namespace tessera
