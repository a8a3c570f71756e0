#pragma once
// What the text tests share: font and fixture paths, a frame to draw labels into and
// pixel scans of what was drawn.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "support/PixelAssert.h"
#include "support/SceneFrame.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/text/TSFontAtlasCache.h"
#include "tessera/text/TSFontFNT.h"

namespace tessera {
namespace testing {

inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kDejaVuSansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline const std::string kMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// UTF-8 of UTF-16 text without surrogate pairs.
inline std::string utf8Of(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

inline std::string textFixture(const std::string& name) { return std::string(TESSERA_TEST_FIXTURES) + "/" + name; }

// A director with a headless view; the fixtures folder is a search path. Caches of
// parsed bitmap fonts start empty.
class TextFrame : public SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        FileUtils::getInstance()->addSearchPath(std::string(TESSERA_TEST_FIXTURES) + "/", true);
        FontFNT::purgeCachedData();
    }

    // One frame of `node`, over an opaque layer of `background` unless its alpha is 0.
    void drawFrame(Node* node, const Color4B& background = Color4B(0, 0, 0, 0)) {
        Scene* scene = Scene::create();
        if (background.a != 0) scene->addChild(LayerColor::create(background), -1);
        if (node->getParent() != nullptr) {  // drawn before: move it to the new scene
            node->retain();
            node->removeFromParentAndCleanup(false);
            scene->addChild(node);
            node->release();
        } else {
            scene->addChild(node);
        }
        forgetFrame();
        runOneFrame(scene);
    }

    // Pixels of the whole frame that pass `test`.
    int countPixels(const std::function<bool(const Px&)>& test) const {
        int count = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) count += test(pixelAt(x, y)) ? 1 : 0;
        }
        return count;
    }

    // The frame read once; rows bottom-up as GL counts them.
    Px pixelAt(int x, int y) const {
        if (_frame.empty()) readFrame();
        const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
        return Px{_frame[i], _frame[i + 1], _frame[i + 2], _frame[i + 3]};
    }

    void forgetFrame() { _frame.clear(); }

    ssize_t drawCalls() const { return Director::getInstance()->getRenderer()->getDrawnBatches(); }

private:
    void readFrame() const {
        _frame.resize(static_cast<size_t>(kWidth) * kHeight * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, _view->getTSEAGLView()->renderer()->defaultFramebuffer());
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, _frame.data());
    }

    mutable std::vector<uint8_t> _frame;
};

} // namespace testing
} // namespace tessera
