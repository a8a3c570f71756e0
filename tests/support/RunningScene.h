#pragma once
// Puts a scene on the director as its running scene (null clears it), retaining it
// and releasing the one it replaces. The director has no public way to do that
// without the whole frame step.

#include "tessera/director/TSDirector.h"
#include "tessera/core/TSPlatformMacros.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace testing {

struct RunningScene : Director {
    static void set(Scene* scene) {
        Scene* Director::*field = &RunningScene::_runningScene;
        Director* director = Director::getInstance();
        TS_SAFE_RETAIN(scene);
        TS_SAFE_RELEASE(director->*field);
        director->*field = scene;
    }
};

} // namespace testing
} // namespace tessera
