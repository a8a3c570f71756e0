/*
 * Drives the frame loop and owns what a frame needs: scheduler, action manager, event dispatcher,
 * renderer, scene stack and matrix stacks. Each mainLoop pass does one thing: purge, restart, or
 * draw a frame and empty the autorelease pool. Scene calls only edit the stack and set _nextScene;
 * setNextScene performs the switch inside drawScene, between the update and the rendering. Ending
 * and restarting are likewise flags that wait for the next pass, so objects in use stay alive
 * until the frame is over. Drawing starts only after startAnimation, which runWithScene calls.
 */
#include "tessera/core/TSDirector.h"

#include <sys/time.h>

#include <new>

#include "tessera/actions/TSActionManager.h"
#include "tessera/core/TSAsyncTaskPool.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSConfiguration.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/core/TSUserDefault.h"
#include "tessera/events/TSEventCustom.h"
#include "tessera/events/TSEventDispatcher.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSFrameBuffer.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderState.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_BEFORE_UPDATE = "director_before_update";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";

namespace {

Director* s_sharedDirector = nullptr;

// The scene stack never grows past this in practice; reserved once.
constexpr size_t kSceneStackCapacity = 15;
// While paused the scene is still drawn, four times a second.
constexpr float kPausedAnimationInterval = 0.25f;

bool systemWallClock(long* seconds, long* microseconds) {
    struct timeval now;
    if (gettimeofday(&now, nullptr) != 0) return false;
    *seconds = static_cast<long>(now.tv_sec);
    *microseconds = static_cast<long>(now.tv_usec);
    return true;
}

Director::WallClock s_wallClock = &systemWallClock;

// The state cache hook is a plain function pointer without an object, so it finds the director
// through the singleton and does nothing when there is none.
void resetSharedMatrixStack() {
    if (s_sharedDirector != nullptr) s_sharedDirector->resetMatrixStack();
}

// Transitions come with the actions; until then no scene is one.
bool isTransitionScene(Scene*) { return false; }

} // namespace

// The clock is shared by calculateDeltaTime and startAnimation, so both measure on the same time
// base. Null puts the system clock back.
void Director::setWallClock(WallClock clock) { s_wallClock = clock != nullptr ? clock : &systemWallClock; }

Director* Director::getInstance() {
    if (s_sharedDirector == nullptr) {
        // The pointer is stored before init runs, so code reached from init that asks for the
        // director gets this object and does not start creating a second one.
        s_sharedDirector = new (std::nothrow) DisplayLinkDirector();
        TSASSERT(s_sharedDirector != nullptr, "no memory for the director");
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

Director::Director() {}

// Counted objects are released, while the event objects and the renderer belong to the director
// alone and are deleted. After reset() the scene and label pointers are already null and the stack
// is empty, so nothing is released twice.
Director::~Director() {
    TS_SAFE_RELEASE(_FPSLabel);
    TS_SAFE_RELEASE(_drawnVerticesLabel);
    TS_SAFE_RELEASE(_drawnBatchesLabel);
    TS_SAFE_RELEASE(_runningScene);
    TS_SAFE_RELEASE(_notificationNode);
    TS_SAFE_RELEASE(_scheduler);
    TS_SAFE_RELEASE(_actionManager);
    TS_SAFE_RELEASE(_defaultFBO);
    delete _eventBeforeUpdate;
    delete _eventAfterUpdate;
    delete _eventAfterDraw;
    delete _eventAfterVisit;
    delete _eventProjectionChanged;
    delete _renderer;
    TS_SAFE_RELEASE(_eventDispatcher);
    Configuration::destroyInstance();
    for (Scene* scene : _scenesStack) scene->release();
    _scenesStack.clear();
    // Cleared only if this director is still the source, so one installed later by someone else
    // stays in place.
    if (GLProgram::getFrameSource() == this) GLProgram::setFrameSource(nullptr);
    if (s_sharedDirector == this) {
        s_sharedDirector = nullptr;
        // The whole set is read, one entry changed and the set written back, which keeps the hooks
        // that others installed. init adds the entry in the same way.
        GL::StateCacheHooks hooks = GL::getStateCacheHooks();
        hooks.resetMatrixStack = nullptr;
        GL::setStateCacheHooks(hooks);
    }
}

bool Director::init() {
    setDefaultValues();

    _scenesStack.reserve(kSceneStackCapacity);
    _notificationNode = nullptr;
    _runningScene = nullptr;
    _nextScene = nullptr;
    _accumDt = 0.0f;
    _frameRate = 0.0f;
    _totalFrames = 0;
    _FPSLabel = _drawnBatchesLabel = _drawnVerticesLabel = nullptr;
    _lastUpdateSeconds = _lastUpdateMicroseconds = 0;
    _secondsPerFrame = 1.0f;
    _paused = false;
    _purgeDirectorInNextLoop = false;
    _restartDirectorInNextLoop = false;
    _winSizeInPoints = Size::ZERO;
    _openGLView = nullptr;
    _defaultFBO = nullptr;
    _contentScaleFactor = 1.0f;
    _console = nullptr;  // the debug console is not built yet

    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    // Actions step before every other per-frame update.
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    AsyncTaskPool::setScheduler(_scheduler);

    _eventDispatcher = new EventDispatcher();
    // These five events are created once and dispatched again whenever their moment comes, so a
    // frame allocates none. Each carries the director as user data for its listeners.
    _eventAfterDraw = new EventCustom(EVENT_AFTER_DRAW);
    _eventAfterDraw->setUserData(this);
    _eventAfterVisit = new EventCustom(EVENT_AFTER_VISIT);
    _eventAfterVisit->setUserData(this);
    _eventBeforeUpdate = new EventCustom(EVENT_BEFORE_UPDATE);
    _eventBeforeUpdate->setUserData(this);
    _eventAfterUpdate = new EventCustom(EVENT_AFTER_UPDATE);
    _eventAfterUpdate->setUserData(this);
    _eventProjectionChanged = new EventCustom(EVENT_PROJECTION_CHANGED);
    _eventProjectionChanged->setUserData(this);

    initTextureCache();
    initMatrixStack();
    _renderer = new Renderer();
    RenderState::initialize();

    // Shaders read their built-in matrices and times from here; the state cache resets
    // our stacks when it is reset.
    GLProgram::setFrameSource(this);
    GL::StateCacheHooks hooks = GL::getStateCacheHooks();
    hooks.resetMatrixStack = &resetSharedMatrixStack;
    GL::setStateCacheHooks(hooks);
    return true;
}

void Director::setDefaultValues() {
    Configuration* conf = Configuration::getInstance();

    const double fps = conf->getValue("tessera.fps", Value(60)).asDouble();
    // A zero or negative rate would give an infinite or negative interval.
    if (fps > 0) {
        // A rate of 60 gives about 0.0167 seconds a frame, 30 about 0.0333. A NaN also fails the
        // test above and takes the fallback.
        _oldAnimationInterval = _animationInterval = static_cast<float>(1.0 / fps);
    } else {
        log("Director: ignoring tessera.fps %g", fps);
        _oldAnimationInterval = _animationInterval = 1.0f / 60;
    }

    _displayStats = conf->getValue("tessera.display_fps", Value(false)).asBool();

    // The match is exact and case-sensitive: "3D" is not "3d" and ends in the default branch.
    const std::string projection = conf->getValue("tessera.gl.projection", Value("3d")).asString();
    if (projection == "3d") {
        _projection = Projection::_3D;
    } else if (projection == "2d") {
        _projection = Projection::_2D;
    } else if (projection == "custom") {
        _projection = Projection::CUSTOM;
    } else {
        // The configuration always supplies one of the three; anything else keeps the default.
        _projection = Projection::DEFAULT;
    }

    // The default PNG pixel format is applied once textures exist.
    const bool pvrPremultiplied =
        conf->getValue("tessera.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool();
    Image::setPVRImagesHavePremultipliedAlpha(pvrPremultiplied);
}

void Director::setOpenGLView(GLView* openGLView) {
    if (_openGLView == openGLView) return;
    Configuration::getInstance()->gatherGPUInfo();
    _openGLView = openGLView;
    _isStatusLabelUpdated = true;
    if (_eventDispatcher != nullptr) _eventDispatcher->setEnabled(true);
    // The director keeps its own reference to the default frame buffer. The old pointer needs no
    // clearing after the release because the next line overwrites it.
    TS_SAFE_RELEASE(_defaultFBO);
    _defaultFBO = experimental::FrameBuffer::getOrCreateDefaultFBO(openGLView);
    TS_SAFE_RETAIN(_defaultFBO);
}

void Director::setScheduler(Scheduler* scheduler) {
    if (_scheduler == scheduler) return;
    // The new scheduler is retained before the old one is released, so it survives even if the old
    // one held its last other reference. The next two setters keep the same order. drawScene calls
    // the scheduler without a null check, so one must be in place whenever an unpaused frame runs.
    TS_SAFE_RETAIN(scheduler);
    TS_SAFE_RELEASE(_scheduler);
    _scheduler = scheduler;
}

void Director::setActionManager(ActionManager* actionManager) {
    if (_actionManager == actionManager) return;
    TS_SAFE_RETAIN(actionManager);
    TS_SAFE_RELEASE(_actionManager);
    _actionManager = actionManager;
}

void Director::setEventDispatcher(EventDispatcher* dispatcher) {
    if (_eventDispatcher == dispatcher) return;
    TS_SAFE_RETAIN(dispatcher);
    TS_SAFE_RELEASE(_eventDispatcher);
    _eventDispatcher = dispatcher;
}

void Director::setNotificationNode(Node* node) {
    // The notification node is outside the scene stack, so setNextScene never sends it lifecycle
    // calls; this setter does. The old node is not expected back, so it gets cleanup as well as
    // the exit calls, all before its reference goes.
    if (_notificationNode != nullptr) {
        _notificationNode->onExitTransitionDidStart();
        _notificationNode->onExit();
        _notificationNode->cleanup();
    }
    TS_SAFE_RELEASE(_notificationNode);
    _notificationNode = node;
    if (node == nullptr) return;
    _notificationNode->onEnter();
    _notificationNode->onEnterTransitionDidFinish();
    TS_SAFE_RETAIN(_notificationNode);
}

void Director::initTextureCache() {}

void Director::destroyTextureCache() {}

void Director::dispatch(EventCustom* event) {
    // With no dispatcher set, director events are dropped and the frame carries on.
    if (_eventDispatcher != nullptr) _eventDispatcher->dispatchEvent(event);
}

// ---------------------------------------------------------------- frame

void Director::drawScene() {
    // Measured even while paused, so the stored last time keeps moving although the scheduler is
    // not updated.
    calculateDeltaTime();

    if (!_paused) {
        dispatch(_eventBeforeUpdate);
        // Scheduled callbacks run before the scene switch below, so a scene they ask for is
        // already the one drawn in this frame.
        _scheduler->update(_deltaTime);
        dispatch(_eventAfterUpdate);
    }

    experimental::FrameBuffer::clearAllFBOs();

    // A scene change asked for during the last frame takes effect now.
    if (_nextScene != nullptr) setNextScene();

    // Whatever the scene does to the top matrix is discarded by the matching popMatrix, so the
    // next frame starts from the same model-view matrix.
    pushMatrix(MatrixStackType::MODELVIEW);

    if (_runningScene != nullptr) {
        _runningScene->render(_renderer);
        dispatch(_eventAfterVisit);
    }

    // Visited after the scene and with an identity parent transform, so it neither moves with the
    // scene nor goes away when scenes change.
    if (_notificationNode != nullptr) _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);

    if (_displayStats) showStats();

    dispatch(_eventAfterDraw);

    popMatrix(MatrixStackType::MODELVIEW);

    _totalFrames++;

    if (_displayStats) calculateMPF();
}

void Director::calculateDeltaTime() {
    long seconds = 0;
    long microseconds = 0;
    // On a failed read the last time is left alone, so the next good read covers the whole gap.
    if (!s_wallClock(&seconds, &microseconds)) {
        _deltaTime = 0;
        return;
    }

    if (_nextDeltaTimeZero) {
        _deltaTime = 0;
        _nextDeltaTimeZero = false;
    } else {
        // The subtraction is done on integers and only the small difference becomes a float.
        // Present-day epoch seconds, near 1.7 billion, would round to steps of 128 as floats. From
        // 10 s 900000 µs to 11 s 100000 µs this gives 1 + (-0.8) = 0.2 seconds.
        _deltaTime = static_cast<float>(seconds - _lastUpdateSeconds) +
                     static_cast<float>(microseconds - _lastUpdateMicroseconds) / 1000000.0f;
        // A wall clock can be set back, and the scheduler must not receive negative time.
        if (_deltaTime < 0) _deltaTime = 0;
    }

    _lastUpdateSeconds = seconds;
    _lastUpdateMicroseconds = microseconds;
}

void Director::pause() {
    // A second pause would otherwise save the slow paused interval as the one to restore. The
    // first call keeps, say, 1/60 in _oldAnimationInterval, and resume puts it back.
    if (_paused) return;
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(kPausedAnimationInterval);
    _paused = true;
}

void Director::resume() {
    if (!_paused) return;
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    _deltaTime = 0;
    // The time spent paused must never reach the scheduler.
    setNextDeltaTimeZero(true);
}

// ---------------------------------------------------------------- scenes

void Director::runWithScene(Scene* scene) {
    TSASSERT(scene != nullptr, "runWithScene needs a scene");
    if (scene == nullptr) return;
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene) {
    TSASSERT(scene != nullptr, "pushScene needs a scene");
    if (scene == nullptr) return;
    // The covered scene stays on the stack and will enter again after a pop, so setNextScene must
    // send it only the exit calls, without cleanup.
    _sendCleanupToScene = false;
    scene->retain();
    // The stack holds one reference for each entry. The running scene has a second one through
    // _runningScene, taken in setNextScene.
    _scenesStack.push_back(scene);
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene) {
    TSASSERT(scene != nullptr, "replaceScene needs a scene");
    if (scene == nullptr) return;

    if (_runningScene == nullptr) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene) return;

    // A switch that is still pending is cancelled here: that scene is cleaned up and loses its
    // place on the stack below.
    if (_nextScene != nullptr) {
        if (_nextScene->isRunning()) _nextScene->onExit();
        _nextScene->cleanup();
        _nextScene = nullptr;
    }

    _sendCleanupToScene = true;
    // The running scene stays alive through _runningScene until setNextScene.
    scene->retain();
    // Only the top entry changes, so the depth stays the same: [A, B] replaced with C becomes [A,
    // C]. The retain comes first, so replacing the top scene with itself cannot drop its count to
    // zero.
    _scenesStack.back()->release();
    _scenesStack.back() = scene;
    _nextScene = scene;
}

void Director::popScene() {
    TSASSERT(_runningScene != nullptr, "popScene without a running scene");
    if (_scenesStack.empty()) return;

    _scenesStack.back()->release();
    _scenesStack.pop_back();
    // Popping the last scene ends the director. That only sets a flag, and the scene lives on
    // through _runningScene until the purge.
    if (_scenesStack.empty()) {
        end();
    } else {
        // The popped scene has left the stack for good, so it gets cleanup when setNextScene
        // retires it.
        _sendCleanupToScene = true;
        _nextScene = _scenesStack.back();
    }
}

void Director::popToRootScene() { popToSceneStackLevel(1); }

// Pops until `level` scenes remain and makes the new top the next scene. With [A, B, C, D], D
// running and level 2, D only leaves the stack here, C is cleaned up and released, and B comes
// next. Level 0 ends the director; a negative level, or one not below the current depth, does
// nothing.
void Director::popToSceneStackLevel(int level) {
    if (level == 0) {
        end();
        return;
    }
    if (level < 0 || static_cast<size_t>(level) >= _scenesStack.size()) return;

    // The running scene leaves through setNextScene, with its exit calls there.
    if (_scenesStack.back() == _runningScene) {
        _scenesStack.back()->release();
        _scenesStack.pop_back();
    }

    while (_scenesStack.size() > static_cast<size_t>(level)) {
        Scene* current = _scenesStack.back();
        if (current->isRunning()) current->onExit();
        current->cleanup();
        current->release();
        _scenesStack.pop_back();
    }

    _nextScene = _scenesStack.back();
    _sendCleanupToScene = true;
}

// Retires the running scene completely before the new one enters, so the two are never active
// together. The exit calls must precede the release, which may drop the old scene's last reference
// once it has left the stack.
void Director::setNextScene() {
    const bool runningIsTransition = isTransitionScene(_runningScene);
    const bool newIsTransition = isTransitionScene(_nextScene);

    // A transition starts and ends its scenes itself.
    if (!newIsTransition && _runningScene != nullptr) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupToScene) _runningScene->cleanup();
    }

    TS_SAFE_RELEASE(_runningScene);
    _runningScene = _nextScene;
    TS_SAFE_RETAIN(_runningScene);
    // Cleared before the new scene enters. If onEnter asks for another scene, that request stays
    // in _nextScene for the next frame; clearing later would erase it.
    _nextScene = nullptr;

    if (!runningIsTransition && _runningScene != nullptr) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

void Director::end() { _purgeDirectorInNextLoop = true; }

void Director::restart() { _restartDirectorInNextLoop = true; }

// Shared by purge and restart. It empties the director but keeps the scheduler, action manager,
// dispatcher, renderer and event objects, which restartDirector goes on using.
void Director::reset() {
    if (_runningScene != nullptr) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;

    _scheduler->unscheduleAll();
    if (_eventDispatcher != nullptr) _eventDispatcher->removeAllEventListeners();

    // These are the stack's references. The running scene's other reference was given up above, so
    // a running scene that is also on the stack is released once for each.
    for (Scene* scene : _scenesStack) scene->release();
    _scenesStack.clear();

    stopAnimation();

    TS_SAFE_RELEASE_NULL(_notificationNode);
    TS_SAFE_RELEASE_NULL(_FPSLabel);
    TS_SAFE_RELEASE_NULL(_drawnBatchesLabel);
    TS_SAFE_RELEASE_NULL(_drawnVerticesLabel);

    // Shared caches and singletons. Font, primitive, animation and sprite-frame caches
    // join this list when they exist.
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    FileUtils::destroyInstance();
    AsyncTaskPool::destoryInstance();
    UserDefault::destroyInstance();
    GL::resetStateCache();
    RenderState::finalize();

    destroyTextureCache();
}

void Director::purgeDirector() {
    reset();
    // The last reference: deletes the director and clears the singleton.
    release();
}

void Director::restartDirector() {
    reset();
    // Pairs with the finalize in reset().
    RenderState::initialize();
    initTextureCache();
    // reset() unscheduled everything, the action manager included. Without this line actions would
    // no longer advance after a restart.
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    // Objects autoreleased before the restart are let go before the script engine hears of it. The
    // loop stays stopped after reset() until startAnimation runs, for instance through
    // runWithScene.
    PoolManager::getInstance()->getCurrentPool()->clear();

    if (ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine()) {
        ScriptEvent scriptEvent(kRestartGameEvent, nullptr);
        engine->sendEvent(&scriptEvent);
    }
}

void Director::purgeCachedData() {
    FileUtils::getInstance()->purgeCachedEntries();
}

// ---------------------------------------------------------------- projection

void Director::setProjection(Projection projection) {
    const Size size = _winSizeInPoints;
    setViewport();

    switch (projection) {
    case Projection::_2D: {
        loadIdentityMatrix(MatrixStackType::PROJECTION);
        Mat4 orthographic;
        // One unit is one point with the origin at the lower left: in a 960 by 640 window the
        // point (480, 320) lands in the centre of the view. Depths from -1024 to 1024 are kept.
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthographic);
        multiplyMatrix(MatrixStackType::PROJECTION, orthographic);
        loadIdentityMatrix(MatrixStackType::MODELVIEW);
        break;
    }
    case Projection::_3D: {
        const float zeye = getZEye();
        loadIdentityMatrix(MatrixStackType::PROJECTION);
        Mat4 perspective;
        Mat4 lookAt;
        // For a height of 640 the eye stands at about z = 553.3 and the far distance is 553.3 +
        // 320 = 873.3. Content is therefore visible from z = -320 up to about 543.3, which is 10
        // in front of the eye.
        Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &perspective);
        multiplyMatrix(MatrixStackType::PROJECTION, perspective);
        Mat4::createLookAt(Vec3(size.width / 2, size.height / 2, zeye), Vec3(size.width / 2, size.height / 2, 0),
                           Vec3(0, 1, 0), &lookAt);
        // The camera goes into the projection stack as perspective times lookAt, and the order
        // matters. The model-view stack can then start from identity, so nodes work in plain
        // window points.
        multiplyMatrix(MatrixStackType::PROJECTION, lookAt);
        loadIdentityMatrix(MatrixStackType::MODELVIEW);
        break;
    }
    case Projection::CUSTOM:
        // Whoever asked for a custom projection sets the stacks.
        break;
    }

    // Stored before the event goes out, so a listener that asks for the projection gets the new
    // one.
    _projection = projection;
    GL::markProjectionDirty();
    dispatch(_eventProjectionChanged);
}

// At this distance a vertical field of 60 degrees covers almost exactly the window height at z =
// 0. For 640 points the eye is at 553.3, and 2 * tan(30°) * 553.3 is about 639, so flat content
// keeps nearly the size it has in 2D.
float Director::getZEye() const { return _winSizeInPoints.height / 1.1566f; }

void Director::setViewport() {}

void Director::setGLDefaultValues() {
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(_projection);
}

void Director::setAlphaBlending(bool on) {
    if (on) {
        // This suits colours already multiplied by their alpha, since the source is added
        // unscaled. A source of 0.5 with alpha 0.5 over 0.8 gives 0.5 + 0.8 * 0.5 = 0.9.
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        // The source simply replaces what is there.
        GL::blendFunc(GL_ONE, GL_ZERO);
    }
}

void Director::setDepthTest(bool) {}

void Director::setClearColor(const Color4F& clearColor) {
    if (experimental::FrameBuffer* defaultFBO = experimental::FrameBuffer::getOrCreateDefaultFBO(_openGLView)) {
        defaultFBO->setClearColor(clearColor);
    }
}

Size Director::getWinSizeInPixels() const {
    // 480 by 320 points at a scale factor of 2 are 960 by 640 pixels.
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const { return Size::ZERO; }

Vec2 Director::getVisibleOrigin() const { return Vec2::ZERO; }

void Director::setContentScaleFactor(float scaleFactor) {
    if (scaleFactor == _contentScaleFactor) return;
    _contentScaleFactor = scaleFactor;
    _isStatusLabelUpdated = true;
}

Vec2 Director::convertToGL(const Vec2& uiPoint) const { return uiPoint; }

Vec2 Director::convertToUI(const Vec2& glPoint) const { return glPoint; }

// ---------------------------------------------------------------- matrix stacks

void Director::initMatrixStack() {
    // Each stack holds at least one matrix from here on, which is why the other methods may call
    // back() unchecked. Assigning also discards pushes that were never popped.
    _modelViewMatrixStack.assign(1, Mat4::IDENTITY);
    _projectionMatrixStack.assign(1, Mat4::IDENTITY);
    _textureMatrixStack.assign(1, Mat4::IDENTITY);
}

void Director::resetMatrixStack() { initMatrixStack(); }

std::vector<Mat4>* Director::stackOf(MatrixStackType type) {
    switch (type) {
    case MatrixStackType::MODELVIEW: return &_modelViewMatrixStack;
    case MatrixStackType::PROJECTION: return &_projectionMatrixStack;
    case MatrixStackType::TEXTURE: return &_textureMatrixStack;
    }
    // Reached only by a value outside the enum. The changing methods then do nothing, while
    // getMatrix answers with the model-view top.
    return nullptr;
}

void Director::pushMatrix(MatrixStackType type) {
    // The new top starts as a copy, so later changes build on the parent's matrix and vanish with
    // the pop. The argument refers into the same vector, which push_back handles even when it has
    // to grow.
    if (std::vector<Mat4>* stack = stackOf(type)) stack->push_back(stack->back());
}

void Director::popMatrix(MatrixStackType type) {
    // The bottom matrix stays: a stack without a top would leave getMatrix nothing to answer.
    std::vector<Mat4>* stack = stackOf(type);
    if (stack == nullptr) return;
    if (stack->size() > 1) {
        stack->pop_back();
    } else {
        log("Director: popMatrix on a stack with only its bottom matrix");
    }
}

void Director::loadIdentityMatrix(MatrixStackType type) {
    if (std::vector<Mat4>* stack = stackOf(type)) stack->back() = Mat4::IDENTITY;
}

void Director::loadMatrix(MatrixStackType type, const Mat4& mat) {
    if (std::vector<Mat4>* stack = stackOf(type)) stack->back() = mat;
}

void Director::multiplyMatrix(MatrixStackType type, const Mat4& mat) {
    // The new matrix goes on the right: with a parent P on top and a local matrix L, the top
    // becomes P * L.
    if (std::vector<Mat4>* stack = stackOf(type)) stack->back() = stack->back() * mat;
}

// The reference points into the stack's storage and may dangle after the next push or pop on that
// stack. Callers that keep the matrix need a copy, as the two getters below return.
const Mat4& Director::getMatrix(MatrixStackType type) const {
    switch (type) {
    case MatrixStackType::PROJECTION: return _projectionMatrixStack.back();
    case MatrixStackType::TEXTURE: return _textureMatrixStack.back();
    case MatrixStackType::MODELVIEW: break;
    }
    return _modelViewMatrixStack.back();
}

Mat4 Director::getProjectionMatrix() const { return getMatrix(MatrixStackType::PROJECTION); }

Mat4 Director::getModelViewMatrix() const { return getMatrix(MatrixStackType::MODELVIEW); }

// ---------------------------------------------------------------- statistics

void Director::showStats() {}

void Director::calculateMPF() {}

void Director::createStatsLabel() {}

// ---------------------------------------------------------------- display link

void DisplayLinkDirector::mainLoop() {
    if (_purgeDirectorInNextLoop) {
        // Cleared first because purgeDirector normally deletes this object; no member may be
        // touched after it. If a restart was requested as well, the purge wins.
        _purgeDirectorInNextLoop = false;
        purgeDirector();
    } else if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restartDirector();
    } else if (!_invalid) {
        drawScene();
        // Objects autoreleased during the frame live until it has been drawn and are released
        // here.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

void DisplayLinkDirector::setAnimationInterval(float interval) {
    _animationInterval = interval;
    // Restarting a running loop also zeroes the next delta, so the time around the change is not
    // passed to the scheduler. A stopped loop just stores the interval and stays stopped.
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

void DisplayLinkDirector::startAnimation() {
    long seconds = 0;
    long microseconds = 0;
    // If the clock fails the old time stays, which does no harm at first because the next delta is
    // forced to zero below.
    if (s_wallClock(&seconds, &microseconds)) {
        _lastUpdateSeconds = seconds;
        _lastUpdateMicroseconds = microseconds;
    }
    _invalid = false;
    _tsThreadId = std::this_thread::get_id();
    setNextDeltaTimeZero(true);
}

// Only drawing stops. mainLoop checks the purge and restart flags first, so both still work on a
// stopped loop.
void DisplayLinkDirector::stopAnimation() { _invalid = true; }

// ---------------------------------------------------------------- older names

void kmGLPushMatrix() { Director::getInstance()->pushMatrix(MatrixStackType::MODELVIEW); }

void kmGLPopMatrix() { Director::getInstance()->popMatrix(MatrixStackType::MODELVIEW); }

void kmGLLoadMatrix(const Mat4& mat) { Director::getInstance()->loadMatrix(MatrixStackType::MODELVIEW, mat); }

void kmGLTranslatef(float x, float y, float z) {
    Mat4 translation;
    Mat4::createTranslation(x, y, z, &translation);
    // Multiplied onto the current top, so the offset is measured in the axes of the transform
    // already there.
    Director::getInstance()->multiplyMatrix(MatrixStackType::MODELVIEW, translation);
}

const char* tesseraVersion() { return "tessera-3.10"; }

} // namespace tessera
