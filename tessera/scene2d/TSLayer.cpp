/*
 * Scene nodes that turn input into virtual callbacks and script events, draw a coloured quad, or
 * swap between child layers. Enabling an input kind on Layer registers a listener whose lambdas
 * call the layer's handlers, which forward to the script engine if the script type allows it.
 * LayerColor keeps corner positions and colours in arrays that setContentSize() and updateColor()
 * refill; draw() transforms the corners and queues a command that submits them in onDraw().
 * LayerGradient reuses that path with its own corner colours. LayerMultiplex retains layers in
 * indexed slots and swaps them in and out as its child.
 */
#include "tessera/scene2d/TSLayer.h"

#include <cstdarg>
#include <cstdio>
#include <cmath>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerAcceleration.h"
#include "tessera/events/TSEventListenerKeyboard.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/platform/TSDevice.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"

namespace tessera {

namespace {

// Touch phases as the script side numbers them.
enum { kPhaseBegan = 0, kPhaseMoved = 1, kPhaseEnded = 2, kPhaseCancelled = 3 };

// Takes over the reference that new gave. On success it goes to the autorelease pool, so a caller
// that wants to keep the object must retain it; if init() fails the object is released here and
// the caller gets null.
template <typename T>
T* createAndInit(T* object) {
    if (object != nullptr && object->init()) {
        object->autorelease();
        return object;
    }
    TS_SAFE_RELEASE(object);
    return nullptr;
}

} // namespace

// --- Layer ---------------------------------------------------------------------------

Layer::Layer()
    : _touchEnabled(false),
      _accelerometerEnabled(false),
      _keyboardEnabled(false),
      _touchListener(nullptr),
      _keyboardListener(nullptr),
      _accelerationListener(nullptr),
      _touchMode(kTouchesAllAtOnce),
      _swallowsTouches(true) {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer() = default;

Layer* Layer::create() { return createAndInit(new (std::nothrow) Layer()); }

bool Layer::init() {
    // setContentSize() is virtual, so for a LayerColor this already writes window-sized corners,
    // which initWithColor() overwrites later.
    setContentSize(EngineServices::getInstance()->getWinSize());
    return true;
}

std::string Layer::getDescription() const { return "<Layer | Tag = " + std::to_string(_tag) + ">"; }

// `touchOrTouches` travels untyped, so `type` must match it: one Touch for kLayerTouchEvent, a
// vector of touches otherwise. Without an engine the answer is 0, which onTouchBegan() turns into
// a refusal. The payload lives on this stack frame and ends with the call.
int Layer::sendTouchScriptEvent(int type, int phase, void* touchOrTouches, Event* event) {
    ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine();
    if (engine == nullptr) return 0;
    if (type == kLayerTouchEvent) {
        LayerTouchEventData data(phase, this, touchOrTouches, event);
        ScriptEvent scriptEvent(kLayerTouchEvent, &data);
        return engine->sendEvent(&scriptEvent);
    }
    LayerTouchesEventData data(phase, this, touchOrTouches, event);
    ScriptEvent scriptEvent(kLayerTouchesEvent, &data);
    return engine->sendEvent(&scriptEvent);
}

// For a Lua layer the script's answer decides: non-zero claims the touch, 0 declines it. Other
// layers claim each touch they are offered, so a selective subclass must override this.
bool Layer::onTouchBegan(Touch* touch, Event* event) {
    if (_scriptType == kScriptTypeLua) return sendTouchScriptEvent(kLayerTouchEvent, kPhaseBegan, touch, event) != 0;
    return true;
}

void Layer::onTouchMoved(Touch* touch, Event* event) {
    if (_scriptType == kScriptTypeLua) sendTouchScriptEvent(kLayerTouchEvent, kPhaseMoved, touch, event);
}

void Layer::onTouchEnded(Touch* touch, Event* event) {
    if (_scriptType == kScriptTypeLua) sendTouchScriptEvent(kLayerTouchEvent, kPhaseEnded, touch, event);
}

void Layer::onTouchCancelled(Touch* touch, Event* event) {
    if (_scriptType == kScriptTypeLua) sendTouchScriptEvent(kLayerTouchEvent, kPhaseCancelled, touch, event);
}

// The touch list travels as a pointer to the caller's vector, valid during the send only.
void Layer::onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == kScriptTypeLua)
        sendTouchScriptEvent(kLayerTouchesEvent, kPhaseBegan, const_cast<std::vector<Touch*>*>(&touches), event);
}

void Layer::onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == kScriptTypeLua)
        sendTouchScriptEvent(kLayerTouchesEvent, kPhaseMoved, const_cast<std::vector<Touch*>*>(&touches), event);
}

void Layer::onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == kScriptTypeLua)
        sendTouchScriptEvent(kLayerTouchesEvent, kPhaseEnded, const_cast<std::vector<Touch*>*>(&touches), event);
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == kScriptTypeLua)
        sendTouchScriptEvent(kLayerTouchesEvent, kPhaseCancelled, const_cast<std::vector<Touch*>*>(&touches),
                             event);
}

// Unlike the touch handlers, this forwards for every script type except none, not just for Lua.
void Layer::onAcceleration(Acceleration* acc, Event*) {
    if (_scriptType == kScriptTypeNone) return;
    ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine();
    if (engine == nullptr) return;
    AccelerometerEventData data(this, acc);
    ScriptEvent scriptEvent(kAccelerometerEvent, &data);
    engine->sendEvent(&scriptEvent);
}

void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}

// Scripts hear of a key on its release only, since onKeyPressed() does nothing by default.
void Layer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event*) {
    if (_scriptType == kScriptTypeNone) return;
    ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine();
    if (engine == nullptr) return;
    KeypadEventData data(static_cast<int>(keyCode), this);
    ScriptEvent scriptEvent(kKeypadEvent, &data);
    engine->sendEvent(&scriptEvent);
}

// Builds the listener that fits the mode and swallow flag of this moment; changing either later
// needs an off and on again. A call that repeats the current state returns at once and keeps the
// listener.
void Layer::setTouchEnabled(bool enabled) {
    if (_touchEnabled == enabled) return;
    _touchEnabled = enabled;
    if (enabled) {
        if (_touchListener != nullptr) return;
        if (_touchMode == kTouchesOneByOne) {
            auto* listener = EventListenerTouchOneByOne::create();
            // Only the one-by-one listener is given the flag; in all-at-once mode it is stored but
            // has no effect here.
            listener->setSwallowTouches(_swallowsTouches);
            // The lambdas call the virtual handlers, so a subclass only has to override those.
            // They capture a bare `this`, so the listener must not outlive the layer in the
            // dispatcher.
            listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
            listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
            listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
            listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
            _touchListener = listener;
        } else {
            auto* listener = EventListenerTouchAllAtOnce::create();
            listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
            listener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
            listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
            listener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) {
                onTouchesCancelled(t, e);
            };
            _touchListener = listener;
        }
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        _eventDispatcher->removeEventListener(_touchListener);
        // A stale pointer here would make the next enable return early, with the flag set but
        // nothing registered.
        _touchListener = nullptr;
    }
}

void Layer::setTouchMode(int mode) {
    if (_touchMode == mode) return;
    // Stored before the restart because setTouchEnabled(true) reads it to pick the listener class.
    // The off step matters too: with touch already on, setTouchEnabled(true) alone would return at
    // once.
    _touchMode = mode;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (_swallowsTouches == swallowsTouches) return;
    _swallowsTouches = swallowsTouches;
    // The flag is copied into the listener when that is made, so a live listener has to be
    // replaced. With touch off, storing the flag is enough.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setAccelerometerEnabled(bool enabled) {
    if (enabled == _accelerometerEnabled) return;
    _accelerometerEnabled = enabled;
    // A device-wide switch: the call names no layer, so the setting is not limited to this one.
    Device::setAccelerometerEnabled(enabled);
    if (_accelerationListener != nullptr) {
        _eventDispatcher->removeEventListener(_accelerationListener);
        _accelerationListener = nullptr;
    }
    if (enabled) {
        _accelerationListener =
            EventListenerAcceleration::create([this](Acceleration* acc, Event* e) { onAcceleration(acc, e); });
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_accelerationListener, this);
    }
}

void Layer::setAccelerometerInterval(double interval) {
    // A refused interval is not stored, so a value given before the layer runs has to be given
    // again afterwards.
    if (_accelerometerEnabled && _running) Device::setAccelerometerInterval(static_cast<float>(interval));
}

void Layer::setKeyboardEnabled(bool enabled) {
    if (enabled == _keyboardEnabled) return;
    _keyboardEnabled = enabled;
    // The old listener goes before a new one is made, which keeps this layer at one keyboard
    // listener at most.
    if (_keyboardListener != nullptr) {
        _eventDispatcher->removeEventListener(_keyboardListener);
        _keyboardListener = nullptr;
    }
    if (enabled) {
        auto* listener = EventListenerKeyboard::create();
        listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* e) { onKeyPressed(key, e); };
        listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* e) { onKeyReleased(key, e); };
        _keyboardListener = listener;
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_keyboardListener, this);
    }
}

// --- LayerColor ----------------------------------------------------------------------

LayerColor::LayerColor() : _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED) {}

LayerColor::~LayerColor() = default;

LayerColor* LayerColor::create() { return createAndInit(new (std::nothrow) LayerColor()); }

// Goes round createAndInit() because init() would set transparent black instead of `color`. The
// result of initWithColor() needs no check: it returns true on every path.
LayerColor* LayerColor::create(const Color4B& color) {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer == nullptr) return nullptr;
    layer->initWithColor(color);
    layer->autorelease();
    return layer;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer == nullptr) return nullptr;
    layer->initWithColor(color, width, height);
    layer->autorelease();
    return layer;
}

// Transparent black at window size, so nothing shows until a colour and an opacity are set.
bool LayerColor::init() {
    const Size& s = EngineServices::getInstance()->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), s.width, s.height);
}

bool LayerColor::initWithColor(const Color4B& color) {
    const Size& s = EngineServices::getInstance()->getWinSize();
    return initWithColor(color, s.width, s.height);
}

// The order matters: updateColor() reads the displayed colour, and setContentSize() writes only
// the coordinates that depend on the size, so the corners are zeroed before it. updateColor() is
// virtual, so a gradient computes its corners here and must have its own fields ready before
// calling this.
bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    Layer::init();
    // updateColor() leaves r, g and b unmultiplied by alpha, so the blending has to apply it; this
    // replaces the premultiplied default of the constructor.
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // Both copies are needed: drawing uses the displayed value, while getters such as
    // getStartColor() return the real one.
    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;
    for (Vec2& v : _squareVertices) v = Vec2(0, 0);
    updateColor();
    setContentSize(Size(width, height));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor_noMVP"));
    return true;
}

std::string LayerColor::getDescription() const {
    return "<LayerColor | Tag = " + std::to_string(_tag) + ">";
}

// The coordinates not written here stay 0. A size of 200 by 100 gives (0,0), (200,0), (0,100) and
// (200,100). A size change that went past this method would leave the drawn quad at its old size.
void LayerColor::setContentSize(const Size& size) {
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

void LayerColor::changeWidthAndHeight(float width, float height) { setContentSize(Size(width, height)); }
void LayerColor::changeWidth(float width) { setContentSize(Size(width, _contentSize.height)); }
void LayerColor::changeHeight(float height) { setContentSize(Size(_contentSize.width, height)); }

// Gives all four corners the same colour, scaled from 0..255 to 0..1; an opacity of 51 becomes
// 0.2.
void LayerColor::updateColor() {
    for (Color4F& c : _squareColors) {
        c.r = _displayedColor.r / 255.0f;
        c.g = _displayedColor.g / 255.0f;
        c.b = _displayedColor.b / 255.0f;
        c.a = _displayedOpacity / 255.0f;
    }
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    _customCommand.init(_globalZOrder, transform, flags);
    // The renderer calls this after draw() has returned, so the transform and flags are captured
    // by copy. The command itself is a member because the renderer is handed its address.
    _customCommand.func = [this, transform, flags]() { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);

    // Filling the corners after queueing works because onDraw() reads the member array only when
    // the command runs.
    for (int i = 0; i < 4; ++i) {
        Vec4 pos(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        _modelViewTransform.transformVector(&pos);
        // For an affine matrix w stays 1 and the division changes nothing; it matters only for a
        // projective one.
        _noMVPVertices[i] = Vec3(pos.x, pos.y, pos.z) / pos.w;
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t) {
    if (getGLProgramState() == nullptr) return;
    GLProgram* program = getGLProgramState()->getGLProgram();
    if (program == nullptr) return;
    program->use();
    program->setUniformsForBuiltins(transform);

    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    // The corners live in client memory; no buffer object may be bound behind them.
    TS_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    // Stride 0 means tightly packed elements, so Vec3 must remain exactly three floats and Color4F
    // four. GL reads both arrays during glDrawArrays, not here.
    TS_GL(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices));
    TS_GL(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors));
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // The strip forms triangles 0-1-2 and 1-2-3, which cover the rectangle only in the order
    // bottom left, bottom right, top left, top right. Swapping the last two would leave a part
    // uncovered.
    TS_GL(glDrawArrays(GL_TRIANGLE_STRIP, 0, 4));

    Renderer* renderer = EngineServices::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(4);
}

// --- LayerGradient -------------------------------------------------------------------

LayerGradient::LayerGradient()
    : _endColor(Color3B::BLACK),
      _startOpacity(255),
      _endOpacity(255),
      _alongVector(0.0f, -1.0f),
      _compressedInterpolation(true) {}

LayerGradient::~LayerGradient() = default;

LayerGradient* LayerGradient::create() { return createAndInit(new (std::nothrow) LayerGradient()); }

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    auto* layer = new (std::nothrow) LayerGradient();
    if (layer == nullptr) return nullptr;
    layer->initWithColor(start, end);
    layer->autorelease();
    return layer;
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& v) {
    auto* layer = new (std::nothrow) LayerGradient();
    if (layer == nullptr) return nullptr;
    layer->initWithColor(start, end, v);
    layer->autorelease();
    return layer;
}

bool LayerGradient::init() {
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255), Vec2(0.0f, -1.0f));
}

// The default vector points down, so the start colour is at the top and the end colour at the
// bottom.
bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end) {
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

// The fields come first because the base initWithColor() ends up in LayerGradient::updateColor(),
// which reads them. The start alpha goes to _startOpacity and the base gets 255, so the layer's
// own opacity remains a separate factor that fades both ends together.
bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& v) {
    _endColor = Color3B(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = v;
    _compressedInterpolation = true;
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const {
    return "<LayerGradient | Tag = " + std::to_string(_tag) + ">";
}

// Projects each corner onto the direction vector and mixes the two colours by the result: weight 1
// is the start colour, 0 the end colour. Only the vector's direction counts, since its length is
// divided out.
void LayerGradient::updateColor() {
    LayerColor::updateColor();

    const float h = _alongVector.length();
    // Without a direction the flat fill from the base call stands; this also avoids dividing by
    // zero.
    if (h == 0.0f) return;

    const float c = 1.4142135f;  // √2
    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    // Stretches u until |x| + |y| is √2, so that the outermost corners get exactly the pure start
    // and end colours. For (0,-1) u becomes (0,-1.414); for (1,1) the factor is 1 and u stays
    // (0.707,0.707).
    if (_compressedInterpolation) {
        const float h2 = 1.0f / (std::fabs(u.x) + std::fabs(u.y));
        u = u * (h2 * c);
    }

    // Layer opacity multiplies each end's own: a start opacity of 255 in a layer at 51 gives a
    // start alpha of 0.2.
    const float opacity = _displayedOpacity / 255.0f;
    const Color4F S(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                    _startOpacity * opacity / 255.0f);
    const Color4F E(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                    _endOpacity * opacity / 255.0f);

    // Bottom left, bottom right, top left, top right.
    const float f[4] = {
        (c + u.x + u.y) / (2.0f * c),
        (c - u.x + u.y) / (2.0f * c),
        (c + u.x - u.y) / (2.0f * c),
        (c - u.x - u.y) / (2.0f * c),
    };
    // With the vector (0,-1) and compression, f is 0, 0, 1, 1: end colour below, start colour
    // above. Without compression it is about 0.15 and 0.85, so neither pure colour reaches a
    // corner. Vector (1,1) gives 1, 0.5, 0.5, 0.
    for (int i = 0; i < 4; ++i) {
        _squareColors[i].r = E.r + (S.r - E.r) * f[i];
        _squareColors[i].g = E.g + (S.g - E.g) * f[i];
        _squareColors[i].b = E.b + (S.b - E.b) * f[i];
        _squareColors[i].a = E.a + (S.a - E.a) * f[i];
    }
}

// Like the setters below, this recomputes the corners at once, because drawing reads only the
// finished _squareColors.
void LayerGradient::setEndColor(const Color3B& color) {
    _endColor = color;
    updateColor();
}

void LayerGradient::setStartOpacity(uint8_t opacity) {
    _startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(uint8_t opacity) {
    _endOpacity = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& v) {
    _alongVector = v;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compress) {
    _compressedInterpolation = compress;
    updateColor();
}

// --- LayerMultiplex ------------------------------------------------------------------

LayerMultiplex::LayerMultiplex() : _enabledLayer(0) {}

// The layer shown had its cleanup with this node's tree, and one switched away from had its
// own then; one in another tree or running elsewhere has its cleanup there.
LayerMultiplex::~LayerMultiplex() {
    // By index: a cleanup handler may reach this node's list.
    for (size_t i = 0; i < _layers.size(); ++i) {
        Layer* layer = _layers[i];
        // A slot given up by switchToAndReleaseMe() has no reference left to return.
        if (layer == nullptr) continue;
        cleanupKeptNode(layer);
        layer->release();
    }
}

LayerMultiplex* LayerMultiplex::create() { return createAndInit(new (std::nothrow) LayerMultiplex()); }

LayerMultiplex* LayerMultiplex::create(const Vector<Layer*>& layers) {
    auto* multiplex = new (std::nothrow) LayerMultiplex();
    if (multiplex != nullptr && multiplex->initWithArray(layers)) {
        multiplex->autorelease();
        return multiplex;
    }
    TS_SAFE_RELEASE(multiplex);
    return nullptr;
}

bool LayerMultiplex::init() {
    if (!Layer::init()) return false;
    _enabledLayer = 0;
    return true;
}

bool LayerMultiplex::initWithArray(const Vector<Layer*>& layers) {
    if (layers.empty()) {
        log("LayerMultiplex: cannot start with no layers");
        return false;
    }
    if (!Layer::init()) return false;
    // Each slot takes its own reference, since layers that are not shown have no parent here to
    // keep them alive.
    for (Layer* layer : layers) addLayer(layer);
    _enabledLayer = 0;
    addChild(_layers[0]);
    return true;
}

std::string LayerMultiplex::getDescription() const {
    return "<LayerMultiplex | Tag = " + std::to_string(_tag) +
           ", Layers = " + std::to_string(_children.size());
}

// Appends without showing the layer, so existing indices stay as they are. Null takes no slot and
// so uses up no index.
void LayerMultiplex::addLayer(Layer* layer) {
    if (layer == nullptr) return;
    layer->retain();
    _layers.push_back(layer);
}

// Null covers both a bad index and a slot given up, so callers need no range check of their own.
Layer* LayerMultiplex::getLayerAt(int n) const {
    if (n < 0 || n >= static_cast<int>(_layers.size())) return nullptr;
    return _layers[static_cast<size_t>(n)];
}

bool LayerMultiplex::canSwitchTo(int n) const {
    if (getLayerAt(n) != nullptr) return true;
    log("LayerMultiplex: no layer at index %d of %d", n, static_cast<int>(_layers.size()));
    return false;
}

// The shown layer's exit and cleanup handlers may switch too, or let go of this multiplex: a
// switch made there stands, and this one stops there.
void LayerMultiplex::switchTo(int n) {
    if (!canSwitchTo(n)) return;
    // Keeps this node alive while the handlers run, as members are read after they return.
    RefHold<> hold(this);
    const unsigned int shownIndex = _enabledLayer;
    if (Layer* shown = getLayerAt(static_cast<int>(shownIndex))) {
        // The slot's reference keeps the layer alive after removal, even when n is the shown layer
        // and it is added again below.
        removeChild(shown, true);
        // If 0 is shown, the target is 2 and an exit handler switches to 1, _enabledLayer no
        // longer equals shownIndex and this call gives way. The second test catches slot n being
        // given up in the meantime.
        if (_enabledLayer != shownIndex || !canSwitchTo(n)) return;
    }
    // Set before addChild(), so code that runs during the add already sees the new index.
    _enabledLayer = static_cast<unsigned int>(n);
    addChild(_layers[static_cast<size_t>(n)]);
}

// The slot is emptied, not erased, so the other indices stay valid: going from 0 to 2 of three
// layers leaves null, the second and the third, and getLayerCount() still says 3.
void LayerMultiplex::switchToAndReleaseMe(int n) {
    if (!canSwitchTo(n)) return;
    // Switching to the shown layer would give up the layer about to be shown.
    if (static_cast<unsigned int>(n) == _enabledLayer) {
        log("LayerMultiplex: cannot release the layer it switches to (%d)", n);
        return;
    }
    // switchTo() holds this node too, but only until it returns, and members are read after that.
    RefHold<> hold(this);
    const unsigned int shownIndex = _enabledLayer;
    // Not retained, so after the switch it is only compared until the slot is known to still hold
    // it.
    Layer* shown = getLayerAt(static_cast<int>(shownIndex));
    switchTo(n);
    // Its slot, unless a handler gave it up or switched back to it meanwhile.
    if (shown != nullptr && getLayerAt(static_cast<int>(shownIndex)) == shown && _enabledLayer != shownIndex) {
        // Emptied before the release, so code run by the layer's destruction cannot find it here,
        // and the destructor will not release it twice.
        _layers[shownIndex] = nullptr;
        shown->release();
    }
}

} // namespace tessera
