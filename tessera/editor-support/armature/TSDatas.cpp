/*
 * Creates the records that describe an armature, copies and subtracts them, and finds them again
 * by index or by name. Poses and key frames share one base, so a frame is copied or differenced as
 * a pose first and then gets its own fields. Each record goes into its owner through an add
 * method: lists are read by index with a bounds check, dictionaries by the record's name. Missing
 * records and bad indexes are logged and refused, which leaves the target as it was.
 */
#include "tessera/editor-support/armature/TSDatas.h"

#include <cmath>
#include <cstring>

#include "tessera/core/TSLog.h"

namespace studio {

namespace {
// The single-precision full turn the records are limited with.
constexpr float kDatasTwoPi = 6.2831855f;
// Double precision, because subtract widens each skew to double before comparing it with half a
// turn.
constexpr double kDatasPi = 3.14159265358979323846;

template <class T>
T* datasCreate()
{
    // The caller does not release the result. Code that wants to keep the record takes its own
    // reference, as a setter that retains does.
    return tessera::autoreleased(new T());
}

template <class T>
T* datasEntry(const tessera::Vector<T*>& list, int index, const char* what)
{
    // With three entries, index 3 is refused and logged as outside 0..2. An empty list refuses
    // every index and logs the range 0..-1.
    if (index < 0 || index >= list.size()) {
        tessera::log("Armature data: %s index %d outside 0..%zd", what, index, list.size() - 1);
        return nullptr;
    }
    return list.at(index);
}

// The records hold and copy records: a missing one is a caller's mistake, refused with a line.
bool datasGiven(const void* record, const char* operation)
{
    if (record != nullptr) return true;
    tessera::log("Armature data: %s without a record ignored", operation);
    return false;
}
} // namespace

BaseData* BaseData::create() { return datasCreate<BaseData>(); }

void BaseData::copy(const BaseData* node)
{
    if (!datasGiven(node, "copy")) return;
    x = node->x;
    y = node->y;
    zOrder = node->zOrder;
    skewX = node->skewX;
    skewY = node->skewY;
    scaleX = node->scaleX;
    scaleY = node->scaleY;
    tweenRotate = node->tweenRotate;
    isUseColorInfo = node->isUseColorInfo;
    a = node->a;
    r = node->r;
    g = node->g;
    b = node->b;
}

// zOrder and tweenRotate of this record are not written, so they keep their earlier values. Each
// field is read from both ends before it is stored, so this record may itself be one of the two.
void BaseData::subtract(const BaseData* from, const BaseData* to, bool limit)
{
    if (!datasGiven(from, "subtract") || !datasGiven(to, "subtract")) return;
    x = to->x - from->x;
    y = to->y - from->y;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;

    // This record's own flag counts as well: once a difference has carried colour, later ones do
    // too, until copy resets the flag. The differences are signed, so going from 255 to 55 stores
    // -200; that is why the channels are ints and not bytes.
    if (isUseColorInfo || from->isUseColorInfo || to->isUseColorInfo) {
        a = to->a - from->a;
        r = to->r - from->r;
        g = to->g - from->g;
        b = to->b - from->b;
        isUseColorInfo = true;
    } else {
        // Zeros make the colour part of the difference neutral, where the field defaults of 255
        // would not.
        a = r = g = b = 0;
        isUseColorInfo = false;
    }

    if (limit) {
        // Once only: a difference of more than three half turns stays above pi.
        for (float* skew : {&skewX, &skewY}) {
            // From 3.0 to -3.0 the raw difference is -6.0, nearly a full turn backwards; adding a
            // turn gives about 0.283, the short way round.
            if (static_cast<double>(*skew) > kDatasPi) *skew -= kDatasTwoPi;
            if (static_cast<double>(*skew) < -kDatasPi) *skew += kDatasTwoPi;
        }
    }

    if (to->tweenRotate != 0.f) {
        const double turns = 2 * kDatasPi * static_cast<double>(to->tweenRotate);
        // The signs are opposite because a pure rotation has skewX equal to minus skewY. With
        // tweenRotate 1, skews of 0.5 and -0.5 become about 6.78 and -6.78, still a pure rotation.
        skewX = static_cast<float>(skewX + turns);
        skewY = static_cast<float>(skewY - turns);
    }
}

void BaseData::setColor(const tessera::Color4B& color)
{
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

tessera::Color4B BaseData::getColor()
{
    // The casts keep the low eight bits, so this suits records whose channels lie in 0..255. A
    // signed difference from subtract does not survive it: -200 would read as 56.
    return tessera::Color4B(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                            static_cast<uint8_t>(a));
}

DisplayData* DisplayData::create() { return datasCreate<DisplayData>(); }

std::string DisplayData::changeDisplayToTexture(const std::string& displayName)
{
    // Only the last dot counts: hero.v2.png gives hero.v2, and a name without a dot comes back
    // whole.
    const size_t dot = displayName.rfind('.');
    return dot == std::string::npos ? displayName : displayName.substr(0, dot);
}

void DisplayData::copy(DisplayData* displayData)
{
    if (!datasGiven(displayData, "copy")) return;
    displayName = displayData->displayName;
    displayType = displayData->displayType;
}

SpriteDisplayData* SpriteDisplayData::create() { return datasCreate<SpriteDisplayData>(); }

void SpriteDisplayData::copy(DisplayData* displayData)
{
    if (!datasGiven(displayData, "copy")) return;
    DisplayData::copy(displayData);
    // A source of another kind still passes on its name and type, while skinData stays as it was.
    if (auto* sprite = dynamic_cast<SpriteDisplayData*>(displayData)) skinData.copy(&sprite->skinData);
}

ArmatureDisplayData* ArmatureDisplayData::create() { return datasCreate<ArmatureDisplayData>(); }
ParticleDisplayData* ParticleDisplayData::create() { return datasCreate<ParticleDisplayData>(); }

BoneData* BoneData::create() { return datasCreate<BoneData>(); }

void BoneData::addDisplayData(DisplayData* displayData)
{
    if (datasGiven(displayData, "addDisplayData")) displayDataList.pushBack(displayData);
}

DisplayData* BoneData::getDisplayData(int index) { return datasEntry(displayDataList, index, "display"); }

ArmatureData* ArmatureData::create() { return datasCreate<ArmatureData>(); }

void ArmatureData::addBoneData(BoneData* boneData)
{
    // The name at this moment becomes the key, so it must be set before adding; changing it later
    // does not move the entry.
    if (datasGiven(boneData, "addBoneData")) boneDataDic.insert(boneData->name, boneData);
}

BoneData* ArmatureData::getBoneData(const std::string& boneName) { return boneDataDic.at(boneName); }

FrameData* FrameData::create() { return datasCreate<FrameData>(); }

FrameData::~FrameData() { delete[] easingParams; }

void FrameData::copy(const BaseData* baseData)
{
    if (!datasGiven(baseData, "copy")) return;
    BaseData::copy(baseData);
    const auto* frame = dynamic_cast<const FrameData*>(baseData);
    // A plain BaseData source supplies only the pose. Copying a frame onto itself must stop here,
    // because the array freed below would also be the one to read from.
    if (frame == nullptr || frame == this) return;
    duration = frame->duration;
    displayIndex = frame->displayIndex;
    tweenEasing = frame->tweenEasing;
    easingParamNumber = frame->easingParamNumber;
    delete[] easingParams;
    easingParams = nullptr;
    if (easingParamNumber > 0 && frame->easingParams != nullptr) {
        easingParams = new float[static_cast<size_t>(easingParamNumber)];
        std::memcpy(easingParams, frame->easingParams, sizeof(float) * static_cast<size_t>(easingParamNumber));
    } else {
        // Count and array stay in step: a source that claims 3 parameters but has no array leaves
        // this frame with 0 and null.
        easingParamNumber = 0;
    }
    blendFunc = frame->blendFunc;
    // frameID and the four strings are not copied; this frame keeps its own.
    isTween = frame->isTween;
}

MovementBoneData* MovementBoneData::create() { return datasCreate<MovementBoneData>(); }

void MovementBoneData::addFrameData(FrameData* frameData)
{
    if (datasGiven(frameData, "addFrameData")) frameList.pushBack(frameData);
}

FrameData* MovementBoneData::getFrameData(int index) { return datasEntry(frameList, index, "frame"); }

MovementData* MovementData::create() { return datasCreate<MovementData>(); }

void MovementData::addMovementBoneData(MovementBoneData* movBoneData)
{
    if (!datasGiven(movBoneData, "addMovementBoneData")) return;
    movBoneDataDic.insert(movBoneData->name, movBoneData);
}

MovementBoneData* MovementData::getMovementBoneData(const std::string& boneName)
{
    return movBoneDataDic.at(boneName);
}

AnimationData* AnimationData::create() { return datasCreate<AnimationData>(); }

void AnimationData::addMovement(MovementData* movData)
{
    if (!datasGiven(movData, "addMovement")) return;
    movementDataDic.insert(movData->name, movData);
    // Adding two movements under one name gives two names here but a single dictionary entry, so
    // getMovementCount can be smaller than the length of this list.
    movementNames.push_back(movData->name);
}

MovementData* AnimationData::getMovement(const std::string& movementName)
{
    return movementDataDic.at(movementName);
}

ContourData* ContourData::create() { return datasCreate<ContourData>(); }

void ContourData::addVertex(const tessera::Vec2& vertex) { vertexList.push_back(vertex); }

TextureData* TextureData::create() { return datasCreate<TextureData>(); }

void TextureData::addContourData(ContourData* contourData)
{
    if (datasGiven(contourData, "addContourData")) contourDataList.pushBack(contourData);
}

ContourData* TextureData::getContourData(int index) { return datasEntry(contourDataList, index, "contour"); }

} // namespace studio
