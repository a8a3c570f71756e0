/*
 * Finishes what the readers build: evens out skews between neighbouring frames, places frames by
 * running duration and swaps entries of the same name. No state is kept here; it all sits in the
 * movement bone, the containers and the context. addClosingFrame relies on frameIndexOf, which may
 * rewrite the movement bone's duration. References are given up through dispose, so the context
 * decides when they are released.
 */
#include "tessera/editor-support/armature/TSDataReaderSteps.h"

#include "tessera/core/TSLog.h"

namespace studio {
namespace readersteps {

void unwrapSkews(MovementBoneData* movementBone)
{
    constexpr double kTwoPi = 6.283185307179586;
    constexpr double kPi = 3.141592653589793;
    const ssize_t count = movementBone->frameList.size();
    // Going backwards matters, since each frame is compared with a successor that is already
    // shifted. Skews of 3.0, 3.1 and -3.1 become about -3.283, -3.183 and -3.1; going forwards
    // would leave the first at 3.0.
    for (ssize_t i = count - 1; i > 0; --i) {
        FrameData* earlier = movementBone->frameList.at(i - 1);
        FrameData* later = movementBone->frameList.at(i);
        const double dx = static_cast<double>(later->skewX) - earlier->skewX;
        if (dx < -kPi)
            earlier->skewX = static_cast<float>(earlier->skewX - kTwoPi);
        else if (dx > kPi)
            earlier->skewX = static_cast<float>(earlier->skewX + kTwoPi);
        const double dy = static_cast<double>(later->skewY) - earlier->skewY;
        if (dy < -kPi)
            earlier->skewY = static_cast<float>(earlier->skewY - kTwoPi);
        else if (dy > kPi)
            earlier->skewY = static_cast<float>(earlier->skewY + kTwoPi);
    }
}

void addClosingFrame(LoadContext* context, MovementBoneData* movementBone)
{
    if (movementBone->frameList.empty()) return;
    auto* frame = new FrameData();
    frame->copy(movementBone->frameList.back());
    frame->frameID = frameIndexOf(context, movementBone);
    movementBone->addFrameData(frame);
    DataReaderHelper::dispose(context, frame);
}

int frameIndexOf(LoadContext* context, MovementBoneData* movementBone)
{
    constexpr float kLowest = -2147483648.0f;
    constexpr float kHighest = 2147483520.0f;  // the largest float below 2^31
    const float duration = movementBone->duration;
    // NaN fails both comparisons, so it reaches the clamp too and ends as kHighest.
    if (duration >= kLowest && duration <= kHighest) return static_cast<int>(duration);
    tessera::log("DataReaderHelper: frames of \"%s\" in \"%s\" last past the frame range; clamped",
                 movementBone->name.c_str(), context->filePath.c_str());
    movementBone->duration = duration < 0 ? kLowest : kHighest;
    return static_cast<int>(movementBone->duration);
}

void addBone(LoadContext* context, ArmatureData* armature, BoneData* bone)
{
    // The retain pays for the release that dispose makes, now or at pickup. On the loader thread
    // it keeps the replaced bone alive after the map lets go of it.
    if (BoneData* old = armature->boneDataDic.at(bone->name)) {
        old->retain();
        DataReaderHelper::dispose(context, old);
    }
    armature->addBoneData(bone);
}

void addMovement(LoadContext* context, AnimationData* animation, MovementData* movement)
{
    if (MovementData* old = animation->movementDataDic.at(movement->name)) {
        old->retain();
        DataReaderHelper::dispose(context, old);
    }
    animation->addMovement(movement);
}

void addMovementBone(LoadContext* context, MovementData* movement, MovementBoneData* movementBone)
{
    if (MovementBoneData* old = movement->movBoneDataDic.at(movementBone->name)) {
        old->retain();
        DataReaderHelper::dispose(context, old);
    }
    movement->addMovementBoneData(movementBone);
}

} // namespace readersteps
} // namespace studio
