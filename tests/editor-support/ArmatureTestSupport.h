#pragma once
// A small armature registered as "hero": a body bone at x 10 with an arm child at bind x 5,
// bind scale x 2 (data version 0.3), and three movements of the arm:
//   "walk": 10 frames, looping, arm x 0 -> 20, an event "swing" on frame 0 and "mid" on frame 5
//   "jump": 6 frames, once, arm x 0 -> 30 on its last frame (5: played time runs to duration - 1)
//   "pose": 1 frame
#include <string>

#include "tessera/editor-support/armature/TSArmatureDataManager.h"
#include "tessera/editor-support/armature/TSDatas.h"

namespace armature_test {

inline studio::FrameData* frame(int id, float x, const std::string& event = "")
{
    auto* data = studio::FrameData::create();
    data->frameID = id;
    data->x = x;
    data->strEvent = event;
    return data;
}

inline studio::MovementData* movement(const std::string& name, int duration, bool loop,
                                      std::initializer_list<studio::FrameData*> frames)
{
    auto* data = studio::MovementData::create();
    data->name = name;
    data->duration = duration;
    data->loop = loop;
    auto* bone = studio::MovementBoneData::create();
    bone->name = "arm";
    for (studio::FrameData* f : frames) bone->addFrameData(f);
    data->addMovementBoneData(bone);
    return data;
}

// displayName: the arm's image display ("" for none).
inline void registerHero(const std::string& displayName = "")
{
    auto* armature = studio::ArmatureData::create();
    armature->name = "hero";
    armature->dataVersion = 0.3f;
    auto* body = studio::BoneData::create();
    body->name = "body";
    body->x = 10;
    auto* arm = studio::BoneData::create();
    arm->name = "arm";
    arm->parentName = "body";
    arm->x = 5;
    arm->scaleX = 2;
    if (!displayName.empty()) {
        auto* display = studio::SpriteDisplayData::create();
        display->displayName = displayName;
        arm->addDisplayData(display);
    }
    armature->addBoneData(arm); // before its parent: creation still makes the parent first
    armature->addBoneData(body);

    auto* animation = studio::AnimationData::create();
    animation->name = "hero";
    animation->addMovement(movement("walk", 10, true, {frame(0, 0, "swing"), frame(5, 10, "mid"), frame(10, 20)}));
    animation->addMovement(movement("jump", 6, false, {frame(0, 0), frame(5, 30)}));
    animation->addMovement(movement("pose", 1, false, {frame(0, 7)}));
    studio::ArmatureDataManager::getInstance()->addArmatureData("hero", armature, "hero.json");
    studio::ArmatureDataManager::getInstance()->addAnimationData("hero", animation, "hero.json");
}

} // namespace armature_test
