/*
 * Maps between frame pixels and design points, and turns platform touches into touch events in
 * design points. updateDesignResolutionSize derives the two scales and the viewport rectangle from
 * frame size, design size and policy; the viewport, scissor and touch code then converts through
 * these, so the frame size has to be set before the design resolution. Touches live in
 * process-wide slots: begin claims a slot and maps the platform id to it, move looks the id up,
 * and end or cancel frees both. Events and viewport changes leave through EngineServices and are
 * dropped when there is none.
 */
#include "tessera/platform/TSGLView.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSUtils.h"
#include "tessera/events/TSEventTouch.h"
#include "tessera/events/TSTouch.h"
#include "tessera/platform/TSGLMacros.h"

namespace tessera {

namespace {

// Process-wide touch slots, shared by every view (main thread only).
Touch* g_touches[GLView::MAX_TOUCHES] = {};
unsigned int g_indexBitsUsed = 0;               // bit i set while slot i holds a touch
std::map<intptr_t, int> g_touchIdReorderMap;    // platform id -> slot

// Claims the lowest free slot by setting its bit at once, so two fingers in one call can't get the
// same slot. With bits 0 and 2 set it returns 1. Returns -1 when all slots are taken.
int getUnUsedIndex() {
    for (int i = 0; i < GLView::MAX_TOUCHES; ++i) {
        if ((g_indexBitsUsed & (1u << i)) == 0) {
            g_indexBitsUsed |= (1u << i);
            return i;
        }
    }
    return -1;
}

void removeUsedIndexBit(int index) {
    if (index < 0 || index >= GLView::MAX_TOUCHES) return;
    g_indexBitsUsed &= ~(1u << index);
}

// Without a frame loop (a program of the lower layers alone) nobody listens.
void dispatchTouchEvent(EventTouch* event) {
    if (EngineServices* services = EngineServices::find()) services->dispatchEvent(event);
}

} // namespace

GLContextAttrs GLView::_glContextAttrs = {5, 6, 5, 0, 16, 0};

GLView::GLView() : _scaleX(1.0f), _scaleY(1.0f), _resolutionPolicy(ResolutionPolicy::UNKNOWN) {}

GLView::~GLView() {}

void GLView::setGLContextAttrs(GLContextAttrs& glContextAttrs) { _glContextAttrs = glContextAttrs; }

GLContextAttrs GLView::getGLContextAttrs() { return _glContextAttrs; }

// The design size is overwritten too, so an earlier design resolution is lost. Scales and viewport
// keep their old values until setDesignResolutionSize is called.
void GLView::setFrameSize(float width, float height) {
    _designResolutionSize = _screenSize = Size(width, height);
}

void GLView::updateDesignResolutionSize() {
    // Guards the divisions below; on an empty size the previous scales and viewport stay in force.
    if (_screenSize.width <= 0 || _screenSize.height <= 0 || _designResolutionSize.width <= 0 ||
        _designResolutionSize.height <= 0) {
        return;
    }
    // Each axis starts with its own scale, which EXACT_FIT and UNKNOWN keep. A 1920x1080 frame
    // with a 960x640 design gives 2 and 1.6875.
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        // The larger scale covers the frame: 2 in the example, so the viewport is 1920x1280 and
        // starts at y = -100.
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        // The smaller scale fits everything in: 1.6875 in the example, so the viewport is
        // 1620x1080 with 150 pixels free on the left and right.
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        // The design width follows the frame: 1920 / 1.6875 = 1137.8, rounded up to 1138. Rounding
        // up keeps the viewport from falling short of the frame's width.
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    default:
        break;
    }

    const float viewPortW = _designResolutionSize.width * _scaleX;
    const float viewPortH = _designResolutionSize.height * _scaleY;
    // Centres the design area in the frame; the origin turns negative where the area is larger
    // than the frame.
    _viewPortRect.setRect((_screenSize.width - viewPortW) / 2, (_screenSize.height - viewPortH) / 2, viewPortW,
                          viewPortH);

    EngineServices* director = EngineServices::find();
    if (director == nullptr) return;
    // Passes the size as the policy left it, which under the FIXED policies differs from the one
    // asked for.
    director->setWinSizeInPoints(_designResolutionSize);
    director->setGLDefaultValues();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
    if (width == 0.0f || height == 0.0f) return;
    _designResolutionSize.setSize(width, height);
    _resolutionPolicy = resolutionPolicy;
    updateDesignResolutionSize();
}

// Only NO_BORDER cuts part of the design area off. With the 1920x1080 frame and scale 2, 960x540
// of the 960x640 points remain visible.
Size GLView::getVisibleSize() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        // Half of what is cut off lies on each side: (640 - 540) / 2 = 50 points in y for the same
        // example.
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    }
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const {
    Rect ret;
    ret.size = getVisibleSize();
    ret.origin = getVisibleOrigin();
    return ret;
}

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    // The cameras draw into it: the frame loop hands it on to them.
    EngineServices* services = EngineServices::find();
    if (services == nullptr) return;
    services->setDefaultViewport(x * _scaleX + _viewPortRect.origin.x, y * _scaleY + _viewPortRect.origin.y,
                                 w * _scaleX, h * _scaleY);
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    // Clamped to GL's integers (NaN as 0): a script may give any number.
    glScissor(utils::clampToInt(x * _scaleX + _viewPortRect.origin.x),
              utils::clampToInt(y * _scaleY + _viewPortRect.origin.y), utils::clampToInt(w * _scaleX),
              utils::clampToInt(h * _scaleY));
}

bool GLView::isScissorEnabled() { return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE; }

// Inverse of setScissorInPoints: the viewport origin is taken off the position only, then
// everything is divided by the scales. Values clamped or truncated to integers on the way in don't
// come back exactly.
Rect GLView::getScissorRect() const {
    GLfloat params[4] = {0, 0, 0, 0};
    glGetFloatv(GL_SCISSOR_BOX, params);
    const float x = (params[0] - _viewPortRect.origin.x) / _scaleX;
    const float y = (params[1] - _viewPortRect.origin.y) / _scaleY;
    const float w = params[2] / _scaleX;
    const float h = params[3] / _scaleY;
    return Rect(x, y, w, h);
}

std::vector<Touch*> GLView::getAllTouches() const {
    std::vector<Touch*> ret;
    for (int i = 0; i < MAX_TOUCHES; ++i) {
        // The pointers are borrowed: no reference is added, so a caller that keeps a touch past
        // its end must retain it.
        if (g_indexBitsUsed & (1u << i)) ret.push_back(g_touches[i]);
    }
    return ret;
}

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) {
    EventTouch touchEvent;
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        // Also catches an id repeated within this call, since the map is filled as the loop runs.
        if (g_touchIdReorderMap.count(ids[i]) != 0) continue;  // already down
        const int unusedIndex = getUnUsedIndex();
        if (unusedIndex == -1) continue;  // all slots taken: this finger is ignored
        // The slot owns this first reference until the touch ends or is cancelled.
        Touch* touch = g_touches[unusedIndex] = new Touch();
        // From frame pixels to design points: with a viewport origin of y = -100 and scale 2,
        // pixel 0 becomes point 50, the visible origin.
        touch->setTouchInfo(unusedIndex, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        g_touchIdReorderMap.emplace(ids[i], unusedIndex);
        touches.push_back(touch);
    }
    if (touches.empty()) return;
    touchEvent.setTouches(touches);
    touchEvent.setEventCode(EventTouch::EventCode::BEGAN);
    dispatchTouchEvent(&touchEvent);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesMove(num, ids, xs, ys, nullptr, nullptr);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float fs[], float ms[]) {
    EventTouch touchEvent;
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        auto iter = g_touchIdReorderMap.find(ids[i]);
        // Ids without a slot are skipped, such as a finger ignored at its beginning because the
        // slots were full.
        if (iter == g_touchIdReorderMap.end()) continue;
        Touch* touch = g_touches[iter->second];
        if (touch == nullptr) return;  // the map and slots disagree: drop the whole call
        const float force = fs ? fs[i] : 0.0f;
        const float maxForce = ms ? ms[i] : 0.0f;
        touch->setTouchInfo(iter->second, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY, force, maxForce);
        touches.push_back(touch);
    }
    if (touches.empty()) return;
    touchEvent.setTouches(touches);
    touchEvent.setEventCode(EventTouch::EventCode::MOVED);
    dispatchTouchEvent(&touchEvent);
}

void GLView::handleTouchesOfEndOrCancel(int eventCode, int num, intptr_t ids[], float xs[], float ys[]) {
    EventTouch touchEvent;
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        auto iter = g_touchIdReorderMap.find(ids[i]);
        if (iter == g_touchIdReorderMap.end()) continue;
        const int slot = iter->second;
        Touch* touch = g_touches[slot];
        if (touch == nullptr) return;
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touches.push_back(touch);
        // Slot, bit and id are freed before the event goes out, so listeners no longer see this
        // touch in getAllTouches and the slot can be reused. The local list keeps the pointer for
        // the release after dispatch.
        g_touches[slot] = nullptr;
        removeUsedIndexBit(slot);
        g_touchIdReorderMap.erase(iter);
    }
    if (touches.empty()) return;
    touchEvent.setTouches(touches);
    touchEvent.setEventCode(static_cast<EventTouch::EventCode>(eventCode));
    dispatchTouchEvent(&touchEvent);
    // The slots' references; a listener that retained a touch keeps it alive.
    for (Touch* touch : touches) touch->release();
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(int(EventTouch::EventCode::ENDED), num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(int(EventTouch::EventCode::CANCELLED), num, ids, xs, ys);
}

} // namespace tessera
