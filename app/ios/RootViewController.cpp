/*
 * Answers the system's questions about rotation for the controller that holds the GL view. Each
 * answer reads isLandscape from the shell configuration afresh, so a change there counts from the
 * next question on.
 */
#include "RootViewController.h"

#include "ShellConfiguration.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/platform/ios/TSEAGLView-ios.h"

namespace tessera {

namespace {
// Each bit is 1 shifted by the orientation value: portrait, 1, gives 2.
constexpr unsigned kRootOrientationMaskPortrait = 1u << 1;
// Values 3 and 4 give 8 and 16, together 24.
constexpr unsigned kRootOrientationMaskLandscape = (1u << 3) | (1u << 4);
} // namespace

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    if (ShellConfiguration::getInstance()->isLandscape()) return orientation == 3 || orientation == 4;
    // Upside down is accepted here, although the portrait mask below leaves it out.
    return orientation == 1 || orientation == 2;
}

unsigned RootViewController::supportedInterfaceOrientations() const {
    return ShellConfiguration::getInstance()->isLandscape() ? kRootOrientationMaskLandscape
                                                            : kRootOrientationMaskPortrait;
}

bool RootViewController::shouldAutorotate() const { return ShellConfiguration::getInstance()->isLandscape(); }

void RootViewController::didRotateFromInterfaceOrientation(int) {
    GLView* glView = Director::getInstance()->getOpenGLView();
    // A rotation can come before launch has given the director a view.
    if (glView == nullptr || glView->getEAGLView() == nullptr) return;
    // The application's screen-size change has no effect in this engine: the size is
    // read, as the device does, and goes nowhere.
    auto* eagl = static_cast<TSEAGLView*>(glView->getEAGLView());
    (void)eagl->getWidth();
    (void)eagl->getHeight();
}

} // namespace tessera
