#pragma once
#include <string>

#include "tessera/editor-support/armature/TSDataReaderHelper.h"
#include "tessera/editor-support/armature/TSDatas.h"

// Steps the three armature readers share; internal to the data reader.
namespace studio {
namespace readersteps {

// Walks neighbouring frames from the last pair to the first so that no key frame turns more
// than half a turn from the next one.
void unwrapSkews(MovementBoneData* movementBone);
// Appends a copy of the last frame at the movement bone's duration.
void addClosingFrame(LoadContext* context, MovementBoneData* movementBone);
// The frame index that a movement bone's running duration stands for. The durations come
// from the file: a total past the int range is clamped, with a log line, not converted.
int frameIndexOf(LoadContext* context, MovementBoneData* movementBone);
// Inserts into a by-name map without letting a replaced entry die on the loader thread.
void addBone(LoadContext* context, ArmatureData* armature, BoneData* bone);
void addMovement(LoadContext* context, AnimationData* animation, MovementData* movement);
void addMovementBone(LoadContext* context, MovementData* movement, MovementBoneData* movementBone);

} // namespace readersteps
} // namespace studio
