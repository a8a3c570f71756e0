// The layers below the frame loop (core through scene2d), linked without the director's
// library: what needs the frame loop's services stops with one line naming the library,
// never on a null pointer; what does not need them works.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSValue.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"

using namespace tessera;

namespace {

constexpr const char* kMissing = "tessera: the frame loop's services are missing: link the director library "
                                 "\\(tessera_director";

TEST(WithoutDirectorTest, TheServicesAreNotRegistered) { EXPECT_EQ(EngineServices::find(), nullptr); }

TEST(WithoutDirectorTest, EachEntryPointStopsNamingTheMissingLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<std::pair<std::string, std::function<void()>>> entries = {
        {"Node::create", [] { Node::create(); }},
        {"Sprite::create", [] { Sprite::create(); }},
        {"Layer::create", [] { Layer::create(); }},
        {"Scene::create", [] { Scene::create(); }},
        {"Camera::create", [] { Camera::create(); }},
        {"EngineServices::getInstance", [] { EngineServices::getInstance()->getWinSize(); }},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.first);
        EXPECT_DEATH(entry.second(), kMissing);
    }
}

TEST(WithoutDirectorTest, WhatNeedsNoFrameLoopWorks) {
    ValueMap map;
    map["score"] = Value(42);
    EXPECT_EQ(map["score"].asInt(), 42);
    Mat4 m;
    Mat4::createTranslation(1, 2, 3, &m);
    Vec3 p(0, 0, 0);
    m.transformPoint(&p);
    EXPECT_EQ(p, Vec3(1, 2, 3));
}

} // namespace
