#pragma once
// A headless scene with the model fixtures on the search path.

#include "3d/ModelTestSupport.h"
#include "support/PixelAssert.h"
#include "support/SceneFrame.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {
namespace testing {

class Sprite3DFrame : public SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        FileUtils::getInstance()->addSearchPath(std::string(TESSERA_TEST_FIXTURES) + "/", true);
    }

    // The 8-bit colour under (x, y) of the last frame.
    Px px(int x, int y) const { return pixel(x, y); }
};

} // namespace testing
} // namespace tessera
