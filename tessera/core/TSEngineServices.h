#pragma once
// The frame loop's services as the layers below it see them. The director sits near the
// top of the engine and drives every layer; code beneath it (views, renderer, nodes,
// widgets) reaches its scheduler, renderer, sizes, matrix stacks and scene through this
// interface, which the director's library registers. Main thread only.
//
// The methods carry the director's names and meanings (Director's own comments say more).
// The director's library registers itself before main. In a program that does not link it,
// getInstance() stops the program with one line naming the missing library, rather than
// hand out a null pointer; find() answers null there, for code that can do without.

#include "tessera/core/TSGeometry.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSVec2.h"

namespace tessera {

class ActionManager;
class Event;
class EventDispatcher;
class GLView;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

enum class MatrixStackType {
    MODELVIEW = 0,
    PROJECTION = 1,
    TEXTURE = 2,
};

class EngineServices {
public:
    enum class Projection {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };

    // Dispatched (as a custom event whose user data is the director) after the projection changes.
    static constexpr const char* EVENT_PROJECTION_CHANGED = "director_projection_changed";

    static EngineServices* getInstance() { return s_instance != nullptr ? s_instance : missing(); }
    static EngineServices* find() { return s_instance; }
    // The director's library registers its services once; null unregisters.
    static void setInstance(EngineServices* services) { s_instance = services; }

    virtual Scheduler* getScheduler() const = 0;
    virtual ActionManager* getActionManager() const = 0;
    virtual EventDispatcher* getEventDispatcher() const = 0;
    virtual Renderer* getRenderer() const = 0;
    virtual TextureCache* getTextureCache() const = 0;
    virtual GLView* getOpenGLView() const = 0;
    virtual Scene* getRunningScene() const = 0;

    // Hands an event to the event dispatcher, when there is one.
    virtual void dispatchEvent(Event* event) = 0;
    // A transition hands the stage to its incoming scene.
    virtual void replaceScene(Scene* scene) = 0;
    virtual bool isSendCleanupToScene() const = 0;
    // One display-link tick, and one drawn frame (a view that must redraw at once).
    virtual void mainLoop() = 0;
    virtual void drawScene() = 0;

    // --- sizes and coordinates ---
    virtual const Size& getWinSize() const = 0;
    virtual Size getWinSizeInPixels() const = 0;
    virtual Size getVisibleSize() const = 0;
    virtual Vec2 getVisibleOrigin() const = 0;
    virtual float getContentScaleFactor() const = 0;
    virtual float getZEye() const = 0;
    virtual Vec2 convertToGL(const Vec2& uiPoint) const = 0;
    // The GL view tells the frame loop its design size, then asks for the GL defaults again.
    virtual void setWinSizeInPoints(const Size& size) = 0;
    virtual void setGLDefaultValues() = 0;
    // The GL view's viewport in pixels, which the cameras draw into by default.
    virtual void setDefaultViewport(float left, float bottom, float width, float height) = 0;

    // --- projection and matrix stacks ---
    virtual Projection getProjection() const = 0;
    virtual void setProjection(Projection projection) = 0;
    virtual void setViewport() = 0;
    virtual void pushMatrix(MatrixStackType type) = 0;
    virtual void popMatrix(MatrixStackType type) = 0;
    virtual void loadIdentityMatrix(MatrixStackType type) = 0;
    virtual void loadMatrix(MatrixStackType type, const Mat4& mat) = 0;
    virtual void multiplyMatrix(MatrixStackType type, const Mat4& mat) = 0;
    virtual const Mat4& getMatrix(MatrixStackType type) const = 0;

protected:
    ~EngineServices() = default;

private:
    [[noreturn]] static EngineServices* missing();

    static EngineServices* s_instance;
};

} // namespace tessera
