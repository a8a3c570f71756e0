#pragma once
// The process-wide owner of the engine's services and of the frame: it advances time,
// runs the scheduler, switches scenes, visits the running scene into the renderer,
// draws and swaps. It also keeps the matrix stacks, the projection and the frame
// statistics. Main thread only.

#include <string>
#include <thread>
#include <vector>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/TSVersion.h"
#include "tessera/core/TSWallClock.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/renderer/TSGLProgram.h"

namespace tessera {

class ActionManager;
class AsyncTaskPool;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;
namespace experimental {
class FrameBuffer;
}

class Director : public Ref, public GLProgramFrameSource {
public:
    // Names of the custom events the director dispatches; their user data is the director.
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_BEFORE_UPDATE;
    static const char* EVENT_AFTER_UPDATE;

    // The layers below the director name the same values through EngineServices.
    using Projection = EngineServices::Projection;

    // The wall clock behind delta time: seconds and microseconds, false when it cannot
    // be read. Replaceable so that time can be driven by hand; null restores the system's.
    using WallClock = DirectorWallClock;
    static void setWallClock(WallClock clock);

    // Creates the singleton (a DisplayLinkDirector) on first use.
    static Director* getInstance();

    ~Director() override;
    virtual bool init();

    // --- life cycle and services ---
    void setDefaultValues();
    GLView* getOpenGLView() const { return _openGLView; }
    void setOpenGLView(GLView* openGLView);
    Scheduler* getScheduler() const { return _scheduler; }
    // The three setters refuse null (logged): the director always has its services.
    void setScheduler(Scheduler* scheduler);
    ActionManager* getActionManager() const { return _actionManager; }
    void setActionManager(ActionManager* actionManager);
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);
    Renderer* getRenderer() const { return _renderer; }
    TextureCache* getTextureCache() const { return _textureCache; }
    // The debug console; silent until a script asks it to listen.
    Console* getConsole() const { return _console; }
    Node* getNotificationNode() const { return _notificationNode; }
    // Drawn after the running scene, in every frame; retained. It runs there alone: a node
    // that runs already or has a parent (and a transition whose scenes another runs) is
    // refused with a log line, and the current one stays. Null lets the current one go.
    void setNotificationNode(Node* node);

    // --- frame ---
    // Seconds; a running animation restarts so the display link picks the new value up.
    virtual void setAnimationInterval(float interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    // One display-link tick. Both do nothing (logged) when called from inside a frame or a
    // teardown, as a handler or a scheduled function would.
    virtual void mainLoop() = 0;
    void drawScene();
    void pause();
    void resume();
    bool isPaused() const { return _paused; }
    // Seconds of the current frame.
    float getDeltaTime() const { return _deltaTime; }
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    unsigned int getTotalFrames() const override { return _totalFrames; }
    // Wanted seconds between frames.
    double getAnimationInterval() const override { return _animationInterval; }

    // --- scenes ---
    Scene* getRunningScene() const { return _runningScene; }
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();
    void popToRootScene();
    // Level 1 is the root scene; level 0 ends the director.
    void popToSceneStackLevel(int level);
    void replaceScene(Scene* scene);
    // Tear down at the next main-loop pass.
    void end();
    // Tear down the scenes and rebuild the services at the next main-loop pass.
    void restart();
    void purgeCachedData();
    // Tears the scenes and the shared caches down, then gives the engine back what it cannot
    // run without (texture cache, render state, the action manager's step), stopped and
    // with no scene until a scene is run again. Asked for inside a frame (a handler, a
    // scheduled function), the director lets go of its scenes, scheduled functions and
    // listeners at once, and the scenes leave and the caches are made anew when the frame
    // ends: nothing the frame is still using is freed under it.
    void reset();

    // --- projection, sizes and coordinates ---
    Projection getProjection() const { return _projection; }
    void setProjection(Projection projection);
    // Distance of the 3D eye from the plane z = 0, in points.
    float getZEye() const;
    void setViewport();
    void setGLDefaultValues();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    void setClearColor(const Color4F& clearColor);
    // The design resolution, in points.
    const Size& getWinSize() const { return _winSizeInPoints; }
    // The GL view sets this when its design resolution changes; the labels follow.
    void setWinSizeInPoints(const Size& size) {
        _winSizeInPoints = size;
        _isStatusLabelUpdated = true;
    }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // Pixels per point.
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);
    // View coordinates (origin top left, y down) to GL coordinates and back.
    Vec2 convertToGL(const Vec2& uiPoint) const;
    Vec2 convertToUI(const Vec2& glPoint) const;

    // --- matrix stacks ---
    // Each stack holds one identity matrix afterwards.
    void initMatrixStack();
    void resetMatrixStack();
    // A type outside the three stacks does nothing (getMatrix answers the model-view top).
    void pushMatrix(MatrixStackType type);
    void popMatrix(MatrixStackType type);
    void loadIdentityMatrix(MatrixStackType type);
    void loadMatrix(MatrixStackType type, const Mat4& mat);
    // top = top × mat: mat applies first.
    void multiplyMatrix(MatrixStackType type, const Mat4& mat);
    const Mat4& getMatrix(MatrixStackType type) const;

    // What shaders read as their built-in matrices.
    Mat4 getProjectionMatrix() const override;
    Mat4 getModelViewMatrix() const override;

    // --- statistics ---
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    bool isDisplayStats() const { return _displayStats; }
    // Smoothed frames per second.
    float getFrameRate() const { return _frameRate; }
    // Smoothed seconds spent producing a frame.
    float getSecondsPerFrame() const { return _secondsPerFrame; }

protected:
    Director();

    void purgeDirector();
    void restartDirector();
    // Ends the scenes and frees the shared caches and singletons, the texture cache among
    // them: what purge, restart and reset share.
    void tearDown();
    // The scenes, the stack and the notification node a reset took, each still retained;
    // a reset inside a frame takes the texture cache (its one reference) and the task pool
    // too, with the loads asked of them before it.
    struct TakenScenes {
        Scene* running = nullptr;
        std::vector<Scene*> stack;
        Node* notification = nullptr;
        TextureCache* textureCache = nullptr;
        AsyncTaskPool* taskPool = nullptr;
    };
    TakenScenes takeScenes();
    void endTakenScenes(TakenScenes& taken);
    // A scene or node that goes for good: it leaves when it is running, then is cleaned up.
    static void endForGood(Node* node);
    // Ends the task pools `going` took and stops every loading thread (the current texture
    // cache's too, whose requests wait for its next pickup; the current task pool's workers
    // wait meanwhile), frees the shared caches and singletons, then the texture caches
    // `going` took; the current texture cache and task pool stay.
    void tearDownSharedCaches(const std::vector<TakenScenes>& going);
    // The two halves of a reset asked for inside a frame.
    void letGoInsideFrame();
    void finishResetAfterFrame();
    bool refuseInsideFrame(const char* what) const;
    void setNextScene();
    bool isOnSceneStack(const Scene* scene) const;
    // Whether `node` may run as the notification node (logs why not).
    bool mayBeNotificationNode(Node* node) const;
    // Whether the notification node is `scene`, or a transition running or bringing in a
    // scene of `scene`'s (itself, or its scenes when it is a transition).
    bool notificationNodeShares(Scene* scene) const;
    // Puts `node` in `scenes`, and its two scenes after it when it is a transition; the count.
    static int scenesOf(Node* node, Node* scenes[3]);
    // The director no longer keeps `old`: it leaves (and is cleaned up, when asked), then is
    // released. Asked to clean up, it runs on instead as the stencil of the running clipping
    // nodes that use it, if any.
    static void endNotificationNode(Node* old, bool cleanup);
    void calculateDeltaTime();
    void showStats();
    void calculateMPF();
    void createStatsLabel();
    void initTextureCache();
    void destroyTextureCache();

    std::vector<Mat4>* stackOf(MatrixStackType type);
    void dispatch(EventCustom* event);

    bool _purgeDirectorInNextLoop = false;
    bool _restartDirectorInNextLoop = false;
    bool _tearingDown = false;                        // a reset asked for meanwhile is this one
    bool _inFrame = false;                            // drawScene or a teardown is running
    bool _resetAtFrameEnd = false;                    // a reset asked for inside this frame
    std::vector<TakenScenes> _takenInFrame;           // what it took, to end after the frame
    Scene* _leaving = nullptr;                        // the scene setNextScene is taking out
    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _projectionMatrixStack;
    std::vector<Mat4> _textureMatrixStack;
    Scheduler* _scheduler = nullptr;                  // retained
    ActionManager* _actionManager = nullptr;          // retained
    EventDispatcher* _eventDispatcher = nullptr;      // retained
    EventCustom* _eventProjectionChanged = nullptr;   // owned, reused every frame
    EventCustom* _eventAfterDraw = nullptr;           // owned
    EventCustom* _eventAfterVisit = nullptr;          // owned
    EventCustom* _eventBeforeUpdate = nullptr;        // owned
    EventCustom* _eventAfterUpdate = nullptr;         // owned
    float _deltaTime = 0.0f;                          // seconds
    GLView* _openGLView = nullptr;                    // retained
    TextureCache* _textureCache = nullptr;            // one reference
    float _animationInterval = 0.0f;                  // seconds
    float _oldAnimationInterval = 0.0f;               // restored by resume
    bool _displayStats = false;
    float _accumDt = 0.0f;                            // seconds since the FPS text changed
    float _frameRate = 0.0f;
    // The statistics labels; null until the first showStats with a view.
    LabelAtlas* _FPSLabel = nullptr;                  // retained
    LabelAtlas* _drawnBatchesLabel = nullptr;         // retained
    LabelAtlas* _drawnVerticesLabel = nullptr;        // retained
    bool _paused = false;
    unsigned int _totalFrames = 0;
    float _secondsPerFrame = 1.0f;
    Scene* _runningScene = nullptr;                   // retained
    Scene* _nextScene = nullptr;                      // held through the scene stack
    bool _sendCleanupToScene = false;
    std::vector<Scene*> _scenesStack;                 // each retained; bottom first
    long _lastUpdateSeconds = 0;                      // wall clock of the last delta time
    long _lastUpdateMicroseconds = 0;
    bool _nextDeltaTimeZero = false;
    Projection _projection = Projection::DEFAULT;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;
    Node* _notificationNode = nullptr;                // retained, entered by the director
    Renderer* _renderer = nullptr;                    // owned
    experimental::FrameBuffer* _defaultFBO = nullptr;  // retained
    Console* _console = nullptr;                      // owned
    bool _isStatusLabelUpdated = true;                // true: rebuild the labels first
    std::thread::id _tsThreadId;                      // the thread that started the animation
};

// The director the display link drives: stopped (invalid) until startAnimation.
class DisplayLinkDirector : public Director {
public:
    DisplayLinkDirector() = default;

    void mainLoop() override;
    void setAnimationInterval(float interval) override;
    void startAnimation() override;
    void stopAnimation() override;

protected:
    bool _invalid = false;
};

// Older names for the director's model-view stack.
void kmGLPushMatrix();
void kmGLPopMatrix();
void kmGLLoadMatrix(const Mat4& mat);
void kmGLTranslatef(float x, float y, float z);

// Length in bytes of the embedded statistics image (a PNG of "." to "~" in 12 x 32 cells).
unsigned int tsFpsImagesLength();

} // namespace tessera
