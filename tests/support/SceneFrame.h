#pragma once
// A headless view attached to the director, for tests that state a scene, run one
// frame through the real main loop and assert pixels.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "tessera/scene2d/TSActionManager.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSGeometry.h"
#include "tessera/platform/ios/TSEAGLView-ios.h"
#include "tessera/platform/ios/TSES2Renderer-ios.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace testing {

class SceneFrame : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override {
        _pool.reset(new AutoreleasePool("scene frame test"));
        Director::setWallClock(&SceneFrame::clock);
        _view = GLViewImpl::createWithRect("scene frame test", Rect(0, 0, kWidth, kHeight));
        ASSERT_NE(_view, nullptr);
        // The view's own reference, which GLView::end gives back when the director purges.
        _view->retain();
        _view->setDesignResolutionSize(kWidth, kHeight, ResolutionPolicy::EXACT_FIT);
        Director::getInstance()->setOpenGLView(_view);
        _pool->clear();
    }

    void TearDown() override {
        Director* director = Director::getInstance();
        // Actions left running by earlier tests hold their nodes, and those nodes hold the
        // manager: drop them so the purge frees everything.
        director->getActionManager()->removeAllActions();
        director->end();
        director->mainLoop();  // the purge runs at the next pass and ends the view
        _view = nullptr;
        _pool.reset();
        Director::setWallClock(nullptr);
    }

    // Runs `scene` for one frame of the real main loop.
    void runOneFrame(Scene* scene) {
        Director* director = Director::getInstance();
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        director->mainLoop();
    }

    // RGBA of the pixel at (x, y), y counted from the bottom as GL does.
    std::array<uint8_t, 4> pixel(int x, int y) const {
        std::array<uint8_t, 4> px{};
        glBindFramebuffer(GL_FRAMEBUFFER, _view->getTSEAGLView()->renderer()->defaultFramebuffer());
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }

    GLViewImpl* _view = nullptr;

private:
    // Frames are 1/60 s apart whatever the wall clock says.
    static bool clock(long* seconds, long* microseconds) {
        static long s_us = 0;
        s_us += 16667;
        *seconds = s_us / 1000000;
        *microseconds = s_us % 1000000;
        return true;
    }

    std::unique_ptr<AutoreleasePool> _pool;
};

} // namespace testing
} // namespace tessera
