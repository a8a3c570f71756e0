/*
 * Sets up the director and runs the sample scene at launch, then pauses and resumes the animation
 * as the application changes state. didFinishLaunching needs the GL view to exist already; without
 * it, or without a scene, it returns false and launched() stays false.
 */
#include "AppDelegate.h"

#include "PlayerScene.h"
#include "tessera/core/TSDirector.h"
#include "tessera/core/TSLog.h"
#include "tessera/events/TSEventDispatcher.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/scene2d/TSScene.h"

using namespace tessera;

namespace player {

bool AppDelegate::didFinishLaunching() {
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (view == nullptr) {
        log("player: no GL view to launch into");
        return false;
    }
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, ResolutionPolicy::SHOW_ALL);
    director->setAnimationInterval(1.0f / 60);
    Scene* scene = createPlayerScene();
    // The design size and animation interval set above stay in force on this failure; just the
    // scene and _launched are left unset.
    if (scene == nullptr) return false;
    director->runWithScene(scene);
    _launched = true;
    return true;
}

void AppDelegate::didEnterBackground() {
    Director::getInstance()->stopAnimation();
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("APP_ENTER_BACKGROUND_EVENT");
}

void AppDelegate::willEnterForeground() {
    Director::getInstance()->startAnimation();
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("APP_ENTER_FOREGROUND_EVENT");
}

void AppDelegate::initGLContextAttrs() {
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attrs);
}

} // namespace player
