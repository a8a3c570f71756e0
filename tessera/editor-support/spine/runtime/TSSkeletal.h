#pragma once
// The skeletal-animation runtime: atlases, skeleton data read from JSON, skeletons with
// their bones, slots and attachments, and an animation state that plays rotate animations
// on tracks. Plain C++ with no engine header; the engine supplies the three glue functions
// declared at the bottom (page textures and whole-file reading). The file formats are
// described in FORMATS.md beside this header.
//
// Every block the runtime keeps comes from runtimeMalloc, so the debug counter can tell
// that disposing a skeleton, its data, its atlas and its state leaves nothing behind.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace tessera {
namespace skeletal {

// --- Allocation ---------------------------------------------------------------------

// From the debug hook when one is set, else the system allocator. Never null for size > 0
// unless the allocator itself fails.
void* runtimeMalloc(size_t size, const char* file, int line);
void runtimeFree(void* block);
// A hook pair that replaces the system allocator (null: the system's); each block goes back
// through the free hook that was set when it was made.
using MallocHook = void* (*)(size_t size, const char* file, int line);
using FreeHook = void (*)(void* block);
void setRuntimeAllocHooks(MallocHook mallocHook, FreeHook freeHook);
// The debug counter of live blocks: blocks made while it is on count until they are freed.
// Turning it on or off resets the count.
void setRuntimeBlockCounting(bool enabled);
long runtimeLiveBlocks();

#define TS_SKELETAL_MALLOC(size) ::tessera::skeletal::runtimeMalloc((size), __FILE__, __LINE__)

// Standard containers over runtimeMalloc.
template <typename T>
struct RuntimeAllocator {
    using value_type = T;
    RuntimeAllocator() = default;
    template <typename U>
    RuntimeAllocator(const RuntimeAllocator<U>&) {}
    T* allocate(size_t n) {
        void* block = runtimeMalloc(n * sizeof(T), __FILE__, __LINE__);
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { runtimeFree(block); }
    template <typename U>
    bool operator==(const RuntimeAllocator<U>&) const { return true; }
    template <typename U>
    bool operator!=(const RuntimeAllocator<U>&) const { return false; }
};
template <typename T>
using Vec = std::vector<T, RuntimeAllocator<T>>;
using Str = std::basic_string<char, std::char_traits<char>, RuntimeAllocator<char>>;

template <typename T, typename... Args>
T* runtimeNew(Args&&... args) {
    void* block = runtimeMalloc(sizeof(T), __FILE__, __LINE__);
    if (block == nullptr) return nullptr;
    return new (block) T(std::forward<Args>(args)...);
}
template <typename T>
void runtimeDelete(T* object) {
    if (object == nullptr) return;
    object->~T();
    runtimeFree(object);
}

// --- Atlas ----------------------------------------------------------------------------

struct AtlasPage {
    Str name;                        // the image file, beside the atlas
    int width = 0, height = 0;       // pixels, set by createAtlasPageTexture
    void* rendererObject = nullptr;  // the engine's texture
};

struct AtlasRegion {
    Str name;
    AtlasPage* page = nullptr;
    int x = 0, y = 0, width = 0, height = 0;  // pixels from the page's top-left corner
    float u = 0, v = 0, u2 = 0, v2 = 0;       // (u, v) top-left, (u2, v2) bottom-right
};

struct Atlas {
    Vec<AtlasPage*> pages;
    Vec<AtlasRegion*> regions;
    void* rendererObject = nullptr;
};

// Reads the atlas text through readFile and loads each page through createAtlasPageTexture.
// Null when the file cannot be read or a line is malformed; `error` then says why.
Atlas* createAtlasFromFile(const char* path, void* rendererObject, std::string* error = nullptr);
// The same from text in memory; page images are looked up in `directory` ("" or ending "/").
Atlas* createAtlas(const char* text, size_t length, const char* directory, void* rendererObject,
                   std::string* error = nullptr);
void disposeAtlas(Atlas* atlas);
AtlasRegion* findAtlasRegion(const Atlas* atlas, const char* name);

// --- Skeleton data ------------------------------------------------------------------

enum AttachmentType { ATTACHMENT_REGION = 0, ATTACHMENT_BOUNDING_BOX = 1, ATTACHMENT_MESH = 2,
                      ATTACHMENT_SKINNED_MESH = 3 };
enum BlendMode { BLEND_NORMAL = 0, BLEND_ADDITIVE = 1, BLEND_MULTIPLY = 2, BLEND_SCREEN = 3 };

struct BoneData {
    Str name;
    int parent = -1;  // index of a bone before this one, or -1
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
    Str name;
    int bone = 0;
    float r = 1, g = 1, b = 1, a = 1;
    Str attachmentName;  // empty: none in the setup pose
    int blendMode = BLEND_NORMAL;
};

struct Attachment {
    int type = ATTACHMENT_REGION;
    Str name;
    float r = 1, g = 1, b = 1, a = 1;
    void* rendererObject = nullptr;  // the AtlasRegion of region and mesh attachments
    // Region: the four corners' offsets in bone space (bottom-left, top-left, top-right,
    // bottom-right) and their texture coordinates.
    float offset[8] = {};
    // Texture coordinates: 8 for a region, one pair per vertex for meshes.
    Vec<float> uvs;
    // Bounding box and mesh: x, y pairs in bone space. Skinned mesh: the weights, three per
    // group (x, y, weight), with `bones` holding per vertex a count then that many indices.
    Vec<float> vertices;
    Vec<int> bones;
    Vec<uint16_t> triangles;
    // Vertex count of the attachment's world vertices, in floats (x, y pairs).
    int worldVerticesLength() const;
};

struct SkinEntry {
    int slot;
    Str name;
    Attachment* attachment;
};

struct Skin {
    Str name;
    Vec<SkinEntry> entries;
    Attachment* find(int slot, const char* name) const;
};

struct EventData {
    Str name;
    int intValue = 0;
    float floatValue = 0;
    Str stringValue;
};

struct EventKey {
    float time = 0;
    int data = 0;  // index into the skeleton data's events
    int intValue = 0;
    float floatValue = 0;
    Str stringValue;
};

struct RotateTimeline {
    int bone = 0;
    Vec<float> frames;  // time, degrees pairs, times ascending
};

struct Animation {
    Str name;
    float duration = 0;
    Vec<RotateTimeline> rotations;
    Vec<EventKey> events;  // ascending time
};

struct SkeletonData {
    Vec<BoneData*> bones;
    Vec<SlotData*> slots;
    Vec<Skin*> skins;
    Skin* defaultSkin = nullptr;
    Vec<EventData*> events;
    Vec<Animation*> animations;
};

struct SkeletonJson {
    Atlas* atlas = nullptr;
    float scale = 1;
    Str error;  // the reason of the last failed read
};

SkeletonJson* createSkeletonJson(Atlas* atlas);
void disposeSkeletonJson(SkeletonJson* json);
// Null on failure, with json->error set ("Unable to read skeleton file: PATH" when the
// file cannot be read).
SkeletonData* readSkeletonDataFile(SkeletonJson* json, const char* path);
SkeletonData* readSkeletonData(SkeletonJson* json, const char* text, size_t length);
void disposeSkeletonData(SkeletonData* data);
Animation* findAnimation(const SkeletonData* data, const char* name);
int findBoneIndex(const SkeletonData* data, const char* name);
int findSlotIndex(const SkeletonData* data, const char* name);
Skin* findSkin(const SkeletonData* data, const char* name);

// --- Skeleton -------------------------------------------------------------------------

struct Skeleton;

struct Bone {
    BoneData* data = nullptr;
    Skeleton* skeleton = nullptr;
    Bone* parent = nullptr;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // local pose
    float m00 = 1, m01 = 0, m10 = 0, m11 = 1;                  // world: x' = m00 x + m01 y + worldX
    float worldX = 0, worldY = 0;
};

struct Slot {
    SlotData* data = nullptr;
    Bone* bone = nullptr;
    float r = 1, g = 1, b = 1, a = 1;
    Attachment* attachment = nullptr;
};

struct Skeleton {
    SkeletonData* data = nullptr;
    Vec<Bone*> bones;
    Vec<Slot*> slots;
    Vec<Slot*> drawOrder;
    Skin* skin = nullptr;
    float r = 1, g = 1, b = 1, a = 1;
    float time = 0;
};

Skeleton* createSkeleton(SkeletonData* data);
void disposeSkeleton(Skeleton* skeleton);
void updateSkeletonClock(Skeleton* skeleton, float dt);
void updateWorldTransform(Skeleton* skeleton);
void setToSetupPose(Skeleton* skeleton);
void setBonesToSetupPose(Skeleton* skeleton);
void setSlotsToSetupPose(Skeleton* skeleton);
// Null removes the skin (true); an unknown name answers false and changes nothing.
bool setSkinByName(Skeleton* skeleton, const char* name);
// The skin's attachment of that name for the slot, else the default skin's.
Attachment* getAttachment(const Skeleton* skeleton, int slot, const char* name);

// World x, y pairs: 8 values for a region, worldVerticesLength() for meshes.
void computeRegionWorldVertices(const Attachment* region, const Bone* bone, float* out);
void computeMeshWorldVertices(const Attachment* mesh, const Slot* slot, float* out);
void computeSkinnedMeshWorldVertices(const Attachment* mesh, const Slot* slot, float* out);

// --- Animation state ------------------------------------------------------------------

enum EventKind { EVENT_START = 0, EVENT_END = 1, EVENT_COMPLETE = 2, EVENT_USER = 3 };

struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    Str stringValue;
};

struct AnimationState;
using AnimationStateListener = void (*)(AnimationState* state, int trackIndex, int kind, const Event* event,
                                        int loopCount);

struct TrackEntry {
    Animation* animation = nullptr;
    bool loop = false;
    float delay = 0;      // in the previous entry's time: when this queued entry starts
    float time = 0;       // since the entry started
    float lastTime = -1;  // before the last update; -1 until the first one
    float mixTime = 0, mixDuration = 0;
    TrackEntry* previous = nullptr;  // the entry being mixed out
    TrackEntry* next = nullptr;      // the queued one
    void* rendererObject = nullptr;  // free for the engine's use
    AnimationStateListener listener = nullptr;
};

struct MixEntry {
    const Animation* from;
    const Animation* to;
    float duration;
};

struct AnimationStateData {
    SkeletonData* skeletonData = nullptr;
    Vec<MixEntry> mixes;
    float getMix(const Animation* from, const Animation* to) const;
};

struct StateNotice {
    int track;
    int kind;
    Event event;
    bool hasEvent;
    int loopCount;
    TrackEntry* entry;
};

struct AnimationState {
    AnimationStateData* data = nullptr;
    Vec<TrackEntry*> tracks;
    void* rendererObject = nullptr;
    AnimationStateListener listener = nullptr;
    // Called for every entry the state frees; the default frees the entry.
    void (*disposeTrackEntry)(AnimationState* state, TrackEntry* entry) = nullptr;
    // Notices raised while listeners run are queued and their entries freed after them.
    Vec<StateNotice> notices;
    Vec<TrackEntry*> disposed;
    bool draining = false;
    // Disposed by a listener: the drain under way stops and frees the state.
    bool disposing = false;
};

AnimationStateData* createAnimationStateData(SkeletonData* data);
void disposeAnimationStateData(AnimationStateData* data);
void setMixByName(AnimationStateData* data, const char* from, const char* to, float duration);

AnimationState* createAnimationState(AnimationStateData* data);
// From inside a listener the state is freed when the drain under way returns.
void disposeAnimationState(AnimationState* state);
void disposeTrackEntryDefault(AnimationState* state, TrackEntry* entry);
void updateAnimationState(AnimationState* state, float dt);
void applyAnimationState(AnimationState* state, Skeleton* skeleton);
void clearTracks(AnimationState* state);
void clearTrack(AnimationState* state, int trackIndex);
// Null also when a listener of the start already let go of the new entry.
TrackEntry* setTrackAnimation(AnimationState* state, int trackIndex, Animation* animation, bool loop);
TrackEntry* addTrackAnimation(AnimationState* state, int trackIndex, Animation* animation, bool loop,
                              float delay);
TrackEntry* getCurrentTrackEntry(const AnimationState* state, int trackIndex);

// --- Glue the engine defines ----------------------------------------------------------

// Loads the page image at `path`, stores the texture as the page's rendererObject and sets
// the page's width and height in pixels (left 0 when the image cannot be loaded).
void createAtlasPageTexture(AtlasPage* page, const char* path);
void disposeAtlasPageTexture(AtlasPage* page);
// The whole file in a block from runtimeMalloc (the runtime frees it), its size in
// `length`; null when the file cannot be read.
char* readFile(const char* path, int* length);

} // namespace skeletal
} // namespace tessera
