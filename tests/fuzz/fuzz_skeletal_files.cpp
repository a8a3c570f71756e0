// libFuzzer entry: an atlas and a skeleton file read by the skeletal runtime, then the
// skeleton posed, every attachment's world vertices computed, every skin set and every
// animation played and applied. The input is the atlas text, a NUL byte, then the
// skeleton JSON; without a NUL byte the whole input is the skeleton, read against a
// fixed atlas. Page images are stand-ins of 64x64 pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tessera/editor-support/spine/runtime/TSSkeletal.h"

namespace sk = tessera::skeletal;

namespace tessera {
namespace skeletal {

void createAtlasPageTexture(AtlasPage* page, const char* path) {
    // A name with "missing" stands for an image that cannot be loaded.
    if (std::strstr(path, "missing") != nullptr) return;
    static int texture;
    page->rendererObject = &texture;
    page->width = 64;
    page->height = 64;
}

void disposeAtlasPageTexture(AtlasPage* page) { page->rendererObject = nullptr; }

char* readFile(const char*, int*) { return nullptr; }

} // namespace skeletal
} // namespace tessera

namespace {

const char kFuzzSkeletalAtlas[] = "page a.png\nregion red 0 0 8 8\nregion white 8 8 8 8\npage b.png\nregion yellow 0 0 64 64\n";

void fuzzSkeletalExercise(sk::SkeletonData* data) {
    sk::Skeleton* skeleton = sk::createSkeleton(data);
    std::vector<float> world;
    auto drawAll = [&]() {
        sk::updateWorldTransform(skeleton);
        for (sk::Slot* slot : skeleton->drawOrder) {
            const sk::Attachment* a = slot->attachment;
            if (a == nullptr) continue;
            world.assign(size_t(a->worldVerticesLength()) + 8, 0);
            if (a->type == sk::ATTACHMENT_REGION) sk::computeRegionWorldVertices(a, slot->bone, world.data());
            if (a->type == sk::ATTACHMENT_MESH) sk::computeMeshWorldVertices(a, slot, world.data());
            if (a->type == sk::ATTACHMENT_SKINNED_MESH) sk::computeSkinnedMeshWorldVertices(a, slot, world.data());
            // What the batch reads: every index within the vertices.
            for (uint16_t index : a->triangles) {
                if (size_t(index) * 2 + 1 >= size_t(a->worldVerticesLength())) __builtin_trap();
            }
            if (a->type != sk::ATTACHMENT_BOUNDING_BOX && a->uvs.size() != size_t(a->worldVerticesLength())) {
                __builtin_trap();
            }
        }
    };
    drawAll();
    for (sk::Skin* skin : data->skins) {
        sk::setSkinByName(skeleton, skin->name.c_str());
        sk::setSlotsToSetupPose(skeleton);
        drawAll();
    }
    sk::setSkinByName(skeleton, nullptr);
    sk::AnimationStateData* mixes = sk::createAnimationStateData(data);
    sk::AnimationState* state = sk::createAnimationState(mixes);
    for (size_t i = 0; i < data->animations.size() && i < 8; ++i) {
        sk::Animation* animation = data->animations[i];
        if (i > 0) sk::setMixByName(mixes, data->animations[i - 1]->name.c_str(), animation->name.c_str(), 0.1f);
        sk::setTrackAnimation(state, 0, animation, i % 2 == 0);
        sk::addTrackAnimation(state, 1, animation, false, 0);
        for (float dt : {0.0f, 0.05f, 0.3f, 2.0f}) {
            sk::updateAnimationState(state, dt);
            sk::applyAnimationState(state, skeleton);
            drawAll();
        }
    }
    sk::clearTracks(state);
    sk::disposeAnimationState(state);
    sk::disposeAnimationStateData(mixes);
    sk::disposeSkeleton(skeleton);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* split = static_cast<const char*>(std::memchr(bytes, '\0', size));
    std::string atlasText = split != nullptr ? std::string(bytes, size_t(split - bytes)) : kFuzzSkeletalAtlas;
    const char* json = split != nullptr ? split + 1 : bytes;
    const size_t jsonSize = split != nullptr ? size - size_t(split - bytes) - 1 : size;

    sk::Atlas* atlas = sk::createAtlas(atlasText.data(), atlasText.size(), "", nullptr);
    if (atlas == nullptr) return 0;
    sk::SkeletonJson* reader = sk::createSkeletonJson(atlas);
    sk::SkeletonData* skeletonData = sk::readSkeletonData(reader, json, jsonSize);
    sk::disposeSkeletonJson(reader);
    if (skeletonData != nullptr) {
        fuzzSkeletalExercise(skeletonData);
        sk::disposeSkeletonData(skeletonData);
    }
    sk::disposeAtlas(atlas);
    return 0;
}
