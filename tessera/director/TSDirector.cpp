#include "tessera/director/TSDirector.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "tessera/core/math/TSVec4.h"

#include "tessera/3d/TSAnimation3D.h"
#include "tessera/actions/TSTransition.h"
#include "tessera/3d/TSSprite3DCache.h"
#include "tessera/3d/TSSprite3DMaterial.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/core/TSAsyncTaskPool.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/platform/TSConfiguration.h"
#include "tessera/director/TSConsole.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/platform/TSUserDefault.h"
#include "tessera/events/TSEventCustom.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/platform/TSApplication.h"
#include "tessera/platform/TSConfiguration.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/TSUserDefault.h"
#include "tessera/renderer/TSFrameBuffer.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderState.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSAnimationCache.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSClippingNode.h"
#include "tessera/scene2d/TSDrawingPrimitives.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"
#include "tessera/text/TSFontAtlasCache.h"
#include "tessera/text/TSFontFNT.h"
#include "tessera/text/TSFontFreeType.h"
#include "tessera/text/TSLabelAtlas.h"

namespace tessera {

const char* Director::EVENT_PROJECTION_CHANGED = EngineServices::EVENT_PROJECTION_CHANGED;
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

void resetSharedMatrixStack() {
    if (s_sharedDirector != nullptr) s_sharedDirector->resetMatrixStack();
}

// The director's services for the layers below it. Each call goes to the current director,
// made on first use as Director::getInstance makes it, so lower code that runs before the
// application touched the director finds it as before.
class DirectorServices final : public EngineServices {
public:
    Scheduler* getScheduler() const override { return Director::getInstance()->getScheduler(); }
    ActionManager* getActionManager() const override { return Director::getInstance()->getActionManager(); }
    EventDispatcher* getEventDispatcher() const override { return Director::getInstance()->getEventDispatcher(); }
    Renderer* getRenderer() const override { return Director::getInstance()->getRenderer(); }
    TextureCache* getTextureCache() const override { return Director::getInstance()->getTextureCache(); }
    GLView* getOpenGLView() const override { return Director::getInstance()->getOpenGLView(); }
    Scene* getRunningScene() const override { return Director::getInstance()->getRunningScene(); }

    void dispatchEvent(Event* event) override {
        if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
            dispatcher->dispatchEvent(event);
        }
    }
    void replaceScene(Scene* scene) override { Director::getInstance()->replaceScene(scene); }
    bool isSendCleanupToScene() const override { return Director::getInstance()->isSendCleanupToScene(); }
    void mainLoop() override { Director::getInstance()->mainLoop(); }
    void drawScene() override { Director::getInstance()->drawScene(); }

    const Size& getWinSize() const override { return Director::getInstance()->getWinSize(); }
    Size getWinSizeInPixels() const override { return Director::getInstance()->getWinSizeInPixels(); }
    Size getVisibleSize() const override { return Director::getInstance()->getVisibleSize(); }
    Vec2 getVisibleOrigin() const override { return Director::getInstance()->getVisibleOrigin(); }
    float getContentScaleFactor() const override { return Director::getInstance()->getContentScaleFactor(); }
    float getZEye() const override { return Director::getInstance()->getZEye(); }
    Vec2 convertToGL(const Vec2& uiPoint) const override { return Director::getInstance()->convertToGL(uiPoint); }
    void setWinSizeInPoints(const Size& size) override { Director::getInstance()->setWinSizeInPoints(size); }
    void setGLDefaultValues() override { Director::getInstance()->setGLDefaultValues(); }
    void setDefaultViewport(float left, float bottom, float width, float height) override {
        Camera::setDefaultViewport(experimental::Viewport(left, bottom, width, height));
    }

    Projection getProjection() const override { return Director::getInstance()->getProjection(); }
    void setProjection(Projection projection) override { Director::getInstance()->setProjection(projection); }
    void setViewport() override { Director::getInstance()->setViewport(); }
    void pushMatrix(MatrixStackType type) override { Director::getInstance()->pushMatrix(type); }
    void popMatrix(MatrixStackType type) override { Director::getInstance()->popMatrix(type); }
    void loadIdentityMatrix(MatrixStackType type) override { Director::getInstance()->loadIdentityMatrix(type); }
    void loadMatrix(MatrixStackType type, const Mat4& mat) override {
        Director::getInstance()->loadMatrix(type, mat);
    }
    void multiplyMatrix(MatrixStackType type, const Mat4& mat) override {
        Director::getInstance()->multiplyMatrix(type, mat);
    }
    const Mat4& getMatrix(MatrixStackType type) const override { return Director::getInstance()->getMatrix(type); }
};

DirectorServices s_services;

// Registered before main: a program linking this library has the services from the start.
struct RegisterServices {
    RegisterServices() { EngineServices::setInstance(&s_services); }
} s_registerServices;

} // namespace

// The library's link options name this symbol, so every program linking the library keeps
// this file, and with it the registration above, even when it never calls the director.
extern "C" const int tessera_director_services = 1;

void Director::setWallClock(WallClock clock) { setDirectorWallClock(clock); }

Director* Director::getInstance() {
    if (s_sharedDirector == nullptr) {
        s_sharedDirector = new (std::nothrow) DisplayLinkDirector();
        TSASSERT(s_sharedDirector != nullptr, "no memory for the director");
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

Director::Director() {}

Director::~Director() {
    // Its thread posts to our scheduler: it ends before anything goes.
    if (_console != nullptr) _console->stop();
    TS_SAFE_RELEASE(_FPSLabel);
    TS_SAFE_RELEASE(_drawnVerticesLabel);
    TS_SAFE_RELEASE(_drawnBatchesLabel);
    TS_SAFE_RELEASE(_runningScene);
    TS_SAFE_RELEASE(_notificationNode);
    TS_SAFE_RELEASE(_scheduler);
    TS_SAFE_RELEASE(_actionManager);
    TS_SAFE_RELEASE(_defaultFBO);
    TS_SAFE_RELEASE(_openGLView);
    delete _eventBeforeUpdate;
    delete _eventAfterUpdate;
    delete _eventAfterDraw;
    delete _eventAfterVisit;
    delete _eventProjectionChanged;
    delete _renderer;
    TS_SAFE_RELEASE_NULL(_console);
    TS_SAFE_RELEASE(_eventDispatcher);
    Configuration::destroyInstance();
    for (Scene* scene : _scenesStack) scene->release();
    _scenesStack.clear();
    for (TakenScenes& taken : _takenInFrame) {
        TS_SAFE_RELEASE(taken.running);
        for (Scene* scene : taken.stack) scene->release();
        TS_SAFE_RELEASE(taken.notification);
        if (taken.textureCache != nullptr) taken.textureCache->waitForQuit();
        TS_SAFE_RELEASE(taken.textureCache);
        AsyncTaskPool::destroy(taken.taskPool);
    }
    _takenInFrame.clear();
    if (GLProgram::getFrameSource() == this) GLProgram::setFrameSource(nullptr);
    if (s_sharedDirector == this) {
        s_sharedDirector = nullptr;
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
    _console = new Console();

    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    // Actions step before every other per-frame update.
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    AsyncTaskPool::setScheduler(_scheduler);

    _eventDispatcher = new EventDispatcher();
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
        _oldAnimationInterval = _animationInterval = static_cast<float>(1.0 / fps);
    } else {
        log("Director: ignoring tessera.fps %g", fps);
        _oldAnimationInterval = _animationInterval = 1.0f / 60;
    }

    _displayStats = conf->getValue("tessera.display_fps", Value(false)).asBool();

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

    const std::string pngFormat =
        conf->getValue("tessera.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pngFormat == "rgba8888") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    } else if (pngFormat == "rgba4444") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    } else if (pngFormat == "rgba5551") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);
    }

    const bool pvrPremultiplied =
        conf->getValue("tessera.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool();
    Image::setPVRImagesHavePremultipliedAlpha(pvrPremultiplied);
}

void Director::setOpenGLView(GLView* openGLView) {
    if (_openGLView == openGLView) return;
    Configuration::getInstance()->gatherGPUInfo();
    TS_SAFE_RETAIN(openGLView);
    TS_SAFE_RELEASE(_openGLView);
    _openGLView = openGLView;
    _winSizeInPoints = openGLView != nullptr ? openGLView->getDesignResolutionSize() : Size::ZERO;
    _isStatusLabelUpdated = true;
    if (openGLView != nullptr) {
        setGLDefaultValues();
        _renderer->initGLView();
    }
    if (_eventDispatcher != nullptr) _eventDispatcher->setEnabled(true);
    TS_SAFE_RELEASE(_defaultFBO);
    _defaultFBO = experimental::FrameBuffer::getOrCreateDefaultFBO(openGLView);
    TS_SAFE_RETAIN(_defaultFBO);
}

// Every frame and every new node reach the services through the director: a null one is
// refused and the current one stays.
void Director::setScheduler(Scheduler* scheduler) {
    if (_scheduler == scheduler) return;
    if (scheduler == nullptr) {
        log("Director: setScheduler needs a scheduler; the current one stays");
        return;
    }
    TS_SAFE_RETAIN(scheduler);
    TS_SAFE_RELEASE(_scheduler);
    _scheduler = scheduler;
}

void Director::setActionManager(ActionManager* actionManager) {
    if (_actionManager == actionManager) return;
    if (actionManager == nullptr) {
        log("Director: setActionManager needs an action manager; the current one stays");
        return;
    }
    TS_SAFE_RETAIN(actionManager);
    // The scheduler steps the director's manager each frame through a bare pointer: the step
    // moves to the new one, so that no frame steps the old one after its last release.
    if (_scheduler != nullptr) {
        _scheduler->unscheduleUpdate(_actionManager);
        _scheduler->scheduleUpdate(actionManager, Scheduler::PRIORITY_SYSTEM, false);
    }
    TS_SAFE_RELEASE(_actionManager);
    _actionManager = actionManager;
}

void Director::setEventDispatcher(EventDispatcher* dispatcher) {
    if (_eventDispatcher == dispatcher) return;
    if (dispatcher == nullptr) {
        log("Director: setEventDispatcher needs an event dispatcher; the current one stays");
        return;
    }
    TS_SAFE_RETAIN(dispatcher);
    TS_SAFE_RELEASE(_eventDispatcher);
    _eventDispatcher = dispatcher;
}

void Director::setNotificationNode(Node* node) {
    if (node == _notificationNode) return;
    // Set by a handler of what a reset ends (the old notification node's exit, say): it would
    // enter for a director that drops it unended, or that a new game already set up.
    if (node != nullptr && _tearingDown) {
        log("Director: setNotificationNode while the director resets: the node is not set");
        return;
    }
    if (node != nullptr && !mayBeNotificationNode(node)) return;
    // The node is the director's before the old one's handlers run, and the old one is
    // held across them: a handler that sets a node again neither ends the old node twice
    // nor frees it under this call. The new node enters unless a handler set another.
    TS_SAFE_RETAIN(node);
    Node* old = _notificationNode;
    _notificationNode = node;
    if (old != nullptr) endNotificationNode(old, true);
    if (node == nullptr || _notificationNode != node) return;
    // The old node's handlers may have put it in a tree or run it meanwhile.
    if (!mayBeNotificationNode(node)) {
        _notificationNode = nullptr;
        node->release();
        return;
    }
    node->retain();
    node->onEnter();
    if (_notificationNode == node) node->onEnterTransitionDidFinish();
    node->release();
}

bool Director::mayBeNotificationNode(Node* node) const {
    // Entered here as well as where it runs, it would run in two places, and be taken out
    // there under the director.
    if (node->getParent() != nullptr || node->isRunning()) {
        log("Director: setNotificationNode: the node has a parent or runs already (a running scene or "
            "transition); the current one stays");
        return false;
    }
    // A transition runs over the running scene, not over a scene run elsewhere, and brings in
    // a scene that no one runs (one kept as a child leaves its tree).
    auto* transition = dynamic_cast<TransitionScene*>(node);
    if (transition == nullptr || !transition->isTransitionScene()) return true;
    Scene* in = transition->getInScene();
    Scene* out = transition->_outScene;
    if ((in->isRunning() && in->getParent() == nullptr) || (out->isRunning() && out != _runningScene)) {
        log("Director: setNotificationNode: the transition's scenes run elsewhere; the current one stays");
        return false;
    }
    return true;
}

int Director::scenesOf(Node* node, Node* scenes[3]) {
    int count = 0;
    if (node == nullptr) return count;
    scenes[count++] = node;
    auto* transition = dynamic_cast<TransitionScene*>(node);
    if (transition != nullptr && transition->isTransitionScene()) {
        scenes[count++] = transition->getInScene();
        scenes[count++] = transition->_outScene;
    }
    return count;
}

bool Director::notificationNodeShares(Scene* scene) const {
    Node* ours[3];
    Node* theirs[3];
    const int ourCount = scenesOf(_notificationNode, ours);
    const int theirCount = scenesOf(scene, theirs);
    for (int i = 0; i < ourCount; ++i) {
        for (int j = 0; j < theirCount; ++j) {
            if (ours[i] == theirs[j]) return true;
        }
    }
    return false;
}

void Director::endNotificationNode(Node* old, bool cleanup) {
    // Running clipping nodes that use it as their stencil keep it running; one that comes to
    // run as a scene (no cleanup) leaves here and enters there.
    if (cleanup && ClippingNode::keepRunningAsStencil(old)) {
        old->release();
        return;
    }
    if (old->isRunning()) {
        TransitionScene::startExitOnce(old);
        old->onExit();
    }
    if (cleanup && !old->isRunning()) old->cleanup();
    old->release();
}

void Director::initTextureCache() { _textureCache = new (std::nothrow) TextureCache(); }

namespace {

// A texture cache that goes: its loads still pending are dropped with it, also those
// answered in the pass whose callback is dropping it.
void endTextureCache(TextureCache* cache) {
    cache->waitForQuit();
    cache->unbindAllImageAsync();
    cache->release();
}

} // namespace

void Director::destroyTextureCache() {
    if (_textureCache == nullptr) return;
    endTextureCache(_textureCache);
    _textureCache = nullptr;
}

void Director::dispatch(EventCustom* event) {
    if (_eventDispatcher != nullptr) _eventDispatcher->dispatchEvent(event);
}

// ---------------------------------------------------------------- frame

bool Director::refuseInsideFrame(const char* what) const {
    if (!_inFrame) return false;
    log("Director: %s inside a frame or a teardown is ignored", what);
    return true;
}

void Director::drawScene() {
    if (refuseInsideFrame("drawScene")) return;
    _inFrame = true;
    calculateDeltaTime();

    if (_openGLView != nullptr) _openGLView->pollEvents();

    if (!_paused) {
        dispatch(_eventBeforeUpdate);
        _scheduler->update(_deltaTime);
        dispatch(_eventAfterUpdate);
    }

    _renderer->clear();
    experimental::FrameBuffer::clearAllFBOs();

    // A scene change asked for during the last frame takes effect now; one asked for after
    // a reset in this frame waits for the next, so that the scenes the reset took leave first.
    if (_nextScene != nullptr && !_resetAtFrameEnd) setNextScene();

    pushMatrix(MatrixStackType::MODELVIEW);

    // Held across the step and the drawing: a contact or draw handler may reset the director
    // or change scenes. A scene the director let go of meanwhile is not drawn.
    if (Scene* scene = _runningScene) {
        scene->retain();
        scene->stepPhysicsAndNavigation(_deltaTime);
        if (_runningScene == scene) {
            _renderer->clearDrawStats();
            scene->render(_renderer);
            dispatch(_eventAfterVisit);
        }
        scene->release();
    }

    if (Node* notification = _notificationNode) {
        notification->retain();
        notification->visit(_renderer, Mat4::IDENTITY, 0);
        notification->release();
    }

    if (_displayStats) showStats();

    // Draws what the notification node and the statistics queued.
    _renderer->render();
    // A render texture begun in this frame and never ended (a script error between its begin
    // and end) would take every later command into its queue, which nothing draws again.
    if (_renderer->closeOpenGroups()) {
        log("Director: a render texture's begin had no end in this frame; drawing goes to the screen again");
    }

    dispatch(_eventAfterDraw);

    popMatrix(MatrixStackType::MODELVIEW);

    _totalFrames++;

    if (_openGLView != nullptr) _openGLView->swapBuffers();

    if (_displayStats) calculateMPF();
    _inFrame = false;
    if (_resetAtFrameEnd) finishResetAfterFrame();
}

void Director::calculateDeltaTime() {
    long seconds = 0;
    long microseconds = 0;
    if (!readDirectorWallClock(&seconds, &microseconds)) {
        _deltaTime = 0;
        return;
    }

    if (_nextDeltaTimeZero) {
        _deltaTime = 0;
        _nextDeltaTimeZero = false;
    } else {
        _deltaTime = static_cast<float>(seconds - _lastUpdateSeconds) +
                     static_cast<float>(microseconds - _lastUpdateMicroseconds) / 1000000.0f;
        if (_deltaTime < 0) _deltaTime = 0;
    }

    _lastUpdateSeconds = seconds;
    _lastUpdateMicroseconds = microseconds;
}

void Director::pause() {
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
    _sendCleanupToScene = false;
    scene->retain();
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

    // The pending scene goes; the running scene, when it is the one pending, leaves in
    // setNextScene with its exit calls there. One that runs was entered by what runs it (a
    // transition bringing it in), not by the director, and stays as it is there. The
    // handlers called here may change scenes or reset the director: the scene is held, and
    // the stack looked at again after them.
    scene->retain();
    if (Scene* pending = _nextScene) {
        _nextScene = nullptr;
        if (pending != _runningScene && !pending->isRunning()) {
            pending->retain();
            pending->cleanup();
            pending->release();
        }
    }

    _sendCleanupToScene = true;
    // The running scene stays alive through _runningScene until setNextScene.
    if (_scenesStack.empty()) {
        _scenesStack.push_back(scene);
    } else {
        _scenesStack.back()->release();
        _scenesStack.back() = scene;
    }
    _nextScene = scene;
}

void Director::popScene() {
    TSASSERT(_runningScene != nullptr, "popScene without a running scene");
    if (_scenesStack.empty()) return;

    _scenesStack.back()->release();
    _scenesStack.pop_back();
    if (_scenesStack.empty()) {
        // The end: a change still pending named a scene the stack no longer holds, and the
        // running scene draws this frame as after one pop on the last scene.
        _nextScene = nullptr;
        end();
    } else {
        _sendCleanupToScene = true;
        _nextScene = _scenesStack.back();
    }
}

void Director::popToRootScene() { popToSceneStackLevel(1); }

void Director::popToSceneStackLevel(int level) {
    if (level == 0) {
        end();
        return;
    }
    if (level < 0 || static_cast<size_t>(level) >= _scenesStack.size()) return;

    // Each scene leaves the stack before its cleanup: the handlers may push, pop or replace
    // scenes, or reset the director. Only the scenes above the level now go. The running
    // scene, on top or under scenes pushed in this frame, leaves through setNextScene, with
    // its exit calls there. The others were left already or never entered by the director;
    // one that runs is run by something else (a transition bringing it in) and stays so.
    for (size_t going = _scenesStack.size() - static_cast<size_t>(level);
         going > 0 && _scenesStack.size() > static_cast<size_t>(level); --going) {
        Scene* current = _scenesStack.back();
        _scenesStack.pop_back();
        if (current != _runningScene && !current->isRunning()) current->cleanup();
        current->release();
    }

    _nextScene = _scenesStack.empty() ? nullptr : _scenesStack.back();
    _sendCleanupToScene = true;
}

bool Director::isOnSceneStack(const Scene* scene) const {
    return std::find(_scenesStack.begin(), _scenesStack.end(), scene) != _scenesStack.end();
}

void Director::setNextScene() {
    // The frame's changes led back to the running scene (a push and a pop, a replace by
    // itself): their sum changes nothing, and the scene goes on with what it runs.
    if (_nextScene == _runningScene) {
        _nextScene = nullptr;
        return;
    }
    // A scene runs in one place: the notification node that the director comes to run (or
    // a transition brings in) leaves its place beside the scenes first, and a transition set
    // as the notification node goes with the scene it runs over or brings in. Its handlers
    // may change scenes again, or reset the director.
    if (notificationNodeShares(_runningScene) || notificationNodeShares(_nextScene)) {
        Node* coming[3];
        const int count = scenesOf(_nextScene, coming);
        // Not cleaned up when it comes to run, as a scene kept as a child leaves its tree.
        const bool comesToRun = std::find(coming, coming + count, _notificationNode) != coming + count;
        Node* old = _notificationNode;
        _notificationNode = nullptr;
        endNotificationNode(old, !comesToRun);
        if (_nextScene == nullptr || _nextScene == _runningScene) {
            _nextScene = nullptr;
            return;
        }
    }
    Scene* leaving = _runningScene;
    // A transition starts and ends its scenes itself, from the running scene of its making:
    // one that comes back (popped to, or pushed again) leaves the running scene to go here.
    auto* newTransition = _nextScene != nullptr && _nextScene->isTransitionScene()
                              ? dynamic_cast<TransitionScene*>(_nextScene)
                              : nullptr;
    const bool newIsTransition = newTransition != nullptr && newTransition->_outScene == leaving;
    // What a leaving transition brings in, judged before its handlers: one of them may put
    // the transition in a tree, where it is a plain scene that lets its scenes go.
    auto* transition = leaving != nullptr && leaving->isTransitionScene() ? dynamic_cast<TransitionScene*>(leaving) : nullptr;
    Scene* bringingIn = transition != nullptr ? transition->getInScene() : nullptr;

    // The handlers called below may change scenes again or reset the director: each scene
    // is held while it is called, and the scene that comes is the one pending after the
    // leaving scene's calls.
    TS_SAFE_RETAIN(leaving);
    TS_SAFE_RETAIN(bringingIn);
    bool exited = false;
    bool cleanedUp = false;
    // Running clipping nodes elsewhere (under the notification node) that use it as their
    // stencil keep it running: it neither leaves nor is cleaned up, and it is theirs to take out.
    if (!newIsTransition && leaving != nullptr && ClippingNode::keepRunningAsStencil(leaving)) {
        exited = true;
        cleanedUp = true;
    } else if (!newIsTransition && leaving != nullptr) {
        _leaving = leaving;
        // A handler of the notification node ended before may have told it already.
        TransitionScene::startExitOnce(leaving);
        if (_runningScene == leaving) {
            exited = true;
            if (leaving->isRunning()) leaving->onExit();
        }
        // Still on the stack, it was pushed over and comes back with what it runs.
        if (_runningScene == leaving && !isOnSceneStack(leaving)) {
            cleanedUp = true;
            leaving->cleanup();
        }
        _leaving = nullptr;
    }
    if (_runningScene != leaving && leaving != nullptr) {
        // A reset inside one of its handlers let go of the scenes and left this one, whose
        // leave was under way, to finish it here, for good.
        if (!exited && leaving->isRunning()) leaving->onExit();
        if (!cleanedUp) leaving->cleanup();
        leaving->release();  // the running scene's reference, which the reset left to us
        leaving->release();
        TS_SAFE_RELEASE(bringingIn);
        return;
    }

    Scene* coming = _nextScene;
    _nextScene = nullptr;
    TS_SAFE_RETAIN(coming);
    _runningScene = coming;
    TS_SAFE_RELEASE(leaving);  // the running scene's reference

    // A transition that leaves has entered its incoming scene already; any other scene that
    // comes after it (the transition was replaced, pushed over or popped) enters here.
    const bool enteredByTransition = transition != nullptr && bringingIn == coming;
    if (transition != nullptr && !enteredByTransition && !newIsTransition) {
        // The scene it was bringing in leaves with it, for good unless the stack holds it.
        Scene* incoming = bringingIn;
        if (incoming != nullptr && incoming->isRunning()) {
            incoming->retain();
            // Judged before its handlers, which may reset the director and empty the stack.
            const bool kept = isOnSceneStack(incoming);
            TransitionScene::startExitOnce(incoming);
            if (incoming->isRunning()) incoming->onExit();
            if (!kept) incoming->cleanup();
            incoming->release();
        }
    }
    if (!enteredByTransition && coming != nullptr) {
        TS_SAFE_RETAIN(coming);
        // A scene runs in one place: kept as a child somewhere (added to a node while it
        // waited on the stack), it leaves that tree, which would otherwise run it a second
        // time when it enters.
        if (coming->getParent() != nullptr) coming->removeFromParentAndCleanup(false);
        // So does a scene that running clipping nodes entered as their stencil: it leaves there,
        // and they use it as it runs here.
        if (ClippingNode::stopRunningAsStencil(coming)) {
            TransitionScene::startExitOnce(coming);
            if (coming->isRunning()) coming->onExit();
        }
        if (_runningScene == coming) coming->onEnter();
        if (_runningScene == coming) coming->onEnterTransitionDidFinish();
        coming->release();
    }
    TS_SAFE_RELEASE(bringingIn);
    TS_SAFE_RELEASE(leaving);
}

void Director::end() { _purgeDirectorInNextLoop = true; }

void Director::restart() { _restartDirectorInNextLoop = true; }

namespace {

// The caches' teardown leaves the matrix stacks at identity: drawing and every touch's
// conversion need the projection back.
void restoreProjection(Director* director) {
    if (director->getOpenGLView() != nullptr) director->setProjection(director->getProjection());
}

} // namespace

void Director::reset() {
    // A reset that a handler asks for while this one tears the scenes down is this reset.
    if (_tearingDown) return;
    if (_inFrame) {
        letGoInsideFrame();
        return;
    }
    tearDown();
    // What every later frame, node and texture needs comes back at once, so that a script
    // can build its game again right after the reset.
    RenderState::initialize();
    initTextureCache();
    restoreProjection(this);
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
}


// The frame under way (a physics step, the renderer's pass, a touch dispatch) still uses the
// scenes and the caches: what the script sees changes now, what frees waits for the frame's end.
void Director::letGoInsideFrame() {
    TakenScenes taken = takeScenes();
    // The loads the script asks for after the call belong to the new game: they go to a
    // cache and a task pool of its own from now on. The old cache stays for what the frame
    // still draws; the old ones go with the old scenes, their pending loads dropped.
    taken.textureCache = _textureCache;
    initTextureCache();
    taken.taskPool = AsyncTaskPool::takeInstance();
    _takenInFrame.push_back(taken);
    _scheduler->unscheduleAll();
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    if (_eventDispatcher != nullptr) _eventDispatcher->removeAllEventListeners();
    stopAnimation();
    _resetAtFrameEnd = true;
}

void Director::finishResetAfterFrame() {
    _resetAtFrameEnd = false;
    _tearingDown = true;
    const bool inFrame = _inFrame;
    _inFrame = true;
    std::vector<TakenScenes> taken;
    taken.swap(_takenInFrame);
    for (TakenScenes& scenes : taken) endTakenScenes(scenes);
    // What the script ran, scheduled, listened to or loaded after asking stays: it is the
    // new game, and so are the texture cache and the task pool the reset made.
    TS_SAFE_RELEASE_NULL(_FPSLabel);
    TS_SAFE_RELEASE_NULL(_drawnBatchesLabel);
    TS_SAFE_RELEASE_NULL(_drawnVerticesLabel);
    tearDownSharedCaches(taken);
    _inFrame = inFrame;
    _tearingDown = false;
    RenderState::initialize();
    restoreProjection(this);
}

Director::TakenScenes Director::takeScenes() {
    TakenScenes taken;
    // The scene setNextScene is taking out finishes leaving there, with its running reference.
    if (_runningScene != _leaving) taken.running = _runningScene;
    _runningScene = nullptr;
    _nextScene = nullptr;
    taken.stack.swap(_scenesStack);
    _scenesStack.reserve(kSceneStackCapacity);
    taken.notification = _notificationNode;
    _notificationNode = nullptr;
    return taken;
}

void Director::endForGood(Node* node) {
    node->retain();
    // Told once: it may have heard its exit start already.
    TransitionScene::startExitOnce(node);
    if (node->isRunning()) node->onExit();
    // A handler may have run it again elsewhere (in the new game's tree): it is that tree's.
    if (!node->isRunning()) node->cleanup();
    node->release();
}

void Director::endTakenScenes(TakenScenes& taken) {
    // The handlers called here may push, pop or replace scenes: the director no longer holds
    // these, so nothing they do reaches them.
    Scene* incoming = nullptr;
    if (Scene* running = taken.running) {
        // A transition takes its incoming scene out as it leaves without the director
        // running it; that scene goes with it.
        if (auto* transition = running->isTransitionScene() ? dynamic_cast<TransitionScene*>(running) : nullptr) {
            incoming = transition->getInScene();
            if (std::find(taken.stack.begin(), taken.stack.end(), incoming) != taken.stack.end()) incoming = nullptr;
            TS_SAFE_RETAIN(incoming);
        }
        endForGood(running);
        if (incoming != nullptr) {
            endForGood(incoming);
            incoming->release();
        }
    }
    // The scenes under the running one go for good too: cleaned up, so that the actions
    // they still hold, which hold their nodes, go with them.
    for (Scene* scene : taken.stack) {
        if (scene != taken.running) endForGood(scene);
    }
    for (Scene* scene : taken.stack) scene->release();
    TS_SAFE_RELEASE_NULL(taken.running);
    taken.stack.clear();
    if (Node* notification = taken.notification) {
        taken.notification = nullptr;
        endForGood(notification);
        notification->release();
    }
}

void Director::tearDown() {
    _tearingDown = true;
    const bool inFrame = _inFrame;
    _inFrame = true;
    // The director lets go of its scenes before their handlers run: these may push, pop or
    // replace scenes, and what they leave is dropped after them.
    TakenScenes taken = takeScenes();
    endTakenScenes(taken);

    _scheduler->unscheduleAll();
    if (_eventDispatcher != nullptr) _eventDispatcher->removeAllEventListeners();

    // Scenes that handlers pushed meanwhile never ran.
    for (Scene* scene : _scenesStack) scene->release();
    _scenesStack.clear();
    _scenesStack.reserve(kSceneStackCapacity);
    _nextScene = nullptr;
    TS_SAFE_RELEASE_NULL(_notificationNode);

    stopAnimation();

    TS_SAFE_RELEASE_NULL(_FPSLabel);
    TS_SAFE_RELEASE_NULL(_drawnBatchesLabel);
    TS_SAFE_RELEASE_NULL(_drawnVerticesLabel);

    // The task pool goes with the work the old game asked of it, before the file utilities
    // its tasks read through.
    AsyncTaskPool::destoryInstance();
    tearDownSharedCaches({});
    destroyTextureCache();
    _inFrame = inFrame;
    _tearingDown = false;
}

void Director::tearDownSharedCaches(const std::vector<TakenScenes>& going) {
    // The loading threads read files through the file utilities: they stop before those go.
    // The pools a reset took end with the work asked of them before it; the current one,
    // the new game's, keeps its work for when its workers are back.
    for (const TakenScenes& taken : going) AsyncTaskPool::destroy(taken.taskPool);
    AsyncTaskPool::holdWorkers();
    if (_textureCache != nullptr) _textureCache->waitForQuit();
    for (const TakenScenes& taken : going) {
        if (taken.textureCache != nullptr) taken.textureCache->waitForQuit();
    }
    // Animations hold sprite frames, which hold textures: drop them in that order.
    FontFNT::purgeCachedData();
    FontFreeType::shutdownFreeType();
    DrawPrimitives::free();
    // 3D sprite records hold vertex buffers and program states: gone before the programs.
    Sprite3DCache::destroyInstance();
    Animation3DCache::destroyInstance();
    Sprite3DMaterial::releaseBuiltInMaterial();
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    FileUtils::destroyInstance();
    UserDefault::destroyInstance();
    GL::resetStateCache();
    RenderState::finalize();

    for (const TakenScenes& taken : going) {
        if (taken.textureCache != nullptr) endTextureCache(taken.textureCache);
    }
    AsyncTaskPool::resumeWorkers();
}

void Director::purgeDirector() {
    tearDown();
    // Nothing steps this director again. The actions it still runs (on nodes outside the
    // tree: a transition's incoming scene, a node the script keeps) hold their nodes, and
    // the work other threads handed over holds what it was for (a model being loaded); those
    // nodes hold the scheduler and the action manager, so none of them would ever go.
    // Nodes made under it may outlive it and be given actions after: they are refused.
    _actionManager->retire();
    _scheduler->discardQueuedFunctions();
    if (_openGLView != nullptr) {
        _openGLView->end();
        TS_SAFE_RELEASE_NULL(_openGLView);
    }
    // The last reference: deletes the director and clears the singleton.
    release();
}

void Director::restartDirector() {
    reset();
    // What the old game queued between frames (a render texture it drew into and let go of)
    // goes with it: the pool below frees what those commands point at.
    _renderer->clean();
    _renderer->closeOpenGroups();
    PoolManager::getInstance()->getCurrentPool()->clear();

    if (ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine()) {
        ScriptEvent scriptEvent(kRestartGameEvent, nullptr);
        engine->sendEvent(&scriptEvent);
    }
}

void Director::purgeCachedData() {
    FontFNT::purgeCachedData();
    FontAtlasCache::purgeCachedData();
    // Frames first: a frame held only by its cache keeps its texture in use.
    SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
    if (s_sharedDirector != nullptr && s_sharedDirector->getOpenGLView() != nullptr && _textureCache != nullptr) {
        _textureCache->removeUnusedTextures();
        log("%s\n", _textureCache->getCachedTextureInfo().c_str());
    }
    FileUtils::getInstance()->purgeCachedEntries();
    // Animations are read again after a hot update; running actions keep theirs.
    Animation3DCache::getInstance()->removeAllAnimations();
}

// ---------------------------------------------------------------- projection

void Director::setProjection(Projection projection) {
    const Size size = _winSizeInPoints;
    setViewport();

    switch (projection) {
    case Projection::_2D: {
        loadIdentityMatrix(MatrixStackType::PROJECTION);
        Mat4 orthographic;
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
        Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &perspective);
        multiplyMatrix(MatrixStackType::PROJECTION, perspective);
        Mat4::createLookAt(Vec3(size.width / 2, size.height / 2, zeye), Vec3(size.width / 2, size.height / 2, 0),
                           Vec3(0, 1, 0), &lookAt);
        multiplyMatrix(MatrixStackType::PROJECTION, lookAt);
        loadIdentityMatrix(MatrixStackType::MODELVIEW);
        break;
    }
    case Projection::CUSTOM:
        // Whoever asked for a custom projection sets the stacks.
        break;
    }

    _projection = projection;
    GL::markProjectionDirty();
    dispatch(_eventProjectionChanged);
}

float Director::getZEye() const { return _winSizeInPoints.height / 1.1566f; }

void Director::setViewport() {
    if (_openGLView != nullptr) {
        _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
    }
}

void Director::setGLDefaultValues() {
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(_projection);
}

void Director::setAlphaBlending(bool on) {
    if (on) {
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        GL::blendFunc(GL_ONE, GL_ZERO);
    }
}

void Director::setDepthTest(bool on) { _renderer->setDepthTest(on); }

void Director::setClearColor(const Color4F& clearColor) {
    _renderer->setClearColor(clearColor);
    if (experimental::FrameBuffer* defaultFBO = experimental::FrameBuffer::getOrCreateDefaultFBO(_openGLView)) {
        defaultFBO->setClearColor(clearColor);
    }
}

Size Director::getWinSizeInPixels() const {
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const { return _openGLView != nullptr ? _openGLView->getVisibleSize() : Size::ZERO; }

Vec2 Director::getVisibleOrigin() const {
    return _openGLView != nullptr ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

void Director::setContentScaleFactor(float scaleFactor) {
    if (scaleFactor == _contentScaleFactor) return;
    _contentScaleFactor = scaleFactor;
    _isStatusLabelUpdated = true;
}

Vec2 Director::convertToGL(const Vec2& uiPoint) const {
    // Without a view there is no design size to map from: the point passes unchanged
    // rather than turning into NaN.
    if (_openGLView == nullptr) return uiPoint;
    const Size& designSize = _openGLView->getDesignResolutionSize();
    if (designSize.width <= 0 || designSize.height <= 0) return uiPoint;

    const Mat4 transform = getMatrix(MatrixStackType::PROJECTION) * getMatrix(MatrixStackType::MODELVIEW);
    const Mat4 inverse = transform.getInversed();
    // The clip depth of the plane z = 0.
    const float zClip = transform.m[14] / transform.m[15];

    const Vec4 clip(2.0f * uiPoint.x / designSize.width - 1.0f, 1.0f - 2.0f * uiPoint.y / designSize.height, zClip,
                    1.0f);
    Vec4 glCoord;
    inverse.transformVector(clip, &glCoord);
    if (glCoord.w == 0) return Vec2::ZERO;
    return Vec2(glCoord.x / glCoord.w, glCoord.y / glCoord.w);
}

Vec2 Director::convertToUI(const Vec2& glPoint) const {
    if (_openGLView == nullptr) return glPoint;
    const Mat4 transform = getMatrix(MatrixStackType::PROJECTION) * getMatrix(MatrixStackType::MODELVIEW);
    Vec4 clip;
    transform.transformVector(Vec4(glPoint.x, glPoint.y, 0.0f, 1.0f), &clip);
    if (clip.w == 0) return Vec2::ZERO;
    clip.x /= clip.w;
    clip.y /= clip.w;
    const Size& designSize = _openGLView->getDesignResolutionSize();
    return Vec2(designSize.width * (clip.x * 0.5f + 0.5f), designSize.height * (0.5f - clip.y * 0.5f));
}

// ---------------------------------------------------------------- matrix stacks

void Director::initMatrixStack() {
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
    return nullptr;
}

void Director::pushMatrix(MatrixStackType type) {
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
    if (std::vector<Mat4>* stack = stackOf(type)) stack->back() = stack->back() * mat;
}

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

namespace {
// Carried across frames (and directors) for the whole process.
float s_smoothedDeltaTime = 0.016f;
float s_smoothedSecondsPerFrame = 0.0f;
unsigned long s_shownDrawCalls = 0;
unsigned long s_shownVertices = 0;
// The statistics texture's key in the texture cache.
const char* const kStatsTextureKey = "/ts_fps_images";
} // namespace

extern const unsigned char kTsFpsImagesPng[];
extern const size_t kTsFpsImagesPngSize;

unsigned int tsFpsImagesLength() { return static_cast<unsigned int>(kTsFpsImagesPngSize); }

void Director::showStats() {
    if (_isStatusLabelUpdated) {
        createStatsLabel();
        _isStatusLabelUpdated = false;
    }
    _accumDt += _deltaTime;
    if (!_displayStats) return;
    // The rate is kept even when the labels could not be made (no texture for them).
    s_smoothedDeltaTime = _deltaTime * 0.1f + s_smoothedDeltaTime * 0.9f;
    _frameRate = 1.0f / s_smoothedDeltaTime;
    if (_FPSLabel == nullptr || _drawnBatchesLabel == nullptr || _drawnVerticesLabel == nullptr) return;

    char text[32];
    if (_accumDt > 0.1f) {
        std::snprintf(text, sizeof(text), "%.1f / %.3f", _frameRate, _secondsPerFrame);
        _FPSLabel->setString(text);
        _accumDt = 0;
    }
    const auto calls = static_cast<unsigned long>(_renderer->getDrawnBatches());
    if (calls != s_shownDrawCalls) {
        std::snprintf(text, sizeof(text), "GL calls:%6lu", calls);
        _drawnBatchesLabel->setString(text);
        s_shownDrawCalls = calls;
    }
    const auto vertices = static_cast<unsigned long>(_renderer->getDrawnVertices());
    if (vertices != s_shownVertices) {
        std::snprintf(text, sizeof(text), "GL verts:%6lu", vertices);
        _drawnVerticesLabel->setString(text);
        s_shownVertices = vertices;
    }
    _drawnVerticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawnBatchesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _FPSLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

void Director::calculateMPF() {
    long seconds = 0;
    long microseconds = 0;
    if (!readDirectorWallClock(&seconds, &microseconds)) return;
    // Measured from the start of this frame: the time spent producing it.
    const float elapsed = static_cast<float>(seconds - _lastUpdateSeconds) +
                          static_cast<float>(microseconds - _lastUpdateMicroseconds) / 1000000.0f;
    s_smoothedSecondsPerFrame = s_smoothedSecondsPerFrame * 0.9f + elapsed * 0.1f;
    _secondsPerFrame = s_smoothedSecondsPerFrame;
}

// Three character-map lines (frame rate, draw calls, vertices) from the embedded image,
// stacked up from the visible origin. Rebuilt lines keep their texts.
void Director::createStatsLabel() {
    std::string fpsText = "00.0";
    std::string callsText = "000";
    std::string verticesText = "00000";
    if (_FPSLabel != nullptr && _drawnBatchesLabel != nullptr && _drawnVerticesLabel != nullptr) {
        fpsText = _FPSLabel->getString();
        callsText = _drawnBatchesLabel->getString();
        verticesText = _drawnVerticesLabel->getString();
    }
    if (_FPSLabel != nullptr || _drawnBatchesLabel != nullptr || _drawnVerticesLabel != nullptr) {
        TS_SAFE_RELEASE_NULL(_FPSLabel);
        TS_SAFE_RELEASE_NULL(_drawnBatchesLabel);
        TS_SAFE_RELEASE_NULL(_drawnVerticesLabel);
        if (_textureCache != nullptr) _textureCache->removeTextureForKey(kStatsTextureKey);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    if (_textureCache == nullptr) return;

    const PixelFormat previousFormat = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    Texture2D* texture = nullptr;
    auto* image = new (std::nothrow) Image();
    if (image != nullptr && image->initWithImageData(kTsFpsImagesPng, static_cast<ssize_t>(kTsFpsImagesPngSize))) {
        texture = _textureCache->addImage(image, kStatsTextureKey);
    } else {
        log("Director: cannot decode the statistics image");
    }
    TS_SAFE_RELEASE(image);
    if (texture != nullptr) {
        const float scale = 1.0f / _contentScaleFactor;
        auto make = [texture, scale](const std::string& text) {
            LabelAtlas* label = LabelAtlas::create();
            label->retain();
            label->setIgnoreContentScaleFactor(true);
            label->initWithString(text, texture, 12, 32, '.');
            label->setScale(scale);
            return label;
        };
        _FPSLabel = make(fpsText);
        _drawnBatchesLabel = make(callsText);
        _drawnVerticesLabel = make(verticesText);
    }
    Texture2D::setDefaultAlphaPixelFormat(previousFormat);
    if (texture == nullptr) return;

    const float spacing = static_cast<float>(static_cast<int>(22 / _contentScaleFactor));
    const Vec2 origin = getVisibleOrigin();
    _drawnVerticesLabel->setPosition(origin + Vec2(0, spacing * 2));
    _drawnBatchesLabel->setPosition(origin + Vec2(0, spacing));
    _FPSLabel->setPosition(origin);
}

// ---------------------------------------------------------------- display link

void DisplayLinkDirector::mainLoop() {
    if (refuseInsideFrame("mainLoop")) return;
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();
    } else if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restartDirector();
    } else if (!_invalid) {
        drawScene();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

void DisplayLinkDirector::setAnimationInterval(float interval) {
    if (!isUsableAnimationInterval(interval)) {
        log("Director: refusing an animation interval of %g s; keeping %g s", double(interval),
            double(_animationInterval));
        return;
    }
    _animationInterval = interval;
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

void DisplayLinkDirector::startAnimation() {
    long seconds = 0;
    long microseconds = 0;
    if (readDirectorWallClock(&seconds, &microseconds)) {
        _lastUpdateSeconds = seconds;
        _lastUpdateMicroseconds = microseconds;
    }
    _invalid = false;
    _tsThreadId = std::this_thread::get_id();
    if (Application* application = Application::getInstance()) {
        application->setAnimationInterval(_animationInterval);
    }
    setNextDeltaTimeZero(true);
}

void DisplayLinkDirector::stopAnimation() { _invalid = true; }

// ---------------------------------------------------------------- older names

void kmGLPushMatrix() { Director::getInstance()->pushMatrix(MatrixStackType::MODELVIEW); }

void kmGLPopMatrix() { Director::getInstance()->popMatrix(MatrixStackType::MODELVIEW); }

void kmGLLoadMatrix(const Mat4& mat) { Director::getInstance()->loadMatrix(MatrixStackType::MODELVIEW, mat); }

void kmGLTranslatef(float x, float y, float z) {
    Mat4 translation;
    Mat4::createTranslation(x, y, z, &translation);
    Director::getInstance()->multiplyMatrix(MatrixStackType::MODELVIEW, translation);
}

} // namespace tessera
