#include "tessera/core/TSDirector.h"

#include "tessera/actions/TSActionManager.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/events/TSEventDispatcher.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {

namespace {
Director* s_sharedDirector = nullptr;
}

Director* Director::getInstance() {
    if (s_sharedDirector == nullptr) {
        s_sharedDirector = new Director();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

Director::Director()
    : _scheduler(nullptr),
      _actionManager(nullptr),
      _eventDispatcher(nullptr),
      _runningScene(nullptr),
      _renderer(nullptr) {}

Director::~Director() {
    TS_SAFE_RELEASE(_runningScene);
    TS_SAFE_RELEASE(_eventDispatcher);
    TS_SAFE_RELEASE(_actionManager);
    TS_SAFE_RELEASE(_scheduler);
    delete _renderer;
    if (s_sharedDirector == this) s_sharedDirector = nullptr;
}

bool Director::init() {
    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    // Actions step before every other per-frame update.
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    _eventDispatcher = new EventDispatcher();
    initMatrixStack();
    _renderer = new Renderer();
    return true;
}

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
    std::vector<Mat4>* stack = stackOf(type);
    if (stack && !stack->empty()) stack->pop_back();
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

} // namespace tessera
