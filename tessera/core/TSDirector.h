#pragma once
// Minimal version for now: the singleton, the services nodes reach through it and the
// matrix stacks; the frame step, scenes and projection come with the director itself.

#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSMat4.h"

namespace tessera {

class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;

enum class MatrixStackType {
    MODELVIEW = 0,
    PROJECTION = 1,
    TEXTURE = 2,
};

// Owns the engine's services; nodes take theirs from it when they are constructed.
class Director : public Ref {
public:
    static Director* getInstance();

    ~Director() override;
    virtual bool init();

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Renderer* getRenderer() const { return _renderer; }
    Scene* getRunningScene() const { return _runningScene; }

    // Pixels per point.
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor) { _contentScaleFactor = scaleFactor; }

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

protected:
    Director();

    std::vector<Mat4>* stackOf(MatrixStackType type);

    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _projectionMatrixStack;
    std::vector<Mat4> _textureMatrixStack;
    Scheduler* _scheduler;              // retained
    ActionManager* _actionManager;      // retained
    EventDispatcher* _eventDispatcher;  // retained
    Scene* _runningScene;               // retained
    Renderer* _renderer;                // owned
    float _contentScaleFactor = 1.0f;
};

} // namespace tessera
