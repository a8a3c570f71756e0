#pragma once
// A GL view with no surface behind it: the base class's own behaviour, nothing drawn.

#include "tessera/platform/TSGLView.h"

namespace tessera {
namespace testing {

class PlainView : public GLView {
public:
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

} // namespace testing
} // namespace tessera
