#pragma once
// Skeleton fixtures (fixtures/skeleton: one atlas of two pages and small skeletons) and a
// scene frame with a black clear colour to draw them in.

#include <string>

#include "support/PixelAssert.h"
#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSScene.h"

namespace skeleton_test {

inline std::string fixture(const std::string& name) { return std::string(TESSERA_TEST_FIXTURES) + "/skeleton/" + name; }
inline std::string atlas() { return fixture("skeleton.atlas"); }

class SkeletonFrame : public tessera::testing::SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        tessera::Director::getInstance()->setClearColor(tessera::Color4F(0, 0, 0, 1));
    }

    // Runs one frame of a scene holding `node`.
    void drawAlone(tessera::Node* node) {
        tessera::Scene* scene = tessera::Scene::create();
        scene->addChild(node);
        runOneFrame(scene);
    }

    tessera::testing::Px at(int x, int y) const {
        const auto p = pixel(x, y);
        return tessera::testing::Px{p[0], p[1], p[2], p[3]};
    }

    static long drawCalls() { return long(tessera::Director::getInstance()->getRenderer()->getDrawnBatches()); }
    static long drawnVertices() { return long(tessera::Director::getInstance()->getRenderer()->getDrawnVertices()); }
};

} // namespace skeleton_test
